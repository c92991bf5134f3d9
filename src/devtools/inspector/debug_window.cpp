/*
 * Runs a debug overlay that is either a small draggable window or a full-screen panel, as
 * displayType says. Init puts the component on a persistent object and gives it four views;
 * OnEnable hooks OnGUI into the GUI pass. Each pass draws either the closed face or the sequence
 * BeginDraw, DrawMode, EndDraw, after a one-time InitGUI. The host skin is shared with other
 * drawing code, so what ChangeSkin overwrites must go back through RestoreSkin before the pass
 * ends. The static texture helpers at the end fill flat colours and paint the triangle icons pixel
 * by pixel.
 */
#include "devtools/inspector/debug_window.h"

#include <cmath>
#include <exception>

#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/hierarchy.h"
#include "devtools/inspector/object_inspector.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "host/bundle/resources.h"
#include "host/bundle/text_asset.h"
#include "host/input/event_system.h"
#include "object/com_core.h"

namespace skiff {
namespace {

using Layout = host::GuiLayout;

constexpr int kClosedWindowId = 200;
// InitGUI copies this over iconRect, replacing the 70 by 70 default that the member is declared
// with.
constexpr Rect kClosedWindowRect{20, 200, 180, 110};
constexpr Rect kClosedDragRect{0, 0, 200, 50};
// Used for both the title band and the button on it, so the whole height of the band takes the
// click.
constexpr float kTitleHeight = 100;
constexpr int kReadableFontSize = 30;
constexpr float kScrollbarSize = 23;

// A non-owning pointer: Init sets it and the destructor clears it, so GetInstance gives null
// instead of a dangling window.
RGUIRuntimeDebugWindow* instance = nullptr;

// Tests each pixel's integer coordinates against the triangle and leaves those outside fully
// transparent. Pixels lie row by row: at width 25, the pixel x = 3, y = 2 has index 2 * 25 + 3 =
// 53.
Ref<host::Texture2D> PaintTriangle(int width, int height, Color color, Vector2 p1, Vector2 p2, Vector2 p3) {
    std::vector<Color> pixels(static_cast<std::size_t>(width) * height, Color(0, 0, 0, 0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Vector2 point{static_cast<float>(x), static_cast<float>(y)};
            if (RGUIRuntimeTextures::IsPointInTriangle(point, p1, p2, p3)) pixels[y * width + x] = color;
        }
    }
    return host::Gui::MakeTexture(width, height, pixels);
}

}  // namespace

RGUIRuntimeDebugWindow::RGUIRuntimeDebugWindow() = default;

// The comparison matters when another window has since become the current one: the end of an older
// one must not clear that pointer.
RGUIRuntimeDebugWindow::~RGUIRuntimeDebugWindow() {
    if (instance == this) instance = nullptr;
}

// Finding the object by name first means a repeated call reuses the same component instead of
// stacking windows. Its views are then replaced, while displayType and the prepared styles stay as
// they were.
RGUIRuntimeDebugWindow* RGUIRuntimeDebugWindow::Init() {
    host::GameObject* object = host::GameObject::Find(kObjectName);
    if (!object) {
        object = host::GameObject::Create(kObjectName);
        object->MakePersistent();
    }
    auto* window = object->GetOrAddComponent<RGUIRuntimeDebugWindow>();
    window->runtimeHierarchy = std::make_unique<RGUIRuntimeHierarchy>(object);
    window->runtimeMemoryHierarchy = std::make_unique<RGUIRuntimeMemoryHierarchy>();
    window->runtimeInspector = std::make_unique<RGUIRuntimeInspector>(object);
    window->runtimeMemoryInspector = std::make_unique<RGUIRuntimeMemoryInspector>();
    instance = window;
    ReadVersion();
    return window;
}

RGUIRuntimeDebugWindow* RGUIRuntimeDebugWindow::GetInstance() {
    return instance;
}

// Takes the number before the first '|' and keeps the whole text for display: "12|spring" gives
// scriptVersion 12 and scriptVersionTime "12|spring". Without a '|' the whole text is tried as the
// number. A missing or empty asset changes nothing; an unreadable number leaves scriptVersion
// alone, but the text is still stored.
void RGUIRuntimeDebugWindow::ReadVersion() {
    const auto asset = host::Resources::Load<host::TextAsset>("version");
    if (!asset || asset->GetText().empty()) return;
    const std::string_view text = asset->GetText();
    const std::string_view first = text.substr(0, text.find('|'));
    if (const std::optional<int> number = ParseInt(Trim(first))) scriptVersion = *number;
    scriptVersionTime = std::string(text);
}

// The pass is given a raw `this`, so this must stay paired with the removal in OnDisable, using
// the same method and object.
void RGUIRuntimeDebugWindow::OnEnable() {
    host::Gui::OnPass().Add<&RGUIRuntimeDebugWindow::OnGUI>(this);
}

void RGUIRuntimeDebugWindow::OnDisable() {
    host::Gui::OnPass().Remove<&RGUIRuntimeDebugWindow::OnGUI>(this);
}

// The views are checked for null because the component can exist without Init having filled them.
// The event system's flag is static and outlives the window, so it is cleared here in case the
// window goes away while open.
void RGUIRuntimeDebugWindow::OnDestroy() {
    if (runtimeHierarchy) runtimeHierarchy->OnDestroy();
    if (runtimeMemoryHierarchy) runtimeMemoryHierarchy->OnDestroy();
    if (runtimeInspector) runtimeInspector->OnDestroy();
    if (runtimeMemoryInspector) runtimeMemoryInspector->OnDestroy();
    backgroudStyle = titleBgStyle = titleStyle = windowStyle = {};
    backgroudTexture = titleBgTexture = nullptr;
    host::EventSystem::isRaycastIsStopDebug = false;
}

// Opening starts at the hierarchy, whichever view was shown before. The raycast flag stays set
// until Close or OnDestroy; switching between views does not touch it.
void RGUIRuntimeDebugWindow::ShowWindow() {
    displayType = DisplayType::Hierarchy;
    if (runtimeHierarchy) runtimeHierarchy->ShowRuntimeHierarchy();
    if (runtimeMemoryHierarchy) runtimeMemoryHierarchy->ShowRuntimeHierarchy();
    host::EventSystem::isRaycastIsStopDebug = true;
}

// May be called in the middle of a pass, as the title button does: DrawMode then finds Close and
// draws nothing, EndDraw still balances the layout, and the small window appears on the next pass.
void RGUIRuntimeDebugWindow::Close() {
    displayType = DisplayType::Close;
    if (runtimeHierarchy) runtimeHierarchy->Close();
    if (runtimeInspector) runtimeInspector->Close();
    if (runtimeMemoryInspector) runtimeMemoryInspector->Close();
    host::EventSystem::isRaycastIsStopDebug = false;
}

void RGUIRuntimeDebugWindow::ShowInspector(host::GameObject* sceneObject) {
    displayType = DisplayType::SceneInpector;
    if (runtimeInspector) runtimeInspector->ShowInspector(sceneObject);
}

// The name is copied into the view, so the caller's text need not outlive the call.
void RGUIRuntimeDebugWindow::ShowMemoryInspector(std::string_view name) {
    displayType = DisplayType::MemoryInspector;
    if (runtimeMemoryInspector) runtimeMemoryInspector->currentSelectName = std::string(name);
}

// Picks the closed or the open drawing and contains any std::exception, which is logged instead of
// reaching the host. isSkinChanged marks the stretch in which the skin may hold this window's
// values: a throw inside DrawMode arrives below with it true, so RestoreSkin runs there, while a
// normal EndDraw has already restored the skin.
void RGUIRuntimeDebugWindow::OnGUI() {
    // Whatever fails half-way, the skin goes back and nothing this step opened stays open.
    const host::GuiMark mark = host::Gui::Mark();
    const int indent = EditorGUI::indentLevel;
    bool isSkinChanged = false;
    try {
        // Set-up waits for the first pass because it copies styles from the current skin. The flag
        // is set only afterwards, so a set-up that throws is tried again on the next pass.
        if (!isGUIInit) {
            InitGUI();
            isGUIInit = true;
        }
        if (displayType == DisplayType::Close) {
            // The window's style draws with the engine's default font, which the skin carries meanwhile.
            host::GuiSkin& skin = host::Gui::GetSkin();
            const Ref<host::Font> skinFont = std::exchange(skin.font, RGUICore::defaultFont);
            try {
                // The returned rectangle is stored, which is how a dragged window keeps its new
                // place on later passes.
                iconRect = host::Gui::Window(
                    kClosedWindowId, iconRect, [this](int) { DrawClosedFace(); }, "RGUI调试", windowStyle);
            } catch (...) {
                // isSkinChanged is still false on this path, so the handler below would not
                // restore the font; it has to go back before the rethrow.
                skin.font = skinFont;
                throw;
            }
            skin.font = skinFont;
            return;
        }
        // Set before BeginDraw, whose first step already alters the skin.
        isSkinChanged = true;
        BeginDraw();
        DrawMode();
        EndDraw();
        isSkinChanged = false;
    } catch (const std::exception& error) {
        Log::Error("RGUIDebugGUI异常，{0}\n", error.what());
    }
    host::Gui::CloseTo(mark);
    if (isSkinChanged) RestoreSkin();
    // Both values are static and shared by all panels. A view that threw between opening and
    // closing a group would otherwise leave rows showing, or shifted, in the next pass.
    EditorGUILayout::isFoldout = false;
    EditorGUI::indentLevel = indent;
}

// Styles are copied out of the skin before being altered, so the new backgrounds and font sizes do
// not reach other users of it. The title starts from an empty style instead, because it is passed
// to a button and should look like plain text.
void RGUIRuntimeDebugWindow::InitGUI() {
    backgroudTexture = RGUIRuntimeTextures::CreateTexture2D(2, 2, 0.3f, 0.3f, 0.3f, 1);
    titleBgTexture = RGUIRuntimeTextures::CreateTexture2D(2, 2, 0.35f, 0.35f, 0.35f, 1);
    const host::GuiSkin& skin = host::Gui::GetSkin();
    backgroudStyle = skin.box;
    backgroudStyle.normal.background = backgroudTexture;
    titleBgStyle = skin.box;
    titleBgStyle.normal.background = titleBgTexture;
    titleStyle = {};
    titleStyle.alignment = host::TextAnchor::MiddleLeft;
    titleStyle.fontSize = 40;
    titleStyle.normal.textColor = Color::White();
    iconRect = kClosedWindowRect;
    dragRect = kClosedDragRect;
    windowStyle = skin.window;
    windowStyle.fontSize = 20;
}

// The larger button font is borrowed for one button and returned before the press is handled. A
// press only changes displayType: OnGUI has already chosen its branch, so the full window appears
// on the next pass.
void RGUIRuntimeDebugWindow::DrawClosedFace() {
    host::Gui::DragWindow(dragRect);
    Layout::Space(20);
    host::GuiSkin& skin = host::Gui::GetSkin();
    const int saved = skin.button.fontSize;
    skin.button.fontSize = kReadableFontSize;
    const bool isPressed = Layout::Button("Open", {.height = 60});
    skin.button.fontSize = saved;
    if (isPressed) {
        ShowWindow();
        host::Gui::UseEvent();
    }
}

// Leaves an area and a scroll view open, which EndDraw must close. The skin is changed first so
// that everything after it uses the readable sizes, and the backdrop comes before the content so
// that it lies beneath. On a 1080 by 1920 screen the area starts at x = 10 and measures 1060 by
// 1910.
void RGUIRuntimeDebugWindow::BeginDraw() {
    ChangeSkin();
    const Vector2 screen = host::Gui::GetScreenSize();
    host::Gui::Box({0, 0, screen.x, screen.y}, "", backgroudStyle);
    host::Gui::Box({0, 0, screen.x, kTitleHeight}, "", titleBgStyle);
    Layout::BeginArea({10, 0, screen.x - 20, screen.y - 10});
    Layout::BeginHorizontal();
    // The title doubles as the close button. There is no early return after a press, because the
    // groups opened here still have to be closed in order.
    if (Layout::Button("RGUIRuntimeDebug(点击关闭)", titleStyle, {.height = kTitleHeight})) {
        Close();
        host::Gui::UseEvent();
    }
    Layout::EndHorizontal();
    Layout::Space(10);
    // The position is fed back in on each pass; one value serves all the views, so switching views
    // keeps the offset.
    scrollPosition = Layout::BeginScrollView(scrollPosition);
}

// The views are used without a null check, so displayType may leave Close only after Init has made
// them. A view that changes displayType while drawing takes effect on the next pass.
void RGUIRuntimeDebugWindow::DrawMode() {
    switch (displayType) {
        case DisplayType::Hierarchy:
            runtimeHierarchy->DrawSearchPanel();
            runtimeHierarchy->DrawScenesHierarchy();
            runtimeMemoryHierarchy->DrawMemoryHierarchy();
            break;
        case DisplayType::SceneInpector: runtimeInspector->OnGUI(); break;
        case DisplayType::MemoryInspector: runtimeMemoryInspector->OnGUI(); break;
        case DisplayType::Close: break;
    }
}

// Closes in reverse what BeginDraw opened. The version row comes after the scroll view, so it
// stays in place while the content scrolls, and before RestoreSkin, so it still has the larger
// label font.
void RGUIRuntimeDebugWindow::EndDraw() {
    Layout::EndScrollView();
    Layout::BeginHorizontal();
    Layout::Label("底层版本号", {.width = 150, .height = 50});
    Layout::Label(scriptVersionTime, {.height = 50});
    Layout::EndHorizontal();
    RestoreSkin();
    Layout::EndArea();
}

// Saves each skin value under a key, then overwrites it. Two calls without RestoreSkin between
// them would save the window's own values, such as font size 30, as if they were the host's.
void RGUIRuntimeDebugWindow::ChangeSkin() {
    host::GuiSkin& skin = host::Gui::GetSkin();
    guiDefaultFont = skin.font;
    skin.font = RGUICore::defaultFont;
    const auto save = [this](std::string_view key, auto& field, auto value) {
        guiSkinCacheDict[std::string(key)] = static_cast<int>(field);
        field = value;
    };
    save("buttonFontSize", skin.button.fontSize, kReadableFontSize);
    save("textFieldFontSize", skin.textField.fontSize, kReadableFontSize);
    save("labelFontSize", skin.label.fontSize, kReadableFontSize);
    save("verticalScrollbarFixedWidth", skin.verticalScrollbar.fixedWidth, kScrollbarSize);
    save("horizontalScrollbarFixedHeight", skin.horizontalScrollbar.fixedHeight, kScrollbarSize);
    save("verticalScrollbarThumbFixedWidth", skin.verticalScrollbarThumb.fixedWidth, kScrollbarSize);
    save("horizontalScrollbarThumbFixedHeight", skin.horizontalScrollbarThumb.fixedHeight, kScrollbarSize);
}

// Nothing is erased from the cache, so a second call writes the same values again and does no
// harm. The keys must match those in ChangeSkin exactly: a key that is not found leaves its field
// as it is, without any error.
void RGUIRuntimeDebugWindow::RestoreSkin() {
    host::GuiSkin& skin = host::Gui::GetSkin();
    skin.font = guiDefaultFont;
    const auto restore = [this](std::string_view key, auto& field) {
        const auto found = guiSkinCacheDict.find(key);
        if (found != guiSkinCacheDict.end())
            field = static_cast<std::remove_reference_t<decltype(field)>>(found->second);
    };
    restore("buttonFontSize", skin.button.fontSize);
    restore("textFieldFontSize", skin.textField.fontSize);
    restore("labelFontSize", skin.label.fontSize);
    restore("verticalScrollbarFixedWidth", skin.verticalScrollbar.fixedWidth);
    restore("horizontalScrollbarFixedHeight", skin.horizontalScrollbar.fixedHeight);
    restore("verticalScrollbarThumbFixedWidth", skin.verticalScrollbarThumb.fixedWidth);
    restore("horizontalScrollbarThumbFixedHeight", skin.horizontalScrollbarThumb.fixedHeight);
}

// The reference is allocated once and deliberately never freed, so no destructor touches the
// texture during process exit. A null result is not remembered as made: the next call tries again.
host::Texture2D* RGUIRuntimeTextures::GetFoldoutTexture() {
    static Ref<host::Texture2D>& texture = *new Ref<host::Texture2D>;
    if (!texture) texture = CreateFoldoutTexture2D(25, 30, 0.5f, 0.5f, 0.5f, 1);
    return texture.Get();
}

host::Texture2D* RGUIRuntimeTextures::GetExpandTexture() {
    static Ref<host::Texture2D>& texture = *new Ref<host::Texture2D>;
    if (!texture) texture = CreateExpandTexture2D(30, 25, 0.5f, 0.5f, 0.5f, 1);
    return texture.Get();
}

Ref<host::Texture2D> RGUIRuntimeTextures::CreateTexture2D(int width, int height, float r, float g, float b, float a) {
    const std::vector<Color> pixels(static_cast<std::size_t>(width) * height, Color(r, g, b, a));
    return host::Gui::MakeTexture(width, height, pixels);
}

// At 25 by 30 the corners are (0, 0), (0, 30) and (25, 15). Row 0 gets one pixel, row 3 gets x = 0
// to 5, and row 15 is filled across.
Ref<host::Texture2D> RGUIRuntimeTextures::CreateFoldoutTexture2D(int width, int height, float r, float g, float b,
                                                                 float a) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    return PaintTriangle(width, height, {r, g, b, a}, {0, 0}, {0, h}, {w, static_cast<float>(height / 2)});
}

