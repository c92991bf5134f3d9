/*
 * Renders small scenes through the forward pipeline and checks what comes out: pixels of the
 * picture, shader globals, graphics counters and log lines. A test calls Start, optionally with
 * JSON that overrides settings of the pipeline asset, then adds boxes, lights and cameras, and
 * Shoot draws a frame and returns its image. Values that the next camera would overwrite are read
 * in the middle of a frame by a Probe registered at a pass event. Much of the state is global
 * (shader globals, singletons, static switches), so tests clear it, keep it or run in a process of
 * their own. Expected counts follow from the orthographic view: 128 pixels show 8 units, so one
 * unit is 16 pixels and a unit box covers 256.
 */
#include "core/engine_behaviour.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/cpu_profile.h"
#include "host/loop/time.h"
#include "host/loop/window.h"
#include "host/render/reflection_probe.h"
#include "loading/cache/memory_pressure.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/forward/draw_pass.h"
#include "render/pipeline/forward/hiz.h"
#include "render/pipeline/particle_calc.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/util.h"
#include "stage.h"
#include "support/allocations.h"
#include "support/kept_values.h"
#include "support/own_process.h"
#include "ui/canvas/render_manager.h"

namespace skiff::test {
namespace {

using host::PropertyToId;
using testing::ElementsAre;
using ForwardTest = Stage;

// Replaces the whole mask instead of adding to it, so a caller that wants a special layer as well
// as the default one must pass both, joined with |.
void PutOn(host::Renderer* renderer, RenderingLayerMask layers) {
    renderer->renderingLayerMask = ToUnderlying(layers);
}

// Each expected pixel depends on a different step of the order: plain red on the opaque box, half
// blue over red and over the green sky for the glass, and white for the UI on top.
TEST_F(ForwardTest, DrawsOpaquesThenSkyThenTransparentsThenUI) {
    Start();
    AddUICamera();
    AddBox(Unlit(kRed), {}, {4, 4, 1});
    const Ref<host::Material> glass = Paint("Qel/Unlit", {0, 0, 1, 0.5f});
    glass->SetRenderQueue(host::RenderQueue::kTransparent);
    glass->SetFloat(PropertyToId("_SrcBlend"), ToUnderlying(host::BlendFactor::SrcAlpha));
    glass->SetFloat(PropertyToId("_DstBlend"), ToUnderlying(host::BlendFactor::OneMinusSrcAlpha));
    // The glass writes no depth, so nothing would protect it from a sky drawn later. The blend of
    // blue with the sky below therefore holds only if the sky comes before the transparents.
    glass->SetFloat(PropertyToId("_ZWrite"), 0);
    AddBox(glass, {2, 0, -2}, {2, 2, 1});
    // This box lies deeper than the red one and must still show, since the UI is drawn over the
    // finished scene. Its centre at x = -1 falls on pixel 64 - 16 = 48, which is read directly
    // below.
    AddUIBox(kWhite, {-1, 0, 5}, {1, 1, 1});
    const Ref<host::Material> sky = Paint("WeatherSystem/WeatherSky");
    sky->EnableKeyword("ENABLE_TOON_COLOR");
    // With the three bands in one colour the sky is the same green wherever it is sampled.
    for (const char* name : {"_SkyTopColor", "_SkyMidColor", "_SkyBotColor"})
        sky->SetColor(PropertyToId(name), {0, 1, 0});
    host::SceneLighting::Get().skybox = sky;
    camera->SetOrthographic(false);

    const host::Image image = Shoot("layers");
    EXPECT_THAT(PixelAt(image, {0, 1.5f, 0}), IsColor(kRed));
    // The glass spans x from 1 to 3 with its front at z = -2.5, 7.5 from the camera, and the red
    // front is 9.5 away. The ray through 1.2 meets the red plane at 1.2 * 9.5 / 7.5 = 1.52, inside
    // the box that ends at 2; the one through 2.8 meets it at about 3.55 and so sees the sky.
    EXPECT_THAT(PixelAt(image, {1.2f, 0, -2.5f}), IsColor({128, 0, 128}));
    EXPECT_THAT(PixelAt(image, {2.8f, 0, -2.5f}), IsColor({0, 128, 128}));
    EXPECT_THAT(image.GetPixel(48, 64), IsColor(kWhite));
    // Black would be background that neither a box nor the sky has covered.
    EXPECT_EQ(CountPixels(image, kBlack), 0);
}

// A sky set in place of the camera's own draws wherever that would have shown, and for the main camera whatever it
// clears to; no other camera shows a sky unless it clears to one.
TEST_F(ForwardTest, TheSkyInPlaceOfTheCamerasOwnShowsWhereThatWouldAndBehindTheMainCamera) {
    // Stands in for a sky without drawing anything, so a picture with no green in it shows that
    // the scene's own green sky was left out as well.
    struct CountingSky final : ISkybox {
        // The raised count is converted to bool, so the result is true from the first draw on.
        bool Draw(PipelineContext&) override { return ++draws; }
        int draws = 0;
    };
    Start();
    const Ref<host::Material> sky = Paint("WeatherSystem/WeatherSky");
    sky->EnableKeyword("ENABLE_TOON_COLOR");
    for (const char* name : {"_SkyTopColor", "_SkyMidColor", "_SkyBotColor"})
        sky->SetColor(PropertyToId(name), {0, 1, 0});
    host::SceneLighting::Get().skybox = sky;
    camera->SetOrthographic(false);
    struct Case {
        const char* tag;
        host::CameraClearFlags clearFlags;
        bool isOverridden;
        int overrideDraws;
        bool showsOwnSky;
    };
    using enum host::CameraClearFlags;
    // The last row is the exception: with SolidColor the second tag neither calls the override nor
    // shows a sky, while the main camera with the same flags calls the override once.
    for (const Case& c :
         {Case{"MainCamera", Skybox, false, 0, true}, Case{"MainCamera", Skybox, true, 1, false},
          Case{"MainCamera", SolidColor, true, 1, false}, Case{"UISceneCamera", Skybox, true, 1, false},
          Case{"UISceneCamera", Skybox, false, 0, true}, Case{"UISceneCamera", SolidColor, true, 0, false}}) {
        // A fresh counter for each case, so the expected number of draws is that of a single
        // frame.
        CountingSky counting;
        Features::Instance().SetOverrideSkybox(c.isOverridden ? &counting : nullptr);
        camera->SetTag(c.tag);
        camera->SetClearFlags(c.clearFlags);
        const host::Image image = Shoot();
        // The feature holds a plain pointer to the counter, which dies at the end of this
        // iteration, so it must be taken back before then, and before any expectation can end the
        // test.
        Features::Instance().SetOverrideSkybox(nullptr);
        const std::string label = Format("{0} {1} {2}", c.tag, ToUnderlying(c.clearFlags), c.isOverridden);
        EXPECT_EQ(counting.draws, c.overrideDraws) << label;
        EXPECT_EQ(CountPixels(image, kGreen) > 0, c.showsOwnSky) << label;
    }
}

// Both scene cameras are drawn in one frame, and the particle data keeps one slot for the scene
// and one for the UI. The camera added with depth 1 comes after the main one, so its pose is what
// remains in the scene slot.
TEST_F(ForwardTest, ParticlesFaceTheLastSceneCameraAndTheUICameraOfTheFrame) {
    Start();
    host::Camera* second = AddCamera("UISceneCamera", 1);
    const host::Transform& pose = *second->GetTransform();
    second->GetTransform()->SetPositionAndRotation({1, 2, 3}, Quaternion::Euler({10, 20, 30}));
    second->SetCullingMask(6);
    AddUICamera()->GetTransform()->SetPosition({3, 4, 5});
    ParticleCalc& calc = ParticleCalc::Instance();
    Shoot();
    EXPECT_TRUE(calc.scene.isCameraRender);
    EXPECT_EQ(calc.scene.cullingMask, 6);
    EXPECT_EQ(calc.scene.cameraPos, pose.GetPosition());
    EXPECT_EQ(calc.scene.cameraUpDir, pose.GetUp());
    // The stored rotation is a matrix, so it is compared by what it does to the forward axis.
    EXPECT_EQ(calc.scene.cameraRotation.MultiplyVector(Vector3::Forward()), pose.GetForward());
    EXPECT_TRUE(calc.ui.isCameraRender);
    EXPECT_EQ(calc.ui.cameraPos, Vector3(3, 4, 5));

    // It hears the frame's steps as a participant would.
    PipelineContext context(*asset);
    // Both flags are still true from the frame above; the start of a new frame has to lower them
    // before any camera is drawn.
    calc.Execute(ProcessStep::MonitorRenderBegin, context);
    EXPECT_FALSE(calc.scene.isCameraRender || calc.ui.isCameraRender);
    context.SetCamera(*camera);
    // None of these steps may raise the scene flag, although a camera is already set in the
    // context. Only the CamerRender step below does so.
    for (const ProcessStep step : {ProcessStep::CameraRenderBegin, ProcessStep::CamerRenderEnd,
                                   ProcessStep::MonitorRenderEnd, ProcessStep::PipelineDispose})
        calc.Execute(step, context);
    EXPECT_FALSE(calc.scene.isCameraRender);
    calc.Execute(ProcessStep::CamerRender, context);
    EXPECT_TRUE(calc.scene.isCameraRender);
    // The position is now that of the camera set in the context, the main one at z = -10, and no
    // longer the {1, 2, 3} left by the second camera.
    EXPECT_EQ(calc.scene.cameraPos, Vector3(0, 0, -10));
    EXPECT_FALSE(calc.ui.isCameraRender);
}

TEST_F(ForwardTest, ShowsXRayThroughWallsAndToonEdges) {
    // The switches are static and so shared by the whole process, and this test turns both of them
    // on.
    const KeptValues keep(RenderPipelineUtil::isForceAllToonEdge, RenderPipelineUtil::isForceAllToonEdgeDisable);
    Start();
    // The wall covers x from -2.5 to -1.5 in front of a wider, lower box that spans -3.5 to -0.5.
    // This gives three kinds of pixel: the box behind the wall (blue), the box beside it (red) and
    // the wall above the box (white).
    AddBox(Unlit(kWhite), {-2, 0, -3}, {1, 8, 1});
    const Ref<host::Material> hidden = Unlit(kRed);
    hidden->SetColor(PropertyToId("_XRayColor"), {0, 0, 1});
    PutOn(AddBox(hidden, {-2, 0, 0}, {3, 1, 1}), RenderingLayerMask::OcclusionXR);
    const Ref<host::Material> toon = Unlit(kRed);
    toon->SetColor(PropertyToId("_EdgeColor"), {0, 1, 0});
    toon->SetFloat(PropertyToId("_EdgeWidth"), 0.8f);
    // The box ends at x = 2.5, so the sample at 2.6 lies just outside it, where only an edge can
    // show. The lower box shares the material but not the ToonEdge layer, and there the same spot
    // stays black.
    PutOn(AddBox(toon, {2, 2, 0}), RenderingLayerMask::Default | RenderingLayerMask::ToonEdge);
    AddBox(toon, {2, -2, 0});

    const host::Image image = Shoot("xray_and_edges");
    EXPECT_THAT(PixelAt(image, {-2, 0, 0}), IsColor(kBlue));
    EXPECT_THAT(PixelAt(image, {-3, 0, 0}), IsColor(kRed));
    EXPECT_THAT(PixelAt(image, {-2, 2, 0}), IsColor(kWhite));
    EXPECT_THAT(PixelAt(image, {2, 2, 0}), IsColor(kRed));
    EXPECT_THAT(PixelAt(image, {2.6f, 2, 0}), IsColor(kGreen));
    EXPECT_THAT(PixelAt(image, {2.6f, -2, 0}), IsColor(kBlack));

    RenderPipelineUtil::SetIsForceAllToonEdge(true);
    // Forcing the edges gives the lower box the same outline as the upper one, which doubles the
    // green pixels.
    EXPECT_EQ(CountPixels(Shoot(), kGreen), 2 * CountPixels(image, kGreen));
    // The forcing switch is still on here, so this also shows that the disabling one wins when
    // both are set.
    RenderPipelineUtil::SetIsForceAllToonEdgeDisable(true);
    EXPECT_EQ(CountPixels(Shoot(), kGreen), 0);
}

// The UI has a switch of its own: turning the scene's toon edges off leaves those of the UI.
TEST_F(ForwardTest, TheUICameraDrawsToonEdgesUntilTheyAreTurnedOffForTheUI) {
    const KeptValues keep(RenderPipelineUtil::isForceAllToonEdgeDisable,
                          RenderPipelineUtil::isForceAllToonUIEdgeDisable);
    Start();
    AddUICamera();
    // The edge is set on the renderer's shared material after the box is made, and the frames
    // below draw with these values.
    host::Material& toon = *AddUIBox(kRed, {2, 2, 0}, Vector3::One())->GetSharedMaterial();
    toon.SetColor(PropertyToId("_EdgeColor"), {0, 1, 0});
    toon.SetFloat(PropertyToId("_EdgeWidth"), 0.8f);

    RenderPipelineUtil::SetIsForceAllToonEdgeDisable(true);
    const host::Image image = Shoot();
    EXPECT_THAT(PixelAt(image, {2, 2, 0}), IsColor(kRed));
    EXPECT_GT(CountPixels(image, kGreen), 0);
    RenderPipelineUtil::SetIsForceAllToonUIEdgeDisable(true);
    EXPECT_EQ(CountPixels(Shoot(), kGreen), 0);
}

// At the Good level the scene camera leaves out the box limited to PQ and draws the one limited to
// GQ. The UI box carries the same limit as the missing red box and is drawn all the same, so the
// limit does not hold for the UI camera.
TEST_F(ForwardTest, QualityLevelAdmitsLimitedLayers) {
    Start(R"({"quality": {"qualityLevel": "Good"}})");
    AddUICamera();
    PutOn(AddBox(Unlit(kRed), {-2, 0, 0}), RenderingLayerMask::DefaultLimitInPQ);
    PutOn(AddBox(Unlit(kGreen), {}), RenderingLayerMask::DefaultLimitInGQ);
    PutOn(AddUIBox(kBlue, {2, 0, 0}, Vector3::One()), RenderingLayerMask::DefaultLimitInPQ);
    const host::Image image = Shoot();
    EXPECT_THAT((std::array{CountPixels(image, kRed), CountPixels(image, kGreen), CountPixels(image, kBlue)}),
                ElementsAre(0, 256, 256));
}

TEST_F(ForwardTest, MainCameraScaleCoarsensTheSceneAndNotTheUI) {
    // The main camera's scale is the script's for as long as the process lives, a restart included.
    test::InAProcessOfItsOwn([&] {
        Start();
        AddUICamera();
        AddBox(Unlit(kRed), {-2, 0, 0}, {1, 1, 1});
        AddUIBox(kGreen, {2, 0, 0}, {1, 1, 1});
        // A third camera must not bring the intermediate back over the UI.
        host::Camera* overlay = AddCamera("Untagged", 20);
        overlay->SetClearFlags(host::CameraClearFlags::Nothing);
        overlay->SetCullingMask(0);
        // At full scale the edges of the box fall on whole pixels, so the shades from black to red
        // are exactly the 16 * 16 pixels of the box.
        EXPECT_EQ(CountBetween(Shoot(), kBlack, kRed), 256);

        Cameras::SetMainCameraScale(0.8f);
        const host::Image image = Shoot("scaled");
        // 128 * 0.8 is 102.4, and the size is cut to 102 whole pixels; the UI camera keeps the
        // full side.
        EXPECT_EQ(Cameras::GetMainCameraSize(), (Vector2Int{102, 102}));
        EXPECT_EQ(Cameras::GetUiCameraSize(), (Vector2Int{kSide, kSide}));
        EXPECT_THAT(PixelAt(image, {-2, 0, 0}), IsColor(kRed));
        // A tolerance of zero counts pure green only, so a UI that had gone through the smaller
        // target would lose its blended edge pixels here.
        EXPECT_EQ(CountPixels(image, kGreen, 0), 256);
        // A box of 16 pixels is 12.75 wide in the smaller target, so its edges blend when the
        // picture is enlarged. The added dark red pixels must number more than 30.
        EXPECT_GT(CountBetween(image, kBlack, kRed), 256 + 30);

        // With a scale above 1 the edges are sharp again, with no blended pixels around the box.
        Cameras::SetMainCameraScale(2);
        EXPECT_EQ(CountBetween(Shoot(), kBlack, kRed), 256);
    });
}

TEST_F(ForwardTest, TheMainAndUICamerasAskForAnIntermediateOnlyWhenTheirQualityDrawsThemSmaller) {
    Start();
    host::Camera* ui = AddUICamera();
    host::Camera* scene = AddCamera("SceneCamera", 1);
    RenderTarget renderTarget;
    DepthMap depthMap(renderTarget);
    // The pass is built by hand and only questioned, so the sizes can be changed from case to case
    // without drawing a frame.
    const DrawPass drawPass(renderTarget, depthMap);
    PipelineContext context(*asset);
    const auto asks = [&](host::Camera& of) {
        context.SetCamera(of);
        // This compares the whole flag and is no test of a single bit: an answer that held any
        // further flag beside Intermediate would count as not asking.
        return drawPass.GetAttributeFlag(context) == AttributeFlag::Intermediate;
    };
    using enum RtDimensionSize;
    struct Case {
        RtDimensionSize main, transparent, forUI;
        bool mainAsks, uiAsks;
    };
    for (const auto& [main, transparent, forUI, mainAsks, uiAsks] : {
             // Either of the main camera's two resolutions is enough to make it ask, as the row
             // with only the transparent one at Percent50 shows. The UI camera answers to its own
             // setting alone.
             Case{Full, Full, Full, false, false},
             Case{Percent80, Percent80, Full, true, false},
             Case{Full, Percent50, Full, true, false},
             Case{Percent50, Full, Full, true, false},
             Case{Full, Full, Percent90, false, true},
         }) {
        asset->quality.mainCameraResolution = main;
        asset->quality.mainCameraTransparentResolution = transparent;
        asset->quality.uiCameraResolution = forUI;
        const std::string label = Format("{0} {1} {2}", main, transparent, forUI);
        EXPECT_EQ(asks(*camera), mainAsks) << label;
        EXPECT_EQ(asks(*ui), uiAsks) << label;
        // The third camera has neither role, so no row of the table may make it ask.
        EXPECT_FALSE(asks(*scene)) << label;
    }
}

// The main camera draws at half size and the UI camera at nine tenths without clearing, so both
// colour and depth must pass from one target to another of a different size.
TEST_F(ForwardTest, ACameraOfAnotherSizeGoesOnWithThePicture) {
    Start(R"({"quality": {"mainCameraResolution": "Percent50", "uiCameraResolution": "Percent90"}})");
    AddUICamera()->SetClearFlags(host::CameraClearFlags::Nothing);
    AddBox(Unlit(kRed), {}, {2, 2, 1});
    // The green bar is behind the red box and reaches past it on both sides. At the centre it must
    // lose against the scene's carried depth, and at x = 2, beyond the red edge at 1, it must
    // show.
    AddUIBox(kGreen, {0, 0, 5}, {6, 1, 1});
    const host::Image image = Shoot();
    EXPECT_THAT(PixelAt(image, {}), IsColor(kRed)) << "depth was carried over too";
    EXPECT_THAT(PixelAt(image, {2, 0, 0}), IsColor(kGreen));
}

TEST_F(ForwardTest, ACameraWithATargetTextureKeepsItsPictureToItself) {
    Start(R"({"quality": {"forceMainCameraIntermediate": true}})");
    const auto target = MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{16, 16});
    // Depth -1 puts this camera before the main one, so a picture that went astray would already
    // be in place when the main camera starts.
    host::Camera* portrait = AddCamera("Untagged", -1);
    portrait->SetTargetTexture(target.Get());
    portrait->SetBackgroundColor({0, 0, 1});
    // The blue must appear nowhere in the window, even though the main camera is made to use an
    // intermediate target; only the camera's own texture holds it.
    EXPECT_EQ(CountPixels(Shoot(), kBlack), kSide * kSide);
    EXPECT_THAT(ReadPixel(8, 8, target.Get()), IsColor(kBlue));
}

TEST_F(ForwardTest, GivesEachCameraItsOwnGlobalsAndTheUICameraTheCanvasScale) {
    Start();
    host::Camera* ui = AddUICamera();
    // Half the width and a quarter of the height give a view of 64 by 32 pixels. The sides differ,
    // so a swap of width and height would show in the screen parameters.
    ui->SetRect({0, 0, 0.5f, 0.25f});
    ui->GetTransform()->SetPosition({3, 4, 5});
    ui->GetTransform()->SetEulerAngles({0, 90, 0});
    host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    const host::PropertyId canvasInvScale = PropertyToId("_CanvasInvScale");
    // A value to recognise later: if the main camera's pass still reads -7, nothing has written
    // the scale before the UI camera.
    globals.SetInt(canvasInvScale, -7);
    // One camera's view of the globals, copied during its pass because the next camera overwrites
    // them.
    struct Seen {
        float time;
        Vector4 times[2], position, screen;
        int mipmapLevel0, canvasInvScale;
        Matrix4x4 rotation;
    };
    std::vector<Seen> seen;
    Probe reader([&](PipelineContext&) {
        // The clock is read together with the globals, so the expected times can be worked out
        // from the moment of drawing.
        seen.push_back({host::Time::GetTime(),
                        {globals.GetVector(PropertyToId("_Time")), globals.GetVector(PropertyToId("_Time2"))},
                        globals.GetVector(PropertyToId("_WorldSpaceCameraPos")),
                        globals.GetVector(PropertyToId("_ScreenParams")),
                        globals.GetInt(PropertyToId("_IsUseMipmapLODLevel0")),
                        globals.GetInt(canvasInvScale),
                        globals.GetMatrix(PropertyToId("_CameraRotation"))});
    });
    reader.Register(PassEvent::AfterRenderingTransparents, CameraTagFlag::MainCamera | CameraTagFlag::UICamera);
    Shoot();

    // The checks below index both entries, so the test has to stop here if a camera did not reach
    // the probe. Entry 0 is the main camera and entry 1 the UI camera, in the order they are
    // drawn.
    ASSERT_EQ(seen.size(), 2u);
    const float t = seen[0].time;
    // Both time vectors hold the same four multiples of t: a twentieth, one, two and three. At t =
    // 2 they would be 0.1, 2, 4 and 6.
    for (const Vector4& time : seen[0].times) EXPECT_EQ(time, Vector4(t * 0.05f, t, 2 * t, 3 * t));
    EXPECT_EQ(seen[0].position, Vector4(0, 0, -10, 0));
    EXPECT_EQ(seen[0].screen, Vector4(kSide, kSide, 1 + 1.0f / kSide, 1 + 1.0f / kSide));
    EXPECT_EQ(seen[0].mipmapLevel0, 0);
    EXPECT_EQ(seen[0].canvasInvScale, -7) << "only the UI camera sets it";
    EXPECT_EQ(seen[1].position, Vector4(3, 4, 5, 0));
    EXPECT_EQ(seen[1].screen, Vector4(64, 32, 1 + 1.0f / 64, 1 + 1.0f / 32));
    EXPECT_EQ(seen[1].mipmapLevel0, 1);
    EXPECT_EQ(seen[1].canvasInvScale, RGUIRenderManager::GetCanvasInvScale());
    // The rotation alone: the camera turned a quarter about y looks down x, and no position comes with it.
    EXPECT_THAT(Vector4(seen[0].rotation.MultiplyVector(Vector3::Forward())), IsNear(Vector4(0, 0, 1, 0)));
    EXPECT_THAT(Vector4(seen[1].rotation.MultiplyVector(Vector3::Forward())), IsNear(Vector4(1, 0, 0, 0)));
    EXPECT_THAT(Vector4(seen[1].rotation.MultiplyVector(Vector3::Up())), IsNear(Vector4(0, 1, 0, 0)));
    // A last column of 0, 0, 0, 1 means no translation, although this camera stands at {3, 4, 5}.
    EXPECT_EQ(seen[1].rotation.GetColumn(3), Vector4(0, 0, 0, 1));
}

// "_CameraForward" is known to the shaders by name from the start, yet a frame leaves its value to whoever sets it.
TEST_F(ForwardTest, KnowsTheNamesOfGlobalsThatItLeavesToShaders) {
    Start(R"({"shadow": {"isSupportShadow": true, "useScreenShadow": true}})");
    LookDown();
    PutOn(AddBox(Paint("Qel/Lit", {0.7f, 0.7f, 0.7f}), {0, 1, 0}),
          RenderingLayerMask::Default | RenderingLayerMask::ShadowCaster);
    AddLight(host::LightType::Directional, {}, {80, 0, 0})->shadows = host::LightShadows::Hard;
    // Searches the ids already given out and registers nothing itself, so it cannot make a name
    // known by asking for it. Id 0 is skipped and serves as the answer for a name not found.
    const auto named = [](std::string_view name) {
        for (host::PropertyId id = 1; id < host::GetPropertyIdCount(); ++id)
            if (host::GetPropertyName(id) == name) return id;
        return host::PropertyId{0};
    };
    host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    for (const std::string_view name : {"_CameraForward", "_ScreenShadowIntensity"}) {
        SCOPED_TRACE(name);
        const host::PropertyId id = named(name);
        ASSERT_NE(id, 0);
        // The stamp changes when a global is written, even with an equal value, so comparing
        // stamps proves more than comparing values would.
        const uint64_t stamp = globals.GetStamp(id);
        Shoot();
        EXPECT_EQ(globals.GetStamp(id), stamp);
    }
}

// With screen-space shadows asked for, the shadow map is still drawn and its constants set, but the receivers' own
// sampling stays off; without them it is on.
TEST_F(ForwardTest, ScreenSpaceShadowsKeepTheReceiversOwnSamplingOff) {
    Start(R"({"shadow": {"isSupportShadow": true, "useScreenShadow": true}})");
    LookDown();
    PutOn(AddBox(Paint("Qel/Lit", {0.7f, 0.7f, 0.7f}), {0, 1, 0}),
          RenderingLayerMask::Default | RenderingLayerMask::ShadowCaster);
    AddLight(host::LightType::Directional, {}, {80, 0, 0})->shadows = host::LightShadows::Hard;
    const host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    const host::PropertyId params = PropertyToId("_MainLightShadowParams");
    for (const bool isScreenSpace : {true, false}) {
        SCOPED_TRACE(isScreenSpace);
        // The setting is changed on the running asset and the next frame has to follow it, which
        // also shows that the keyword goes on without a restart.
        asset->shadow.useScreenShadow = isScreenSpace;
        const uint64_t stamp = globals.GetStamp(params);
        Shoot();
        EXPECT_NE(globals.GetStamp(params), stamp) << "the receivers' constants are set";
        EXPECT_EQ(globals.IsKeywordEnabled("_MAIN_LIGHT_SHADOWS"), !isScreenSpace);
        // This keyword stays off in both rounds, also when screen-space shadows are asked for.
        EXPECT_FALSE(globals.IsKeywordEnabled("_MAIN_LIGHT_SHADOWS_SCREEN"));
    }
}

// The glossy colour is the probe's constant term scaled by the reflection intensity, which it also carries as its
// alpha; both colours are given in the space that the picture is drawn in.
TEST_F(ForwardTest, GivesTheAmbientProbeByTheReflectionIntensityAndTheShadowColour) {
    Start();
    host::SceneLighting& lighting = host::SceneLighting::Get();
    const KeptValues keep(lighting.ambientProbe, lighting.reflectionIntensity, lighting.subtractiveShadowColor);
    lighting.ambientProbe = {};
    // Entry 0 is the constant term that the result is made of. Entry 1 is filled with ones only to
    // show that it has no influence.
    lighting.ambientProbe[0] = Vector4(0.5f, 0.25f, 0.125f, 0);
    lighting.ambientProbe[1] = Vector4(1, 1, 1, 0);
    lighting.reflectionIntensity = 0.5f;
    lighting.subtractiveShadowColor = {0.25f, 0.5f, 0.75f};
    Vector4 glossy, shadow;
    Probe reader([&](PipelineContext&) {
        host::ShaderGlobals& globals = host::ShaderGlobals::Get();
        glossy = globals.GetVector(PropertyToId("_GlossyEnvironmentColor"));
        shadow = globals.GetVector(PropertyToId("_SubtractiveShadowColor"));
    });
    reader.Register(PassEvent::AfterRenderingTransparents);
    Shoot();
    // The expected numbers below hold for gamma space only, so the test stops if the pictures are
    // drawn in another one.
    ASSERT_EQ(host::Graphics::GetActiveColorSpace(), host::ColorSpace::Gamma);
    // Half of (0.5, 0.25, 0.125) is (0.25, 0.125, 0.0625), with the intensity 0.5 as alpha,
    // converted to gamma. The shadow colour is already in that space and passes unchanged with an
    // alpha of 1.
    EXPECT_EQ(glossy, Color(0.25f, 0.125f, 0.0625f, 0.5f).Gamma().ToVector4());
    EXPECT_EQ(shadow, Vector4(0.25f, 0.5f, 0.75f, 1));
}

TEST_F(ForwardTest, GivesDepthByPrePassAndByCopy) {
    Start();
    AddBox(Unlit(kWhite), {-2, 0, 0.5f}, {2, 2, 1});
    AddBox(Unlit(kWhite), {2, 0, 20.5f}, {2, 2, 1});
    // The two ways differ in when depth is ready: the pre-pass has it before the opaques are
    // drawn, while the copy is taken from their result and can be read only afterwards.
    for (const auto& [flag, passEvent] :
         {std::pair{AttributeFlag::ExpensivePreDepthMap, PassEvent::BeforeRenderingOpaques},
          {AttributeFlag::DepthMap, PassEvent::AfterRenderingOpaques}}) {
        const auto seen = MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{kSide, kSide});
        Probe reader(
            [&](PipelineContext& context) {
                // The blit changes the active target in the middle of the frame. The target is
                // remembered and bound again, or the rest of the frame would be drawn into the
                // probe's texture.
                const Ref<host::RenderTexture> bound(&host::Graphics::GetActiveTarget());
                CommandScope(context, "Read")
                    ->Blit(host::ShaderGlobals::Get().GetTexture(PropertyToId("_CameraDepthTexture")), seen);
                host::Graphics::SetRenderTarget(bound);
            },
            flag);
        reader.Register(passEvent);
        EXPECT_EQ(CountPixels(Shoot(), kWhite), 2 * 32 * 32);
        // Orthographic depth is linear from 0.3 to 40.
        EXPECT_NEAR(ReadPixel(32, 64, seen.Get()).r, 62, 1);
        EXPECT_NEAR(ReadPixel(96, 64, seen.Get()).r, 191, 1);
        EXPECT_EQ(ReadPixel(64, 64, seen.Get()).r, 255);
    }

