/*
 * Checks what a press sets off: the click that an overlay passes to the node below it, and the
 * effect that appears where the pointer goes down. The tests build a small view from JSON, send
 * mouse or touch input at points worked out from that view, and read the result from a script
 * counter, a receiver, the child count or a pixel. The effect tests write their three template
 * files before they show the view and press.
 */
#include <gmock/gmock.h>

#include "host/input/handlers.h"
#include "host/scene/game_object.h"
#include "object/com_kinds.h"
#include "object/entity.h"
#include "platform/bridge.h"
#include "support/game/ui.h"
#include "support/kept_values.h"
#include "world/animation/animator/animator.h"
#include "world/animation/animator/animator_runtime.h"

namespace skiff {
namespace {

using namespace test;

TEST(PassClick, ReachesTheButtonBelowAsSubmitAndClickButNotThroughASecondOverlay) {
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "Ok", "Image": {}, "Button": {}},
        {"name": "Lower", "Image": {}, "PassPointerClickEvent": {}},
        {"name": "Upper", "Image": {}, "PassPointerClickEvent": {}}]})");
    ASSERT_EQ(ui.Run("clicks = 0 Find('Ok', 'Button'):AddClickListener(function() clicks = clicks + 1 end)"), "");
    const auto clickAndCount = [&] {
        Click(ui.PointOf("Ok"));
        return ui.Eval("clicks");
    };

    // Later children lie on top, so `Upper` gets the click and passes it to `Lower`, which does
    // not pass it on again: the button hears nothing.
    EXPECT_EQ(clickAndCount(), "0");
    ui.Find("Upper")->SetGoActive(false);
    StepFrames(2);
    // With `Upper` hidden, `Lower` passes the click straight to the button, which runs its
    // listener once for the submit and once for the click. The counter is never reset, so the next
    // click makes it 4.
    EXPECT_EQ(clickAndCount(), "2");
    EXPECT_EQ(clickAndCount(), "4");
}

/// A receiver whose click handler fails each time.
struct FailingReceiver final : RGUICom, host::PointerClickHandler {
    void OnPointerClick(host::PointerEvent&) override {
        // Counted before the throw, so that the test also sees the calls that fail.
        ++clicks;
        throw std::runtime_error("the receiver fails");
    }
    int clicks = 0;
};

TEST(PassClick, AReceiverThatFailsDoesNotStopTheClicksAfterIt) {
    // The kind has to be replaced before the component is made, as the cast below relies on
    // getting a `FailingReceiver`. Declared ahead of `ui`, it is also destroyed after it.
    const auto failing = ComKinds::Replace(Kind<FailingReceiver>(ComType::Shadow));
    Ui ui;
    ui.Show(R"({"children": [
        {"name": "Below", "Image": {}},
        {"name": "Overlay", "Image": {}, "PassPointerClickEvent": {}}]})");
    const auto* receiver = static_cast<FailingReceiver*>(ui.Find("Below")->GetOrAddCom(ComType::Shadow));
    for (int click = 1; click <= 3; ++click) {
        Click(ui.PointOf("Below"));
        EXPECT_EQ(receiver->clicks, click);
    }
}

