/*
 * Shows a view whose attach component loads two clips into a legacy animation, and follows it from
 * hidden renderers to playback. Clip files are written first, the view is shown, loading is
 * awaited, and after that the x position of "Panel" tells which clip runs and how far it has come.
 * The two clips slide in opposite directions, so their positions cannot be confused.
 */
#include <gmock/gmock.h>

#include "object/entity.h"
#include "render/components/renderer.h"
#include "support/game/ui.h"
#include "ui/canvas/rect_transform.h"
#include "world/animation/legacy/animation.h"
#include "world/animation/legacy/animation_attach.h"

namespace skiff {
namespace {

using namespace test;

/// Moves "Panel" along x from `from` to `to` over a second, held at both ends.
std::string SlideClip(float from, float to) {
    return Format(R"({{"wrapMode": "ClampForever", "curves": [{{"path": "Panel", "component": "Orrin_RectTransform",
        "property": "m_AnchoredPosition_x", "keys": [[0, {0}], [1, {1}]]}}]}})",
                  from, to);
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

// The states checked before the wait hold only while a clip is still on its way, so they have to
// be read directly after the view is shown.
TEST(AnimationAttaches, HideTheRenderersUntilEveryClipIsInThenPlayTheDefaultAndPlayAgainWhenEnabled) {
    Ui ui;
    ui.Write("assets/anims/ui_anim/pop.anim.json", SlideClip(10, 110));
    ui.Write("assets/anims/other/slide.anim.json", SlideClip(-10, -110));
    RGUINode* root = ui.Show(kView);
    auto* attach = root->GetCom<RGUIAnimationAttach>();
    ASSERT_NE(attach, nullptr);
    auto* renderer = ui.Find("Model")->entity->TryGetRendererCom<RGUIRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(attach->GetLoadClipCount(), 2);
    // The priority follows the clip's bundle: "pop" from ui_anim loads synchronously, "slide" from
    // the other bundle in the normal queue.
    EXPECT_EQ(attach->GetLoadPriority(0), LoadPriority::Sync);
    EXPECT_EQ(attach->GetLoadPriority(1), LoadPriority::Normal);
    EXPECT_TRUE(renderer->GetForceRenderingOff());

    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == AnimationAttachLoadState::Loaded; }));
    EXPECT_FALSE(renderer->GetForceRenderingOff());
    const auto panelX = [&] { return ui.Find("Animated/Panel")->rectTransform->GetAnchoredPosition().x; };
    // Played from its first frame, by the name that the attach gave it.
    EXPECT_FLOAT_EQ(panelX(), 10);
    StepSeconds(1.5);
    EXPECT_FLOAT_EQ(panelX(), 110);

    // The script plays the second clip by the name the attach gave it, not by its file name.
    ASSERT_EQ(ui.Run("Find('Animated', 'Animation'):Play('slide')"), "");
    StepSeconds(1.5);
    EXPECT_FLOAT_EQ(panelX(), -110);

    root->SetGoActive(false);
    root->SetGoActive(true);
    // The panel stood at -110 from "slide". Enabling the view plays the default clip from its
    // start, and 10 is its first key.
    EXPECT_FLOAT_EQ(panelX(), 10);
}

}  // namespace
}  // namespace skiff