    asset->depthmap = DepthMapOption::DelayBlit;
    asset->gpuDrivenFlag = GPUDrivenFlag::GenDepthMap;
    EXPECT_EQ(CountPixels(Shoot(), kWhite), 2 * 32 * 32);
    // The counter runs on from frame to frame, so 1 means that this frame made the only dispatch
    // of the test so far.
    EXPECT_EQ(host::Graphics::GetCounters().dispatches, 1);

    // A pipeline asset without the copy kernel still draws its frames; it only has no depth to copy.
    asset->builtinResources.builtinShaders.copyDepthCS = nullptr;
    EXPECT_EQ(CountPixels(Shoot(), kWhite), 2 * 32 * 32);
    EXPECT_EQ(host::Graphics::GetCounters().dispatches, 1) << "no further dispatch";
}

// The copied depth is as deep as the device gives for a full request; only a device of little memory takes 16 bits.
TEST_F(ForwardTest, CopiesDepthAtSixteenBitsOnlyOnADeviceOfLittleMemory) {
    Start();
    const KeptValues keep(WebGLMemory::memoryCapacity);
    AddBox(Unlit(kWhite), {});
    // Starts at a value that no frame can give: 0 means that no copy was bound, and -1 that the
    // probe never ran.
    int depthBits = -1;
    Probe reader(
        [&](PipelineContext&) {
            const auto* copy = dynamic_cast<host::RenderTexture*>(
                host::ShaderGlobals::Get().GetTexture(PropertyToId("_CameraDepthTexture")));
            depthBits = copy ? copy->GetDepth() : 0;
        },
        AttributeFlag::DepthMap);
    reader.Register(PassEvent::AfterRenderingOpaques);
    const int deepest = host::GetGrantedDepthBits(32);
    // If the device granted no more than 16 bits, the rows below could not be told apart.
    ASSERT_GT(deepest, 16);
    using enum MemoryCapacity;
    // Only Low takes 16 bits. Lowest gets the full depth like the larger capacities, so the rule
    // is no simple threshold.
    for (const auto& [capacity, bits] : {std::pair{Lowest, deepest}, {Low, 16}, {Normal, deepest}, {Big, deepest}}) {
        WebGLMemory::memoryCapacity = capacity;
        // Drops the texture left by the round before, so that the probe cannot measure an old
        // copy.
        host::ShaderGlobals::Get().Clear();
        Shoot();
        EXPECT_EQ(depthBits, bits) << EnumName(capacity);
    }
}

