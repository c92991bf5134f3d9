// The actors' animation controller in the real client: real clips over the placeholders of a host animator's override
// controller, loaded from the CDN as the states are reached, with the actor hidden until it has one to show.

#include <gmock/gmock.h>

#include "assets/animation_pools.h"
#include "assets/load_pools.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/animation/animator.h"
#include "host/animation/clip.h"
#include "host/animation/controller.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "loading/cache/memory_pressure.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "pack/byte_writer.h"
#include "pack/package.h"
#include "render/components/renderer.h"
#include "render/pipeline/cameras.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "world/actors/actor_anim_controller.h"
#include "world/actors/actor_attachment.h"
#include "world/actors/actor_render.h"
#include "world/animation/animator/animator.h"

namespace skiff {
namespace {

using Setting = RGUIActorAnimControllerSetting;
using SlotState = Setting::OverrideClipState;

constexpr std::string_view kControllerBundle = "anims/deck";
constexpr std::string_view kStateBehaviour = "ActorAnimStateMachineBehaviour";

Bytes Clip(std::string_view name, float length, float armX) {
    host::ClipCurve curve{"Arm", host::AnimatedChannel::PositionX, AnimationCurve::Linear(0, armX, length, armX)};
    return MakeRef<host::AnimationClip>(std::string(name), length, WrapMode::Loop, std::vector{curve})->Serialize();
}

host::AnimatorState State(std::string name, int clip) {
    host::AnimatorState state;
    state.nameHash = host::StringToHash(name);
    state.fullPathHash = host::StringToHash("Base." + name);
    state.name = std::move(name);
    state.clip = clip;
    state.behaviours = {std::string(kStateBehaviour)};
    return state;
}

/// A deck hand whose host animator idles and, on the trigger "wave", waves: three placeholders ("idle_ph", "wave_ph",
/// "rest_ph") in the controller's bundle, the real clips in bundles of their own. Its setting has three slots, a
/// fourth's guid unknown to the database; "walker" has no slots at all.
class AnimControllerTest : public testing::Test {
protected:
    AnimControllerTest() {
        ui.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        ui.Write("shaders/plain.shader", test::kPlainShader);
        ui.Write("builtin/materials/plain.mat.json",
                 R"({"shader": "Test/Plain", "properties": {"_Color": "#ff0000"}})");
        ui.Write("assets/meshes/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 4 3 2 1");
        ui.Generate([](pack::Package& package) {
            const std::string bundle(kControllerBundle);
            for (const auto& [name, x] : {std::pair{"idle_ph", 0.0f}, {"wave_ph", 0.0f}, {"rest_ph", 0.0f}})
                package.AddHostAsset(bundle, name, host::AnimationClip::kAssetType.name, Clip(name, 1, x));
            package.AddHostAsset("anims/real_idle", "idle", host::AnimationClip::kAssetType.name, Clip("idle", 2, 1));
            package.AddHostAsset("anims/real_wave", "wave", host::AnimationClip::kAssetType.name, Clip("wave", 3, 2));
            package.AddHostAsset("anims/real_rest", "rest", host::AnimationClip::kAssetType.name, Clip("rest", 1, 3));

            host::AnimatorController::Data data;
            data.parameters = {{"wave", host::StringToHash("wave"), host::AnimatorControllerParameterType::Trigger}};
            host::AnimatorState idle = State("Idle", 0);
            idle.transitions = {{host::StringToHash("Wave"),
                                 false,
                                 0,
                                 true,
                                 0,
                                 false,
                                 {{host::AnimatorConditionMode::If, host::StringToHash("wave"), 0}}}};
            data.layers = {{"Base", 1, host::StringToHash("Idle"), {idle, State("Wave", 1), State("Rest", 2)}}};
            data.clipNames = {"idle_ph", "wave_ph", "rest_ph"};
            // The clips are read back from the bundle by name; these only make the record.
            std::vector<Ref<host::AnimationClip>> clips;
            for (const std::string& name : data.clipNames)
                clips.push_back(
                    MakeRef<host::AnimationClip>(name, 1.0f, WrapMode::Loop, std::vector<host::ClipCurve>{}));
            package.AddHostAsset(bundle, "deck.controller", host::AnimatorController::kAssetType.name,
                                 host::AnimatorController("deck", data, clips).Serialize());

            // A rider's and a mount's: what riding reads and writes, over four layers.
            host::AnimatorController::Data ride;
            using Type = host::AnimatorControllerParameterType;
            for (const auto& [name, type] : {std::pair{"status", Type::Int},
                                             {"speed", Type::Float},
                                             {"mount", Type::Bool},
                                             {"MountDown", Type::Trigger}})
                ride.parameters.push_back({name, host::StringToHash(name), type});
            ride.clipNames = {"idle_ph"};
            // The same parameters over one layer: getting off leaves such an animator alone.
            ride.layers.push_back({"Base", 1, host::StringToHash("Idle"), {State("Idle", 0)}});
            package.AddHostAsset(bundle, "ride_single.controller", host::AnimatorController::kAssetType.name,
                                 host::AnimatorController("ride_single", ride, {clips[0]}).Serialize());
            for (const char* layer : {"Upper", "Ride", "RideUpper"})
                ride.layers.push_back({layer, 1, host::StringToHash("Idle"), {State("Idle", 0)}});
            package.AddHostAsset(bundle, "ride.controller", host::AnimatorController::kAssetType.name,
                                 host::AnimatorController("ride", ride, {clips[0]}).Serialize());
        });
        const std::string_view overrides = R"([
            {"clip": "anims/deck/idle_ph", "override": "anims/real_idle/idle", "length": 2},
            {"clip": "anims/deck/wave_ph", "override": "anims/real_wave/wave", "length": 3},
            {"clip": "anims/deck/rest_ph", "override": "anims/real_rest/rest", "length": 4}])";
        for (const auto& [name, list] : {std::pair{"deckhand", overrides}, {"walker", std::string_view("[]")}}) {
            ui.Define(name, Format(R"({{"name": "Deckhand",
                "Animator": {{"controller": "anims/deck/deck.controller", "isUIAnimator": false, "controllerID": 1}},
                "ActorAnimController": {{"animator": ".", "overrides": {0}}},
                "ActorRender": {{"renderers": [{{"renderer": "Body", "pbrMaterial": "plain.mat"}}]}},
                "MaterialAttach": {{"materials": [{{"renderer": "Body", "material": "plain.mat"}}], "triggered": []}},
                "children": [{{"name": "Body", "SkinnedMeshRenderer": {{"extent": [1, 1, 1]}}}}, {{"name": "Arm"}}]}})",
                                   list));
        }
        std::string points;
        for (int i = 0; i < 9; ++i) points += Format(R"({0}"{1}")", i == 0 ? "" : ", ", i == 8 ? "Seat" : ".");
        for (const auto& [name, controller] : {std::pair{"rider", "ride"}, {"loneRider", "ride_single"}}) {
            ui.Define(name, Format(R"({{"name": "Rider", "Animator": {{"controller": "anims/deck/{1}.controller",
                "isUIAnimator": false}}, "ActorAttachment": {{"attachPoints": [{0}]}}, "children": [{{"name": "Seat"}}]}})",
                                   points, controller));
        }
        ui.Define("horse", R"({"name": "Horse", "Animator": {"controller": "anims/deck/ride.controller",
            "isUIAnimator": false}, "ActorRender": {"nodes": ["Saddle"]}, "children": [{"name": "Saddle"}]})");
        ui.Show("{}");
        // The base controllers must be in before an animator wakes.
        for (const std::string_view controller : {"deck.controller", "ride.controller", "ride_single.controller"}) {
            bool isLoaded = false;
            AssetLoadPools::LoadAsset(
                kControllerBundle, controller, &kAnimatorControllerType,
                [&](int, host::Object* asset) { isLoaded = asset != nullptr; }, LoadPriority::High, false, false);
            EXPECT_TRUE(ui.Await([&] { return isLoaded; })) << controller;
        }
    }

    RGUINode* Spawn(std::string_view name = "deckhand") {
        RGUINode* actor = ui.Instantiate(name);
        actor->transform->SetPosition({0, 0, 10});
        return actor;
    }
    static RGUIActorAnimController* ControllerOf(RGUINode* actor) { return actor->GetCom<RGUIActorAnimController>(); }
    static bool IsHiddenForAnim(RGUINode* actor) {
        constexpr int kAnimBit = 1 << ToUnderlying(RGUIRenderer::RenderingReason::Anim);
        return (actor->FindChildNodeByPath("Body")->GetEntity()->TryGetRendererCom()->GetForceRenderingOffFlag() &
                kAnimBit) != 0;
    }
    static host::Animator& HostOf(RGUINode* actor) { return *ControllerOf(actor)->GetAnimator()->GetAnimator(); }
    static float ArmX(RGUINode* actor) {
        return actor->FindChildNodeByPath("Arm")->GetGameObject()->GetTransform()->GetLocalPosition().x;
    }

    test::Ui ui;
};

