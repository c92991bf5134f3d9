/*
 * Runs an immediate-mode GUI on top of Dear ImGui, with its own skin, layout rules and record of
 * what was drawn. `RunPass` is hooked into the loop's overlay phase: it feeds input, starts an
 * ImGui frame, lets the listeners of `OnPass` declare their windows and elements, closes what they
 * left open and renders. Open windows, areas, groups and scroll views lie on one stack, which
 * decides where the next element goes and which ImGui call ends each container. An element gets an
 * id, a size and a box, is drawn if visible, and is recorded either way. Claimed rectangles and
 * the record are built during a pass and swapped in at its end, so others see the last finished
 * one.
 */
#include "host/gui/gui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/base/log.h"
#include "host/font/font.h"
#include "host/gui/gui_backend.h"
#include "host/input/event_system.h"
#include "host/input/input.h"
#include "host/loop/loop.h"
#include "host/loop/window.h"

namespace skiff::host {
namespace {

/// Room between an element's edge and its text.
constexpr float kTextPadding = 4;
/// Room around a window's content; the title takes its line above.
constexpr float kWindowPadding = 8;

// The kind decides in `EndContainer` which ImGui calls close the container, so a new kind needs a
// case there.
enum class ContainerKind { Window, Area, Horizontal, Vertical, ScrollView };

struct Container {
    ContainerKind kind;
    /// Elements placed in it so far, so that the next one in a horizontal group goes beside them.
    int count = 0;
    /// For a window: where it started, so that `DragWindow` can move it.
    int windowIndex = -1;
    /// For a scroll view: its key among the views, and where the content below it began.
    ImGuiID scrollKey = 0;
    /// For a horizontal group: room asked for before its next element, which that element is moved by.
    float pendingSpace = 0;
};

// `rect` is where the caller put the window in this pass. `next` starts equal, is moved by
// `DragWindow`, and is what `Gui::Window` returns.
struct WindowSlot {
    Rect rect;
    Rect next;
};

/// How many times each id has come up in the open window. A long list has thousands of rows a pass, so the table keeps
/// no node per id, and a new window empties it by starting a new generation rather than by clearing its slots.
class Occurrences {
public:
    /// The times `id` came up before this one.
    int Next(ImGuiID id) {
        // The table stays at most half full, so a search meets a free slot and ends. With 64
        // slots, 32 ids fit, since 32 * 2 is not above 64, and the next call doubles the table.
        if ((used + 1) * 2 > slots.size()) Grow();
        Slot& slot = Find(id);
        // The count before the increment is the answer: a new id is stored with count 1 and gives
        // 0, its second use gives 1 and its third 2.
        if (slot.generation == generation) return slot.count++;
        slot = {id, generation, 1};
        ++used;
        return 0;
    }
    void Clear() {
        // Slots of an older generation count as free in `Find`, so this empties the table without
        // touching it.
        ++generation;
        used = 0;
    }

private:
    struct Slot {
        ImGuiID id = 0;
        uint32_t generation = 0;
        int count = 0;
    };
    /// The slot of `id`, or the free one where it would go. Ids are hashes already.
    Slot& Find(ImGuiID id) {
        // The mask works because the slot count is a power of two: it starts at 64 and only
        // doubles.
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = id & mask;; at = (at + 1) & mask) {
            Slot& slot = slots[at];
            // The generation is tested first, because a stale slot may still carry the same id
            // with an old count.
            if (slot.generation != generation || slot.id == id) return slot;
        }
    }
    void Grow() {
        const std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(slots.size() * 2));
        for (const Slot& slot : old) {
            // Positions depend on the mask, so live entries are placed anew in the larger table
            // and stale ones are dropped.
            if (slot.generation == generation) Find(slot.id) = slot;
        }
    }

    std::vector<Slot> slots = std::vector<Slot>(64);
    // It starts at 1 while fresh slots carry 0, so a new table reads as empty.
    uint32_t generation = 1;
    std::size_t used = 0;
};

struct State {
    State() {
        IMGUI_CHECKVERSION();
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name ImGui neither loads nor saves window settings on disk.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ConfigInputTextCursorBlink = false;
        MapKeys(io);
        ImGuiStyle& style = ImGui::GetStyle();
        // ImGui's own spacing is switched off, so that an element takes exactly the size that
        // `SizeOf` gives it and paddings come from the constants above.
        style.WindowPadding = {0, 0};
        style.ItemSpacing = {0, 0};
        style.ItemInnerSpacing = {0, 0};
        style.WindowBorderSize = 0;
        style.ChildBorderSize = 0;
        style.WindowRounding = 0;
        style.FrameRounding = 0;
        style.FramePadding = {kTextPadding, 0};
        style.ScrollbarRounding = 0;

        // Creating the state is what connects the GUI to the pointer events and to the loop. Until
        // something calls `GetState`, no pass runs.
        EventSystem::SetPointerClaim(&Gui::IsClaimingPointer);
        Loop::On(FramePhase::Overlay).Add<&Gui::RunPass>();
    }

