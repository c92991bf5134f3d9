#include <gmock/gmock.h>

#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/timeline/director.h"
#include "object/com_core.h"
#include "render/batch/batch_engine.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/kept_values.h"
#include "ui/canvas/rect_transform.h"
#include "world/actors/follow/ui_followers.h"
#include "world/animation/legacy/cg_animation_player.h"
#include "world/animation/timeline/cg_controller.h"
#include "world/animation/timeline/playable_director.h"
#include "world/animation/timeline/timeline_asset_attach.h"

namespace skiff {
namespace {

using namespace test;

/// Moves "Panel" along x from 10 to 110 over a second, held at both ends.
constexpr std::string_view kSlideClip = R"({"wrapMode": "ClampForever", "curves": [{"path": "Panel",
    "component": "Orrin_RectTransform", "property": "m_AnchoredPosition_x", "keys": [[0, 10], [1, 110]]}]})";

/// A caption that samples the slide for three seconds, a control track, and an actor's track inside a group.
constexpr std::string_view kTimeline = R"({"tracks": [
    {"name": "Caption", "type": "RAnimationTrack", "clips": [{"start": 0, "duration": 3,
        "fields": {"bindGoPath": "Caption", "stateName": "slide.anim"}}]},
    {"name": "Lights", "kind": "Control", "clips": [{"start": 0, "duration": 1}]},
    {"name": "Cast", "children": [
        {"name": "Hero", "kind": "Animation", "clips": [{"start": 0, "duration": 3}]}]}]})";

/// The placeholder "Hero" follows "Anchor"; the role effect follows the placeholder's "Hand". The opera button between
/// the two choices links to no node, so "Choice1" is button 1.
constexpr std::string_view kCutScene = R"({"name": "CutScene",
    "CGController": {"skipButton": "Skip", "operaButtons": ["Choice0", null, "Choice1"],
        "roleEffects": ["Effect"]},
    "TimelineAssetAttach": {"timeline": "cg/intro.timeline",
        "tracks": [{"type": "RAnimationTrack", "assets": [{"type": "RAnimationClip", "asset": "anims/ui/slide.anim"}]},
            {"type": "AnimationTrack", "assets": [{"type": "RAnimationClip", "bundle": "anims/ui", "name": "slide.anim"},
                {"type": "RAnimationClip", "bundle": "anims/ui", "name": "fade.anim"},
                {"type": "RAnimationClip", "bundle": "anims/ui", "name": "slide.anim"}]}],
        "bindings": ["Caption", "Hero"]},
    "children": [
        {"name": "Director", "PlayableDirector": {"wrapMode": "None"}},
        {"name": "Caption", "CGAnimationPlayer": {"clips": [{"clip": "anims/ui/slide.anim"}]},
            "children": [{"name": "Panel", "RectTransform": {"sizeDelta": [10, 10]}, "Image": {"color": "#ff0000"}}]},
        {"name": "Anchor"},
        {"name": "Hero", "AttachTransform": {"target": "../Anchor"}, "children": [{"name": "Hand"}]},
        {"name": "Effect", "AttachTransform": {"target": "../Hero/Hand"}},
        {"name": "Skip", "RectTransform": {"anchoredPosition": [-100, 0], "sizeDelta": [40, 40]}, "Image": {},
            "Button": {}},
        {"name": "Choice0", "RectTransform": {"sizeDelta": [40, 40]}, "Image": {}, "Button": {}},
        {"name": "Choice1", "RectTransform": {"anchoredPosition": [100, 0], "sizeDelta": [40, 40]}, "Image": {},
            "Button": {}}]})";

constexpr std::string_view kActor = R"({"name": "Actor", "children": [{"name": "Hand"}]})";

class CutScenes : public testing::Test {
protected:
    CutScenes() {
        ui.Write("assets/anims/ui/slide.anim.json", kSlideClip);
        ui.Write("assets/anims/ui/fade.anim.json", kSlideClip);
        ui.Write("assets/cg/intro.timeline.json", kTimeline);
        ui.Define("actor", kActor);
        root = ui.Show(kCutScene);
        attach = root->GetCom<RGUITimelineAssetAttach>();
        controller = root->GetCom<RGUICGController>();
    }

