/*
 * Drives the shared parts of a render pipeline from the outside and checks the results: camera
 * roles and sizes, pooled textures, load and store hints, culling, settings and cached names. Much
 * of that state is static or sits in singletons, so it outlives a single test. Tests therefore put
 * switches back, take out what they added, or run in a process of their own. Camera tests share
 * one flow: tag a camera, hand it to a context, make that context current, then read what the
 * registry recorded. Plain geometry and settings checks need no camera and stand alone.
 */
#include <gmock/gmock.h>

#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/gfx/graphics.h"
#include "host/loop/time.h"
#include "host/loop/window.h"
#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/renderer.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/components/renderer.h"
#include "render/pipeline/bounds_cullings.h"
#include "render/pipeline/buffer_action.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/culling_utility.h"
#include "render/pipeline/forward/hiz.h"
#include "render/pipeline/object_names.h"
#include "render/pipeline/pipeline_asset.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/scene/markers.h"
#include "render/pipeline/settings/pipeline_resources.h"
#include "render/pipeline/settings/settings.h"
#include "render/pipeline/settings/world.h"
#include "render/pipeline/shader_names.h"
#include "render/pipeline/util.h"
#include "support/log_capture.h"
#include "support/own_process.h"

namespace skiff {
namespace {

// Gives each test a camera tagged as the main one and a context that already holds it. The
// registries behind them are not reset between tests, so a test must not count on sizes or cameras
// left at their first values.
class RegistryTest : public testing::Test {
protected:
    // The tag is set before the context receives the camera. Tests that change the tag later and
    // then go through a context call SetCamera again, and new tests should do the same.
    RegistryTest() {
        camera->SetTag("MainCamera");
        context.SetCamera(*camera);
    }

    // Returns what the registry recorded, which need not be the size passed in: on a mobile device
    // a request for 400 by 300 can still answer 800 by 600. The window has to be resized first,
    // because making the camera current is the step that measures it.
    Vector2Int MakeCurrentAt(Vector2Int screenSize) {
        host::Window::SetSize(screenSize);
        Cameras::SetCurrentCamera(context);
        return Cameras::GetCameraPixelSize();
    }

    // Declared before the context, so it exists by the time the constructor body joins the two.
    // The fixture has no teardown that destroys the game object.
    host::Camera* camera = host::GameObject::Create("Camera")->AddComponent<host::Camera>();
    BasePipelineContext context;
};

TEST_F(RegistryTest, PercentSizesAreTruncatedFloatProducts) {
    MakeCurrentAt({1280, 720});
    // Exactly 80 percent of 1280 by 720 would be 1024 by 576. The expected 1023 by 575 shows that
    // the product lands just under the whole number and is cut off, not rounded.
    EXPECT_EQ(RenderTextures::GetRenderTextureSize(RtDimensionSize::Percent80), (Vector2Int{1023, 575}));
    // The same effect in one dimension: 30 percent of 1280 is 384, and the truncated product is
    // 383.
    EXPECT_EQ(RenderTextures::GetRenderTextureSize(RtDimensionSize::Percent30).x, 383);
    // One half is exact in binary floating point, so nothing is lost here and the result is
    // precisely half.
    EXPECT_EQ(RenderTextures::GetRenderTextureSize(RtDimensionSize::Percent50), (Vector2Int{640, 360}));
}

TEST_F(RegistryTest, FormatsGainAlphaAndFallBackOneStep) {
    // Without a device there are no float targets; once a test opened the window it stays for the process.
    test::InAProcessOfItsOwn([] {
        using Host = host::RenderTextureFormat;
        // RGB565 has no alpha channel, so with the second argument true the answer is a format
        // other than the direct counterpart.
        EXPECT_EQ(RenderTextures::GetRenderTextureFormat(ColorRtForamt::RGB565, true), Host::Default);
        // The HDR default itself falls back to the plain default on this device.
        EXPECT_EQ(RenderTextures::GetRenderTextureFormat(ColorRtForamt::DefaultHDR, true), Host::Default);
        // The fallback goes one step and is not followed further: the answer is DefaultHDR, even
        // though asking for DefaultHDR on the same device gives Default.
        EXPECT_EQ(RenderTextures::GetRenderTextureFormat(ColorRtForamt::RGB111110Float, false), Host::DefaultHDR);
    });
}

TEST_F(RegistryTest, TheAccountHoldsATextureAndItsMemoryUntilASecondAfterItWasGivenBack) {
    // Plays one frame. The clock moves first, SRPTime then picks up the new time, and only then do
    // the textures compare their release stamps with it; in another order the update would work
    // with the time of the frame before.
    const auto frameAfter = [](double seconds) {
        host::Clock::Advance(seconds);
        SRPTime::Update();
        RenderTextures::Update();
    };
    // Taking a texture while the account is shut down yields one that it has never counted. The
    // checks below make sure that neither starting the account nor giving that texture back
    // changes the totals, so the count cannot drop to -1.
    RenderTextures::Dispose();
    Ref<RRenderTexture> uncounted = RenderTextures::GetTemporary(32, 32, 0);
    ASSERT_NE(uncounted, nullptr);
    RenderTextures::Initialize();
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), 0);
    EXPECT_EQ(RenderTextures::GetTotalRtSize(), 0);
    RenderTextures::Release(uncounted);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), 0);

    Ref<RRenderTexture> rt = RenderTextures::GetTemporary(48, 40, 0);
    // The size is read while the texture is still held, so the later totals are compared with a
    // number taken from the texture itself and not with one fixed for a certain format.
    const int memory = rt->GetGraphicMem();
    EXPECT_GT(memory, 0);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), 1);
    EXPECT_EQ(RenderTextures::GetTotalRtSize(), memory);
    // The release is stamped with the time that the frame began at.
    frameAfter(0);
    // The frame of zero seconds before this brings the pipeline's time up to the clock, so the
    // waiting period starts from now.
    RenderTextures::Release(rt);
    // 0.6 seconds after the release the entry is still counted. The second step makes it 1.2
    // seconds, past the limit of one second, and both totals return to zero.
    frameAfter(0.6);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), 1);
    EXPECT_EQ(RenderTextures::GetTotalRtSize(), memory);
    frameAfter(0.6);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), 0);
    EXPECT_EQ(RenderTextures::GetTotalRtSize(), 0);
}