    // ImGui looks keys up through `KeyMap`, whose entries are indexes into its array of pressed
    // keys. Key states are therefore expected in that array under the number of their `KeyCode`.
    static void MapKeys(ImGuiIO& io) {
        const std::pair<ImGuiKey, KeyCode> keys[] = {
            {ImGuiKey_Tab, KeyCode::Tab},
            {ImGuiKey_LeftArrow, KeyCode::Left},
            {ImGuiKey_RightArrow, KeyCode::Right},
            {ImGuiKey_UpArrow, KeyCode::Up},
            {ImGuiKey_DownArrow, KeyCode::Down},
            {ImGuiKey_PageUp, KeyCode::PageUp},
            {ImGuiKey_PageDown, KeyCode::PageDown},
            {ImGuiKey_Home, KeyCode::Home},
            {ImGuiKey_End, KeyCode::End},
            {ImGuiKey_Insert, KeyCode::Insert},
            {ImGuiKey_Delete, KeyCode::Delete},
            {ImGuiKey_Backspace, KeyCode::Backspace},
            {ImGuiKey_Space, KeyCode::Space},
            {ImGuiKey_Enter, KeyCode::Return},
            {ImGuiKey_Escape, KeyCode::Escape},
            {ImGuiKey_KeyPadEnter, KeyCode::KeypadEnter},
            {ImGuiKey_A, KeyCode::A},
            {ImGuiKey_C, KeyCode::C},
            {ImGuiKey_V, KeyCode::V},
            {ImGuiKey_X, KeyCode::X},
            {ImGuiKey_Y, KeyCode::Y},
            {ImGuiKey_Z, KeyCode::Z},
        };
        for (const auto& [key, code] : keys) io.KeyMap[key] = static_cast<int>(code);
    }

    ImGuiContext* context = nullptr;
    GuiSkin skin;
    GuiFonts fonts;
    GuiRenderer renderer;

    // Set for the length of `RunPass`, so that a nested call does not start a second ImGui frame
    // inside the first.
    bool isInPass = false;
    bool hasDefaultLooks = false;
    bool isEventUsed = false;
    bool isClaimingKeys = false;
    std::vector<Container> stack;
    std::vector<WindowSlot> windows;
    /// The windows and areas of the last pass, top-left origin, that presses over them belong to.
    std::vector<Rect> claimed, claiming;
    // `building` grows while a pass runs, and `record` is the last finished one that `GetRecord`
    // hands out. Swapping the two reuses their memory.
    std::vector<GuiItem> record, building;
    /// How many times an element's text has come up in the open window, to tell equal rows apart.
    Occurrences seen;
    /// Height of what followed each scroll view in its group last pass, which it leaves room for.
    std::unordered_map<ImGuiID, float> heightAfterScroll;
    struct OpenScroll {
        ImGuiID key;
        float bottom;
    };
    // Scroll views that have ended in a window still open. Their bottoms wait here until the end
    // of the content is known.
    std::vector<OpenScroll> closedScrolls;
};

Ref<Texture2D> Flat(float grey, float alpha = 1) {
    const std::vector<Color> pixels(4, Color(grey, grey, grey, alpha));
    return Gui::MakeTexture(2, 2, pixels);
}

/// Plain grey panels for the styles that a skin leaves without pictures.
void GiveDefaultLooks(GuiSkin& skin) {
    // Only missing pictures are filled in, so a skin set up before the first pass keeps its own.
    const auto give = [](GuiStyleState& state, float grey) {
        if (!state.background) state.background = Flat(grey);
    };
    give(skin.box.normal, 0.25f);
    give(skin.window.normal, 0.2f);
    give(skin.button.normal, 0.45f);
    give(skin.button.hover, 0.52f);
    give(skin.button.active, 0.35f);
    give(skin.textField.normal, 0.15f);
}

State& GetState() {
    // The state is never destroyed, so callbacks that run while the program shuts down still find
    // it.
    static State& state = *new State;
    return state;
}

ImU32 ToImColor(const Color& color) {
    return ImGui::ColorConvertFloat4ToU32({color.r, color.g, color.b, color.a});
}

Rect ToRect(const ImRect& box) {
    return {box.Min.x, box.Min.y, box.GetWidth(), box.GetHeight()};
}

int FontSizeOf(const GuiStyle& style) {
    return style.fontSize > 0 ? style.fontSize : GetState().skin.fontSize;
}

// The pointer goes into the stack's vector, so it must not be kept across a push or a pop.
Container* Top() {
    State& state = GetState();
    return state.stack.empty() ? nullptr : &state.stack.back();
}

bool IsHorizontal() {
    const Container* top = Top();
    return top && top->kind == ContainerKind::Horizontal;
}

