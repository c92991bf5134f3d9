/*
 * Drives the runtime debug window and its field rows the way a user would, then reads back what
 * was drawn. A test builds a scene or a set of rows, steps frames, looks an item up in the GUI's
 * record by kind and label, clicks its middle and steps again before checking. One fixture opens
 * the real window through Lua and its button; the other draws chosen fields in a full-screen area
 * from a GUI pass callback. The window, skin, indent level, hidden input field and keyboard hook
 * are shared between tests, so a test that changes the hook clears it again.
 */
#include "devtools/inspector/debug_window.h"

#include <gmock/gmock.h>

#include "core/player_prefs_hooks.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/hierarchy.h"
#include "devtools/inspector/object_inspector.h"
#include "host/base/files.h"
#include "host/bundle/resources.h"
#include "host/gfx/render_state.h"
#include "host/input/event_system.h"
#include "host/math/curve.h"
#include "host/math/gradient.h"
#include "host/render/renderer.h"
#include "host/scene/scene.h"
#include "object/entity.h"
#include "object/object_engine.h"
#include "pack/byte_writer.h"
#include "pack/formats.h"
#include "platform/bridge.h"
#include "support/game/ui.h"
#include "support/input.h"
#include "support/temp_folder.h"
#include "ui/widgets/input/input_field.h"

namespace skiff {
namespace {

using namespace test;
using testing::ElementsAre;
using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;
using DisplayType = RGUIRuntimeDebugWindow::DisplayType;

// The height is also what turns the GUI's top-down coordinates into the pointer's bottom-up ones.
constexpr Vector2Int kScreen{1280, 720};

// A button over the whole stage, a text that brings the default font, and a tree of named objects.
constexpr std::string_view kView = R"({"RectTransform": {"stretch": true}, "children": [
    {"name": "Cover", "RectTransform": {"stretch": true}, "Image": {"color": "#203040"}, "Button": {}},
    {"name": "Caption", "RectTransform": {"sizeDelta": [200, 40]}, "Text": {"text": "港口", "fontSize": 20}},
    {"name": "Harbour", "RectTransform": {"sizeDelta": [10, 10]}, "children": [
        {"name": "Quay", "RectTransform": {"sizeDelta": [10, 10]}, "children": [
            {"name": "OldLantern", "RectTransform": {"sizeDelta": [10, 10]}, "children": [
                {"name": "Wick", "RectTransform": {"sizeDelta": [10, 10]}}]}]},
        {"name": "", "RectTransform": {"sizeDelta": [10, 10]}},
        {"name": "Asleep", "active": false, "RectTransform": {"sizeDelta": [10, 10]}}]}]})";

// Returns the first recorded item with this kind and exact label, or null. The pointer refers to
// the GUI's own record, not to a copy, and a label drawn several times gives its earliest item.
const host::GuiItem* Find(host::GuiItemKind kind, std::string_view label) {
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        if (item.kind == kind && item.label == label) return &item;
    }
    return nullptr;
}

// Keeps the order of recording, which lets tests speak of the last label or compare a whole list
// of buttons.
std::vector<std::string> Labels(host::GuiItemKind kind) {
    std::vector<std::string> labels;
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        if (item.kind == kind) labels.push_back(item.label);
    }
    return labels;
}

/// The middle of a recorded element, as a pointer sees it: from the bottom-left.
Vector2 PointOf(const host::GuiItem& item) {
    // For a rect at (20, 200) of size 180 by 110, the middle is x = 110 and y = 720 - 255 = 465.
    return {item.rect.x + item.rect.width / 2, static_cast<float>(kScreen.y) - (item.rect.y + item.rect.height / 2)};
}

void ClickItem(host::GuiItemKind kind, std::string_view label) {
    const host::GuiItem* item = Find(kind, label);
    // A fatal assertion in a helper leaves the helper and not the test that called it, so a
    // missing item is reported here and the caller goes on.
    ASSERT_NE(item, nullptr) << label;
    Click(PointOf(*item));
    StepFrames(2);
}

/// The foldout arrow in front of a row.
void ClickArrowOf(std::string_view rowLabel) {
    const host::GuiItem* row = Find(host::GuiItemKind::Button, rowLabel);
    ASSERT_NE(row, nullptr) << rowLabel;
    const auto records = host::Gui::GetRecord();
    const host::GuiItem* arrow = nullptr;
    for (const host::GuiItem& item : records) {
        // The record is in drawing order and a row's arrow comes before its button, so the last
        // toggle met before the row is its arrow. A row without children has none, and the search
        // would then settle on an earlier row's arrow.
        if (&item == row) break;
        if (item.kind == host::GuiItemKind::Toggle) arrow = &item;
    }
    ASSERT_NE(arrow, nullptr);
    Click(PointOf(*arrow));
    StepFrames(2);
}

class DebugWindow : public testing::Test {
protected:
    void Open() {
        // Lua puts the closed face on screen first, and the button can be clicked only after
        // frames have recorded it. The test continues from the hierarchy view.
        ASSERT_EQ(ui.Run("LuaCall.SetIsOpenDebug(true)"), "");
        StepFrames(3);
        ClickItem(host::GuiItemKind::Button, "Open");
        ASSERT_EQ(RGUIRuntimeDebugWindow::GetInstance()->displayType, DisplayType::Hierarchy);
    }

    // The test framework builds a new fixture object for each test, so every test gets its own Ui.
    Ui ui{kScreen};
};