TEST_F(AnimControllerTest, AnActorStaysOffUntilItsFirstRealClipAndASecondSlotPlaysItMeanwhile) {
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "real_idle"});
    RGUINode* actor = Spawn();
    RGUIActorAnimController* controller = ControllerOf(actor);
    ASSERT_TRUE(controller->IsInitialized());
    Setting* setting = controller->GetSetting();
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->GetSlotCount(), 3);
    test::StepFrames(5);
    EXPECT_EQ(setting->GetSlotState(0), SlotState::Loading);
    EXPECT_EQ(setting->GetDefaultClip(), nullptr) << "the placeholder keeps playing";
    EXPECT_TRUE(IsHiddenForAnim(actor));

    ui.GetServer().ClearFaults();
    ASSERT_TRUE(ui.Await([&] { return setting->GetSlotState(0) == SlotState::Override; }));
    test::StepFrames(2);
    EXPECT_FALSE(IsHiddenForAnim(actor));
    ASSERT_NE(setting->GetDefaultClip(), nullptr);
    EXPECT_EQ(setting->GetDefaultClip()->GetName(), "idle");
    EXPECT_FLOAT_EQ(ArmX(actor), 1) << "the real idle moves the arm";

    // The state behaviour reports the wave: its slot loads, and plays the idle clip until its own is in.
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "real_wave"});
    HostOf(actor).SetTrigger("wave");
    test::StepFrames(3);
    EXPECT_EQ(setting->GetSlotState(1), SlotState::Loading);
    EXPECT_FLOAT_EQ(ArmX(actor), 1);
    ui.GetServer().ClearFaults();
    ASSERT_TRUE(ui.Await([&] { return setting->GetSlotState(1) == SlotState::Override; }));
    test::StepFrames(2);
    EXPECT_FLOAT_EQ(ArmX(actor), 2);
    // The animator asks the controller for a placeholder's length, which the setting knows: the real clip's. A clip
    // is named as the controller names it, so the name of the clip that overrides it finds nothing.
    EXPECT_FLOAT_EQ(controller->GetAnimator()->GetAnimationClipLength("rest_ph"), 4);
    EXPECT_FLOAT_EQ(controller->GetAnimator()->GetAnimationClipLength("wave_ph"), 3);
    EXPECT_FLOAT_EQ(controller->GetAnimator()->GetAnimationClipLength("wave"), 0);
}