/// Puts the next element beside the last one in a horizontal group.
void Place() {
    Container* top = Top();
    if (!top) return;
    if (top->kind == ContainerKind::Horizontal) {
        if (top->count > 0) {
            // ImGui has already moved its cursor to the next line after the last element. This
            // brings it back to that element's right edge, plus the room asked for.
            ImGui::SameLine(0, top->pendingSpace);
        } else {
            // The first element has no neighbour to stand beside, so the cursor itself is moved.
            ImGui::GetCurrentWindow()->DC.CursorPos.x += top->pendingSpace;
        }
        top->pendingSpace = 0;
    }
    // The count rises in the other kinds of container too, but it matters only for horizontal
    // groups.
    ++top->count;
}

void Push(ContainerKind kind) {
    GetState().stack.push_back({kind});
}

ImGuiID NextId(std::string_view text) {
    // The hash starts from the current ImGui window's id, so equal texts in two windows have
    // different bases.
    const ImGuiID base = ImGui::GetID(text.data(), text.data() + text.size());
    // Equal texts are told apart by their place among those of that text. The mix is never 0, so that even an empty
    // text's element differs from the window's own id.
    const int occurrence = GetState().seen.Next(base);
    constexpr ImGuiID kSpread = 0x9E3779B9;
    // Two rows "OK" share a base and are mixed with 1 and 2 times the constant. The id thus
    // depends on the order: another "OK" inserted above shifts the ids of those below it.
    return base ^ (static_cast<ImGuiID>(occurrence + 1) * kSpread);
}

Vector2 MeasureText(std::string_view text, int fontSize) {
    State& state = GetState();
    state.fonts.Want(state.skin.font.Get());
    return state.fonts.Measure(text, fontSize);
}

/// Whether an element's size is given whatever its content.
bool IsSizeFixed(const GuiStyle& style, GuiOptions options) {
    // Both directions must be given, by the style or by the caller, before an element can do
    // without measuring its text.
    return (style.fixedWidth > 0 || options.width > 0) && (style.fixedHeight > 0 || options.height > 0);
}

/// The size of an element: fixed sizes of the style, then the caller's, then what the content and the group need.
ImVec2 SizeOf(const GuiStyle& style, GuiOptions options, Vector2 content, bool isStretched) {
    float width = style.fixedWidth > 0 ? style.fixedWidth : options.width;
    float height = style.fixedHeight > 0 ? style.fixedHeight : options.height;
    if (width <= 0) {
        width = content.x;
        // A stretched element fills the line except in a horizontal group, where it would push its
        // neighbours out. With 60 of content and 200 available it is 200 wide in a vertical group
        // and 60 in a horizontal one.
        if (isStretched && !IsHorizontal()) width = std::max(width, ImGui::GetContentRegionAvail().x);
    }
    if (height <= 0) height = content.y;
    return {std::max(width, 0.0f), std::max(height, 0.0f)};
}

void DrawBackground(ImDrawList& list, const ImRect& box, const GuiStyleState& state) {
    if (state.background) GetState().renderer.AddImage(list, *state.background, box.Min, box.Max);
}

/// `measured` is the text's size when the caller knows it already.
void DrawText(ImDrawList& list, const ImRect& box, std::string_view text, const GuiStyle& style,
              const GuiStyleState& state, std::optional<Vector2> measured = {}) {
    if (text.empty()) return;
    const int size = FontSizeOf(style);
    if (!measured) measured = MeasureText(text, size);
    // The anchors are numbered row by row from the upper left, three to a row: 4 gives column 1
    // and row 1, the centre.
    const int column = static_cast<int>(style.alignment) % 3;
    const int row = static_cast<int>(style.alignment) / 3;
    const float spareX = box.GetWidth() - measured->x - 2 * kTextPadding;
    const float spareY = box.GetHeight() - measured->y;
    // Column 0, 1 or 2 takes none, half or all of the spare width. A box 100 wide with a text of
    // 40 has 52 to spare, so centred text starts at 4 + 26 = 30. The floor keeps shifts to whole
    // pixels.
    const ImVec2 at{box.Min.x + kTextPadding + std::floor(spareX * column / 2),
                    box.Min.y + std::floor(spareY * row / 2)};
    // Text larger than its box is cut at the edges. The new clip is intersected with the one in
    // force, so a scroll view still cuts its rows.
    list.PushClipRect(box.Min, box.Max, true);
    GetState().fonts.Draw(list, text, size, at, ToImColor(state.textColor));
    list.PopClipRect();
}

// The returned reference points into a growing vector, so a caller has to finish with it before
// the next element is recorded.
GuiItem& Record(GuiItemKind kind, std::string_view label, const ImRect& box, const GuiStyle& style,
                const GuiStyleState& state) {
    State& gui = GetState();
    GuiItem& item = gui.building.emplace_back();
    item.kind = kind;
    std::string scratch;
    item.label = gui.fonts.Shown(label, scratch);
    item.rect = ToRect(box);
    item.textColor = state.textColor;
    item.fontSize = FontSizeOf(style);
    item.background = state.background.Get();
    return item;
}