TEST_F(RegistryTest, ATextureTakenBackWithinASecondKeepsItsEntryAndTexturesGivenBackTogetherLeaveOneAFrame) {
    const auto frameAfter = [](double seconds) {
        host::Clock::Advance(seconds);
        SRPTime::Update();
        RenderTextures::Update();
    };
    // The pool is drained while the account is shut down, so the textures gathered in the list
    // below stay out of the totals checked later.
    RenderTextures::Dispose();
    // Released wrappers are handed out oldest first: once a probe given back last comes out again, none are left.
    std::vector<Ref<RRenderTexture>> held;
    // Marks the end of the queue: released last, it comes out after each wrapper that was already
    // waiting. The loop keeps what it takes, since giving a wrapper back at once would put it in
    // the queue again and the loop might never empty it.
    Ref<RRenderTexture> probe = RenderTextures::GetTemporary(16, 16, 0);
    const RRenderTexture* lastReleased = probe.Get();
    RenderTextures::Release(probe);
    do held.push_back(RenderTextures::GetTemporary(16, 16, 0));
    while (held.back().Get() != lastReleased);
    RenderTextures::Initialize();

    Ref<RRenderTexture> first = RenderTextures::GetTemporary(48, 40, 0);
    Ref<RRenderTexture> second = RenderTextures::GetTemporary(64, 32, 0);
    // Both sizes are added up while both textures are held; the sum is the total expected as long
    // as neither entry has left the account.
    const int memory = first->GetGraphicMem() + second->GetGraphicMem();
    const RRenderTexture* firstWrapper = first.Get();
    frameAfter(0);
    RenderTextures::Release(first);
    frameAfter(0.5);
    // Half a second after the release the same size is asked for again. As the pool was emptied
    // beforehand, the wrapper just given back is the one to come out, which the next line requires
    // before the totals mean anything.
    first = RenderTextures::GetTemporary(48, 40, 0);
    ASSERT_EQ(first.Get(), firstWrapper);
    // Still two, not three: taking the texture back revives its entry and adds no second one, and
    // the memory is likewise counted once.
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), 2);
    EXPECT_EQ(RenderTextures::GetTotalRtSize(), memory);

    // One second has now passed since the first release. That old stamp must not matter any more,
    // because the texture was taken back in between and is only now released again, together with
    // the second.
    frameAfter(0.5);
    RenderTextures::Release(first);
    RenderTextures::Release(second);
    // After 1.1 seconds both entries are overdue, yet one update removes just one of them. The
    // next frame, a mere sixtieth of a second later, removes the other.
    frameAfter(1.1);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), 1);
    frameAfter(1.0 / 60);
    EXPECT_EQ(RenderTextures::GetTotalRtCount(), 0);
    EXPECT_EQ(RenderTextures::GetTotalRtSize(), 0);
    // The wrappers held since the draining go back to the pool, so later tests find it stocked.
    for (Ref<RRenderTexture>& rt : held) RenderTextures::Release(rt);
}

// The sizes a phone keeps are the process's, and so is the flag: the phone runs in a process of its own, which
// measures its cameras for the first time and leaves no phone behind for later tests.
TEST_F(RegistryTest, AMobileDeviceKeepsItsSizeUntilThePixelRatioChanges) {
    test::InAProcessOfItsOwn([this] {
        SystemInfos::SetIsMobileDevice(true);
        MakeCurrentAt({800, 600});
        // The window did shrink, but a phone keeps the size measured first for this role.
        EXPECT_EQ(MakeCurrentAt({400, 300}), (Vector2Int{800, 600}));
        // Each role keeps a size of its own.
        host::Camera* ui = host::GameObject::Create("UI")->AddComponent<host::Camera>();
        // The UI role has not been measured in this process yet, so its first measurement takes
        // the present 400 by 300 while the main camera still answers 800 by 600.
        ui->SetTag("UICamera");
        BasePipelineContext uiContext;
        uiContext.SetCamera(*ui);
        Cameras::SetCurrentCamera(uiContext);
        EXPECT_EQ(Cameras::GetCameraPixelSize(), (Vector2Int{400, 300}));
        // A new ratio makes the kept size invalid and has it measured again. It is not a factor
        // here: the result is the window's 400 by 300, not 200 by 150.
        SystemInfos::SetDevicePixelRatio(0.5f);
        EXPECT_EQ(MakeCurrentAt({400, 300}), (Vector2Int{400, 300}));
    });
}

TEST_F(RegistryTest, AFrameNamesTheRolesOfItsCamerasAndTheMainCameraSizesOutlastFramesWithoutIt) {
    // Asks for half of the resolution, so the pixel size of a camera and the size it is drawn at
    // can be told apart below.
    struct HalfSizeContext final : BasePipelineContext {
        RtDimensionSize GetUseMainCameraResolution() const override { return RtDimensionSize::Percent50; }
    };
    const auto make = [](std::string_view tag) {
        host::Camera* made = host::GameObject::Create("Camera")->AddComponent<host::Camera>();
        made->SetTag(tag);
        return Ref<host::Camera>(made);
    };
    const Ref<host::Camera> ui = make("UICamera");
    const Ref<host::Camera> lastMain = make("MainCamera");
    const Ref<host::Camera> other = make("Untagged");
    test::LogCapture log;
    // Two cameras carry the main tag. The registry reports this once, as information and not as an
    // error, and the later one in the list wins.
    const std::vector<Ref<host::Camera>> frame{camera, ui, lastMain};
    Cameras::SetCameras(frame);
    EXPECT_EQ(log.Count("[Camers] SetCameras, 管线不支持多个MainCamera", LogLevel::Info), 1);
    EXPECT_EQ(Cameras::GetMainCamera(), lastMain.Get());
    EXPECT_EQ(Cameras::GetUiCamera(), ui.Get());
    EXPECT_EQ(Cameras::GetActiveCameraCount(), 3);
    // The context still holds the fixture's camera, although the frame chose the other main
    // camera. The main size follows the tag of whichever camera is made current, so it is recorded
    // all the same.
    const Vector2Int mainSize = MakeCurrentAt({640, 480});
    // Later checks compare against this size, so the test stops here if it was not recorded.
    ASSERT_EQ(Cameras::GetMainCameraPixelSize(), mainSize);

    const std::vector<Ref<host::Camera>> withoutMain{other};
    Cameras::SetCameras(withoutMain);
    // With no main camera in the frame the role counts as disabled, and the getter answers with
    // the host's main camera instead of the one from the last frame.
    EXPECT_FALSE(Cameras::IsMainCameraEnable());
    EXPECT_EQ(Cameras::GetMainCamera(), host::Camera::GetMain());
    EXPECT_EQ(Cameras::GetUiCamera(), ui.Get()) << "the UI camera outlasts the frames that miss it";
    HalfSizeContext half;
    half.SetCamera(*other);
    host::Window::SetSize({1334, 750});
    Cameras::SetCurrentCamera(half);
    // The pixel size is the whole window; the size drawn at is half of it, 1334 / 2 = 667 by 750 /
    // 2 = 375. The current camera is untagged, so the main camera's recorded size stays as it was.
    EXPECT_EQ(Cameras::GetCameraPixelSize(), Vector2Int(1334, 750));
    EXPECT_EQ(Cameras::GetCameraSize(), Vector2Int(667, 375));
    EXPECT_EQ(Cameras::GetMainCameraPixelSize(), mainSize);
    // Set on the same context, this overrides the half resolution that the context still asks for.
    half.isEditModeCamera = true;
    Cameras::SetCurrentCamera(half);
    EXPECT_EQ(Cameras::GetCameraSize(), Vector2Int(1334, 750)) << "an edit-mode camera renders whole";
}

// Only the three tags that the pipeline draws differently have a role; any other text, or no camera, is untagged.
TEST_F(RegistryTest, ACamerasRoleComesFromItsTagText) {
    // The roles are compared as numbers, so renumbering CameraTag fails here too. The text must
    // match as a whole and in case: "SceneCamera" is no shorthand for "UISceneCamera", and
    // "maincamera" gives 0.
    const struct {
        std::string_view tag;
        int role;
    } cases[] = {{"MainCamera", 3}, {"UICamera", 4}, {"UISceneCamera", 5}, {"SceneCamera", 0}, {"maincamera", 0}};
    for (const auto& [tag, role] : cases) {
        camera->SetTag(tag);
        EXPECT_EQ(ToUnderlying(Cameras::GetCameraTag(camera)), role) << tag;
    }
    EXPECT_EQ(Cameras::GetCameraTag(nullptr), CameraTag::Untagged);
}