TEST_F(AnimControllerTest, TwoActorsShareASettingAndTheLastToGoResetsEverySlot) {
    RGUINode* first = Spawn();
    RGUINode* second = Spawn();
    Setting* setting = ControllerOf(first)->GetSetting();
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting, ControllerOf(second)->GetSetting());
    EXPECT_EQ(setting->GetRefCount(), 2);
    ASSERT_TRUE(ui.Await([&] { return setting->GetSlotState(0) == SlotState::Override; }));

    RGUIGameObjects::Destroy(first->GetGameObject());
    test::StepFrames(2);
    EXPECT_EQ(setting->GetRefCount(), 1);
    EXPECT_EQ(setting->GetSlotState(0), SlotState::Override) << "one user keeps the clips";
    RGUIGameObjects::Destroy(second->GetGameObject());
    test::StepFrames(2);
    EXPECT_EQ(setting->GetRefCount(), 0);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(setting->GetSlotState(slot), SlotState::None) << slot;
    EXPECT_EQ(setting->GetDefaultClip(), nullptr);
}

TEST_F(AnimControllerTest, ADisabledActorGivesItsClipsUpUnlessItIsTheMainRoleOrTheDeviceIsLarge) {
    RGUINode* actor = Spawn();
    RGUIActorAnimController* controller = ControllerOf(actor);
    Setting* setting = controller->GetSetting();
    ASSERT_EQ(setting->GetRefCount(), 1);
    const MemoryCapacity capacity = std::exchange(WebGLMemory::memoryCapacity, MemoryCapacity::Low);
    const auto cycle = [&] {
        actor->GetGameObject()->SetActive(false);
        const int held = setting->GetRefCount();
        actor->GetGameObject()->SetActive(true);
        return std::pair{held, setting->GetRefCount()};
    };
    actor->GetCom<RGUIActorRender>()->SetIsMainRole(true);
    EXPECT_EQ(cycle(), std::pair(1, 1)) << "the main role keeps its clips";
    actor->GetCom<RGUIActorRender>()->SetIsMainRole(false);
    EXPECT_EQ(cycle(), std::pair(0, 1)) << "given up at once, taken again on enable";
    WebGLMemory::memoryCapacity = MemoryCapacity::Big;
    EXPECT_EQ(cycle(), std::pair(1, 1)) << "a large device keeps them until destroy";
    WebGLMemory::memoryCapacity = capacity;

    // Loads below the actors' own priority are raised to it by a clear; the priority is the actors' own after it.
    controller->SetLoadPriority(LoadPriority::Low);
    EXPECT_EQ(setting->GetLoadPriority(), LoadPriority::Low);
    actor->GetCom<RGUIActorRender>()->Clear();
    EXPECT_EQ(setting->GetLoadPriority(), LoadPriority::ActorAnimationClip);
}

