/*
 * Boots a whole game with profiling switched on and lets window tests find nodes, read their text
 * and click buttons. Lookups start at the window's host object and continue through its node tree,
 * and the button helpers build on them, so a test calls Boot before the rest. Positions come out
 * in screen coordinates of the canvas's base view camera, in the form Click takes.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/game_root.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/window/profile_window.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "support/game/game.h"
#include "support/input.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"

namespace skiff::test {

inline constexpr Vector2Int kScreen = {1280, 720};
inline constexpr std::string_view kWindow = "GameRoot/UILayer/ProfileWindow";

/// The real client with profiling switched on, and scripts that name the report files.
class ProfileWindowTest : public ::testing::Test {
protected:
    // The settings are static and outlive the fixture. The body runs before the game member is
    // destroyed.
    ~ProfileWindowTest() override { WebGLProfiles::ForgetSettings(); }

    void Boot(std::string_view script = "") {
        WebGLProfiles::ForgetSettings();
        game.Set("useProfile", "true");
        // The test's script is appended after the base one, so it may define GetLuaProfileName
        // again: in Lua the later definition wins.
        game.Write(Game::kEntryScript, std::string(R"(
            function GetLuaProfileName() return "probe" end
        )") + std::string(script));
        game.Boot();
        StepFrames(2);
    }

    RGUINode* Node(std::string_view path) const {
        // Inactive objects are not found by path, but their nodes are.
        host::GameObject* object = host::GameObject::Find(kWindow);
        // Null here means that the window object itself was not found, and callers then get null
        // for each path.
        RGUINode* window = object ? RGUINodeTree::GetNodeInGo(object) : nullptr;
        return window ? window->FindChildNodeByPath(path) : nullptr;
    }
    std::string TextOf(std::string_view path) const {
        RGUINode* node = Node(path);
        const RGUIText* text =
            node ? static_cast<RGUIText*>(node->GetComInChildrenNodes(ComType::Text, true, true, true)) : nullptr;
        return text ? text->GetText() : "<none>";
    }
    Vector2 PointOf(std::string_view path) const { return CentreOf(Node(path)); }
    static Vector2 CentreOf(const RGUINode* node) {
        // Takes the centre from the rect and not from the pivot: with min (0, -20) and size (100,
        // 40) the local point is (50, 0).
        const Rect rect = node->rectTransform->GetRect();
        const Vector3 world = node->transform->TransformPoint(Vector3(rect.GetMin() + rect.GetSize() * 0.5f));
        return RGUICanvas::baseViewCamera->WorldToScreenPoint(world).XY();
    }
    /// The buttons that the window made, in the panel's order.
    std::vector<RGUINode*> Buttons() const {
        std::vector<RGUINode*> buttons;
        for (RGUINode* child = Node("BackGround/Panel")->firstChild; child; child = child->nextBrother) {
            // Tests the child's own active flag, not its parents', and leaves out the report
            // button by name.
            if (child->GetGameObject()->GetActiveSelf() && child->transform->GetName() != "GenerateReportsBtn")
                buttons.push_back(child);
        }
        return buttons;
    }
    static std::string LabelOf(const RGUINode* button) {
        const RGUIText* text = static_cast<RGUIText*>(button->GetComInChildrenNodes(ComType::Text, true, true, true));
        return text ? text->GetText() : "<none>";
    }
    /// The shown button of the panel with this label, or null.
    RGUINode* ButtonLabelled(std::string_view label) const {
        // When two buttons share a label, the first in panel order wins.
        for (RGUINode* button : Buttons()) {
            if (LabelOf(button) == label) return button;
        }
        return nullptr;
    }
    /// A real click on the shown button with this label; false if there is none.
    bool ClickLabelled(std::string_view label) const {
        RGUINode* button = ButtonLabelled(label);
        if (button) Click(CentreOf(button));
        return button != nullptr;
    }
    ProfileWindow& Window() { return game.GetRoot().GetProfileWindow(); }
    std::string Console() const { return TextOf("BackGround/bg/ConsoleTxt"); }

    Game game{kScreen};
};

}  // namespace skiff::test