// Unless the asset decides, a camera has depth only when someone asks for it; drawn beforehand, only the main camera
// has it.
TEST_F(ForwardTest, TheDepthOptionDecidesWhichCamerasHaveDepthAndWhen) {
    Start();
    AddBox(Unlit(kWhite), {});
    bool hasDepthBefore = false, hasDepthAfter = false;
    const auto hasDepth = [] {
        return host::ShaderGlobals::Get().GetTexture(PropertyToId("_CameraDepthTexture")) != nullptr;
    };
    // The probes ask for no depth flag themselves, as a request of theirs would give the Auto case
    // the depth that it must lack.
    Probe before([&](PipelineContext&) { hasDepthBefore = hasDepth(); });
    Probe after([&](PipelineContext&) { hasDepthAfter = hasDepth(); });
    const auto everyCamera = CameraTagFlag::MainCamera | CameraTagFlag::UISceneCamera;
    before.Register(PassEvent::BeforeRenderingOpaques, everyCamera);
    after.Register(PassEvent::AfterRenderingOpaques, everyCamera);

    struct Case {
        DepthMapOption option;
        const char* tag;
        bool isDrawnBefore;
        bool isCopiedAfter;
    };
    using enum DepthMapOption;
    // PerDraw gives the main camera depth before the opaques, and it is still there after them.
    // DelayBlit serves both tags, but only after the opaques.
    for (const Case& c : {Case{Auto, "MainCamera", false, false}, Case{PerDraw, "MainCamera", true, true},
                          Case{PerDraw, "UISceneCamera", false, false}, Case{DelayBlit, "MainCamera", false, true},
                          Case{DelayBlit, "UISceneCamera", false, true}}) {
        asset->depthmap = c.option;
        camera->SetTag(c.tag);
        host::ShaderGlobals::Get().Clear();
        // Cleared along with the globals, so a probe that did not run reads as no depth and not as
        // the result of the case before.
        hasDepthBefore = hasDepthAfter = false;
        EXPECT_EQ(CountPixels(Shoot(), kWhite), 16 * 16);
        const std::string label = Format("{0} {1}", EnumName(c.option), c.tag);
        EXPECT_EQ(hasDepthBefore, c.isDrawnBefore) << label;
        EXPECT_EQ(hasDepthAfter, c.isCopiedAfter) << label;
    }
}