// A raised priority reaches the real clips that are still on their way; a lower one leaves them as they are.
TEST_F(AnimControllerTest, ARaisedPriorityReachesTheClipsStillLoading) {
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "real_idle"});
    WebGLProfiles::OpenProfile();
    auto& loads = WebGLProfiles::GetProfile<WebGLLoadProfile>();
    loads.Start();
    RGUINode* actor = Spawn();
    test::StepFrames(2);
    RGUIActorAnimController* controller = ControllerOf(actor);
    ASSERT_EQ(controller->GetSetting()->GetSlotState(0), SlotState::Loading);
    const auto idleRow = [&] {
        const std::string report = loads.BuildReport();
        const std::size_t at = report.find(", idle, anims/real_idle, ");
        return at == std::string::npos ? std::string() : report.substr(at, report.find('\n', at) - at);
    };
    EXPECT_THAT(idleRow(), testing::HasSubstr(", ActorAnimationClip, "));
    controller->SetLoadPriority(LoadPriority::Low);
    EXPECT_THAT(idleRow(), testing::HasSubstr(", ActorAnimationClip, "));
    controller->SetLoadPriority(LoadPriority::High);
    EXPECT_THAT(idleRow(), testing::HasSubstr(", High, "));
    EXPECT_EQ(controller->GetSetting()->GetLoadPriority(), LoadPriority::High);
    ui.GetServer().ReleaseHeld();
}

