/*
 * Plays short clips that slide a panel along x, and reads the panel's position to tell which clip
 * is playing and how far it has come. Clips are written as JSON assets, a view is shown from a
 * JSON record, and frames are stepped or a condition awaited before the checks. The tests drive
 * animations played by name, cut-scene players sampled at given times, and attaches that load
 * clips for other nodes. These share one clip pool, so several tests also check that its reference
 * counts return to zero.
 */
#include <gmock/gmock.h>

#include "assets/animation_pools.h"
#include "core/streams/mem_stream.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "pack/byte_writer.h"
#include "render/components/renderer.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/log_capture.h"
#include "ui/canvas/rect_transform.h"
#include "world/animation/legacy/animation.h"
#include "world/animation/legacy/animation_attach.h"
#include "world/animation/legacy/cg_animation_player.h"

namespace skiff {
namespace {

using namespace test;

/// Moves "Panel" along x from `from` to `to` over a second, held at both ends.
std::string SlideClip(float from, float to) {
    // Doubled braces come out of Format as single ones. The values between the keys are linear:
    // from 10 to 110, time 0.5 gives 60.
    return Format(R"({{"wrapMode": "ClampForever", "curves": [{{"path": "Panel", "component": "Orrin_RectTransform",
        "property": "m_AnchoredPosition_x", "keys": [[0, {0}], [1, {1}]]}}]}})",
                  from, to);
}

// The name must stay equal to the path in SlideClip's curve, or the clip finds no node to move.
// Without a position of its own the panel rests at x = 0, a value that neither clip passes
// through.
constexpr std::string_view kPanel = R"({"name": "Panel", "RectTransform": {"sizeDelta": [20, 20]}})";

// Supplies two mirrored clips, so the sign of the panel's x tells which one is applied: 10 to 110
// for right, -10 to -110 for left.
class LegacyAnimations : public testing::Test {
protected:
    LegacyAnimations() {
        ui.Write("assets/anims/ui/right.anim.json", SlideClip(10, 110));
        ui.Write("assets/anims/ui/left.anim.json", SlideClip(-10, -110));
    }
    /// Loads a clip through the pool, holding a reference.
    Ref<RGUIAnimationClip> Load(std::string_view name) {
        // Declared outside the lambda because the condition is tried repeatedly and the last
        // result is needed afterwards. If the wait fails, the test is marked as failed but goes on
        // with a null clip.
        RObject* clip = nullptr;
        EXPECT_TRUE(ui.Await([&] {
            return (clip = RGUIAnimationClipPools::Instance().TryGetOrLoadClip("anims/ui", name, LoadPriority::Sync,
                                                                               true)) != nullptr;
        }));
        return static_cast<RGUIAnimationClip*>(clip);
    }
    // Expects a child called "Panel" directly under the given node; the result of the lookup is
    // used unchecked.
    float PanelX(RGUINode* root) { return root->FindChildNodeByPath("Panel")->rectTransform->GetAnchoredPosition().x; }

    Ui ui;
};

// Goes through the two forms of Play on one view, with a default clip from the record and a second
// clip added by name.
TEST_F(LegacyAnimations, PlayShowsTheFirstFrameAtOnceAndPlayByNameAfterTheNextUpdate) {
    ui.Define("legacy", Format(R"({{"Animation": {{"clip": "anims/ui/right.anim", "playAutomatically": false}},
        "children": [{0}]}})",
                               kPanel));
    ui.Show(R"({})");
    // Held before the instance is read, so that it becomes the default clip.
    const Ref<RGUIAnimationClip> right = Load("right.anim");
    // Only the right clip is named by the record; this one is handed over through AddClip below.
    const Ref<RGUIAnimationClip> left = Load("left.anim");
    RGUINode* view = ui.Instantiate("legacy", ui.GetStage());
    StepFrames(1);
    auto* animation = view->GetCom<RGUIAnimation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(animation->IsHostAnimation());
    animation->AddClip(left, "left");
    // Neither loading nor adding a clip moves the panel, since playAutomatically is off.
    EXPECT_FLOAT_EQ(PanelX(view), 0);

    animation->Play();
    EXPECT_FLOAT_EQ(PanelX(view), 10);
    // Two seconds outlast the one-second clip, so the panel is held at its last key.
    StepSeconds(2);
    EXPECT_FLOAT_EQ(PanelX(view), 110);

    animation->Play("left");
    // Still the end of the right clip: playing by name writes nothing until the next update.
    EXPECT_FLOAT_EQ(PanelX(view), 110);
    StepFrames(1);
    // Strictly below -10, so the update has already moved past the left clip's first key.
    EXPECT_LT(PanelX(view), -10);
    // An unknown name does not interrupt the left clip, which runs on to its end at -110.
    animation->Play("nothing");
    StepSeconds(2);
    EXPECT_FLOAT_EQ(PanelX(view), -110);
}

