/*
 * Draws the debug window's object tree and its memory list as rows of an arrow and a button, and
 * the page that a memory row opens. ShowRuntimeHierarchy takes a snapshot of the scene roots, and
 * each OnGUI pass then draws the search field and walks down from those roots. Fold states are
 * kept by id or by text, with true meaning collapsed, and an unknown row starts collapsed. A
 * pressed button is passed to the debug window's instance, if there is one. Each BeginIndent needs
 * its EndIndent, since the indent level sets how far a row is moved in.
 */
#include "devtools/inspector/hierarchy.h"

#include <algorithm>

#include "assets/instance_pools.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "host/base/text.h"

namespace skiff {
namespace {

using Layout = host::GuiLayout;
using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;

constexpr float kIndentUnit = 30;
constexpr float kRowHeight = 40;
constexpr float kFoldoutWidth = 35;
constexpr float kNoFoldoutSpace = 40;
constexpr int kRowFontSize = 20;
constexpr std::string_view kMemoryRow = "Memory";
constexpr std::string_view kGameObjectsRow = "GameObjects";

// Compares char by char, so "BtnClose" contains "close". The cast to unsigned char is needed
// because tolower is undefined for negative values other than EOF. An empty part is tested apart:
// in an empty text the search result equals the end, although the part is contained.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::ranges::search(text, part, {}, lower, lower).begin() != text.end() || part.empty();
}

std::string_view SceneName(host::SceneKind kind) {
    return kind == host::SceneKind::Persistent ? "Persistent" : host::Scene::GetLoadedSceneName();
}

/// One row: an arrow that folds it (or a space), and a button as wide as the screen.
bool DrawRow(bool isCollapsed, bool showFoldout, int depth, std::string_view text, const host::GuiStyle& style,
             bool& isPressed) {
    Layout::BeginHorizontal();
    // A row at depth 3 starts 90 units in.
    Layout::Space(kIndentUnit * static_cast<float>(depth));
    if (showFoldout) {
        // The toggle shows "open" while the stored state is "collapsed", hence the negation on the
        // way in and on the way out.
        isCollapsed = !EditorGUILayout::SimpleToggle(!isCollapsed, "", {.width = kFoldoutWidth, .height = kRowHeight});
    } else {
        Layout::Space(kNoFoldoutSpace);
    }
    // Assigned on every call, so the caller's value never survives from before.
    isPressed = Layout::Button(text, style, {.width = host::Gui::GetScreenSize().x, .height = kRowHeight});
    Layout::EndHorizontal();
    return isCollapsed;
}

}  // namespace

void RGUIRuntimeRowStyles::Build() {
    itemTextures[0] = RGUIRuntimeTextures::CreateTexture2D(2, 2, 0.35f, 0.35f, 0.35f, 1);
    itemTextures[1] = RGUIRuntimeTextures::CreateTexture2D(2, 2, 0.4f, 0.4f, 0.4f, 1);
    for (int i = 0; i < 2; ++i) {
        host::GuiStyle& style = itemEnableStyles[i] = {};
        style.fontSize = kRowFontSize;
        style.normal.textColor = Color::White();
        style.alignment = host::TextAnchor::MiddleLeft;
        style.normal.background = itemTextures[i];
        // Copied after the font, alignment and background are set, so the two styles of a stripe
        // differ in text colour only.
        itemDisableStyles[i] = style;
        itemDisableStyles[i].normal.textColor = {0.5f, 0.5f, 0.5f, 1};
    }
}

// Hands out the two stripes in turn: index 1 stores 2, and the next call turns that back into 0.
// Each call moves the stripe on, so call it once per row.
const host::GuiStyle& RGUIRuntimeRowStyles::GetItemStyle(bool isEnable) {
    int index = itemStyleIndex;
    if (index >= 2) index = 0;
    itemStyleIndex = index + 1;
    return isEnable ? itemEnableStyles[index] : itemDisableStyles[index];
}

RGUIRuntimeHierarchy::RGUIRuntimeHierarchy(host::GameObject* windowObject) : windowObject(windowObject) {}

// The roots are read only here; a root added later is not listed until the next call.
void RGUIRuntimeHierarchy::ShowRuntimeHierarchy() {
    styles.Build();
    sceneList.clear();
    sceneList.push_back({host::SceneKind::Loaded, 0, host::Scene::GetRoots(host::SceneKind::Loaded)});
    // The scene of the objects that survive loads, which holds the window itself.
    sceneList.push_back({host::SceneKind::Persistent, 1, host::Scene::GetRoots(host::SceneKind::Persistent)});
}

