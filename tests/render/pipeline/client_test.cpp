/*
 * Runs the client with its scripts and checks what reaches the screen, the textures and the log. A
 * typical test calls Boot for the scene, acts through Lua or on a component taken from the rig,
 * steps frames so that the pipeline runs, and then reads back pixels, states or counts. Blurs,
 * loads and changes of screen size take effect as frames pass, so the number of steps between an
 * action and its check is part of what is tested.
 */
#include "host/loop/window.h"
#include "host/render/camera.h"
#include "host/render/reflection_probe.h"
#include "host/render/renderer.h"
#include "host/scene/game_object.h"
#include "render/components/camera_snapshot.h"
#include "render/components/reflection_probe.h"
#include "render/components/reflection_probe_attach.h"
#include "render/components/volume.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/pipeline/features.h"
#include "render/pipeline/render_textures.h"
#include "support/game/ui.h"
#include "support/own_process.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/quads.h"

namespace skiff::test {
namespace {

/// The real client with batch drawing off. The main camera sees a white square in the middle of a black screen.
class ClientTest : public CanvasTest {
protected:
    // The rig is instantiated inactive and its camera completed before SetActive wakes it, so its
    // components find the main camera ready. The script comes last, as Find looks among active
    // objects; it leaves the component in the Lua global snapshot for the tests.
    void Boot() {
        ui.DefineCameraRig(R"("Transform": {"position": [0, 0, -10]},)");
        ui.Show("{}");
        // Clearing depth alone leaves what the main camera drew visible beneath the canvas.
        RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::Depth);

        rig = ui.Instantiate("rig");
        auto* camera = rig->GetGameObject()->AddComponent<host::Camera>();
        camera->SetTag("MainCamera");
        camera->SetOrthographic(true);
        // This is half the visible height, so the camera sees 12 units from top to bottom. Another
        // value would change the 40 pixels of the square's side that the tests count on.
        camera->SetOrthographicSize(6);
        camera->SetBackgroundColor(Color::Black());
        camera->SetCullingMask(1);
        rig->transform->SetPositionAndRotation({0, 0, -10}, {});
        rig->GetGameObject()->SetActive(true);

        host::GameObject* model = host::GameObject::Create("Model");
        model->AddComponent<host::MeshFilter>()->SetSharedMesh(MakeQuad().Get());
        model->AddComponent<host::MeshRenderer>()->SetSharedMaterial(
            MaterialDatas::GetMiscSharedMaterial("unlitopaquemat.mat")->GetHostMaterial());
        ASSERT_EQ(ui.Run(R"(snapshot = OrvelEngine.GameObject.Find("Rig"):GetComponent(typeof(UICameraSnapshotK7)))"),
                  "");
    }

