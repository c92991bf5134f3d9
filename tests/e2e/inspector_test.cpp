// The entity editor over a game with components of every kind.

#include <gmock/gmock.h>

#include <map>

#include "devtools/inspector/debug_window.h"
#include "devtools/inspector/entity_editor.h"
#include "devtools/inspector/object_inspector.h"
#include "e2e/varied_content.h"
#include "host/gui/gui.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/com_type.h"
#include "object/node_tree.h"
#include "support/game/game.h"

namespace skiff::test {
namespace {

using host::GuiItemKind;

// Tall enough for the entity section and every header of a node.
constexpr Vector2Int kScreen{1280, 3200};

/// Panels named otherwise than the kind whose header they draw, and headers named otherwise than their panel.
const std::map<std::string_view, std::string_view> kPanelOfKind = {
    {"UITextExpand", "TextExpand"},           {"UITextSpacing", "TextSpacing"},    {"UIOverrideOrder", "OverrideOrder"},
    {"AttachTransform", "UIAttachTransform"}, {"UIBlockRPolygon", "BlockPolygon"}, {"MeshRenderer", "Renderer"}};

/// The panel of a kind or of a header; the node tree's own headers carry the engine's class prefix.
std::optional<RGUIEntityPanel> PanelOf(std::string_view name) {
    if (name.starts_with("RGUI")) name.remove_prefix(4);
    const auto alias = kPanelOfKind.find(name);
    return ParseEnum<RGUIEntityPanel>(alias != kPanelOfKind.end() ? alias->second : name);
}

/// The entity editor's headers that the last pass drew, from its node section on: a foldout's icon, as large as its
/// picture, then its text. The object inspector's own sections come before it.
std::vector<std::string> EditorHeaders() {
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    std::vector<std::string> headers;
    for (std::size_t i = 1; i < record.size(); ++i) {
        if (record[i].kind == GuiItemKind::Label && record[i - 1].kind == GuiItemKind::Toggle &&
            record[i - 1].rect.width <= 30) {
            if (!headers.empty() || record[i].label == "Node") headers.push_back(record[i].label);
        }
    }
    return headers;
}

TEST(VariedContent, TheEntityEditorDrawsAHeaderForEachKindANodeCarriesInTheFixedOrder) {
    Game game(kScreen);
    WriteVariedContent(game);
    game.Boot();
    ASSERT_TRUE(game.Await([&] { return game.Eval("pending") == "0"; }));
    ASSERT_EQ(game.Run("LuaCall.SetIsOpenDebug(true)"), "");
    StepFrames();
    RGUIRuntimeDebugWindow* window = RGUIRuntimeDebugWindow::GetInstance();
    ASSERT_NE(window, nullptr);
    window->ShowWindow();

    // One instance of the view, whose children each carry one kind (and the company some need).
    const RGUINode* view = nullptr;
    for (host::Transform* child = host::GameObject::Find("GameRoot/UILayer")->GetTransform()->GetFirstChild();
         child && !view; child = child->GetNextSibling()) {
        const RGUINode* node = RGUINodeTree::GetNodeInGo(child->GetGameObject());
        if (node && child->Find(EnumName(ComType::Text))) view = node;
    }
    ASSERT_NE(view, nullptr);

    std::vector<std::string> withoutHeader;
    int shown = 0;
    for (const host::Transform* child = view->transform->GetFirstChild(); child; child = child->GetNextSibling()) {
        const std::string& kind = child->GetGameObject()->GetName();
        SCOPED_TRACE(kind);
        window->ShowInspector(child->GetGameObject());
        StepFrames(2);
        const std::vector<std::string> headers = EditorHeaders();
        // The node section comes first, then the panels in the order of their flags.
        ASSERT_FALSE(headers.empty()) << "no node section";
        int last = -1;
        for (const std::string& header : headers) {
            const std::optional<RGUIEntityPanel> panel = PanelOf(header);
            if (!panel) continue;
            EXPECT_GT(ToUnderlying(*panel), last) << header << " out of order";
            last = ToUnderlying(*panel);
        }
        if (!PanelOf(kind)) continue;
        ++shown;
        const std::string panelName = EnumName(*PanelOf(kind));
        const bool hasOwn = std::ranges::any_of(headers, [&](const std::string& header) {
            return header == kind || header == panelName || PanelOf(header) == PanelOf(kind);
        });
        if (!hasOwn) withoutHeader.push_back(kind);
    }
    // Every kind whose panel exists draws its header on the node that carries it.
    EXPECT_THAT(withoutHeader, testing::IsEmpty());
    EXPECT_GT(shown, 100);
}

}  // namespace
}  // namespace skiff::test
