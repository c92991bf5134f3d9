#pragma once

#include <vector>

#include "host/math/curve.h"
#include "host/math/gradient.h"
#include "host/render/renderer.h"

namespace skiff::host {

SKIFF_ENUM(LineTextureMode, uint8_t, Stretch, Tile, DistributePerSegment, RepeatPerSegment);
/// A strip turns its face to the camera, or lies in the plane across its object's z axis.
SKIFF_ENUM(LineAlignment, uint8_t, View, TransformZ);

struct TrailRendererSettings {
    /// How long a point lives, in seconds.
    float time = 5;
    /// How far the object moves before a point is left behind.
    float minVertexDistance = 0.1f;
    // The width from the head (0) to the tail (1): the curve when it has keys, else from the start to the end width.
    float startWidth = 1;
    float endWidth = 1;
    float widthMultiplier = 1;
    AnimationCurve widthCurve;
    // The colour likewise: the gradient when it has keys, else from the start to the end colour.
    Color startColor = Color::White();
    Color endColor = Color::White();
    Gradient colorGradient;
    bool emitting = true;
    LineTextureMode textureMode = LineTextureMode::Stretch;
    LineAlignment alignment = LineAlignment::View;
    // Kept and read back; nothing draws differently for them.
    bool autodestruct = false;
    int numCornerVertices = 0;
    int numCapVertices = 0;
    float shadowBias = 0.5f;
    bool generateLightingData = false;
};

/// Leaves a strip behind its object: a point whenever the object has moved `minVertexDistance` from the last one,
/// each living `time` seconds, with a last vertex always at the object. Rebuilt once a frame before drawing, in world
/// space, two vertices a point (position, colour, uv), turned to the camera that draws its layer.
class TrailRenderer final : public Renderer, public TrailRendererSettings {
public:
    struct Point {
        Vector3 position;
        /// On the game clock.
        float birthTime = 0;
    };

    TrailRenderer();
    ~TrailRenderer() override;

    Mesh* GetMesh() override;
    Matrix4x4 GetRenderMatrix() const override { return Matrix4x4::Identity(); }

    /// Forgets every point; the trail starts again from where its object is.
    void Clear() { points.clear(); }
    int GetPositionCount() const { return static_cast<int>(points.size()); }
    std::span<const Point> GetPoints() const { return points; }

    /// Every enabled trail's frame: sample, age, build. The loop calls it before the canvases.
    static void StepAll(float now);

private:
    struct Vertex {
        Vector3 position;
        Color color;
        Vector2 uv;
    };

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void CopyOnto(GameObject& copy) const override;
    void Step(float now);
    void Build(float now);
    float WidthAt(float share) const;
    Color ColorAt(float share) const;

    std::vector<Point> points;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    Ref<Mesh> mesh;
    bool hasStrip = false;
    int registryIndex = -1;
};

}  // namespace skiff::host