    static constexpr int kSquare = 40 * 40;
    RGUINode* rig = nullptr;
};

TEST_F(ClientTest, ScriptsSwitchBloomAndScaleTheSceneBeforeAndAfterARestart) {
    // The main camera's scale is the script's for as long as the process lives, a restart included.
    test::InAProcessOfItsOwn([&] {
        Boot();
        AddSquare({30, 30}, kBlue);
        StepFrames(2);
        EXPECT_EQ(CountPixels(ui.Screenshot(), kWhite), kSquare);
        // The square is 40 wide around x = 160, so it ends at 180 and this pixel lies just
        // outside. It stays black until bloom spreads the square's light over it.
        EXPECT_THAT(ReadPixel(184, 120), IsColor(kBlack));
        EXPECT_EQ(rig->GetGameObject()->GetComponent<host::ReflectionProbe>()->size, Vector3(1, 2, 3));

        ASSERT_EQ(ui.Run("snapshot:SetSceneVolumeEnable(true)"), "");
        EXPECT_GT(ui.Screenshot("pipeline_client").GetPixel(184, 120).r, 40);
        ASSERT_EQ(ui.Run("snapshot:SetSceneVolumeEnable(false); snapshot:SetSceneVolumeAssetName('missing.asset')"),
                  "");
        EXPECT_TRUE(ui.log.Has("SetVolumeAssetName，找不到对应的VolumeSetting，将导致后处理失败: missing.asset"));
        ASSERT_EQ(ui.Run("LuaCall.SetMainCameraScale(0.33)"), "");
        // Drawn at a third of its size and stretched, the scene loses pure white along the
        // square's edge but keeps it in the middle. The blue square belongs to the canvas and
        // keeps its exact 400 pixels.
        EXPECT_LT(CountPixels(ui.Screenshot(), kWhite), kSquare);
        EXPECT_THAT(ReadPixel(160, 120), IsColor(kWhite));
        EXPECT_EQ(CountPixels(ui.Screenshot(), kBlue, 0), 20 * 20);

        ui.Restart();
        ui.ShowDefined("view");
        // The restart has to initialize the pipeline a second time without adding anything twice,
        // which the log would show.
        EXPECT_EQ(ui.log.Count("[QelRenderPipeline] Initialize"), 2);
        EXPECT_FALSE(ui.log.Has("不允许重复添加"));
    });
}

// The argument is a percentage of the screen's width, 320 here: 25 gives 80 and 50 gives 160. With
// 0 the component uses its own size, also 160.
TEST_F(ClientTest, ASnapshotBlursOneFrameAndThenClosesTheCamera) {
    Boot();
    ASSERT_EQ(ui.Run("closed = 0; snapshot:SetCloseMainCameraFunc(function() closed = closed + 1 end)"), "");
    auto& snapshot = *rig->GetCom<RGUIUICameraSnapshotK7>();
    RRenderTexture* texture = snapshot.TakeSnapshot(0);
    EXPECT_EQ(texture->GetWidth(), 160);
    StepFrames();
    EXPECT_EQ(ui.Eval("closed"), "0");
    // The model goes after the first frame, so the light found in the texture later must come from
    // the picture already taken.
    host::GameObject::Find("Model")->SetActive(false);
    StepFrames(3);
    EXPECT_EQ(ui.Eval("closed"), "1");
    // The texture is half the screen's size, so (90, 60) is (180, 120) on the screen, the right
    // edge of the square. Blurring leaves it between black and white.
    EXPECT_NEAR(ReadPixel(90, 60, texture->GetHostRenderTexture()).r, 110, 30) << "the square's edge, blurred";
    EXPECT_EQ(snapshot.TakeSnapshot(25)->GetWidth(), 80);
    // A size of its own always takes a texture afresh, and gives the one before back for it to take.
    EXPECT_EQ(snapshot.TakeSnapshot(50)->GetWidth(), 160);
    const int temporaries = RenderTextures::GetTotalRtCount();
    // A snapshot that did not give the one before back would raise the total by one a turn.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(snapshot.TakeSnapshot(50)->GetWidth(), 160);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), temporaries);

    // Its own size keeps its texture for as long as the screen keeps its size.
    RRenderTexture* kept = snapshot.TakeSnapshot(0);
    EXPECT_EQ(snapshot.TakeSnapshot(0), kept);
    const Vector2Int screen = host::Window::GetSize();
    host::Window::SetSize({screen.x / 2, screen.y / 2});
    // The new screen is 160 wide, and the component's own size is half of that, 80. The kept
    // texture no longer fits and is replaced.
    StepFrames();
    EXPECT_EQ(snapshot.TakeSnapshot(0)->GetWidth(), 80);
    host::Window::SetSize(screen);
}

// The blur stops a frame after it started, counted afresh for a new texture: one taken while the last is still being
// blurred would otherwise stop before anything was drawn into it.
TEST_F(ClientTest, ASnapshotTakenWhileTheLastIsBlurringGetsAFrameOfItsOwn) {
    Boot();
    ASSERT_EQ(ui.Run("closed = 0; snapshot:SetCloseMainCameraFunc(function() closed = closed + 1 end)"), "");
    auto& snapshot = *rig->GetCom<RGUIUICameraSnapshotK7>();
    snapshot.TakeSnapshot(0);
    StepFrames();
    snapshot.TakeSnapshot(25);
    // This is the second frame since the first snapshot, when a count not started afresh would
    // already close the camera.
    StepFrames();
    EXPECT_EQ(ui.Eval("closed"), "0") << "the second texture has had no frame yet";
    StepFrames();
    EXPECT_EQ(ui.Eval("closed"), "1");
}

// Until its node wakes the component has no blur of its own to aim at a texture, so it makes none.
TEST_F(ClientTest, ASnapshotAskedBeforeTheCameraWakesMakesNoTexture) {
    // Boot would activate the rig, so the scene is set up here without it.
    ui.DefineCameraRig("");
    ui.Show("{}");
    RGUINode* asleep = ui.Instantiate("rig");
    auto& snapshot = *asleep->GetCom<RGUIUICameraSnapshotK7>();
    EXPECT_EQ(snapshot.TakeSnapshot(0), nullptr);
    EXPECT_EQ(snapshot.TakeSnapshot(50), nullptr);
    asleep->GetGameObject()->SetActive(true);
    ASSERT_NE(snapshot.TakeSnapshot(0), nullptr);
}

// The blur is registered for its camera's tag, and Untagged falls back to MainCamera. The closed
// count adds up over the rows: 1 after UISceneCamera, still 1 after Untagged, whose camera is not
// closed, and 2 after MainCamera.
TEST_F(ClientTest, ASnapshotBlursForItsCamerasTagAndClosesOnlyTheMainOrUISceneCamera) {
    Boot();
    ASSERT_EQ(ui.Run("closed = 0; snapshot:SetCloseMainCameraFunc(function() closed = closed + 1 end)"), "");
    auto& snapshot = *rig->GetCom<RGUIUICameraSnapshotK7>();
    const auto blurs = [] {
        std::vector<Features::FeatureItem> found;
        // The feature pointer is tested before its type is compared. Items are copied, so the
        // result still holds after the blur leaves the list.
        for (const Features::FeatureItem& item : Features::Instance().GetFeatureItems()) {
            if (item.feature && *item.featureType == typeid(BlurNewK7)) found.push_back(item);
        }
        return found;
    };
    const std::tuple<const char*, CameraTagFlag, int> cases[] = {{"UISceneCamera", CameraTagFlag::UISceneCamera, 1},
                                                                 {"Untagged", CameraTagFlag::MainCamera, 1},
                                                                 {"MainCamera", CameraTagFlag::MainCamera, 2}};
    for (const auto& [tag, flag, closedAfter] : cases) {
        rig->GetGameObject()->GetComponent<host::Camera>()->SetTag(tag);
        RRenderTexture* texture = snapshot.TakeSnapshot(0);
        // Asking twice must not register a second blur either; the size asserted below would then
        // be 2.
        EXPECT_EQ(snapshot.TakeSnapshot(0), texture) << tag << ": a snapshot of the same size keeps its texture";
        const std::vector<Features::FeatureItem> registered = blurs();
        ASSERT_EQ(registered.size(), 1u) << tag;
        EXPECT_EQ(registered[0].cameraTagFlag, flag) << tag;
        EXPECT_EQ(registered[0].passEvent, PassEvent::AfterRenderingTransparents);
        EXPECT_FALSE(registered[0].isExecuteInEditMode);
        EXPECT_EQ(registered[0].featureTrigger, nullptr);
        EXPECT_TRUE(registered[0].ignoreQualityCheck);
        StepFrames(3);
        EXPECT_TRUE(blurs().empty()) << tag;
        EXPECT_EQ(ui.Eval("closed"), std::to_string(closedAfter)) << tag;
    }
}

TEST_F(ClientTest, TheUICamerasBloomIsFoundOnceAndThenSwitched) {
    Boot();
    // This line is logged when the UI camera's volume is looked up and its asset is not found, so
    // counting it counts the look-ups.
    constexpr std::string_view kNamed = "找不到对应的VolumeSetting，将导致后处理失败: uivolume.asset";
    ASSERT_EQ(ui.Run("snapshot:SetUIVolumeEnable(false)"), "");
    EXPECT_EQ(RGUIVolume::FindOnUICamera(false), nullptr) << "switching off first looks for nothing";
    for (const bool isOn : {true, false, true}) {
        ASSERT_EQ(ui.Run(Format("snapshot:SetUIVolumeEnable({0})", isOn ? "true" : "false")), "");
        const RGUIVolume* bloom = RGUIVolume::FindOnUICamera(false);
        ASSERT_NE(bloom, nullptr);
        EXPECT_EQ(bloom->IsEnabled(), isOn);
    }
    EXPECT_EQ(ui.log.Count(kNamed), 1) << "the UI camera's volume is named once, when it is found";
}

// A node taken from its pool reads its volume again, and the profile's bundle is not loaded for it: without the bundle
// the host volume keeps the profile it was given. One set up without a record has none.
TEST_F(ClientTest, AVolumeReadAgainWithoutItsBundleKeepsItsProfile) {
    Boot();
    RGUIVolume& volume = *rig->GetCom<RGUIVolume>();
    const host::Volume& hostVolume = *rig->GetGameObject()->GetComponent<host::Volume>();
    const host::VolumeProfile* profile = hostVolume.sharedProfile.Get();
    ASSERT_NE(profile, nullptr);

    const auto& pool =
        *static_cast<const RGUIVolumeComDataPool*>(volume.rguiData->comDataPools.GetPool(ComType::Volume));
    int index = 0;
    while (index < pool.GetCount() && volume.rguiData->GetString(pool.GetItem(index).abNameStrId) != "looks") ++index;
    ASSERT_LT(index, pool.GetCount());
    // The record belongs to the node's shared data, so it is changed in place and put back
    // straight after the read.
    auto& record = const_cast<VolumeItem&>(pool.GetItem(index));
    const VolumeItem kept = record;
    record.abNameStrId = -1;
    // The new weight proves that the record was read again, even though the profile stays the
    // same.
    record.weight = 0.5f;
    volume.Release();
    volume.ReadInPool(index);
    record = kept;
    EXPECT_EQ(hostVolume.weight, 0.5f);
    EXPECT_EQ(hostVolume.sharedProfile.Get(), profile);

    volume.Release();
    // Setting up without a record resets both values, so neither the 0.5 nor the profile carries
    // over to the next use of the node.
    volume.NoneReadInPool();
    EXPECT_EQ(hostVolume.sharedProfile.Get(), nullptr);
    EXPECT_EQ(hostVolume.weight, 1);
}

TEST_F(ClientTest, ScriptsTakeTemporariesAndAimCamerasAtThem) {
    Boot();
    StepFrames();
    ASSERT_EQ(ui.Run("camera, format = OrvelEngine.Camera.main, OrvelEngine.RenderTextureFormat.Default"), "");
    // The type of the third argument decides how the first is read. With a format there, 50 is a
    // percentage of the 320-pixel screen and gives 160; with a number there, 60 is a width in
    // pixels.
    const std::pair<const char*, int> widthByArguments[] = {{"OrvelEngine.RenderTextureDescriptor.New(8, 8)", 8},
                                                            {"50, 0, format", 160},
                                                            {"24, 8, 16, true", 24},
                                                            {"32, 8, 16, format", 32},
                                                            {"60, 60, 16", 60}};
    for (const auto& [arguments, width] : widthByArguments) {
        // On the first pass target is still nil, so releasing has to accept that.
        ASSERT_EQ(ui.Run(Format(R"(RenderTextures.ReleaseTemporary(target)
                                   target = RenderTextures.GetTemporary({0})
                                   camera.targetTexture = target)",
                                arguments)),
                  "");
        EXPECT_EQ(host::Camera::GetMain()->GetPixelWidth(), width);
    }
    EXPECT_EQ(ui.Eval("camera.targetTexture == target"), "true");
    EXPECT_THAT(ui.Run("RenderTextures.GetTemporary('big')"),
                testing::HasSubstr("invalid arguments to method: DizEredor.RenderTextures.GetTemporary"));
    StepFrames();
    // The last target is 60 by 60, so the middle of the square lies at (30, 30).
    EXPECT_THAT(ReadPixel(30, 30, host::Camera::GetMain()->GetTargetTexture()), IsColor(kWhite));
}

