/*
 * Draws a scene's instanced plants in blocks whose rows are uploaded once and kept with the scene
 * data. Loading is polled, materials first and then meshes; when both are in, the kinds' constants
 * are packed into one buffer and drawing is switched on. For a camera, nearby areas are then
 * collected, and their blocks are culled, thinned by level and drawn kind by kind. A kind's index
 * links the resource list, `kinds` and the areas' details, and a block's serial links the details
 * to the GPU buffers, so neither order may change alone.
 */
#include "scene/draw/plants_instance.h"

#include <algorithm>

#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/render/camera.h"
#include "host/scene/transform.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/batch/batch_textures.h"
#include "render/batch/bind_context.h"
#include "render/batch/buffer.h"
#include "render/batch/command_buffer.h"
#include "render/batch/shaders.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/culling_utility.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/util.h"
#include "scene/data/scene_data.h"
#include "scene/nodes/scene_materials.h"
#include "scene/nodes/scene_meshs.h"
#include "scene/scene_object.h"

namespace skiff {
namespace {

using LoadState = RScenePlantsKind::LoadState;

constexpr int kBufferFloat4Count = RBatchCore::bufferFloat4Count;
constexpr std::string_view kInstanceKeyword = "ENDABLE_GPU_INSTANCE";
constexpr std::string_view kForwardPass = "Forward";
/// Web hosts draw the shared material through a pass that always instances, and make no keyword copies.
constexpr std::string_view kWebForwardPass = "GPUInstance_Forward";

const int kPlantsBufferId = host::PropertyToId("_PlantsInstanceBuffer");
const int kPlantsBufferTexId = host::PropertyToId("_PlantsInstanceBufferTex");

/// The blocks of one plant data on the GPU, by their serial in the data.
class PlantsGpuData final : public RScenePlantsData::GpuData {
public:
    std::vector<std::unique_ptr<RBatchBuffer>> blocks;
};

/// Where a buffer's rows are gathered before they are sent, cleared. It holds nothing between calls.
std::span<Vector4> ClearedStaging() {
    // The span is one shared scratch area: a second call wipes the rows of the first, so a caller
    // must upload what it gathered before the area is asked for again.
    const std::span<Vector4> staging = RBatchShaders::tempBufferData.AsSpan();
    std::ranges::fill(staging, Vector4());
    return staging;
}

/// Shares outside 0..1 mean none or all; NaN means none.
float ClampShare(float share) {
    // The comparison is written so that NaN fails it and gives 0; 1.5 gives 1 and -0.2 gives 0.
    return share > 0 ? std::min(share, 1.0f) : 0.0f;
}

int GetMinLod() {
    return std::clamp(RScenePlantsInstanceCull::minLod, 0, RScenePlantsInstanceCull::maxLod);
}

/// The area coordinate of a camera coordinate: a camera on the negative side counts one cell further out, even on a
/// cell's edge.
int ToCell(float coordinate) {
    // A quotient of 1 stays cell 1, while a quotient of exactly -1 becomes cell -2.
    const int cell = ToInt32(coordinate / RScenePlantsAreaData::kAreaSize);
    return coordinate < 0 ? cell - 1 : cell;
}

/// The camera's own planes, or for the draw of an editor's scene view, the main camera's when the debug switch asks
/// for them: the view then collects the areas that it sees, and shows which of their blocks the main camera keeps.
FrustumPlanes GetPlanes(const BasePipelineContext& context, bool isDraw) {
    FrustumPlanes planes{};
    if (!context.camera) return planes;
    CameraUtility::GetFrustumPlanes(*context.camera, planes);
    if (isDraw && context.isEditModeCamera && RBatchDebug::isUseMainCameraCullInSceneView) {
        if (const host::Camera* main = host::Camera::GetMain()) CameraUtility::GetFrustumPlanes(*main, planes);
    }
    return planes;
}

/// The slice of the material's first batch texture; 0 for a material that has none, whose shader reads no slice.
int GetMainTextureSlice(const RBatchMaterial& material) {
    const MaterialBatchTextures* textures = material.materialBatchTextures.get();
    if (!textures || textures->properties.empty()) return 0;
    return RBatchTextures::GetTextureIndex(textures->properties.front().texture.Get());
}

}  // namespace

// Forgets the last camera too. A forward vector of unit length differs from the zero
// `lastCollectDir`, so the next `UpdateCull` collects even for a camera that stands at the reset
// position.
void RScenePlantsInstanceCull::Init(const RScenePlantsData* data) {
    Release();
    plantsData = data;
    cellCount = 2;
    lastCollectPos = Vector3(-999, -999, -999);
    lastCollectDir = Vector3();
}

// The collected areas point into the plants data, so they must go together with it.
void RScenePlantsInstanceCull::Release() {
    plantsData = nullptr;
    collectAreas.clear();
}

// The four shares cover levels 0 to 3; a level outside them draws nothing. With a share of 0.5, a
// block of 30 instances draws its first 15.
int RScenePlantsInstanceCull::GetDrawCount(int lod, int drawCount) {
    const Vector4& shares = RenderPipelineUtil::plantsInstanceLod;
    const float share = lod >= 0 && lod < 4 ? shares[lod] : 0.0f;
    return ToInt32(ClampShare(share) * static_cast<float>(drawCount));
}

void RScenePlantsInstanceCull::UpdateCull(const BasePipelineContext& context) {
    if (!context.camera) return;
    const host::Transform& eye = *context.camera->GetTransform();
    const Vector3 position = eye.GetPosition(), forward = eye.GetForward();
    // The limits are squared lengths, so 1e-10 stands for a move of 0.00001 units. The remembered
    // camera changes only with a new collection, so slow drift adds up until it passes the limit.
    // A changed `minLod` waits for that as well.
    if (SqrMagnitude(position - lastCollectPos) < 1e-10f && SqrMagnitude(forward - lastCollectDir) < 1e-10f) return;
    CollectAreas(collectAreas, position, context);
    lastCollectPos = position;
    lastCollectDir = forward;
}

// Looks areas up by cell instead of walking the whole data: with `cellCount` 2 that is 5 × 5 = 25
// lookups. The list keeps pointers into the plants data and must not outlive it.
void RScenePlantsInstanceCull::CollectAreas(std::vector<CollectArea>& list, Vector3 cameraPos,
                                            const BasePipelineContext& context) const {
    if (!plantsData) return;
    list.clear();
    const FrustumPlanes planes = GetPlanes(context, false);
    const int cx = ToCell(cameraPos.x), cz = ToCell(cameraPos.z);
    const int nearest = GetMinLod();
    for (int dz = -cellCount; dz <= cellCount; ++dz) {
        for (int dx = -cellCount; dx <= cellCount; ++dx) {
            constexpr int size = RScenePlantsAreaData::kAreaSize;
            const RScenePlantsAreaData* area = plantsData->GetPlantsAreaData({(cx + dx) * size, 0, (cz + dz) * size});
            if (!area || !CPUCullingUtility::TestPlanesAABB(planes, area->center, area->extents)) continue;
            const float distance = Magnitude(cameraPos - area->center);
            const int lod = ToInt32(std::floor(distance / kLodDistance));
            // Tested before `minLod` is applied: at 120 units the level is 2 and the area stays,
            // at 150 it is 3 and the area is dropped. With `minLod` at 3 the kept areas are raised
            // to level 3 and still drawn.
            if (lod < 0 || lod >= maxLod) continue;
            list.push_back({area, std::max(lod, nearest)});
        }
    }
}

void RScenePlantsInstanceCull::Render(BasePipelineContext& context, std::span<const RScenePlantsKind> kinds,
                                      const RBatchBuffer* materials, int& totalTriangle) const {
    RBatchCommandScope cmd(context, "DrawPlants");
    BatchDraw(*cmd, context, kinds, materials, totalTriangle);
}

// Kinds form the outer loop so that a kind's textures and constants need not be bound again for
// each of its blocks. The areas come from the last `UpdateCull`, but the blocks are tested against
// the planes of this call. Triangles are added to the count, not set, so that several cameras sum
// up.
void RScenePlantsInstanceCull::BatchDraw(RBatchCommandBuffer& cmd, const BasePipelineContext& context,
                                         std::span<const RScenePlantsKind> kinds, const RBatchBuffer* materials,
                                         int& totalTriangle) const {
    if (!plantsData) return;
    const bool isBatch = RBatchEngine::isOpen;
    const bool isRanged = RBatchCore::batchBufferType == BatchBufferType::RangeCBuffer;
    // An unranged buffer is bound whole, once, and the offset sent for a kind picks its rows. A
    // ranged one is bound further down, kind by kind.
    if (isBatch && !kinds.empty() && materials && !isRanged)
        RBatchBindContext::BindMaterialBuffer(cmd, *materials, 0, kBufferFloat4Count);
    const auto* gpu = static_cast<const PlantsGpuData*>(plantsData->gpuData.get());
    const FrustumPlanes planes = GetPlanes(context, true);
    int lastOffset = -1;
    const RBatchMaterial* lastMaterial = nullptr;
    for (int k = 0; k < std::ssize(kinds); ++k) {
        const RScenePlantsKind& kind = kinds[static_cast<size_t>(k)];
        // A material without the pass it is drawn with has the negative one, which is still drawn and counted.
        if (!kind.mesh || !kind.material) continue;
        for (const CollectArea& collected : collectAreas) {
            // `k` is the kind's place in the scene's resource list, so a kind that is skipped must
            // still keep its index.
            const RScenePlantsTRSData* detail = collected.area->GetRScenePlantsTRSData(k);
            if (!detail) continue;
            for (int b = 0; b < detail->GetBlockCount(); ++b) {
                const auto& box = detail->blockBoxes[static_cast<size_t>(b)];
                if (!CPUCullingUtility::TestPlanesAABB(planes, box.center, box.extents)) continue;
                const int count = GetDrawCount(collected.lod, detail->blockInstanceCounts[static_cast<size_t>(b)]);
                const size_t serial = static_cast<size_t>(detail->firstBlockSerial + b);
                // A scene that is shown after its data's buffers went draws nothing of them.
                const RBatchBuffer* buffer = gpu && serial < gpu->blocks.size() ? gpu->blocks[serial].get() : nullptr;
                // Left before any binding, so a kind with nothing to show changes no state.
                if (count <= 0 || !buffer) continue;
                totalTriangle += kind.triangleCount * count;
                if (isBatch) {
                    const bool isNewMaterial = std::exchange(lastMaterial, &kind.batchMaterial) != &kind.batchMaterial;
                    if (isNewMaterial)
                        RBatchBindContext::BindMaterialBatchTextures(cmd, kind.batchMaterial, kind.shadePass);
                    // Two kinds can have the same offset, since one without constants takes up no
                    // rows. A new material must then resend it all the same, because the texture
                    // slice travels with the offset.
                    if (isNewMaterial || kind.materialBufferOffset != lastOffset) {
                        RBatchBindContext::SetBufferOffset(cmd, 0, kind.materialBufferOffset, 0,
                                                           GetMainTextureSlice(kind.batchMaterial));
                        // A ranged block is only as long as the kind's rows, so it is bound at them.
                        if (isRanged && materials) {
                            RBatchBindContext::BindMaterialBuffer(cmd, *materials, kind.materialBufferOffset,
                                                                  std::max(kind.materialBufferStride, 1));
                        }
                        lastOffset = kind.materialBufferOffset;
                    }
                }
                RBatchBindContext::BindOtherBuffer(cmd, *buffer, 0, kBufferFloat4Count);
                cmd.DrawMeshInstancedProcedural(*kind.mesh, 0, *kind.material, kind.shadePass, count);
            }
        }
    }
}

RScenePlantsInstance::RScenePlantsInstance(bool isUIScene) : isUIScene(isUIScene) {}

RScenePlantsInstance::~RScenePlantsInstance() {
    Release();
}

// The mesh and material parts are borrowed from the scene. Without one of them the loads never
// finish and the plants stay off, unless the resource list is empty. `kinds` must get one entry
// for each resource before `LoadRes`, since the loading steps index both lists alike.
void RScenePlantsInstance::Initialize(RScene& scene) {
    rscenePlantsData = scene.GetSceneData()->rscenePlantsData.get();
    rSceneMeshs = static_cast<RSceneMeshs*>(scene.GetPart(RScenePartSlot::Meshs));
    rSceneMaterials = static_cast<RSceneMaterials*>(scene.GetPart(RScenePartSlot::Materials));
    if (!rscenePlantsData) return;
    rscenePlantsData->Init();
    UploadBlocks();
    kinds.resize(rscenePlantsData->resList.size());
    LoadRes();
}

// Creates one buffer for each block, in the order of areas, details and blocks. `BatchDraw` finds
// them by `firstBlockSerial + b`, so this order must match the one the serials follow.
void RScenePlantsInstance::UploadBlocks() {
    RScenePlantsData& data = *rscenePlantsData;
    if (data.gpuData) return;
    // Forward frames read the uniform block; batch frames read what their form gives this property.
    const BatchBufferType form =
        RBatchEngine::isOpen ? RBatchCore::GetBufferType(kPlantsBufferId) : BatchBufferType::CBuffer;
    const int property = form == BatchBufferType::Texture ? kPlantsBufferTexId : kPlantsBufferId;
    auto gpu = std::make_unique<PlantsGpuData>();
    gpu->blocks.reserve(static_cast<size_t>(data.GetBlockCount()));
    for (const RScenePlantsAreaData& area : data.plantsAreaDatas) {
        for (const RScenePlantsTRSData& detail : area.detailDatas) {
            for (int b = 0; b < detail.GetBlockCount(); ++b) {
                // The entry is made even for a block without rows; leaving it out would shift the
                // serials of the blocks after it.
                auto& buffer = gpu->blocks.emplace_back(RBatchBuffers::CreateBuffer(form, property));
                // The instances' rows go as they lie; the draw reads no row past its instances.
                const std::span<const Vector4> rows = detail.GetBlockRows(b);
                if (!rows.empty()) RBatchBuffers::UpdateData(*buffer, rows, 0, static_cast<int>(rows.size()));
            }
        }
    }
    data.gpuData = std::move(gpu);
}

void RScenePlantsInstance::Update() {
    if (!isEnable && rscenePlantsData) LoadRes();
}

// One step of the load. A scene with plants needs at least three calls: the first requests the
// materials, the second finds them ready and requests the meshes, the third finds both finished.
// An empty resource list passes at the first.
void RScenePlantsInstance::LoadRes() {
    if (isEnable || !rscenePlantsData) return;
    // Meshes are asked for only once every material is ready.
    if (!UpdateLoadMaterial() || !UpdateLoadMesh()) return;
    isEnable = true;
    CreateMaterialBuffer();
    mainCameraRender.Init(rscenePlantsData);
    // While the batch renderer is open, `BatchDraw` is called from the scene's batch draw, so
    // registering as a feature too would draw the plants twice.
    if (!RBatchEngine::isOpen) {
        const CameraTagFlag tags = isUIScene ? CameraTagFlag::SceneCamera | CameraTagFlag::UISceneCamera
                                             : CameraTagFlag::SceneCamera | CameraTagFlag::MainCamera;
        Features::Instance().AddFeature(this, tags, PassEvent::AfterRenderingOpaques, true, nullptr, true);
        isRegistered = true;
    }
}

// Moves each kind from None over Loading to Finish, at most one step a call. It returns true only
// when the call leaves no kind waiting, and that lets the meshes start.
bool RScenePlantsInstance::UpdateLoadMaterial() {
    bool isFinished = true;
    for (size_t k = 0; k < kinds.size(); ++k) {
        RScenePlantsKind& kind = kinds[k];
        if (kind.loadStatesMaterail == LoadState::None) {
            kind.materialId = rscenePlantsData->resList[k].materialId;
            kind.sharedMaterial = MaterialDatas::GetSharedMaterial(kind.materialId);
            kind.loadStatesMaterail = LoadState::Loading;
            // A kind that starts here holds the meshes back to a later call, even when its material is in already.
            isFinished = false;
            if (RMaterial* shared = kind.sharedMaterial.Get()) {
                if (rSceneMaterials) rSceneMaterials->TryLoadMaterial(shared, true);
                if (RBatchEngine::isOpen) {
                    kind.material = shared;
                    kind.batchMaterial.SetMaterial(shared, nullptr, true);
                    kind.shadePass = RBatchMaterials::GetPassNameIndex(*shared, PassNameId::RBatch_Forward);
                } else {
                    kind.material = SystemInfos::s_Web
                                        ? shared
                                        : MaterialDatas::GetSharedKeywordClonedMaterial(shared, kInstanceKeyword);
                    kind.shadePass = kind.material
                                         ? kind.material->FindPass(SystemInfos::s_Web ? kWebForwardPass : kForwardPass)
                                         : -1;
                }
            }
            // Whether it can render is first asked at the next call.
            continue;
        }
        if (kind.loadStatesMaterail == LoadState::Loading) {
            // A material that never becomes renderable keeps all of the scene's plants off.
            if (!kind.sharedMaterial || !rSceneMaterials ||
                !rSceneMaterials->IsMaterialCanRendering(kind.sharedMaterial.Get())) {
                isFinished = false;
                continue;
            }
            kind.loadStatesMaterail = LoadState::Finish;
            // `SetMaterial` may have run before the textures had come, so the batch textures are
            // refreshed now; `GetMainTextureSlice` reads them at the draw.
            if (RBatchEngine::isOpen) RBatchTextures::UpdateSharedMaterialBatchTextures(kind.batchMaterial);
        }
    }
    return isFinished;
}

// Unlike a material, a mesh can go from None to Finish within one call. That call still returns
// false, so enabling waits for the next one.
bool RScenePlantsInstance::UpdateLoadMesh() {
    bool isFinished = true;
    for (size_t k = 0; k < kinds.size(); ++k) {
        RScenePlantsKind& kind = kinds[k];
        const int guid = rscenePlantsData->resList[k].meshGUIDStrId;
        if (kind.loadStatesMesh == LoadState::None) {
            if (rSceneMeshs) rSceneMeshs->TryLoadMesh(guid);
            kind.loadStatesMesh = LoadState::Loading;
            isFinished = false;
        }
        if (kind.loadStatesMesh == LoadState::Loading) {
            kind.mesh = rSceneMeshs ? rSceneMeshs->GetMesh(guid) : nullptr;
            if (!kind.mesh) {
                isFinished = false;
                continue;
            }
            kind.triangleCount = kind.mesh->GetIndexCount(0) / 3;
            kind.loadStatesMesh = LoadState::Finish;
        }
    }
    return isFinished;
}

// Packs the constants of the kinds one after another and uploads them together. Forward frames
// keep a null buffer, for which the draw binds nothing.
void RScenePlantsInstance::CreateMaterialBuffer() {
    materialBuffer.reset();
    if (!RBatchEngine::isOpen) return;
    materialBuffer = RBatchBuffers::CreateBuffer(RBatchCore::materialBufferID);
    const std::span<Vector4> staging = ClearedStaging();
    int cursor = 0;
    for (RScenePlantsKind& kind : kinds) {
        kind.materialBufferOffset = cursor;
        const RShader* shader = kind.material->GetShader();
        const int count = RBatchShaders::GetShaderPropertyCount(shader);
        if (count < 1) {
            WebGLLogs::Log(Format("[RScenePlantsInstnceCull] Shader未支持RBatch, {0}, {1}", kind.material->GetName(),
                                  shader ? shader->GetName() : ""));
            continue;
        }
        // A kind whose rows would end exactly at the capacity is refused too, and ends the
        // packing.
        if (cursor + count >= kBufferFloat4Count) {
            WebGLLogs::Log("[RScenePlantsInstnceCull] 草的materialBuffer太大，请检查！！");
            break;
        }
        RBatchShaders::GetMaterialData(*kind.material, shader, staging.subspan(static_cast<size_t>(cursor), count));
        kind.materialBufferStride = RBatchCore::CaclcCBufferAlignment(count);
        // Alignment can carry a kind past the end. Held at the capacity, the cursor makes the
        // check above refuse the next kind that has constants.
        cursor = std::min(cursor + kind.materialBufferStride, kBufferFloat4Count);
    }
    RBatchBuffers::UpdateData(*materialBuffer, staging, 0, kBufferFloat4Count);
}

// Can run twice, since the destructor calls it again: the second run finds no registration and no
// kinds. The feature is removed before the materials are let go, so that no forward pass draws
// with them. The instance buffers stay with the scene data.
void RScenePlantsInstance::Release() {
    isEnable = false;
    if (std::exchange(isRegistered, false)) Features::Instance().RemoveFeature(this);
    for (RScenePlantsKind& kind : kinds) {
        kind.batchMaterial.Clear();
        // The one reference that the kind's first request took goes back; the instancing copy is the database's.
        if (kind.sharedMaterial) MaterialDatas::ReleaseSharedMaterial(kind.materialId);
    }
    kinds.clear();
    materialBuffer.reset();
    rscenePlantsData = nullptr;
    rSceneMeshs = nullptr;
    rSceneMaterials = nullptr;
    mainCameraRender.Release();
}

void RScenePlantsInstance::UpdateCull(const BasePipelineContext& context) {
    if (isEnable) mainCameraRender.UpdateCull(context);
}

// Starts the static triangle count afresh here, because without the feature registration no frame
// step clears it.
void RScenePlantsInstance::BatchDraw(const BasePipelineContext& context, RBatchCommandBuffer& cmd) {
    if (!isEnable) return;
    totalTriangle = 0;
    mainCameraRender.BatchDraw(cmd, context, kinds, materialBuffer.get(), totalTriangle);
}

// The collection holds one camera's areas, so it must be brought up to date right before each
// draw; the camera served before may have been another.
void RScenePlantsInstance::Execute(PassEvent, PipelineContext& context) {
    if (!isEnable) return;
    mainCameraRender.UpdateCull(context);
    mainCameraRender.Render(context, kinds, materialBuffer.get(), totalTriangle);
}

void RScenePlantsInstance::Execute(ProcessStep step, PipelineContext&) {
    if (step == ProcessStep::MonitorRenderBegin) totalTriangle = 0;
}

}  // namespace skiff