TEST_F(DebugWindow, OpensFromItsClosedFaceOverTheGameAndCloses) {
    ui.Show(kView);
    // The Lua counter shows whether a press reached the game's button beneath the window.
    ASSERT_EQ(ui.Run("clicks = 0; Find('Cover', 'Button'):AddClickListener(function() clicks = clicks + 1 end)"), "");
    // The preference has to be written before the settings are applied, because the warning
    // checked next depends on it.
    SRPPlayerPrefs::SetInt("open_debugrgui", 1);
    RGUIEngine::SetRguiSetting();
    EXPECT_EQ(ui.log.Count("[RGUIEngine] 注意！当前开启了RGUI Debug模式，将影响性能"), 1);
    ASSERT_EQ(ui.Run("LuaCall.SetIsOpenDebug(true)"), "");
    StepFrames(3);

    host::GameObject* object = host::GameObject::Find("/RGUIRuntimeDebug");
    ASSERT_NE(object, nullptr);
    int windows = 0;
    for (const Ref<host::Component>& component : object->GetComponents()) {
        // The comparison adds 1 for a component of the window's type and 0 for any other, so the
        // sum shows that applying the setting and then calling Lua left a single window.
        windows += dynamic_cast<RGUIRuntimeDebugWindow*>(component.Get()) != nullptr;
    }
    EXPECT_EQ(windows, 1);

    ui.Screenshot("inspector_closed");
    const host::GuiItem* window = Find(host::GuiItemKind::Window, "RGUI调试");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->rect, Rect(20, 200, 180, 110));
    EXPECT_EQ(Find(host::GuiItemKind::Button, "Open")->rect.height, 60);

    // The top 50 units drag it, and the press does not reach the game's button below.
    Drag({60, kScreen.y - 210.0f}, {160, kScreen.y - 260.0f}, 5);
    StepFrames(2);
    // In GUI coordinates the drag runs from (60, 210) to (160, 260). It starts 10 units below the
    // window's top edge and moves it by 100 and 50, from (20, 200) to (120, 250).
    EXPECT_EQ(RGUIRuntimeDebugWindow::GetInstance()->iconRect, Rect(120, 250, 180, 110));
    EXPECT_EQ(ui.Eval("clicks"), "0");

    ClickItem(host::GuiItemKind::Button, "Open");
    const host::Image open = ui.Screenshot("inspector_open");
    EXPECT_THAT(open.GetPixel(640, 300), IsColor({77, 77, 77}));
    EXPECT_THAT(open.GetPixel(640, kScreen.y - 5), IsColor({89, 89, 89}));
    const host::GuiItem* title = Find(host::GuiItemKind::Button, "RGUIRuntimeDebug(点击关闭)");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fontSize, 40);
    EXPECT_EQ(title->textColor, Color::White());
    const std::vector<std::string> labels = Labels(host::GuiItemKind::Label);
    // Checked fatally because the index below subtracts 2 from an unsigned size, which would wrap
    // on a shorter list.
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[labels.size() - 2], "底层版本号");
    EXPECT_EQ(labels.back(), RGUIRuntimeDebugWindow::scriptVersionTime);
    EXPECT_THAT(labels.back(), testing::HasSubstr("|"));

    // While it is open the game's button hears nothing; once the title has closed it, it does.
    Click({900, 300});
    StepFrames(2);
    EXPECT_EQ(ui.Eval("clicks"), "0");
    Click(PointOf(*title));
    StepFrames();
    EXPECT_EQ(Find(host::GuiItemKind::Label, "搜索"), nullptr);
    EXPECT_EQ(RGUIRuntimeDebugWindow::GetInstance()->displayType, DisplayType::Close);
    Click({900, 300});
    StepFrames(2);
    // The count of exactly 1 comes from the last click alone: neither the earlier click at the
    // same place nor the one that closed the window was passed on.
    EXPECT_EQ(ui.Eval("clicks"), "1");
}