// The pictures come from two bundles and may arrive apart, but the probes must receive them
// together. Both files have the same name, so the check that they differ also shows that the
// bundle counts in the look-up.
TEST_F(ClientTest, ProbesGetTheirPicturesTogether) {
    for (const std::string bundle : {"near", "far"}) {
        ui.Write(Format("assets/{0}/sky.png.json", bundle), R"({"cubemap": true})");
        // An image of 4 by 24 holds the six 4 by 4 faces of a cubemap.
        ASSERT_TRUE(host::SavePng(host::Image(4, 24), Format("{0}/assets/{1}/sky.png", ui.GetSourceFolder(), bundle)));
    }
    ui.Define("probes", R"({"children": [{"name": "A", "ReflectionProbe": {}}, {"name": "B", "ReflectionProbe": {}}],
        "ReflectionProbeAttach": {"probes": [{"node": "A", "texture": "near/sky.png"},
                                             {"node": "B", "texture": "far/sky.png"}]}})");
    ui.Show("{}");
    RGUINode* probes = ui.Instantiate("probes", ui.GetStage());
    const auto statesOf = [&] {
        RGUIReflectionProbeAttach::InspectorInfo info;
        probes->GetCom<RGUIReflectionProbeAttach>()->GetInspectorInfo(info);
        std::vector<RGUIReflectionProbeAttach::LoadState> states;
        for (const auto& probe : info.probeList) states.push_back(probe.loadState);
        return states;
    };
    using enum RGUIReflectionProbeAttach::LoadState;
    EXPECT_THAT(statesOf(), testing::ElementsAre(None, None)) << "nothing is asked for before the first frame";
    const auto pictureOf = [&](std::string_view name) {
        return probes->FindChildNodeByName(name, false)
            ->GetGameObject()
            ->GetComponent<host::ReflectionProbe>()
            ->customBakedTexture.Get();
    };
    StepFrames(1);
    // A load may finish within its first frame, so both states are accepted.
    EXPECT_THAT(statesOf(), testing::Each(testing::AnyOf(Loading, Loaded)));
    // Waiting for either picture gives the next check its point: waiting for both would hide one
    // that came early.
    ASSERT_TRUE(ui.Await([&] { return pictureOf("A") || pictureOf("B"); }));
    ASSERT_TRUE(pictureOf("A") && pictureOf("B"));
    EXPECT_THAT(statesOf(), testing::ElementsAre(Loaded, Loaded));
    EXPECT_NE(pictureOf("A"), pictureOf("B"));
    EXPECT_EQ(pictureOf("B")->GetDimension(), host::TextureDimension::Cube);

    // A probe set up again, as a reused node's is, keeps the picture that its attachment gave it.
    const host::Texture* picture = pictureOf("A");
    probes->FindChildNodeByName("A", false)->GetCom<RGUIReflectionProbe>()->NoneReadInPool();
    EXPECT_EQ(pictureOf("A"), picture);
    const host::ReflectionProbe& a =
        *probes->FindChildNodeByName("A", false)->GetGameObject()->GetComponent<host::ReflectionProbe>();
    EXPECT_EQ(a.mode, host::ReflectionProbeMode::Baked);
    EXPECT_EQ(a.size, Vector3(10, 10, 10));

    // Destroyed, it gives its pictures back but shows what it loaded until it is released.
    probes->GetCom<RGUIReflectionProbeAttach>()->OnDestroyInNodeTree();
    EXPECT_THAT(statesOf(), testing::ElementsAre(Loaded, Loaded));
}

}  // namespace
}  // namespace skiff::test
