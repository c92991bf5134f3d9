#pragma once

#include "assets/sprites/sprite.h"
#include "host/math/color.h"
#include "object/data/data_pool.h"
#include "render/components/renderer.h"

namespace skiff {

struct SpriteRendererItem {
    static constexpr std::string_view kPoolName = "RGUISpriteRendererComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.ColorId("color", colorId, fields::kWhite);
        f.Bool("flipX", flipX, false);
        f.Bool("flipY", flipY, false);
        // The draw mode, the mask interaction and the sort point, which nothing uses.
        f.Unused(3);
        f.Short("orderInLayer", orderInLayer);
    }

    uint16_t colorId = 0;
    bool flipX = false;
    bool flipY = false;
    int16_t orderInLayer = 0;
};
using RGUISpriteRendererComDataPool = ComDataPool<SpriteRendererItem>;

/// Shows one sprite in the world, as a quad about the node's origin. The node's mesh filter and mesh renderer draw it.
class RGUISpriteRenderer final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::SpriteRenderer;

    void Release() override;
    /// Without a record: white, unflipped, order 0.
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;

    RGUISprite* GetSprite() const { return rsprite.Get(); }
    /// Ignored while the renderer has no material. Null takes the texture away and leaves the quad.
    void SetSprite(RGUISprite* sprite);
    void SetFlipX(bool value) { SetFlip(flipX, value); }
    void SetFlipY(bool value) { SetFlip(flipY, value); }

    void SetSharedMaterial(RMaterial* material);
    void SetForceRenderingOff(bool isForceRendererOff, RGUIRenderer::RenderingReason reason);

    struct InspectorInfo {
        bool flipX = false;
        bool flipY = false;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {flipX, flipY}; }

    /// Where the pivot lies from the rect's centre: rect position + pivot × rect size − rect centre. The quad is built
    /// about the centre, pivot (0.5, 0.5).
    static Vector2 PivotToOffset(const Rect& rect, Vector2 pivot) {
        return rect.GetMin() + pivot * rect.GetSize() - rect.GetCenter();
    }

private:
    void SetFlip(bool& flip, bool value);
    void GenerateQuadMesh();

    RGUIRenderer* renderer = nullptr;
    Color color{1, 1, 1, 1};
    bool flipX = false;
    bool flipY = false;
    int orderInLayer = 0;
    Handle<RGUISprite> rsprite;
    /// Kept from one use of the component to the next.
    Ref<RMesh> mesh;
};

}  // namespace skiff