TEST_F(RegistryTest, ACameraThatNeedsHdrHasItAndOtherwiseAScriptDecidesForTheMainCameraAlone) {
    // Stands for a camera whose settings ask for HDR; the fixture's plain context, by contrast,
    // does not ask for it.
    struct HdrContext final : BasePipelineContext {
        bool GetIsUseHdr() const override { return true; }
    };
    // The script's choice is stored statically and the shown calls can only set it to true or
    // false, so it is kept away from other tests.
    test::InAProcessOfItsOwn([this] {
        host::Camera* other = host::GameObject::Create("Camera")->AddComponent<host::Camera>();
        HdrContext main, untagged;
        main.SetCamera(*camera);
        untagged.SetCamera(*other);
        EXPECT_TRUE(Cameras::GetCameraIsUseHdr(main));
        EXPECT_FALSE(Cameras::GetCameraIsUseHdr(context));

        // From here on three sources compete for the main camera: what its features need comes
        // first, then the script's choice, then the settings. A camera without the main tag skips
        // the script's choice.
        Cameras::SetMainCameraIsUseHdr(false);
        EXPECT_FALSE(Cameras::GetCameraIsUseHdr(main)) << "the script's choice outweighs the settings";
        EXPECT_TRUE(Cameras::GetCameraIsUseHdr(untagged));
        main.curCameraAtrributeFlag = AttributeFlag::HDR;
        EXPECT_TRUE(Cameras::GetCameraIsUseHdr(main)) << "but not what the camera's features need";

        // The choice also works upwards: the fixture's context, which answered false before, now
        // has HDR though its settings never asked for it. The untagged camera below is left alone.
        Cameras::SetMainCameraIsUseHdr(true);
        EXPECT_TRUE(Cameras::GetCameraIsUseHdr(context));
        BasePipelineContext plain;
        plain.SetCamera(*other);
        EXPECT_FALSE(Cameras::GetCameraIsUseHdr(plain));
    });
}

TEST_F(RegistryTest, AScriptsScaleNeverShrinksTheMainCameraBelowOnePixelNorGrowsItBeyondItsOwn) {
    test::InAProcessOfItsOwn([this] {
        // Each scale is applied to 640 by 480. A scale of 0.001 gives 0.64 by 0.48, which would
        // truncate to nothing and is raised to one pixel; 0.5 gives 320 by 240; 2 is held at the
        // full size.
        for (const auto& [scale, expected] :
             {std::pair(0.0f, Vector2Int(1, 1)), std::pair(0.001f, Vector2Int(1, 1)),
              std::pair(0.5f, Vector2Int(320, 240)), std::pair(2.0f, Vector2Int(640, 480))}) {
            // The scale is set before the camera is made current again, so the sizes read
            // afterwards belong to the scale of this round.
            Cameras::SetMainCameraScale(scale);
            MakeCurrentAt({640, 480});
            EXPECT_EQ(Cameras::GetCameraSize(), expected) << scale;
            EXPECT_EQ(Cameras::GetMainCameraSize(), expected) << scale;
        }
    });
}

TEST_F(RegistryTest, TheUiSizeIsTheScreenAtFirstUseUntilAUiCameraHasBeenCurrent) {
    test::InAProcessOfItsOwn([] {
        host::Window::SetSize({800, 600});
        // An empty list of cameras is enough to count as the first use: the UI size is taken from
        // the window now, at 800 by 600, and the resize on the next line does not reach it.
        Cameras::SetCameras({});
        host::Window::SetSize({1024, 768});
        EXPECT_EQ(Cameras::GetUiCameraSize(), (Vector2Int{800, 600})) << "a resize before any UI camera renders";

        host::Camera* ui = host::GameObject::Create("Camera")->AddComponent<host::Camera>();
        ui->SetTag("UICamera");
        BasePipelineContext uiContext;
        uiContext.SetCamera(*ui);
        // Making a UI camera current replaces the starting value with a real measurement, here the
        // 1024 by 768 set earlier.
        Cameras::SetCurrentCamera(uiContext);
        EXPECT_EQ(Cameras::GetUiCameraSize(), (Vector2Int{1024, 768}));
    });
}

TEST_F(RegistryTest, KeepsTheProjectionOfAnOwnTargetUntilThatIsGone) {
    Ref<RRenderTexture> square = RenderTextures::GetTemporary(64, 64, 16);
    // The target is kept by the registry and not by the host camera, whose own target texture
    // stays null.
    Cameras::SetCameraRenderTarget(camera, square.Get());
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    // The target is 64 by 64, so the aspect ratio is 1 whatever shape the window has.
    EXPECT_EQ(Cameras::GetCameraProjectionMatrix(*camera), Matrix4x4::Perspective(60, 1, 0.3f, 1000));
    // Giving the texture back is all it takes: no call clears the camera's target, yet the
    // registry stops offering it and the projection is the camera's own again.
    RenderTextures::Release(square);
    EXPECT_EQ(Cameras::TryGetCameraRenderTarget(camera), nullptr);
    EXPECT_EQ(Cameras::GetCameraProjectionMatrix(*camera), camera->GetProjectionMatrix());
}

TEST_F(RegistryTest, TheFrustumIsWorkedOutOncePerCameraAndOnlyIntoSixPlanes) {
    // Held by value, so it keeps the old planes for the comparison after the camera has moved.
    const FrustumPlanes first = Cameras::GetFrustumPlanes(context);
    camera->GetTransform()->SetPosition({0, 0, 10});
    EXPECT_EQ(Cameras::GetFrustumPlanes(context), first) << "the camera has not begun again";
    // Beginning a camera's rendering is what discards the planes worked out before. Moving the
    // transform alone does not, so code that moves a camera in the middle of its rendering still
    // culls with the old frustum.
    context.OnCameraRenderBegin();
    context.SetCamera(*camera);
    const FrustumPlanes& moved = Cameras::GetFrustumPlanes(context);
    EXPECT_NE(moved, first);
    // Worked out directly from the camera, past the context's stored copy, to show that the new
    // planes are right and not merely different.
    FrustumPlanes fresh;
    CameraUtility::GetFrustumPlanes(*camera, fresh);
    EXPECT_EQ(moved, fresh);

    test::LogCapture log;
    // A span of the wrong length is refused with an error and nothing is written: the five vectors
    // keep their zeros instead of receiving a partial frustum.
    std::array<Vector4, 5> tooFew{};
    CameraUtility::GetFrustumPlanes(*camera, tooFew);
    EXPECT_EQ(log.Count("[CameraUtility] GetFrustumPlanes, frustumPlanes参数不对，长度必须为6", LogLevel::Error), 1);
    EXPECT_EQ(tooFew, (std::array<Vector4, 5>{}));
}