    host::PlayableDirector& Director() { return *controller->GetPlayableDirector(); }
    const host::TrackAsset* Track(std::string_view name) {
        for (const host::PlayableBinding& output : Director().GetPlayableAsset()->GetOutputs())
            if (output.streamName == name) return output.sourceObject;
        return nullptr;
    }
    float PanelX() { return ui.Find("Caption/Panel")->rectTransform->GetAnchoredPosition().x; }
    void AwaitLoaded() {
        ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    }

    Ui ui;
    RGUINode* root = nullptr;
    RGUITimelineAssetAttach* attach = nullptr;
    RGUICGController* controller = nullptr;
};

TEST_F(CutScenes, TheAttachLoadsOnceBindsPastControlTracksAndPlaysTheCaption) {
    ASSERT_NE(attach, nullptr);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->GetPlayableDirector(), nullptr);
    AwaitLoaded();
    // Entries given by name share an item only when they name the same asset, and carry no guid.
    EXPECT_EQ(attach->GetAssetItemCount(), 3);
    ASSERT_EQ(attach->GetTracks().size(), 2u);
    EXPECT_GT(attach->GetTracks()[0].trackItemDatas[0].assetGuidStrId, 0);
    for (const RGUITimelineAssetAttach::TrackItemData& byName : attach->GetTracks()[1].trackItemDatas)
        EXPECT_EQ(byName.assetGuidStrId, RGUITimelineAssetAttach::TrackItemData::kByName);
    ASSERT_EQ(Director().GetPlayableAsset(), attach->GetTimelineAsset());
    EXPECT_EQ(Director().GetState(), host::PlayState::Playing);

    EXPECT_EQ(Director().GetGenericBinding(Track("Caption")), ui.Find("Caption")->GetGameObject());
    EXPECT_EQ(Director().GetGenericBinding(Track("Lights")), nullptr);
    EXPECT_EQ(Director().GetGenericBinding(Track("Hero")), ui.Find("Hero")->GetGameObject());

    // 2.5 s into the caption's clip of a second shows its pose at 0.5; the frames drawn do not move it on.
    StepFrames(1);
    Director().SetTimeUpdateMode(host::DirectorUpdateMode::Manual);
    Director().SetTime(2.5);
    Director().Evaluate();
    EXPECT_FLOAT_EQ(PanelX(), 60);
    ui.Screenshot("cut_scene_caption");
    EXPECT_THAT(ui.ColorAt("Caption/Panel"), IsColor(kRed));
    EXPECT_THAT(ui.ColorAt(ui.PointOf("Caption/Panel") - Vector2(30, 0)), IsColor(kBlack));
}

/// Off bundles the template's own timeline plays, yet the attach knows the objects that its record binds.
TEST(LooseFileCutScenes, TheAttachKnowsItsBoundObjectsAndLoadsNothing) {
    Ui ui;
    ui.Write("assets/anims/ui/slide.anim.json", kSlideClip);
    ui.Write("assets/anims/ui/fade.anim.json", kSlideClip);
    ui.Write("assets/cg/intro.timeline.json", kTimeline);
    ui.Define("cutscene", kCutScene);
    ui.Boot();
    const KeptValues keep(SystemInfos::s_isAssetBundle);
    SystemInfos::s_isAssetBundle = false;
    const RGUINode* root = ui.ShowDefined("cutscene");
    const auto* attach = root->GetCom<RGUITimelineAssetAttach>();
    StepFrames(2);

    RGUITimelineAssetAttach::InspectorInfo info;
    attach->GetInspectorInfo(info);
    EXPECT_THAT(info.bindingObjects,
                testing::ElementsAre(ui.Find("Caption")->GetGameObject(), ui.Find("Hero")->GetGameObject()));
    EXPECT_EQ(attach->GetLoadState(), TimelineLoadState::None);
    EXPECT_EQ(attach->GetAssetItemCount(), 0);
}