TEST_F(ForwardTest, ThirtyTwoOfFortyLightsReachTheShaderUnlessAssetsComeFromBundles) {
    Start();
    host::SceneLighting::Get().ambientProbe = {};
    const Ref<host::Material> white = Paint("Qel/Lit");
    // Lays the lights out in five rows of eight, one unit apart: i = 0 goes to (-3.5, -2) and i =
    // 39 to (3.5, 2). The division i / 8 is meant to drop the remainder.
    const auto placeOf = [](int i) {
        return Vector3(static_cast<float>(i % 8) - 3.5f, static_cast<float>(i / 8) - 2, 0);
    };
    for (int i = 0; i < 40; ++i) {
        AddBox(white, placeOf(i), {0.8f, 0.8f, 0.1f});
        host::Light* light = AddLight(host::LightType::Point, placeOf(i) - Vector3(0, 0, 0.25f));
        // The light is 0.2 in front of its tile, so on the surface it reaches about 0.51 from the
        // centre. That covers the tile's half width of 0.4 and stops short of the next tile, which
        // begins at 0.6, so the red of a tile tells of its own light alone.
        light->range = 0.55f;
        light->color = {1, 0, 0};
    }
    // The main light takes no slot.
    AddLight(host::LightType::Directional, {})->color = {0, 0, 1};

    const host::Image image = Shoot("lights");
    for (int i = 0; i < 40; ++i) {
        const Color32 tile = PixelAt(image, placeOf(i));
        // The first 32 lights keep their slots and the last eight tiles get no red. The blue on
        // all 40 shows that the directional light did not use up one of the slots.
        EXPECT_EQ(tile.r > 100, i < 32) << i;
        EXPECT_GT(tile.b, 240) << i;
    }

    SystemInfos::SetIsAssetBundle(true);
    host::ShaderGlobals::Get().Clear();
    // With the flag set no light arrives at all, not even the blue main one. The globals were
    // cleared first so that the lights of the last frame could not be used again.
    EXPECT_EQ(CountPixels(Shoot(), kBlack), kSide * kSide);
}

