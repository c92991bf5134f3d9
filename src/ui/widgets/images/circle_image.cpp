/*
 * Builds the fan mesh of disc-shaped and pie-shaped images. Both graphics copy their disc settings
 * from a pooled record, and on a mesh update they reserve the disc's vertex count and let it write
 * one quad per step around the pivot. They differ in texture mapping: one takes a sprite's outer
 * UVs, the other the whole texture.
 */
#include "ui/widgets/images/circle_image.h"

#include "assets/sprites/sprite.h"
#include "host/base/numeric.h"
#include "render/objects/texture_object.h"

namespace skiff {

void Disc::Write(RGUIGraphicMesh& mesh, const Rect& rect, std::optional<Vector4> spriteUV, Color color) const {
    // An empty rect writes no quads, as the UV mapping divides by both sides.
    if (rect.width == 0 || rect.height == 0) return;
    const Vector4 uvRange = spriteUV.value_or(Vector4());
    const Vector2 uvCenter((uvRange.x + uvRange.z) * 0.5f, (uvRange.y + uvRange.w) * 0.5f);
    const Vector2 uvScale((uvRange.z - uvRange.x) / rect.width, (uvRange.w - uvRange.y) / rect.height);
    const auto uvAt = [&](Vector2 point) {
        if (!spriteUV) return Vector3(point.x / rect.width + 0.5f, point.y / rect.height + 0.5f, 0);
        return Vector3(uvCenter + uvScale * point);
    };
    const Color rounded = Color32(color).ToColor();
    // At 50 percent and 36 segments a step is pi / 36, or 5 degrees. Zero segments count as one,
    // to avoid a division by zero.
    const float step =
        static_cast<float>(fillPercent) / 100 * (2 * kPi) / static_cast<float>(std::max<int>(segmentCount, 1));

    // Batches take quads, so each triangle has the centre twice. The first has no area.
    Vector2 previous;
    float angle = 0;
    for (int segment = 0; segment <= segmentCount; ++segment, angle += step) {
        // With the pivot inside the rect, rect.x is negative, so angle 0 points left: at -50 the
        // first point is (-50, 0), and a quarter turn gives (0, -50).
        const Vector2 current = Vector2(std::cos(angle), std::sin(angle)) * rect.x;
        const Vector3 positions[] = {Vector3(previous), Vector3(current), {}, {}};
        const Vector3 uvs[] = {uvAt(previous), uvAt(current), uvAt({}), uvAt({})};
        mesh.WriteQuad(positions, rounded, uvs);
        previous = current;
    }
}

void RGUICircleImage::ReadInPool(int index) {
    const CircleImageItem& item = RGUICircleImageComDataPool::GetItem(*this, index);
    TakeRecord(item);
    disc = item.disc;
}

void RGUICircleImage::Release() {
    disc = {};
    RGUIImage::Release();
}

bool RGUICircleImage::UpdateMesh() {
    const Vector4 uvRange = GetSprite() ? GetSprite()->GetOuterUV() : Vector4();
    disc.Write(BeginMesh(disc.GetVertexCount()), GetPixelAdjustedRect(), uvRange, graphicColor);
    EndMesh();
    return true;
}

void RGUICircleRawImage::ReadInPool(int index) {
    const CircleRawImageItem& item = RGUICircleRawImageComDataPool::GetItem(*this, index);
    TakeRecord(item);
    disc = item.disc;
}

void RGUICircleRawImage::Release() {
    disc = {};
    RGUIRawImage::Release();
}

bool RGUICircleRawImage::UpdateMesh() {
    // Leaves before BeginMesh, so no mesh is begun without a texture.
    if (!texture) return false;
    disc.Write(BeginMesh(disc.GetVertexCount()), GetPixelAdjustedRect(), std::nullopt, graphicColor);
    EndMesh();
    return true;
}

}  // namespace skiff