// Riding as the animators see it: the rider's state and speed go to the mount it drives, and dismounting undoes the
// riding parameters and layers.
TEST_F(AnimControllerTest, ARiderDrivesItsMountsAnimatorUnlessItIsAPartnerOrOnAFightMount) {
    RGUINode* rider = ui.Instantiate("rider");
    RGUINode* horse = ui.Instantiate("horse");
    test::StepFrames(1);
    auto* attachment = rider->GetCom<RGUIActorAttachment>();
    host::Animator& own = *rider->GetGameObject()->GetComponent<host::Animator>();
    host::Animator& carrier = *horse->GetGameObject()->GetComponent<host::Animator>();
    const auto ride = [&](bool isFight, bool isPartner, int status) {
        isFight ? attachment->AddFightMount(horse->GetGameObject(), isPartner, "Saddle")
                : attachment->AddMount(horse->GetGameObject(), isPartner, "Saddle");
        own.SetInteger("status", status);
        own.SetFloat("speed", status * 0.5f);
        test::StepFrames(1);
        return std::pair{carrier.GetInteger("status"), carrier.GetFloat("speed")};
    };
    EXPECT_EQ(ride(false, false, 3), std::pair(3, 1.5f));
    EXPECT_TRUE(own.GetBool("mount"));
    EXPECT_EQ(ride(false, true, 4), std::pair(3, 1.5f)) << "a partner leaves the mount alone";
    EXPECT_EQ(ride(true, false, 5), std::pair(3, 1.5f)) << "a fight mount animates by itself";
    EXPECT_EQ(ride(false, false, 6), std::pair(6, 3.0f));

    const auto dismount = [&](bool isTriggerOn) {
        attachment->SetMountUpTriggerEnable(isTriggerOn);
        own.ResetTrigger("MountDown");
        for (const int layer : {2, 3}) own.SetLayerWeight(layer, 1);
        attachment->RemoveMount();
        return own.GetBool("MountDown");
    };
    EXPECT_TRUE(dismount(true));
    EXPECT_FALSE(own.GetBool("mount"));
    EXPECT_EQ(own.GetLayerWeight(2), 0);
    EXPECT_EQ(own.GetLayerWeight(3), 0);
    ride(false, false, 1);
    EXPECT_FALSE(dismount(false)) << "dismounting without the trigger";
    EXPECT_FALSE(own.GetBool("mount"));

    // No mount is no ride: the rider gets off the one it had, and the call fails.
    ride(false, false, 2);
    EXPECT_THROW(attachment->AddMount(nullptr, false, "Saddle"), std::invalid_argument);
    EXPECT_THROW(attachment->AddFightMount(nullptr, false, "Saddle"), std::invalid_argument);
    EXPECT_FALSE(own.GetBool("mount"));
    EXPECT_EQ(attachment->GetMount(), nullptr);
}

// Dismounting a rider whose animator has a single layer resets its pose but touches no parameter of it.
TEST_F(AnimControllerTest, ARiderOnASingleLayerAnimatorGetsOffWithItsParametersAsTheyWere) {
    RGUINode* rider = ui.Instantiate("loneRider");
    RGUINode* horse = ui.Instantiate("horse");
    test::StepFrames(1);
    auto* attachment = rider->GetCom<RGUIActorAttachment>();
    host::Animator& own = *rider->GetGameObject()->GetComponent<host::Animator>();
    ASSERT_EQ(own.GetLayerCount(), 1);
    attachment->AddMount(horse->GetGameObject(), false, "Saddle");
    EXPECT_TRUE(own.GetBool("mount"));
    test::StepFrames(1);
    rider->transform->SetLocalPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 30, 0));
    attachment->RemoveMount();
    EXPECT_TRUE(own.GetBool("mount"));
    EXPECT_FALSE(own.GetBool("MountDown"));
    EXPECT_EQ(rider->transform->GetLocalPosition(), Vector3{});
    EXPECT_EQ(rider->transform->GetLocalRotation(), Quaternion{});
    EXPECT_EQ(attachment->GetMount(), nullptr);
}

