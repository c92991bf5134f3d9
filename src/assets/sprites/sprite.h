#pragma once

#include <string>

#include "host/base/handle.h"
#include "host/base/ref.h"
#include "host/math/rect.h"
#include "host/math/vector.h"

namespace skiff {

class RTexture2D;

/// A rectangle of a texture, with its nine-slice border. Each `Vector4` is left, bottom, right, top.
///
/// Sprites are pooled by `RGUISpriteAtlass`. Whoever may show one after giving its reference back keeps a `Handle`.
class RGUISprite final : public Pooled {
public:
    static constexpr Vector4 kWholeUV{0, 0, 1, 1};
    static constexpr float kPixelsPerUnit = 100;

    /// Makes this the texels `rect` of `page`.
    void Assign(RTexture2D& page, const Rect& rect, Vector4 borderTexels);
    void AsSingleSprite(RTexture2D& wholeTexture, Vector4 borderTexels = {});
    void Clear() { texture = nullptr; }

    Vector4 GetOuterUV() const { return texture ? uv : kWholeUV; }
    Vector4 GetInnerUV() const { return texture ? innerUV : kWholeUV; }
    Vector4 GetPadding() const { return {}; }
    Vector2 GetPivot() const { return {0.5f, 0.5f}; }
    float GetPixelsPerUnit() const { return kPixelsPerUnit; }
    Vector2 GetSize() const { return {static_cast<float>(width), static_cast<float>(height)}; }
    Vector2 GetMinSize() const { return {border.x + border.z, border.y + border.w}; }
    /// In texels of its texture.
    Rect GetRect() const;
    std::string ToString() const;

    Ref<RTexture2D> texture;
    Vector4 uv{};
    Vector4 innerUV{};
    /// In texels.
    Vector4 border{};
    int16_t width = 0;
    int16_t height = 0;
    /// Names this use of the object, through the whole process.
    int spriteId = 0;
};

}  // namespace skiff