TEST_F(LegacyAnimations, WithoutADefaultOrAddedClipPlayDoesNothing) {
    RGUINode* view = ui.Show(Format(R"({{"Animation": {{}}, "children": [{0}]}})", kPanel));
    auto* animation = view->GetCom<RGUIAnimation>();
    ASSERT_NE(animation, nullptr);
    // Both forms are called from script here, without a name and with one that was never added.
    ASSERT_EQ(ui.Run("Find('', 'Animation'):Play() Find('', 'Animation'):Play('right')"), "");
    StepFrames(2);
    EXPECT_FLOAT_EQ(PanelX(view), 0);
}

TEST_F(LegacyAnimations, OffTheInHouseRuntimeARecordSetsUpTheHostAnimationOfItsObject) {
    // The flag is static, so the test stops here if it is on; the expectations below hold only
    // while it is off.
    ASSERT_FALSE(RGUICore::isUseRAnimator);
    // Values that differ from a plain set-up are chosen, so that the tuple below shows them being
    // carried over: cullingType 1 arrives as BasedOnRenderers and wrapMode 2 as Loop.
    RGUINode* view = ui.Show(
        R"({"Animation": {"playAutomatically": false, "cullingType": 1, "wrapMode": 2, "isUIAnimation": false}})");
    auto* animation = view->GetCom<RGUIAnimation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->IsHostAnimation());
    EXPECT_EQ(animation->GetRuntime(), nullptr);
    auto* host = dynamic_cast<host::Animation*>(animation->GetComponent());
    ASSERT_NE(host, nullptr);
    // The wrapper must hold the very component that sits on the view's object, not a second one.
    EXPECT_EQ(host, view->GetGameObject()->GetComponent<host::Animation>());
    EXPECT_EQ(std::tuple(host->GetEnabled(), host->GetPlayAutomatically(), host->GetCullingType(), host->GetWrapMode()),
              std::tuple(true, false, host::AnimationCullingType::BasedOnRenderers, WrapMode::Loop));
    EXPECT_EQ(host->GetClip(), nullptr);
    animation->Play();
    // With no clip on the host component, Play has nothing to start.
    EXPECT_FALSE(host->IsPlaying());
}