/// Lays out an element and tells whether it can be seen; `box` is where it goes either way.
bool Layout(ImGuiID id, ImVec2 size, ImRect& box) {
    // This may move the cursor to the last element's side, so it comes before the cursor is read.
    Place();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    box = ImRect(window->DC.CursorPos, {window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y});
    // This advances the cursor past the element, which is why the box is taken first. Elements out
    // of view take their room too, so the scroll range stays right.
    ImGui::ItemSize(size);
    return ImGui::ItemAdd(box, id);
}

/// A hover or press state without a picture of its own looks like the resting one.
const GuiStyleState& StateOf(const GuiStyle& style, bool isHovered, bool isHeld, bool isOn) {
    const GuiStyleState& resting = isOn ? style.onNormal : style.normal;
    const GuiStyleState& touched =
        isOn ? (isHeld ? style.onActive : style.onHover) : (isHeld ? style.active : style.hover);
    // A held element without an active picture falls back to the resting look and not to the hover
    // one.
    return (isHeld || isHovered) && touched.background ? touched : resting;
}

void EndContainer(const Container& container) {
    State& state = GetState();
    switch (container.kind) {
        case ContainerKind::Horizontal:
            // Room asked for last still takes its place in the group.
            if (container.pendingSpace != 0) {
                // The empty item stands beside the last element and widens the group by the room
                // left over.
                if (container.count > 0) ImGui::SameLine(0, 0);
                ImGui::Dummy({container.pendingSpace, 0});
            }
            ImGui::EndGroup();
            break;
        case ContainerKind::Vertical: ImGui::EndGroup(); break;
        case ContainerKind::ScrollView: {
            ImGui::EndChild();
            // After the child ends, the cursor stands just below it, which is the bottom of the
            // scroll view.
            const float bottom = ImGui::GetCursorScreenPos().y;
            state.closedScrolls.push_back({container.scrollKey, bottom});
            break;
        }
        case ContainerKind::Window:
        case ContainerKind::Area: {
            ImGui::EndGroup();
            // What followed a scroll view in this window is known only now; the next pass leaves room for it.
            const float end = ImGui::GetCursorScreenPos().y;
            for (const State::OpenScroll& closed : state.closedScrolls) {
                // If a view ends at 300 and the content at 340, the next pass leaves 40 below the
                // view. When nothing follows, the height is 0.
                state.heightAfterScroll[closed.key] = std::max(end - closed.bottom, 0.0f);
            }
            state.closedScrolls.clear();
            ImGui::End();
            break;
        }
    }
}

void BeginWindowLike(ContainerKind kind, const char* name, const Rect& rect, bool hasBackground) {
    State& state = GetState();
    // Place and size are set anew in each pass, because the caller owns the rectangle and ImGui
    // must not keep one of its own.
    ImGui::SetNextWindowPos({rect.x, rect.y});
    ImGui::SetNextWindowSize({std::max(rect.width, 1.0f), std::max(rect.height, 1.0f)});
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                             ImGuiWindowFlags_NoScrollWithMouse;
    if (!hasBackground) flags |= ImGuiWindowFlags_NoBackground;
    ImGui::Begin(name, nullptr, flags);
    state.claiming.push_back(rect);
    // Occurrences are counted from zero for each window that begins.
    state.seen.Clear();
    Push(kind);
}

}  // namespace

Event<>& Gui::OnPass() {
    // Evaluating `GetState` first makes sure that the loop hook exists by the time anyone can
    // subscribe.
    static Event<>& event = (GetState(), *new Event<>);
    return event;
}

GuiSkin& Gui::GetSkin() {
    return GetState().skin;
}