TEST_F(DebugWindow, TheHierarchySearchesUnderCollapsedRowsAndOpensAnObject) {
    ui.Show(kView);
    // Loading a second scene adds the row that is looked for by the name "empty" below.
    ASSERT_TRUE(host::Scene::LoadBuiltin("empty"));
    StepFrames(2);
    Open();
    // Every scene row starts collapsed, the loaded one named as it was loaded; the last holds the window itself.
    const std::vector<std::string> first = Labels(host::GuiItemKind::Button);
    EXPECT_THAT(first, testing::IsSupersetOf({"empty", "Persistent", "Memory"}));
    // The window's own object sits under the Persistent row, so it is not drawn until that row's
    // arrow is clicked.
    EXPECT_EQ(Find(host::GuiItemKind::Button, "RGUIRuntimeDebug"), nullptr);
    ClickArrowOf("Persistent");
    EXPECT_NE(Find(host::GuiItemKind::Button, "RGUIRuntimeDebug"), nullptr);
    // A scene row's text does nothing.
    ClickItem(host::GuiItemKind::Button, "empty");
    EXPECT_EQ(RGUIRuntimeDebugWindow::GetInstance()->displayType, DisplayType::Hierarchy);

    // Typed with real keys, in other letter case: found at its own depth, its collapsed ancestors not drawn.
    const host::GuiItem* search = nullptr;
    // The loop has no break, so it ends with the last text field of the record.
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        if (item.kind == host::GuiItemKind::TextField) search = &item;
    }
    ASSERT_NE(search, nullptr);
    // The click gives the field the focus; without it the typed keys would not reach the search.
    Click(PointOf(*search));
    StepFrames();
    Type("lantern");
    StepFrames(2);
    EXPECT_EQ(RGUIRuntimeDebugWindow::GetInstance()->runtimeHierarchy->searchName, "lantern");
    const host::GuiItem* found = Find(host::GuiItemKind::Button, "OldLantern");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Find(host::GuiItemKind::Button, "Quay"), nullptr);
    // Neither the parent nor the child of the match contains the searched text, so a search lists
    // the matching object without its relatives.
    EXPECT_EQ(Find(host::GuiItemKind::Button, "Wick"), nullptr);
    const int depth = ui.Find("Harbour/Quay/OldLantern")->depth;
    EXPECT_GT(depth, 3);
    ui.Screenshot("inspector_search");

    // An inactive object is grey; with the search field left, the search can be changed from outside.
    ClickItem(host::GuiItemKind::Label, "搜索");
    RGUIRuntimeHierarchy& hierarchy = *RGUIRuntimeDebugWindow::GetInstance()->runtimeHierarchy;
    hierarchy.searchName = "sleep";
    StepFrames(2);
    ASSERT_NE(Find(host::GuiItemKind::Button, "Asleep"), nullptr);
    EXPECT_EQ(Find(host::GuiItemKind::Button, "Asleep")->textColor, Color(0.5f, 0.5f, 0.5f, 1));

    // An empty name shows "无", once every row above it is unfolded as its arrow would.
    hierarchy.searchName.clear();
    // In this dictionary false means unfolded, the opposite of the inspector's dictionary used
    // further down. Transforms are keyed by their instance id, and the loop climbs from Harbour
    // through every parent; entry 0 takes care of the row above them that is no transform.
    hierarchy.hierarchyFoldoutDict[0] = false;
    for (host::Transform* above = ui.Find("Harbour")->transform; above; above = above->GetParent()) {
        hierarchy.hierarchyFoldoutDict[above->GetInstanceId()] = false;
    }
    StepFrames(2);
    EXPECT_NE(Find(host::GuiItemKind::Button, "无"), nullptr);
    // Searching again brings back a list in which the lantern has a row to click, although its
    // ancestors below Harbour are still collapsed.
    hierarchy.searchName = "lantern";
    StepFrames(2);

    // A row opens the object: its transform with the rect's rows, and its entity one level further in.
    ClickItem(host::GuiItemKind::Button, "OldLantern");
    EXPECT_EQ(RGUIRuntimeDebugWindow::GetInstance()->displayType, DisplayType::SceneInpector);
    StepFrames();
    const std::vector<std::string> rows = Labels(host::GuiItemKind::Label);
    EXPECT_THAT(rows, testing::IsSupersetOf({"Transform", "sizeDelta", "anchorMin", "anchorMax", "RGUIEntity",
                                             "instanceId", "createFlag", "Node"}));
    const float transformRow = Find(host::GuiItemKind::Label, "activeSelf")->rect.x;
    const float entityRow = Find(host::GuiItemKind::Label, "instanceId")->rect.x;
    // One indent level is 30 units, so this difference says that the entity's rows lie exactly one
    // level inside the transform's.
    EXPECT_EQ(entityRow - transformRow, 30);
    ui.Screenshot("inspector_object");

    ClickItem(host::GuiItemKind::Button, "隐藏");
    EXPECT_FALSE(ui.Find("Harbour/Quay/OldLantern")->GetGameObject()->GetActiveSelf());
    // The button's text names what it will do next, so it changes as soon as the object is hidden.
    ASSERT_NE(Find(host::GuiItemKind::Button, "显示"), nullptr);
    // Unlike the way back to the hierarchy, a button of the usual height.
    EXPECT_LT(Find(host::GuiItemKind::Button, "显示")->rect.height,
              Find(host::GuiItemKind::Button, "返回Hierarchy")->rect.height);
    const auto activeSelf = std::ranges::find_if(host::Gui::GetRecord(),
                                                 [](const host::GuiItem& item) { return item.label == "activeSelf"; });
    ASSERT_NE(activeSelf, host::Gui::GetRecord().end());
    // A row's value is recorded right after its label, so the next item holds what activeSelf
    // shows.
    EXPECT_EQ(std::next(activeSelf)->label, "False");
}

TEST_F(DebugWindow, AChainOfTenThousandAndAHundredThousandRowsDrawWithoutExhaustingTheStack) {
    // Depth and width are tried separately: a walk that called itself for each level or each
    // sibling would need a stack as deep as these counts.
    constexpr int kDepth = 10'000;
    constexpr int kWidth = 100'000;
    ui.Show(kView);
    std::vector<host::Transform*> unfolded;
    host::Transform* link = host::GameObject::Create("Chain")->GetTransform();
    for (int depth = 0; depth < kDepth; ++depth) {
        // The link is stored before its child is made, so the list holds Chain and Link0 to
        // Link9998. Link9999 has no children and needs no entry.
        unfolded.push_back(link);
        link = host::GameObject::Create(Format("Link{0}", depth), link)->GetTransform();
    }
    host::Transform* wide = host::GameObject::Create("Wide")->GetTransform();
    unfolded.push_back(wide);
    // All leaves share one name, which is why they are counted at the end rather than looked up.
    for (int leaf = 0; leaf < kWidth; ++leaf) host::GameObject::Create("Leaf", wide);

    Open();
    RGUIRuntimeHierarchy& hierarchy = *RGUIRuntimeDebugWindow::GetInstance()->runtimeHierarchy;
    // The entries are set directly, as clicking ten thousand arrows would need frames for each of
    // them.
    hierarchy.hierarchyFoldoutDict[0] = false;
    for (host::Transform* transform : unfolded) hierarchy.hierarchyFoldoutDict[transform->GetInstanceId()] = false;
    StepFrames(2);
    ASSERT_NE(Find(host::GuiItemKind::Button, Format("Link{0}", kDepth - 1)), nullptr);
    // Each level 30 further in (the last link, without children, has a space where the others have an arrow).
    const host::GuiItem* lastFolded = Find(host::GuiItemKind::Button, Format("Link{0}", kDepth - 2));
    // Link0 is one level below Chain, so Link9998 is 9,999 levels below it and 299,970 units
    // further right. A float holds that whole number exactly, so the values can be compared for
    // equality.
    EXPECT_EQ(lastFolded->rect.x - Find(host::GuiItemKind::Button, "Chain")->rect.x, 30.0f * (kDepth - 1));
    EXPECT_EQ(std::ranges::count(Labels(host::GuiItemKind::Button), "Leaf"), kWidth);
}