TEST_F(RegistryTest, BufferActionsDropWhatIsClearedOrNeverRead) {
    // The whole buffer is cleared, so loading its old contents would be wasted; optimising drops
    // the load.
    RenderBufferAction depth(RenderBufferType::Depth, RenderBufferActionType::Load_Store, ClearFlag::All);
    // Something in the frame wants a depth map, so the depth has to be stored. Once only the
    // intermediate flag is left, the same record loses its store as well.
    context.camerasAttributeFlag = AttributeFlag::DepthMap;
    depth.OptimizeAction(context);
    EXPECT_EQ(depth.actionType, RenderBufferActionType::NoLoad_Store);
    context.camerasAttributeFlag = AttributeFlag::Intermediate;
    depth.OptimizeAction(context);
    EXPECT_EQ(depth.actionType, RenderBufferActionType::NoLoad_NoStore);
    // The record's type and the action handed to the host are separate: the type already says that
    // nothing is stored, but the host is still told to store.
    EXPECT_EQ(depth.GetStoreAction(), host::StoreAction::Store) << "this device takes no hints";
    EXPECT_EQ(RenderBufferAction::GetActionName(static_cast<RenderBufferActionType>(4)), "None");
    EXPECT_EQ(RenderBufferAction::ColorLoadStoreClearAll().actionType, RenderBufferActionType::NoLoad_Store);
}

TEST_F(RegistryTest, ADeviceThatTakesHintsSkipsLoadsOfClearedBuffersAndStoresOfDepthThatNobodyReads) {
    using enum RenderBufferActionType;
    using host::LoadAction;
    using host::StoreAction;
    // The exchange installs the test's answer and returns the former one, which the last lines put
    // back. The checks in between are all EXPECT, because a failing ASSERT would leave the
    // function early and skip the restoring.
    const SystemInfos::CachedFlag hostAnswer =
        std::exchange(SystemInfos::s_useLoadStoreActions, SystemInfos::CachedFlag{true, true});
    // Each frame sets the switch from the optimisation settings.
    const bool wasOptimized = std::exchange(RenderBufferAction::isEnableOptimize, true);

    // A camera that clears everything, with no depth map wanted for the rest of the frame.
    RenderBufferAction color(RenderBufferType::Color, Load_Store, ClearFlag::All, Color::Clear());
    RenderBufferAction depth(RenderBufferType::Depth, Load_Store, ClearFlag::All);
    context.camerasAttributeFlag = AttributeFlag::Intermediate;
    color.OptimizeAction(context);
    depth.OptimizeAction(context);
    EXPECT_EQ(color.actionType, NoLoad_Store);
    EXPECT_EQ(depth.actionType, NoLoad_NoStore);
    // The name lists the colour action first and the depth action second; with one argument only
    // that one is listed.
    EXPECT_EQ(RenderBufferAction::GetCmdName(color, depth), "SetRenderTarget(NoLoad_Store, NoLoad_NoStore)");
    EXPECT_EQ(RenderBufferAction::GetCmdName(color), "SetRenderTarget(NoLoad_Store)");

    struct Case {
        RenderBufferAction action;
        LoadAction load;
        StoreAction store;
    };
    // The first two rows copy the records after they were optimised, so they hold NoLoad_Store and
    // NoLoad_NoStore and not the types they were built with.
    const Case cases[] = {
        {color, LoadAction::DontCare, StoreAction::Store},
        {depth, LoadAction::DontCare, StoreAction::DontCare},
        {RenderBufferAction::DepthOnlyLoad(), LoadAction::Load, StoreAction::DontCare},
        {RenderBufferAction::ColorLoadStore(), LoadAction::Load, StoreAction::Store},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(each.action.GetLoadAction(), each.load) << RenderBufferAction::GetActionName(each.action.actionType);
        EXPECT_EQ(each.action.GetStoreAction(), each.store)
            << RenderBufferAction::GetActionName(each.action.actionType);
    }
    // The load follows the clear even in a record whose type was set by hand.
    RenderBufferAction loaded = RenderBufferAction::ColorLoadStore();
    // The type still says Load_Store, but a buffer about to be cleared has nothing worth loading,
    // so the clear flag wins.
    loaded.clearFlag = ClearFlag::Color;
    EXPECT_EQ(loaded.GetLoadAction(), LoadAction::DontCare);

    // With the switch off, the same records answer with a full load and store whatever their type
    // says, and the command names drop their suffix. The types themselves are not rewritten.
    RenderBufferAction::isEnableOptimize = false;
    for (const Case& each : cases) {
        EXPECT_EQ(each.action.GetLoadAction(), LoadAction::Load);
        EXPECT_EQ(each.action.GetStoreAction(), StoreAction::Store);
    }
    EXPECT_EQ(RenderBufferAction::GetCmdName(color, depth), "SetRenderTarget");
    EXPECT_EQ(RenderBufferAction::GetCmdName(color), "SetRenderTarget");

    RenderBufferAction::isEnableOptimize = wasOptimized;
    SystemInfos::s_useLoadStoreActions = hostAnswer;
}

TEST_F(RegistryTest, ACameraClearsByItsModeAndOrderAndTheMainCameraNotUnderTheBatchSky) {
    using enum host::CameraClearFlags;
    struct Case {
        host::CameraClearFlags mode;
        int cameraRenderIndex;
        ClearFlag expected;
    };
    // Only the depth-only mode looks at the order: at index 0 or -1 it clears the colour too, and
    // at index 1 it clears depth alone and keeps the colour. A mode of Nothing clears nothing even
    // at index 0.
    const Case cases[] = {
        {Skybox, 1, ClearFlag::All}, {SolidColor, 1, ClearFlag::All}, {Depth, 0, ClearFlag::All},
        {Depth, -1, ClearFlag::All}, {Depth, 1, ClearFlag::Depth},    {Nothing, 0, ClearFlag::None},
    };
    // Any role but the main one would do here; it keeps the rule about the batch sky, checked
    // further down, out of the table above.
    camera->SetTag("UISceneCamera");
    context.SetCamera(*camera);
    for (const Case& c : cases) {
        camera->SetClearFlags(c.mode);
        context.cameraRenderIndex = c.cameraRenderIndex;
        EXPECT_EQ(RenderBufferAction::GetCameraClearFlag(context), c.expected)
            << static_cast<int>(c.mode) << ' ' << c.cameraRenderIndex;
    }

    camera->SetTag("MainCamera");
    context.SetCamera(*camera);
    camera->SetClearFlags(SolidColor);
    // Only its address is used, as a sky pointer that is not null. The former pointer is restored
    // before this local goes out of scope, so the static never refers to a dead variable.
    const int sky = 0;
    const bool wasUsingBatchSkybox = std::exchange(RBatchEngine::isUseRBachSkybox, true);
    const void* shownSky = RBatchEngine::shownBatchSky;
    RBatchEngine::shownBatchSky = &sky;
    EXPECT_EQ(RenderBufferAction::GetCameraClearFlag(context), ClearFlag::None) << "the batch sky covers it";
    // The sky switch is still on, but no sky is shown. The camera must then clear as its mode
    // says, or the last picture would stay behind.
    RBatchEngine::shownBatchSky = nullptr;
    EXPECT_EQ(RenderBufferAction::GetCameraClearFlag(context), ClearFlag::All) << "nothing else would wipe it";
    RBatchEngine::isUseRBachSkybox = wasUsingBatchSkybox;
    RBatchEngine::shownBatchSky = shownSky;
}

