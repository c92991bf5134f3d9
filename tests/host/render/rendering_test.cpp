/*
 * Renders small scenes through a minimal pipeline and reads pixels back to see what was drawn, in
 * which order and with which material. The fixture installs a TestAsset, whose pipeline culls and
 * draws once per camera using settings kept in the asset. Tests change those settings or the
 * scene, then call RenderPixel to step a frame; a ReadPixel after it looks at the same frame.
 */
#include "host/render/render_context.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"
#include "support/frames.h"
#include "support/graphics.h"

namespace skiff::host {
namespace {

using namespace test;

/// The least forward renderer: for each camera a clear and one renderer list.
struct TestAsset : RenderPipelineAsset {
    struct Pipeline : RenderPipeline {
        explicit Pipeline(TestAsset& asset) : asset(asset) {}
        void FreeResources() override { ++asset.disposals; }
        void Render(RenderContext& context, std::span<const Ref<Camera>> cameras) override {
            // Cameras are drawn in the order they arrive, and each clears its own target area
            // first, so a later camera covers an earlier one where they overlap.
            for (const Ref<Camera>& camera : cameras) {
                context.SetupCameraProperties(*camera);
                Graphics::Clear(true, true, camera->GetBackgroundColor());
                asset.culling.Cull(CullingParameters::FromCamera(*camera));
                // Transparent sorting draws distant renderers first. As the quads do not write
                // depth by default, the one drawn last shows, and a pixel's colour reveals the
                // order.
                DrawingSettings drawing(*camera, SortingCriteria::CommonTransparent);
                drawing.AddPassTag(PropertyToId("Forward"));
                // This hook runs once the defaults are in place and before the draw, so a test can
                // replace whatever it needs to.
                asset.adjust(drawing);
                context.DrawRenderers(asset.culling, drawing, asset.filtering);
            }
        }

        TestAsset& asset;
    };

    Ref<RenderPipeline> CreatePipeline() override { return MakeRef<Pipeline>(*this); }

    // Kept in the asset rather than the pipeline, so that a test can still read the culling
    // results after the frame.
    CullingResults culling;
    FilteringSettings filtering;
    std::function<void(DrawingSettings&)> adjust = [](DrawingSettings&) {};
    int disposals = 0;
};

class RenderingTest : public testing::Test {
protected:
    RenderingTest() { Rendering::SetPipelineAsset(asset.Get()); }
    // The next test of this process starts with no pipeline and an empty scene, while the GL context is still open.
    ~RenderingTest() override {
        Rendering::SetPipelineAsset(nullptr);
        Scene::DestroyAll();
    }

    static Camera* AddCamera(Color32 background) {
        Camera* added = GameObject::Create("Camera")->AddComponent<Camera>();
        added->SetBackgroundColor(background.ToColor());
        return added;
    }
    static MeshRenderer* AddQuad(Color32 color, Vector3 position = {0, 0, 5},
                                 std::string_view directives = "@zwrite off") {
        GameObject* object = GameObject::Create("Quad");
        object->GetTransform()->SetLocalPosition(position);
        object->AddComponent<MeshFilter>()->SetSharedMesh(MakeQuad().Get());
        MeshRenderer* renderer = object->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(MakeUnlitMaterial(color.ToColor(), directives).Get());
        return renderer;
    }
    static Color32 RenderPixel(int x = 32, int y = 32) {
        StepFrames();
        return ReadPixel(x, y);
    }