TEST_F(DebugWindow, TheSkinComesBackWhateverThePassDoes) {
    ui.Show(kView);
    host::GuiSkin& skin = host::Gui::GetSkin();
    // The button size is set to an arbitrary value before the window draws, so finding it
    // afterwards proves that the window's own sizes did not stay in the skin.
    skin.button.fontSize = 17;
    skin.verticalScrollbar.fixedWidth = 11.75f;
    Open();
    EXPECT_EQ(skin.button.fontSize, 17);
    // The width comes back as a whole number, 11.75 as 11, while the font size is whole to begin
    // with and returns unchanged.
    EXPECT_EQ(skin.verticalScrollbar.fixedWidth, 11);
    EXPECT_FALSE(skin.font);

    // A keyboard hook that throws stands for a panel that fails half-way.
    WebGLBridge::ShowKeyboard = [](RGUIInputField*) { throw std::runtime_error("no keyboard here"); };
    // A frame has to be drawn with the hook in place before the search appears as a button instead
    // of a text field.
    StepFrames();
    const host::GuiItem* search = nullptr;
    // The button carries the current search text as its label, and nothing has been typed yet, so
    // it is found by its empty label.
    for (const host::GuiItem& item : host::Gui::GetRecord()) {
        if (item.kind == host::GuiItemKind::Button && item.label.empty()) search = &item;
    }
    ASSERT_NE(search, nullptr);
    Click(PointOf(*search));
    StepFrames(2);
    // The exception is caught and logged with its message, once for the click although two frames
    // were drawn.
    EXPECT_EQ(ui.log.Count("RGUIDebugGUI异常，no keyboard here"), 1);
    EXPECT_EQ(skin.button.fontSize, 17);
    EXPECT_FALSE(skin.font);
    // The hidden field was made for the entry, and the next frame draws whole.
    EXPECT_TRUE(EditorGUILayout::inputField);
    EXPECT_EQ(EditorGUILayout::inputField->GetGameObject()->GetName(), "RGUIRuntimeDebugInputField");
    EXPECT_NE(Find(host::GuiItemKind::Label, "底层版本号"), nullptr);
    // The hook is static and would go on throwing in later tests.
    WebGLBridge::ShowKeyboard = nullptr;
}

TEST_F(DebugWindow, TheObjectInspectorNamesRenderLayersAndListsTheMeshsVertices) {
    ui.Show(kView);
    Open();
    host::GameObject* object = host::GameObject::Create("Hull");
    const Ref<host::Mesh> mesh = MakeRef<host::Mesh>();
    // Two positions and no colours, so the inspector should list Pos0 and Pos1 and no Color0.
    const Vector3 positions[] = {{1, 2, 3}, {4, 5, 6}};
    mesh->SetVertices(positions);
    object->AddComponent<host::MeshFilter>()->SetSharedMesh(mesh.Get());
    auto* renderer = object->AddComponent<host::MeshRenderer>();
    // 0x205 is 517, or 512 + 4 + 1, with bits 0, 2 and 9 set. The rows should show the number
    // first and then three layer names in rising bit order.
    renderer->renderingLayerMask = 0x205;
    RGUIRuntimeInspector& inspector = *RGUIRuntimeDebugWindow::GetInstance()->runtimeInspector;
    RGUIRuntimeDebugWindow::GetInstance()->ShowInspector(object);
    // True means open in this dictionary. Both the renderer and its mesh have to be opened for
    // their rows to be drawn.
    inspector.inspectorFoldoutDict[renderer->GetInstanceId()] = true;
    inspector.inspectorFoldoutDict[mesh->GetInstanceId()] = true;
    StepFrames(2);

    std::vector<std::string> layerRows;
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    // Collects the item that follows each matching label. Stopping one short of the end keeps the
    // look at the next item inside the record.
    for (std::size_t i = 0; i + 1 < record.size(); ++i) {
        if (record[i].label == "renderingLayerMask") layerRows.push_back(record[i + 1].label);
    }
    EXPECT_THAT(layerRows, ElementsAre("517", "Default", "ShadowCaster", "ToonEdge"));
    const std::vector<std::string> labels = Labels(host::GuiItemKind::Label);
    EXPECT_THAT(labels, testing::IsSupersetOf({"MeshRenderer", "Mesh", "Pos0", "Pos1"}));
    EXPECT_EQ(std::ranges::count(labels, "Pos2"), 0);
    EXPECT_EQ(std::ranges::count(labels, "Color0"), 0);
    // The object is destroyed while the inspector still shows it, and the frames after that have
    // to cope with its absence.
    object->Destroy();
    StepFrames(2);
}

