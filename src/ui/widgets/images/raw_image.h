#pragma once

#include <functional>

#include "host/math/rect.h"
#include "ui/widgets/images/picture_graphic.h"

namespace skiff {

namespace host {
class Texture2D;
}

struct RawImageItem : PictureItem {
    static constexpr std::string_view kPoolName = "RGUIRawImageComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        DescribePaint(f);
        DescribeMasking(f);
        f.Bool("useOverrideCanvas", useOverrideCanvas, false);
        f.Short("overrideCanvasOrder", overrideCanvasOrder);
    }
};
using RGUIRawImageComDataPool = ComDataPool<RawImageItem>;

/// Draws a whole texture over its node's rect; without one, nothing. Whoever set the texture releases it.
class RGUIRawImage : public RGUIPictureGraphic {
public:
    static constexpr ComType kComType = ComType::RawImage;
    /// The part of the texture that every raw image shows: all of it.
    static constexpr Rect uvRect{0, 0, 1, 1};

    void ReadInPool(int index) override { TakeRecord(RGUIRawImageComDataPool::GetItem(*this, index)); }
    bool UpdateMesh() override;
    void SetNativeSize() override;

    RTexture* GetTexture() const;
    void SetTexture(RTexture* value);
    void SetHostTexture(host::Texture2D* hostTexture);

    struct InspectorInfo : RGUIGraphic::InspectorInfo {
        RTexture* texture = nullptr;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const {
        RGUIGraphic::GetInspectorInfo(info);
        info.texture = GetTexture();
    }
};

class RawImageExtensions {
public:
    /// Downloads a PNG or JPEG, shows it and enables the image. `complete` may be empty. It is not called after a
    /// failure, which is logged, or if the image is gone by then.
    static void LoadUrlImg(RGUIRawImage& image, std::string_view url, std::function<void(RTexture*)> complete);
};

}  // namespace skiff
