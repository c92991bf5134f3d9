#pragma once

#include <initializer_list>

#include "host/math/color.h"
#include "ui/widgets/effects/mesh_effect.h"

namespace skiff {

struct ShadowItem {
    static constexpr std::string_view kPoolName = "RGUIShadowComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.ColorId("effectColor", colorId, fields::kBlack);
        f.Floats("effectDistance", effectDistance, {1, -1});
        f.Bool("useGraphicAlpha", useGraphicAlpha, true);
    }

    uint16_t colorId = 0;
    Vector2 effectDistance;
    bool useGraphicAlpha = false;
};
using RGUIShadowComDataPool = ComDataPool<ShadowItem>;

struct OutlineItem : ShadowItem {
    static constexpr std::string_view kPoolName = "RGUIOutlineComDataPool";
};
using RGUIOutlineComDataPool = ComDataPool<OutlineItem>;

/// Draws shifted copies of a graphic behind it, in one colour.
class RGUITintedCopies : public RGUIMeshEffect {
public:
    void Release() override;

    // In the colour space that is rendered in; see `RGUICore::ConvertColor`.
    Color GetEffectColor() const { return effectColor; }
    void SetEffectColor(Color value) { Change(effectColor, value); }
    Vector2 GetEffectDistance() const { return effectDistance; }

    struct InspectorInfo {
        Color color;
        Vector2 effectDistance;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = {effectColor, effectDistance}; }
    void SetEffectDistance(Vector2 value) { Change(effectDistance, value); }

protected:
    void TakeRecord(const ShadowItem& item, int index);
    /// The copies take the first places, so that they are drawn first. A mesh without room is logged and left alone.
    void AddCopies(RGUIGraphicMesh& mesh, std::initializer_list<Vector2> offsets, std::string_view logName) const;

private:
    Color effectColor = Color::Black();
    Vector2 effectDistance;
    bool useGraphicAlpha = false;
};

/// One copy, at the effect's distance.
class RGUIShadow final : public RGUITintedCopies {
public:
    static constexpr ComType kComType = ComType::Shadow;

    void ReadInPool(int index) override { TakeRecord(RGUIShadowComDataPool::GetItem(*this, index), index); }
    void TryGenerateModifyMeshCount(int& vertexCount) override { vertexCount *= 2; }
    void ModifyMesh(RGUIGraphicMesh& mesh) override;
};

/// Four copies, one on each diagonal.
class RGUIOutline final : public RGUITintedCopies {
public:
    static constexpr ComType kComType = ComType::Outline;

    void ReadInPool(int index) override { TakeRecord(RGUIOutlineComDataPool::GetItem(*this, index), index); }
    void TryGenerateModifyMeshCount(int& vertexCount) override { vertexCount *= 5; }
    void ModifyMesh(RGUIGraphicMesh& mesh) override;
};

}  // namespace skiff