// At 30 by 25 the corners are (0, 25), (30, 25) and (15, 0). Row 0 gets only x = 15, and row 5
// gets x = 12 to 18.
Ref<host::Texture2D> RGUIRuntimeTextures::CreateExpandTexture2D(int width, int height, float r, float g, float b,
                                                                float a) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    return PaintTriangle(width, height, {r, g, b, a}, {0, h}, {w, h}, {static_cast<float>(width / 2), 0});
}

// The cross product of the vectors from p3 to p1 and from p3 to p2. Its sign tells on which side
// of the line through p2 and p3 the point p1 lies; zero means on the line. For (1, 1), (0, 0), (0,
// 30) it is 1 * -30 - 0 * -29 = -30.
float RGUIRuntimeTextures::CalcCrossSign(Vector2 p1, Vector2 p2, Vector2 p3) {
    return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
}

// A point is outside when it lies on different sides of two edges, so the corners may be given in
// either turning direction. For the foldout corners (0, 0), (0, 30), (25, 15), the point (24, 0)
// gives -720, -390 and 360: mixed signs, hence outside. If all three corners coincide, every point
// counts as inside.
bool RGUIRuntimeTextures::IsPointInTriangle(Vector2 p, Vector2 p1, Vector2 p2, Vector2 p3) {
    const float d1 = CalcCrossSign(p, p1, p2);
    const float d2 = CalcCrossSign(p, p2, p3);
    const float d3 = CalcCrossSign(p, p3, p1);
    const bool hasNegative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool hasPositive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(hasNegative && hasPositive);
}

}  // namespace skiff