/// A clip of no length is met only where the timeline ends; its progress there is its start, not 0 / 0.
TEST(ZeroLengthClips, ShowTheirStartWhereTheTimelineEnds) {
    Ui ui;
    ui.Write("assets/anims/ui/slide.anim.json", kSlideClip);
    ui.Write("assets/anims/ui/fade.anim.json", kSlideClip);
    ui.Write("assets/cg/intro.timeline.json", R"({"tracks": [
        {"name": "Caption", "type": "RAnimationTrack", "clips": [{"start": 1, "duration": 0,
            "fields": {"bindGoPath": "Caption", "stateName": "slide.anim"}}]},
        {"name": "Lights", "kind": "Control", "clips": [{"start": 0, "duration": 1}]}]})");
    ui.Define("cutscene", kCutScene);
    ui.Boot();
    const RGUINode* root = ui.ShowDefined("cutscene");
    const auto* attach = root->GetCom<RGUITimelineAssetAttach>();
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    StepFrames(1);

    host::PlayableDirector& director = *root->GetCom<RGUICGController>()->GetPlayableDirector();
    director.SetTimeUpdateMode(host::DirectorUpdateMode::Manual);
    director.SetTime(1);
    director.Evaluate();
    EXPECT_FLOAT_EQ(ui.Find("Caption/Panel")->rectTransform->GetAnchoredPosition().x, 10);
}

TEST_F(CutScenes, AnActorTakesThePlaceholdersTrackAttachAndEffectsAndIsGivenBackAtTheEnd) {
    AwaitLoaded();
    RGUINode* actor = ui.Instantiate("actor", ui.GetStage());
    EXPECT_FALSE(controller->AddActor(actor->GetGameObject(), "Nobody"));
    EXPECT_FALSE(controller->AddActor(nullptr, "Hero"));
    ASSERT_TRUE(controller->AddActor(actor->GetGameObject(), "Hero"));

    EXPECT_FALSE(ui.Find("Hero")->GetGameObject()->GetActiveSelf());
    EXPECT_EQ(Director().GetGenericBinding(Track("Hero")), actor->GetGameObject());
    auto* moved = actor->GetCom<RGUIAttachTransform>();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetTarget(), ui.Find("Anchor")->transform);
    EXPECT_EQ(ui.Find("Effect")->GetCom<RGUIAttachTransform>()->GetTarget(),
              actor->FindChildNodeByPath("Hand")->transform);

    controller->SetTrackMute("Hero", true);
    EXPECT_TRUE(Track("Hero")->IsMuted());
    controller->SetTrackMute("Hero", false);

    ASSERT_EQ(ui.Run(R"(
        ends = 0
        local controller = Find('', 'CGController')
        controller:SetPlayEndCallback(function() ends = ends + 1 end)
        controller:Play())"),
              "");
    EXPECT_EQ(controller->GetOperaButtonCount(), 2);
    StepSeconds(3.5);
    EXPECT_EQ(ui.Eval("ends"), "1");
    // The actor is back to itself, and the choice buttons are gone with the play.
    EXPECT_TRUE(actor->GetGameObject()->GetActiveSelf());
    EXPECT_FALSE(moved->IsEnabled());
    EXPECT_EQ(controller->GetOperaButtonCount(), 0);
    EXPECT_TRUE(controller->GetAddedActors().empty());
}

TEST_F(CutScenes, SkipEndsOnceAndStopNeverCallsTheEnd) {
    AwaitLoaded();
    ASSERT_EQ(ui.Run(R"(
        ends = 0
        controller = Find('', 'CGController')
        controller:SetPlayEndCallback(function() ends = ends + 1 end)
        controller:Skip())"),
              "");
    // Playing on awake, so the skip ends it.
    EXPECT_EQ(ui.Eval("ends"), "1");
    StepFrames(2);
    EXPECT_EQ(ui.Eval("ends"), "1");
    // Not playing: nothing to skip.
    ASSERT_EQ(ui.Run("controller:Skip()"), "");
    EXPECT_EQ(ui.Eval("ends"), "1");

    // The skip button skips. Each end forgets its callback.
    ASSERT_EQ(ui.Run(R"(
        controller:SetPlayEndCallback(function() ends = ends + 1 end)
        controller:Play())"),
              "");
    StepFrames(1);
    Click(ui.PointOf("Skip"));
    EXPECT_EQ(ui.Eval("ends"), "2");

    ASSERT_EQ(ui.Run(R"(
        controller:SetPlayEndCallback(function() ends = ends + 1 end)
        controller:Play())"),
              "");
    StepFrames(1);
    ASSERT_EQ(ui.Run("controller:Stop()"), "");
    StepFrames(2);
    EXPECT_EQ(ui.Eval("ends"), "2");
}

