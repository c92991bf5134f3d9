#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "host/base/enum_names.h"
#include "host/gui/gui.h"
#include "host/scene/component.h"
#include "host/scene/game_object.h"

namespace skiff {

class RGUIRuntimeHierarchy;
class RGUIRuntimeMemoryHierarchy;
class RGUIRuntimeInspector;
class RGUIRuntimeMemoryInspector;

SKIFF_ENUM(RGUIRuntimeDebugDisplayType, int32_t, Close, Hierarchy, SceneInpector, MemoryInspector);

/// The in-game debug window: a small movable window with an "Open" button, which opens over the whole screen to show
/// the scenes' trees, an object's components and memory views. It lives on the persistent scene object
/// "RGUIRuntimeDebug", draws in the developer GUI's pass once a frame, and makes the shared skin readable on a phone
/// while it draws, putting it back on every way out.
class RGUIRuntimeDebugWindow final : public host::Behaviour {
public:
    using DisplayType = RGUIRuntimeDebugDisplayType;

    /// An open or closed state kept in memory only; the key is a label.
    struct SavedBool {
        SavedBool(std::string key, bool value) : key(std::move(key)), value(value) {}
        std::string key;
        bool value = false;
    };

    /// The nesting of the panels; one level is 30 units.
    class EditorGUI {
    public:
        static inline int indentLevel = 0;
    };
    class EditorGUILayout;

    static constexpr std::string_view kObjectName = "RGUIRuntimeDebug";

    RGUIRuntimeDebugWindow();
    ~RGUIRuntimeDebugWindow() override;

    /// Makes or finds the window and gives it fresh views; reads the version text.
    static RGUIRuntimeDebugWindow* Init();
    /// The window of the last `Init`; null once it is destroyed.
    static RGUIRuntimeDebugWindow* GetInstance();

    void ShowWindow();
    void Close();
    void ShowInspector(host::GameObject* sceneObject);
    void ShowMemoryInspector(std::string_view name);
    void ShowRuntimeHierarchy() { displayType = DisplayType::Hierarchy; }

    static inline int scriptVersion = 2;
    static inline std::string scriptVersionTime;

    Rect iconRect{0, 0, 70, 70};
    Rect dragRect{0, 0, 200, 40};
    std::unique_ptr<RGUIRuntimeHierarchy> runtimeHierarchy;
    std::unique_ptr<RGUIRuntimeMemoryHierarchy> runtimeMemoryHierarchy;
    std::unique_ptr<RGUIRuntimeInspector> runtimeInspector;
    std::unique_ptr<RGUIRuntimeMemoryInspector> runtimeMemoryInspector;
    bool isGUIInit = false;
    DisplayType displayType = DisplayType::Close;
    host::GuiStyle backgroudStyle, titleBgStyle, titleStyle, windowStyle;
    std::map<std::string, int, std::less<>> guiSkinCacheDict;
    Ref<host::Font> guiDefaultFont;
    Ref<host::Texture2D> backgroudTexture, titleBgTexture;
    Vector2 scrollPosition;

    /// The GUI step, once a pass.
    void OnGUI();

private:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void InitGUI();
    void DrawClosedFace();
    void BeginDraw();
    void EndDraw();
    void DrawMode();
    void ChangeSkin();
    void RestoreSkin();
    static void ReadVersion();
};

/// The painted icons of the foldout rows, made on first use and kept for the process.
class RGUIRuntimeTextures {
public:
    static host::Texture2D* GetFoldoutTexture();
    static host::Texture2D* GetExpandTexture();

    static Ref<host::Texture2D> CreateTexture2D(int width, int height, float r, float g, float b, float a);
    /// A triangle pointing right, rows counted from the bottom.
    static Ref<host::Texture2D> CreateFoldoutTexture2D(int width, int height, float r, float g, float b, float a);
    /// A triangle pointing down, its point on the bottom row.
    static Ref<host::Texture2D> CreateExpandTexture2D(int width, int height, float r, float g, float b, float a);
    /// Points on an edge count as inside.
    static bool IsPointInTriangle(Vector2 p, Vector2 p1, Vector2 p2, Vector2 p3);
    static float CalcCrossSign(Vector2 p1, Vector2 p2, Vector2 p3);
};

}  // namespace skiff
