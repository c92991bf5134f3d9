#pragma once

#include "host/base/numeric.h"
#include "ui/widgets/images/picture_graphic.h"

namespace skiff {

class RGUISprite;

/// Draws a sprite over its node's rect; without one, a plain rectangle. It does not own the sprite: an
/// `RGUIImageAttach` beside it, or whoever set the sprite, loads and releases it.
class RGUIImage : public RGUIPictureGraphic {
public:
    static constexpr ComType kComType = ComType::Image;
    SKIFF_MEMBER_ENUM(Type, int, Simple, Sliced, Tiled, Filled);
    SKIFF_MEMBER_ENUM(FillMethod, int, Horizontal, Vertical, Radial90, Radial180, Radial360);

    /// Beyond this, a tiled image makes its tiles larger.
    static constexpr int kMaxTiledVertices = 65000;

    struct Shape {
        Type type = Type::Simple;
        float fillAmount = 1;
        FillMethod fillMethod = FillMethod::Radial360;
        /// For a straight fill, 1 starts at the right or the top. For a radial one, a corner or a side from 0 to 3.
        int fillOrigin = 0;
        bool fillClockwise = true;
        /// For the simple and filled types.
        bool preserveAspect = false;
    };
    struct ImageItem : PictureItem {
        static constexpr std::string_view kPoolName = "RGUIImageComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            DescribeHead(f);
            if (useOverrideCanvas) f.Short("overrideCanvasOrder", overrideCanvasOrder);
            f.Bool("preserveAspect", shape.preserveAspect, false);
            f.Byte("fillOrigin", shape.fillOrigin);
            f.Bool("fillClockwise", shape.fillClockwise, true);
            const int lastOrigin = shape.fillMethod <= FillMethod::Vertical ? 1 : 3;
            if (shape.fillOrigin > lastOrigin) shape.fillOrigin = 0;
        }
        /// The fields that a circle image's record starts with too.
        template <class Fields>
        void DescribeHead(Fields& f) {
            DescribePaint(f);
            f.Enum("type", shape.type, Type::Simple);
            DescribeMasking(f);
            f.Float("fillAmount", shape.fillAmount, 1);
            shape.fillAmount = Clamp01(shape.fillAmount);
            f.Enum("fillMethod", shape.fillMethod, FillMethod::Radial360);
            f.Bool("useOverrideCanvas", useOverrideCanvas, false);
        }

        Shape shape;
    };

    void ReadInPool(int index) override;
    void OnDisableInNodeTree() override { sharedMeshMissCount = 0; }
    void Release() override;
    LayoutSize GetLayoutElementSize(int axis) override;
    bool UpdateMesh() override;
    void UpdateMaterial() override;
    void SetNativeSize() override;

    RGUISprite* GetSprite() const;

    struct InspectorInfo : RGUIGraphic::InspectorInfo {
        RGUISprite* sprite = nullptr;
        Type type = Type::Simple;
        float fillAmount = 1;
        FillMethod fillMethod = FillMethod::Radial360;
    };
    /// Copies the current values and changes nothing.
    void GetInspectorInfo(InspectorInfo& info) const {
        RGUIGraphic::GetInspectorInfo(info);
        info.sprite = GetSprite();
        info.type = shape.type;
        info.fillAmount = shape.fillAmount;
        info.fillMethod = shape.fillMethod;
    }
    void SetSprite(RGUISprite* sprite);
    /// For a sprite that is about to be released: nothing is drawn until the next change.
    void ClearSprite();
    bool IsUsingVaildSprite() const;
    float GetPixelsPerUnit();

    Type GetImageType() const { return shape.type; }
    void SetType(Type type);
    float GetFillAmount() const { return shape.fillAmount; }
    /// Clamps to 0..1.
    void SetFillAmount(float value);
    FillMethod GetFillMethod() const { return shape.fillMethod; }
    /// Another method starts from origin 0.
    void SetFillMethod(FillMethod method);

protected:
    void TakeRecord(const ImageItem& item);

private:
    /// Null if the mesh is not one to share.
    RGUIGraphicMeshIdentifier* TryIdentifyMesh() const;

    Shape shape;
    // In the gap after the shape, which keeps an image to 184 bytes: thousands live at once.
    float cachedReferencePixelsPerUnit = RGUICore::pixelPixelsPerUnit;
    Handle<RGUISprite> rsprite;
};
static_assert(sizeof(RGUIImage) == 184);
using RGUIImageComDataPool = ComDataPool<RGUIImage::ImageItem>;

}  // namespace skiff