// Follows one player through show, sample, hide and state changes. Each expected position is 10 +
// 100t for the right clip or -10 - 100t for the left one.
TEST_F(LegacyAnimations, CutScenePlayersSampleWrappedTimesAndKeepAClipRuntimeForEachState) {
    RGUINode* view = ui.Show(Format(R"({{"CGAnimationPlayer": {{"clips": [{{"clip": "anims/ui/right.anim"}},
        {{"clip": "anims/ui/left.anim"}}]}}, "children": [{0}]}})",
                                    kPanel));
    auto* player = view->GetCom<RGUICGAnimationPlayer>();
    ASSERT_NE(player, nullptr);
    // Hidden, it writes nothing.
    player->CGProgress("right.anim", 0, 0.5f);
    // The right clip at 0.5 would have put the panel at 60.
    EXPECT_FLOAT_EQ(PanelX(view), 0);

    player->CGShow("right.anim", 0.5f);
    // The sample is repeated until the player reports the state as current, since showing a state
    // does not promise that its clip is in yet.
    ASSERT_TRUE(ui.Await([&] {
        player->CGProgress("right.anim", 0.5f, 0.5f);
        return player->GetCurrentState() == "right.anim";
    }));
    EXPECT_FLOAT_EQ(PanelX(view), 60);
    // 2.5 wraps to 0.5 and gives 60 again; holding the end would give 110. Neither the unknown
    // name nor the 0 before it has an effect, as time 0 would give 10.
    player->CGProgress("ignored", 0, 2.5f);
    EXPECT_FLOAT_EQ(PanelX(view), 60);

    // Shown again, the same state keeps the values of the last sample.
    player->CGHide();
    player->CGShow("right.anim", 0);
    // A fresh sample at the time passed to CGShow, 0, would have given 10.
    EXPECT_FLOAT_EQ(PanelX(view), 60);

    player->CGHide();
    player->CGShow("left.anim", 0.25f);
    ASSERT_TRUE(ui.Await([&] {
        player->CGProgress("left.anim", 0.25f, 0.25f);
        return player->GetCurrentState() == "left.anim";
    }));
    // A quarter of the way: -10 - 100 * 0.25.
    EXPECT_FLOAT_EQ(PanelX(view), -35);

    // Back to the first state, whose clip runtime is kept.
    player->PlayState("right.anim", 1);
    // No waiting is needed this time. A time of exactly 1 stays at the end and is not wrapped to
    // 0, which would give 10.
    EXPECT_FLOAT_EQ(PanelX(view), 110);

    // Each state's clip is held once, and both are given back with the player.
    const auto references = [] {
        auto& pools = RGUIAnimationClipPools::Instance().pools;
        return std::pair(pools.GetRefCount("anims/ui", "right.anim"), pools.GetRefCount("anims/ui", "left.anim"));
    };
    // Right was shown more than once and left once, yet each counts a single reference.
    EXPECT_EQ(references(), std::pair(1, 1));
    RGUIGameObjects::Destroy(view->GetGameObject());
    // The counts are read only after frames have run since the destruction.
    StepFrames();
    EXPECT_EQ(references(), std::pair(0, 0));
}

// Unlike the first test, nothing loads the record's clip before the view is shown, so it does not
// become the default.
TEST_F(LegacyAnimations, ARecordsClipThatWasNotLoadedAtSetUpLeavesPlayToTheFirstAddedClip) {
    RGUINode* view = ui.Show(Format(R"({{"Animation": {{"clip": "anims/ui/right.anim", "playAutomatically": false}},
        "children": [{0}]}})",
                                    kPanel));
    auto* animation = view->GetCom<RGUIAnimation>();
    ASSERT_NE(animation, nullptr);
    // The order of these two calls decides the result: left goes in first, so Play starts at -10.
    // With right first it would be 10, the same as for the record's clip, and the test could not
    // tell them apart.
    animation->AddClip(Load("left.anim"), "left");
    animation->AddClip(Load("right.anim"), "right");
    animation->Play();
    EXPECT_FLOAT_EQ(PanelX(view), -10);
}

// The clip is shared through its pool: a player without one of its nodes leaves that curve to the others.
TEST_F(LegacyAnimations, ACutScenePlayerWithoutACurvesNodeLeavesItToTheNextPlayerOfTheClip) {
    ui.Show(Format(R"({{"children": [
        {{"name": "Bare", "CGAnimationPlayer": {{"clips": [{{"clip": "anims/ui/right.anim"}}]}}}},
        {{"name": "Full", "CGAnimationPlayer": {{"clips": [{{"clip": "anims/ui/right.anim"}}]}}, "children": [{0}]}}]}})",
                   kPanel));
    // Bare has to come first: it uses the shared clip without having a Panel, and only then can
    // Full show that the curve still works.
    for (const std::string_view name : {"Bare", "Full"}) {
        auto* player = ui.Get<RGUICGAnimationPlayer>(name);
        ASSERT_NE(player, nullptr);
        player->CGShow("right.anim", 0.5f);
        ASSERT_TRUE(ui.Await([&] {
            player->CGProgress("right.anim", 0.5f, 0.5f);
            return player->GetCurrentState() == "right.anim";
        }));
    }
    EXPECT_FLOAT_EQ(PanelX(ui.Find("Full")), 60);
}