TEST_F(ForwardTest, TheSunOrElseTheBrightestDirectionalLightLeadsAndTheOthersKeepTheirPose) {
    Start();
    AddBox(Unlit(kRed), {});
    host::Light* dim = AddLight(host::LightType::Directional, {}, {90, 0, 0});
    host::Light* bright = AddLight(host::LightType::Directional, {}, {0, 90, 0});
    bright->intensity = 2;
    // As bright as the light before it and added later, so it tests that a tie goes to the first.
    AddLight(host::LightType::Directional, {}, {0, 180, 0})->intensity = 2;
    const host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    // Only the first entries, as many as the count says, are valid; the array itself is longer, so
    // it is cut before it is compared.
    const auto additional = [&] {
        const int count = static_cast<int>(globals.GetVector(PropertyToId("_AdditionalLightsCount")).x);
        const std::vector<Vector4>& rows = globals.Find(PropertyToId("_AdditionalLightsPosition"))->rows;
        return std::vector(rows.begin(), rows.begin() + count);
    };

    camera->GetTransform()->SetRotation(Quaternion::Euler({30, 40, 0}));
    Shoot();
    // The direction points towards the light, against the way it shines: a turn of 90 about y
    // shines along +x and gives (-1, 0, 0).
    EXPECT_THAT(globals.GetVector(PropertyToId("_MainLightDirection")), IsNear(Vector4(-1, 0, 0, 0)))
        << "the first of the brightest";
    const Vector3 forward = camera->GetTransform()->GetForward();
    EXPECT_THAT(globals.GetVector(PropertyToId("_MainLightDirectionForCamera")),
                IsNear(Vector4(forward.x, -forward.y, forward.z, 0)))
        << "the camera's forward, mirrored in the ground";
    EXPECT_THAT(additional(), testing::UnorderedElementsAre(IsNear(Vector4(0, 1, 0, 0)), IsNear(Vector4(0, 0, 1, 0))));

    // The chosen sun leads although it is the weakest of the three, and the light that led before
    // moves to the additional ones.
    host::SceneLighting::Get().sun = dim;
    Shoot();
    EXPECT_THAT(globals.GetVector(PropertyToId("_MainLightDirection")), IsNear(Vector4(0, 1, 0, 0)));
    EXPECT_EQ(globals.GetFloat(PropertyToId("_MainLightInstensity")), 1);
    EXPECT_THAT(additional(), testing::UnorderedElementsAre(IsNear(Vector4(-1, 0, 0, 0)), IsNear(Vector4(0, 0, 1, 0))));
}