Vector2 Gui::GetScreenSize() {
    // The `host::` is needed, since `Window` alone would mean `Gui::Window` here.
    const Vector2Int size = host::Window::GetSize();
    return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

Rect Gui::Window(int id, const Rect& rect, const std::function<void(int)>& content, std::string_view title,
                 const GuiStyle& style) {
    State& state = GetState();
    // ImGui keeps a window's state under its name, so an id should stay with the same window from
    // pass to pass. The `##` keeps the name from being shown.
    const std::string name = "##window" + std::to_string(id);
    BeginWindowLike(ContainerKind::Window, name.c_str(), rect, false);
    // An index is kept and not a reference, because windows opened by the content may reallocate
    // the vector.
    const int windowIndex = static_cast<int>(state.windows.size());
    state.windows.push_back({rect, rect});
    state.stack.back().windowIndex = windowIndex;

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImRect box(window->Pos, {window->Pos.x + rect.width, window->Pos.y + rect.height});
    DrawBackground(*window->DrawList, box, style.normal);
    GuiStyle titleStyle = style;
    titleStyle.alignment = TextAnchor::UpperCenter;
    const float titleHeight = static_cast<float>(FontSizeOf(style));
    DrawText(*window->DrawList, ImRect(box.Min, {box.Max.x, box.Min.y + titleHeight + kWindowPadding}), title,
             titleStyle, style.normal);
    Record(GuiItemKind::Window, title, box, style, style.normal);

    // The content starts below the title line: at a font size of 16 it lies 8 from the left and 24
    // from the top.
    ImGui::SetCursorScreenPos({box.Min.x + kWindowPadding, box.Min.y + titleHeight + kWindowPadding});
    ImGui::PushItemWidth(rect.width - 2 * kWindowPadding);
    ImGui::BeginGroup();
    // The mark counts the window itself. If nothing was open before, it is 1: a group that the
    // content forgets makes the depth 2, closing to 1 ends that group, and closing to 0 ends the
    // window.
    const GuiMark mark{state.stack.size()};
    // The content is drawn with the window's own room, so that stretched elements stop at its padding.
    window->WorkRect.Max.x = box.Max.x - kWindowPadding;
    window->ContentRegionRect.Max.x = box.Max.x - kWindowPadding;
    try {
        content(id);
    } catch (...) {
        // ImGui's groups and windows have to be balanced even when the content throws, or later
        // elements would land in the wrong window. The steps are those of the normal way out.
        CloseTo(mark);
        ImGui::PopItemWidth();
        CloseTo({mark.depth - 1});
        throw;
    }
    CloseTo(mark);
    ImGui::PopItemWidth();
    CloseTo({mark.depth - 1});
    // The caller passes this as `rect` in the next pass; without that, a drag has no effect.
    return state.windows[windowIndex].next;
}

void Gui::DragWindow(const Rect& handle) {
    State& state = GetState();
    // The window is looked up in the stack, so the call also works from within a group of its
    // content.
    const auto window = std::ranges::find_if(state.stack, [](const Container& c) { return c.windowIndex >= 0; });
    if (window == state.stack.end()) return;
    WindowSlot& slot = state.windows[window->windowIndex];
    ImGuiWindow* imWindow = ImGui::GetCurrentWindow();
    const ImVec2 origin{slot.rect.x, slot.rect.y};
    const ImRect box({origin.x + handle.x, origin.y + handle.y},
                     {origin.x + handle.x + handle.width, origin.y + handle.y + handle.height});
    const ImGuiID id = imWindow->GetID("##drag");
    // The handle is added without `ItemSize`, so it takes no room in the layout and may lie over
    // the title.
    if (!ImGui::ItemAdd(box, id, nullptr, ImGuiItemFlags_NoNav)) return;
    bool isHovered = false, isHeld = false;
    ImGui::ButtonBehavior(box, id, &isHovered, &isHeld, ImGuiButtonFlags_PressedOnClick);
    // The press itself may come from afar; only the moves after it drag.
    if (isHeld && !ImGui::GetIO().MouseClicked[0]) {
        const ImVec2 delta = ImGui::GetIO().MouseDelta;
        // The move adds to `next` and leaves `rect` alone, so the window is drawn in place for
        // this pass. A window at x 100 with the mouse moved by 5 is returned at 105.
        slot.next.x += delta.x;
        slot.next.y += delta.y;
    }
}

void Gui::Box(const Rect& rect, std::string_view text, const GuiStyle& style) {
    State& state = GetState();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // Outside of any container the rectangle is in screen coordinates and drawn behind the
    // windows; inside one it is relative to the current ImGui window. The box takes no room in the
    // layout and claims no pointer.
    ImVec2 origin{0, 0};
    if (!state.stack.empty()) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        list = window->DrawList;
        origin = window->Pos;
    }
    const ImRect box({origin.x + rect.x, origin.y + rect.y},
                     {origin.x + rect.x + rect.width, origin.y + rect.y + rect.height});
    DrawBackground(*list, box, style.normal);
    DrawText(*list, box, text, style, style.normal);
    Record(GuiItemKind::Box, text, box, style, style.normal);
}

void Gui::UseEvent() {
    GetState().isEventUsed = true;
}

bool Gui::IsEventUsed() {
    return GetState().isEventUsed;
}

bool Gui::IsClaimingPointer(Vector2 bottomLeftPosition) {
    // Input counts y from the bottom and the claimed rectangles from the top: y 100 on a screen
    // 720 high becomes 620.
    const Vector2 at{bottomLeftPosition.x, GetScreenSize().y - bottomLeftPosition.y};
    return std::ranges::any_of(GetState().claimed, [&](const Rect& rect) {
        // The right and bottom edges are left out, so of two rectangles that touch, one owns the
        // shared edge.
        return at.x >= rect.x && at.x < rect.GetXMax() && at.y >= rect.y && at.y < rect.GetYMax();
    });
}

bool Gui::IsClaimingKeys() {
    return GetState().isClaimingKeys;
}

GuiMark Gui::Mark() {
    return {GetState().stack.size()};
}

void Gui::CloseTo(GuiMark mark) {
    std::vector<Container>& stack = GetState().stack;
    // The innermost container closes first, as ImGui's nesting demands. A mark at or above the
    // present depth closes nothing.
    while (stack.size() > mark.depth) {
        const Container container = stack.back();
        // The entry leaves the stack before its ImGui calls run, so `Top` already names the parent
        // by then.
        stack.pop_back();
        EndContainer(container);
    }
}

