/*
 * Moves the caret and selection of a text input field, chooses which part of the text is shown,
 * and draws the blinking bar or the highlight on a child node. caret.position is the end of a
 * selection that stays and caret.selectPosition the end that moves; a plain caret has both in one
 * place. Positions in the whole text index cachedInputTextGenerator, while the text component's
 * layout is indexed from caret.drawStart. Changes mark the vertices dirty, and OnRender then
 * rebuilds the mesh through OnFillVBO.
 */
#include <algorithm>
#include <cstdint>

#include "core/scheduling/scheduler.h"
#include "host/input/input.h"
#include "host/loop/time.h"
#include "host/loop/window.h"
#include "host/prefs/device.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/input/input_field.h"
#include "ui/widgets/input/web_input.h"

namespace skiff {
namespace {

// What ends a word for the moves by word. Other punctuation, such as a hyphen, counts as part of
// the word.
constexpr std::u16string_view kSeparators = u" .,\t\r\n";

int GetLineCount(const host::TextGenerator& layout) {
    return static_cast<int>(layout.GetLines().size());
}

int DetermineCharacterLine(int index, const host::TextGenerator& layout) {
    int line = 0;
    while (line + 1 < GetLineCount(layout) && layout.GetLines()[line + 1].start <= index) ++line;
    return line;
}

/// A line before the first or past the last is taken as that one. The layout has a line.
int GetLineStartPosition(const host::TextGenerator& layout, int line) {
    return layout.GetLines()[std::clamp(line, 0, GetLineCount(layout) - 1)].start;
}

/// The line's last character, or for the last line the end of the text. A line before the first is the first.
int GetLineEndPosition(const host::TextGenerator& layout, int line) {
    const int next = std::max(line, 0) + 1;
    return next < GetLineCount(layout) ? GetLineStartPosition(layout, next) - 1 : layout.GetVisibleCharacterCount();
}

/// The place on `line` that is straight above or below `index`.
int FindSameColumn(const host::TextGenerator& layout, int index, int line) {
    const auto characters = layout.GetCharacters();
    // Stops at the first place that is not left of the index's own: for an index at x 32 and
    // places at 0, 10, 20, 30 and 40, the one at 40. A shorter line gives its end. The layout must
    // have a character at the index, which both callers check.
    const int end = GetLineEndPosition(layout, line);
    int found = GetLineStartPosition(layout, line);
    while (found < end && characters[found].cursor.x < characters[index].cursor.x) ++found;
    return found;
}

/// The bar goes out in whole bytes of colour, as the text beside it does. Its corners run from the lower left along
/// the bottom first, so that the first is where the input method's window is placed.
void WriteBar(RGUIGraphicMeshSafe& mesh, Vector2 min, Vector2 max, Color color) {
    // Zero coordinates do, because the caret node is given a white texture, which is the same
    // everywhere.
    static constexpr Vector3 kNoUvs[4] = {};
    const Vector3 corners[] = {{min.x, min.y, 0}, {max.x, min.y, 0}, {max.x, max.y, 0}, {min.x, max.y, 0}};
    mesh.EnsureCapacity(mesh.vertexCount + 4);
    mesh.WriteQuad(corners, Color32(color).ToColor(), kNoUvs);
    mesh.SetUseVertexColor(true);
}

}  // namespace

// The moving end is put at the start of the text, so a Shift+Right that follows shrinks the
// selection from the front.
void RGUIInputField::SelectAll() {
    caret.position = GetLength();
    caret.selectPosition = 0;
}

// With shift the anchor in caret.position stays and the selection stretches; without it both ends
// meet. Refreshing the label is left to the callers.
void RGUIInputField::MoveTo(int position, bool shift) {
    caret.selectPosition = ClampPos(position);
    if (!shift) caret.position = caret.selectPosition;
}

void RGUIInputField::MoveLeft(bool shift, bool ctrl) {
    // Without shift a selection collapses to the side the key points to, and the caret goes no
    // further: from 2 to 6 it ends at 2, with ctrl or without.
    if (HasSelection() && !shift) return MoveTo(GetSelectionStart(), false);
    MoveTo(ctrl ? FindtPrevWordBegin() : caret.selectPosition - 1, shift);
}

void RGUIInputField::MoveRight(bool shift, bool ctrl) {
    if (HasSelection() && !shift) return MoveTo(GetSelectionStart() + GetSelectionLength(), false);
    MoveTo(ctrl ? FindtNextWordBegin() : GetNextBoundary(caret.selectPosition), shift);
}

void RGUIInputField::MoveUp(bool shift) {
    const int from = shift ? caret.selectPosition : GetSelectionStart();
    MoveTo(IsMultiLine() ? LineUpCharacterPosition(from) : 0, shift);
}

void RGUIInputField::MoveDown(bool shift) {
    const int from = shift ? caret.selectPosition : GetSelectionStart() + GetSelectionLength();
    MoveTo(IsMultiLine() ? LineDownCharacterPosition(from) : GetLength(), shift);
}

void RGUIInputField::MoveTextStart(bool shift) {
    MoveTo(0, shift);
    UpdateLabel();
}

void RGUIInputField::MoveTextEnd(bool shift) {
    MoveTo(GetLength(), shift);
    UpdateLabel();
}

int RGUIInputField::FindtNextWordBegin() const {
    // The search begins one past the caret. In "ab cd" the caret at 0 finds the space at 2 and
    // goes to 3; from 3 nothing is found and it goes to the end, 5.
    const std::size_t separator = m_Text.find_first_of(kSeparators, caret.selectPosition + 1);
    return separator == m_Text.npos ? GetLength() : static_cast<int>(separator) + 1;
}

int RGUIInputField::FindtPrevWordBegin() const {
    // Below 2 the subtraction in the search would wrap round to a huge unsigned position.
    if (caret.selectPosition < 2) return 0;
    // Starting two back skips the separator right before the caret. In "ab cd" the caret goes from
    // 5 to 3, and from 3 to 0.
    const std::size_t separator = m_Text.find_last_of(kSeparators, caret.selectPosition - 2);
    return separator == m_Text.npos ? 0 : static_cast<int>(separator) + 1;
}

int RGUIInputField::LineUpCharacterPosition(int index) const {
    const host::TextGenerator& layout = cachedInputTextGenerator;
    if (index >= std::ssize(layout.GetCharacters())) return 0;
    const int line = DetermineCharacterLine(index, layout);
    return line == 0 ? 0 : FindSameColumn(layout, index, line - 1);
}

int RGUIInputField::LineDownCharacterPosition(int index) const {
    const host::TextGenerator& layout = cachedInputTextGenerator;
    const int next = DetermineCharacterLine(index, layout) + 1;
    if (index >= layout.GetVisibleCharacterCount() || next >= GetLineCount(layout)) return GetLength();
    return FindSameColumn(layout, index, next);
}

// Works in the layout's pixels, with y growing upwards. A point above the first line can give -1
// and one below the last gives the line count, which the caller turns into the two ends of the
// shown text.
int RGUIInputField::GetUnclampedCharacterLineFromPosition(float y, const host::TextGenerator& layout) const {
    if (!IsMultiLine()) return 0;
    float previousBottom = 0;
    for (int i = 0; i < GetLineCount(layout); ++i) {
        const host::TextLine& line = layout.GetLines()[i];
        if (y > line.top) return y > line.top - 0.5f * (line.top - previousBottom) ? i - 1 : i;
        previousBottom = line.top - static_cast<float>(line.height);
        if (y > previousBottom) return i;
    }
    return GetLineCount(layout);
}

// Takes a point in the text component's local units. The result is an index into the shown text,
// so callers add caret.drawStart for a place in the whole text.
int RGUIInputField::GetCharacterIndexFromPosition(Vector2 point) const {
    const host::TextGenerator& layout = m_TextComponent->GetTextGenerator();
    const float pixelsPerUnit = m_TextComponent->GetPixelsPerUnit();
    const int line = GetUnclampedCharacterLineFromPosition(point.y * pixelsPerUnit, layout);
    if (layout.GetLines().empty() || line < 0) return 0;
    if (line >= GetLineCount(layout)) return layout.GetVisibleCharacterCount();
    const int end = GetLineEndPosition(layout, line);
    // A character at 10 that is 8 wide is split at 14: a point at 13 gives the place before it,
    // one at 15 goes on to the next.
    for (int i = GetLineStartPosition(layout, line); i < end && i < layout.GetVisibleCharacterCount(); ++i) {
        const host::TextCharacter& character = layout.GetCharacters()[i];
        // The nearer of the character's two edges.
        const float x = character.cursor.x / pixelsPerUnit, width = character.width / pixelsPerUnit;
        if (point.x - x < x + width - point.x) return i;
    }
    return end;
}

// The old range is an input as well as the result. Both its ends are first cut to the layout's
// length, because the text may have become shorter and they are used as indices below.
void RGUIInputField::SetDrawRangeToContainCaretPosition(int position) {
    if (cachedInputTextGenerator.GetLines().empty()) return;
    const int count = cachedInputTextGenerator.GetVisibleCharacterCount();
    caret.drawStart = std::min(caret.drawStart, count);
    caret.drawEnd = std::min(caret.drawEnd, count);
    position = std::min(position, count);
    IsMultiLine() ? FitLinesAround(position) : FitCharactersAround(position);
}

// Fits characters by width. For a position inside the range the start is kept, or moved back to
// the position, and the range grows right. Otherwise, or if that no longer reaches the position,
// it grows left from the position and then right with what room remains. With characters 10 wide,
// room for 35 and 0 to 3 shown, position 5 gives 2 to 5.
void RGUIInputField::FitCharactersAround(int position) {
    const host::TextGenerator& layout = cachedInputTextGenerator;
    float room = layout.GetExtents().width;
    const auto take = [&](int index) {
        const float width = layout.GetCharacters()[index].width;
        if (width > room) return false;
        room -= width;
        return true;
    };
    const auto fill = [&](int from) {
        room = layout.GetExtents().width;
        caret.drawStart = caret.drawEnd = from;
    };
    const auto growRight = [&] {
        while (caret.drawEnd < layout.GetVisibleCharacterCount() && take(caret.drawEnd)) ++caret.drawEnd;
    };
    // At the range's end with text hidden on the left, the range is rebuilt backwards from the
    // caret. Keeping the start would leave that text hidden after deletions, even with room for
    // it.
    if (position < caret.drawEnd || (position == caret.drawEnd && caret.drawStart == 0)) {
        fill(std::min(caret.drawStart, position));
        growRight();
        if (position <= caret.drawEnd) return;
    }
    fill(position);
    while (caret.drawStart > 0 && take(caret.drawStart - 1)) --caret.drawStart;
    growRight();
}

void RGUIInputField::FitLinesAround(int position) {
    const host::TextGenerator& layout = cachedInputTextGenerator;
    const auto lines = layout.GetLines();
    const int lastLine = GetLineCount(layout) - 1;
    const float room = layout.GetExtents().height;
    // The last line's leading is room that it may take.
    const auto bottomOf = [&](int line) {
        const float bottom = lines[line].top - static_cast<float>(lines[line].height);
        return line == lastLine ? bottom + lines[line].leading : bottom;
    };
    const auto startAbove = [&](int first, float bottom) {
        while (first > 0 && lines[first - 1].top - bottom <= room) --first;
        caret.drawStart = GetLineStartPosition(layout, first);
    };
    const int caretLine = DetermineCharacterLine(position, layout);
    if (position <= caret.drawEnd) {
        // From the first line shown, or the caret's when it is above it, down as far as there is room. The lines above
        // are measured against the last line that was tried, which is the one that did not fit when one did not.
        if (position < caret.drawStart) caret.drawStart = GetLineStartPosition(layout, caretLine);
        const int first = DetermineCharacterLine(caret.drawStart, layout);
        int last = first;
        float bottom = bottomOf(first);
        while (last < lastLine) {
            bottom = bottomOf(last + 1);
            if (lines[first].top - bottom > room) break;
            ++last;
        }
        caret.drawEnd = GetLineEndPosition(layout, last);
        startAbove(first, bottom);
        // Lines that no longer reach down to the caret, as in a field that has shrunk, are fitted around it below.
        if (caretLine <= last) return;
    }
    // Past the lines shown: the caret's line comes last.
    caret.drawEnd = GetLineEndPosition(layout, caretLine);
    startAbove(caretLine, bottomOf(caretLine));
}

// Starts the blink over with the caret shown. A running routine picks up the new start time by
// itself, so another is started only when blinkRoutine holds none.
void RGUIInputField::SetCaretVisible() {
    if (!IsFocused()) return;
    caret.isVisible = true;
    caret.cycleStartTime = host::Time::GetUnscaledTime();
    if (options.caretBlinkRate > 0 && caret.blinkRoutine == RoutineId::None)
        caret.blinkRoutine = SRPScheduler::Instance().RunCoroutine(CaretBlink());
}

Routine RGUIInputField::CaretBlink() {
    caret.isVisible = true;
    co_await Wait::NextFrame();
    while (IsFocused() && options.caretBlinkRate > 0) {
        // A blink is one period, the caret shown for its first half and hidden for its second: counted in half
        // periods from the cycle's start, the caret shows in the even ones.
        const float sinceCycleStart = host::Time::GetUnscaledTime() - caret.cycleStartTime;
        // At one blink a second, 0.3 s falls in half period 0 and is shown, 0.7 s in 1 and is
        // hidden, 1.2 s in 2 and is shown again.
        const auto halfPeriods = static_cast<int64_t>(sinceCycleStart * 2 * options.caretBlinkRate);
        const bool isVisible = halfPeriods % 2 == 0;
        // With a selection the highlight takes the bar's place, so the flip is recorded but needs
        // no redraw.
        if (std::exchange(caret.isVisible, isVisible) != isVisible && !HasSelection()) SetVertexDirty();
        co_await Wait::NextFrame();
    }
    caret.blinkRoutine = RoutineId::None;
}

/// On a phone or a television the keyboard's own box shows the caret.
bool RGUIInputField::ShouldHideMobileInput() const {
    const host::Device& device = host::Device::Get();
    return !(device.isMobile || device.platformName == "tvOS") || options.hideMobileInput;
}

void RGUIInputField::SetVertexDirty() {
    caret.isVertexDirty = true;
    if (node) RGUINodeTree::SetDirty(node);
}

void RGUIInputField::UpdateCaretMaterial() {
    caret.isMaterailDirty = true;
    RGUINodeTree::SetDirty(node);
}

void RGUIInputField::OnRender() {
    if (!m_TextComponent || !caret.mesh) return;
    if (!caret.node) CreateCaretNode();
    if (!caret.node) return;
    if (node->HasFlag(RGUINodeFlag::ParentTransformPathChange | RGUINodeFlag::RectTransformDimensionsChange))
        caret.isVertexDirty = caret.isMaterailDirty = true;

    RGUICanvasRenderer& renderer = *caret.node->canvasRenderer;
    if (std::exchange(caret.isVertexDirty, false)) {
        caret.mesh->Clear();
        // When the keyboard's own box shows the caret, the cleared mesh is handed over as it is,
        // which removes a bar drawn before.
        if (ShouldHideMobileInput()) OnFillVBO();
        renderer.SetMesh(caret.mesh);
    }
    if (std::exchange(caret.isMaterailDirty, false)) ApplyCaretMaterial();
    renderer.SetCull(!IsActiveAndEnabled());
}

void RGUIInputField::CreateCaretNode() {
    caret.node =
        RGUIGameObjects::CreateCanvasRendererNode(std::string(node->GetName()) + " Input Caret", GetTransform());
    if (!caret.node) return;
    // A canvas draws siblings in order, so as the first one the highlight lies behind those that
    // follow.
    caret.node->SetTransformAsFirstSibling();
    caret.node->canvasRenderer->GetGameObject()->SetLayer(GetGameObject()->GetLayer());
    ApplyCaretMaterial();
    AssignPositioningIfNeeded();
}

void RGUIInputField::ApplyCaretMaterial() {
    if (!caret.node) return;
    caret.node->canvasRenderer->SetMaterial(m_TextComponent->GetMaterial(), RTextures::GetWhiteTexture());
}

// The bar's vertices are worked out in the text's local space, so the caret node needs the same
// rectangle, rotation and scale, or the bar would stand beside the text. OnLateUpdate calls this
// repeatedly, so nothing is written when the two already agree.
void RGUIInputField::AssignPositioningIfNeeded() {
    if (!m_TextComponent || !caret.node) return;
    RGUIRectTransform& from = *m_TextComponent->node->rectTransform;
    RGUIRectTransform& to = *caret.node->rectTransform;
    const host::Transform& source = *from.GetTransform();
    host::Transform& target = *to.GetTransform();
    if (to.GetAnchoredPosition3D() == from.GetAnchoredPosition3D() && to.GetSizeDelta() == from.GetSizeDelta() &&
        to.GetAnchorMin() == from.GetAnchorMin() && to.GetAnchorMax() == from.GetAnchorMax() &&
        to.GetPivot() == from.GetPivot() && target.GetLocalRotation() == source.GetLocalRotation() &&
        target.GetLocalScale() == source.GetLocalScale())
        return;
    target.SetLocalRotation(source.GetLocalRotation());
    target.SetLocalScale(source.GetLocalScale());
    to.SetAnchorMin(from.GetAnchorMin());
    to.SetAnchorMax(from.GetAnchorMax());
    to.SetPivot(from.GetPivot());
    to.SetSizeDelta(from.GetSizeDelta());
    to.SetAnchoredPosition3D(from.GetAnchoredPosition3D());
}

void RGUIInputField::OnFillVBO() {
    caret.mesh->BeginWrite();
    if (IsFocused()) {
        const host::TextGenerator& layout = m_TextComponent->GetTextGenerator();
        const Vector2 offset = m_TextComponent->GetPixelAdjustPoint({});
        if (!layout.GetLines().empty())
            HasSelection() ? GenerateHighlight(layout, offset) : GenerateCaret(layout, offset);
    }
    caret.mesh->EndWrite();
}

void RGUIInputField::GenerateCaret(const host::TextGenerator& layout, Vector2 roundingOffset) {
    if (!caret.isVisible) return;
    const float scale = 1 / m_TextComponent->GetPixelsPerUnit();
    const auto characters = layout.GetCharacters();
    // Counted from the first character shown, which is where this layout begins. The clamp covers
    // a caret that lies outside the shown part.
    const int index = std::clamp<int>(GetSelectionAnchorPosition() - caret.drawStart, 0, characters.size() - 1);
    const host::TextLine& line = layout.GetLines()[DetermineCharacterLine(index, layout)];
    const float x =
        std::min(characters[index].cursor.x * scale, m_TextComponent->node->rectTransform->GetRect().GetXMax());
    const Vector2 size(static_cast<float>(options.caretWidth), static_cast<float>(line.height) * scale);
    const Vector2 foot = Vector2(x, line.top * scale - size.y) + roundingOffset;
    WriteBar(*caret.mesh, foot, foot + size, RGUICore::ConvertColor(GetCaretColor()));

    const Vector2 onScreen = ToScreenPoint(*node, caret.node->transform->TransformPoint(Vector3(foot, 0)));
    // The input method counts from the top of the window and the screen point from the bottom: 300
    // in a window 1080 high becomes 780.
    host::Input::SetCompositionCursorPosition({onScreen.x, static_cast<float>(host::Window::GetSize().y) - onScreen.y});
}

void RGUIInputField::GenerateHighlight(const host::TextGenerator& layout, Vector2 roundingOffset) {
    const float scale = 1 / m_TextComponent->GetPixelsPerUnit();
    const Rect rect = m_TextComponent->node->rectTransform->GetRect();
    const Color color = RGUICore::ConvertColor(options.selectionColor);
    // Negative when the selection begins before the part shown. The end is counted from it before
    // the start is raised to 0: with drawStart 5 and no composition, a selection from 2 to 12
    // gives -3 and 7, and characters 0 to 6 are covered.
    const int from = GetSelectionStart() + GetCompositionLength() - caret.drawStart;
    const int end = std::min(from + GetSelectionLength(), layout.GetVisibleCharacterCount());
    for (int start = std::max(from, 0); start < end;) {
        const int lineIndex = DetermineCharacterLine(start, layout);
        const host::TextLine& line = layout.GetLines()[lineIndex];
        // Inclusive, so the next bar starts one further, on the following line's first character.
        const int last = std::min(end - 1, GetLineEndPosition(layout, lineIndex));
        const auto characters = layout.GetCharacters();
        float right = (characters[last].cursor.x + characters[last].width) * scale;
        if (right > rect.GetXMax() || right < rect.x) right = rect.GetXMax();
        const Vector2 min = Vector2(characters[start].cursor.x, line.top - static_cast<float>(line.height)) * scale;
        WriteBar(*caret.mesh, min + roundingOffset, Vector2(right, line.top * scale) + roundingOffset, color);
        start = last + 1;
    }
}

}  // namespace skiff
