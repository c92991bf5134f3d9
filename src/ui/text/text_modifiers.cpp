/*
 * Moves the glyph quads of a text that has already been laid out, without adding or removing
 * vertices. Enabling or disabling a modifier marks the text's vertices dirty, and ModifyMesh then
 * works on the mesh it is handed. Three of the modifiers add a shift along x, so their effect
 * builds on the positions they find, while the vertical one puts each quad's centre on a place of
 * its own. Except for the plain spacing, which just counts quads, they match quads to characters
 * through the text component's render text and layout. The identifier methods write down what the
 * outcome depends on, so that differing texts are not taken for the same mesh.
 */
#include "ui/text/text_modifiers.h"

#include <algorithm>

#include "host/base/log.h"
#include "host/base/unicode.h"
#include "object/com_block.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/alignment.h"
#include "ui/text/text_graphic.h"

namespace skiff {
namespace {

int CountQuads(const RGUIGraphicMesh& mesh) {
    return mesh.vertexCount / kQuadVertexCount;
}

void MoveVertexAlong(RGUIGraphicMesh& mesh, int index, float by) {
    // This is a local copy, so the change takes effect only through SetVertex.
    RGUIVertex vertex = mesh.GetVertex(index);
    vertex.position.x += by;
    mesh.SetVertex(index, vertex);
}

/// Along the line: these modifiers change nothing but x.
void MoveQuad(RGUIGraphicMesh& mesh, int quad, float by) {
    // A text can list more quads than the mesh holds, and those beyond its last whole quad are
    // passed over. The index must not be negative.
    if (quad >= CountQuads(mesh)) return;
    for (int index = quad * kQuadVertexCount; index < (quad + 1) * kQuadVertexCount; ++index)
        MoveVertexAlong(mesh, index, by);
}

/// Takes the quad back by the midpoint of its diagonal and puts it down with that point on `place`, in the plane.
void PutQuadCenterOn(RGUIGraphicMesh& mesh, int quad, Vector2 place) {
    if (quad >= CountQuads(mesh)) return;
    const int first = quad * kQuadVertexCount;
    // Vertices 0 and 2 of a quad have to be opposite corners for this to be its centre. With
    // corners (10, 20) and (30, 40) the centre is (20, 30), so for a place of (0, 5) the first
    // corner moves to (-10, -5).
    const Vector3 center = (mesh.GetVertex(first).position.XYZ() + mesh.GetVertex(first + 2).position.XYZ()) / 2;
    for (int index = first; index < first + kQuadVertexCount; ++index) {
        RGUIVertex vertex = mesh.GetVertex(index);
        vertex.position = Vector4(vertex.position.XYZ() - center + Vector3(place));
        mesh.SetVertex(index, vertex);
    }
}

}  // namespace

void TextExpandItem::AddTo(RGUIGraphicMeshIdentifier& identifier) const {
    identifier.AddFloat(fitWidth);
    // The count goes ahead of the entries, so that a list of another length cannot read like this
    // one followed by other values. A setting that changes how the mesh is modified has to be
    // added to its item's AddTo as well.
    identifier.AddInt(static_cast<int>(skips.size()));
    for (const int skip : skips) identifier.AddInt(skip);
}

void TextSpacingItem::AddTo(RGUIGraphicMeshIdentifier& identifier) const {
    identifier.AddFloat(textSpacing);
    identifier.AddInt(ToUnderlying(alignMode));
}

void LetterSpacingItem::AddTo(RGUIGraphicMeshIdentifier& identifier) const {
    identifier.AddFloat(spacing);
}

void VerticalTextItem::AddTo(RGUIGraphicMeshIdentifier& identifier) const {
    identifier.AddFloat(spacing);
    identifier.AddInt(ToUnderlying(orientation));
}

// Can be null, so each caller checks the result.
RGUIText* TextModifierBase::GetText() const {
    return node->comBlock->TryGetTextCom();
}

void TextModifierBase::AddKindTo(RGUIGraphicMeshIdentifier& identifier) const {
    // The kind goes first, so that two kinds of modifier with equal settings still give different
    // identifiers.
    identifier.AddInt(ToUnderlying(comType));
    // Columns go by it, and two stretched rects of one size can differ in it.
    if (node->rectTransform) identifier.AddVec2(node->rectTransform->GetSizeDelta());
}

void TextModifierBase::RenewText() const {
    RGUIText* text = GetText();
    // Disabling comes through here too, and a node that is dying needs no new mesh.
    if (!text || node->IsDie()) return;
    text->TryCreateSdfText();
    text->SetVertexDirty();
}

void RGUITextExpand::ModifyMesh(RGUIGraphicMesh& mesh) {
    RGUIText* text = GetText();
    // Tags in a rich text would be counted as characters and take up gaps, so such a text is left
    // as it is.
    if (!text || text->IsRichText()) return;
    const std::vector<QuadSource> sources = text->GetQuadSources();
    const std::u16string units = ToUtf16(text->GetRenderText());
    const float width = item.fitWidth > 0 ? item.fitWidth : text->GetPixelAdjustedRect().width;
    const float room = width - text->GetLayoutElementSize(0).preferredSize;
    // Five characters with one skip leave 3 gaps, so a room of 30 gives 10 for each. A single
    // character or an empty text has no gap, and the check below returns before the division. A
    // text already wider than the target is not squeezed.
    const auto gapCount = std::ssize(units) - std::ssize(item.skips) - 1;
    if (room < 0 || gapCount <= 0) return;

    // The gap is worked out in font sizes and turned back into units, which rounds it as the records expect. A text
    // without a size takes the room as it is, where font sizes would make every position not a number.
    const float perGap = room / static_cast<float>(gapCount);
    const auto fontSize = static_cast<float>(text->GetFontSize());
    const float gap = fontSize != 0 ? fontSize * (perGap / fontSize) : perGap;
    const float alignment = GetAlignmentFactors(text->GetAlignment()).x;
    std::vector<float> shifts(units.size());
    for (std::size_t start = 0; start < units.size();) {
        // Without a further line feed, find returns npos and the minimum makes the line run to the
        // end of the text. The line feed itself keeps a shift of 0.
        const int length = static_cast<int>(std::min(units.find(u'\n', start), units.size()) - start);
        // Takes back a share of the line's growth according to the alignment. Five characters with
        // a gap of 10 and a factor of 0.5 give 20, so without skips the first moves by -20 and the
        // last by 20.
        const float lineShift = alignment * gap * static_cast<float>(length - 1);
        for (int i = 0, letters = 0; i < length; ++i) {
            shifts[start + i] = gap * static_cast<float>(letters) - lineShift;
            // Negative skips count from the line's end, so they are resolved for each line: in a
            // line of 4, -1 becomes 2, and character 3 gets the same shift as character 2.
            const auto isThisGap = [&](int skip) { return (skip >= 0 ? skip : skip + (length - 1)) == i; };
            if (std::ranges::none_of(item.skips, isThisGap)) ++letters;
        }
        start += length + 1;
    }
    // Goes through the quad's source, because a character such as a space may have no quad, and
    // quad and character numbers then drift apart.
    for (int quad = 0; quad < std::ssize(sources); ++quad) MoveQuad(mesh, quad, shifts[sources[quad].character]);
}

void RGUITextSpacing::ModifyMesh(RGUIGraphicMesh& mesh) {
    if (item.alignMode < TextAlignMode::Left || item.alignMode > TextAlignMode::Right) return;
    // Every vertex moves with the glyph that its index falls in, those after the last whole one too.
    const int glyphs = mesh.vertexCount / kQuadVertexCount;
    // With 3 glyphs and a spacing of 4, Left shifts them by 0, 4 and 8, Right by -8, -4 and 0, and
    // Mid by -4, 0 and 4.
    const float spacing = item.textSpacing;
    for (int index = 0; index < mesh.vertexCount; ++index) {
        const int glyph = index / kQuadVertexCount;
        switch (item.alignMode) {
            case TextAlignMode::Left:
                // The first glyph is the anchor, and is left alone.
                if (glyph > 0) MoveVertexAlong(mesh, index, spacing * static_cast<float>(glyph));
                break;
            case TextAlignMode::Right:
                MoveVertexAlong(mesh, index, -(spacing * static_cast<float>(glyphs - 1 - glyph)));
                break;
            case TextAlignMode::Mid: {
                // An odd count has a glyph in the middle, which stays put; an even one has its
                // middle between two glyphs, hence the half. Four glyphs give 1.5, 0.5, -0.5 and
                // -1.5, which a spacing of 4 turns into shifts of -6, -2, 2 and 6.
                const float fromMiddle = glyphs % 2 != 0
                                             ? static_cast<float>(glyphs / 2 - glyph)
                                             : static_cast<float>(glyphs / 2) - 0.5f - static_cast<float>(glyph);
                MoveVertexAlong(mesh, index, -(spacing * fromMiddle));
                break;
            }
        }
    }
}

void RGUILetterSpacing::ModifyMesh(RGUIGraphicMesh& mesh) {
    // Comes before the lookup, so an empty mesh logs no warning.
    if (mesh.IsEmpty()) return;
    RGUIText* text = GetText();
    if (!text) return Log::Warning("LetterSpacing: Missing Text component");
    const std::vector<QuadSource> sources = text->GetQuadSources();
    const host::TextGenerator& generator = text->GetTextGenerator();
    std::vector<int> lineStarts;
    // Lines are those of the layout, so a wrapped line gets its own alignment just as one after a
    // line feed does.
    for (const host::TextLine& line : generator.GetLines()) lineStarts.push_back(line.start);
    const std::vector<float> shifts = GetQuadShifts(
        ToUtf16(text->GetRenderText()), sources, lineStarts, generator.GetVisibleCharacterCount(), text->IsRichText(),
        static_cast<float>(text->GetFontSize()) * item.spacing, GetAlignmentFactors(text->GetAlignment()).x);
    for (int quad = 0; quad < std::ssize(shifts); ++quad) MoveQuad(mesh, quad, shifts[quad]);
}

// Scans from left to right and goes on after each match, so matches never overlap. For "<b>Hi</b>"
// it returns (0, 3) and (5, 4) and sets the length to 2. Matching is case-sensitive, and an
// opening tag need not have a closing one.
std::vector<RGUILetterSpacing::TagMatch> RGUILetterSpacing::GetRegexMatchedTags(std::u16string_view text,
                                                                                int& lengthWithoutTags) {
    constexpr std::u16string_view kWholeTags[] = {u"<b>",     u"</b>",     u"<i>",        u"</i>",
                                                  u"</size>", u"</color>", u"</material>"};
    // Each runs to the first '>' on its line.
    constexpr std::u16string_view kOpenTags[] = {u"<size=", u"<color=", u"<material="};
    const auto isLineEnd = [](char16_t unit) {
        return unit == u'\n' || unit == u'\r' || unit == 0x2028 || unit == 0x2029;
    };

    std::vector<TagMatch> matches;
    lengthWithoutTags = static_cast<int>(text.size());
    for (int start = 0; start < std::ssize(text);) {
        const std::u16string_view rest = text.substr(start);
        int length = 0;
        // No tag in this table is the beginning of another, so at most one can match and the loop
        // needs no break.
        for (const std::u16string_view tag : kWholeTags) {
            if (rest.starts_with(tag)) length = static_cast<int>(tag.size());
        }
        for (const std::u16string_view tag : kOpenTags) {
            if (length || !rest.starts_with(tag)) continue;
            const auto end = std::find_if(rest.begin() + std::ssize(tag), rest.end(),
                                          [&](char16_t unit) { return unit == u'>' || isLineEnd(unit); });
            // If the line or the text ends before a '>', this is no tag, and its characters count
            // as letters.
            if (end != rest.end() && *end == u'>') length = static_cast<int>(end - rest.begin()) + 1;
        }
        if (!length) {
            ++start;
            continue;
        }
        matches.emplace_back(start, length);
        lengthWithoutTags -= length;
        start += length;
    }
    return matches;
}

// Works out an offset for each line and a letter number for each character, then adds them up per
// quad. Take "ab cd" with lines starting at 0 and 3, a gap of 2 and an alignment of 0.5: both
// lines get an offset of -1, so a and c move by -1, b and d by 1.
std::vector<float> RGUILetterSpacing::GetQuadShifts(std::u16string_view text, std::span<const QuadSource> quads,
                                                    std::span<const int> lineStarts, int visibleCount, bool isRichText,
                                                    float gap, float alignment) {
    // Each line's own offset, which keeps it aligned, and the letter number of each of its characters.
    std::vector<float> lineOffsets(lineStarts.size());
    std::vector<int> letters(text.size());
    for (int line = 0; line < std::ssize(lineStarts); ++line) {
        const int start = std::clamp(lineStarts[line], 0, static_cast<int>(text.size()));
        // The next start is clamped to no less than this one, so a line's length cannot be
        // negative.
        const int end = line + 1 < std::ssize(lineStarts)
                            ? std::clamp(lineStarts[line + 1], start, static_cast<int>(text.size()))
                            : static_cast<int>(text.size());
        const std::u16string_view taken = text.substr(start, end - start);
        const bool ends = !taken.empty() && (taken.back() == u' ' || taken.back() == u'\n');
        // A line cut short counts what is left of it, and one space for the cut.
        const int visible = std::max(visibleCount - start, 0);
        const std::u16string_view counted = taken.substr(0, std::min<std::size_t>(visible, taken.size()));
        // A line of 6 characters with 4 of them visible counts as 5.
        int count = static_cast<int>(counted.size()) + (std::ssize(counted) < std::ssize(taken) ? 1 : 0);
        std::vector<TagMatch> tags;
        if (isRichText) {
            int withoutTags = 0;
            // Only the visible part is searched, so a tag that the cut splits counts as letters.
            tags = GetRegexMatchedTags(counted, withoutTags);
            count -= static_cast<int>(counted.size()) - withoutTags;
        }
        // A space or line feed at the end is in the count, and `ends` takes it out again: "ab "
        // counts 3, and 1 - 2 gives the same -1 as "ab" alone.
        lineOffsets[line] = alignment * gap * (static_cast<float>(ends) - static_cast<float>(count - 1));

        auto tag = tags.begin();
        for (int position = 0, letter = 0; position < std::ssize(counted); ++position) {
            if (tag != tags.end() && position == tag->first) {
                // Stops on the tag's last character, and the loop's own step leaves it, so a tag
                // that follows directly is met at its start. The letter number stands still
                // meanwhile.
                position += tag->second - 1;
                ++tag;
                continue;
            }
            letters[start + position] = letter++;
        }
    }

    std::vector<float> shifts(quads.size());
    for (int quad = 0; quad < std::ssize(quads); ++quad) {
        const QuadSource& source = quads[quad];
        // A quad without a known line, or whose character lies past the text, keeps a shift of 0.
        if (source.line < 0 || source.line >= std::ssize(lineOffsets) || source.character >= std::ssize(letters))
            continue;
        shifts[quad] = lineOffsets[source.line] + gap * static_cast<float>(letters[source.character]);
    }
    return shifts;
}

bool RGUIVerticalText::TryGenerateModifyMeshIdentifier(RGUIGraphicMeshIdentifier& identifier) {
    identifier.AddInt(ToUnderlying(comType));
    // The record is named by its data's id and its index rather than by its values, so two records
    // with equal settings stay apart.
    identifier.AddInt(rguiData ? rguiData->rguiDataId : 0);
    identifier.AddInt(poolIndex);
    return true;
}

void RGUIVerticalText::ModifyMesh(RGUIGraphicMesh& mesh) {
    RGUIText* text = GetText();
    if (!text) return;
    const auto fontSize = static_cast<float>(text->GetFontSize());
    const Vector2 size = node->rectTransform->GetSizeDelta();
    const float pitch = item.spacing * fontSize;
    // A height of 200 with a spacing of 1 and a font size of 40 gives 5 characters to a column. If
    // not even one fits, the mesh keeps its horizontal layout.
    const int perColumn = ToInt32(size.y / pitch);
    if (perColumn < 1) return;

    const auto halfGlyph = static_cast<float>(text->GetFontSize() / 2);
    // The centre of the first glyph, measured from the middle of the rect. A rect of 100 by 200
    // with font size 40 gives (30, 80), so the first column's centres run from 80 down to -80.
    const Vector2 corner = size / 2 - Vector2(halfGlyph, halfGlyph);
    const float direction = item.orientation == PosType::righTotLeft ? -1 : 1;
    const std::u16string units = ToUtf16(text->GetRenderText());
    const host::TextGenerator& generator = text->GetTextGenerator();
    const std::span<const host::TextCharacter> characters = generator.GetCharacters();
    // A negative visible count is taken as 0, and the index into `units` stays within the text.
    const auto visibleCount = std::min<std::size_t>(std::max(generator.GetVisibleCharacterCount(), 0), units.size());

    int column = 0;
    int row = 0;
    for (std::size_t index = 0; index < visibleCount && index < characters.size(); ++index) {
        const int quad = characters[index].quad;
        const bool isLineFeed = units[index] == u'\n';
        // A tab has no glyph but keeps its place in the column; matched tags take none.
        const bool isTab = units[index] == u'\t';
        if (quad >= CountQuads(mesh)) break;
        if (!isLineFeed && !isTab && quad < 0) continue;
        // A full column ends only once something follows, so a line feed after it adds no empty one.
        if (isLineFeed || row == perColumn) {
            // With 5 to a column, the sixth character finds row at 5 and opens column 1 at row 0.
            ++column;
            row = 0;
        }
        if (isLineFeed) continue;
        // Columns start at the left edge, or at the right one with a direction of -1. With a
        // corner x of 30, font size 40 and line spacing 1, the first two stand at -30 and 10, or
        // mirrored at 30 and -10.
        const Vector2 place{direction * (text->GetLineSpacing() * fontSize * static_cast<float>(column) - corner.x),
                            corner.y - pitch * static_cast<float>(row++)};
        // The row has already moved on, so a tab without a quad leaves its cell empty.
        if (quad >= 0) PutQuadCenterOn(mesh, quad, place);
    }
}

}  // namespace skiff