std::span<const GuiItem> Gui::GetRecord() {
    return GetState().record;
}

Ref<Texture2D> Gui::MakeTexture(int width, int height, std::span<const Color> pixels) {
    Ref<Texture2D> texture = MakeRef<Texture2D>(width, height);
    // The bytes start at zero, so texels without a given colour are transparent black. Colours
    // beyond the size are ignored.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size() && i * 4 < bytes.size(); ++i) {
        const Color& c = pixels[i];
        const float channels[] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < 4; ++k) {
            // Values outside 0 to 1 are clamped first, since the cast could not hold them. A
            // channel of 0.5 gives 127.5, which rounds to 128.
            bytes[i * 4 + k] = static_cast<uint8_t>(std::lround(std::clamp(channels[k], 0.0f, 1.0f) * 255));
        }
    }
    texture->SetFilterMode(FilterMode::Point);
    texture->Upload(bytes, false, false);
    return texture;
}

void Gui::RunPass() {
    State& state = GetState();
    // Without listeners nothing is drawn, so the claims of the last pass are dropped too;
    // otherwise windows that are gone would go on blocking the pointer and the keys.
    if (OnPass().IsEmpty() || state.isInPass) {
        state.claimed.clear();
        state.isClaimingKeys = false;
        Input::SetKeysClaimed(false);
        return;
    }
    state.isInPass = true;
    state.fonts.Want(state.skin.font.Get());
    // This stands before `NewFrame`, because ImGui locks its font atlas while a frame is open.
    state.fonts.Prepare();
    if (!state.hasDefaultLooks) GiveDefaultLooks(state.skin), state.hasDefaultLooks = true;
    FeedInput(ImGui::GetIO(), GetScreenSize());
    ImGui::NewFrame();
    state.isEventUsed = false;
    state.building.clear();
    state.windows.clear();
    state.claiming.clear();
    OnPass().InvokeGuarded();
    // Containers left open by a listener are closed through the stack first, and ImGui's own
    // recovery then deals with what was opened past it. Both have to come before `Render`.
    CloseTo({});
    ImGui::ErrorCheckEndFrameRecover(nullptr);
    ImGui::Render();
    state.renderer.Draw(*ImGui::GetDrawData(), GetScreenSize());

    std::swap(state.record, state.building);
    std::swap(state.claimed, state.claiming);
    // ImGui asks for text input while a text field is being edited, and the game's keys are
    // claimed for that time.
    state.isClaimingKeys = ImGui::GetIO().WantTextInput;
    Input::SetKeysClaimed(state.isClaimingKeys);
    state.isInPass = false;
}

void GuiLayout::BeginHorizontal() {
    // The group is placed as one element of its parent before it is pushed. In the other order it
    // would count as an element of itself.
    Place();
    ImGui::BeginGroup();
    Push(ContainerKind::Horizontal);
}

void GuiLayout::EndHorizontal() {
    // An end without a matching innermost group is ignored, so it cannot close someone else's
    // container.
    if (IsHorizontal()) Gui::CloseTo({GetState().stack.size() - 1});
}

void GuiLayout::BeginVertical() {
    Place();
    ImGui::BeginGroup();
    Push(ContainerKind::Vertical);
}

void GuiLayout::EndVertical() {
    const Container* top = Top();
    if (top && top->kind == ContainerKind::Vertical) Gui::CloseTo({GetState().stack.size() - 1});
}

void GuiLayout::BeginArea(const Rect& rect) {
    State& state = GetState();
    Rect onScreen = rect;
    // Inside another container the rectangle is relative to the current ImGui window, while ImGui
    // wants screen coordinates.
    if (!state.stack.empty()) {
        const ImVec2 origin = ImGui::GetCurrentWindow()->Pos;
        onScreen.x += origin.x;
        onScreen.y += origin.y;
    }
    // The number of windows and areas begun so far names the area. It is unique within the pass,
    // and stays the same between passes as long as they open in the same order.
    const std::string name = "##area" + std::to_string(state.claiming.size());
    BeginWindowLike(ContainerKind::Area, name.c_str(), onScreen, false);
    ImGui::BeginGroup();
}

void GuiLayout::EndArea() {
    State& state = GetState();
    // The search runs from the top, so the nearest area ends together with whatever is still open
    // inside it.
    const auto area = std::find_if(state.stack.rbegin(), state.stack.rend(),
                                   [](const Container& c) { return c.kind == ContainerKind::Area; });
    if (area == state.stack.rend()) return;
    // Counted from the bottom, the distance is the area's place starting at 1. In a stack of
    // window, area and vertical group it is 2, so closing to 1 leaves the window.
    Gui::CloseTo({static_cast<std::size_t>(state.stack.rend() - area) - 1});
}

