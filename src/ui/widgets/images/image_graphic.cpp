/*
 * Turns a sprite and its shape settings into a graphic's mesh, texture and layout size. The sprite
 * and shape setters store values and mark what has to be rebuilt; UpdateMesh does the building
 * later, and first tries to share a mesh made for an equal image. The sprite is held through a
 * handle that can become null by itself, so code here has to expect none.
 */
#include "ui/widgets/images/image_graphic.h"

#include "assets/sprites/sprite.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/images/image_mesh.h"

namespace skiff {

void RGUIImage::ReadInPool(int index) {
    TakeRecord(RGUIImageComDataPool::GetItem(*this, index));
}

void RGUIImage::TakeRecord(const ImageItem& item) {
    RGUIPictureGraphic::TakeRecord(item);
    shape = item.shape;
}

void RGUIImage::Release() {
    RGUIPictureGraphic::Release();
    shape = {};
    rsprite = nullptr;
    cachedReferencePixelsPerUnit = RGUICore::pixelPixelsPerUnit;
}

RGUISprite* RGUIImage::GetSprite() const {
    return rsprite.Get();
}

void RGUIImage::SetSprite(RGUISprite* sprite) {
    // A sprite that is gone has left its texture behind, and that makes none a change.
    if (sprite == rsprite.Get() && (sprite || !texture.GetEvenIfDestroyed())) return;
    rsprite = sprite;
    texture = sprite ? sprite->texture.Get() : nullptr;
    // All three are marked, as another sprite brings its own UVs, texture and layout size.
    SetVertexDirty();
    SetMaterialDirty();
    SetLayoutDirty();
}

// The texture member stays and nothing is marked for rebuilding. A later SetSprite(nullptr)
// therefore still counts as a change while that texture is set.
void RGUIImage::ClearSprite() {
    rsprite = nullptr;
    TryReleaseGraphicMesh();
    // Others may keep a shared mesh alive, and the renderer would go on drawing it.
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer()) renderer->SetMesh(nullptr);
}

bool RGUIImage::IsUsingVaildSprite() const {
    return rsprite && rsprite->texture;
}

void RGUIImage::SetType(Type type) {
    if (std::exchange(shape.type, type) != type) SetVertexDirty();
}

void RGUIImage::SetFillAmount(float value) {
    value = Clamp01(value);
    if (std::exchange(shape.fillAmount, value) != value) SetVertexDirty();
}

void RGUIImage::SetFillMethod(FillMethod method) {
    if (std::exchange(shape.fillMethod, method) == method) return;
    // Origins run to 1 for straight fills and to 3 for radial ones, so an old 3 could be out of
    // range.
    shape.fillOrigin = 0;
    SetVertexDirty();
}

// Without a canvas the last value seen is used. If the canvas value is twice kPixelsPerUnit, this
// gives 0.5, and SetNativeSize makes a sprite of width 64 128 wide.
float RGUIImage::GetPixelsPerUnit() {
    if (RGUICanvas* canvas = node ? node->GetCanvas() : nullptr)
        cachedReferencePixelsPerUnit = canvas->GetReferencePixelsPerUnit();
    return RGUISprite::kPixelsPerUnit / cachedReferencePixelsPerUnit;
}

void RGUIImage::SetNativeSize() {
    RGUIRectTransform* rect = node ? node->rectTransform : nullptr;
    if (!rsprite || !rect) return;
    const Vector2 size = rsprite->GetSize() / GetPixelsPerUnit();
    // What is equal as vectors already stays as it is, also where the setters' own test would call it different.
    if (rect->GetAnchorMax() != rect->GetAnchorMin()) rect->SetAnchorMax(rect->GetAnchorMin());
    if (rect->GetSizeDelta() != size) rect->SetSizeDelta(size);
}

LayoutSize RGUIImage::GetLayoutElementSize(int axis) {
    if (!rsprite) return {0, 0, -1};
    const bool stretches = shape.type == Type::Sliced || shape.type == Type::Tiled;
    // Unlike SetNativeSize, this does not divide by the pixels per unit.
    return {0, (stretches ? rsprite->GetMinSize() : rsprite->GetSize())[axis], -1};
}

void RGUIImage::UpdateMaterial() {
    UpdateMaskMaterial();
    if (rsprite) texture = rsprite->texture.Get();
}

// Images with equal identifiers share one mesh, so whatever changes a simple or sliced mesh has to
// enter the identifier, here or in TryBeginMeshIdentifier. No sprite enters as 0.
RGUIGraphicMeshIdentifier* RGUIImage::TryIdentifyMesh() const {
    if (shape.type != Type::Simple && shape.type != Type::Sliced) return nullptr;
    RGUIGraphicMeshIdentifier* identifier = TryBeginMeshIdentifier();
    if (!identifier) return nullptr;
    identifier->AddInt(ToUnderlying(comType));
    identifier->AddInt(ToUnderlying(shape.type));
    identifier->AddInt(rsprite ? rsprite->spriteId : 0);
    if (shape.preserveAspect) identifier->AddVec2(node->rectTransform->GetPivot());
    return identifier;
}

bool RGUIImage::UpdateMesh() {
    const ImageMesh builder{rsprite.Get(), shape, GetPixelAdjustedRect(), node->rectTransform->GetPivot(),
                            graphicColor};
    RGUIGraphicMeshIdentifier* identifier = TryIdentifyMesh();
    if (TryUseSharedMesh(identifier)) return true;
    // A false result is only logged: the mesh is still finished and used.
    if (!builder.UpdateMeshData(BeginMesh(builder.CalcVertexCount(), identifier))) {
        Log::Error(
            "Too many sprite tiles on Image \"{0}\". The tile size will be increased. To remove the limit on the "
            "number of tiles, set the Wrap mode to Repeat in the Image Import Settings",
            node->GetName());
    }
    EndMesh();
    return true;
}

}  // namespace skiff
