#pragma once

#include <array>

#include "host/gfx/texture.h"
#include "host/scene/component.h"
#include "render/pipeline/features.h"

// Features that a scene carries as components. Each is registered while it is enabled, and subject to the features
// profile.
namespace skiff {

namespace host {
class CommandBuffer;
}

/// Fog that lies low and thickens with distance, for the main camera.
class SrpMatHeightFog final : public host::Behaviour, public IFeature {
public:
    /// Call it after a change.
    void SetDirt() { isDirt = true; }

    using IFeature::Execute;
    void Execute(ProcessStep processStep, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::SingleInPassEvent; }

    Color heightColor;
    float fogDensity = 1;
    /// The share of the distant fog that reaches any height.
    float fogRate = 0.5f;
    // The fog thins out from the start to the end, by the power of the rate.
    float heightStart = 212.5f;
    float heightEnd = 360.9f;
    float heightRate = 1.8f;
    // And it thickens likewise with distance.
    float depthStart = 50;
    float depthEnd = 473.13f;
    float depthRate = 2.36f;

private:
    void OnEnable() override;
    void OnDisable() override;
    void Publish(host::CommandBuffer& commands);

    /// As last handed to the shaders.
    Vector4 hightFogParam1;
    Vector4 hightFogParam2;
    bool isDirt = true;
};

/// Draws nothing, but has the cameras that it is registered for make a depth map.
class WaterToolFeature final : public host::Behaviour, public IFeature {
public:
    AttributeFlag GetAttributeFlag(PipelineContext&) override {
        return AttributeFlag::DepthMap | AttributeFlag::SingleInPassEvent;
    }

private:
    void OnDestroy() override { Features::Instance().RemoveFeature(this); }
};

/// The ambient light and the reflections of characters.
class CharacterLightFeature final : public host::Behaviour, public IFeature {
public:
    using IFeature::Execute;
    void Execute(PassEvent, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::None; }

    float intensity = 1;
    Color amibentColor{0.1273585f, 0.6497624f, 1};
    Color reflectColor{0, 0.1613208f, 0.254717f};
    Ref<host::Texture> reflectionProbe;
    // These two are read as it is enabled.
    PassEvent passEvent = PassEvent::BeforeEarlyDrawPass;
    CameraTagFlag cameraTag = CameraTagFlag::MainCamera;

private:
    void OnEnable() override { Features::Instance().AddFeature(this, cameraTag, passEvent, true); }
    void OnDisable() override { Features::Instance().RemoveFeature(this); }
};

/// Tells shaders, in "_CurvedSurfacePos", the top and the radius of the sphere that the world is bent over.
class SrpCurvedSurfaceFeature final : public host::Behaviour, public IFeature {
public:
    using IFeature::Execute;
    void Execute(PassEvent, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::None; }

    /// Along the ground, beyond the point that the camera looks at.
    float offsetPos = 0;
    float focusDistance = 10;
    float sphereRadius = 10000;

private:
    void OnEnable() override;
    void OnDisable() override { Features::Instance().RemoveFeature(this); }
};

/// Spherical harmonics for characters, packed as shaders take them.
struct CharacterLightProbe {
    void SetLightProbe() const;
    void SetLightProbe(host::CommandBuffer& commandBuffer) const;

    float intensityMultiplier = 1;
    // For red, green and blue.
    std::array<Vector4, 3> SHA;
    std::array<Vector4, 3> SHB;
    Vector4 SHC;
};

}  // namespace skiff