TEST_F(DebugWindow, TheIconsArePaintedFromTheBottomRow) {
    ui.Boot();
    // Four bytes make a pixel and alpha is the fourth. In a texture 25 wide, pixel (24, 0) has its
    // alpha at 24 * 4 + 3 = 99. Row 0 is the bottom one.
    const auto alpha = [](host::Texture2D& texture, int x, int y) {
        return texture.GetRawTextureData()[(static_cast<std::size_t>(y) * texture.GetWidth() + x) * 4 + 3];
    };
    host::Texture2D& foldout = *RGUIRuntimeTextures::GetFoldoutTexture();
    EXPECT_EQ(foldout.GetWidth(), 25);
    EXPECT_EQ(foldout.GetHeight(), 30);
    // The left column is opaque over the full height while the bottom right corner is clear, as in
    // a triangle that points right.
    for (int y = 0; y < 30; ++y) EXPECT_EQ(alpha(foldout, 0, y), 255) << y;
    EXPECT_EQ(alpha(foldout, 24, 0), 0);
    host::Texture2D& expand = *RGUIRuntimeTextures::GetExpandTexture();
    EXPECT_EQ(expand.GetWidth(), 30);
    EXPECT_EQ(expand.GetHeight(), 25);
    // This one points down: opaque in the middle of the bottom row and across the top row. The top
    // row starts at 1 and runs to 29, so pixel 0 stays clear, and the test holds the shape to
    // that.
    EXPECT_EQ(alpha(expand, 15, 0), 255);
    EXPECT_EQ(alpha(expand, 0, 0), 0);
    EXPECT_EQ(alpha(expand, 1, 24), 255);
    EXPECT_EQ(alpha(expand, 0, 24), 0);
    EXPECT_EQ(alpha(expand, 29, 24), 255);
}

TEST_F(DebugWindow, RowsAlternateTwoGreysInDrawingOrderAndGoOnFromOnePassToTheNext) {
    ui.Show(kView);
    Open();
    // The red channel of a row's flat grey background; each row's text is white and of size 20.
    const auto greyOf = [](std::string_view row) {
        const host::GuiItem* item = Find(host::GuiItemKind::Button, row);
        EXPECT_NE(item, nullptr) << row;
        // Fatal assertions need a function that returns nothing, so the lambda returns -1 instead.
        // That matches neither grey and makes the caller's comparison fail without following a
        // null pointer.
        if (!item || !item->background) return -1;
        EXPECT_EQ(item->fontSize, 20) << row;
        EXPECT_EQ(item->textColor, Color::White()) << row;
        return static_cast<int>(const_cast<host::Texture2D*>(item->background)->GetRawTextureData()[0]);
    };
    constexpr int kDark = 89;    // 0.35
    constexpr int kLight = 102;  // 0.4
    // The grey of the first pass depends on how many passes were drawn while the window opened, so
    // either alternation is accepted below.
    std::vector<int> memoryRows;
    for (int pass = 0; pass < 4; ++pass) {
        // The two scene rows take one grey each at every pass.
        EXPECT_EQ(greyOf("Main"), kDark);
        EXPECT_EQ(greyOf("Persistent"), kLight);
        memoryRows.push_back(greyOf("Memory"));
        StepFrames();
    }
    // The memory tree's one row takes the other grey at each pass: its count runs on.
    EXPECT_THAT(memoryRows,
                testing::AnyOf(ElementsAre(kDark, kLight, kDark, kLight), ElementsAre(kLight, kDark, kLight, kDark)));
}

TEST_F(DebugWindow, TheMemoryTreeOpensTheMemoryInspectorAndItsBackButtonReturns) {
    ui.Show(kView);
    Open();
    // The Memory row starts collapsed like the scene rows, so its children have no buttons until
    // the arrow is clicked.
    EXPECT_EQ(Find(host::GuiItemKind::Button, "GameObjects"), nullptr);
    ClickArrowOf("Memory");
    ClickItem(host::GuiItemKind::Button, "GameObjects");
    RGUIRuntimeDebugWindow& window = *RGUIRuntimeDebugWindow::GetInstance();
    EXPECT_EQ(window.displayType, DisplayType::MemoryInspector);
    EXPECT_EQ(window.runtimeMemoryInspector->currentSelectName, "GameObjects");
    // Only the back button is drawn, under the title.
    EXPECT_THAT(Labels(host::GuiItemKind::Button), ElementsAre("RGUIRuntimeDebug(点击关闭)", "返回Hierarchy"));
    ClickItem(host::GuiItemKind::Button, "返回Hierarchy");
    EXPECT_EQ(window.displayType, DisplayType::Hierarchy);
    // Closing forgets the selection.
    window.Close();
    EXPECT_EQ(window.runtimeMemoryInspector->currentSelectName, "");
}

TEST_F(DebugWindow, InitTakesTheActiveObjectOfItsNameWhereverItIs) {
    ui.Boot();
    host::GameObject* harbour = host::GameObject::Create("Harbour");
    // The object carries the window's name but sits under another one, and Init has to adopt it
    // instead of making a new one at the root.
    host::GameObject* nested = host::GameObject::Create(RGUIRuntimeDebugWindow::kObjectName, harbour->GetTransform());
    RGUIRuntimeDebugWindow* window = RGUIRuntimeDebugWindow::Init();
    EXPECT_EQ(window->GetGameObject(), nested);
    // A second call hands back the same window, so Init can be repeated.
    EXPECT_EQ(RGUIRuntimeDebugWindow::Init(), window);
    // Destroying the parent takes the nested object and its window along.
    harbour->Destroy();
    StepFrames();
    EXPECT_EQ(RGUIRuntimeDebugWindow::GetInstance(), nullptr) << "a destroyed window is not handed out";
}

TEST_F(DebugWindow, TheVersionNumberIsTheTextBeforeTheSeparator) {
    ui.Boot();
    const test::TempFolder folder;
    // Packs the text as the asset "version" in a bundle, points the resources at its folder and
    // runs Init, which reads the text from there. The order matters: the file must exist and the
    // folder be set before Init looks.
    const auto init = [&](std::string_view text) {
        const pack::HostAsset assets[] = {{"version", "text", pack::ToBytes(text)}};
        host::WriteFile(folder / "resources/version.bundle", pack::WriteHostBundle("", assets));
        host::Resources::SetFolder(folder.GetPath());
        RGUIRuntimeDebugWindow::Init();
    };
    // The starting value differs from the number in the text, so 1234 can have come only from
    // reading it.
    RGUIRuntimeDebugWindow::scriptVersion = 2;
    init("1234|2026-12-26 10:00");
    EXPECT_EQ(RGUIRuntimeDebugWindow::scriptVersion, 1234);
    EXPECT_EQ(RGUIRuntimeDebugWindow::scriptVersionTime, "1234|2026-12-26 10:00");
    // The part before the separator is no number, so the version stays at 1234, while the full
    // text is replaced all the same.
    init("dev|2026-12-27");
    EXPECT_EQ(RGUIRuntimeDebugWindow::scriptVersion, 1234);
    EXPECT_EQ(RGUIRuntimeDebugWindow::scriptVersionTime, "dev|2026-12-27");
    // The version is static, so the number read from the test's text would otherwise reach later
    // tests.
    RGUIRuntimeDebugWindow::scriptVersion = 2;
}

