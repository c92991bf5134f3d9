#pragma once

#include <string>

#include "host/base/ref.h"
#include "host/gfx/property_id.h"
#include "render/pipeline/features.h"
#include "scene/draw/scene_draw.h"
#include "scene/scene_part.h"

namespace skiff {

class RSceneData;
class RTexture;
class RTexture2D;

/// What the characters of a scene are lit by: an intensity, an ambient and a reflection colour and a reflection
/// texture. It publishes them when they change, to the batch renderer's global buffer and, while frames are drawn
/// forward, as globals from a feature at the record's pass event for the record's cameras.
class RSceneCharacterLightFeature final : public IFeature {
public:
    RSceneCharacterLightFeature();

    void Initialize(const RSceneData& sceneData);
    void ChangeLightProbe(RTexture2D* probeTex);
    void SetActive(bool isActive);
    void OnCameraRenderBegin(const BasePipelineContext& context);
    void Release();

    using IFeature::Execute;
    void Execute(PassEvent passEvent, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::None; }

    float intensity = 0;
    Vector4 amibentColor;
    Vector4 reflectColor;
    /// Held by the character light, which gives it back to the texture pool.
    RTexture2D* reflectionProbe = nullptr;
    PassEvent passEvent{};
    CameraTagFlag cameraTag{};
    bool isEnable = false;
    bool isActive = false;
    bool isDirty = false;

    /// Whether it joins the forward frames.
    bool IsRegistered() const { return isRegistered; }

private:
    void Register();
    void Unregister();
    void PublishToBatchBuffer() const;

    host::PropertyId charParams0ID = 0, relectionTexID = 0, reflectColorID = 0, amibentColorID = 0;
    bool isRegistered = false;
};

/// The scene's character light and the load of its reflection texture, which is one of the scene's base-asset groups.
class RSceneCharacterLight final : public IRScenePart {
public:
    using LoadState = RSceneAssetLoadState;

    void Initialize(RScene& scene) override;
    void Release() override;
    void Update() override { UpdateLoadAsset(); }
    void SetActive(bool isActive) override { feature.SetActive(isActive); }
    bool StartLoadBaseAssets(Completion done) override;
    void OnCameraRenderBegin(const BasePipelineContext& context) override { feature.OnCameraRenderBegin(context); }

    /// Without a texture to wait for, tells of success at once.
    void LoadProbeAsset(Completion callback);
    /// Acts only while the texture is waited for.
    void UpdateLoadAsset();

    const RSceneCharacterLightFeature& GetFeature() const { return feature; }
    LoadState GetLoadState() const { return loadState; }

private:
    std::string abName, assetName;
    RTexture2D* texture = nullptr;
    bool isNeedLoadProbTex = false;
    LoadState loadState = LoadState::None;
    /// Whether the pool handed out a reference, which `Release` gives back.
    bool isTextureHeld = false;
    const RSceneData* sceneData = nullptr;
    Completion loadCompleteCallback;
    RSceneCharacterLightFeature feature;
};

}  // namespace skiff