TEST_F(RegistryTest, BoundsCullingSpendsItsBudgetAndGoesOnWhereItStopped) {
    // Records the parameter of each call, split by whether the item became visible or hidden. The
    // comma operator does the recording and then yields the 0 to return.
    struct Observer final : IBoundsCullingObserver {
        int OnCullingInvoke(bool active, int param) override { return (active ? shown : hidden).push_back(param), 0; }
        bool IsActive() override { return true; }
        std::vector<int> shown, hidden;
    } observer;
    std::array<RGUIRenderer, 30> renderers;
    WebGLBoundsCullings& culling = WebGLBoundsCullings::Instance();
    const auto addAll = [&] {
        for (int i = 0; i < std::ssize(renderers); ++i) {
            // The first is tiny but near, the second tiny and far, and the rest behind the camera.
            const Bounds bounds =
                i < 2 ? Bounds{{0, 0, i == 0 ? 4.0f : 6.0f}, Vector3::One() / 100} : Bounds{{0, 0, -9}, {1, 1, 1}};
            // The index travels along as the parameter, so the lists in the observer tell which
            // items changed and not just how many.
            culling.AddCullingBounds({&renderers[i], bounds, 5, 0.1f, &observer, i});
        }
    };
    addAll();
    MakeCurrentAt({100, 100});
    // The budget is 100 and a tested item costs 6: sixteen items leave 4, and the seventeenth
    // still runs and brings it to -2. So items 0 to 16 are tested; item 0 is seen and the other
    // sixteen are hidden.
    culling.OnCameraRenderBegin(context);
    EXPECT_EQ(observer.hidden.size(), 16u);
    EXPECT_EQ(observer.hidden.front(), 1);
    // The second frame goes on with items 17 to 29, which adds 13 and makes 29. The third frame
    // finds no changes and so reports nothing twice. Items count as visible from the start, which
    // is why the first one is never announced as shown.
    culling.OnCameraRenderBegin(context);
    culling.OnCameraRenderBegin(context);
    EXPECT_EQ(observer.hidden.size(), 29u);
    EXPECT_TRUE(observer.shown.empty());

    // Removal fills the gap with the last item instead of shifting the rest, so the item of
    // renderer 29 moves to slot 3 and its renderer is told the new slot. A slot index must
    // therefore not be kept across a removal.
    culling.RemoveCullingBounds(&renderers[3]);
    EXPECT_EQ(renderers[3].boundsCullingSlotIndex, -1);
    EXPECT_EQ(renderers[29].boundsCullingSlotIndex, 3);
    // The list lives for the process, and its items point at these locals.
    for (RGUIRenderer& renderer : renderers) culling.RemoveCullingBounds(&renderer);

    // A frame that finds the list empty ends the sweep, so the next one starts with the first item.
    culling.OnCameraRenderBegin(context);
    addAll();
    observer.hidden.clear();
    culling.OnCameraRenderBegin(context);
    EXPECT_EQ(observer.hidden.size(), 16u);
    EXPECT_EQ(observer.hidden.front(), 1);
    for (RGUIRenderer& renderer : renderers) culling.RemoveCullingBounds(&renderer);

    // Items whose observer is asleep are passed over at one apiece and keep their state: after 45 of them, ten items
    // are tested (55 - 9 x 6 = 1 > 0, the tenth brings it to -5).
    struct Sleeper final : IBoundsCullingObserver {
        int OnCullingInvoke(bool, int) override { return ++calls, 0; }
        bool IsActive() override { return false; }
        int calls = 0;
    } sleeper;
    std::array<RGUIRenderer, 45> sleeping;
    // Run on the empty list, this ends the previous sweep, so the sleeping items added next are
    // reached first and use up 45 of the budget.
    culling.OnCameraRenderBegin(context);
    for (RGUIRenderer& renderer : sleeping)
        culling.AddCullingBounds({&renderer, Bounds{{0, 0, -9}, {1, 1, 1}}, 5, 0.1f, &sleeper, 0});
    addAll();
    observer.hidden.clear();
    culling.OnCameraRenderBegin(context);
    // Ten items are tested, numbers 0 to 9; the first is near enough to be seen, which leaves nine
    // hidden.
    EXPECT_EQ(observer.hidden.size(), 9u);
    // The sleeping items also lie behind the camera, so their silence comes from the observer
    // being inactive and not from being visible.
    EXPECT_EQ(sleeper.calls, 0);
    for (RGUIRenderer& renderer : sleeping) culling.RemoveCullingBounds(&renderer);
    for (RGUIRenderer& renderer : renderers) culling.RemoveCullingBounds(&renderer);
}

// The list is emptied at shutdown, and its renderers are told so: a slot kept from before would name another
// renderer's item once the culling starts again, and adding the renderer back would remove that item.
TEST_F(RegistryTest, DisposingTheBoundsCullingFreesTheSlotsOfItsRenderers) {
    WebGLBoundsCullings& culling = WebGLBoundsCullings::Instance();
    // An engine shut down by an earlier test has disposed of it already.
    culling.Initialize();
    std::array<RGUIRenderer, 2> renderers;
    const Bounds bounds{{0, 0, 4}, {1, 1, 1}};
    culling.AddCullingBounds({&renderers[0], bounds});
    // The first renderer's item is not removed by hand beforehand, so only the disposal itself can
    // reset its slot.
    culling.Dispose();
    EXPECT_EQ(renderers[0].boundsCullingSlotIndex, -1);

    culling.Initialize();
    // The second renderer now takes slot 0, the one the first had before the disposal. If the
    // first still remembered 0, adding it again would throw out this item; with its slot reset it
    // simply gets slot 1.
    culling.AddCullingBounds({&renderers[1], bounds});
    culling.AddCullingBounds({&renderers[0], bounds});
    EXPECT_EQ(renderers[1].boundsCullingSlotIndex, 0);
    EXPECT_EQ(renderers[0].boundsCullingSlotIndex, 1);
    for (RGUIRenderer& renderer : renderers) culling.RemoveCullingBounds(&renderer);
}

TEST_F(RegistryTest, BoundsCullingTellsTheObserverBeforeItHandsTheRendererItsScreenSize) {
    // Notes how the renderer's keyword flag stands at the moment of the call, which reveals
    // whether the observer hears of the change before or after the size is passed on.
    struct Observer final : IBoundsCullingObserver {
        int OnCullingInvoke(bool, int) override {
            return combinedWhenTold.push_back(renderer.batchData.isKeywordCombined), 0;
        }
        bool IsActive() override { return true; }
        RGUIRenderer renderer;
        std::vector<bool> combinedWhenTold;
    } observer;
    // Combining keywords depends on the material allowing it and, as set up here, on the two
    // static switches that follow; both switches are restored at the end.
    observer.renderer.batchData.batchMaterial.isCanKeywordCombined = true;
    const bool wasBatchDraw = std::exchange(RBatchEngine::isUseRBatchDraw, true);
    const bool wasKeywordBatch = std::exchange(RBatchCore::isUseKeywordBatch, true);
    WebGLBoundsCullings& culling = WebGLBoundsCullings::Instance();
    MakeCurrentAt({100, 100});
    // An empty list ends any sweep that an earlier frame left unfinished.
    culling.OnCameraRenderBegin(context);
    // Tiny and beyond its near distance, so it is hidden, with a small screen size that combines keywords.
    culling.AddCullingBounds({&observer.renderer, {{0, 0, 6}, Vector3::One() / 100}, 5, 0.1f, &observer, 0});
    culling.OnCameraRenderBegin(context);
    // Exactly one call came, and the flag was still false then. Right after the culling it is
    // true, so the screen size was handed over after the observer had been told.
    EXPECT_THAT(observer.combinedWhenTold, testing::ElementsAre(false));
    EXPECT_TRUE(observer.renderer.batchData.isKeywordCombined);
    // The renderer is a member of the local observer, so its item has to leave the process-wide
    // list before both are destroyed.
    culling.RemoveCullingBounds(&observer.renderer);
    RBatchEngine::isUseRBatchDraw = wasBatchDraw;
    RBatchCore::isUseKeywordBatch = wasKeywordBatch;
}