Vector2 GuiLayout::BeginScrollView(Vector2 scrollPosition) {
    State& state = GetState();
    Place();
    const ImGuiID key = ImGui::GetID("##scroll");
    // In its first pass a view knows of nothing below it and takes all the height. The next pass
    // corrects that.
    const float after = state.heightAfterScroll.contains(key) ? state.heightAfterScroll[key] : 0;
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size{available.x, std::max(available.y - after, 1.0f)};
    ImGuiStyle& style = ImGui::GetStyle();
    style.ScrollbarSize = std::max(state.skin.verticalScrollbar.fixedWidth, 1.0f);
    // The caller holds the scroll position: it passes the last one in and keeps the returned one
    // for the next pass.
    ImGui::SetNextWindowScroll({scrollPosition.x, scrollPosition.y});
    ImGui::BeginChild(key, size, false, ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoBackground);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    GetState().building.push_back(
        {.kind = GuiItemKind::ScrollView, .rect = {window->Pos.x, window->Pos.y, size.x, size.y}});
    state.seen.Clear();
    state.stack.push_back({ContainerKind::ScrollView, 0, -1, key});
    return {window->Scroll.x, window->Scroll.y};
}

void GuiLayout::EndScrollView() {
    const Container* top = Top();
    if (top && top->kind == ContainerKind::ScrollView) Gui::CloseTo({GetState().stack.size() - 1});
}

float GuiLayout::GetAvailableWidth() {
    if (GetState().stack.empty()) return Gui::GetScreenSize().x;
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Beside the last element of a horizontal group, not on the line below it.
    const bool isBeside = IsHorizontal() && Top()->count > 0;
    // After an element ImGui's cursor stands on the next line, so beside one the end of the
    // previous line counts. With the content ending at 300, the last element at 120 and 10 of
    // pending space, 170 remain.
    const float x = (isBeside ? window->DC.CursorPosPrevLine.x : window->DC.CursorPos.x) +
                    (IsHorizontal() ? Top()->pendingSpace : 0);
    return std::max(ImGui::GetContentRegionMaxAbs().x - x, 0.0f);
}

void GuiLayout::Space(float pixels) {
    // Beside other elements the room is a move of the next one rather than an element of its own, which long lists
    // of indented rows would pay for in every row.
    if (IsHorizontal()) {
        // Calls add up until `Place` uses the sum for the next element, or `EndContainer` for the
        // end of the group.
        Top()->pendingSpace += pixels;
        return;
    }
    Place();
    ImGui::Dummy(IsHorizontal() ? ImVec2(pixels, 0) : ImVec2(0, pixels));
}

bool GuiLayout::Button(std::string_view text, GuiOptions options) {
    return Button(text, GetState().skin.button, options);
}

bool GuiLayout::Button(std::string_view text, const GuiStyle& style, GuiOptions options) {
    // The id is taken even for a button out of view, because skipping it would change the count,
    // and so the ids, of equal texts below it.
    const ImGuiID id = NextId(text);
    // Rows of a long list have a fixed size, and most of them lie outside the view: they are measured only when seen.
    std::optional<Vector2> measured;
    if (!IsSizeFixed(style, options)) measured = MeasureText(text, FontSizeOf(style));
    // Without a measured text this is just the padding, which `SizeOf` then ignores because both
    // sizes are given.
    const Vector2 content = measured.value_or(Vector2()) + Vector2(2 * kTextPadding, 2 * kTextPadding);
    ImRect box;
    const bool isVisible = Layout(id, SizeOf(style, options, content, true), box);
    bool isHovered = false, isHeld = false;
    // A button out of view is not tested and so cannot be pressed.
    const bool isPressed = isVisible && ImGui::ButtonBehavior(box, id, &isHovered, &isHeld);
    const GuiStyleState& state = StateOf(style, isHovered, isHeld, false);
    if (isVisible) {
        ImDrawList& list = *ImGui::GetWindowDrawList();
        DrawBackground(list, box, state);
        DrawText(list, box, text, style, state, measured);
    }
    Record(GuiItemKind::Button, text, box, style, state);
    return isPressed;
}

void GuiLayout::Label(std::string_view text, GuiOptions options) {
    Label(text, GetState().skin.label, options);
}

void GuiLayout::Label(std::string_view text, const GuiStyle& style, GuiOptions options) {
    std::optional<Vector2> measured;
    if (!IsSizeFixed(style, options)) measured = MeasureText(text, FontSizeOf(style));
    // A label has padding at its sides only: a text of 40 by 16 asks for 48 by 16 before it is
    // stretched.
    const Vector2 content = measured.value_or(Vector2()) + Vector2(2 * kTextPadding, 0);
    ImRect box;
    // The id 0 stands for an element that takes no input, so labels use up no occurrence.
    if (Layout(0, SizeOf(style, options, content, true), box)) {
        ImDrawList& list = *ImGui::GetWindowDrawList();
        DrawBackground(list, box, style.normal);
        DrawText(list, box, text, style, style.normal, measured);
    }
    Record(GuiItemKind::Label, text, box, style, style.normal);
}

