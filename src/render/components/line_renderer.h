#pragma once

#include "object/data/data_pool.h"
#include "render/components/line_mesh.h"

namespace skiff {

class RMesh;

struct LineRendererItem {
    static constexpr std::string_view kPoolName = "RGUILineRendererComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        constexpr int kMaxRoundingVertices = 90;
        f.Bool("loop", line.loop, false);
        f.CurveId("widthCurve", line.widthCurve);
        f.GradientId("colorGradient", line.colorGradient);
        f.UShort("numCornerVertices", line.numCornerVertices, 0, kMaxRoundingVertices);
        f.UShort("numCapVertices", line.numCapVertices, 0, kMaxRoundingVertices);
        f.Enum("alignment", line.alignment, LineAlignment::View);
        f.Float3Ids("positions", line.positions);
        f.Enum("textureMode", line.textureMode, LineTextureMode::Stretch);
        f.Bool("useWorldSpace", useWorldSpace, true);
        f.Int("sortingLayerID", sortingLayerID);
        f.Short("sortingOrder", sortingOrder);
        // The material id: it is a material attachment that gives the renderer its material.
        f.Unused(sizeof(uint16_t));
        f.Float("widthMultiplier", line.widthMultiplier, 1);
    }

    LineSettings line{.positions = {{0, 0, 0}, {0, 0, 1}}};
    /// Only stored: the points are always in world space.
    bool useWorldSpace = true;
    int sortingLayerID = 0;
    int sortingOrder = 0;
};
using RGUILineRendererComDataPool = ComDataPool<LineRendererItem>;

/// Draws a ribbon through its points, with its node's mesh filter and mesh renderer. The ribbon faces the camera, and
/// is built anew when a camera that sees it begins to render and something has changed.
class RGUILineRenderer final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::LineRenderer;
    static constexpr int kMaxPositionCount = 1 << 20;

    void NoneReadInPool() override { settings = {}; }
    void ReadInPool(int index) override { settings = RGUILineRendererComDataPool::GetItem(*this, index); }
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnCameraRenderBegin(BasePipelineContext& pipelineContext) override;
    void OnCameraRenderEnd(host::Camera* camera) override;
    void Release() override;

    void SetDirty() { isVertexDirty = true; }

    int GetPositionCount() const { return static_cast<int>(settings.line.positions.size()); }
    /// Every point goes to the origin. Throws std::length_error above `kMaxPositionCount`.
    void SetPositionsCount(int count);
    /// The origin for an index out of range.
    Vector3 GetPosition(int index) const;
    /// An index out of range is logged.
    void SetPosition(int index, Vector3 position);

private:
    void CheckMaterixChange(host::Camera& camera);
    void Build3DLine();
    void UpdateMeshData();

    LineRendererItem settings;
    LineMeshBuilder builder;
    /// Made at the first awake, and kept through the pool.
    Ref<RMesh> mesh;
    Ref<host::Camera> renderCamera;
    bool isVertexDirty = false;
    bool isCameraChange = false;
};

}  // namespace skiff