TEST_F(RegistryTest, HiZAsksForADepthMapOnlyForAMainCameraWhoseSettingsWantIt) {
    const auto asset = MakeRef<QelRenderPipelineAsset>();
    PipelineContext forward(*asset);
    // An own copy of the text, because the lambda below overwrites the camera's tag and the
    // original is needed at the end.
    const std::string tag(camera->GetTag());
    // The context receives the camera again after each change of tag, so that the flag is worked
    // out for the new role.
    const auto flagFor = [&](std::string_view tag) {
        camera->SetTag(tag);
        forward.SetCamera(*camera);
        return Cullings::Instance().GetAttributeFlag(forward);
    };
    EXPECT_EQ(flagFor("MainCamera"), AttributeFlag{}) << "not wanted";
    asset->cullingSetting.hiz.useHiz = true;
    // The expected value depends on the machine: without compute shaders, or without room for
    // groups of 32 by 16 by 1, even a main camera that wants the depth map asks for nothing.
    const bool canCompute = SystemInfos::IsSupportComputeShader() && SystemInfos::IsSupportComputeGroupSize(32, 16, 1);
    EXPECT_EQ(flagFor("MainCamera"), canCompute ? AttributeFlag::DepthMap : AttributeFlag{});
    EXPECT_EQ(flagFor("UICamera"), AttributeFlag{});
    EXPECT_EQ(flagFor("Untagged"), AttributeFlag{});
    camera->SetTag(tag);
}

// A box is hidden only when it lies wholly behind a plane, and it is small only below its least size.
TEST(CullingUtilityTest, ABoxTouchingAPlaneIsSeenAndASizeEqualToTheLeastIsSmall) {
    // The plane x = 2, with its visible side towards greater x: a point's distance is x - 2. A box
    // at x = 1 with extent 1 reaches exactly 2, distance 0, and is seen; one at 0.5 reaches 1.5
    // and is hidden.
    const Vector4 rightOfTwo[] = {{1, 0, 0, -2}};
    EXPECT_TRUE(CPUCullingUtility::TestPlanesAABB(rightOfTwo, {1, 0, 0}, {1, 1, 1})) << "touches it";
    EXPECT_FALSE(CPUCullingUtility::TestPlanesAABB(rightOfTwo, {0.5f, 0, 0}, {1, 1, 1}));
    // The centre lies 3 behind the plane, but the extent of 3.5 reaches past it to x = 2.5. The
    // zero extents on the other axes do no harm.
    EXPECT_TRUE(CPUCullingUtility::TestPlanesAABB(rightOfTwo, {-1, 0, 0}, {3.5f, 0, 0}));

    // The centre is 5 away, since 3 and 4 are the sides of a right triangle, and the largest
    // extent is 2. The size is thus 2 / (5 x tan 30°), about 0.69, with half of the 60 degree
    // field of view.
    const Vector3 eye{0, 0, 0}, center{0, 3, 4}, extents{0.5f, 2, 1};
    const float size = CPUCullingUtility::CalcEvaluteSize(eye, 60, center, extents);
    EXPECT_FLOAT_EQ(size, 2 / (5 * std::tan(30 * kDeg2Rad)));
    float measured = 0;
    // The size must exceed the limit to pass: an equal limit fails, and a limit one float step
    // lower passes. The measured size is written out even when the answer is false.
    EXPECT_FALSE(CPUCullingUtility::SizeTestInEvalute(measured, eye, 60, center, extents, size));
    EXPECT_EQ(measured, size);
    EXPECT_TRUE(CPUCullingUtility::SizeTestInEvalute(measured, eye, 60, center, extents, std::nextafter(size, 0.f)));
}

TEST(CullingUtilityTest, ATurnedBoxReachesWithItsLongAxis) {
    const Vector4 rightOfTwo[] = {{1, 0, 0, -2}};
    // Unturned, the box reaches only x = 1 and stays behind the plane at 2. A quarter turn about y
    // brings the long extent of 3 onto the x axis, where it reaches 1 past the plane.
    EXPECT_FALSE(CPUCullingUtility::IsAABBVisibleFast(rightOfTwo, {}, {}, {1, 1, 3}));
    EXPECT_TRUE(CPUCullingUtility::IsAABBVisibleFast(rightOfTwo, Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0)), {},
                                                     {1, 1, 3}));
}

TEST(CullingUtilityTest, PlanesLaidOutTogetherAnswerAsEachPlaneAlone) {
    // A view along z, then the same with fewer planes, so that lanes of no plane are there too.
    const Vector4 view[] = {{1, 0, 0, 10}, {-1, 0, 0, 10}, {0, 1, 0, 6}, {0, -1, 0, 6}, {0, 0, 1, -1}, {0, 0, -1, 50}};
    // Besides plain moves these include uneven scales, a mirrored axis and an axis scaled to zero,
    // where a sign or a flattened extent could make the two ways of testing disagree.
    const Matrix4x4 poses[] = {
        {},
        Matrix4x4::TRS({3, -2, 20}, Quaternion::Euler(30, 45, 60), {1, 2, 3}),
        Matrix4x4::TRS({-9.5f, 0, 1}, Quaternion::Euler(0, 90, 0), {-1, 1, 4}),
        Matrix4x4::TRS({0, 7, 30}, Quaternion::Euler(10, 0, 0), {5, 0, 5}),
        Matrix4x4::TRS({0, 0, 1}, {}, {1, 1, 1}),
    };
    for (const int planeCount : {6, 5, 4, 1}) {
        const std::span<const Vector4> planes = std::span(view).first(planeCount);
        // Built once for each number of planes and then used for each box, the way it would serve
        // a whole frame.
        const CPUCullingUtility::Planes together(planes);
        int seen = 0, tested = 0;
        for (const Matrix4x4& pose : poses) {
            // The grid runs past the limits of the view, -10 to 10 in x and 1 to 50 in z. Nine
            // steps in x, eleven in z, three extents and five poses make 1485 boxes for each
            // number of planes; the zero extents turn a box into a point.
            for (float x = -14; x <= 14; x += 3.5f) {
                for (float z = -4; z <= 56; z += 6) {
                    for (const Vector3 extents : {Vector3(), Vector3(0.5f, 0.5f, 0.5f), Vector3(4, 1, 2)}) {
                        const Vector3 center(x, x / 2, z);
                        const bool isSeen = CPUCullingUtility::IsAABBVisibleFast(planes, pose, center, extents);
                        EXPECT_EQ(together.IsAABBVisible(pose, center, extents), isSeen)
                            << planeCount << " planes, at " << x << ", " << z;
                        seen += isSeen ? 1 : 0;
                        ++tested;
                    }
                }
            }
        }
        // Both answers come up, so neither is given by default.
        EXPECT_GT(seen, 0);
        EXPECT_LT(seen, tested);
    }
}

