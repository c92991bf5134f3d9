// The framework's shells with empty pointer or drag handlers, on the objects of a host template: each takes from its
// parent the events that its handlers name, and lets the rest through.

#include <gmock/gmock.h>

#include "assets/instance_pools.h"
#include "host/input/event_system.h"
#include "host/input/raycaster.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/object_engine.h"
#include "support/game/game.h"
#include "support/input.h"

namespace skiff::test {
namespace {

using host::UiEventKind;

/// Writes down every pointer and drag event that reaches it.
class Parent final : public host::Behaviour,
                     public host::PointerClickHandler,
                     public host::PointerDownHandler,
                     public host::PointerUpHandler,
                     public host::BeginDragHandler,
                     public host::DragHandler,
                     public host::EndDragHandler {
public:
    void OnPointerClick(host::PointerEvent&) override { Hear(UiEventKind::PointerClick); }
    void OnPointerDown(host::PointerEvent&) override { Hear(UiEventKind::PointerDown); }
    void OnPointerUp(host::PointerEvent&) override { Hear(UiEventKind::PointerUp); }
    void OnBeginDrag(host::PointerEvent&) override { Hear(UiEventKind::BeginDrag); }
    void OnDrag(host::PointerEvent&) override { Hear(UiEventKind::Drag); }
    void OnEndDrag(host::PointerEvent&) override { Hear(UiEventKind::EndDrag); }

    /// The kinds' names, each followed by a space.
    std::string heard;

private:
    void Hear(UiEventKind kind) { heard += Format("{0} ", EnumName(kind)); }
};

struct ShellCase {
    std::string_view name;
    std::vector<UiEventKind> takes;
};

constexpr UiEventKind kClick = UiEventKind::PointerClick, kDown = UiEventKind::PointerDown,
                      kUp = UiEventKind::PointerUp, kBeginDrag = UiEventKind::BeginDrag,
                      kEndDrag = UiEventKind::EndDrag;

const ShellCase kShells[] = {
    {"UIEventBindClick", {kClick}},
    {"UIEventBindPressDown", {kDown}},
    {"UIEventBindPressUp", {kUp}},
    {"UIEventBindTouch", {kDown, kUp}},
    {"ClickSound", {kClick}},
    {"ButtonClickScale", {kDown, kUp}},
    {"ButtonClickSound", {kClick}},
    {"EmojiTextSpace.EmojiText", {kClick, kDown, kUp}},
    {"PassPointerClickEvent", {kClick}},
    {"PassPointerDownEvent", {kDown}},
    {"PassPointerUpEvent", {kUp}},
    {"ListView", {kBeginDrag, kEndDrag}},
    {"GridView", {kBeginDrag, kEndDrag}},
    {"LinearView", {kBeginDrag, kEndDrag}},
    {"PageView", {kBeginDrag, kEndDrag}},
    {"ListViewPageScroll", {kBeginDrag, kEndDrag}},
    {"LoopScrollView", {kBeginDrag, kEndDrag}},
    {"PageViewSimpleDelegate", {kEndDrag}},
    // Shells without handlers.
    {"UIEventBind", {}},
    {"UIEventBindSlider", {}},
    {"PassEvent", {}},
    {"ListViewCell", {}},
};

/// A child of the root for each shell, named for it.
std::string ShellTemplate() {
    std::string children;
    for (const ShellCase& shell : kShells) {
        children += Format(R"({0}{{"name": "{1}", "components": [{{"type": "{1}"}}]}})", children.empty() ? "" : ",",
                           shell.name);
    }
    return Format(R"({{"children": [{0}]}})", children);
}

/// Puts one object under every pointer, above all else.
class Under final : public host::Raycaster {
public:
    explicit Under(host::GameObject& object) : object(&object) { host::EventSystem::AddRaycaster(*this); }

    bool IsActiveAndEnabled() const override { return true; }
    void Raycast(const host::PointerEvent&, std::vector<host::RaycastHit>& hits) override {
        hits.push_back({.gameObject = object});
    }
    int GetSortOrderPriority() const override { return kIntMax; }
    Ref<host::Camera> GetEventCamera() const override { return nullptr; }

private:
    Ref<host::GameObject> object;
};

class EventShells : public testing::Test {
protected:
    void SetUp() override {
        game.Write("assets/props/shells.object.json", ShellTemplate());
        game.Boot();
        // Made as a game without the object engine makes it, then heard with the engine open.
        GameObjects::OnGameStop();
        RGUIEngine::isOpen = false;
        GameObjects::Initialize();
        GameObjects::Create(
            "props", "shells.prefab", false, [&](int, host::GameObject* go) { root = go; }, LoadPriority::Normal,
            nullptr);
        RGUIEngine::isOpen = true;
        ASSERT_TRUE(game.Await([&] { return static_cast<bool>(root); }));
        parent = root->AddComponent<Parent>();
    }

    host::GameObject& Child(std::string_view name) { return *root->GetTransform()->Find(name)->GetGameObject(); }

    Game game;
    Ref<host::GameObject> root;
    Parent* parent = nullptr;
};

// Each kind goes where a hit on the child sends it: to the nearest object upwards that listens.
TEST_F(EventShells, TakeTheEventsOfTheirHandlersFromTheParentAndLetTheOthersPass) {
    for (const ShellCase& shell : kShells) {
        for (const UiEventKind kind : {kClick, kDown, kUp, kBeginDrag, kEndDrag}) {
            parent->heard.clear();
            const Ref<host::PointerEvent> event = MakeRef<host::PointerEvent>();
            host::EventSystem::Execute(host::EventSystem::FindHandlerObject(&Child(shell.name), kind), kind, *event);
            const bool isTaken = std::ranges::count(shell.takes, kind) > 0;
            EXPECT_EQ(parent->heard, isTaken ? "" : Format("{0} ", EnumName(kind))) << shell.name;
        }
    }
}

TEST_F(EventShells, ARealClickOnAShellReachesTheParentOnlyInTheKindsThatTheShellHasNoHandlerFor) {
    {
        const Under under(Child("EmojiTextSpace.EmojiText"));
        Click({40, 40});
        EXPECT_EQ(parent->heard, "");
    }
    {
        const Under under(Child("ButtonClickScale"));
        Click({40, 40});
        EXPECT_EQ(parent->heard, "PointerClick ");
    }
    // Switched off, a shell hears nothing, and its parent everything.
    parent->heard.clear();
    {
        host::GameObject& shell = Child("ButtonClickSound");
        for (const Ref<host::Component>& component : shell.GetComponents()) {
            if (auto* behaviour = dynamic_cast<host::Behaviour*>(component.Get())) behaviour->SetEnabled(false);
        }
        const Under under(shell);
        Click({40, 40});
        EXPECT_EQ(parent->heard, "PointerDown PointerUp PointerClick ");
    }
}

}  // namespace
}  // namespace skiff::test
