#pragma once

#include "object/data/data_pool.h"
#include "ui/canvas/graphic.h"

namespace skiff {

/// The points of one blocker record: an int16 count of floats, two to a point. An odd count leaves its last float to
/// the record's length.
struct BlockRPolygonItem {
    static constexpr std::string_view kPoolName = "RGUIBlockRPolygonComDataPool";
    static constexpr std::string_view kLogTag = "RGUIBlockPolygonComDataPool";
    /// An int16 count of floats, two for each point.
    template <class Fields>
    void Describe(Fields& f) {
        f.Array("points", points, fields::Width::Short, 2);
    }
    /// A count below one point's worth, a negative one too, is a polygon of no points.
    void Describe(RecordFieldReader& f) {
        const int floats = f.in.ReadShort();
        points = f.in.ReadArray<Vector2>(floats < 2 ? 0 : floats / 2);
    }

    std::vector<Vector2> points;
};
using RGUIBlockRPolygonComDataPool = ComDataPool<BlockRPolygonItem>;

/// Takes the pointer events only inside a polygon, and draws nothing. It hands its points to the node's 2D polygon
/// collider (added when missing) at awake, and asks it whether a pointer lies inside; without a body nothing does.
/// The points belong to the data pool, and every blocker read from one record shares them.
class RGUIBlockRPolygon final : public RGUIGraphic {
public:
    static constexpr ComType kComType = ComType::UIBlockRPolygon;

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    bool IsRaycastLocationValid(Vector2 screenPoint, host::Camera* eventCamera) override;

    std::span<const Vector2> GetPoints() const {
        return points ? std::span<const Vector2>(*points) : std::span<const Vector2>();
    }

private:
    const std::vector<Vector2>* points = nullptr;
    /// The polygon collider.
    Handle<RGUICom> polygon;
};

}  // namespace skiff