TEST(ShadowSettingTest, KeepsItsSplitsInOrder) {
    // Writes the three splits, runs the update and reads them back, starting from fresh settings
    // so that no case affects the next.
    const auto clamped = [](ShadowCascadesOption cascades, Vector3 splits) {
        PipelineShadowSetting setting;
        setting.shadowCascades = cascades;
        std::tie(setting.csSplit1, setting.csSplit2, setting.csSplit3) = std::tie(splits.x, splits.y, splits.z);
        setting.Update();
        return Vector3(setting.csSplit1, setting.csSplit2, setting.csSplit3);
    };
    // The first split is raised to its least value of 0.01, the second is pushed to a tenth beyond
    // it, 0.11, and the third is cut to 50.
    EXPECT_EQ(clamped(ShadowCascadesOption::FourCascades, {0.005f, 0.05f, 60}), Vector3(0.01f, 0.11f, 50));
    EXPECT_EQ(clamped(ShadowCascadesOption::FourCascades, {3.35f, 10, 23.35f}), Vector3(3.35f, 10, 23.35f));
    // A split that reaches past the next is held a tenth before it.
    EXPECT_EQ(clamped(ShadowCascadesOption::FourCascades, {30, 10, 12}), Vector3(10 - 0.1f, 10, 12));
    // The second split gives way to the third: 30 lies past 20, so it is held at 19.9 while the
    // third keeps its value.
    EXPECT_EQ(clamped(ShadowCascadesOption::FourCascades, {1, 30, 20}), Vector3(1, 20 - 0.1f, 20));
    // With two cascades only the first split counts: it is capped at 50 and the other two become
    // zero. Without cascades the result is 1, 0, 0 whatever was entered.
    EXPECT_EQ(clamped(ShadowCascadesOption::TwoCascades, {80, 1, 1}), Vector3(50, 0, 0));
    EXPECT_EQ(clamped(ShadowCascadesOption::NoCascades, {3, 4, 5}), Vector3(1, 0, 0));
}

TEST(SettingsTest, ClusterSizesAlignWhenBothCullAndFeatureSwitchesAndLayerNamesGoByName) {
    ClusterSetting cluster;
    // The order within each set is near distance, near size, far distance, far size.
    cluster.cullingSize.sizeSetting = {100, 30, 800, 40};
    cluster.earlyZ.sizeSetting = {1, 20, 2, 60};
    const auto earlySizes = [&] {
        const ClusterSetting::SizeSetting& early = cluster.earlyZ.sizeSetting;
        return std::array{early.nearDistance, early.nearSize, early.farDistance, early.farSize};
    };
    cluster.cullingSize.useSizeCulling = true;
    cluster.MarkDirty();
    EXPECT_TRUE(cluster.isDirty);
    EXPECT_EQ(earlySizes(), (std::array<float, 4>{1, 20, 2, 60})) << "the early pass does not cull by size";
    cluster.earlyZ.useSizeCulling = true;
    cluster.MarkDirty();
    // With both passes culling by size, the early pass takes over 100, 30 and 800 from the culling
    // sizes, while its far size stays at 60 and does not become 40.
    EXPECT_EQ(earlySizes(), (std::array<float, 4>{100, 30, 800, 60}));

    FeaturesSettings features;
    // The key decides the stored name: the setting arrives calling itself "Rain" and is filed, and
    // renamed, as "Fog". Asking for "Rain" later finds nothing and answers false.
    features.AddFeatureSetting("Fog", {true, "Rain"});
    EXPECT_TRUE(features.IsQualityEnable("Fog"));
    EXPECT_EQ(features.featureSettingDic.at("Fog").featureName, "Fog");
    features.AddFeatureSetting("Fog", {false, ""});
    EXPECT_FALSE(features.IsQualityEnable("Fog")) << "a second setting of a name replaces the first";
    EXPECT_FALSE(features.IsQualityEnable("Rain"));

    ZQPipelineResources resources;
    // The project's own names are placed from index 15 on, in their given order, and the slot
    // before them stays empty.
    resources.renderingLayerMaskNames = {"Water", "Glass"};
    BasePipelineResources::LayerNames names;
    resources.GetRenderingLayerMaskNames(names);
    EXPECT_EQ(names[14], "");
    EXPECT_EQ(names[15], "Water");
    EXPECT_EQ(names[16], "Glass");

    // Every asset fills the one array that it answers with.
    const auto asset = MakeRef<QelRenderPipelineAsset>(), other = MakeRef<QelRenderPipelineAsset>();
    asset->userResources = resources;
    const BasePipelineResources::LayerNames& offered = asset->GetRenderingLayerMaskNames();
    // Checked before the other asset is asked. Both return the same array, so a caller that needs
    // the names for longer must copy them.
    EXPECT_EQ(offered[15], "Water");
    EXPECT_EQ(&other->GetRenderingLayerMaskNames(), &offered);
}

TEST(TerrainLayerProxyTest, TheFirstActiveProxyOfTheLayerInSceneOrderStandsForIt) {
    // Makes an object that stands for a layer path, below the given parent or, with a null parent,
    // at the root of the scene.
    const auto proxy = [](std::string_view name, host::GameObject* parent, std::string path) {
        host::GameObject* object = host::GameObject::Create(name, parent ? parent->GetTransform() : nullptr);
        object->AddComponent<TerrainLayerObjectProxy>()->orignalLayerPath = std::move(path);
        return object;
    };
    host::GameObject* hidden = proxy("hidden", host::GameObject::Create("first"), "Ground/Grass");
    // It carries the right path and comes first in the scene, so only its being inactive lets the
    // search pass over it.
    hidden->SetActive(false);
    host::GameObject* second = host::GameObject::Create("second");
    proxy("rock", second, "Ground/Rock");
    // Nested two levels below its root, it still comes before "later", which is itself a root: one
    // root's whole subtree is searched before the next root.
    host::GameObject* grass = proxy("grass", proxy("deep", second, "Ground/Sand"), "Ground/Grass");
    proxy("later", nullptr, "Ground/Grass");

    EXPECT_EQ(TerrainLayerObjectProxy::SearchLayerObject("Ground/Grass"), grass);
    EXPECT_EQ(TerrainLayerObjectProxy::SearchLayerObject("Ground/Sand")->GetName(), "deep");
    // The whole path has to match; the start of a longer one finds nothing.
    EXPECT_EQ(TerrainLayerObjectProxy::SearchLayerObject("Ground"), nullptr);
    // Destroys each root in the loaded scene, not just those made here, so that no proxy can
    // answer a later search.
    for (const Ref<host::GameObject>& root : host::Scene::GetRoots(host::SceneKind::Loaded)) root->Destroy();
}