/// The animation's clips come from the attach: one from the UI's own bundle, one from another.
constexpr std::string_view kView = R"({"name": "Root",
    "AnimationAttach": {"animations": [{"animation": "Animated", "defaultName": "pop",
        "clips": [{"clip": "anims/ui_anim/pop.anim", "name": "pop"}, {"clip": "anims/other/slide.anim", "name": "slide"}],
        "renderers": ["Model"]}]},
    "children": [
        {"name": "Animated", "Animation": {"playAutomatically": false},
            "children": [{"name": "Panel", "RectTransform": {"sizeDelta": [10, 10]}}]},
        {"name": "Model", "MeshFilter": {}, "MeshRenderer": {}}]})";

// Follows an attach from set-up to destruction. The checks up to the first wait depend on running
// straight after Show, while the clips still count as not loaded.
TEST(AnimationAttaches, HideTheRenderersUntilEveryClipIsInThenPlayTheDefaultAndPlayAgainWhenEnabled) {
    Ui ui;
    ui.Write("assets/anims/ui_anim/pop.anim.json", SlideClip(10, 110));
    ui.Write("assets/anims/other/slide.anim.json", SlideClip(-10, -110));
    RGUINode* root = ui.Show(kView);
    auto* attach = root->GetCom<RGUIAnimationAttach>();
    ASSERT_NE(attach, nullptr);
    auto* renderer = ui.Find("Model")->GetEntity()->TryGetRendererCom<RGUIRenderer>();
    ASSERT_NE(renderer, nullptr);
    RGUIAnimationAttach::InspectorInfo info;
    attach->GetInspectorInfo(info);
    ASSERT_EQ(info.animations.size(), 1u);
    EXPECT_EQ(info.animations[0].renderers, std::vector<RGUIRenderer*>{renderer}) << "the inspector sees what it hides";
    ASSERT_EQ(attach->GetLoadClipCount(), 2);
    // The first clip lies in the UI's own bundle and is loaded synchronously; the second comes
    // from another bundle and gets normal priority.
    EXPECT_EQ(attach->GetLoadPriority(0), LoadPriority::Sync);
    EXPECT_EQ(attach->GetLoadPriority(1), LoadPriority::Normal);
    EXPECT_TRUE(renderer->GetForceRenderingOff());

    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == AnimationAttachLoadState::Loaded; }));
    EXPECT_FALSE(renderer->GetForceRenderingOff());
    // Looks the panel up anew on each call, by its path below the attach's root.
    const auto panelX = [&] { return ui.Find("Animated/Panel")->rectTransform->GetAnchoredPosition().x; };
    // Played from its start, by the name that the attach gave it; the frame that saw the load may have moved it on.
    EXPECT_GE(panelX(), 10);
    // The clip moves 100 units a second, so staying below 15 leaves room for less than 0.05
    // seconds of play.
    EXPECT_LT(panelX(), 15);
    StepSeconds(1.5);
    EXPECT_FLOAT_EQ(panelX(), 110);

    // The name is the one given in the attach record, not the clip's file name.
    ASSERT_EQ(ui.Run("Find('Animated', 'Animation'):Play('slide')"), "");
    StepSeconds(1.5);
    EXPECT_FLOAT_EQ(panelX(), -110);

    // No frame is stepped between enabling and the check, so the default clip must be applied at
    // once, replacing slide's -110.
    root->SetGoActive(false);
    root->SetGoActive(true);
    EXPECT_FLOAT_EQ(panelX(), 10) << "played again from its first frame";

    // Each clip is held once while the view lives, and given back when it is destroyed.
    const auto references = [] {
        auto& pools = RGUIAnimationClipPools::Instance().pools;
        return std::pair(pools.GetRefCount("anims/ui_anim", "pop.anim"),
                         pools.GetRefCount("anims/other", "slide.anim"));
    };
    EXPECT_EQ(references(), std::pair(1, 1));
    RGUIGameObjects::Destroy(root->GetGameObject());
    StepFrames();
    EXPECT_EQ(references(), std::pair(0, 0));
}

