/*
 * Draws one sprite as a quad in a mesh of its own, shown through the node's mesh filter and mesh
 * renderer. Linking looks up the renderer, and waking sets up the buffers with fixed indices.
 * After that, a new sprite or a flip only rewrites the four vertices and the bounds. Without a
 * renderer that has a material, SetSprite does nothing.
 */
#include "assets/sprites/sprite_renderer.h"

#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

// The layout must agree with kAttributes: three groups of four floats, in the same order.
struct MeshVertex {
    Vector4 position;
    Color color;
    Vector4 uv;
};

constexpr int kVertexCount = 4;
// The corners run bottom left, top left, top right, bottom right, as GenerateQuadMesh writes them.
// The two triangles share the diagonal from 0 to 2.
constexpr std::array<uint32_t, 6> kTriangles{0, 1, 2, 2, 3, 0};
constexpr host::VertexAttributeDescriptor kAttributes[] = {
    {host::VertexAttribute::Position, host::VertexFormat::Float32, 4},
    {host::VertexAttribute::Color, host::VertexFormat::Float32, 4},
    {host::VertexAttribute::TexCoord0, host::VertexFormat::Float32, 4},
};

}  // namespace

void RGUISpriteRenderer::Release() {
    renderer = nullptr;
    rsprite = nullptr;
    color = {1, 1, 1, 1};
    flipX = flipY = false;
    orderInLayer = 0;
    // The mesh object is kept for the next use; OnAwakeInNodeTree sets up its buffers again.
    if (mesh) mesh->Clear();
}

void RGUISpriteRenderer::NoneReadInPool() {
    flipX = flipY = false;
    color = {1, 1, 1, 1};
    orderInLayer = 0;
}

void RGUISpriteRenderer::ReadInPool(int index) {
    const SpriteRendererItem& item = RGUISpriteRendererComDataPool::GetItem(*this, index);
    color = rguiData->colorPool[item.colorId];
    flipX = item.flipX;
    flipY = item.flipY;
    orderInLayer = item.orderInLayer;
}

void RGUISpriteRenderer::OnLinkInNodeTree() {
    renderer = GetCom<RGUIMeshRenderer>();
    // Applies the value from ReadInPool, so the data has to be read before the node is linked.
    if (renderer) renderer->SetSortingOrder(orderInLayer);
}

void RGUISpriteRenderer::OnAwakeInNodeTree() {
    if (!mesh) mesh = MakeRef<RMesh>();
    mesh->MarkDynamic();
    mesh->SetVertexBufferParams(kVertexCount, kAttributes);
    // Zeroed vertices give the quad no area until a sprite arrives, while the vertex count already
    // lets GenerateQuadMesh write.
    mesh->SetVertexBufferData(std::array<MeshVertex, kVertexCount>{});
    mesh->SetIndexBufferParams(kTriangles.size(), host::IndexFormat::UInt32);
    mesh->SetIndexBufferData(kTriangles);
    mesh->SetSubMesh(0, {.indexCount = kTriangles.size()}, RMesh::GetTrustedUpdateFlags());
    if (auto* filter = GetCom<RGUIMeshFilter>()) filter->SetSharedMesh(mesh.Get());
    GenerateQuadMesh();
}

void RGUISpriteRenderer::SetSprite(RGUISprite* sprite) {
    if (rsprite == Handle<RGUISprite>(sprite)) return;
    RMaterial* material = renderer ? renderer->GetMaterial() : nullptr;
    // Leaves before rsprite changes, so a later call with the same sprite is not skipped as
    // already set.
    if (!material) return;
    rsprite = sprite;
    material->SetMainTexture(sprite ? sprite->texture.Get() : nullptr);
    renderer->EnsureUseClonedMaterial();
    // For a null sprite this returns early and the old quad stays in the mesh; hiding it is up to
    // SetForceRenderingOff.
    GenerateQuadMesh();
}

void RGUISpriteRenderer::SetFlip(bool& flip, bool value) {
    // Rebuilds only on a real change. The quad depends on flipX and flipY, so flip has to refer to
    // one of these.
    if (std::exchange(flip, value) != value) GenerateQuadMesh();
}

void RGUISpriteRenderer::SetSharedMaterial(RMaterial* material) {
    if (renderer) renderer->SetSharedMaterial(material);
}

void RGUISpriteRenderer::SetForceRenderingOff(bool isForceRendererOff, RGUIRenderer::RenderingReason reason) {
    if (renderer) renderer->SetForceRenderingOff(isForceRendererOff, reason);
}

void RGUISpriteRenderer::GenerateQuadMesh() {
    // A sprite that is set before the node wakes gets its quad then.
    if (!rsprite || !mesh || mesh->GetVertexCount() == 0) return;
    const Rect rect = rsprite->GetRect();
    const Vector2 offset = PivotToOffset(rect, {0.5f, 0.5f});
    const Vector2 half = rect.GetSize() / 2;
    // Converts pixels to units. For a sprite of 64 by 32 pixels, half is (32, 16), and right minus
    // left is 64 / kPixelsPerUnit whatever the offset.
    const float left = (-half.x - offset.x) / RGUISprite::kPixelsPerUnit;
    const float right = (half.x - offset.x) / RGUISprite::kPixelsPerUnit;
    const float bottom = (-half.y - offset.y) / RGUISprite::kPixelsPerUnit;
    const float top = (half.y - offset.y) / RGUISprite::kPixelsPerUnit;
    Vector4 uv = rsprite->GetOuterUV();
    // Flipping swaps texture coordinates and leaves the corners in place. If u runs from 0.25 to
    // 0.5, the left corners get 0.5 and the right ones 0.25, so position, bounds and triangle
    // order stay as they are.
    if (flipX) std::swap(uv.x, uv.z);
    if (flipY) std::swap(uv.y, uv.w);
    const std::array<MeshVertex, kVertexCount> vertices{{
        {{left, bottom, 0, 0}, color, {uv.x, uv.y, 0, 0}},
        {{left, top, 0, 0}, color, {uv.x, uv.w, 0, 0}},
        {{right, top, 0, 0}, color, {uv.z, uv.w, 0, 0}},
        {{right, bottom, 0, 0}, color, {uv.z, uv.y, 0, 0}},
    }};
    mesh->SetVertexBufferData(vertices);
    // The bounds use the same edges as the vertices and have to be renewed with them, as sprites
    // differ in size.
    mesh->SetBounds(Bounds::FromMinMax({left, bottom, 0}, {right, top, 0}));
}

}  // namespace skiff