TEST_F(CutScenes, OperaButtonsCallBackWithTheirIndexAndUnknownIndicesDoNothing) {
    ASSERT_EQ(ui.Run(R"(
        controller = Find('', 'CGController')
        controller:SetOperaBtnCallback(1, function(index) chosen = index end)
        controller:SetOperaBtnCallback(7, function(index) chosen = -1 end)
        controller:SetOperaBtnActive(-1, false)
        controller:SetOperaBtnActive(0, false))"),
              "");
    EXPECT_FALSE(ui.Find("Choice0")->GetGameObject()->GetActiveSelf());
    Click(ui.PointOf("Choice1"));
    EXPECT_EQ(ui.Eval("chosen"), "1");
    EXPECT_NE(ui.Run("controller:SetOperaBtnCallback('one', nil)"), "");
}

/// Lifts "Arm" of whatever it plays on from 0 to 2 in y over a second, and holds it there.
constexpr std::string_view kLiftClip = R"({"wrapMode": "ClampForever", "curves": [{"path": "Arm",
    "component": "Orrin_Transform", "property": "m_LocalPosition_y", "keys": [[0, 0], [1, 2]]}]})";

/// A cut-scene whose host animation track takes its clip through the attach: the host form of "lift", which the
/// controller beside it puts into the bundle "anims/hero". The clip lasts two seconds on the track.
class HostTrackCutScene : public testing::Test {
protected:
    HostTrackCutScene() {
        ui.Write("assets/anims/hero/clips/lift.anim.json", kLiftClip);
        ui.Write("assets/anims/hero/hero.controller.json",
                 R"({"layers": [{"name": "Base Layer", "states": [{"name": "Lift",
                     "clip": "anims/hero/clips/lift.anim"}]}]})");
        ui.Write("assets/cg/lift.timeline.json",
                 R"({"tracks": [{"name": "Hero", "kind": "Animation", "clips": [{"start": 0, "duration": 2}]}]})");
        ui.Define("actor", R"({"name": "Actor", "children": [{"name": "Arm"}]})");
        root = ui.Show(R"({"name": "CutScene", "CGController": {},
            "TimelineAssetAttach": {"timeline": "cg/lift.timeline",
                "tracks": [{"type": "AnimationTrack",
                    "assets": [{"type": "AnimationClip", "bundle": "anims/hero", "name": "lift"}]}],
                "bindings": ["Hero"]},
            "children": [{"name": "Director", "PlayableDirector": {"wrapMode": "None"}},
                {"name": "Hero", "children": [{"name": "Arm"}]}]})");
        attach = root->GetCom<RGUITimelineAssetAttach>();
    }

    Ui ui;
    RGUINode* root = nullptr;
    RGUITimelineAssetAttach* attach = nullptr;
};