// Only a directional light can lead: without one, there is no main light and every visible light is an additional one.
TEST_F(ForwardTest, WithoutADirectionalLightEveryVisibleLightIsAnAdditionalOne) {
    Start();
    AddBox(Unlit(kRed), {});
    for (const float x : {-0.5f, 0.5f}) AddLight(host::LightType::Point, {x, 0, -0.25f})->range = 1;
    const host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    Shoot();
    EXPECT_EQ(globals.GetVector(PropertyToId("_MainLightDirection")), Vector4());
    EXPECT_EQ(globals.GetVector(PropertyToId("_MainLightColor")), Vector4());
    // The count is in x alone. Both point lights are in it, as no light was taken out to lead.
    EXPECT_EQ(globals.GetVector(PropertyToId("_AdditionalLightsCount")), Vector4(2, 0, 0, 0));
    EXPECT_TRUE(globals.IsKeywordEnabled("_ADDITIONAL_LIGHTS"));
}

TEST_F(ForwardTest, OnlyAMixedSubtractiveMainLightThatCastsShadowsSwitchesSubtractiveLightingOn) {
    using enum host::LightBakeType;
    using enum host::MixedLightingMode;
    Start();
    AddBox(Unlit(kRed), {});
    host::Light* sun = AddLight(host::LightType::Directional, {});
    const struct {
        host::LightBakeType bakeType;
        host::MixedLightingMode mode;
        host::LightShadows shadows;
        bool isOn;
    } cases[] = {{Mixed, Subtractive, host::LightShadows::Soft, true},
                 {Mixed, Subtractive, host::LightShadows::None, false},
                 {Realtime, Subtractive, host::LightShadows::Hard, false},
                 {Mixed, Shadowmask, host::LightShadows::Hard, false}};
    for (const auto& [bakeType, mode, shadows, isOn] : cases) {
        sun->bakeType = bakeType;
        sun->mixedLightingMode = mode;
        sun->shadows = shadows;
        Shoot();
        EXPECT_EQ(host::ShaderGlobals::Get().IsKeywordEnabled("_MIXED_LIGHTING_SUBTRACTIVE"), isOn)
            << ToUnderlying(bakeType) << " " << ToUnderlying(mode) << " " << ToUnderlying(shadows);
    }
}

// Draws the same scene with four, two and no cascades, checks the atlas, keywords and constants of
// each, and ends with two setups in which shadows must vanish again.
TEST_F(ForwardTest, CascadesFillTheAtlasAndCastAShadow) {
    Start(R"({"shadow": {"isSupportShadow": true, "isSupportSoftShadow": true, "shadowDistance": 40}})");
    LookDown();
    const Ref<host::Material> grey = Paint("Qel/Lit", {0.7f, 0.7f, 0.7f});
    constexpr RenderingLayerMask kCasting = RenderingLayerMask::Default | RenderingLayerMask::ShadowCaster;
    PutOn(AddBox(grey, {0, -0.5f, 0}, {60, 1, 60}), kCasting);
    PutOn(AddBox(grey, {-2, 2, 0}), kCasting);
    // The counterpart of the box before it, without the ShadowCaster layer: the ground under it is
    // the lit reference.
    AddBox(grey, {2, 2, 0});
    host::Light* sun = AddLight(host::LightType::Directional, {}, {80, 0, 0});
    sun->intensity = 0.3f;
    sun->shadowStrength = 0.95f;
    const host::PropertyId sizeId = PropertyToId("_MainLightShadowmapSize");
    // Only a phone's soft shadows sample at offsets; this is a desktop.
    const KeptValues desktop(SystemInfos::s_IsMobileDevice);
    SystemInfos::SetIsMobileDevice(false);
    const host::PropertyId offsetId = PropertyToId("_MainLightShadowOffset0");
    const uint64_t offsetStamp = host::ShaderGlobals::Get().GetStamp(offsetId);

    struct Case {
        ShadowCascadesOption cascades;
        host::LightShadows shadows;
        Vector2Int atlas;
    };
    std::array<Vector4, 4> fourSpheres;
    // Four cascades must come first: their spheres are saved in that round and compared in the
    // next. The atlas holds tiles of 1024, two by two for four cascades and side by side for two;
    // a single cascade has the whole 2048 square.
    for (const Case& c : {Case{ShadowCascadesOption::FourCascades, host::LightShadows::Soft, {2048, 2048}},
                          Case{ShadowCascadesOption::TwoCascades, host::LightShadows::Hard, {2048, 1024}},
                          Case{ShadowCascadesOption::NoCascades, host::LightShadows::Hard, {2048, 2048}}}) {
        SCOPED_TRACE(EnumName(c.cascades));
        asset->shadow.shadowCascades = c.cascades;
        sun->shadows = c.shadows;
        const host::ShaderGlobals& globals = host::ShaderGlobals::Get();
        const uint64_t sizeStamp = globals.GetStamp(sizeId);
        const host::Image image = Shoot(Format("shadows_{0}", c.cascades));
        const int lit = PixelAt(image, {0, 0, 0}).r;
        EXPECT_LT(PixelAt(image, {-2, 0, 0}).r, lit - 40);
        EXPECT_NEAR(PixelAt(image, {2, 0, 0}).r, lit, 6) << "that box is not on the casters' layer";

        EXPECT_EQ(globals.GetVector(PropertyToId("_MainLightShadowParams")), Vector4(0.95f, 0, 0, 0));
        if (c.shadows == host::LightShadows::Soft) {
            const Vector2 texel = Vector2::One() / c.atlas.ToVector2();
            EXPECT_EQ(globals.GetVector(sizeId), Vector4(texel.x, texel.y, c.atlas.x, c.atlas.y));
            EXPECT_EQ(globals.GetStamp(offsetId), offsetStamp) << "not on a desktop";
        } else {
            EXPECT_EQ(globals.GetStamp(sizeId), sizeStamp) << "hard shadows leave the soft constants as they were";
        }
        const host::Texture* atlas = globals.GetTexture(PropertyToId("_MainLightShadowmapTexture"));
        EXPECT_EQ((Vector2Int{atlas->GetWidth(), atlas->GetHeight()}), c.atlas);
        EXPECT_TRUE(globals.IsKeywordEnabled("_MAIN_LIGHT_SHADOWS"));
        EXPECT_EQ(globals.IsKeywordEnabled("_MAIN_LIGHT_SHADOWS_CASCADE"),
                  c.cascades != ShadowCascadesOption::NoCascades);
        EXPECT_EQ(globals.IsKeywordEnabled("_SHADOWS_SOFT"), c.shadows == host::LightShadows::Soft);
        const auto sphere = [&](int i) {
            return globals.GetVector(PropertyToId(Format("_CascadeShadowSplitSpheres{0}", i)));
        };
        // Fewer cascades leave the later spheres as the last frame that had them set them.
        if (c.cascades == ShadowCascadesOption::TwoCascades) {
            for (int i = 2; i < 4; ++i) EXPECT_EQ(sphere(i), fourSpheres[i]) << i;
        }
        // The checks from here on need all four cascades, so the other rounds end here.
        if (c.cascades != ShadowCascadesOption::FourCascades) continue;
        for (int i = 0; i < 4; ++i) fourSpheres[i] = sphere(i);
        EXPECT_GT(fourSpheres[3].w, 0);
        const Vector4 radii = globals.GetVector(PropertyToId("_CascadeShadowSplitSphereRadii"));
        // The shader gets the radii squared, while w of a sphere holds the plain radius.
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(radii[i], fourSpheres[i].w * fourSpheres[i].w) << i;
        const std::vector<Vector4>& rows = globals.Find(PropertyToId("_MainLightWorldToShadow"))->rows;
        for (int i = 0; i < 4; ++i) {
            const Matrix4x4 toAtlas(rows[4 * i], rows[4 * i + 1], rows[4 * i + 2], rows[4 * i + 3]);
            const Vector3 center = globals.GetVector(PropertyToId(Format("_CascadeShadowSplitSpheres{0}", i))).XYZ();
            // The centre of a cascade's sphere must land in the middle of its tile. Cascade 3 has
            // column 1 and row 1, so it is expected at 512 + 1024 = 1536 on both axes.
            const Vector3 texel = toAtlas.MultiplyPoint3x4(center) * 2048;
            EXPECT_NEAR(texel.x, 512 + 1024 * (i % 2), 1);
            EXPECT_NEAR(texel.y, 512 + 1024 * (i / 2), 1);
        }
    }

    // No shadows for a light without them, nor for a main camera that another camera of the frame goes before.
    const auto expectNoShadow = [&](std::string_view what) {
        SCOPED_TRACE(what);
        const host::Image image = Shoot();
        EXPECT_NEAR(PixelAt(image, {-2, 0, 0}).r, PixelAt(image, {2, 0, 0}).r, 6);
        for (const char* keyword : {"_MAIN_LIGHT_SHADOWS", "_MAIN_LIGHT_SHADOWS_CASCADE", "_SHADOWS_SOFT"})
            EXPECT_FALSE(host::ShaderGlobals::Get().IsKeywordEnabled(keyword)) << keyword;
    };
    sun->shadows = host::LightShadows::None;
    expectNoShadow("a light without shadows");
    sun->shadows = host::LightShadows::Soft;
    camera->SetDepth(1);
    // It sees nothing, so it leaves the picture alone. Its lower depth puts it before the main
    // camera, and that alone has to cost the main camera its shadows.
    AddCamera("UISceneCamera", 0)->SetCullingMask(0);
    expectNoShadow("a main camera that comes second");
}