bool GuiLayout::Toggle(bool value, std::string_view text, GuiOptions options) {
    return Toggle(value, text, GetState().skin.toggle, options);
}

bool GuiLayout::Toggle(bool value, std::string_view text, const GuiStyle& style, GuiOptions options) {
    // A toggle without text still needs an id, which it takes from a fixed text and its order
    // among such toggles.
    const ImGuiID id = NextId(text.empty() ? std::string_view("##toggle") : text);
    const int fontSize = FontSizeOf(style);
    const float mark = static_cast<float>(fontSize);
    Vector2 content{mark, mark};
    // The mark is a square as high as the font. At size 16, a text 50 wide makes 16 + 50 + 8 = 74.
    if (!text.empty()) content.x += MeasureText(text, fontSize).x + 2 * kTextPadding;
    ImRect box;
    const bool isVisible = Layout(id, SizeOf(style, options, content, false), box);
    bool isHovered = false, isHeld = false;
    const bool isPressed = isVisible && ImGui::ButtonBehavior(box, id, &isHovered, &isHeld);
    // The new value is used for the look at once, so the toggle changes in the very pass in which
    // it is pressed.
    const bool result = isPressed ? !value : value;
    const GuiStyleState& state = StateOf(style, isHovered, isHeld, result);
    if (isVisible) {
        ImDrawList& list = *ImGui::GetWindowDrawList();
        if (state.background) {
            DrawBackground(list, box, state);
        } else {
            // A style without pictures draws a plain check box.
            const ImRect frame(box.Min, {box.Min.x + mark, box.Min.y + mark});
            list.AddRect(frame.Min, frame.Max, ToImColor(state.textColor));
            if (result)
                list.AddRectFilled({frame.Min.x + 4, frame.Min.y + 4}, {frame.Max.x - 4, frame.Max.y - 4},
                                   ToImColor(state.textColor));
        }
        const float textLeft = state.background ? box.Max.x : box.Min.x + mark;
        DrawText(list, ImRect({std::min(textLeft, box.Max.x), box.Min.y}, box.Max), text, style, state);
    }
    Record(GuiItemKind::Toggle, text, box, style, state).isOn = result;
    return result;
}

std::string GuiLayout::TextField(std::string_view text, GuiOptions options) {
    State& state = GetState();
    const GuiStyle& style = state.skin.textField;
    const int fontSize = FontSizeOf(style);
    std::string value = state.fonts.Clean(text);
    const Vector2 content = MeasureText(value, fontSize) + Vector2(2 * kTextPadding, 2 * kTextPadding);
    const ImVec2 size = SizeOf(style, options, content, true);
    Place();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The box is worked out by hand and no size is reported, because `InputText` below reports its
    // own at the same place.
    const ImRect box(window->DC.CursorPos, {window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y});
    DrawBackground(*window->DrawList, box, style.normal);

    ImFont* font = state.fonts.Pick(fontSize);
    ImGui::PushFont(font);
    // The picked font may have another size, so it is scaled to the one asked for: a font of 32
    // shown at 24 gets 0.75. The scale belongs to the window and has to return to 1 afterwards.
    ImGui::SetWindowFontScale(static_cast<float>(fontSize) / font->FontSize);
    // The padding makes the field as high as the box: a height of 30 with a font of 16 leaves 7
    // above and below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(kTextPadding, std::max((size.y - static_cast<float>(fontSize)) / 2, 0.0f)));
    ImGui::PushStyleColor(ImGuiCol_Text, ToImColor(style.normal.textColor));
    // The picture was drawn before the field, so ImGui's own frame is made transparent to let it
    // show. The matching pop below has to keep the same condition.
    if (style.normal.background) ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::SetNextItemWidth(size.x);
    // Fields share one text and are told apart by their order in the window. A field that appears
    // above another changes the ids of those after it, and with them which one is being edited.
    ImGui::PushID(static_cast<int>(NextId("##text")));
    // The string's own memory is the edit buffer, and the 1 is the room for the closing zero. When
    // the text outgrows it, ImGui calls back for more.
    ImGui::InputText(
        "##field", value.data(), value.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
        [](ImGuiInputTextCallbackData* data) {
            auto* edited = static_cast<std::string*>(data->UserData);
            edited->resize(static_cast<std::size_t>(data->BufTextLen));
            // The resize may have moved the string's memory, so ImGui is given the new address.
            data->Buf = edited->data();
            return 0;
        },
        &value);
    ImGui::PopID();
    if (style.normal.background) ImGui::PopStyleColor();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::SetWindowFontScale(1);
    ImGui::PopFont();
    // The text ends at the closing zero that ImGui wrote, and the string's length is brought in
    // line with it.
    value.resize(std::strlen(value.c_str()));
    state.fonts.Note(value);
    Record(GuiItemKind::TextField, "", box, style, style.normal).text = value;
    return value;
}

}  // namespace skiff::host
