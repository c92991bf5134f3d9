/*
 * Converts between a texel rectangle and texture coordinates: `Assign` divides by the page size
 * and `GetRect` multiplies by it again.
 */
#include "assets/sprites/sprite.h"

#include "host/base/format.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

Vector2 SizeOf(const RTexture2D& texture) {
    return {static_cast<float>(texture.GetWidth()), static_cast<float>(texture.GetHeight())};
}

}  // namespace

void RGUISprite::Assign(RTexture2D& page, const Rect& rect, Vector4 borderTexels) {
    const Vector2 pageSize = SizeOf(page);
    // On a 256 x 256 page, the rect at (64, 0) of 128 x 64 gives uv (0.25, 0, 0.75, 0.25); a
    // border of 16 on each side gives innerUV (0.3125, 0.0625, 0.6875, 0.1875).
    const auto uvInside = [&](Vector4 inset) {
        return Vector4((rect.x + inset.x) / pageSize.x, (rect.y + inset.y) / pageSize.y,
                       (rect.x + rect.width - inset.z) / pageSize.x, (rect.y + rect.height - inset.w) / pageSize.y);
    };
    texture = &page;
    uv = uvInside({});
    innerUV = uvInside(borderTexels);
    border = borderTexels;
    // The cast drops fractions of a texel, while `uv` keeps them.
    width = static_cast<int16_t>(rect.width);
    height = static_cast<int16_t>(rect.height);
}

void RGUISprite::AsSingleSprite(RTexture2D& wholeTexture, Vector4 borderTexels) {
    const Vector2 size = SizeOf(wholeTexture);
    Assign(wholeTexture, {0, 0, size.x, size.y}, borderTexels);
}

Rect RGUISprite::GetRect() const {
    // Without a texture the position is zero, but the size is still that of the last `Assign`.
    const Vector2 pageSize = texture ? SizeOf(*texture) : Vector2();
    return {uv.x * pageSize.x, uv.y * pageSize.y, GetSize().x, GetSize().y};
}

std::string RGUISprite::ToString() const {
    return Format("uv:{0}, border:{1}", uv, border);
}

}  // namespace skiff
