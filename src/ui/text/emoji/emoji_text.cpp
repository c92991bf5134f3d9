#include "ui/text/emoji/emoji_text.h"

#include <algorithm>

#include "host/base/log.h"
#include "render/objects/material_object.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/glyph_marks.h"
#include "ui/text/sdf/sdf_font.h"

namespace skiff {
namespace {

constexpr Vector2 kUnsizedExtents{1500, 60};
/// Added to each measured size, so that rounding neither wraps nor truncates.
constexpr float kSpare = 1;
/// Of an emoji's width. It keeps the neighbours in the atlas from bleeding in.
constexpr float kEmojiInset = 1.0f / 64;

enum Corner { TopLeft, TopRight, BottomRight, BottomLeft };

void MarkFlash(RGUIVertex& vertex, bool isSdf) {
    if (isSdf) {
        vertex.uv.w = vertex.uv.w == GlyphMark::kRare ? GlyphMark::kRareFlash : GlyphMark::kSdfFlash;
    } else {
        vertex.uv.z = vertex.uv.w = GlyphMark::kFlash;
    }
}

}  // namespace

// The record also has four values for automatic padding, which nothing uses.
// Life

void RGUIEmojiText::ReadInPool(int index) {
    const RGUIEmojiTextItem& item = RGUIEmojiTextComDataPool::GetItem(*this, index);
    ReadTextItem(item.textItem);
    style = item.style;
}

void RGUIEmojiText::OnAwakeInNodeTree() {
    RGUIText::OnAwakeInNodeTree();
    RGUIEmojiTexts::AddEmojiText(this);
    material = RGUIEmojiTexts::TryGetEmojiMat();
    ParseText();
}

void RGUIEmojiText::OnDestroyInNodeTree() {
    RGUIText::OnDestroyInNodeTree();
    // The pool may take the object frames later; what the text held goes back now.
    Clear();
    RGUIEmojiTexts::RemoveEmojiText(this);
}

void RGUIEmojiText::Release() {
    RGUIText::Release();
    style = {};
    // Emptied, not freed: the next text that the pool gives this component parses into the same storage.
    markup.Clear();
    generatorKey.Release();
    callBackDir.clear();
    buttonRects.clear();
    isTextOffect = false;
    isUseMeshPool = true;
}

// Text

void RGUIEmojiText::SetUnsafeText(RString value) {
    if (!value.GetCsStr().empty() && value == text) return;
    text = std::move(value);
    ForceSetAllDirty();
    SetMaterialDirty();
    SetLayoutDirty();
}

void RGUIEmojiText::Clear() {
    text.Release();
    ParseText();
    buttonRects.clear();
    callBackDir.clear();
}

void RGUIEmojiText::ForceSetAllDirty() {
    ParseText();
    SetVertexDirty();
    CalculateRect();
}

// A text that came before its font was measured as nothing.
void RGUIEmojiText::OnFontChanged() {
    ForceSetAllDirty();
}

void RGUIEmojiText::ParseText() {
    EmojiTextSetting setting{style.iconScale, style.bigIconScale, style.longIconScale, settings};
    setting.layout.scaleFactor = GetPixelsPerUnit();
    setting.layout.extents = {style.padding.x + kSpare + style.workingRowWidth, GetPixelAdjustedRect().height};
    setting.layout.generateOutOfBounds = true;
    RGUIEmojiTextUtil::ParseText(GetText(), setting, markup);
    generatorKey = RString(Format("{0}:{1}{2}", GetText().size(), GetText(), markup.renderText));
    TryCreateSdfText();
    if (HasEmoji()) RGUIEmojiTexts::TryLoadEmojiTexture();
}

void RGUIEmojiText::SetIconScale(float value) {
    if (value == style.iconScale) return;
    style.iconScale = std::max(value, 0.0f);
    SetVertexDirty();
}

RMaterial* RGUIEmojiText::GetMaterial() {
    const RGUISdfFont* font = sdfText ? RGUISdfFont::currentSdfFont : nullptr;
    return font && font->emojiMaterial ? font->emojiMaterial.Get() : RGUIText::GetMaterial();
}

// Size

void RGUIEmojiText::SetPadding(Vector2 value) {
    if (value == style.padding) return;
    isUseMeshPool = false;
    style.padding = value;
    CalculateRect();
    SetLayoutDirty();
}

Vector2 RGUIEmojiText::PrepareToMeasure() {
    const Vector2 size = GetPixelAdjustedRect().GetSize();
    SetExtents(size.x > 0 || size.y > 0 ? size : kUnsizedExtents);
    return settings.extents;
}

LayoutSize RGUIEmojiText::GetLayoutElementSize(int axis) {
    PrepareToMeasure();
    LayoutSize size{.flexibleSize = -1};
    if (axis == 0) size.preferredSize = GetPreferredWidth() + style.padding.x + kSpare;
    if (axis == 1) size.preferredSize = GetPreferredHeight() + style.padding.y + kSpare;
    return size;
}

void RGUIEmojiText::OnControlLayout() {
    RGUIText::OnControlLayout();
    if (node->HasFlag(RGUINodeFlag::RectTransformDimensionsChange)) CalculateRect();
}

void RGUIEmojiText::CalculateRect() {
    // A new font leads back here.
    if (!settings.font) SetFont(RGUICore::defaultFont.Get());
    const Vector2 before = PrepareToMeasure();
    const float width = style.padding.x + kSpare + Clamp(GetPreferredWidth(), style.minRowWidth, style.workingRowWidth);
    SetExtents({width, before.y});
    const Vector2 size{width, style.padding.y + GetPreferredHeight() + (style.notChangeHeight ? 0 : kSpare)};
    if (node->rectTransform && !size.Equals(before)) node->rectTransform->SetSizeDelta(size);
}

// Mesh

bool RGUIEmojiText::UpdateMesh() {
    // Before the layout, since asking for a glyph may rebuild the atlas.
    const bool needsUnderscore = markup.hasUnderLine && settings.font;
    const auto underscore =
        needsUnderscore ? GetFont()->RequestGlyph(U'_', GetFontSize(), GetFontStyle()) : std::nullopt;
    underscoreHeight = underscore ? underscore->bounds.height : 0;
    return RGUIText::UpdateMesh();
}

int RGUIEmojiText::OnLaidOut(std::span<const RGUIVertex> vertices) {
    quadSources = markup.characters.empty() ? std::vector<QuadSource>() : GetQuadSources();
    isTextOffect = std::ranges::any_of(quadSources, [this](const QuadSource& source) {
        return markup.characters[source.character].emoji.has_value();
    });
    buttonRects = FindRuns(vertices, &CharInfo::buttonIndex, true);
    underLines = FindRuns(vertices, &CharInfo::lineIndex, false);
    return static_cast<int>(vertices.size());
}

std::vector<RGUIEmojiText::Run> RGUIEmojiText::FindRuns(std::span<const RGUIVertex> vertices,
                                                        std::optional<int> CharInfo::*span, bool isLink) const {
    // A link covers its glyphs to their lower right. An underline runs along their upper edges, to the upper right of
    // the last, so that under slanted glyphs it stays as long as their tops. A space in a link draws nothing and takes
    // no clicks; an underline runs on under it.
    const Corner right = isLink ? BottomRight : TopRight;
    std::vector<Run> runs;
    // The run that the quad before belongs to, if it has one yet.
    Run* open = nullptr;
    for (int quad = 0; quad < std::ssize(quadSources); ++quad) {
        const std::optional<int> spanIndex = GetInfoOfQuad(quad).*span;
        const bool goesOn = quad > 0 && GetInfoOfQuad(quad - 1).*span == spanIndex &&
                            quadSources[quad - 1].line == quadSources[quad].line;
        if (!goesOn) open = nullptr;
        if (!spanIndex) continue;
        const Vector4& topLeft = vertices[quad * kQuadVertexCount + TopLeft].position;
        const float bottom = vertices[quad * kQuadVertexCount + BottomRight].position.y;
        const Rect glyph =
            Rect::MinMax(topLeft.x, bottom, vertices[quad * kQuadVertexCount + right].position.x, topLeft.y);
        if (isLink && glyph.width <= 0) continue;
        if (!open) {
            runs.push_back({*spanIndex, quad, glyph});
            open = &runs.back();
            continue;
        }
        Rect& rect = open->rect;
        const Rect& tallest = glyph.height > rect.height ? glyph : rect;
        rect = Rect::MinMax(rect.x, tallest.y, glyph.GetXMax(), tallest.GetYMax());
    }
    std::erase_if(runs, [](const Run& run) { return run.rect.width <= 0; });
    return runs;
}

bool RGUIEmojiText::AddToMeshIdentifier(RGUIGraphicMeshIdentifier& identifier) const {
    if (!isUseMeshPool) return false;
    identifier.AddInt(RGUIEmojiTexts::HasTexture());
    identifier.AddInt(ToUnderlying(style.lineMode));
    for (const float value :
         {style.lineScale, style.lineOffset, style.textOffect, style.textOffectLine, style.emojiPaddingY})
        identifier.AddFloat(value);
    return true;
}

void RGUIEmojiText::WriteQuads(RGUIGraphicMesh& mesh, std::span<const RGUIVertex> vertices) {
    if (quadSources.empty()) return RGUIText::WriteQuads(mesh, vertices);
    for (std::size_t index = 0; index < quadSources.size(); ++index) {
        const CharInfo& info = GetInfoOfQuad(index);
        RGUIVertex quad[kQuadVertexCount];
        std::ranges::copy(vertices.subspan(index * kQuadVertexCount, kQuadVertexCount), quad);
        for (RGUIVertex& vertex : quad) {
            if (isTextOffect) vertex.position.y += style.textOffect;
            if (info.isFlash) MarkFlash(vertex, GetUseSdfText());
        }
        if (info.emoji) BuildEmoji(quad, *info.emoji);
        mesh.WriteRGUIVertexQuadPosColorUV0(quad);
    }
    // Last, so that mesh modifiers find each glyph where the layout put it. An underline takes the colour of the
    // glyph that its span starts with, also on the lines that the span goes on to.
    Color color;
    for (const Run& run : underLines) {
        const bool goesOn = run.firstQuad > 0 && GetInfoOfQuad(run.firstQuad - 1).lineIndex == run.spanIndex;
        if (!goesOn) color = vertices[run.firstQuad * kQuadVertexCount].color;
        CreateLine(mesh, run.rect, color);
    }
}

void RGUIEmojiText::BuildEmoji(std::span<RGUIVertex, kQuadVertexCount> quad, const EmojiInfo& info) const {
    const float inset = info.size_x * kEmojiInset;
    for (const Corner corner : {TopLeft, TopRight, BottomRight, BottomLeft}) {
        RGUIVertex& vertex = quad[corner];
        vertex.position.y -= style.emojiPaddingY / GetPixelsPerUnit();
        vertex.position.w = 0;
        vertex.uv.z = info.x + (corner == TopRight || corner == BottomRight ? info.size_x - inset : inset);
        vertex.uv.w = info.y + (corner == TopLeft || corner == TopRight ? info.size_y - inset : inset);
        if (!RGUIEmojiTexts::HasTexture()) vertex.color = Color::Clear();
    }
    // An emoji's quad runs from its lower left, the other way round from a glyph's, as corner-wise effects expect.
    std::ranges::reverse(quad);
}

void RGUIEmojiText::CreateLine(RGUIGraphicMesh& mesh, const Rect& glyphs, Color color) const {
    if (underscoreHeight <= 0) return;
    const float depth = glyphs.height * static_cast<float>(ToUnderlying(style.lineMode)) / 2;
    const float lift = style.lineOffset + (isTextOffect ? style.textOffectLine : 0);
    const float upper = glyphs.GetYMax() - depth + lift / GetPixelsPerUnit();
    const float lower = upper - style.lineScale * underscoreHeight / GetPixelsPerUnit();
    // From the upper left, as a glyph's quad runs.
    const Vector3 corners[] = {
        {glyphs.x, upper, 0}, {glyphs.GetXMax(), upper, 0}, {glyphs.GetXMax(), lower, 0}, {glyphs.x, lower, 0}};
    const Vector3 uvs[4] = {};
    mesh.WriteQuad(corners, color, uvs);
}

// Links

std::optional<int> RGUIEmojiText::IsClickButton(Vector2 screenPoint) const {
    const RGUICanvas* canvas = node->GetCanvas();
    const host::Camera* camera = canvas ? canvas->GetCamera() : nullptr;
    if (!camera) return std::nullopt;
    const auto point =
        RGUIRectTransformUtility::ScreenPointToLocalPointInRectangle(node->rectTransform, screenPoint, camera);
    if (!point) return std::nullopt;
    for (const Run& run : buttonRects) {
        const Vector2 distance = Abs(*point - run.rect.GetCenter());
        const Vector2 reach = run.rect.GetSize() * style.buttonScale / 2;
        if (distance.x <= reach.x && distance.y <= reach.y) return run.spanIndex;
    }
    return std::nullopt;
}

bool RGUIEmojiText::IsRaycastLocationValid(Vector2 screenPoint, host::Camera* /*eventCamera*/) {
    return IsClickButton(screenPoint).has_value();
}

void RGUIEmojiText::OnPointerClick(host::PointerEvent& event) {
    if (event.button != host::PointerButton::Left) return;
    const std::optional<int> index = IsClickButton(event.pressPosition);
    const auto found = index ? callBackDir.find(*index) : callBackDir.end();
    if (found == callBackDir.end() || !found->second) return;
    // A copy, as the listener may replace itself or release this text.
    RunGuarded([listener = found->second, press = event.pressPosition] { listener(press.x, press.y); });
}

}  // namespace skiff