// Soft shadows on a phone sample four points half a texel off the centre. A phone keeps its cameras' first sizes for
// the process, so the phone runs in a process of its own.
TEST_F(ForwardTest, APhonesSoftShadowsGetFourSamplingOffsetsThatHardShadowsLeave) {
    test::InAProcessOfItsOwn([&] {
        // Set before Start, so that whatever is sized during the start already sees a phone.
        SystemInfos::SetIsMobileDevice(true);
        Start(R"({"shadow": {"isSupportShadow": true, "isSupportSoftShadow": true, "shadowDistance": 40}})");
        LookDown();
        const Ref<host::Material> grey = Paint("Qel/Lit", {0.7f, 0.7f, 0.7f});
        PutOn(AddBox(grey, {0, -0.5f, 0}, {60, 1, 60}), RenderingLayerMask::Default);
        PutOn(AddBox(grey, {-2, 2, 0}), RenderingLayerMask::Default | RenderingLayerMask::ShadowCaster);
        host::Light* sun = AddLight(host::LightType::Directional, {}, {80, 0, 0});
        sun->shadows = host::LightShadows::Soft;
        asset->shadow.shadowCascades = ShadowCascadesOption::TwoCascades;
        const auto offset = [](int i) { return PropertyToId(Format("_MainLightShadowOffset{0}", i)); };
        const host::ShaderGlobals& globals = host::ShaderGlobals::Get();
        Shoot();
        ASSERT_TRUE(globals.IsKeywordEnabled("_SHADOWS_SOFT"));
        // The two-cascade atlas is 2048 by 1024, so half a texel is 0.5 / 2048 across and 0.5 /
        // 1024 down. The sides differ, so offsets with x and y swapped would be noticed.
        const Vector2 half = Vector2::One() / Vector2(2048, 1024) * 0.5f;
        EXPECT_EQ(globals.GetVector(offset(0)), Vector4(-half.x, -half.y, 0, 0));
        EXPECT_EQ(globals.GetVector(offset(1)), Vector4(half.x, -half.y, 0, 0));
        EXPECT_EQ(globals.GetVector(offset(2)), Vector4(-half.x, half.y, 0, 0));
        EXPECT_EQ(globals.GetVector(offset(3)), Vector4(half.x, half.y, 0, 0));

        const uint64_t softStamp = globals.GetStamp(offset(3));
        sun->shadows = host::LightShadows::Hard;
        Shoot();
        EXPECT_EQ(globals.GetStamp(offset(3)), softStamp) << "hard shadows leave the offsets as they were";
    });
}

TEST_F(ForwardTest, AppliesTheScenesFogAndTheNearestProbe) {
    Start();
    const Ref<host::Material> mirror = Paint("Qel/Lit");
    mirror->SetFloat(PropertyToId("_Reflectivity"), 1);
    AddBox(mirror, {-3, 0, 0});
    AddBox(mirror, {3, 0, 0});
    // One green texel on each of the six faces gives the same reflection in whatever direction a
    // box mirrors.
    const auto surroundings = MakeRef<host::Cubemap>(1, host::TextureFormat::RGBA32, false);
    for (int face = 0; face < 6; ++face) surroundings->SetPixelData(BytesOf(std::array{kGreen}), 0, face);
    auto* probe = host::GameObject::Create("Probe")->AddComponent<host::ReflectionProbe>();
    // Assigns only the settings part of the component, and the rest of the probe keeps what
    // AddComponent gave it.
    static_cast<host::ReflectionProbeSettings&>(*probe) = {
        host::ReflectionProbeMode::Custom, surroundings, 1, 1, 0, Vector3::One(), {3, 0, 0}};
    // The boxes are about 10 units away and the fog ends at 20, so about half of each pixel is fog
    // red. The other half is the probe's green on the right, and nothing on the left, which the
    // probe does not reach.
    host::SceneLighting::Get().SetFog({.mode = host::FogMode::Linear, .color = {1, 0, 0}, .endDistance = 20});
    const host::Image image = Shoot();
    EXPECT_THAT(PixelAt(image, {3, 0, 0}), IsColor({127, 128, 0}));
    EXPECT_THAT(PixelAt(image, {-3, 0, 0}), IsColor({127, 0, 0}));
}

TEST_F(ForwardTest, ReusesTemporariesAndLeaksNoneOverManyResizes) {
    Start(R"({"depthmap": "DelayBlit"})");
    // A back buffer that an earlier test read back holds textures of its own until the window's size changes, so the
    // resizes below would drop them: start from a new one, as the first test of a process does.
    host::Window::SetSize({kSide + 1, kSide});
    host::Graphics::GetBackBuffer();
    host::Window::SetSize({kSide, kSide});
    AddVolume(*camera)->sharedProfile->Get<Bloom>().intensity.Override(1);
    AddBox(Unlit(kWhite), {});
    const host::GraphicsCounters& counters = host::Graphics::GetCounters();
    StepFrames(20);
    // A copy of the numbers at this moment, whereas counters is a reference that goes on changing
    // with the frames below.
    const host::GraphicsCounters warm = counters;
    const int warmCount = RenderTextures::GetTotalRtCount();
    StepFrames(20);
    EXPECT_EQ(counters.textures, warm.textures);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), warmCount);

    // Forty different sizes, from 40 by 90 to 79 by 51, each drawn once. Any target kept per size
    // would show in the counts after the return to the first size.
    for (int i = 0; i < 40; ++i) {
        host::Window::SetSize({40 + i, 90 - i});
        StepFrames();
    }
    host::Window::SetSize({kSide, kSide});
    StepFrames(20);
    // A target made again at its new size gets its depth buffer only once a draw tests or writes depth, so a leak
    // shows as more textures; one depth buffer that nothing has needed since may be missing.
    EXPECT_LE(counters.textures, warm.textures);
    EXPECT_GE(counters.textures, warm.textures - 1);
    EXPECT_LE(counters.framebuffers, warm.framebuffers + 2);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), warmCount);

    // With nothing to draw into them, all but the bloom's last result leave the account, one in each frame.
    camera->SetEnabled(false);
    // Targets out of use are kept for a while: after 0.9 seconds none may have left, and soon
    // after that the first one goes.
    StepSeconds(0.9);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), warmCount);
    ASSERT_TRUE(StepUntil([&] { return RenderTextures::GetTotalRtCount() < warmCount; }, 12));
    // Exactly one fewer at the first change shows that they leave one at a time and not all at
    // once, so warmCount further frames are enough for the rest.
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), warmCount - 1);
    StepFrames(warmCount);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), 1);
}