TEST_F(AnimControllerTest, PreActivationWaitsForItsClipsAndIsIgnoredWhereTheControllerHasNothingToLoad) {
    RGUINode* actor = Spawn();
    actor->GetGameObject()->SetName("Deckhand");
    Setting* setting = ControllerOf(actor)->GetSetting();
    ASSERT_TRUE(ui.Await([&] { return setting->GetSlotState(0) == SlotState::Override; }));
    test::StepFrames(2);

    // Two names, one overridden and one not: the callback comes in the update after the second arrives, and the actor
    // is hidden until then.
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "real_wave"});
    ASSERT_EQ(ui.Run(R"(
        render = OrvelEngine.GameObject.Find("GameRoot/UILayer/Deckhand"):GetComponent(typeof(ActorRender))
        calls = 0
        render:PreActiveAnimationClip("idle_ph,wave_ph,nothing", true, function() calls = calls + 1 end))"),
              "");
    test::StepFrames(3);
    EXPECT_EQ(ui.Eval("calls"), "0");
    EXPECT_TRUE(IsHiddenForAnim(actor));
    ui.GetServer().ClearFaults();
    ASSERT_TRUE(ui.Await([&] { return setting->GetSlotState(1) == SlotState::Override; }));
    test::StepFrames(2);
    EXPECT_EQ(ui.Eval("calls"), "1");
    EXPECT_FALSE(IsHiddenForAnim(actor));

    // Clips that are in, names that match nothing: at once.
    ASSERT_EQ(ui.Run(R"(render:PreActiveAnimationClip("idle_ph", true, function() calls = calls + 1 end)
        render:PreActiveAnimationClip("nothing", false, function() calls = calls + 1 end))"),
              "");
    EXPECT_EQ(ui.Eval("calls"), "3");

    // The last slot still loads: the request waits for it.
    ASSERT_EQ(ui.Run(R"(render:PreActiveAnimationClip("rest_ph", false, function() calls = calls + 1 end))"), "");
    ASSERT_TRUE(ui.Await([&] { return setting->GetSlotState(2) == SlotState::Override; }));
    test::StepFrames(2);
    EXPECT_EQ(ui.Eval("calls"), "4");

    // Every slot overridden, or a controller that is not running: the request is ignored and never called back.
    ASSERT_TRUE(setting->IsAllOVerrided());
    ASSERT_EQ(ui.Run(R"(render:PreActiveAnimationClip("wave_ph", true, function() calls = calls + 1 end)
        render:PreActiveAnimationClip("nothing", false, function() calls = calls + 1 end))"),
              "");
    test::StepFrames(2);
    EXPECT_EQ(ui.Eval("calls"), "4");
    EXPECT_FALSE(IsHiddenForAnim(actor));

    const MemoryCapacity capacity = std::exchange(WebGLMemory::memoryCapacity, MemoryCapacity::Low);
    actor->GetGameObject()->SetActive(false);
    ASSERT_FALSE(ControllerOf(actor)->IsInitialized());
    ASSERT_EQ(setting->GetSlotState(0), SlotState::None);
    ASSERT_EQ(ui.Run(R"(render:PreActiveAnimationClip("idle_ph", true, function() calls = calls + 1 end))"), "");
    EXPECT_EQ(ui.Eval("calls"), "4");
    actor->GetGameObject()->SetActive(true);
    WebGLMemory::memoryCapacity = capacity;
    ASSERT_TRUE(ui.Await([&] { return setting->GetSlotState(0) == SlotState::Override; }));
    test::StepFrames(2);
    EXPECT_EQ(ui.Eval("calls"), "4") << "a request made while the controller did not run is not kept";
}

TEST_F(AnimControllerTest, ASettingWithoutSlotsNeverHidesAndTheCullingModeFollowsWhereTheActorIs) {
    RGUINode* actor = Spawn("walker");
    RGUIActorAnimController* controller = ControllerOf(actor);
    test::StepFrames(3);
    Setting* setting = controller->GetSetting();
    ASSERT_NE(setting, nullptr);
    EXPECT_FALSE(IsHiddenForAnim(actor));
    // Its user starts it as any other: the first clip it is told of is its default.
    EXPECT_TRUE(setting->IsInitialized());
    const std::vector<host::AnimatorClipInfo> playing = HostOf(actor).GetCurrentAnimatorClipInfo(0);
    ASSERT_FALSE(playing.empty());
    setting->TryActiveClip(playing[0].clip.Get());
    ASSERT_NE(setting->GetDefaultClip(), nullptr);
    EXPECT_EQ(setting->GetDefaultClip()->GetName(), "idle_ph");
    // The stage has a UI camera and no main camera: a world actor is culled completely, one in the UI animates.
    EXPECT_EQ(controller->GetAnimator()->GetCullingMode(), 2);
    actor->GetCom<RGUIActorRender>()->SetAnimatorIsInUI(true);
    test::StepFrames(1);
    EXPECT_EQ(controller->GetAnimator()->GetCullingMode(), 0);
    EXPECT_EQ(ui.Run(R"(
        local node = OrvelEngine.GameObject.Find("GameRoot/UILayer/Deckhand")
        local controller = node:GetComponent(typeof(ActorAnimController))
        called = false
        controller:PreActiveClip("idle_ph", true, function() called = true end))"),
              "");
    test::StepFrames(2);
    EXPECT_EQ(ui.Eval("called"), "false") << "a setting with nothing to load ignores the request";
    actor->GetCom<RGUIActorRender>()->Clear();
    EXPECT_FALSE(controller->GetIsInUI());
}

