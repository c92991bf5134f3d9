#pragma once

#include <optional>

#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/images/raw_image.h"

namespace skiff {

/// A disc or a pie around a node's pivot. It starts at the left, and reaches as far as the rect's left edge.
struct Disc {
    template <class Fields>
    void Describe(Fields& f) {
        f.Short("segmentCount", segmentCount, 36);
        f.Short("fillPercent", fillPercent, 100);
    }
    /// What the inspector shows of a disc-shaped graphic: its base's values and the disc's.
    template <class Base>
    struct InspectorInfo : Base {
        int segmentCount = 0;
        int fillPercent = 0;
    };
    template <class Base>
    void CopyTo(InspectorInfo<Base>& info) const {
        info.segmentCount = segmentCount;
        info.fillPercent = fillPercent;
    }

    int GetVertexCount() const { return 4 * std::max(segmentCount + 1, 1); }
    /// `spriteUV` is the left, bottom, right and top of what would fill a rect that is centred on the pivot; without
    /// it the whole texture spans the rect.
    void Write(RGUIGraphicMesh& mesh, const Rect& rect, std::optional<Vector4> spriteUV, Color color) const;

    int16_t segmentCount = 0;
    /// Of a whole turn.
    int16_t fillPercent = 0;
};

struct CircleImageItem : RGUIImage::ImageItem {
    static constexpr std::string_view kPoolName = "RGUICircleImageComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        DescribeHead(f);
        disc.Describe(f);
        if (useOverrideCanvas) f.Short("overrideCanvasOrder", overrideCanvasOrder);
    }

    Disc disc;
};
using RGUICircleImageComDataPool = ComDataPool<CircleImageItem>;

/// An image cut to a disc. Its type and fill settings do not change its mesh.
class RGUICircleImage final : public RGUIImage {
public:
    static constexpr ComType kComType = ComType::CircleImage;

    void ReadInPool(int index) override;
    void Release() override;
    bool UpdateMesh() override;

    using InspectorInfo = Disc::InspectorInfo<RGUIImage::InspectorInfo>;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const {
        RGUIImage::GetInspectorInfo(info);
        disc.CopyTo(info);
    }

private:
    Disc disc;
};

struct CircleRawImageItem : PictureItem {
    static constexpr std::string_view kPoolName = "RGUICircleRawImageComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        DescribePaint(f);
        DescribeMasking(f);
        disc.Describe(f);
    }

    Disc disc;
};
using RGUICircleRawImageComDataPool = ComDataPool<CircleRawImageItem>;

/// A raw image cut to a disc.
class RGUICircleRawImage final : public RGUIRawImage {
public:
    static constexpr ComType kComType = ComType::CircleRawImage;

    void ReadInPool(int index) override;
    void Release() override;
    bool UpdateMesh() override;

    using InspectorInfo = Disc::InspectorInfo<RGUIRawImage::InspectorInfo>;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const {
        RGUIRawImage::GetInspectorInfo(info);
        disc.CopyTo(info);
    }

private:
    Disc disc;
};

}  // namespace skiff