    // Members are built in this order and destroyed in reverse: the graphics context has to exist
    // before the asset and the camera and must outlive them.
    HeadlessGraphics graphics;
    Ref<TestAsset> asset = MakeRef<TestAsset>();
    Camera* camera = AddCamera(kBlack);
};

TEST_F(RenderingTest, CamerasDrawInDepthOrderIntoTheirRectangleOrTexture) {
    Camera* inset = AddCamera(kBlue);
    inset->SetRect({0.5f, 0.5f, 0.5f, 0.5f});
    Camera* offscreen = AddCamera(kGreen);
    offscreen->SetTargetTexture(MakeRef<RenderTexture>(RenderTextureDescriptor{16, 16}).Get());
    // The quad's centre falls about a quarter of the way into each view. That is pixel 16 of the
    // 64 in the main view, 32 + 8 = 40 in the inset, and 4 of the 16 in the texture.
    AddQuad(kRed, {-1.5f, -1.5f, 5});
    EXPECT_EQ(RenderPixel(16, 16), kRed);
    EXPECT_EQ(ReadPixel(40, 40), kRed);
    EXPECT_EQ(ReadPixel(56, 56), kBlue);
    EXPECT_EQ(ReadPixel(16, 56), kBlack);
    EXPECT_EQ(ReadPixel(4, 4, offscreen->GetTargetTexture()), kRed);
    EXPECT_EQ(ReadPixel(12, 12, offscreen->GetTargetTexture()), kGreen);
    SavePicture("two_cameras");

    // With the lower depth the inset is drawn first, and the main camera's clear then wipes it
    // out.
    inset->SetDepth(-1);
    EXPECT_EQ(RenderPixel(56, 56), kBlack);
}

TEST_F(RenderingTest, ThePipelineLivesWhileItsAssetIsActive) {
    camera->SetBackgroundColor(kGreen.ToColor());
    EXPECT_EQ(RenderPixel(), kGreen);
    // Setting the asset that is already active must keep its pipeline, so nothing is disposed of
    // yet.
    Rendering::SetPipelineAsset(asset.Get());
    EXPECT_EQ(asset->disposals, 0);
    Rendering::SetPipelineAsset(nullptr);
    EXPECT_EQ(asset->disposals, 1);
    EXPECT_EQ(RenderPixel(), kBlack);
    Rendering::SetPipelineAsset(asset.Get());
    EXPECT_EQ(RenderPixel(), kGreen);
}

TEST_F(RenderingTest, SortsByLayerThenOrderThenQueueThenDistance) {
    MeshRenderer* near = AddQuad(kRed, {0, 0, 4});
    MeshRenderer* far = AddQuad(kGreen, {0, 0, 6});
    // Each step below gives the losing quad an advantage on a stronger criterion, leaving the
    // earlier ones in place. The colour therefore flips each time if the stronger one wins:
    // distance, queue, order, then layer.
    EXPECT_EQ(RenderPixel(), kRed);
    far->GetSharedMaterial()->SetRenderQueue(RenderQueue::kTransparent);
    EXPECT_EQ(RenderPixel(), kGreen);
    near->sortingOrder = 1;
    EXPECT_EQ(RenderPixel(), kRed);
    far->sortingLayerID = 1;
    EXPECT_EQ(RenderPixel(), kGreen);
}

TEST_F(RenderingTest, EachFilterHidesARenderer) {
    // Some of these depend on the masks set below: layer 1 is missing from the camera's mask and
    // layer 2 from the filter's, and a rendering layer mask of 2 shares no bit with the filter's
    // 1. The XRay tag matches no pass that the pipeline asks for, the bounds are moved behind the
    // camera, and the half turn shows the quad's back.
    const std::function<void(Renderer&)> ways[] = {
        [](Renderer& r) { r.forceRenderingOff = true; },
        [](Renderer& r) { r.SetEnabled(false); },
        [](Renderer& r) { r.GetGameObject()->SetActive(false); },
        [](Renderer& r) { r.GetGameObject()->SetLayer(1); },
        [](Renderer& r) { r.GetGameObject()->SetLayer(2); },
        [](Renderer& r) { r.renderingLayerMask = 2; },
        [](Renderer& r) { r.shadowCastingMode = ShadowCastingMode::ShadowsOnly; },
        [](Renderer& r) { r.GetSharedMaterial()->SetRenderQueue(RenderQueue::kLastOpaque + 1); },
        [](Renderer& r) { r.SetSharedMaterial(MakeUnlitMaterial(Color::White(), "@tag XRay").Get()); },
        [](Renderer& r) {
            r.SetBounds({{0, 0, -5}, {1, 1, 1}});
        },
        [](Renderer& r) { r.GetMesh()->Destroy(); },
        [](Renderer& r) {
            r.GetTransform()->SetLocalEulerAngles({0, 180, 0});
        },
    };
    camera->SetCullingMask(~(1 << 1));
    asset->filtering = {RenderQueueRange::Opaque(), ~(1 << 2), 1};
    for (const auto& hide : ways) {
        MeshRenderer* renderer = AddQuad(kRed);
        // Seeing red first proves that the new quad was visible, so the black that follows is due
        // to the change alone.
        EXPECT_EQ(RenderPixel(), kRed);
        hide(*renderer);
        EXPECT_EQ(RenderPixel(), kBlack) << &hide - ways;
        renderer->GetGameObject()->Destroy();
    }
}

TEST_F(RenderingTest, ARendererKeepsItsOwnBlockMaterialAndFacing) {
    MeshRenderer* original = AddQuad(kRed, {-1.5f, 0, 5});
    auto* copy = original->GetGameObject()->Clone()->GetComponent<MeshRenderer>();
    copy->GetTransform()->SetLocalPosition({1.5f, 0, 5});
    // The negative scale reverses the winding of the triangles. The copy shows just if the
    // renderer allows for that when it culls back faces.
    copy->GetTransform()->SetLocalScale({-1, 1, 1});
    // GetMaterial gives the copy a material of its own, so the original has to stay red.
    copy->GetMaterial()->SetColor(BuiltinIds::Get().color, kGreen.ToColor());
    EXPECT_EQ(RenderPixel(16, 32), kRed);
    EXPECT_EQ(ReadPixel(48, 32), kGreen);
    EXPECT_TRUE(copy->IsVisible());

    PropertyBlock block;
    block.SetColor(BuiltinIds::Get().color, kBlue.ToColor());
    original->SetPropertyBlock(&block);
    // Clearing the block after it was set must not reach the renderer, which keeps its own values.
    block.Clear();
    asset->adjust = [](DrawingSettings& drawing) { drawing.overrideMaterial = MakeUnlitMaterial(); };
    // The override replaces the material but not the property block: the original still takes blue
    // from its block, while the copy loses its green and shows the override's white.
    EXPECT_EQ(RenderPixel(16, 32), kBlue);
    EXPECT_EQ(ReadPixel(48, 32), kWhite);
}

TEST_F(RenderingTest, ShadersSeeTheLightmapAndTheLightsThatReachTheRenderer) {
    MeshRenderer* renderer = AddQuad(kRed);
    // The shader writes its inputs as colours: red is the number of lights, green the second light
    // index, both divided by 255 so that they read back as whole numbers. Blue stays 0 unless the
    // lightmap keyword is on.
    renderer->SetSharedMaterial(MakeMaterial(R"(
        @shader Test/Lit
        @keywords LIGHTMAP_ON
        @pass Forward
        @vertex
        void main() { gl_Position = _MatrixVP * _ObjectToWorld * aPosition; }
        @fragment
        uniform vec4 _LightData, _LightIndices[2];
        uniform sampler2D _Lightmap;
        void main() {
            fragColor = vec4(_LightData.x / 255.0, _LightIndices[0].y / 255.0, 0, 1);
        #ifdef LIGHTMAP_ON
            fragColor.b = texture(_Lightmap, vec2(0)).b;
        #endif
        })")
                                    .Get());
    const auto addLight = [](Vector3 position) {
        Light* light = GameObject::Create("Light")->AddComponent<Light>();
        light->GetTransform()->SetLocalPosition(position);
        return light;
    };
    // The first light is behind the camera and out of view, which leaves four visible. Of these
    // the one at 50 is too far from the quad and the one with an empty mask excludes it. The near
    // light and the directional one remain, hence a count of 2.
    addLight({0, 0, -50});
    addLight({0, 0, 50});
    addLight({0, 0, 6})->cullingMask = 0;
    addLight({0, 0, 6});
    addLight({0, 0, -50})->type = LightType::Directional;
    // The light and lightmap values have to be requested per object here, as the pipeline does not
    // ask for them itself.
    asset->adjust = [](DrawingSettings& drawing) {
        drawing.perObjectData = PerObjectData::Lightmaps | PerObjectData::LightData | PerObjectData::LightIndices;
    };
    EXPECT_EQ(RenderPixel(), Color32(2, 3, 0));
    EXPECT_EQ(asset->culling.visibleLights.size(), 4u);

    // Giving the renderer an index into this list is enough to switch the keyword on, and the
    // white map then fills the blue channel.
    SceneLighting::Get().lightmaps.push_back({Texture2D::GetWhite(), nullptr});
    renderer->lightmapIndex = 0;
    EXPECT_EQ(RenderPixel(), Color32(2, 3, 255));
}

}  // namespace
}  // namespace skiff::host