// The search field comes first, so text typed in this pass already filters the rows below it.
void RGUIRuntimeHierarchy::OnGUI() {
    DrawSearchPanel();
    DrawScenesHierarchy();
}

void RGUIRuntimeHierarchy::DrawSearchPanel() {
    Layout::BeginHorizontal();
    Layout::Space(5);
    Layout::Label("搜索", {.width = 100, .height = 40});
    searchName = EditorGUILayout::InputField(searchName, {.height = 40});
    Layout::Space(5);
    Layout::EndHorizontal();
}

void RGUIRuntimeHierarchy::DrawScenesHierarchy() {
    for (const SceneData& scene : sceneList) DrawHierarchyScene(scene);
}

void RGUIRuntimeHierarchy::DrawHierarchyScene(const SceneData& sceneData) {
    const bool isCollapsed = DrawFoldoutItem(sceneData.sceneID, SceneName(sceneData.scene), true, nullptr);
    // A search looks into a collapsed scene as well; without one, a collapsed scene ends here.
    if (isCollapsed && searchName.empty()) return;
    BeginIndent();
    for (const Ref<host::GameObject>& root : sceneData.rootGameObjects) {
        // A reference that has become empty since the snapshot is skipped.
        if (root) DrawHierarchyItem(root->GetTransform());
    }
    EndIndent();
}

void RGUIRuntimeHierarchy::DrawHierarchyItem(host::Transform* transform) {
    // A walk of its own rather than recursion, so that a deep chain of objects cannot overflow the stack. `levels`
    // holds the object at each depth that is being drawn, from `transform` down; each goes on to its next sibling.
    std::vector<Ref<host::Transform>> levels;
    // With A holding B and C, all unfolded, the levels go [A], [A, B], [A, C], [A], and the walk
    // stops.
    levels.emplace_back(transform);
    bool isDrawn = false;
    for (;;) {
        // Empty if the object went away during the walk. It then counts as having no sibling, so
        // its level is popped and the indent stays balanced.
        host::Transform* current = levels.back().Get();
        if (current && !isDrawn && DrawObjectRow(*current)) {
            BeginIndent();
            if (host::Transform* child = current->GetFirstChild()) {
                levels.emplace_back(child);
                continue;
            }
            EndIndent();
        }
        // The subtree of `current` is done; the siblings of `transform` itself are not this walk's.
        if (levels.size() == 1) break;
        host::Transform* next = current ? current->GetNextSibling() : nullptr;
        // A sibling still has to be drawn. Without one, the walk returns to the parent, whose row
        // is already drawn and must not be repeated.
        isDrawn = !next;
        if (next) {
            // A sibling takes over the level, so the indent stays as it is.
            levels.back() = next;
        } else {
            // Pairs with the BeginIndent made before this level was pushed.
            levels.pop_back();
            EndIndent();
        }
    }
}

// Tells the walk whether to go down to the children. A row left out by the search gives true
// whatever its fold state, while a drawn row gives true only when unfolded.
bool RGUIRuntimeHierarchy::DrawObjectRow(host::Transform& transform) {
    const int id = transform.GetInstanceId();
    auto name = goNameDict.find(id);
    // The name is read once and then kept, so a renamed object shows and is searched by its old
    // name until Close or OnDestroy clears the dictionary.
    if (name == goNameDict.end()) name = goNameDict.emplace(id, transform.GetGameObject()->GetName()).first;
    // Objects that the search leaves out are not drawn, but the search goes on below them.
    if (!searchName.empty() && !ContainsIgnoringCase(name->second, searchName)) return true;
    return !DrawFoldoutItem(id, name->second, transform.GetChildCount() > 0, &transform);
}

bool RGUIRuntimeHierarchy::DrawFoldoutItem(int foldoutId, std::string_view text, bool showFoldout,
                                           host::Transform* itemTransform) {
    // Scene rows use their sceneID, 0 or 1, in the same dictionary that holds the objects'
    // instance ids.
    bool& foldout = hierarchyFoldoutDict.try_emplace(foldoutId, true).first->second;
    // A scene row has no transform and is drawn in the active colour.
    const bool isActive = !itemTransform || itemTransform->GetGameObject()->GetActiveInHierarchy();
    const Ref<host::GameObject> object = itemTransform ? itemTransform->GetGameObject() : nullptr;
    bool isPressed = false;
    foldout = DrawRow(foldout, showFoldout, indentLevel, text.empty() ? "无" : text, styles.GetItemStyle(isActive),
                      isPressed);
    // Copied before the window is called, so the result does not rest on the dictionary entry
    // afterwards.
    const bool isCollapsed = foldout;
    // Scene rows have no object, so pressing one opens nothing.
    if (isPressed && object) {
        if (RGUIRuntimeDebugWindow* window = RGUIRuntimeDebugWindow::GetInstance()) window->ShowInspector(object.Get());
    }
    return isCollapsed;
}

