/*
 * Lays a string out with a font and keeps its glyph quads in a dynamic mesh that the node's mesh
 * filter shows. A record fills the settings, waking attaches the mesh and asks for the font, and a
 * new text, a new font or a rebuild of the default font lays the text out again through
 * UpdateMesh. Settings, mesh and quad buffer belong to the component, which is pooled:
 * OnDestroyInNodeTree takes the mesh off the node, and Release empties the component for its next
 * use.
 */
#include "ui/text/text_mesh.h"

#include "loading/languages/languages.h"
#include "object/com_core.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/mesh.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/text/fonts/font_update_tracker.h"
#include "ui/text/fonts/fonts.h"
#include "ui/text/text_graphic.h"

namespace skiff {
namespace {

constexpr float kUnitsPerPixel = 0.1f;
constexpr int kAnchorsPerRow = 3;
constexpr Vector2 kExtents{1000, 1000};
// Indexed by the record's alignment, so the order has to stay that of the choices in TextMeshItem.
constexpr host::TextAnchor kLineAnchors[] = {host::TextAnchor::MiddleLeft, host::TextAnchor::MiddleCenter,
                                             host::TextAnchor::MiddleRight};
/// That of `RGUIVertex`.
constexpr host::VertexAttributeDescriptor kVertexLayout[] = {
    {host::VertexAttribute::Position, host::VertexFormat::Float32, 4},
    {host::VertexAttribute::Color, host::VertexFormat::Float32, 4},
    {host::VertexAttribute::TexCoord0, host::VertexFormat::Float32, 4},
};

/// What moves the block so that its anchor point lies at the node's origin, worked out over the positions already
/// scaled to the node's units, so that each vertex is its scaled position plus this.
Vector3 FindOffset(std::span<const host::TextVertex> vertices, host::TextAnchor anchor) {
    // Inverted infinite bounds let the first vertex set both corners. Without vertices they would
    // stay infinite, so the span must not be empty. Glyphs from 50 to 150 pixels give low.x 5 and
    // high.x 15: a left anchor then returns x -5, a centre one -10 and a right one -15.
    Vector2 low{kInfinity, kInfinity};
    Vector2 high = -low;
    for (const host::TextVertex& vertex : vertices) {
        const Vector2 point = Vector2(vertex.position.x, vertex.position.y) * kUnitsPerPixel;
        low = Min(low, point);
        high = Max(high, point);
    }
    // Columns run from the left, rows from the top; the middle ones take the halfway point.
    const int column = ToUnderlying(anchor) % kAnchorsPerRow, row = ToUnderlying(anchor) / kAnchorsPerRow;
    // An anchor value of 5 gives column 2 and row 1: x from the right edge, y from the middle.
    // Here y grows upwards, so the top row takes high.y.
    const float x = column == 0 ? low.x : column == 1 ? (low.x + high.x) / 2 : high.x;
    const float y = row == 0 ? high.y : row == 1 ? (low.y + high.y) / 2 : low.y;
    return {-x, -y, 0};
}

}  // namespace

void RGUITextMesh::ReadInPool(int index) {
    const TextMeshItem& item = RGUITextMeshComDataPool::GetItem(*this, index);
    text = rguiData->GetString(item.textStrId);
    fontAssetName = rguiData->GetString(item.fontNameId);
    Apply(item);
}

void RGUITextMesh::Apply(const TextMeshItem& item) {
    anchor = item.anchor;
    // An alignment past the table leaves the line anchor as it was. This one sets the lines
    // against each other, while the block as a whole is placed by `anchor`.
    if (item.alignment < std::size(kLineAnchors)) settings.anchor = kLineAnchors[item.alignment];
    settings.lineSpacing = item.lineSpacing;
    settings.fontSize = item.fontSize;
    settings.fontStyle = item.fontStyle;
    settings.richText = item.richText;
    settings.scaleFactor = 1;
    settings.extents = kExtents;
    settings.pivot = RGUICore::vector2OneHalf;
    settings.color = Color::White();
}

void RGUITextMesh::OnAwakeInNodeTree() {
    // The mesh stays with the pooled component: every node that it serves shows the same one, emptied between them.
    if (!mesh) mesh = MakeRef<RMesh>();
    mesh->MarkDynamic();
    // The filter shows the mesh from the start, also while the font is still on its way.
    if (auto* filter = GetCom<RGUIMeshFilter>()) filter->SetSharedMesh(mesh.Get());
    if (!fontAssetName.empty())
        SetFont(RGUIFonts::GetOrLoadFont(this, fontAssetName, WebGLLanguages::GetUseLangType()));
    // SetFont returns without a layout when the font is null or already set, so the text is laid
    // out here in any case.
    UpdateMesh();
}

void RGUITextMesh::OnDestroyInNodeTree() {
    RGUIFontUpdateTracker::UntrackFontRebuild(settings.font.GetEvenIfDestroyed(), this);
    if (auto* filter = GetCom<RGUIMeshFilter>()) filter->SetSharedMesh(nullptr);
}

void RGUITextMesh::Release() {
    // Has to come before the settings are reset, because settings.font is what tells which font
    // was tracked.
    RGUIFontUpdateTracker::UntrackFontRebuild(settings.font.GetEvenIfDestroyed(), this);
    text.clear();
    fontAssetName.clear();
    settings = {};
    textGenerator.Invalidate();
    if (mesh) mesh->Clear();
    graphicMesh.reset();
    anchor = host::TextAnchor::UpperLeft;
    offset = Vector3::Zero();
}

void RGUITextMesh::SetText(std::string_view value) {
    text = value;
    UpdateMesh();
}

void RGUITextMesh::SetFont(host::Font* font) {
    if (!font || font == settings.font.Get()) return;
    // Ends the tracking of the previous font while settings.font still holds it.
    RGUIFontUpdateTracker::UntrackFontRebuild(settings.font.GetEvenIfDestroyed(), this);
    settings.font = font;
    // With any other font the renderer keeps the material that it has, and no rebuild is tracked.
    if (font == RGUICore::defaultFont.Get()) {
        if (auto* renderer = GetCom<RGUIMeshRenderer>()) {
            RMaterial* material = MaterialDatas::GetMiscSharedMaterial("rguitextmesh.mat");
            if (!material) return;
            material->SetMainTexture(RGUIFonts::GetFontTexture(*font));
            renderer->SetSharedMaterial(material);
        }
        RGUIFontUpdateTracker::TrackFontRebuild(font, this);
    }
    UpdateMesh();
}

bool RGUITextMesh::OnRebuildFont() {
    const auto* renderer = GetCom<RGUIMeshRenderer>();
    RMaterial* material = renderer ? renderer->GetSharedMaterial() : nullptr;
    if (!settings.font || settings.font != RGUICore::defaultFont || !material) return false;
    material->SetMainTexture(RGUIFonts::GetFontTexture(*settings.font));
    UpdateMesh();
    return true;
}

void RGUITextMesh::UpdateMesh() {
    // A failed layout leaves the previous glyphs in the mesh; one that succeeds without vertices
    // clears them.
    if (!mesh || !textGenerator.Populate(text, settings)) return;
    const std::span<const host::TextVertex> vertices = textGenerator.GetVertices();
    mesh->Clear(false);
    if (!vertices.empty()) {
        offset = FindOffset(vertices, anchor);
        const int vertexCount = static_cast<int>(vertices.size());
        // The buffer only grows: after a text of 40 vertices, one of 24 reuses it, and one of 48
        // replaces it.
        if (!graphicMesh || graphicMesh->vertexCapacity < vertexCount) graphicMesh.emplace(vertexCount);
        RGUIGraphicMeshSafe& quads = *graphicMesh;
        quads.BeginWrite();
        // Only whole quads are drawn; vertices after the last one are left out.
        for (std::size_t first = 0; first + kQuadVertexCount <= vertices.size(); first += kQuadVertexCount) {
            host::TextVertex quad[kQuadVertexCount];
            std::ranges::copy(vertices.subspan(first, kQuadVertexCount), quad);
            // With an offset of -5, a vertex at pixel 50 lands on 0 and one at pixel 150 on 10.
            for (host::TextVertex& vertex : quad) vertex.position = vertex.position * kUnitsPerPixel + offset;
            quads.WriteUIVertexQuadPosColorUV0(quad);
        }
        quads.EndWrite();

        // Each buffer is given its size and layout before its data, and the submesh follows the
        // indices that it covers.
        mesh->SetVertexBufferParams(quads.vertexCount, kVertexLayout);
        mesh->SetVertexBufferData(quads.GetVertices());
        mesh->SetIndexBufferParams(quads.indexCount, host::IndexFormat::UInt32);
        mesh->SetIndexBufferData(quads.GetIndices());
        mesh->SetSubMesh(0, {.indexCount = quads.indexCount}, RMesh::GetTrustedUpdateFlags());
        mesh->SetBounds(quads.bounds);
    }
    if (auto* filter = GetCom<RGUIMeshFilter>()) filter->SetSharedMesh(mesh.Get());
}

}  // namespace skiff