TEST_F(ForwardTest, EveryBuiltinPassCompilesWithNoKeywordsAndWithAll) {
    Start();
    for (const Ref<host::Shader>& shader : shaders) {
        for (int pass = 0; pass < shader->GetPassCount(); ++pass) {
            // Tests the two extremes of a pass: none of its keywords, and all that its mask allows
            // at once. Combinations in between are not compiled here.
            for (const uint64_t keywords : {uint64_t{0}, shader->GetSource().passes[pass].keywordMask})
                EXPECT_NE(shader->GetProgram(pass, keywords), nullptr) << shader->GetName();
        }
    }
}

TEST_F(ForwardTest, AWarmFrameAllocatesNothing) {
    // The driver's allocations are not ours. The window stays open for the process once a test opened it, so only a
    // process of its own has none.
    test::InAProcessOfItsOwn([&] {
        hasDevice = false;
        Start();
        AddUICamera();
        AddBox(Paint("Qel/Lit"), {});
        AddUIBox(kGreen, {}, Vector3::One());
        // The first frames may allocate while caches and pools fill; only the five after them are
        // counted.
        StepFrames(3);
        EXPECT_EQ(CountAllocations([] { StepFrames(5); }), 0);
    });
}

TEST_F(ForwardTest, TheOptimisationsCarryANoteForWhoeverEditsThem) {
    Start(R"({"optimizeSetting": {"desc": "Off while the shadows flicker.", "useRenderBuffAction": true}})");
    EXPECT_EQ(asset->optimizeSetting.desc, "Off while the shadows flicker.");
    EXPECT_TRUE(asset->optimizeSetting.useRenderBuffAction);
    // Settings made without JSON carry a default note, so the text from the asset above has
    // replaced one and did not fill a blank.
    EXPECT_THAT(PipelineOptimizeSetting().desc, testing::HasSubstr("switch them off"));
}

TEST_F(ForwardTest, IsBlackWhileTheEngineIsStopped) {
    Start();
    AddBox(Unlit(kRed), {});
    EXPECT_EQ(CountPixels(Shoot(), kRed), 256);
    // The clear goes through a pooled buffer of its own name, at the stop and at every frame until the start.
    std::vector<std::string> buffers;
    // The observer writes to the local list by reference, so it is taken off again below before
    // the list goes away.
    host::Graphics::SetCommandBufferObserver(
        [&](const host::CommandBuffer& commands) { buffers.push_back(commands.GetName()); });
    DIZEredor::DisposeEngine();
    EXPECT_THAT(buffers, testing::ElementsAre("ClearColor"));
    EXPECT_EQ(log.Count("[QelRenderPipeline] Dispose"), 1);
    EXPECT_EQ(CountPixels(Shoot(), kBlack), kSide * kSide);
    host::Graphics::SetCommandBufferObserver({});
    // One clear came from the stop itself and at least one more from the frame drawn while the
    // engine was stopped.
    EXPECT_GE(std::ranges::count(buffers, "ClearColor"), 2);
    DIZEredor::StartUpEngine();
    // A second start while the engine runs changes nothing.
    DIZEredor::StartUpEngine();
    // Start accounts for one of the two lines and the first restart for the other; the second
    // restart must log nothing.
    EXPECT_EQ(log.Count("[DIZEredor] StartUp"), 2);
    EXPECT_EQ(CountPixels(Shoot(), kRed), 256);
    EXPECT_EQ(log.Count("[QelRenderPipeline] Initialize"), 2);
}

TEST_F(ForwardTest, DisposingThePipelineGivesTheHiZChainBackToTheTemporaries) {
    Start();
    // A frame first, so that there is a running pipeline for the stop to dispose of.
    StepFrames();
    HizGenerator& hiz = Cullings::Instance().hizGenerator;
    const host::RenderTextureDescriptor descriptor{.width = 32, .height = 16};
    hiz.hizMipmap = host::RenderTexture::GetTemporary(descriptor);
    // Kept for its address only. It holds no reference, which would keep the texture in use and
    // spoil the check below.
    const host::RenderTexture* chain = hiz.hizMipmap.Get();
    DIZEredor::DisposeEngine();
    EXPECT_EQ(log.Count("[QelRenderPipeline] Dispose"), 1);
    EXPECT_FALSE(hiz.hizMipmap);
    EXPECT_FALSE(hiz.hizMipmapPingPong);
    // Asking for the same descriptor hands out the same texture again only if the dispose has
    // returned it to the pool.
    const Ref<host::RenderTexture> again = host::RenderTexture::GetTemporary(descriptor);
    EXPECT_EQ(again.Get(), chain);
    host::RenderTexture::ReleaseTemporary(again.Get());
    DIZEredor::StartUpEngine();
}

TEST_F(ForwardTest, TheProfiledPipelineFrameHoldsTheFramesBeginAndEnd) {
    Start();
    WebGLProfiles::OpenProfile();
    auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
    cpu.Start();
    /// Marks where the frame's first and last steps fall among the recorded spans.
    struct Marker final : IExecute {
        explicit Marker(WebGLCpuProfile& cpu) : cpu(cpu) {}
        void Execute(ProcessStep step, PipelineContext&) override {
            if (step != ProcessStep::MonitorRenderBegin && step != ProcessStep::MonitorRenderEnd) return;
            (step == ProcessStep::MonitorRenderBegin ? begin : end) = cpu.GetRecordCount();
            // Recording a span of its own makes the count grow by at least one between the two
            // steps, so begin and end cannot be equal by accident.
            cpu.Begin("Marker");
            cpu.End();
        }
        WebGLCpuProfile& cpu;
        int begin = -1;
        int end = -1;
    } marker(cpu);
    Executers::Instance().AddExecuter(&marker, false);
    Shoot();
    Executers::Instance().RemoveExectuter(&marker);
    // Records are found by the index of their name, so a span of that name is opened merely to
    // learn the index. The loop below leaves this last record out, or it would find itself.
    cpu.Begin("QelRenderPipeline_Render");
    const int pipelineName = cpu.GetRecordNameIndex(cpu.GetRecordCount() - 1);
    cpu.End();
    int pipelineRecord = -1;
    for (int record = 0; record < cpu.GetRecordCount() - 1; ++record) {
        if (cpu.GetRecordNameIndex(record) == pipelineName) pipelineRecord = record;
    }
    WebGLProfiles::OnGameStop();
    // Still -1 if the frame recorded no such span, which would make the comparison below pass for
    // the wrong reason.
    ASSERT_GE(pipelineRecord, 0);
    EXPECT_LT(pipelineRecord, marker.begin) << "the span begins before the renderer's frame does";
    EXPECT_LT(marker.begin, marker.end);
}

TEST_F(ForwardTest, SurvivesACameraDestroyedDuringTheFrame) {
    Start(R"({"quality": {"forceMainCameraIntermediate": true}})");
    AddBox(Unlit(kRed), {});
    // The reference keeps the object in memory after Destroy, so the listener can call it again
    // when a further camera begins.
    const Ref<host::Camera> doomed = AddUICamera();
    // Fires when a camera of the frame begins, so the UI camera is destroyed after the frame has
    // started and while its own turn may still be to come.
    const ListenerKey destroyer = host::RenderPipeline::OnBeginCamera().Add([&](host::Camera&) { doomed->Destroy(); });
    EXPECT_EQ(CountPixels(Shoot(), kRed), 256);
    // The listener refers to the local camera reference, so it has to be removed before the test
    // returns.
    host::RenderPipeline::OnBeginCamera().Remove(destroyer);
}

}  // namespace
}  // namespace skiff::test