void RGUIRuntimeHierarchy::ShowIndent() {
    Layout::Space(kIndentUnit * static_cast<float>(indentLevel));
}

// Fold states and styles are kept, so the tree is unfolded as before when it is shown again;
// OnDestroy drops them too.
void RGUIRuntimeHierarchy::Close() {
    sceneList.clear();
    goNameDict.clear();
}

void RGUIRuntimeHierarchy::OnDestroy() {
    sceneList.clear();
    goNameDict.clear();
    hierarchyFoldoutDict.clear();
    styles = {};
}

// The set is filled only here, and OnDestroy empties it, after which just the top row would be
// drawn.
RGUIRuntimeMemoryHierarchy::RGUIRuntimeMemoryHierarchy() {
    displaySet.emplace(kGameObjectsRow);
}

void RGUIRuntimeMemoryHierarchy::DrawMemoryHierarchy() {
    // The top row is collapsed at first, so the entries below it appear only once it is unfolded.
    if (DrawFoldoutItem(kMemoryRow, true)) return;
    BeginIndent();
    for (const std::string& text : displaySet) DrawFoldoutItem(text, false);
    EndIndent();
}

// Works like the object tree's row, but is keyed by text, so two rows with the same text would
// share one fold state. A string is built for the key only when the text is first met.
bool RGUIRuntimeMemoryHierarchy::DrawFoldoutItem(std::string_view text, bool showFoldout) {
    auto found = hierarchyFoldoutDict.find(text);
    if (found == hierarchyFoldoutDict.end()) found = hierarchyFoldoutDict.emplace(std::string(text), true).first;
    bool isPressed = false;
    const bool isCollapsed =
        DrawRow(found->second, showFoldout, indentLevel, text, styles.GetItemStyle(true), isPressed);
    // Stored before the press is handled, so the window is called with the new fold state in
    // place.
    found->second = isCollapsed;
    if (isPressed) {
        if (RGUIRuntimeDebugWindow* window = RGUIRuntimeDebugWindow::GetInstance()) window->ShowMemoryInspector(text);
    }
    return isCollapsed;
}

void RGUIRuntimeMemoryHierarchy::ShowIndent() {
    Layout::Space(kIndentUnit * static_cast<float>(indentLevel));
}

void RGUIRuntimeMemoryHierarchy::OnDestroy() {
    displaySet.clear();
    hierarchyFoldoutDict.clear();
    styles = {};
}

void RGUIRuntimeGameObjectsEdtior::OnInspectorGUI() {
    // What to show of them is not settled; the lists are fetched, and nothing is drawn.
    GameObjects::InspectorInfo info;
    GameObjects::GetInspectorInfo(info);
}

RGUIRuntimeMemoryInspector::RGUIRuntimeMemoryInspector()
    : gameObjectsEditor(std::make_unique<RGUIRuntimeGameObjectsEdtior>()) {}

// The return button only switches the display type; the panel is still drawn in the pass of the
// press.
void RGUIRuntimeMemoryInspector::OnGUI() {
    if (Layout::Button("返回Hierarchy", {.height = 40})) {
        if (RGUIRuntimeDebugWindow* window = RGUIRuntimeDebugWindow::GetInstance()) {
            window->displayType = RGUIRuntimeDebugWindow::DisplayType::Hierarchy;
        }
    }
    DrawInspectorPanel();
}

void RGUIRuntimeMemoryInspector::DrawInspectorPanel() {
    // Other selections draw nothing. The pointer is tested because OnDestroy releases the editor.
    if (currentSelectName == kGameObjectsRow && gameObjectsEditor) gameObjectsEditor->OnInspectorGUI();
}

void RGUIRuntimeMemoryInspector::OnDestroy() {
    gameObjectsEditor.reset();
    inspectorFoldoutDict.clear();
    currentSelectName.clear();
}

}  // namespace skiff
