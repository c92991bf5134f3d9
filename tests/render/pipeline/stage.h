#pragma once

#include <gtest/gtest.h>

#include "host/base/format.h"
#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/renderer.h"
#include "host/scene/game_object.h"
#include "render/pipeline/pipeline_asset.h"
#include "render/pipeline/post/volume_components.h"
#include "support/frames.h"
#include "support/game/content.h"
#include "support/graphics.h"
#include "support/log_capture.h"

namespace skiff::test {

/// The engine with its packed pipeline asset and shaders, on real GL, and a scene of host objects. The main camera
/// stands at z = -10 on black, with an orthographic view in which a unit is 16 pixels and the origin is at (64, 64).
class Stage : public testing::Test {
protected:
    static constexpr int kSide = 128;

    /// `pipeline` is the JSON of that field of game.json.
    void Start(std::string_view pipeline = "{}");
    void TearDown() override;

    Ref<host::Material> Paint(std::string_view shaderName, Color color = Color::White());
    Ref<host::Material> Unlit(Color32 color) { return Paint("Qel/Unlit", color.ToColor()); }
    host::MeshRenderer* AddBox(const Ref<host::Material>& material, Vector3 center, Vector3 size = Vector3::One());
    host::Camera* AddCamera(std::string_view tag, float depth);
    /// It sees the UI layer alone, and clears only depth.
    host::Camera* AddUICamera();
    host::MeshRenderer* AddUIBox(Color32 color, Vector3 center, Vector3 size);
    host::Light* AddLight(host::LightType type, Vector3 position, Vector3 eulerAngles = {});
    /// With an empty profile.
    host::Volume* AddVolume(host::Camera& owner);
    /// A perspective view down onto the origin.
    void LookDown(Vector3 from = {0, 6, -8});

    /// Turns a frame. With a name, the picture is saved too.
    host::Image Shoot(std::string_view name = {});
    Color32 PixelAt(const host::Image& image, Vector3 worldPoint) const;

    Content content;
    LogCapture log;
    /// Clear it before the start to run frames that draw nothing.
    bool hasDevice = true;
    std::optional<HeadlessGraphics> graphics;
    std::vector<Ref<host::Shader>> shaders;
    Ref<QelRenderPipelineAsset> asset;
    host::Camera* camera = nullptr;
    Ref<host::Mesh> cube;
};

/// Calls a function at its pass event.
class Probe : public IFeature {
public:
    explicit Probe(std::function<void(PipelineContext&)> onPass, AttributeFlag flags = {})
        : onPass(std::move(onPass)), flags(flags) {}

    void Register(PassEvent passEvent, CameraTagFlag cameras = CameraTagFlag::MainCamera) {
        Features::Instance().AddFeature(this, cameras, passEvent, false, nullptr, true);
    }
    void Execute(PassEvent, PipelineContext& context) override { onPass(context); }
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return flags; }

private:
    std::function<void(PipelineContext&)> onPass;
    AttributeFlag flags;
};

/// The pixels that are neither of the two colours.
int CountBetween(const host::Image& image, Color32 a, Color32 b);

}  // namespace skiff::test
