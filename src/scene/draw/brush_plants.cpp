/*
 * Draws painted plants with GPU instancing, taking them from brush data that is divided into
 * square areas. `PlantsBrushData::Init` must run first: it builds the lookup from area corner to
 * area, and within each area from kind index to instance lists. On each draw
 * `PlantsRenderer::Execute` picks the culler of the current camera, which collects the areas near
 * that camera that touch its frustum, then packs their instances into batches, kind by kind. A
 * batch takes a constant buffer from a pool, and the buffers go back once the command scope has
 * closed.
 */
#include "scene/draw/brush_plants.h"

#include <algorithm>

#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/gfx/command_buffer.h"
#include "host/render/camera.h"
#include "host/render/copy_settings.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/culling_utility.h"
#include "render/pipeline/pipeline_context.h"

namespace skiff {
namespace {

constexpr int kAreaSize = PlantsBrushData::AREA_SIZE;
// 200 / 40 = 5 areas to each side, so with the camera's own area a collection looks up 11 x 11 =
// 121 corners.
constexpr int kAreaReach = PlantsBrushData::AREA_CULL_DISTANCE / kAreaSize;
/// An area's box reaches this far up and down from its middle, so that plants at any height count.
constexpr float kAreaHalfHeight = 10'020;
// With a 16-byte Vector4 this is 48 bytes, so a full batch of 341 instances takes 16,368 bytes,
// just under 16 KiB.
constexpr int kInstanceBytes = PlantsRendererDataCull::kRowsPerInstance * int{sizeof(Vector4)};
constexpr std::string_view kCommandName = "DrawPlants";

std::tuple<int, int, int> ToKey(Vector3 corner) {
    return {ToInt32(corner.x), ToInt32(corner.y), ToInt32(corner.z)};
}

/// The area corner of a camera coordinate: a camera on the negative side counts one area further out.
int ToCell(float coordinate) {
    // A camera at 80 is in cell 2, while one at -80 gets -2 - 1 = -3.
    const int cell = ToInt32(coordinate / kAreaSize);
    return coordinate < 0 ? cell - 1 : cell;
}

}  // namespace

void PlantsData::Describe(host::FieldArchive& archive) {
    // A new kind starts with one white colour and one texture transform. They are dropped before
    // the visit, since clearing afterwards would lose what was just read.
    usedColors.clear();
    usedUVSTs.clear();
    SKIFF_VISIT_FIELDS(archive, mesh, material, dataIndex, distance, colorBrushIndex, uvBrushIndex, usedColors,
                       usedUVSTs);
}

void IndexData::Describe(host::FieldArchive& archive) {
    SKIFF_VISIT_FIELDS(archive, index, datas, datas2, colors, uvSTs);
    // The lists are compared only after the visit has filled them. Three positions with two
    // scales, for example, are refused, because entry i of every list describes the same plant.
    const std::size_t count = datas.size();
    if (datas2.size() != count || colors.size() != count || uvSTs.size() != count) {
        archive.Refuse("datas", Format("its lists of positions, scales, colours and texture transforms differ in "
                                       "length ({0}, {1}, {2}, {3})",
                                       count, datas2.size(), colors.size(), uvSTs.size()));
    }
}

// The map points into `datas`, so adding or removing entries there calls for another `Init`. If
// two entries share an index, the first is kept.
void PlantsAreaData::Init() {
    dic.clear();
    for (IndexData& data : datas) dic.try_emplace(data.index, &data);
}

void PlantsAreaData::GetPosWithRotDatas(int index, const std::vector<Vector4>*& posWithRot,
                                        const std::vector<float>*& scale, const std::vector<Color>*& colors,
                                        const std::vector<Vector4>*& uvSTs) const {
    const auto found = dic.find(index);
    if (found == dic.end()) {
        posWithRot = nullptr, scale = nullptr, colors = nullptr, uvSTs = nullptr;
        return;
    }
    // The results point into this area's own lists and are good only as long as those stay
    // unchanged.
    const IndexData& data = *found->second;
    posWithRot = &data.datas, scale = &data.datas2, colors = &data.colors, uvSTs = &data.uvSTs;
}

const host::AssetType PlantsBrushData::kAssetType{"plantsBrushData", host::ReadFields<PlantsBrushData>};

// Each area is initialised before it is entered, so a found area can be asked for its kinds at
// once. Of two areas whose corners give the same key, the first is kept.
void PlantsBrushData::Init() {
    dic.clear();
    for (PlantsAreaData& area : plantsAreaDatas) {
        area.Init();
        dic.try_emplace(ToKey(area.areaPos), &area);
    }
}

// Only an exact corner matches, not a point inside the area. Null means that nothing was painted
// there.
const PlantsAreaData* PlantsBrushData::GetPlantsAreaData(std::tuple<int, int, int> areaPos) const {
    const auto found = dic.find(areaPos);
    return found == dic.end() ? nullptr : found->second;
}

const host::PropertyId PlantsRendererDataCull::_PlantsInstanceBufferID = host::PropertyToId("_PlantsInstanceBuffer");

PlantsRendererDataCull::PlantsRendererDataCull(const PlantsBrushData* plantsBrushData)
    : plantsBrushData(plantsBrushData), batchTRSArray(kBatchRowCount) {}

PlantsRendererDataCull::~PlantsRendererDataCull() {
    Release();
}

// Must come before `Render`, which draws whatever areas were collected last. An early return
// leaves the earlier list as it is.
void PlantsRendererDataCull::UpdateCull(PipelineContext& context) {
    if (!plantsBrushData || !plantsBrushData->isOptimizeData || !context.camera) return;
    CollectAreas(collectAreas, context.camera->GetTransform()->GetPosition(), context);
}

void PlantsRendererDataCull::CollectAreas(std::vector<const PlantsAreaData*>& list, Vector3 cameraPos,
                                          PipelineContext& context) const {
    if (!plantsBrushData) return;
    list.clear();
    const FrustumPlanes& planes = Cameras::GetFrustumPlanes(context);
    // `x0` is in world units but `cz` counts areas, which is why the x loop steps by 40 and the z
    // loop by 1. A camera at x = 80 looks at corners from -120 to 280.
    const int x0 = ToCell(cameraPos.x) * kAreaSize, cz = ToCell(cameraPos.z);
    constexpr float kHalf = kAreaSize / 2.0f;
    for (int dz = -kAreaReach; dz <= kAreaReach; ++dz) {
        for (int dx = -PlantsBrushData::AREA_CULL_DISTANCE; dx <= PlantsBrushData::AREA_CULL_DISTANCE;
             dx += kAreaSize) {
            const PlantsAreaData* area = plantsBrushData->GetPlantsAreaData({x0 + dx, 0, (cz + dz) * kAreaSize});
            if (!area) continue;
            // The test wants a middle and half sizes. Corner (80, 0, -120) gives the middle (100,
            // 20, -100), and the box then spans -10,000 to 10,040 in height.
            const Vector3 center = area->areaPos + Vector3(kHalf, kHalf, kHalf);
            if (CPUCullingUtility::TestPlanesAABB(planes, center, {kHalf, kAreaHalfHeight, kHalf}))
                list.push_back(area);
        }
    }
}

// Packs the collected areas' instances into `batchTRSArray` and flushes it whenever it is full.
// `lastDraws` is emptied even when nothing can be drawn, so it never shows the counts of an
// earlier call.
void PlantsRendererDataCull::Render(PipelineContext& context) {
    lastDraws.clear();
    if (!plantsBrushData || plantsBrushData->plantsDatas.empty() || !plantsBrushData->isOptimizeData) return;
    {
        const CommandScope cmd(context, kCommandName);
        // The position of a kind in `plantsDatas` is the key under which areas store its
        // instances, so reordering the kinds would pair instances with the wrong mesh. `dataIndex`
        // plays no part here.
        for (int k = 0; k < std::ssize(plantsBrushData->plantsDatas); ++k) {
            const PlantsData& kind = plantsBrushData->plantsDatas[static_cast<std::size_t>(k)];
            if (!kind.mesh || !kind.material) continue;
            // Batches fill across areas; a kind never shares one with another.
            int filled = 0;
            for (const PlantsAreaData* area : collectAreas) {
                const std::vector<Vector4>* places = nullptr;
                const std::vector<float>* scales = nullptr;
                const std::vector<Color>* colors = nullptr;
                const std::vector<Vector4>* uvSTs = nullptr;
                area->GetPosWithRotDatas(k, places, scales, colors, uvSTs);
                if (!places || places->empty() || !uvSTs || uvSTs->empty()) continue;
                // Lists of uneven length are cut to the shortest: five positions with four colours
                // give four plants.
                const int count =
                    static_cast<int>(std::min({places->size(), scales->size(), colors->size(), uvSTs->size()}));
                for (int i = 0; i < count; ++i) {
                    // Each instance takes three rows, so the one at `filled` = 2 writes rows 6 to
                    // 8. The shader must read the same layout: place, then scale with red, green
                    // and blue, then texture transform. The colour's alpha is not passed on.
                    Vector4* rows = &batchTRSArray[static_cast<std::size_t>(filled * kRowsPerInstance)];
                    const Color& color = (*colors)[static_cast<std::size_t>(i)];
                    rows[0] = (*places)[static_cast<std::size_t>(i)];
                    rows[1] = Vector4((*scales)[static_cast<std::size_t>(i)], color.r, color.g, color.b);
                    rows[2] = (*uvSTs)[static_cast<std::size_t>(i)];
                    // 800 plants of a kind become draws of 341, 341 and 118. Resetting the count
                    // right after a full batch means that exactly 341 plants leave no empty draw
                    // behind.
                    if (++filled == MAX_INSTANCE_COUNT) {
                        Flush(*cmd, kind, filled);
                        filled = 0;
                    }
                }
            }
            if (filled > 0) Flush(*cmd, kind, filled);
        }
    }
    // Comes after the command scope has closed, so no buffer returns to the pool while commands
    // that name it are still being recorded.
    RecycleBuffer();
}

// Uploads the whole row array, including leftovers of earlier batches past `count`. The bound
// range and the instance count keep those out of the draw: 118 instances bind 118 x 48 = 5,664
// bytes.
void PlantsRendererDataCull::Flush(host::CommandBuffer& cmd, const PlantsData& kind, int count) {
    host::GpuBuffer* buffer = GetBuffer();
    buffer->SetData(BytesOf(batchTRSArray));
    cmd.SetGlobalConstantBuffer(buffer, _PlantsInstanceBufferID, 0, count * kInstanceBytes);
    cmd.DrawMeshInstancedProcedural(kind.mesh.Get(), 0, kind.material.Get(), 0, count);
    lastDraws.push_back(count);
}

// Hands out a different buffer for each batch of one `Render`, so a later batch can't overwrite
// rows that an earlier draw refers to. `inUsedBuffers` keeps the reference and the caller gets a
// plain pointer.
host::GpuBuffer* PlantsRendererDataCull::GetBuffer() {
    Ref<host::GpuBuffer> buffer;
    if (!bufferPool.empty()) {
        buffer = std::move(bufferPool.back());
        bufferPool.pop_back();
    } else {
        buffer = MakeRef<host::GpuBuffer>(kBatchRowCount, int{sizeof(Vector4)}, host::GpuBufferKind::Constant);
    }
    return inUsedBuffers.emplace_back(std::move(buffer)).Get();
}

void PlantsRendererDataCull::RecycleBuffer() {
    for (Ref<host::GpuBuffer>& buffer : inUsedBuffers) bufferPool.push_back(std::move(buffer));
    inUsedBuffers.clear();
}

void PlantsRendererDataCull::Release() {
    // Brings buffers still in use into the pool first, so that the loop below destroys them too. A
    // second call finds both lists empty and does nothing.
    RecycleBuffer();
    for (const Ref<host::GpuBuffer>& buffer : bufferPool) buffer->Destroy();
    bufferPool.clear();
}

void PlantsRenderer::OnEnable() {
    if (!plantsBrushData) plantsBrushData = MakeRef<PlantsBrushData>();
    // The lookup has to exist before the feature is added, because drawing finds areas only
    // through it.
    plantsBrushData->Init();
    Features::Instance().AddFeature(this, CameraTagFlag::MainCamera, PassEvent::AfterRenderingOpaques, true);
}

void PlantsRenderer::OnDisable() {
    // The cullers and their pooled buffers stay for the next enable; `OnDestroy` is what frees
    // them.
    Features::Instance().RemoveFeature(this);
}

void PlantsRenderer::OnDestroy() {
    ResetRender();
}

void PlantsRenderer::Execute(PassEvent passEvent, PipelineContext& context) {
    if (passEvent != PassEvent::AfterRenderingOpaques || !plantsBrushData) return;
    std::unique_ptr<PlantsRendererDataCull>* culler = context.cameraTag == CameraTag::SceneCamera  ? &sceneCameraRender
                                                      : context.cameraTag == CameraTag::MainCamera ? &mainCameraRender
                                                                                                   : nullptr;
    if (!culler) return;
    // Made on the camera's first draw. The culler keeps a plain pointer to the brush data of that
    // moment, so replacing `plantsBrushData` calls for `ResetRender`.
    if (!*culler) *culler = std::make_unique<PlantsRendererDataCull>(plantsBrushData.Get());
    (*culler)->UpdateCull(context);
    (*culler)->Render(context);
}

void PlantsRenderer::ResetRender() {
    mainCameraRender.reset();
    sceneCameraRender.reset();
}

void PlantsRenderer::CopyOnto(host::GameObject& copy) const {
    host::AddStoredCopy(*this, copy);
}

void BillboardAutoBatch::CopyOnto(host::GameObject& copy) const {
    copy.AddComponent<BillboardAutoBatch>();
}

void BillboardDynamicBatchStop::CopyOnto(host::GameObject& copy) const {
    copy.AddComponent<BillboardDynamicBatchStop>();
}

}  // namespace skiff
