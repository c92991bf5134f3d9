#pragma once

#include <optional>
#include <vector>

#include "core/containers/object_pool.h"
#include "host/math/curve.h"
#include "host/math/geometry.h"
#include "host/math/gradient.h"
#include "render/objects/rgui_vertex.h"

namespace skiff {

/// `View` turns the ribbon to the eye, with perspective; `Local` keeps it parallel to the screen.
SKIFF_ENUM(LineAlignment, uint8_t, View, Local);
SKIFF_ENUM(LineTextureMode, uint8_t, Stretch, Tile, DistributePerSegment, RepeatPerSegment);

struct LineSettings {
    /// In world space. A closed line leaves out the last one, and returns to the first in its place.
    std::vector<Vector3> positions;
    bool loop = false;
    /// Along the line, from 0 to 1. Without a curve the width is the multiplier alone.
    std::optional<AnimationCurve> widthCurve;
    float widthMultiplier = 1;
    Gradient colorGradient;
    /// With 0, corners are mitred and ends are flat.
    int numCornerVertices = 0;
    int numCapVertices = 0;
    LineAlignment alignment = LineAlignment::View;
    LineTextureMode textureMode = LineTextureMode::Stretch;
};

/// Turns a line into a ribbon of triangles that faces a camera. It keeps its memory from one build to the next.
class LineMeshBuilder {
public:
    using Vertex = RGUIVertex;

    /// Takes the two output lists from the shared pools, unless it holds them already. They go back with the builder.
    void TakeLists();
    /// No vertices and no indices; the lists stay.
    void Clear();

    /// The ribbon is laid out in camera space, and `cameraToLocal` takes it from there. A line of fewer than two
    /// points, or of next to no length, gives no vertices.
    void Build(const LineSettings& line, const Matrix4x4& worldToCamera, const Matrix4x4& cameraToLocal);

    std::span<const Vertex> GetVertices() const {
        return finalVertices ? std::span<const Vertex>(*finalVertices) : std::span<const Vertex>();
    }
    std::span<const int32_t> GetIndices() const {
        return finalIndies ? std::span<const int32_t>(*finalIndies) : std::span<const int32_t>();
    }
    const Bounds& GetBounds() const { return bounds; }

private:
    /// A point of the line, and the segment that ends there. A closed line has a repeated one at each end, so that
    /// every drawn point has two neighbours.
    struct Slot {
        Vector3 point;
        float length = 0;
        /// The segment's length across the screen, in double widths.
        float smoothFactor = 0;
        /// The unit normal of the segment, across the screen.
        Vector2 extrusion;
    };

    /// What the vertices at one point of the line share.
    struct Section {
        Vector3 center;
        float halfWidth;
        Color color;
        float u;
    };

    void StorePoints(const LineSettings& line, const Matrix4x4& worldToCamera);
    /// Returns the length of the line.
    float StoreLineData(const LineSettings& line);
    void GenerateMeshVerties(const LineSettings& line, float totalLength);
    void GenerateTriangleIndies();

    Vector2 GetMiter(int slot) const;
    void BuildLineSegment(const LineSettings& line, int slot, const Section& section);
    void BuildSmoothCorner(const LineSettings& line, int slot, const Section& section);
    void BuildCap(const Section& section, int capVertices, Vector2 direction, bool flip);
    void WriteLineVertex(const Section& section, Vector2 point, float v);

    std::vector<Slot> slots;
    Matrix4x4 camearToLocalMatrix;
    ListPool<Vertex>::Lease finalVertices;
    ListPool<int32_t>::Lease finalIndies;
    Bounds bounds;
};

}  // namespace skiff