/// Fields drawn straight into an area of the GUI, to read their rows back.
class Fields : public testing::Test {
protected:
    // The callback usually captures locals of the test body by reference, and those are gone by
    // the time the fixture is destroyed. Clearing it here ensures that no later pass calls it.
    ~Fields() override { host::Gui::OnPass().Clear(); }

    void Draw(std::function<void()> rows) {
        // Removing the previous callback means that a second Draw replaces the rows instead of
        // adding to them.
        host::Gui::OnPass().Clear();
        host::Gui::OnPass().Add([rows = std::move(rows)] {
            // The area starts at the origin, so the recorded rects can be compared with absolute
            // positions.
            host::GuiLayout::BeginArea({0, 0, 1280, 720});
            rows();
            host::GuiLayout::EndArea();
        });
        // The rows are drawn again in every later pass too, for example while a click is handled,
        // so whatever they capture must live until the end of the test.
        StepFrames(2);
    }

    Ui ui{kScreen};
};

TEST_F(Fields, RowsAreIndentedAndDrawnOnlyInAnOpenGroup) {
    ui.Boot();
    int closed = 0, open = 0;
    int64_t big = 0;
    Draw([&] {
        // With the group shut, the field draws nothing and simply gives back its argument; the
        // checks on "closed" rely on both.
        EditorGUILayout::isFoldout = false;
        closed = EditorGUILayout::IntField("closed", 5);
        RGUIRuntimeDebugWindow::EditorGUI::indentLevel = 1;
        EditorGUILayout::BeginFoldoutHeaderGroup(true, "Header");
        open = EditorGUILayout::IntField("open", 7);
        // Five billion does not fit in 32 bits, so a narrowing on the way through the field would
        // show.
        big = EditorGUILayout::LongField("long", 5'000'000'000);
        EditorGUILayout::BoundsField("bounds", {});
        EditorGUILayout::EndFoldoutHeaderGroup();
        EditorGUILayout::BoundsField("shut", {});
        // The indent level is static and would carry over into the next pass and the next test.
        RGUIRuntimeDebugWindow::EditorGUI::indentLevel = 0;
    });
    EXPECT_EQ(closed, 5);
    EXPECT_EQ(Find(host::GuiItemKind::Label, "closed"), nullptr);
    EXPECT_EQ(open, 7);
    EXPECT_EQ(big, 5'000'000'000);
    // The header's arrow after 30 units, its rows after 60.
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    const auto arrow = std::ranges::find(record, host::GuiItemKind::Toggle, &host::GuiItem::kind);
    ASSERT_NE(arrow, record.end());
    EXPECT_EQ(arrow->rect, Rect(30, 0, 30, 25));
    EXPECT_EQ(Find(host::GuiItemKind::Label, "open")->rect.x, 60);
    EXPECT_NE(Find(host::GuiItemKind::Label, "size"), nullptr);
    EXPECT_NE(Find(host::GuiItemKind::Label, "shut"), nullptr);
    // Two bounds fields were drawn but just one size row: the one after the group's end shows its
    // label alone.
    EXPECT_EQ(std::ranges::count(Labels(host::GuiItemKind::Label), "size"), 1);
}

TEST_F(Fields, RowsWithoutALabelAreIndentedAsTheOthers) {
    ui.Boot();
    const std::string options[] = {"first"};
    int beyond = 0;
    Draw([&] {
        // One level gives 30 units and the open group another 30, which is the 60 expected of all
        // the rows below.
        RGUIRuntimeDebugWindow::EditorGUI::indentLevel = 1;
        EditorGUILayout::BeginFoldoutHeaderGroup(true, "Header");
        EditorGUILayout::IntField(7);
        EditorGUILayout::TextArea("area");
        EditorGUILayout::Popup(0, options);
        // A selection beyond the options, as a dropdown without options has, shows an empty choice.
        beyond = EditorGUILayout::Popup(3, options);
        EditorGUILayout::ObjectField(nullptr);
        EditorGUILayout::EndFoldoutHeaderGroup();
        RGUIRuntimeDebugWindow::EditorGUI::indentLevel = 0;
    });
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    // An editable field keeps its content in text rather than in label, so these two rows are
    // looked up by that member.
    const auto fieldOf = [&](std::string_view text) { return std::ranges::find(record, text, &host::GuiItem::text); };
    ASSERT_NE(fieldOf("7"), record.end());
    EXPECT_EQ(fieldOf("7")->rect.x, 60);
    ASSERT_NE(fieldOf("area"), record.end());
    EXPECT_EQ(fieldOf("area")->rect.x, 60);
    ASSERT_NE(Find(host::GuiItemKind::Label, "first"), nullptr);
    EXPECT_EQ(Find(host::GuiItemKind::Label, "first")->rect.x, 60);
    EXPECT_EQ(beyond, 3);
    // The single empty label is the choice of the popup whose selection lies beyond its options.
    // The index 3 itself still comes back unchanged.
    EXPECT_EQ(std::ranges::count(Labels(host::GuiItemKind::Label), ""), 1);
    ASSERT_NE(Find(host::GuiItemKind::Label, "null"), nullptr);
    EXPECT_EQ(Find(host::GuiItemKind::Label, "null")->rect.x, 60);
}

TEST_F(Fields, AFloatAPopupChoiceAndSampledValuesAreShownWithTheLabelsOwnHeight) {
    ui.Boot();
    const std::string options[] = {"first", "second"};
    const Gradient gradient;
    // The line runs from (0, 0) to (1, 2), so the three samples are 0, 1 and 2 and the row reads
    // "0_1_2". The gradient is left as constructed and shows white at both ends.
    const AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 2);
    Draw([&] {
        EditorGUILayout::BeginFoldoutHeaderGroup(true, "Header");
        EditorGUILayout::FloatField("speed", 2.5f);
        EditorGUILayout::LabelField("name", "text");
        EditorGUILayout::Popup(1, options);
        EditorGUILayout::GradientField("tint", &gradient);
        EditorGUILayout::CurveField("ramp", &curve);
        EditorGUILayout::EndFoldoutHeaderGroup();
    });
    // Sampled at 0 and 1, and at 0, 0.5 and 1.
    for (const std::string_view samples :
         {"RGBA(1.000, 1.000, 1.000, 1.000)_RGBA(1.000, 1.000, 1.000, 1.000)", "0_1_2"}) {
        const host::GuiItem* label = Find(host::GuiItemKind::Label, samples);
        ASSERT_NE(label, nullptr) << samples;
        EXPECT_LT(label->rect.height, EditorGUILayout::itemHeight) << samples;
    }
    const host::GuiItem* ramp = Find(host::GuiItemKind::Label, "0_1_2");
    // Sampled values are as narrow as their text, whereas the float's label checked below is
    // stretched to the field width.
    EXPECT_LT(ramp->rect.width, EditorGUILayout::textFieldWidth);
    const host::GuiItem* value = Find(host::GuiItemKind::Label, "2.5");
    const host::GuiItem* text = Find(host::GuiItemKind::Label, "text");
    const host::GuiItem* choice = Find(host::GuiItemKind::Label, "second");
    ASSERT_NE(value, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(value->rect.width, EditorGUILayout::textFieldWidth);
    // A text label is as tall as a row; a float's and a popup's choice take the height of their line.
    EXPECT_EQ(text->rect.height, EditorGUILayout::itemHeight);
    EXPECT_LT(value->rect.height, EditorGUILayout::itemHeight);
    EXPECT_LT(choice->rect.height, EditorGUILayout::itemHeight);
}

TEST_F(Fields, ShownOnlyFieldsGiveBackWhatTheyWereGivenWhenTapped) {
    ui.Boot();
    const std::string options[] = {"first", "second"};
    const Gradient gradient;
    const AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 2);
    const Ref<host::GameObject> object = host::GameObject::Create("Lamp");
    bool isSame = false;
    Draw([&] {
        EditorGUILayout::BeginFoldoutHeaderGroup(true, "Header");
        // The result is worked out afresh in each pass. The chain stops at the first field that
        // returns something else, and the fields after it would then not be drawn.
        isSame = EditorGUILayout::FloatField("speed", 2.5f) == 2.5f &&
                 EditorGUILayout::Vector3Field("at", {1, 2, 3}) == Vector3(1, 2, 3) &&
                 EditorGUILayout::RectField("area", {1, 2, 3, 4}) == Rect(1, 2, 3, 4) &&
                 EditorGUILayout::Popup(1, options) == 1 &&
                 EditorGUILayout::ObjectField("lamp", object.Get()) == object.Get() &&
                 EditorGUILayout::ObjectField(object.Get()) == object.Get() &&
                 EditorGUILayout::GradientField("tint", &gradient) == &gradient &&
                 EditorGUILayout::CurveField("ramp", &curve) == &curve;
        EditorGUILayout::EndFoldoutHeaderGroup();
    });
    EXPECT_TRUE(isSame);
    // Each value is found by the text it shows and tapped in turn. A field that reacted to the tap
    // would return something else and turn the flag off.
    for (const std::string_view shown : {"2.5", "second", "Lamp", "0_1_2"}) {
        ClickItem(host::GuiItemKind::Label, shown);
        EXPECT_TRUE(isSame) << shown;
    }
}

TEST_F(Fields, AnEnumerationIsEditedAsItsNamesOrANumber) {
    ui.Boot();
    host::ColorWriteMask mask = host::ColorWriteMask::Red;
    Draw([&] {
        EditorGUILayout::BeginFoldoutHeaderGroup(true, "Header");
        // The result goes back in as the argument of the next pass, which is how an edit lasts
        // beyond the frame in which it was typed.
        mask = EditorGUILayout::EnumFlagsField("mask", mask);
        EditorGUILayout::EndFoldoutHeaderGroup();
    });
    // The field is looked up again at each use, because every pass draws it anew.
    const auto field = [] {
        const std::span<const host::GuiItem> record = host::Gui::GetRecord();
        const auto found = std::ranges::find(record, host::GuiItemKind::TextField, &host::GuiItem::kind);
        return found == record.end() ? nullptr : &*found;
    };
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text, "Red");
    const auto retype = [&](std::string_view text) {
        Click(PointOf(*field()));
        StepFrames();
        // Control and A select the whole old text, so that what is typed next replaces it. Control
        // is released first, or the letters would arrive as shortcuts.
        PushKey(host::KeyCode::LeftControl, true, host::KeyModifiers::Control);
        PressKey(host::KeyCode::A, host::KeyModifiers::Control);
        PushKey(host::KeyCode::LeftControl, false);
        StepFrames();
        Type(text);
        StepFrames(2);
    };
    retype("Blue, Green");
    // The two names are joined into one mask, 2 for Blue and 4 for Green.
    EXPECT_EQ(mask, static_cast<host::ColorWriteMask>(6)) << field()->text;
    // Names are told apart by letter case; a text that names nothing leaves the value.
    retype("red");
    EXPECT_EQ(mask, static_cast<host::ColorWriteMask>(6));
    retype(" +8 ");
    // Surrounding spaces and a plus sign are accepted, and 8 is the value of Red.
    EXPECT_EQ(mask, host::ColorWriteMask::Red);
    // Names go apart at commas only.
    retype("Blue|Green");
    EXPECT_EQ(mask, host::ColorWriteMask::Red);
}

