#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devtools/inspector/debug_window.h"
#include "host/scene/scene.h"

namespace skiff {

/// The rows' two alternating looks, for active and inactive objects.
struct RGUIRuntimeRowStyles {
    void Build();
    /// Alternates in drawing order, across passes too.
    const host::GuiStyle& GetItemStyle(bool isEnable);

    host::GuiStyle itemEnableStyles[2];
    host::GuiStyle itemDisableStyles[2];
    Ref<host::Texture2D> itemTextures[2];
    int itemStyleIndex = 0;
};

/// The scenes' object trees, with a search that finds objects under collapsed rows.
class RGUIRuntimeHierarchy {
public:
    struct SceneData {
        host::SceneKind scene;
        int sceneID = 0;
        std::vector<Ref<host::GameObject>> rootGameObjects;
    };

    explicit RGUIRuntimeHierarchy(host::GameObject* windowObject);

    void ShowRuntimeHierarchy();
    void OnGUI();
    void DrawSearchPanel();
    void DrawScenesHierarchy();
    void DrawHierarchyScene(const SceneData& sceneData);
    void DrawHierarchyItem(host::Transform* transform);
    /// Gives whether the row is collapsed.
    bool DrawFoldoutItem(int foldoutId, std::string_view text, bool showFoldout, host::Transform* itemTransform);
    void BeginIndent() { ++indentLevel; }
    void EndIndent() { indentLevel = std::max(indentLevel - 1, 0); }
    void ShowIndent();
    void Close();
    void OnDestroy();

    std::string searchName;
    int indentLevel = 0;
    RGUIRuntimeRowStyles styles;
    std::vector<SceneData> sceneList;
    std::unordered_map<int, bool> hierarchyFoldoutDict;
    std::unordered_map<int, std::string> goNameDict;

private:
    /// Draws the row of an object when the search lets it through. Gives whether its children follow.
    bool DrawObjectRow(host::Transform& transform);

    Ref<host::GameObject> windowObject;
};

/// The "Memory" tree, whose one entry opens the memory inspector.
class RGUIRuntimeMemoryHierarchy {
public:
    RGUIRuntimeMemoryHierarchy();

    void ShowRuntimeHierarchy() { styles.Build(); }
    void OnGUI() { DrawMemoryHierarchy(); }
    void DrawMemoryHierarchy();
    bool DrawFoldoutItem(std::string_view text, bool showFoldout);
    void BeginIndent() { ++indentLevel; }
    void EndIndent() { indentLevel = std::max(indentLevel - 1, 0); }
    void ShowIndent();
    void Close() {}
    void OnDestroy();

    int indentLevel = 0;
    RGUIRuntimeRowStyles styles;
    std::map<std::string, bool, std::less<>> hierarchyFoldoutDict;
    std::set<std::string, std::less<>> displaySet;
};

/// Fetches the template-instance manager's wait lists; what to show of them is not settled, so it draws nothing.
class RGUIRuntimeGameObjectsEdtior {
public:
    void OnInspectorGUI();

    RGUIRuntimeDebugWindow::SavedBool animationUIFoldout{"RGUIEntityEdtior.AnimationUI", false};
};

class RGUIRuntimeMemoryInspector {
public:
    RGUIRuntimeMemoryInspector();

    void ShowInspector(std::string_view selectName) { currentSelectName = std::string(selectName); }
    void OnGUI();
    void DrawInspectorPanel();
    void Close() { currentSelectName.clear(); }
    void OnDestroy();

    std::unique_ptr<RGUIRuntimeGameObjectsEdtior> gameObjectsEditor;
    std::string currentSelectName;
    std::unordered_map<int, bool> inspectorFoldoutDict;
};

}  // namespace skiff