TEST_F(HostTrackCutScene, InForwardFramesTheHostTrackMovesTheActorThatLuaPutsIn) {
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    EXPECT_EQ(attach->GetAssetItemCount(), 1);
    const host::TrackAsset& track = *attach->GetTimelineAsset()->GetOutputs()[0].sourceObject;
    ASSERT_NE(track.GetAnimationClip(0), nullptr) << "the host clip from the pool";
    EXPECT_EQ(track.GetAnimationClip(0)->GetName(), "lift.anim");

    RGUINode* actor = ui.Instantiate("actor");
    actor->GetGameObject()->SetName("Lifter");
    const host::Transform& arm = *actor->FindChildNodeByPath("Arm")->GetGameObject()->GetTransform();
    ASSERT_EQ(ui.Run(R"(
        ends = 0
        local controller = Find('', 'CGController')
        assert(controller:AddActor(OrvelEngine.GameObject.Find("GameRoot/UILayer/Lifter"), "Hero"))
        controller:SetPlayEndCallback(function() ends = ends + 1 end)
        controller:Play())"),
              "");
    // The placeholder played on awake until the actor took its place.
    const host::Transform& placeholder = *ui.Find("Hero/Arm")->GetGameObject()->GetTransform();
    const float left = placeholder.GetLocalPosition().y;
    ASSERT_TRUE(ui.Await([&] { return arm.GetLocalPosition().y > 0.5f; })) << "the actor lifts its arm";
    ASSERT_TRUE(ui.Await([&] { return ui.Eval("ends") == "1"; }));
    EXPECT_FLOAT_EQ(arm.GetLocalPosition().y, 2) << "held at the clip's end until the track ends";
    EXPECT_FLOAT_EQ(placeholder.GetLocalPosition().y, left);
}

// In batch frames host clips are not loaded, so an attach that lists only those has nothing to load: it is loaded
// once its timeline has come, and gives the director nothing.
TEST(HostClipsInBatchFrames, LeaveTheAttachNothingToLoadAndTheDirectorWithoutItsTimeline) {
    Ui ui;
    ui.Set("isUseRBatch", "true").Set("isUseRBatchDraw", "true");
    ui.Write("assets/anims/hero/clips/lift.anim.json", kLiftClip);
    ui.Write("assets/cg/lift.timeline.json",
             R"({"tracks": [{"name": "Hero", "kind": "Animation", "clips": [{"start": 0, "duration": 2}]}]})");
    RGUINode* root = ui.Show(R"({"name": "CutScene", "CGController": {},
        "TimelineAssetAttach": {"timeline": "cg/lift.timeline",
            "tracks": [{"type": "AnimationTrack", "assets": [{"type": "AnimationClip", "bundle": "anims/hero",
                "name": "lift"}]}],
            "bindings": ["Hero"]},
        "children": [{"name": "Director", "PlayableDirector": {"wrapMode": "None"}}, {"name": "Hero"}]})");
    ASSERT_TRUE(RBatchEngine::isUseRBatchDraw);
    const auto* attach = root->GetCom<RGUITimelineAssetAttach>();
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    EXPECT_EQ(attach->GetAssetItemCount(), 0);
    EXPECT_NE(attach->GetTimelineAsset(), nullptr);
    EXPECT_EQ(ui.Get<RGUIPlayableDirector>("Director")->GetDirector()->GetPlayableAsset(), nullptr);
}

/// An entry of the host track whose asset its pool will never give.
struct Unloadable {
    const char* name;
    /// As a script may switch the in-house animator on where batch frames are not drawn.
    bool isUseRAnimator;
    const char* entry;
    /// In the message.
    const char* asset;

    friend void PrintTo(const Unloadable& entry, std::ostream* out) { *out << entry.name; }
};

const Unloadable kUnloadables[] = {
    {"TheHostClipAskedOfTheInHousePool", true, R"({"type": "AnimationClip", "bundle": "anims/hero", "name": "lift"})",
     "anims/hero lift"},
    {"AHostClipThatTheBundleLacks", false, R"({"type": "AnimationClip", "bundle": "anims/hero", "name": "drop"})",
     "anims/hero drop"},
    {"AnInHouseClipThatTheBundleLacks", false,
     R"({"type": "RAnimationClip", "bundle": "anims/hero", "name": "drop.anim"})", "anims/hero drop.anim"},
    {"AClipOfABundleThatIsNotThere", false,
     R"({"type": "RAnimationClip", "bundle": "anims/nowhere", "name": "lift.anim"})", "anims/nowhere lift.anim"},
};

