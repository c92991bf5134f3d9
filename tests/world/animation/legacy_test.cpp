#include <gmock/gmock.h>

#include "assets/animation_pools.h"
#include "support/game/ui.h"
#include "ui/canvas/rect_transform.h"
#include "world/animation/legacy/animation.h"
#include "world/animation/legacy/cg_animation_player.h"

namespace skiff {
namespace {

using namespace test;

/// Moves "Panel" along x from `from` to `to` over a second, held at both ends.
std::string SlideClip(float from, float to) {
    return Format(R"({{"wrapMode": "ClampForever", "curves": [{{"path": "Panel", "component": "Orrin_RectTransform",
        "property": "m_AnchoredPosition_x", "keys": [[0, {0}], [1, {1}]]}}]}})",
                  from, to);
}

constexpr std::string_view kPanel = R"({"name": "Panel", "RectTransform": {"sizeDelta": [20, 20]}})";

class LegacyAnimations : public testing::Test {
protected:
    LegacyAnimations() {
        ui.Write("assets/anims/ui/right.anim.json", SlideClip(10, 110));
        ui.Write("assets/anims/ui/left.anim.json", SlideClip(-10, -110));
    }
    /// Loads a clip through the pool, holding a reference.
    Ref<RGUIAnimationClip> Load(std::string_view name) {
        RObject* clip = nullptr;
        EXPECT_TRUE(ui.Await([&] {
            return (clip = RGUIAnimationClipPools::Instance().TryGetOrLoadClip("anims/ui", name, LoadPriority::Sync,
                                                                               true)) != nullptr;
        }));
        return static_cast<RGUIAnimationClip*>(clip);
    }
    float PanelX(RGUINode* root) { return root->FindChildNodeByPath("Panel")->rectTransform->GetAnchoredPosition().x; }

    Ui ui;
};

TEST_F(LegacyAnimations, PlayShowsTheFirstFrameAtOnceAndPlayByNameAfterTheNextUpdate) {
    ui.Define("legacy", Format(R"({{"Animation": {{"clip": "anims/ui/right.anim", "playAutomatically": false}},
        "children": [{0}]}})",
                               kPanel));
    ui.Show(R"({})");
    // Held before the instance is read, so that it becomes the default clip.
    const Ref<RGUIAnimationClip> right = Load("right.anim");
    const Ref<RGUIAnimationClip> left = Load("left.anim");
    RGUINode* view = ui.Instantiate("legacy", ui.GetStage());
    StepFrames(1);
    auto* animation = view->GetCom<RGUIAnimation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(animation->IsHostAnimation());
    animation->AddClip(left, "left");
    EXPECT_FLOAT_EQ(PanelX(view), 0);

    animation->Play();
    EXPECT_FLOAT_EQ(PanelX(view), 10);
    StepSeconds(2);
    EXPECT_FLOAT_EQ(PanelX(view), 110);

    animation->Play("left");
    EXPECT_FLOAT_EQ(PanelX(view), 110);
    StepFrames(1);
    EXPECT_LT(PanelX(view), -10);
    animation->Play("nothing");
    StepSeconds(2);
    EXPECT_FLOAT_EQ(PanelX(view), -110);
}

TEST_F(LegacyAnimations, WithoutADefaultOrAddedClipPlayDoesNothing) {
    RGUINode* view = ui.Show(Format(R"({{"Animation": {{}}, "children": [{0}]}})", kPanel));
    auto* animation = view->GetCom<RGUIAnimation>();
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(ui.Run("Find('', 'Animation'):Play() Find('', 'Animation'):Play('right')"), "");
    StepFrames(2);
    EXPECT_FLOAT_EQ(PanelX(view), 0);
}

TEST_F(LegacyAnimations, CutScenePlayersSampleWrappedTimesAndKeepAClipRuntimeForEachState) {
    RGUINode* view = ui.Show(Format(R"({{"CGAnimationPlayer": {{"clips": [{{"clip": "anims/ui/right.anim"}},
        {{"clip": "anims/ui/left.anim"}}]}}, "children": [{0}]}})",
                                    kPanel));
    auto* player = view->GetCom<RGUICGAnimationPlayer>();
    ASSERT_NE(player, nullptr);
    // Hidden, it writes nothing.
    player->CGProgress("right.anim", 0, 0.5f);
    EXPECT_FLOAT_EQ(PanelX(view), 0);

    player->CGShow("right.anim", 0.5f);
    ASSERT_TRUE(ui.Await([&] {
        player->CGProgress("right.anim", 0.5f, 0.5f);
        return player->GetCurrentState() == "right.anim";
    }));
    EXPECT_FLOAT_EQ(PanelX(view), 60);
    player->CGProgress("ignored", 0, 2.5f);
    EXPECT_FLOAT_EQ(PanelX(view), 60);

    // Shown again, the same state keeps the values of the last sample.
    player->CGHide();
    player->CGShow("right.anim", 0);
    EXPECT_FLOAT_EQ(PanelX(view), 60);

    player->CGHide();
    player->CGShow("left.anim", 0.25f);
    ASSERT_TRUE(ui.Await([&] {
        player->CGProgress("left.anim", 0.25f, 0.25f);
        return player->GetCurrentState() == "left.anim";
    }));
    EXPECT_FLOAT_EQ(PanelX(view), -35);

    // Back to the first state, whose clip runtime is kept.
    player->PlayState("right.anim", 1);
    EXPECT_FLOAT_EQ(PanelX(view), 110);
}

}  // namespace
}  // namespace skiff
