#pragma once

#include <array>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "host/bundle/field_archive.h"
#include "host/gfx/gpu_buffer.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "host/scene/component.h"
#include "render/pipeline/features.h"

namespace skiff {
namespace host {
class CommandBuffer;
}

class PipelineContext;

/// One plant kind of painted data. The drawing reads its mesh and material (pass 0); the rest is the painting side's.
struct PlantsData {
    Ref<host::Mesh> mesh;
    Ref<host::Material> material;
    int dataIndex = 0;
    float distance = 2;
    int colorBrushIndex = 0;
    int uvBrushIndex = 0;
    std::vector<Color> usedColors{Color(1, 1, 1, 1)};
    std::vector<Vector4> usedUVSTs{Vector4(0, 0, 1, 1)};

    /// A stored list replaces the one a kind is made with.
    void Describe(host::FieldArchive& archive);
};

/// The painted instances of one kind in one area: four lists that run parallel, entry i of each being instance i.
struct IndexData {
    int index = 0;
    /// Position, and the turn about y.
    std::vector<Vector4> datas;
    /// Scale.
    std::vector<float> datas2;
    std::vector<Color> colors;
    std::vector<Vector4> uvSTs;

    /// Refuses lists of different lengths, in the packer and in the reader alike.
    void Describe(host::FieldArchive& archive);
};

/// The painted plants of one area of `PlantsBrushData::AREA_SIZE` units.
struct PlantsAreaData {
    /// The minimum corner, x and z multiples of the area size, y 0.
    Vector3 areaPos;
    Vector2 worldHeightRange;
    std::vector<IndexData> datas;
    /// Kind index → its data, made by `Init`.
    std::map<int, IndexData*> dic;

    SKIFF_FIELDS(areaPos, worldHeightRange, datas);

    void Init();
    /// The four lists of a kind's instances, or four nulls when the area has none of that kind.
    void GetPosWithRotDatas(int index, const std::vector<Vector4>*& posWithRot, const std::vector<float>*& scale,
                            const std::vector<Color>*& colors, const std::vector<Vector4>*& uvSTs) const;
};

/// Plants painted by a brush tool onto a host object, as the asset "*.plants.json" of its template's bundle: plant
/// kinds, and per area the painted instances of each kind. Only optimised data is drawn.
class PlantsBrushData final : public host::NamedObject {
public:
    static const host::AssetType kAssetType;
    static constexpr int AREA_SIZE = 40;
    /// The reach of the area collection: five areas on each side.
    static constexpr int AREA_CULL_DISTANCE = 200;

    std::vector<PlantsData> plantsDatas;
    std::vector<PlantsAreaData> plantsAreaDatas;
    bool isOptimizeData = false;

    SKIFF_FIELDS(plantsDatas, plantsAreaDatas, isOptimizeData);

    /// Keys every area by its corner. The lists must not change after it.
    void Init();
    const PlantsAreaData* GetPlantsAreaData(std::tuple<int, int, int> areaPos) const;

private:
    std::map<std::tuple<int, int, int>, const PlantsAreaData*> dic;
};

/// The areas that one camera sees of a brush data, and the buffers it draws them from. Buffers are pooled across
/// frames and are disposed only by `Release`.
class PlantsRendererDataCull {
public:
    static constexpr int MAX_INSTANCE_COUNT = 341;
    static constexpr int kRowsPerInstance = 3;
    static constexpr int kBatchRowCount = MAX_INSTANCE_COUNT * kRowsPerInstance;
    static const host::PropertyId _PlantsInstanceBufferID;

    explicit PlantsRendererDataCull(const PlantsBrushData* plantsBrushData);
    ~PlantsRendererDataCull();
    PlantsRendererDataCull(const PlantsRendererDataCull&) = delete;
    PlantsRendererDataCull& operator=(const PlantsRendererDataCull&) = delete;

    void UpdateCull(PipelineContext& context);
    void Render(PipelineContext& context);
    void CollectAreas(std::vector<const PlantsAreaData*>& list, Vector3 cameraPos, PipelineContext& context) const;
    void Release();

    std::span<const PlantsAreaData* const> GetCollectAreas() const { return collectAreas; }
    int GetPooledBufferCount() const { return static_cast<int>(bufferPool.size()); }
    /// The instance count of each draw of the last `Render`, in order.
    std::span<const int> GetLastDraws() const { return lastDraws; }

private:
    host::GpuBuffer* GetBuffer();
    void RecycleBuffer();
    void Flush(host::CommandBuffer& cmd, const PlantsData& kind, int count);

    const PlantsBrushData* plantsBrushData;
    /// Room for the six planes of a view, as normals and points on them. The drawing takes its planes from the
    /// pipeline and leaves these as they were made.
    std::array<Vector3, 6> normals{};
    std::array<Vector3, 6> planePosArray{};
    std::vector<const PlantsAreaData*> collectAreas;
    std::vector<Vector4> batchTRSArray;
    std::vector<Ref<host::GpuBuffer>> bufferPool;
    std::vector<Ref<host::GpuBuffer>> inUsedBuffers;
    std::vector<int> lastDraws;
};

/// Draws the brush data of its object with GPU instancing, straight through host command buffers, after the opaque
/// objects of forward frames: once for the main camera and once for the camera tagged as the scene's, each with its own
/// areas and buffers.
class PlantsRenderer final : public host::Behaviour, public IFeature {
public:
    bool drawGizmos = false;
    Ref<PlantsBrushData> plantsBrushData;

    SKIFF_FIELDS(drawGizmos, plantsBrushData);

    using IFeature::Execute;
    void Execute(PassEvent passEvent, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::SingleInPassEvent; }
    /// Drops both cameras' areas and buffers; the next draw starts afresh.
    void ResetRender();

    PlantsRendererDataCull* GetMainCameraRender() const { return mainCameraRender.get(); }
    PlantsRendererDataCull* GetSceneCameraRender() const { return sceneCameraRender.get(); }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void CopyOnto(host::GameObject& copy) const override;

private:
    std::unique_ptr<PlantsRendererDataCull> mainCameraRender;
    std::unique_ptr<PlantsRendererDataCull> sceneCameraRender;
};

/// Marks an object of a host template for the authoring tools' billboard batching. It has no fields, and nothing at
/// run time reads it.
class BillboardAutoBatch final : public host::Behaviour {
protected:
    void CopyOnto(host::GameObject& copy) const override;
};

/// Marks an object whose billboards the authoring tools' batching leaves alone. No fields, no behaviour.
class BillboardDynamicBatchStop final : public host::Behaviour {
protected:
    void CopyOnto(host::GameObject& copy) const override;
};

}  // namespace skiff
