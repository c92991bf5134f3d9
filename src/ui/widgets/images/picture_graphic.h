#pragma once

#include "object/data/data_pool.h"
#include "ui/canvas/graphic.h"

namespace skiff {

/// What the records of all images and raw images hold, each in an order of its own.
struct PictureItem {
    template <class Fields>
    void DescribePaint(Fields& f) {
        f.ColorId("color", colorId, fields::kWhite);
        f.Material("material", materialId, fields::Width::Short);
    }
    template <class Fields>
    void DescribeMasking(Fields& f) {
        f.Bool("maskable", maskable, true);
        f.Bool("maskStencilable", maskStencilable, true);
        f.Bool("raycastTarget", raycastTarget, true);
    }

    uint16_t colorId = 0;
    /// 0 or less for the default material.
    int16_t materialId = 0;
    bool maskable = false;
    bool maskStencilable = false;
    bool raycastTarget = false;
    bool useOverrideCanvas = false;
    int16_t overrideCanvasOrder = 0;
};

/// What images and raw images have in common: a material from the database, and meshes that pass through the node's
/// mesh modifiers.
class RGUIPictureGraphic : public RGUIGraphic {
public:
    void OnAwakeInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void Release() override;

protected:
    void TakeRecord(const PictureItem& item);

    /// An empty mesh with room for `vertCount` vertices and for what the modifiers add. See `CreateMeshToFill`.
    RGUIGraphicMesh& BeginMesh(int vertCount, RGUIGraphicMeshIdentifier* identifier = nullptr);
    void EndMesh();
    /// Collapses the anchors, and gives the node this size.
    void ResizeTo(Vector2 size);

private:
    bool HasMeshModifier() const;

    int materialId = 0;
    bool holdsMaterial = false;
};

}  // namespace skiff