class UnloadableClip : public testing::TestWithParam<Unloadable> {
protected:
    UnloadableClip() {
        ui.Write("assets/anims/hero/clips/lift.anim.json", kLiftClip);
        ui.Write("assets/anims/hero/hero.controller.json",
                 R"({"layers": [{"name": "Base Layer", "states": [{"name": "Lift",
                     "clip": "anims/hero/clips/lift.anim"}]}]})");
        ui.Write("assets/cg/lift.timeline.json",
                 R"({"tracks": [{"name": "Hero", "kind": "Animation", "clips": [{"start": 0, "duration": 2}]}]})");
        ui.Define("cutscene", Format(R"({{"name": "CutScene", "CGController": {{}},
            "TimelineAssetAttach": {{"timeline": "cg/lift.timeline",
                "tracks": [{{"type": "AnimationTrack", "assets": [{0}]}}], "bindings": ["Hero"]}},
            "children": [{{"name": "Director", "PlayableDirector": {{"wrapMode": "None"}}}}, {{"name": "Hero"}}]}})",
                                     GetParam().entry));
    }
    ~UnloadableClip() override { RGUICore::isUseRAnimator = false; }

    Ui ui;
};

TEST_P(UnloadableClip, IsLoggedAndTheCutScenePlaysWithoutIt) {
    ui.Boot();
    RGUICore::isUseRAnimator = GetParam().isUseRAnimator;
    const auto* attach = ui.ShowDefined("cutscene")->GetCom<RGUITimelineAssetAttach>();
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    EXPECT_EQ(attach->GetFailedAssetCount(), 1);
    EXPECT_EQ(ui.log.Count(Format("{0} (", GetParam().asset)), 1) << "once";
    const auto& director = *ui.Get<RGUIPlayableDirector>("Director")->GetDirector();
    ASSERT_EQ(director.GetPlayableAsset(), attach->GetTimelineAsset());
    EXPECT_EQ(director.GetPlayableAsset()->GetOutputs()[0].sourceObject->GetAnimationClip(0), nullptr);
    EXPECT_EQ(director.GetState(), host::PlayState::Playing);
}

INSTANTIATE_TEST_SUITE_P(Entries, UnloadableClip, testing::ValuesIn(kUnloadables),
                         [](const testing::TestParamInfo<Unloadable>& info) { return info.param.name; });

/// Outputs and entries are walked side by side: a control track takes neither a binding nor an entry, and an entry of
/// another kind than the output's track waits for the next output.
TEST(TimelineOutputs, AnEntryOfAnotherKindWaitsForTheNextOutput) {
    Ui ui;
    ui.Write("assets/anims/hero/clips/lift.anim.json", kLiftClip);
    ui.Write("assets/anims/hero/hero.controller.json",
             R"({"layers": [{"name": "Base Layer", "states": [{"name": "Lift",
                 "clip": "anims/hero/clips/lift.anim"}]}]})");
    ui.Write("assets/cg/lift.timeline.json", R"({"tracks": [
        {"name": "Skin", "type": "GPUSkinAnimTrack"},
        {"name": "Lights", "kind": "Control", "clips": [{"start": 0, "duration": 1}]},
        {"name": "Hero", "kind": "Animation", "clips": [{"start": 0, "duration": 2}]}]})");
    const RGUINode* root = ui.Show(R"({"name": "CutScene", "CGController": {},
        "TimelineAssetAttach": {"timeline": "cg/lift.timeline",
            "tracks": [{"type": "AnimationTrack",
                "assets": [{"type": "AnimationClip", "bundle": "anims/hero", "name": "lift"}]}],
            "bindings": ["Skin", "Hero"]},
        "children": [{"name": "Director", "PlayableDirector": {"wrapMode": "None"}}, {"name": "Skin"},
            {"name": "Hero"}]})");
    const auto* attach = root->GetCom<RGUITimelineAssetAttach>();
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    const host::PlayableDirector& director = *ui.Get<RGUIPlayableDirector>("Director")->GetDirector();
    const auto outputs = attach->GetTimelineAsset()->GetOutputs();
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(director.GetGenericBinding(outputs[0].sourceObject), ui.Find("Skin")->GetGameObject());
    EXPECT_EQ(director.GetGenericBinding(outputs[1].sourceObject), nullptr);
    EXPECT_EQ(director.GetGenericBinding(outputs[2].sourceObject), ui.Find("Hero")->GetGameObject());
    ASSERT_NE(outputs[2].sourceObject->GetAnimationClip(0), nullptr) << "the host track's entry reached it";
    EXPECT_EQ(outputs[2].sourceObject->GetAnimationClip(0)->GetName(), "lift.anim");
}

