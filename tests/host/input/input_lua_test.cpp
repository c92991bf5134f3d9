/*
 * Checks what a Lua script sees of the input: pointer events, gestures, key states and the event
 * system's own functions. A first script installs listeners, the C++ side then makes clicks and a
 * key press, and a second script in the same `lua::State` examines what the first one stored in
 * globals.
 */
#include <gtest/gtest.h>

#include "host/input/event_system.h"
#include "host/lua/stack.h"
#include "host/scene/game_object.h"
#include "support/input.h"
#include "support/script.h"

namespace skiff {

void BindMath(lua::State&);
void BindScene(lua::State&);
void BindInput(lua::State&);

namespace host {
namespace {

/// Covers the screen, and hands its clicks to the script.
struct ScriptedPanel : Behaviour, Raycaster, PointerClickHandler {
    bool IsActiveAndEnabled() const override { return true; }
    Ref<Camera> GetEventCamera() const override { return {}; }
    // Ignores the position, so each pointer hits the panel wherever it is.
    void Raycast(const PointerEvent&, std::vector<RaycastHit>& hits) override {
        hits.emplace_back().gameObject = GetGameObject();
    }
    void OnPointerClick(PointerEvent& event) override { onClick(event); }

    lua::Callback<void, UiEvent&> onClick;
};

TEST(InputLuaTest, AScriptSeesTheLivePointerGesturesAndKeys) {
    lua::State state;
    for (const auto bind : {BindMath, BindScene, BindInput}) bind(state);
    // `RunLua` gives back the error text, so comparing it with "" is how a failed Lua `assert`
    // reaches the test. This script has to run before `OnClick` is looked up below.
    ASSERT_EQ(test::RunLua(state, R"(
        clicks = {}
        function OnClick(event) clicks[#clicks + 1] = event end
        Gestures.onSimpleTap:AddListener(function(gesture) tap = gesture end)
    )"),
              "");
    auto* panel = GameObject::Create("panel")->AddComponent<ScriptedPanel>();
    panel->onClick = {state.GetGlobal("OnClick").AsFunction()};
    EventSystem::AddRaycaster(*panel);

    test::Click({10, 20});
    test::Click({30, 40});
    test::PressKey(KeyCode::F5);
    // Both clicks handed over the same event object, so even `clicks[1]` shows the second click,
    // at (30, 40). `Execute` adds a third entry, which must be the very event the script made.
    EXPECT_EQ(test::RunLua(state, R"(
        local Events = OrvelEngine.EventSystems
        local click = clicks[1]
        assert(rawequal(click, clicks[2]) and click.button == Events.PointerButton.Left and click.pressCamera == nil)
        assert(click.pressPosition == Vector2.New(30, 40) and tap.position == click.position)
        assert(OrvelEngine.Input.GetKeyDown(OrvelEngine.KeyCode.F5) and not OrvelEngine.Input.GetMouseButton(99))
        assert(Events.EventSystem.IsPointerOverGameObject())

        local own = Events.PointerEvent.New()
        local hit = Events.EventSystem.RaycastAll(own)[1]
        assert(hit.gameObject == click.currentHit.gameObject)
        assert(Events.EventSystem.Execute(hit.gameObject, Events.UiEventKind.PointerClick, own) and clicks[3] == own)
    )"),
              "");
}

}  // namespace
}  // namespace host
}  // namespace skiff