TEST(ClickEffect, TemplatesTakeTurnsAtThePointerOneAtATime) {
    const Color32 colors[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const std::string_view names[] = {"#ff0000", "#00ff00", "#0000ff"};
    Ui ui;
    for (int i = 0; i < 3; ++i) {
        // The files count from 1 and the colours from 0: `clickeffect1` is red.
        ui.Write(Format("assets/misc/clickeffect/clickeffect{0}.prefab.json", i + 1),
                 Format(R"({{"RectTransform": {{"sizeDelta": [10, 10]}},
                     "Image": {{"color": "{0}", "raycastTarget": false}}}})",
                        names[i]));
    }
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 100]}, "Image": {"color": "#000000"}, "children": [
        {"name": "Effects", "RectTransform": {"anchoredPosition": [40, 30]}, "UIMouseClick": {}}]})");
    // Presses are 30 apart and an effect is 10 wide, so a colour found at one press's point cannot
    // come from its neighbour's effect.
    const auto pointOf = [&](int press) { return ui.ToScreen({-80.0f + 30 * press, -20}); };
    // The templates repeat after three, so press 4 shows colour 4 % 3 = 1, green. The single child
    // shows that the effect before it is gone.
    const auto awaitEffect = [&](int press) {
        ASSERT_TRUE(ui.Await([&] { return testing::Value(ui.ColorAt(pointOf(press)), IsColor(colors[press % 3])); }));
        EXPECT_EQ(ui.Find("Effects")->GetTransformChildCount(), 1);
    };

    // The second press comes while the first effect is still loading.
    Click(pointOf(0));
    for (int press = 1; press < 5; ++press) {
        Click(pointOf(press));
        awaitEffect(press);
    }

    // Outside the 200 by 100 view: the effect of press 4 stays, and no other joins it.
    Click(ui.ToScreen({140, 100}));
    StepFrames(5);
    awaitEffect(4);

    // The effect comes while the finger is still down.
    Finger(0, pointOf(5), host::TouchPhase::Began);
    awaitEffect(5);
    Finger(0, pointOf(5), host::TouchPhase::Ended);

    // Where the page gives the touches, a press is its own first touch beginning, over what the host's touch is on.
    const KeptValues keep(WebGLBridge::isUseWebGLTouch, WebGLBridge::GetWebGLTouchCount,
                          WebGLBridge::GetWebGLGetTouchPhase);
    WebGLBridge::isUseWebGLTouch = true;
    host::TouchPhase pagePhase = host::TouchPhase::Stationary;
    WebGLBridge::GetWebGLTouchCount = [] { return 1; };
    WebGLBridge::GetWebGLGetTouchPhase = [&](int) { return pagePhase; };
    // The page reports a touch that is merely resting, so the host's new touch starts nothing and
    // effect 5 stays.
    Finger(0, pointOf(6), host::TouchPhase::Began);
    Finger(0, pointOf(6), host::TouchPhase::Ended);
    StepFrames(5);
    awaitEffect(5);
    pagePhase = host::TouchPhase::Began;
    Finger(0, pointOf(6), host::TouchPhase::Began);
    // Left at `Began`, the page would go on reporting a new touch throughout the wait.
    pagePhase = host::TouchPhase::Stationary;
    awaitEffect(6);
}

TEST(ClickEffect, AnEffectGoesWhenItsAnimationSaysExit) {
    Ui ui;
    ui.Write("assets/anims/ui/burst.anim.json", R"({"curves": []})");
    ui.Write("assets/anims/ui/burst.controller.json", R"({"layers": [{"name": "Base", "defaultState": "A",
        "states": [{"name": "A", "clip": "anims/ui/burst.anim"}]}]})");
    // All three templates get the animator, so it does not matter whose turn a press falls on.
    for (int i = 1; i <= 3; ++i) {
        ui.Write(Format("assets/misc/clickeffect/clickeffect{0}.prefab.json", i),
                 R"({"RectTransform": {}, "Animator": {"controller": "anims/ui/burst.controller"}})");
    }
    ui.Show(R"({"RectTransform": {"sizeDelta": [200, 100]}, "Image": {"color": "#000000"}, "children": [
        {"name": "Effects", "UIMouseClick": {}}]})");
    RGUINode& effects = *ui.Find("Effects");
    // Null unless there is exactly one effect, so a caller never picks between an old one and a
    // new one.
    const auto effect = [&]() -> RGUIAnimator* {
        if (effects.GetTransformChildCount() != 1) return nullptr;
        const RGUIEntity* entity = RGUIEntity::Of(effects.transform->GetChild(0)->GetGameObject());
        return entity ? entity->GetCom<RGUIAnimator>() : nullptr;
    };
    const auto press = [&] {
        Click(ui.PointOf(""));
        return ui.Await([&] { return effect() != nullptr; });
    };
    // The clip has no curves and no events, so the test raises `exit` itself.
    const auto sayExit = [&] {
        RGUIAnimatorRuntime* animation = effect()->GetRuntime();
        ASSERT_NE(animation, nullptr);
        animation->DispatchEvent("exit", "");
    };
    ASSERT_TRUE(press());
    sayExit();
    StepFrames(1);
    EXPECT_EQ(effects.GetTransformChildCount(), 0);
    // The next press has nothing to take away: its own effect stays, and the one after replaces it.
    ASSERT_TRUE(press());
    ASSERT_TRUE(press());
    sayExit();
    StepFrames(1);
    EXPECT_EQ(effects.GetTransformChildCount(), 0);
}

}  // namespace
}  // namespace skiff