/// A host track with more clips than its entry lists: said once for the object's name, however many cut-scenes of that
/// name meet it, and the cut-scene still plays.
TEST(TimelineClipsThatOutnumberTheirEntries, AreSaidOnceForTheObjectsName) {
    Ui ui;
    ui.Write("assets/anims/hero/clips/lift.anim.json", kLiftClip);
    ui.Write("assets/anims/hero/hero.controller.json",
             R"({"layers": [{"name": "Base Layer", "states": [{"name": "Lift",
                 "clip": "anims/hero/clips/lift.anim"}]}]})");
    ui.Write("assets/cg/twice.timeline.json", R"({"tracks": [{"name": "Hero", "kind": "Animation",
        "clips": [{"start": 0, "duration": 1}, {"start": 1, "duration": 1}]}]})");
    ui.Define("cutscene", R"({"name": "CutScene", "CGController": {},
        "TimelineAssetAttach": {"timeline": "cg/twice.timeline",
            "tracks": [{"type": "AnimationTrack", "assets": [{"type": "AnimationClip", "bundle": "anims/hero",
                "name": "lift"}]}], "bindings": ["Hero"]},
        "children": [{"name": "Director", "PlayableDirector": {"wrapMode": "None"}}, {"name": "Hero"}]})");
    ui.Boot();
    std::vector<const RGUITimelineAssetAttach*> attaches;
    for (int i = 0; i < 2; ++i) {
        attaches.push_back(ui.Instantiate("cutscene")->GetCom<RGUITimelineAssetAttach>());
        ASSERT_TRUE(ui.Await([&] { return attaches.back()->GetLoadState() == TimelineLoadState::Loaded; }));
    }
    EXPECT_EQ(ui.log.Count("[TrimelineAssetAttach] 1 ApplyAllAssets，animtionClip使用出错，请重新收集资源, CutScene"),
              1)
        << testing::PrintToString(ui.log.GetLines());
    for (const RGUITimelineAssetAttach* attach : attaches) {
        const host::TrackAsset& track = *attach->GetTimelineAsset()->GetOutputs()[0].sourceObject;
        EXPECT_EQ(track.GetAnimationClip(0), nullptr) << "the track is left as it came";
    }
}

/// A timeline that its bundle will never give: the guid names an asset of another kind.
TEST(TimelineThatCannotBeHad, IsAskedForUntilItsBundleSaysSoThenLeftAndTheCutSceneIdles) {
    Ui ui;
    ui.Write("assets/anims/ui/slide.anim.json", kSlideClip);
    ui.Write("assets/cg/intro.timeline.json", kTimeline);
    RGUINode* root = ui.Show(R"({"name": "CutScene", "CGController": {},
        "TimelineAssetAttach": {"timeline": "anims/ui/slide.anim",
            "tracks": [{"type": "RAnimationTrack", "assets": [{"type": "RAnimationClip", "asset": "anims/ui/slide.anim"}]}]},
        "children": [{"name": "Director", "PlayableDirector": {}}]})");
    const auto* attach = root->GetCom<RGUITimelineAssetAttach>();
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Failed; }));
    // Asked for no more: a request each frame would fail each frame, and the log would say that it repeats.
    StepFrames(60);
    EXPECT_EQ(ui.log.Count("slide.anim (Timeline"), 1) << "said once";
    EXPECT_FALSE(ui.log.Has("条，需要处理"));
    EXPECT_EQ(root->GetCom<RGUICGController>()->GetPlayableDirector()->GetPlayableAsset(), nullptr);
}

/// Three tracks of one stream name: an animation track, a GPU-skin replace track, and a second animation track.
constexpr std::string_view kCastTimeline = R"({"tracks": [
    {"name": "Hero", "kind": "Animation", "clips": [{"start": 0, "duration": 2}]},
    {"name": "Hero", "type": "GPUSkinReplaceAnimTrack", "clips": []},
    {"name": "Hero", "kind": "Animation", "clips": [{"start": 0, "duration": 2}]}]})";

