/*
 * Turns a label's text and `settings` into mesh vertices by one of two paths. While `sdfText` is
 * set, distance-field glyphs are drawn, with a second mesh when a text mixes both fonts; otherwise
 * a text generator, possibly shared through a cache, lays the text out. `TryCreateSdfText` chooses
 * the path again when the text, font or material changes. Setters mark the node dirty, and
 * `UpdateMesh` later lays out and writes the quads. Measuring and drawing use the same `settings`,
 * so `GetLayoutElementSize` and `UpdateMesh` both renew the extents before they use them.
 */
#include "ui/text/text_graphic.h"

#include "core/containers/object_pool.h"
#include "core/game_engine_state.h"
#include "loading/languages/languages.h"
#include "object/com_block.h"
#include "object/node_tree.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/graphic_mesh_pool.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/emoji/emoji_texts.h"
#include "ui/text/fonts/font_update_tracker.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/glyph_marks.h"
#include "ui/text/sdf/sdf_text.h"
#include "ui/text/text_generators.h"

namespace skiff {
namespace {

/// Keeps a last line that fits exactly from being truncated through rounding.
constexpr Vector2 kExtentsSlack{0, 0.5f};
/// For measuring a text whose rect has no size yet.
constexpr Vector2 kUnsizedExtents{1500, 60.5f};
constexpr float kUnsizedSdfWidth = 32767;
// Four changes of text still go through the shared cache; the fifth gives the text a generator of
// its own.
constexpr int kTextChangesToLeaveCache = 5;
/// Newer players are spared the download of the rare characters.
constexpr int kLevelBeforeRareFont = 10;

// Made on first use and never destroyed, so a text released late in the program's exit still finds
// it.
ObjectPool<RGUISdfText>& GetSdfTextPool() {
    static auto& sdfTextPool = *new ObjectPool<RGUISdfText>(&RGUISdfText::Release);
    return sdfTextPool;
}

/// Filled and used up within one mesh update.
std::vector<RGUIVertex> sdfVertices;

// The second mesh calls this directly instead of the virtual `WriteQuads`, so that an override
// cannot alter vertices that are already finished.
void WriteAllQuads(RGUIGraphicMesh& mesh, std::span<const RGUIVertex> vertices) {
    mesh.WriteRGUIVertexQuadsPosColorUV0(vertices);
}

}  // namespace

// Life

void RGUIText::ReadInPool(int index) {
    ReadTextItem(RGUITextComDataPool::GetItem(*this, index));
}

// Only copies the record into fields. The material and the font are fetched in
// `OnAwakeInNodeTree`, from the id and the name kept here.
void RGUIText::ReadTextItem(const TextItem& item) {
    text = RString(rguiData->GetString(item.textStrId));
    settings.color = graphicColor = rguiData->colorPool[item.colorId];
    materialId = item.materialId;
    maskable = item.maskable;
    maskStencilable = item.maskStencilable;
    raycastTarget = item.raycastTarget;
    useOverrideCanvas = item.useOverrideCanvas;
    overrideCanvasOrder = item.overrideCanvasOrder;
    // Both the record and the global switch must allow distance-field glyphs; either one alone
    // keeps the text on the generator's path.
    enableSdf = !item.disableRGUISdfText && RGUICore::isUseSdfText;

    const RGUIData::FontItem& font = rguiData->fontPool[item.fontDataIndex];
    fontAssetName = rguiData->GetString(font.fontId);
    settings.fontSize = font.fontSize;
    settings.fontStyle = static_cast<host::FontStyle>(font.fontStyle);
    settings.bestFit = font.bestFit;
    settings.minSize = font.minSize;
    settings.maxSize = font.maxSize;
    settings.anchor = static_cast<host::TextAnchor>(font.alignment);
    settings.alignByGeometry = font.alignByGeometry;
    settings.richText = font.richText;
    settings.horizontalOverflow = static_cast<host::HorizontalOverflow>(font.horizontalOverflow);
    settings.verticalOverflow = static_cast<host::VerticalOverflow>(font.verticalOverflow);
    settings.lineSpacing = font.lineSpacing;
}

void RGUIText::OnAwakeInNodeTree() {
    RGUIGraphic::OnAwakeInNodeTree();
    if (materialId > 0) material = MaterialDatas::GetSharedMaterial(materialId);
    // A font given before waking is kept only if the record names none. A named font replaces it,
    // and if that comes back null the default font steps in.
    host::Font* font = GetFont();
    if (!fontAssetName.empty()) font = RGUIFonts::GetOrLoadFont(this, fontAssetName, WebGLLanguages::GetUseLangType());
    if (!font) font = RGUICore::defaultFont.Get();
    if (font) UseFont(font);
    // Comes last because the choice depends on the material taken above.
    TryCreateSdfText();
}

// Only the count starts over. A text that has already left the cache stays out of it until
// `Release`.
void RGUIText::OnDisableInNodeTree() {
    cacheSettingChangeCount = 0;
}

void RGUIText::OnDestroyInNodeTree() {
    RGUIGraphic::OnDestroyInNodeTree();
    if (materialId > 0) MaterialDatas::ReleaseSharedMaterial(materialId);
    ClearTextGenerator();
    RemoveMesh2();
    // The font may have been destroyed already, yet its tracking entry must still go, hence the
    // pointer that ignores destruction.
    RGUIFontUpdateTracker::UntrackFontRebuild(settings.font.GetEvenIfDestroyed(), this);
}

void RGUIText::Release() {
    RGUIGraphic::Release();
    // A text that never woke may still have been given a font, and been measured.
    RGUIFontUpdateTracker::UntrackFontRebuild(settings.font.GetEvenIfDestroyed(), this);
    ClearTextGenerator();
    RGUIGraphicMeshPool::ReleaseMesh(std::exchange(graphicMesh2, nullptr));
    GetSdfTextPool().Release(std::exchange(sdfText, nullptr));
    text.Release();
    // Must follow the untracking above, which reads the font from these settings.
    settings = {};
    fontAssetName.clear();
    materialId = cacheSettingChangeCount = 0;
    enableSdf = updateSettingsWhenUseSdf = false;
    isUseCacheTextGenerator = true;
    // Kept for the next use, as a listener may be the one releasing it.
    if (listeners) {
        listeners->onDirtyVertsCallback.Clear();
        listeners->onDirtyMaterialCallback.Clear();
    }
}

// Text and settings

void RGUIText::SetUnsafeText(RString value) {
    // Setting an equal text costs nothing: the path is not chosen again and no mesh is rebuilt.
    if (value == text) return;
    text = std::move(value);
    TryCreateSdfText();
    // The layout mark queues the node as a vertex mark would, so one call to the tree does for both.
    isMaterailDirty = isVertexDirty = true;
    RGUINodeTree::OnLayoutChange(node);
}

void RGUIText::SetAlignment(host::TextAnchor value) {
    if (std::exchange(settings.anchor, value) != value) SetVertexDirty();
}

void RGUIText::SetFontSize(int value) {
    if (std::exchange(settings.fontSize, value) == value) return;
    // `sdfText` keeps a layout of its own and has to be told that it is stale. The generator's
    // path needs no such call, as it compares or populates with the current settings when next
    // used.
    if (sdfText) sdfText->SetLayoutDirty();
    SetVertexDirty();
}

void RGUIText::SetLineSpacing(float value) {
    if (std::exchange(settings.lineSpacing, value) == value) return;
    if (sdfText) sdfText->SetLayoutDirty();
    SetVertexDirty();
}

void RGUIText::SetHorizontalOverflow(host::HorizontalOverflow value) {
    // Unlike the size and the spacing, this marks the text dirty even when the value stays the
    // same.
    settings.horizontalOverflow = value;
    if (sdfText) sdfText->SetLayoutDirty();
    SetVertexDirty();
}

// Fonts and materials

void RGUIText::SetFont(host::Font* font) {
    if (!font || font == GetFont()) return;
    // Comes first, so that `OnFontChanged` and the choice of path see the new font.
    // `fontAssetName` keeps the record's name, and the distance-field check goes on using that.
    UseFont(font);
    OnFontChanged();
    TryCreateSdfText();
    SetVertexDirty();
    SetMaterialDirty();
    SetLayoutDirty();
}

void RGUIText::UseFont(host::Font* font) {
    // Generators are shared only among texts in the default font. The clearing belongs to leaving
    // the cache: with the flag off, `GetTextGenerator` takes whatever generator is held for the
    // text's own, and would go on using a shared one. Returning to the default font does not turn
    // sharing back on.
    if (font != RGUICore::defaultFont.Get()) {
        isUseCacheTextGenerator = false;
        ClearTextGenerator();
    }
    // The old font is untracked before `settings.font` is overwritten, and before the new one is
    // tracked. So giving the same font again leaves the text tracked.
    RGUIFontUpdateTracker::UntrackFontRebuild(settings.font.GetEvenIfDestroyed(), this);
    RGUIFontUpdateTracker::TrackFontRebuild(font, this);
    settings.font = font;
    TakeFontTexture();
}

// Needs a font in `settings`; callers check or set it first.
void RGUIText::TakeFontTexture() {
    texture = RGUIFonts::GetFontTexture(*settings.font);
}

bool RGUIText::OnRebuildFont() {
    if (!settings.font) return false;
    // Taken anew before anything is drawn, so that the new glyph positions are not used with the
    // texture held from before.
    TakeFontTexture();
    // A text that is not being shown only gets its marks, and is laid out again later.
    if (!IsActiveAndEnabled() || node->IsOffUILogic()) {
        SetVertexDirty();
        SetMaterialDirty();
        return false;
    }
    // The UI pass may be past this node already, and the old mesh would show pieces of other glyphs.
    isVertexDirty = isMaterailDirty = true;
    OnRender();
    return true;
}

// A text wholly in the rare font draws its main mesh from the rare atlas. One that mixes both
// fonts uses the ordinary atlas here and gets the rare one through `UpdateCanvasSubRenderer`.
// Without a valid font, white stands in.
RTexture* RGUIText::GetMainTexture() {
    if (!sdfText) return RGUIGraphic::GetMainTexture();
    const bool isRare = sdfText->GetTextFontType() == TextFontType::Rare;
    const RGUISdfFont* font = isRare ? RGUISdfFont::currentSdfRareFont : RGUISdfFont::currentSdfFont;
    return font && font->IsValid() ? font->fontTexture.Get() : RGUICore::defaultWhiteTexture.Get();
}

void RGUIText::UpdateMaterial() {
    RGUIGraphic::UpdateMaterial();
    if (listeners) listeners->onDirtyMaterialCallback();
}

// The choice of path

void RGUIText::SetEnableSdf(bool value, bool checkSdfText) {
    // With `checkSdfText` false only the flag changes, and the present path stays until the next
    // `TryCreateSdfText`.
    if (std::exchange(enableSdf, value) != value && checkSdfText) TryCreateSdfText();
}

// A material of the text's own rules out distance-field glyphs. No material, the emoji material
// and the default one do not count as its own.
bool RGUIText::MayUseSdf() const {
    if (!enableSdf) return false;
    const bool isCustom =
        material && material.Get() != RGUIEmojiTexts::TryGetEmojiMat() && material != RGUICore::defaultRGUIMaterial;
    return !isCustom;
}

void RGUIText::TryCreateSdfText() {
    TextFontType fontType = TextFontType::None;
    // 0 means that the text can be drawn with distance-field glyphs. The -1 for a text that may
    // not use them keeps it on the generator's path without asking for the rare font.
    const int answer = MayUseSdf() ? RGUISdfFont::CanUseSdfText(fontAssetName, GetRenderText(), fontType) : -1;
    // A positive answer also means the generator's path for now, but may start loading the rare
    // font: at role level 11 it does, at level 10 it does not.
    if (answer > 0 && RGUISdfFont::IsSdfFontValid() && gameEngineState.roleLevel > kLevelBeforeRareFont)
        RGUIFonts::TryLoadSdfRareFont(this, fontAssetName, WebGLLanguages::GetUseLangType(), true);

    // The pooled object is swapped only when the path really changes. The second mesh belongs to
    // the old path, and the main texture differs between the two, so vertices and material are
    // both marked.
    if (const bool useSdfText = answer == 0; useSdfText != GetUseSdfText()) {
        GetSdfTextPool().Release(std::exchange(sdfText, useSdfText ? GetSdfTextPool().Get() : nullptr));
        RemoveMesh2();
        SetVertexDirty();
        SetMaterialDirty();
    }
    // Runs even when the path stays, since the text or the fonts it needs may have changed.
    if (sdfText) sdfText->SetText(GetRenderText(), settings, fontType);
}

// Sizes

void RGUIText::SetExtents(Vector2 extents) {
    settings.extents = extents;
    settings.scaleFactor = GetPixelsPerUnit();
    settings.pivot = node->rectTransform ? node->rectTransform->GetPivot() : RGUICore::vector2OneHalf;
    settings.color = graphicColor;
}

// A rect of 100 by 30 is laid out in 100 by 30.5.
Vector2 RGUIText::GetMeshExtents() const {
    return GetPixelAdjustedRect().GetSize() + kExtentsSlack;
}

// A static font of size 32 shown at size 16 is laid out at 2 pixels per unit, and `UpdateRGUIMesh`
// scales the quads back by 0.5.
float RGUIText::GetPixelsPerUnit() const {
    const host::Font* font = GetFont();
    if (sdfText || !font || font->IsDynamic() || !node->GetCanvas()) return 1;
    // Keeps the result above zero, as callers divide by it.
    if (settings.fontSize <= 0 || font->GetFontSize() <= 0) return 1;
    return static_cast<float>(font->GetFontSize()) / static_cast<float>(settings.fontSize);
}

float RGUIText::GetPreferredWidth() {
    if (sdfText) return sdfText->GetPreferredWidth(settings);
    // Measured in the generator's pixels and brought back to the node's units: 64 pixels at 2 per
    // unit are 32. The generator is taken but not populated, as no quads are needed.
    return TakeTextGenerator().GetPreferredWidth(GetRenderText(), settings) / GetPixelsPerUnit();
}

float RGUIText::GetPreferredHeight() {
    if (sdfText) return sdfText->GetPreferredHeight(settings, GetSdfMeasuringWidth());
    return TakeTextGenerator().GetPreferredHeight(GetRenderText(), settings) / GetPixelsPerUnit();
}

float RGUIText::GetSdfMeasuringWidth() const {
    const float width = node->rectTransform->GetRect().width;
    return width != 0 ? width : kUnsizedSdfWidth;
}

LayoutSize RGUIText::GetLayoutElementSize(int axis) {
    const Vector2 size = GetPixelAdjustedRect().GetSize();
    // One side with a size is enough to count as sized: 200 by 0 is measured in 200 by 0.5, while
    // 0 by 0 is measured in 1500 by 60.5. The extents stay in `settings` until the next layout or
    // measurement.
    SetExtents(size.x > 0 || size.y > 0 ? size + kExtentsSlack : kUnsizedExtents);
    const float preferred = axis == 0 ? GetPreferredWidth() : axis == 1 ? GetPreferredHeight() : 0;
    return {.preferredSize = preferred, .flexibleSize = -1};
}

void RGUIText::SetLayoutDirty() {
    RGUIGraphic::SetLayoutDirty();
    if (sdfText) sdfText->SetLayoutDirty();
}

// Distance-field glyphs wrap at the rect's width, so a new size makes their layout stale.
void RGUIText::OnControlLayout() {
    if (sdfText && node->HasFlag(RGUINodeFlag::RectTransformDimensionsChange)) sdfText->SetLayoutDirty();
}

// Generators

RGUITextGenerator& RGUIText::TakeTextGenerator() {
    // A shared generator is good only for the text and settings it was taken for, so both are
    // compared on each call. While the cache is in use, a held generator implies that
    // `cacheTextGeneratorSettings` is set.
    if (textGenerator && isUseCacheTextGenerator) {
        // The same words in another pooled string mean the label was set again since, and count as a change.
        const RString& key = GetGeneratorKey();
        const bool isOtherText =
            key != cacheTextGeneratorText || key.GetUnsafeStr() != cacheTextGeneratorText.GetUnsafeStr();
        // Changed settings alone do not count towards leaving. On the fifth change of text the
        // flag drops, the shared generator goes back just below, and the text is given its own.
        if (isOtherText && ++cacheSettingChangeCount >= kTextChangesToLeaveCache) isUseCacheTextGenerator = false;
        if (isOtherText || settings != *cacheTextGeneratorSettings) ClearTextGenerator();
    }
    if (textGenerator) return *textGenerator;
    if (isUseCacheTextGenerator) {
        cacheTextGeneratorText = GetGeneratorKey();
        cacheTextGeneratorSettings = RGUITextGenerators::KeepSettings(settings);
    }
    textGenerator = RGUITextGenerators::GetGenerator(GetGeneratorKey(), settings, isUseCacheTextGenerator);
    return *textGenerator;
}

host::TextGenerator& RGUIText::GetTextGenerator() {
    // Populating may rebuild the atlas, whose listeners may leave this text with another generator.
    for (;;) {
        // A generator of the text's own stays as it is, without the call that looks again at one from the cache.
        RGUITextGenerator& generator = textGenerator && !isUseCacheTextGenerator ? *textGenerator : TakeTextGenerator();
        generator.Populate(GetRenderText(), settings);
        // If the text now holds another generator, the one just populated is no longer its own to
        // return, and the loop starts again with the current one.
        if (&generator == textGenerator) return generator;
    }
}

// The generator, its key and its kept settings go together, so that no later comparison meets a
// key without its generator.
void RGUIText::ClearTextGenerator() {
    RGUITextGenerators::ReleaseGenerator(std::exchange(textGenerator, nullptr));
    cacheTextGeneratorText.Release();
    RGUITextGenerators::ForgetSettings(std::exchange(cacheTextGeneratorSettings, nullptr));
}

std::vector<QuadSource> RGUIText::GetQuadSources() {
    if (sdfText) return sdfText->GetQuadSources();
    const host::TextGenerator& generator = GetTextGenerator();
    const std::span<const host::TextLine> lines = generator.GetLines();
    std::vector<QuadSource> sources;
    int line = 0;
    for (int index = 0; index < generator.GetVisibleCharacterCount(); ++index) {
        while (line + 1 < std::ssize(lines) && lines[line + 1].start <= index) ++line;
        if (generator.GetCharacters()[index].quad >= 0) sources.push_back({index, line});
    }
    return sources;
}

// Meshes

bool RGUIText::UpdateMesh() {
    // Until its font comes, a bitmap text has no layout, and nothing to tell those who wait for its vertices.
    if (!sdfText && !settings.font) return false;
    // A measurement may have left other extents in `settings`, so they are renewed before either
    // path reads them.
    SetExtents(GetMeshExtents());
    const bool hasMesh = sdfText ? UpdateSdfTextMesh() : UpdateRGUIMesh();
    if (listeners) listeners->onDirtyVertsCallback();
    return hasMesh;
}

bool RGUIText::UpdateRGUIMesh() {
    GetTextGenerator();
    const float unitsPerPixel = 1 / settings.scaleFactor;
    // A layout that no other text shares, drawn as it is, goes into the mesh without a list between.
    if (!textGenerator->KeepsMeshVertices() && IsLayoutDrawnAsItIs())
        return UpdateMeshFromLayout(textGenerator->GetVertices(), unitsPerPixel);
    const auto [vertices, verticesId] = textGenerator->GetMeshVertices(unitsPerPixel);
    UpdateMeshData(vertices, verticesId);
    return !vertices.empty();
}

bool RGUIText::UpdateSdfTextMesh() {
    if (updateSettingsWhenUseSdf) GetTextGenerator();
    sdfText->UpdateMesh(settings, *node, sdfVertices);
    // The id 0 keeps this mesh from being shared, which matters because `GenerateMesh2` changes
    // its vertices afterwards.
    UpdateMeshData(sdfVertices, 0);
    const bool hasMesh = !sdfVertices.empty();
    if (!hasMesh || sdfText->GetTextFontType() != TextFontType::All) {
        RemoveMesh2();
        return hasMesh;
    }
    // Must follow the writing of the main mesh, which it reads. The scratch list has served its
    // purpose by then and is refilled with the rare glyphs.
    GenerateMesh2(sdfVertices);
    if (sdfVertices.empty()) {
        RemoveMesh2();
        return true;
    }
    TryCreateGraphicMesh2(static_cast<int>(sdfVertices.size()));
    UpdateMeshData2(*graphicMesh2, sdfVertices);
    UpdateCanvasSubRenderer();
    return true;
}

void RGUIText::UpdateMeshData(std::span<const RGUIVertex> vertices, int verticesId) {
    // Called before the test for emptiness, so that an override also hears of a layout without
    // quads.
    int vertexCount = OnLaidOut(vertices);
    if (vertices.empty()) return;

    // Whether a text changes too often to share is for the generator cache to say.
    sharedMeshMissCount = 0;
    // A null identifier means a mesh for this text alone. That is the case for id 0, and when
    // `AddToMeshIdentifier` refuses.
    RGUIGraphicMeshIdentifier* identifier = verticesId > 0 ? TryBeginMeshIdentifier() : nullptr;
    if (identifier) {
        identifier->AddInt(ToUnderlying(comType));
        identifier->AddInt(verticesId);
        if (!AddToMeshIdentifier(*identifier))
            RGUIGraphicMeshPool::ReleaseMeshIdentifier(std::exchange(identifier, nullptr));
    }
    if (TryUseSharedMesh(identifier)) return;

    RGUIGraphicMesh& mesh = BeginMeshWrite(identifier, vertexCount);
    WriteQuads(mesh, vertices);
    EndMeshWrite(mesh);
}

// `OnLaidOut` is not called on this way, so it is only for texts whose `IsLayoutDrawnAsItIs` is
// true.
bool RGUIText::UpdateMeshFromLayout(std::span<const host::TextVertex> layout, float unitsPerPixel) {
    if (layout.empty()) return false;
    sharedMeshMissCount = 0;
    RGUIGraphicMesh& mesh = BeginMeshWrite(nullptr, static_cast<int>(layout.size()));
    // One that does not fit logs what it drops, as the quads written one at a time do.
    if (!mesh.WriteTextQuads(layout, unitsPerPixel))
        WriteQuads(mesh, textGenerator->GetMeshVertices(unitsPerPixel).vertices);
    EndMeshWrite(mesh);
    return true;
}

RGUIGraphicMesh& RGUIText::BeginMeshWrite(RGUIGraphicMeshIdentifier* identifier, int vertexCount) {
    // The modifiers declare their growth before the mesh is chosen; otherwise it could lack room
    // for the outlines or shadows they add.
    node->comBlock->TryGenerateModifyMeshCount(vertexCount);
    RGUIGraphicMesh& mesh = CreateMeshToFill(identifier, GetMeshRoom(vertexCount));
    mesh.BeginWrite();
    mesh.SetUseVertexColor(true);
    return mesh;
}

void RGUIText::EndMeshWrite(RGUIGraphicMesh& mesh) {
    // Runs while the mesh is still open for writing, after the text's own quads are in it.
    node->comBlock->ModifyMesh(mesh);
    mesh.EndWrite();
}

void RGUIText::WriteQuads(RGUIGraphicMesh& mesh, std::span<const RGUIVertex> vertices) {
    WriteAllQuads(mesh, vertices);
}

// They are taken from the finished mesh, so that their outlines and shadows go with them.
void RGUIText::GenerateMesh2(std::vector<RGUIVertex>& list) {
    list.clear();
    for (RGUIVertex& vertex : graphicMesh->GetVertices()) {
        if (vertex.uv.w != GlyphMark::kRare && vertex.uv.w != GlyphMark::kRareFlash) continue;
        vertex.uv.w = vertex.uv.w == GlyphMark::kRare ? 0 : GlyphMark::kSdfFlash;
        // The copy is taken after the mark is translated and before the alpha is cleared. Clearing
        // first would hide the glyph in the second mesh too.
        list.push_back(vertex);
        vertex.color.a = 0;
    }
}

void RGUIText::TryCreateGraphicMesh2(int vertexCount) {
    if (!graphicMesh2 || graphicMesh2->GetVertexCapacity() < vertexCount)
        RGUIGraphicMeshPool::ReleaseMesh(
            std::exchange(graphicMesh2, RGUIGraphicMeshPool::CreateGraphicMesh(vertexCount)));
}

void RGUIText::UpdateMeshData2(RGUIGraphicMesh& mesh, std::span<const RGUIVertex> list) {
    mesh.BeginWrite();
    mesh.SetUseVertexColor(true);
    WriteAllQuads(mesh, list);
    mesh.EndWrite();
}

void RGUIText::UpdateCanvasSubRenderer() {
    RGUICanvasRenderer& renderer = *GetCanvasRenderer();
    if (!renderer.GetSubRenderer()) renderer.SetSubRenderer(RGUICanvasSubRenderer::GetFromPool());
    // Set on each update, as `TryCreateGraphicMesh2` may have replaced the mesh.
    renderer.SetSubMesh(graphicMesh2);
    renderer.SetSubTexture(RGUISdfFont::currentSdfRareFont->fontTexture.Get());
}

void RGUIText::RemoveMesh2() {
    if (!graphicMesh2) return;
    // The renderer lets go first; otherwise it would still point to a pooled mesh that another
    // text may take.
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer()) renderer->SetSubRenderer(nullptr);
    RGUIGraphicMeshPool::ReleaseMesh(std::exchange(graphicMesh2, nullptr));
}

}  // namespace skiff