TEST_F(RegistryTest, DrawingSettingsTakeTheTagsInOrderAndTheOptimisedSortingWhenAsked) {
    using host::SortingCriteria;
    const auto asset = MakeRef<QelRenderPipelineAsset>();
    PipelineContext forward(*asset);
    forward.SetCamera(*camera);
    const std::array tags{ShaderTagIds::Forward, ShaderTagIds::SRPDefaultUnlit};
    // Reads the context and the asset afresh at each call, so the changes made to them between the
    // checks take effect.
    const auto make = [&](SortingCriteria criteria) {
        return RenderPipelineUtil::CreateDrawingSettings(forward, tags, criteria);
    };
    const host::DrawingSettings plain = make(SortingCriteria::CommonOpaque);
    EXPECT_EQ(plain.criteria, SortingCriteria::CommonOpaque);
    EXPECT_EQ(plain.passTagCount, 2);
    EXPECT_EQ(plain.passTags[0], ShaderTagIds::Forward);
    EXPECT_EQ(plain.passTags[1], ShaderTagIds::SRPDefaultUnlit);
    // The context has no additional lights yet, so no light indices are asked for; one light is
    // enough to turn them on.
    EXPECT_FALSE(HasAny(plain.perObjectData, host::PerObjectData::LightIndices));
    forward.additionalLightCount = 1;
    EXPECT_TRUE(HasAny(make(SortingCriteria::CommonOpaque).perObjectData, host::PerObjectData::LightIndices));

    // Replaces the two common sortings, opaque and transparent, each by its own setting. Any other
    // request, such as the canvas order below, passes through unchanged.
    asset->optimizeSetting.sortSettting = {.useSortOptimize = true,
                                           .opaqueSortingCriteria = SortingCriteria::RenderQueue,
                                           .transparentSortingCriteria = SortingCriteria::BackToFront};
    EXPECT_EQ(make(SortingCriteria::CommonOpaque).criteria, SortingCriteria::RenderQueue);
    EXPECT_EQ(make(SortingCriteria::CommonTransparent).criteria, SortingCriteria::BackToFront);
    EXPECT_EQ(make(SortingCriteria::CanvasOrder).criteria, SortingCriteria::CanvasOrder);

    const test::LogCapture log;
    // An empty list of tags is reported in the log, and the settings still come back, with no
    // passes in them.
    EXPECT_EQ(RenderPipelineUtil::CreateDrawingSettings(forward, {}, SortingCriteria::CommonOpaque).passTagCount, 0);
    EXPECT_TRUE(log.Has("CreateDrawingSettings Error!"));
}

TEST_F(RegistryTest, FilteringWidensTheDefaultLayerByQualityAndFullyForTheUICamera) {
    using enum RenderingLayerMask;
    const auto asset = MakeRef<QelRenderPipelineAsset>();
    PipelineContext forward(*asset);
    forward.SetCamera(*camera);
    // Each row gives the quality, whether the context is for the UI camera, the mask asked for and
    // the mask expected. A lower quality adds fewer of the limited layers: Perfect adds three,
    // Good two, Normal one and Low none.
    const struct {
        SRPQualityLevel level;
        bool isUIcamera;
        RenderingLayerMask asked;
        RenderingLayerMask filtered;
    } cases[] = {
        {SRPQualityLevel::Perfect, false, Default, Default | DefaultLimitInPQ | DefaultLimitInGQ | DefaultLimitInNQ},
        {SRPQualityLevel::Good, false, Default, Default | DefaultLimitInGQ | DefaultLimitInNQ},
        {SRPQualityLevel::Normal, false, Default, Default | DefaultLimitInNQ},
        {SRPQualityLevel::Low, false, Default, Default},
        {SRPQualityLevel::Low, true, Default, Default | DefaultLimitInPQ | DefaultLimitInGQ | DefaultLimitInNQ},
        {SRPQualityLevel::Normal, false, Default | ToonEdge, Default | ToonEdge | DefaultLimitInNQ},
        {SRPQualityLevel::Perfect, true, ToonEdge, ToonEdge},
    };
    // Two rules show in the later rows: the UI camera gets all three limited layers even at Low,
    // and a mask without the default layer is never widened, not even at Perfect for the UI
    // camera.
    for (const auto& each : cases) {
        asset->quality.qualityLevel = each.level;
        forward.isUIcamera = each.isUIcamera;
        const host::FilteringSettings filtering =
            RenderPipelineUtil::CreateFilteringSettings(forward, host::RenderQueueRange::Transparent(), 5, each.asked);
        EXPECT_EQ(filtering.renderingLayerMask, static_cast<uint32_t>(each.filtered))
            << "quality " << static_cast<int>(each.level) << (each.isUIcamera ? ", UI camera" : "") << ", asked "
            << static_cast<int>(each.asked);
        // The layer mask and the queue range are passed on as given; only the rendering layers are
        // adjusted.
        EXPECT_EQ(filtering.layerMask, 5);
        EXPECT_EQ(filtering.renderQueueRange.lowerBound, host::RenderQueueRange::Transparent().lowerBound);
    }
}

TEST_F(RegistryTest, CullingFindsShadowCastersWithinTheShadowDistanceOnlyWhereShadowsAreSupported) {
    const auto asset = MakeRef<QelRenderPipelineAsset>();
    PipelineContext forward(*asset);
    forward.SetCamera(*camera);
    host::GameObject* quad = host::GameObject::Create("Quad");
    quad->GetTransform()->SetLocalPosition({0, 0, 5});
    // Kept in a reference for the whole test, since the mesh filter is handed a bare pointer.
    const Ref<host::Mesh> mesh = host::Graphics::MakeFullscreenQuad();
    quad->AddComponent<host::MeshFilter>()->SetSharedMesh(mesh.Get());
    quad->AddComponent<host::MeshRenderer>();
    host::GameObject* sun = host::GameObject::Create("Sun");
    sun->AddComponent<host::Light>()->type = host::LightType::Directional;

    // Changes the shadow settings, culls, and returns the number of shadow casters and of visible
    // lights. The quad itself must be found in each case, so a missing caster cannot be explained
    // by a missing renderer.
    const auto cull = [&](bool isSupportShadow, float shadowDistance, bool isSimpleCull) {
        asset->shadow.isSupportShadow = isSupportShadow;
        asset->shadow.shadowDistance = shadowDistance;
        host::CullingResults results;
        RenderPipelineUtil::GetCullingResults(forward, isSimpleCull, results);
        EXPECT_EQ(results.renderers.size(), 1u);
        return std::pair<int, int>(std::ssize(results.shadowCasters), std::ssize(results.visibleLights));
    };
    // The quad is 5 in front of the camera: within a shadow distance of 20 it casts, beyond one of
    // 2 it does not. The light is found either way, and even with shadows unsupported.
    EXPECT_EQ(cull(true, 20, false), std::pair(1, 1));
    EXPECT_EQ(cull(true, 2, false), std::pair(0, 1)) << "the quad lies beyond the shadow distance";
    EXPECT_EQ(cull(false, 20, false), std::pair(0, 1));
    EXPECT_EQ(cull(true, 20, true), std::pair(0, 0)) << "a simple culling looks for nothing else";
    // Another renderer or light left in the scene would change the counts of a later culling, so
    // both objects are removed.
    quad->Destroy();
    sun->Destroy();
}

TEST(ObjectNamesTest, RemembersANameUntilItHasFilledUp) {
    ObjectNames& names = ObjectNames::Instance();
    host::GameObject* object = host::GameObject::Create("first");
    // The first question stores the name; the answer itself does not matter here.
    names.GetObjectName(*object);
    names.SetObjectName(*object, "second");
    // Renaming through the host goes past the store, so the stored "second" is still the answer.
    object->SetName("third");
    EXPECT_EQ(names.GetObjectName(*object), "second");
    // Together with the first object this makes 1024 remembered names, enough for the store to be
    // emptied. The next question goes to the host again and brings back "third".
    for (int i = 0; i < 1023; ++i) names.GetObjectName(*host::GameObject::Create("filler"));
    EXPECT_EQ(names.GetObjectName(*object), "third");

    // Renaming an object never asked about renames it and remembers nothing for it.
    host::GameObject* unasked = host::GameObject::Create("unasked");
    // Had this call stored "renamed", the last check would return it in place of the name that the
    // host set afterwards.
    names.SetObjectName(*unasked, "renamed");
    EXPECT_EQ(unasked->GetName(), "renamed");
    unasked->SetName("by the host");
    EXPECT_EQ(names.GetObjectName(*unasked), "by the host");
}

}  // namespace
}  // namespace skiff