struct CastRow {
    const char* name;
    bool isUseRBatchDraw;
    /// Per track, in order: bound to the actor.
    std::array<bool, 3> isBound;

    friend void PrintTo(const CastRow& row, std::ostream* out) { *out << row.name; }
};

class CutSceneCast : public testing::TestWithParam<CastRow> {};

TEST_P(CutSceneCast, AnActorTakesTheTracksOfItsNameThatTheDrawModeAllowsAndHidesItsDetailLevelsUntilTheEnd) {
    KeptValues keep(RBatchEngine::isUseRBatchDraw);
    Ui ui;
    ui.Write("assets/cg/cast.timeline.json", kCastTimeline);
    ui.Write("assets/anims/ui/slide.anim.json", kSlideClip);
    ui.Define("actor", R"({"name": "Actor", "children": [
        {"name": "Body_LOD0", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}},
        {"name": "Body_LOD1", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}},
        {"name": "Cape", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}}]})");
    RGUINode* root = ui.Show(R"({"name": "CutScene", "CGController": {},
        "TimelineAssetAttach": {"timeline": "cg/cast.timeline",
            "tracks": [{"type": "RAnimationTrack", "assets": [{"type": "RAnimationClip", "asset": "anims/ui/slide.anim"}]}],
            "bindings": ["First", "Skin", "Second"]},
        "children": [{"name": "Director", "PlayableDirector": {"wrapMode": "None"}},
            {"name": "First"}, {"name": "Skin"}, {"name": "Second"}]})");
    const auto* attach = root->GetCom<RGUITimelineAssetAttach>();
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    auto* controller = root->GetCom<RGUICGController>();
    host::PlayableDirector& director = *controller->GetPlayableDirector();
    RGUINode* actor = ui.Instantiate("actor", ui.GetStage());
    auto* group = actor->GetGameObject()->AddComponent<host::LODGroup>();
    const auto renderer = [&](std::string_view path) {
        return actor->FindChildNodeByPath(path)->GetCom(ComType::SkinnedMeshRenderer);
    };

    RBatchEngine::isUseRBatchDraw = GetParam().isUseRBatchDraw;
    ASSERT_TRUE(controller->AddActor(actor->GetGameObject(), "Hero"));
    const auto outputs = director.GetPlayableAsset()->GetOutputs();
    ASSERT_EQ(outputs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(director.GetGenericBinding(outputs[i].sourceObject) == actor->GetGameObject(), GetParam().isBound[i])
            << "track " << i;
    }
    // The detail levels are the cut-scene's to show: only renderers named for a level go off with the group.
    EXPECT_FALSE(group->GetEnabled());
    EXPECT_FALSE(renderer("Body_LOD0")->IsEnabled());
    EXPECT_FALSE(renderer("Body_LOD1")->IsEnabled());
    EXPECT_TRUE(renderer("Cape")->IsEnabled());

    RBatchEngine::isUseRBatchDraw = false;
    ASSERT_EQ(director.GetState(), host::PlayState::Playing);
    controller->Skip();
    EXPECT_TRUE(group->GetEnabled());
    EXPECT_TRUE(renderer("Body_LOD0")->IsEnabled());
    EXPECT_TRUE(renderer("Body_LOD1")->IsEnabled());
    EXPECT_TRUE(controller->GetAddedActors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    DrawModes, CutSceneCast,
    testing::Values(CastRow{"ForwardFramesBindTheFirstAnimationTrackOnly", false, {true, false, false}},
                    CastRow{"BatchFramesBindItAndTheReplaceTrackThenStop", true, {true, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LuaComponentLookups, AKindsOwnClassFindsIt) {
    Ui ui;
    ui.Write("assets/cg/intro.timeline.json", kTimeline);
    ui.Show(R"({"name": "Root", "CGController": {}})");
    ASSERT_EQ(ui.Run("found = view:GetComponent(typeof(CGController))"), "");
    EXPECT_EQ(ui.Eval("found ~= nil"), "true");
}

}  // namespace
}  // namespace skiff