// Under a main camera a world actor keeps the culling that its animator had when it was enabled, unless it is told to
// animate always.
TEST_F(AnimControllerTest, UnderAMainCameraAWorldActorKeepsItsOwnCullingUnlessItMustAlwaysAnimate) {
    host::Camera* eye = host::GameObject::Create("Eye")->AddComponent<host::Camera>();
    eye->GetGameObject()->SetTag("MainCamera");
    eye->SetDepth(-1);
    RGUINode* actor = Spawn("walker");
    RGUIAnimator* animator = ControllerOf(actor)->GetAnimator();
    test::StepFrames(2);
    ASSERT_TRUE(Cameras::IsMainCameraEnable());
    animator->SetCullingMode(1);
    actor->GetGameObject()->SetActive(false);
    actor->GetGameObject()->SetActive(true);
    RGUIActorRender* render = actor->GetCom<RGUIActorRender>();
    const auto cullingAfterAFrame = [&] {
        test::StepFrames(1);
        return animator->GetCullingMode();
    };
    EXPECT_EQ(cullingAfterAFrame(), 1);
    render->SetAnimatorIsAlwaysAnimate(true);
    EXPECT_EQ(cullingAfterAFrame(), 0);
    render->SetAnimatorIsAlwaysAnimate(false);
    EXPECT_EQ(cullingAfterAFrame(), 1);
}

// A record may name a setting that the file's section does not hold, or a file may have no such section: there is then
// no setting to make, and none is kept under that key, so the controller animates with its placeholders.
TEST_F(AnimControllerTest, ASettingIdThatTheFileDoesNotHoldGivesNoSetting) {
    RGUINode* actor = Spawn();
    RGUIActorAnimController* controller = ControllerOf(actor);
    const RGUIData* file = controller->rguiData.Get();
    const int fileId = actor->GetEntity()->GetRguiDataId();
    const int kept = RGUIActorAnimControllerSettings::GetSettingCount();
    EXPECT_EQ(RGUIActorAnimControllerSettings::GetSetting(file, fileId, 99, &HostOf(actor)), nullptr);
    EXPECT_EQ(RGUIActorAnimControllerSettings::GetSetting(nullptr, fileId, 98, &HostOf(actor)), nullptr);
    EXPECT_EQ(RGUIActorAnimControllerSettings::GetSettingCount(), kept);
    ASSERT_NE(controller->GetSetting(), nullptr) << "the actor's own setting is there";
}

TEST_F(AnimControllerTest, AClipThatFailsStaysLoadingAndIsPolledWithoutANewRequest) {
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Reply, .match = "real_idle", .status = 404});
    RGUINode* actor = Spawn();
    Setting* setting = ControllerOf(actor)->GetSetting();
    // Let the download queue's retries and the pool's own run out: the pool says when it gives up.
    ASSERT_TRUE(ui.Await([&] { return ui.log.Has("UpdateDownloading 下载失败 anims/real_idle 3"); }));
    test::StepSeconds(2);
    const int asked = ui.GetServer().CountRequests("real_idle");
    EXPECT_EQ(setting->GetSlotState(0), SlotState::Loading);
    EXPECT_TRUE(IsHiddenForAnim(actor));
    test::StepFrames(60);
    EXPECT_EQ(ui.GetServer().CountRequests("real_idle"), asked) << "polled, not asked again";
    EXPECT_EQ(setting->GetSlotState(0), SlotState::Loading);
}

// The shared settings' section, laid out by hand: a count of settings, then each setting's slot count and slots.
TEST(AnimControllerSettings, ASectionThatDoesNotEndAtItsEndSaysWhereAndHowManySettingsItRead) {
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    test::LogCapture log;
    Bytes bytes = pack::ByteWriter().Int(2).Byte(0).Byte(0).Take();
    const auto read = [&] {
        MemStream stream(bytes);
        const std::unique_ptr<IRGUISectionData> section =
            ReadSection<RGUIActorAnimControllerSettingDataPool>(*file, stream, 0, static_cast<int>(bytes.size()));
        return static_cast<const RGUIActorAnimControllerSettingDataPool*>(section.get())->GetCount();
    };
    EXPECT_EQ(read(), 2);
    EXPECT_TRUE(log.GetLines().empty());
    bytes.push_back(0);
    EXPECT_EQ(read(), 2) << "what was read stays";
    EXPECT_TRUE(log.Has("[RGUIActorAnimControllerSettingDataPool] ReadBuffer，反序列化失败! 0, 7, 个数：2"))
        << testing::PrintToString(log.GetLines());
}

}  // namespace
}  // namespace skiff