TEST_F(Fields, TextEntryGoesThroughTheHiddenFieldAndComesBackWhenDone) {
    ui.Boot();
    // The hidden field is static, so one left by an earlier test is dropped to begin without any.
    EditorGUILayout::inputField = nullptr;
    RGUIInputField* keyboardFor = nullptr;
    WebGLBridge::ShowKeyboard = [&](RGUIInputField* field) { keyboardFor = field; };
    // The hook captures a local by reference, so it has to go however the test ends. The
    // destructor also runs when a fatal assertion returns early.
    struct KeyboardReset {
        ~KeyboardReset() { WebGLBridge::ShowKeyboard = nullptr; }
    } keyboardReset;
    std::vector<std::string> returned;
    Draw([&] {
        // The field gives back its content in every pass; keeping just the texts that differ
        // leaves the moments when an entry was delivered.
        if (std::string text = EditorGUILayout::InputField("before", {.width = 200}); text != "before")
            returned.push_back(std::move(text));
    });
    // Before any entry there is no hidden field, and the content comes back as it was.
    ClickItem(host::GuiItemKind::Button, "完成输入");
    EXPECT_TRUE(returned.empty());
    ClickItem(host::GuiItemKind::Button, "before");
    ASSERT_NE(keyboardFor, nullptr);
    // The button opens the keyboard for the hidden field, which has been filled with the shown
    // content beforehand.
    EXPECT_EQ(keyboardFor, EditorGUILayout::inputField.Get());
    EXPECT_EQ(keyboardFor->GetText(), "before");
    // Setting the text stands in for typing on a platform keyboard.
    keyboardFor->SetText("after");
    ClickItem(host::GuiItemKind::Button, "完成输入");
    // A single element means that the new text is delivered once, although several passes were
    // drawn after the click.
    EXPECT_THAT(returned, testing::ElementsAre("after"));

    // A restart releases the hidden field with every node; the next entry makes a live one.
    ui.Restart();
    EXPECT_FALSE(EditorGUILayout::inputField);
    WebGLBridge::ShowKeyboard = [&](RGUIInputField* field) { keyboardFor = field; };
    // Cleared so that the check after the click cannot pass on the pointer from before the
    // restart.
    keyboardFor = nullptr;
    returned.clear();
    Draw([&] {
        if (std::string text = EditorGUILayout::InputField("before", {.width = 200}); text != "before")
            returned.push_back(std::move(text));
    });
    ClickItem(host::GuiItemKind::Button, "before");
    ASSERT_NE(keyboardFor, nullptr);
    EXPECT_EQ(keyboardFor, EditorGUILayout::inputField.Get());
    keyboardFor->SetText("again");
    ClickItem(host::GuiItemKind::Button, "完成输入");
    EXPECT_THAT(returned, testing::ElementsAre("again"));
}