// An entry whose linked node has no animation is told, its clips are not loaded and its renderers show at once; a
// GPU-skin entry without a player node tells of the missing link.
TEST(AnimationAttaches, AnEntryWithoutAnAnimationIsLoggedAndLoadsNothing) {
    Ui ui;
    ui.Write("assets/anims/ui_anim/pop.anim.json", SlideClip(10, 110));
    // Has to exist before Show, because the messages are logged while the view is being set up.
    test::LogCapture log;
    RGUINode* root = ui.Show(R"({"name": "Root",
        "AnimationAttach": {"animations": [{"animation": "Model", "defaultName": "pop",
            "clips": [{"clip": "anims/ui_anim/pop.anim", "name": "pop"}], "renderers": ["Model"], "isGPUSkin": true}]},
        "children": [{"name": "Model", "MeshFilter": {}, "MeshRenderer": {}}]})");
    auto* attach = root->GetCom<RGUIAnimationAttach>();
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(log.Count("[AnimationAttach] Animation missing Root"), 1);
    EXPECT_EQ(log.Count("RGUIGPUSkinAnimationPlayer link为空!!  gpuskinLinkIDs : -1  abName : "), 1);
    // The record lists a clip, but an entry without an animation adds nothing to the count.
    EXPECT_EQ(attach->GetLoadClipCount(), 0);
    StepFrames();
    EXPECT_EQ(attach->GetLoadState(), AnimationAttachLoadState::Loaded);
    EXPECT_FALSE(ui.Find("Model")->GetEntity()->TryGetRendererCom<RGUIRenderer>()->GetForceRenderingOff());
    // The clip file does exist, so a count of 0 shows that it was never requested, not that
    // loading failed.
    EXPECT_EQ(RGUIAnimationClipPools::Instance().pools.GetRefCount("anims/ui_anim", "pop.anim"), 0);
}

// GPU-skin entries take the player's layers in entry order, counting only themselves.
TEST(AnimationAttaches, GpuSkinEntriesTakeTheLayersInEntryOrder) {
    Ui ui;
    test::LogCapture log;
    RGUINode* root = ui.Show(R"({"name": "Root",
        "AnimationAttach": {"animations": [{"animation": "A", "defaultName": "a", "isGPUSkin": true},
            {"animation": "B", "defaultName": "b"}, {"animation": "C", "defaultName": "c", "isGPUSkin": true}]},
        "children": [{"name": "A", "Animation": {}}, {"name": "B", "Animation": {}}, {"name": "C", "Animation": {}}]})");
    auto* attach = root->GetCom<RGUIAnimationAttach>();
    ASSERT_NE(attach, nullptr);
    const auto layerOf = [&](std::string_view name) {
        return attach->GetLayerIndex(ui.Find(name)->GetCom<RGUIAnimation>());
    };
    // B is not a GPU-skin entry: it gets -1 and uses up no layer, so C takes layer 1 although it
    // is the third entry.
    EXPECT_EQ(std::tuple(layerOf("A"), layerOf("B"), layerOf("C")), std::tuple(0, -1, 1));
}

// As another tool may write it: any byte but 0 marks an entry that drives a GPU-skin layer.
TEST(AnimationAttachRecords, AnEntryOfAnyNonZeroByteDrivesAGpuSkinLayer) {
    pack::ByteWriter section, record;
    // The record opens with the number of entries, 3, and the link ID of the player, 7, both
    // checked below.
    record.Byte(3).Int(7);
    // The last byte of each entry is the flag. The value 2 matters most, as a comparison with 1
    // would read it as false.
    for (const int isGPUSkin : {2, 0, 1}) record.Short(4).Int(0).Byte(0).Byte(0).Byte(isGPUSkin);
    const Bytes bytes = section.Blob(record.Take()).Take();
    RGUIAnimationAttachComDataPool pool;
    MemStream stream(bytes);
    // Reads one record that spans the whole buffer.
    pool.ReadBuffer(*MakeRef<RGUIData>(), 1, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 1);
    const auto& entries = pool.GetItem(0).animations;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(pool.GetItem(0).gpuSkinAnimationPlayerLinID, 7);
    EXPECT_EQ(std::tuple(entries[0].isGPUSkin, entries[1].isGPUSkin, entries[2].isGPUSkin),
              std::tuple(true, false, true));
}

}  // namespace
}  // namespace skiff