TEST_F(Fields, TheTextEntryButtonHasTheCallersSizeAndAFieldWithoutKeyboardTheRoomLeft) {
    ui.Boot();
    // The caller gives a height and no width. The same row is drawn twice, first without and then
    // with a keyboard hook.
    const auto draw = [&] { Draw([] { EditorGUILayout::InputField("search", {.height = 40}); }); };
    draw();
    // No platform keyboard: the field takes the row less the done button and the space after it.
    const std::span<const host::GuiItem> record = host::Gui::GetRecord();
    const auto field = std::ranges::find(record, host::GuiItemKind::TextField, &host::GuiItem::kind);
    ASSERT_NE(field, record.end());
    // The area is 1,280 wide, so 1,080 are left for the field.
    EXPECT_EQ(field->rect.width, 1280 - 150 - 50);

    // The hook does nothing; its presence alone turns the text field into a button.
    WebGLBridge::ShowKeyboard = [](RGUIInputField*) {};
    struct KeyboardReset {
        ~KeyboardReset() { WebGLBridge::ShowKeyboard = nullptr; }
    } keyboardReset;
    draw();
    // With one, the button that opens it is as the caller sized it: as wide as its text, 40 high.
    const host::GuiItem* button = Find(host::GuiItemKind::Button, "search");
    ASSERT_NE(button, nullptr);
    EXPECT_LT(button->rect.width, 200);
    EXPECT_EQ(button->rect.height, 40);
}

TEST(FieldText, IntegersReadAsTheFieldsReadThem) {
    // The limits are those of a 32-bit integer but are held in 64 bits, as the parser takes them.
    // Both ends are allowed: -2147483648 is read as it stands.
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
    const struct {
        std::string_view text;
        int64_t value;
    } cases[] = {{"12", 12},         {" -12 ", -12},        {"+7", 7}, {"a", 0}, {"", 0}, {"1x", 0},
                 {"99999999999", 0}, {"-2147483648", kMin}, {"+-5", 0}};
    // A text is read whole or not at all. "1x" gives 0 and not 1, "+-5" fails for its second sign,
    // and a number beyond the limits gives 0 instead of the nearest limit.
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(EditorGUILayout::ParseInteger(text, kMin, kMax), value) << text;
    }
}

}  // namespace
}  // namespace skiff
