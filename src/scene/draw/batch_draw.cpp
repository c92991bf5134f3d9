#include "scene/draw/batch_draw.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/math/lanes.h"
#include "host/render/camera.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/batch/batch_textures.h"
#include "render/batch/bind_context.h"
#include "render/batch/buffer.h"
#include "render/batch/command_buffer.h"
#include "render/batch/passes/shadow_project.h"
#include "render/batch/shaders.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/mesh.h"
#include "render/objects/shims/mesh_renderer_shim.h"
#include "render/objects/shims/transform.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/culling_utility.h"
#include "render/pipeline/pipeline_context.h"
#include "scene/data/scene_data.h"
#include "scene/draw/plants_instance.h"
#include "scene/draw/skybox.h"
#include "scene/nodes/reflection_probes.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_object.h"

namespace skiff {
namespace {

using Self = RSceneBatchDraw;
using MaterialItem = Self::MaterialItem;
using DrawItem = Self::DrawItem;

constexpr int kRowFloat4Count = RBatchCore::strideFloat4Count;
constexpr int kBufferFloat4Count = RBatchCore::bufferFloat4Count;
/// Mesh ids of scene renderers start here, and those of mirrored renderers one step further, so that a mirrored copy
/// is never instanced with the ordinary ones.
constexpr int kSortMeshIdBase = 10'000'000;
/// The rows of an item that its pose and lightmap give, which are all that it keeps; the rest of a row block is zero.
constexpr std::size_t kKeptRows = 10;
/// Bit 0 of a scene renderer's rendering layer mask: the scene export found it batch-drawable.
constexpr uint32_t kBatchDrawBit = 1u << 0;
/// Bit 8: projected shadows fall on it.
constexpr uint32_t kReceiveShadowBit = 1u << 8;
/// Bit 15: loads first, and counts as inside the view until first tested.
constexpr uint32_t kInViewUntilTestedBit = 1u << 15;
// Units of the frustum test: a visit, a visit that first finds the bounds (in place of the plain visit), a plane test.
constexpr int kVisitCost = 1;
constexpr int kBoundsVisitCost = 3;
constexpr int kPlaneTestCost = 3;
/// The host's cull modes that a mirrored renderer exchanges; Off is 0.
constexpr int kCullFront = 1;
constexpr int kCullBack = 2;
/// Shaders that the scene export marks as drawn by their renderers of their own.
constexpr std::string_view kOwnRendererShaders[] = {"ZQSRP/Standard/ZQEffect", "Srp/Standard/SrpWaterSimple"};

const int kIsSceneBatchRowId = host::PropertyToId("_IsSceneBatchRow");

/// FNV-1a over the pieces in turn, as over their concatenation: it only groups the materials of one shader and
/// keywords, and orders groups of one render queue.
int32_t HashText(std::initializer_list<std::string_view> pieces) {
    uint32_t hash = 2166136261u;
    for (const std::string_view text : pieces) {
        for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return static_cast<int32_t>(hash);
}

std::string JoinKeywords(const RMaterial& material) {
    std::string joined;
    for (const std::string& keyword : material.GetShaderKeywords()) {
        if (!joined.empty()) joined += ',';
        joined += keyword;
    }
    return joined;
}

NativeArray<Vector4> MakeFloat4s(int count, NativeArrayOptions options = NativeArrayOptions::ClearMemory) {
    return NativeMems::CreateNativeArray<Vector4>(count, Allocator::Persistent, options,
                                                  NativeMems::MemTag::BatchBuffer);
}

/// Whether a negative world scale on some axis turns the renderer's triangles the other way round.
bool IsMirrored(RTransform& transform, const Matrix4x4& localToWorld) {
    if (transform.GetHostTransform()) {
        const Vector3 scale = transform.GetLossyScale();
        return scale.x < 0 || scale.y < 0 || scale.z < 0;
    }
    // A shim's world scale takes the sign of its matrix's determinant on x alone, which the axes give a register each,
    // with the products that the axes as vectors would give.
    return Dot(LoadLanes(localToWorld.columns[0]),
               Cross(LoadLanes(localToWorld.columns[1]), LoadLanes(localToWorld.columns[2]))) < 0;
}

/// Writes one item's row block from its kept rows, the rest cleared. The counts are fixed, so the copy is made in
/// place, a float4 at a time, rather than by a call.
void CopyRows(std::span<const Vector4> from, Vector4* to) {
#pragma GCC unroll 10
    for (std::size_t row = 0; row < kKeptRows; ++row) to = StoreLanes(LoadLanes(from[row]), to);
#pragma GCC unroll 3
    for (std::size_t row = kKeptRows; row < static_cast<std::size_t>(kRowFloat4Count); ++row)
        to = StoreLanes(Lanes{}, to);
}

/// Clears rows of a buffer's block, where thousands at a time are cleared.
void ClearRows(std::span<Vector4> rows) {
#pragma GCC unroll 8
    for (Vector4& row : rows) row = Vector4();
}

void Upload(RBatchBuffer& buffer, std::span<const Vector4> rows, int offset, int length) {
    RBatchBuffers::UpdateData(buffer, rows, offset, length);
}

/// Counts a visible copy into its instance, whose draw takes the mesh and baked light of the last one counted.
void CountVisibleCopy(Self::DrawInstanceItem& instance, const DrawItem& item) {
    ++instance.visibleCount;
    instance.drawMesh = item.drawMesh;
    instance.triangleCount = item.triangleCount;
    instance.lightmap = item.lightmap;
    instance.shadowMask = item.shadowMask;
    instance.specCubeTexture = item.specCubeTexture;
}

/// Orders a group's items by mesh id, then by their material's place, keeping node order among equals. The keys are
/// gathered beside the items, less their least mesh id and material place, so that they take as few bits as the ids
/// of the group span, and are sorted a digit of those bits at a time from the lowest, each pass stable, so that no
/// comparison reads two scattered items. Notes where each run of one mesh and one material ends, as the keys show.
void SortByMeshAndMaterial(std::vector<DrawItem*>& list, std::vector<uint32_t>& runEnds,
                           std::vector<Self::SortKey>& keys, std::vector<Self::SortKey>& spare) {
    // Flipping the sign bit orders signed ids as unsigned ones.
    constexpr uint32_t kSignBit = 0x8000'0000u;
    // Counts of 2,048 digits stay within the first level of the cache, and two passes cover 22 bits.
    constexpr int kMaxDigitBits = 11;
    // Two 32-bit fields take at most six such digits.
    constexpr int kMaxPasses = (64 + kMaxDigitBits - 1) / kMaxDigitBits;
    runEnds.clear();
    // One item, or items of one mesh and material, are one run.
    const auto oneRun = [&] {
        if (!list.empty()) runEnds.push_back(static_cast<uint32_t>(list.size()));
    };
    if (list.size() < 2) return oneRun();
    keys.resize(list.size());
    uint32_t meshLeast = UINT32_MAX, meshMost = 0, materialLeast = UINT32_MAX, materialMost = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        DrawItem* item = list[i];
        const uint32_t mesh = static_cast<uint32_t>(item->sortMeshId) ^ kSignBit;
        const uint32_t material = static_cast<uint32_t>(item->materialItem->index) ^ kSignBit;
        meshLeast = std::min(meshLeast, mesh), meshMost = std::max(meshMost, mesh);
        materialLeast = std::min(materialLeast, material), materialMost = std::max(materialMost, material);
        keys[i] = {(uint64_t{mesh} << 32) | material, item};
    }
    const int materialBits = std::bit_width(materialMost - materialLeast);
    const int bits = std::bit_width(meshMost - meshLeast) + materialBits;
    if (bits == 0) return oneRun();
    const int passes = (bits + kMaxDigitBits - 1) / kMaxDigitBits;
    const int digitBits = (bits + passes - 1) / passes;
    const uint64_t digitMask = (uint64_t{1} << digitBits) - 1;
    const std::size_t digitCount = static_cast<std::size_t>(digitMask) + 1;
    // The digits of every pass are counted as the keys are narrowed, in one walk over them.
    std::array<std::array<uint32_t, std::size_t{1} << kMaxDigitBits>, kMaxPasses> counts;
    for (int pass = 0; pass < passes; ++pass) std::ranges::fill(std::span(counts[pass]).first(digitCount), 0u);
    const auto narrow = [&]<int kPasses>(std::integral_constant<int, kPasses>) {
        for (Self::SortKey& key : keys) {
            const uint64_t mesh = (key.order >> 32) - meshLeast;
            const uint64_t material = (key.order & UINT32_MAX) - materialLeast;
            key.order = (mesh << materialBits) | material;
#pragma GCC unroll 6
            for (int pass = 0; pass < kPasses; ++pass) ++counts[pass][(key.order >> (pass * digitBits)) & digitMask];
        }
    };
    switch (passes) {
        case 1: narrow(std::integral_constant<int, 1>{}); break;
        case 2: narrow(std::integral_constant<int, 2>{}); break;
        case 3: narrow(std::integral_constant<int, 3>{}); break;
        case 4: narrow(std::integral_constant<int, 4>{}); break;
        case 5: narrow(std::integral_constant<int, 5>{}); break;
        default: narrow(std::integral_constant<int, kMaxPasses>{}); break;
    }
    spare.resize(keys.size());
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = pass * digitBits;
        const std::span<uint32_t> starts = std::span(counts[pass]).first(digitCount);
        uint32_t next = 0;
        for (uint32_t& start : starts) next += std::exchange(start, next);
        for (const Self::SortKey& key : keys) spare[starts[(key.order >> shift) & digitMask]++] = key;
        keys.swap(spare);
    }
    // Keys tell the runs apart without reading the items.
    list[0] = keys[0].item;
    for (std::size_t i = 1; i < list.size(); ++i) {
        list[i] = keys[i].item;
        if (keys[i].order != keys[i - 1].order) runEnds.push_back(static_cast<uint32_t>(i));
    }
    runEnds.push_back(static_cast<uint32_t>(list.size()));
}

/// The slot of `key` in a table by open addressing whose size is a power of two, or the empty slot where it would go.
template <class Slot>
[[gnu::always_inline]] inline Slot& ProbeFor(std::vector<Slot>& table, const RMaterial* key) {
    const std::size_t mask = table.size() - 1;
    // Materials made one after another lie a fixed stride apart, which a single product can map to neighbouring slots;
    // this mixer leaves no such pattern in the low bits.
    uint64_t mixed = reinterpret_cast<uintptr_t>(key);
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58'476D'1CE4'E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D0'49BB'1331'11EBull;
    std::size_t slot = static_cast<std::size_t>(mixed ^ (mixed >> 31)) & mask;
    while (table[slot].material && table[slot].material != key) slot = (slot + 1) & mask;
    return table[slot];
}

/// Where a buffer's rows are gathered before they are sent. It holds nothing between calls.
std::span<Vector4> Staging() {
    return RBatchShaders::tempBufferData.AsSpan();
}

std::span<Vector4> ClearedStaging() {
    const std::span<Vector4> staging = Staging();
    ClearRows(staging);
    return staging;
}

}  // namespace

RSceneBatchDraw::RSceneBatchDraw(bool isUIScene) : isUIScene(isUIScene) {}

RSceneBatchDraw::~RSceneBatchDraw() {
    Release();
}

void RSceneBatchDraw::Initialize(RScene& owner) {
    if (!RBatchEngine::isOpen) return;
    isInitialize = true;
    isRenderersReleased = false;
    scene = &owner;
    sceneLightmap = &owner.GetLightmap();
    sceneSkybox = static_cast<RSceneSkybox*>(owner.GetPart(RScenePartSlot::Skybox));
    reflectionProbes = static_cast<RSceneReflectionProbes*>(owner.GetPart(RScenePartSlot::ReflectionProbes));
    plantsInstance = static_cast<RScenePlantsInstance*>(owner.GetPart(RScenePartSlot::Plants));
    isUseDebug = SystemInfos::s_isInsideNetWork;
    CreateDrawList();
    CreateBatchGroups();
    CreateMaterialBuffers();
    CalcGroupBatchDrawAndInstance();
    CreateStaticBatchBuffers();
    CreateDynamicBatchBuffers();
    if (!RBatchEngine::isUseRBatchDraw) {
        const CameraTagFlag tags = isUIScene ? CameraTagFlag::SceneCamera | CameraTagFlag::UISceneCamera
                                             : CameraTagFlag::SceneCamera | CameraTagFlag::MainCamera;
        Features::Instance().AddFeature(this, tags, PassEvent::BeforeRenderingOpaques, false, nullptr, true);
        isRegistered = true;
    }
}

RSceneBatchDraw::DrawnBy RSceneBatchDraw::ClassifyMaterial(const RMaterial& material) {
    if (!RBatchShaders::IsUseBatch(&material)) return DrawnBy::MeshRenderer;
    const RShader* shader = material.GetShader();
    return shader && std::ranges::count(kOwnRendererShaders, shader->GetName()) != 0 ? DrawnBy::RendererComponent
                                                                                     : DrawnBy::SceneBatch;
}

bool RSceneBatchDraw::IsDrawnByMeshRenderer(const RMaterial& material) const {
    // Whole batch frames draw no host renderer, and with the batch renderer off every node has its host object.
    return RBatchEngine::isOpen && !RBatchEngine::isUseRBatchDraw && ClassifyMaterial(material) != DrawnBy::SceneBatch;
}

std::span<Vector4> RSceneBatchDraw::RowsOf(const DrawItem& item) {
    const auto index = static_cast<std::size_t>(&item - allDrawList.data());
    return allDrawRows.AsSpan().subspan(index * kKeptRows, kKeptRows);
}

// Inline, as every item of a scene passes through it.
[[gnu::always_inline]] inline void RSceneBatchDraw::WriteLightmapRows(const host::RendererSettings& settings,
                                                                      Vector4* rows) {
    rows[8] = settings.lightmapScaleOffset;
    rows[9] = Vector4(static_cast<float>(settings.lightmapIndex), 0, 0, 0);
}

// Each item keeps its rows: a turning camera moves many copies to other slots every frame, and copying their rows is
// cheaper than making them again from nodes scattered over memory.
void RSceneBatchDraw::CalcBatchData(const DrawItem& item) {
    WriteBatchData(item, item.rendererNode->GetTransform().GetLocalToWorldMatrix(),
                   item.rendererNode->GetMeshRenderer());
}

void RSceneBatchDraw::WriteBatchData(const DrawItem& item, const Matrix4x4& localToWorld, RMeshRenderer& renderer) {
    // The inverse is worked out from the world matrix at hand, to the bit as the transform's own would be, rather than
    // asked of a transform that would keep it for nothing else.
    Vector4* rows = RowsOf(item).data();
    StoreInverseAffineRows(localToWorld, StoreRows(localToWorld, rows));
    WriteLightmapRows(renderer.GetAllSettings(), rows);
}

// Inline, as every item of a scene passes through it.
[[gnu::always_inline]] inline void RSceneBatchDraw::PendingInverses::Add(const Matrix4x4& localToWorld, Vector4* rows) {
    poses[count] = &localToWorld;
    inverseRows[count] = rows;
    if (++count < kLanes) return;
    StoreFourInverseAffineRows(poses, inverseRows);
    count = 0;
}

void RSceneBatchDraw::PendingInverses::Finish() {
    for (std::size_t i = 0; i < count; ++i) StoreInverseAffineRows(*poses[i], inverseRows[i]);
    count = 0;
}

void RSceneBatchDraw::CreateDrawList() {
    const RSceneData& data = *scene->GetSceneData();
    const auto nodes = scene->GetNodeTree().GetRendererNodes();
    // Reserved, so that the items stay where the lookup points.
    allDrawList.reserve(nodes.size());
    frustumChangedItems.reserve(nodes.size());
    // Twice over, since the two swap, and the pending items and the changed ones may all be visited.
    pendingItems.reserve(2 * nodes.size());
    visitedItems.reserve(2 * nodes.size());
    isWalkNeeded = true;
    isAnyItemResolved = false;
    readActivityChanges = 0;
    allDrawDic.assign(nodes.size(), nullptr);
    // Each item writes its rows whole; the slots of nodes drawn otherwise are never read.
    allDrawRows = MakeFloat4s(std::max<int>(1, static_cast<int>(nodes.size() * kKeptRows)),
                              NativeArrayOptions::UninitializedMemory);
    const std::span<const SceneRendererItem> records = data.renderers;
    const RMaterial* lastMaterial = nullptr;
    JudgedMaterial* lastJudged = nullptr;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        RSceneRendererNode& node = *nodes[i];
        RMeshRenderer& renderer = node.GetMeshRenderer();
        // The renderer's settings are read at once, as several of them go into the item.
        const host::RendererSettings& settings = renderer.GetAllSettings();
        if (RBatchEngine::isUseRBatchDraw && (settings.renderingLayerMask & kReceiveShadowBit) != 0) {
            receiveShadowRendererNodes.push_back(&node);
            RBatchShadowProjectPass::AddSceneReceiveNode(node);
        }
        RMaterial* material = renderer.GetSharedMaterial();
        if (!material || (node.renderingLayerMask & kBatchDrawBit) == 0) continue;
        // A scene has few materials and many renderers: each material is judged, and its items found, once. Renderers
        // of one material tend to follow one another in the export, so the last material found is tried first.
        if (material != lastMaterial) {
            lastMaterial = material;
            lastJudged = judgedMaterials.empty() ? nullptr : &ProbeFor(judgedMaterials, material);
            if (!lastJudged || !lastJudged->material) lastJudged = &JudgeNew(*material);
        }
        JudgedMaterial& judged = *lastJudged;
        // Inside the studio's network each renderer that keeps its own mesh renderer is named, however many share it.
        if (judged.drawnBy == DrawnBy::MeshRenderer && SystemInfos::s_isInsideNetWork) {
            WebGLLogs::Log(Format("[RSceneBatchDraw] CreateDrawList, 材质球不支持渲染合批，可能导致渲染错误：{0}",
                                  material->GetName()));
        }
        if (judged.drawnBy == DrawnBy::RendererComponent && RBatchEngine::isUseRBatchDraw) node.CreateRGUIRenderer();
        if (judged.drawnBy != DrawnBy::SceneBatch) continue;

        DrawItem& item = allDrawList.emplace_back();
        allDrawDic[i] = &item;
        item.rendererNode = &node;
        const int layer = node.GetGameObject().GetLayer();
        item.layer = layer;
        item.batchDataHashCode = static_cast<int>(i) + 1;
        RTransform& transform = node.GetTransform();
        const Matrix4x4& localToWorld = transform.GetLocalToWorldMatrix();
        const bool isMirrored = IsMirrored(transform, localToWorld);
        const int meshId = i < records.size() ? records[i].meshGuidStrId : 0;
        item.sortMeshId = meshId + kSortMeshIdBase + (isMirrored ? kSortMeshIdBase : 0);
        item.lightmapIndex = settings.lightmapIndex;
        MaterialItem*& materialItem = judged.items[isMirrored ? 1 : 0];
        if (!materialItem) materialItem = GetOrCreateMaterialItem(material, isMirrored);
        item.materialItem = materialItem;
        item.frustumVisibility = (settings.renderingLayerMask & kInViewUntilTestedBit) != 0;
        Vector4* rows = RowsOf(item).data();
        pendingInverses.Add(localToWorld, StoreRows(localToWorld, rows));
        WriteLightmapRows(settings, rows);
        node.UseBatchDraw(layer);
    }
    pendingInverses.Finish();
    std::ranges::fill(judgedMaterials, JudgedMaterial());
    judgedMaterialCount = 0;
}

RSceneBatchDraw::JudgedMaterial& RSceneBatchDraw::JudgeNew(const RMaterial& material) {
    constexpr std::size_t kLeastSlots = 64;
    if (2 * (judgedMaterialCount + 1) > std::ssize(judgedMaterials)) {
        std::vector<JudgedMaterial> judged(std::max(kLeastSlots, 2 * judgedMaterials.size()));
        judged.swap(judgedMaterials);
        for (const JudgedMaterial& entry : judged) {
            if (entry.material) ProbeFor(judgedMaterials, entry.material) = entry;
        }
    }
    JudgedMaterial& found = ProbeFor(judgedMaterials, &material);
    found.material = &material;
    found.drawnBy = ClassifyMaterial(material);
    ++judgedMaterialCount;
    return found;
}

MaterialItem* RSceneBatchDraw::GetOrCreateMaterialItem(RMaterial* sharedMaterial, bool isOddNegativeScaling) {
    if (!sharedMaterial) return nullptr;
    auto& dic = isOddNegativeScaling ? oddNegativeScalingMaterialDic : materialDic;
    if (const auto found = dic.find(sharedMaterial); found != dic.end()) return found->second;

    RMaterial* clone = MaterialDatas::GetClonedMaterial(sharedMaterial);
    auto& item = *allBatchMaterials.emplace_back(std::make_unique<MaterialItem>());
    item.index = static_cast<int>(allBatchMaterials.size()) - 1;
    item.sharedMaterial = sharedMaterial;
    item.batchMaterial.SetMaterial(clone, nullptr, true);
    item.keywordStr = JoinKeywords(*clone);
    const RShader* shader = clone->GetShader();
    item.programHash = HashText({shader ? std::string_view(shader->GetName()) : "", "_", item.keywordStr});
    item.renderQueue = clone->GetRenderQueue();
    item.forwardPassIndex = RBatchMaterials::GetPassNameIndex(*clone, PassNameId::RBatch_Forward);
    if (item.forwardPassIndex < 0) {
        WebGLLogs::Log(Format("[RSceneBatchDraw] Shader中找不到RBatch相关Pass, 将导致严重渲染性能问题!! {0}, {1}",
                              scene->GetSceneName(), sharedMaterial->GetName()));
    }
    item.data = MakeFloat4s(RBatchShaders::GetShaderPropertyCount(shader));
    RBatchShaders::GetMaterialData(*sharedMaterial, shader, item.data.AsSpan());
    const bool hasCullSwitch = clone->HasFloat(RBatchCore::cullModeID);
    // The switch is a float of a material file, so any number may come: it is taken as a whole number, and one out of
    // range of an int as the least.
    item.cullMode = hasCullSwitch ? ToInt32(clone->GetFloat(RBatchCore::cullModeID)) : kCullBack;
    // A mirrored renderer's triangles wind the other way round, so it culls the other face. Off, and a value that is
    // no face, are kept.
    if (isOddNegativeScaling && (item.cullMode == kCullFront || item.cullMode == kCullBack))
        item.cullMode = kCullFront + kCullBack - item.cullMode;
    if (hasCullSwitch) clone->SetFloat(RBatchCore::cullModeID, static_cast<float>(item.cullMode));
    dic[sharedMaterial] = &item;
    return &item;
}

void RSceneBatchDraw::BatchGroupItem::Clear() {
    materialSet.clear();
    drawList.clear();
    drawInstanceList.clear();
    batchDrawList.clear();
    runEnds.clear();
    renderQueue = 0;
    programHash = 0;
}

void RSceneBatchDraw::CreateBatchGroups() {
    const bool isPerMaterial = RBatchCore::batchBufferType == BatchBufferType::RangeCBuffer;
    std::map<std::tuple<int, int32_t, int>, BatchGroupItem*> groups;
    for (DrawItem& item : allDrawList) {
        MaterialItem& material = *item.materialItem;
        // A material's key never changes, so only its first item looks the group up.
        if (!material.group) {
            const int materialId = isPerMaterial ? material.sharedMaterial->materialId : 0;
            auto& group = groups[{materialId, material.programHash, material.renderQueue}];
            if (!group) {
                std::unique_ptr<BatchGroupItem> made;
                if (spareGroups.empty()) {
                    made = std::make_unique<BatchGroupItem>();
                } else {
                    made = std::move(spareGroups.back());
                    spareGroups.pop_back();
                }
                group = batchGroupList.emplace_back(std::move(made)).get();
                group->renderQueue = material.renderQueue;
                group->programHash = material.programHash;
            }
            material.group = group;
            group->materialSet.push_back(&material);
        }
        material.group->drawList.push_back(&item);
    }
    // Values are compared, never subtracted: a difference of two hashes overflows and orders nothing.
    std::ranges::stable_sort(batchGroupList, [](const auto& a, const auto& b) {
        return std::pair(a->renderQueue, a->programHash) < std::pair(b->renderQueue, b->programHash);
    });
    // The copies of one mesh and one material lie together; copies of one mesh with other materials of the same
    // program are not instanced with them, since an instance takes its first copy's constants and textures.
    for (const auto& group : batchGroupList)
        SortByMeshAndMaterial(group->drawList, group->runEnds, sortKeys, spareSortKeys);
}

void RSceneBatchDraw::CreateMaterialBuffers() {
    std::span<Vector4> staging = ClearedStaging();
    int cursor = 0;
    const auto flush = [&] {
        materialBuffers.emplace_back(RBatchBuffers::CreateBuffer(RBatchCore::materialBufferID, staging));
        staging = ClearedStaging();
        cursor = 0;
    };
    for (const auto& group : batchGroupList) {
        for (MaterialItem* material : group->materialSet) {
            if (material->cbufferId >= 0) continue;
            const int length = material->data.Length();
            const int stride = RBatchCore::CaclcCBufferAlignment(length);
            if (cursor > 0 && cursor + stride > kBufferFloat4Count) flush();
            material->cbufferId = static_cast<int>(materialBuffers.size());
            material->cbufferOffset = cursor;
            material->cbufferStride = stride;
            std::ranges::copy(material->data.AsSpan().first(std::min(length, kBufferFloat4Count - cursor)),
                              staging.begin() + cursor);
            cursor += stride;
        }
    }
    flush();
}

void RSceneBatchDraw::CalcGroupBatchDrawAndInstance() {
    const bool isInstancing = RBatchCore::batchBufferType != BatchBufferType::NoneBuffer;
    const auto isInstanced = [&](std::size_t copies) {
        return isInstancing && copies >= static_cast<std::size_t>(useDrawInstanceCountLimit);
    };
    // Visits each run of copies of one mesh and one material, as its group's list from `start` to `end`.
    const auto forEachRun = [&](const auto& visit) {
        for (const auto& group : batchGroupList) {
            std::size_t start = 0;
            for (const uint32_t end : group->runEnds) {
                visit(*group, start, std::size_t{end});
                start = end;
            }
        }
    };
    // The instances are counted first and then made in place, so that none moves once its copies point at it.
    std::size_t instanceCount = 0;
    forEachRun([&](const BatchGroupItem&, std::size_t start, std::size_t end) {
        if (isInstanced(end - start)) instanceCount += (end - start + kRowsPerBuffer - 1) / kRowsPerBuffer;
    });
    allDrawInstances.reserve(instanceCount);
    forEachRun([&](BatchGroupItem& group, std::size_t start, std::size_t end) {
        const std::span<DrawItem* const> run = std::span(group.drawList).subspan(start, end - start);
        if (!isInstanced(run.size())) {
            group.batchDrawList.insert(group.batchDrawList.end(), run.begin(), run.end());
            return;
        }
        for (std::size_t i = 0; i < run.size(); i += kRowsPerBuffer) {
            DrawInstanceItem& instance = allDrawInstances.emplace_back();
            instance.materialItem = run[i]->materialItem;
            instance.drawList = run.subspan(i, std::min<std::size_t>(kRowsPerBuffer, run.size() - i));
            for (DrawItem* copy : instance.drawList) copy->ownDrawInstance = &instance;
            group.drawInstanceList.push_back(&instance);
        }
    });
}

void RSceneBatchDraw::CreateStaticBatchBuffers() {
    // Every row block before the cursor is written whole, so only the rest of the buffer is cleared.
    const std::span<Vector4> staging = Staging();
    int cursor = 0;
    const auto flush = [&] {
        ClearRows(staging.subspan(static_cast<std::size_t>(cursor)));
        staticBatchBuffers.emplace_back(RBatchBuffers::CreateBuffer(RBatchCore::batchBufferID, staging));
        cursor = 0;
    };
    for (const auto& group : batchGroupList) {
        for (DrawItem* item : group->batchDrawList) {
            if (cursor > 0 && cursor + kRowFloat4Count > kBufferFloat4Count) flush();
            item->cbufferId = static_cast<int>(staticBatchBuffers.size());
            item->cbufferOffset = cursor;
            CopyRows(RowsOf(*item), staging.data() + cursor);
            cursor += kRowFloat4Count;
        }
    }
    flush();
    if (isUseLog) {
        WebGLLogs::Log(
            Format("[RSceneBatchDraw] CreateStaticBatchBuffers, StaticBuffer数量: {0}", staticBatchBuffers.size()));
    }
}

void RSceneBatchDraw::CreateDynamicBatchBuffers() {
    // The rows are written straight into the block that the buffer keeps; what is left past the cursor is cleared
    // before the buffer is made with the whole block.
    std::span<Vector4> rows;
    int cursor = 0;
    const auto open = [&] {
        auto& item = *dynamicBuffers.emplace_back(std::make_unique<DynamicBufferItem>());
        item.data = MakeFloat4s(kBufferFloat4Count, NativeArrayOptions::UninitializedMemory);
        item.dataHashCodes = NativeMems::CreateNativeArray<int32_t>(
            kRowsPerBuffer, Allocator::Persistent, NativeArrayOptions::ClearMemory, NativeMems::MemTag::BatchBuffer);
        rows = item.data.AsSpan();
        cursor = 0;
    };
    const auto flush = [&] {
        ClearRows(rows.subspan(cursor));
        dynamicBuffers.back()->buffer = RBatchBuffers::CreateBuffer(RBatchCore::batchBufferID, rows);
    };
    open();
    allInstanceHashCodes.clear();
    std::size_t copyCount = 0;
    for (const DrawInstanceItem& instance : allDrawInstances) copyCount += instance.drawList.size();
    // Reserved whole, so that the spans taken into it stay.
    allInstanceHashCodes.reserve(copyCount);
    for (const auto& group : batchGroupList) {
        for (const auto& instance : group->drawInstanceList) {
            const std::size_t firstHashCode = allInstanceHashCodes.size();
            for (const DrawItem* item : instance->drawList) allInstanceHashCodes.push_back(item->batchDataHashCode);
            instance->drawHashCodes = std::span(allInstanceHashCodes).subspan(firstHashCode, instance->drawList.size());
            const int length = kRowFloat4Count * static_cast<int>(instance->drawList.size());
            if (cursor > 0 && cursor + length > kBufferFloat4Count) {
                flush();
                open();
            }
            instance->cbufferId = static_cast<int>(dynamicBuffers.size()) - 1;
            instance->cbufferOffset = cursor;
            for (const DrawItem* item : instance->drawList) {
                CopyRows(RowsOf(*item), rows.data() + cursor);
                cursor += kRowFloat4Count;
            }
        }
    }
    flush();
    if (isUseLog) {
        WebGLLogs::Log(
            Format("[RSceneBatchDraw] CreateDynamicBatchBuffers, DynamicBuffer数量: {0}", dynamicBuffers.size()));
    }
}

void RSceneBatchDraw::ReleaseRenderers() {
    isRenderersReleased = true;
    for (const RSceneRendererNode* node : receiveShadowRendererNodes)
        RBatchShadowProjectPass::RemoveSceneReceiveNode(*node);
    receiveShadowRendererNodes.clear();
    // No slot takes a copy from here on, and the buffers hold what is drawn. Given back now, the blocks are there for
    // the next scene's rows and slots, which are made next, and take no fresh memory; only the form without buffers
    // draws from the rows themselves.
    if (RBatchCore::batchBufferType != BatchBufferType::NoneBuffer) allDrawRows = {};
    for (const auto& buffer : dynamicBuffers) {
        buffer->data = {};
        buffer->dataHashCodes = {};
    }
    if (overrideBatchBuffer) overrideBatchBuffer->data = {};
}

void RSceneBatchDraw::Release() {
    if (!std::exchange(isInitialize, false)) return;
    // A scene released without being left still has its receivers registered.
    ReleaseRenderers();
    if (std::exchange(isRegistered, false)) Features::Instance().RemoveFeature(this);
    for (const auto& material : allBatchMaterials) {
        if (RMaterial* clone = material->batchMaterial.material.Get()) MaterialDatas::ReleaseClonedMaterial(clone);
        material->batchMaterial.Clear();
    }
    allBatchMaterials.clear();
    materialDic.clear();
    oddNegativeScalingMaterialDic.clear();
    materialBuffers.clear();
    allDrawList.clear();
    frustumChangedItems.clear();
    pendingItems.clear();
    visitedItems.clear();
    allDrawDic.clear();
    allDrawRows = {};
    for (std::unique_ptr<BatchGroupItem>& group : batchGroupList) {
        group->Clear();
        spareGroups.push_back(std::move(group));
    }
    batchGroupList.clear();
    allDrawInstances.clear();
    allInstanceHashCodes.clear();
    staticBatchBuffers.clear();
    dynamicBuffers.clear();
    overrideBatchBuffer.reset();
    textureIndexBuffer.reset();
    frustumCullIndex = -1;
    scene = nullptr;
    sceneLightmap = nullptr;
    reflectionProbes = nullptr;
    sceneSkybox = nullptr;
    plantsInstance = nullptr;
}

void RSceneBatchDraw::OnMonitorRenderBegin(const BasePipelineContext&) {
    totalDc = 0;
    totalTriangle = 0;
}

void RSceneBatchDraw::Execute(ProcessStep step, PipelineContext& context) {
    if (step == ProcessStep::MonitorRenderBegin) OnMonitorRenderBegin(context);
}

void RSceneBatchDraw::Execute(PassEvent, PipelineContext& context) {
    OnCameraRenderBegin(context);
}

bool RSceneBatchDraw::IsSceneCamera(const BasePipelineContext& context) const {
    return context.isEditModeCamera || (isUIScene ? context.isUISceneCamera : context.isMainCamera);
}

void RSceneBatchDraw::OnCameraRenderBegin(const BasePipelineContext& context) {
    if (!isInitialize || RBatchEngine::sceneForceRendereringOff || !IsSceneCamera(context) || !context.camera) return;
    if (plantsInstance) plantsInstance->UpdateCull(context);
    // Visibility comes from the nodes, which the next scene may already have taken: it draws what it drew last.
    if (!isRenderersReleased) {
        UpdateFrustumCull(context);
        UpdateVisibilitys(context);
        UpdateOverrideBatchBuffer();
        UpdateDynamicBatchBuffer();
    }
    UpdateTextureIndexBuffer();
    // The hooks hand the context on as const; executing a command buffer on it changes nothing that they read.
    Draw(const_cast<BasePipelineContext&>(context));
}

void RSceneBatchDraw::UpdateFrustumCull(const BasePipelineContext& context) {
    const int count = static_cast<int>(allDrawList.size());
    if (count == 0) return;
    const int mask = context.camera->GetCullingMask();
    FrustumPlanes planes;
    CameraUtility::GetFrustumPlanes(*context.camera, planes);
    if (context.isEditModeCamera && RBatchDebug::isUseMainCameraCullInSceneView) {
        if (const host::Camera* main = host::Camera::GetMain()) CameraUtility::GetFrustumPlanes(*main, planes);
    }
    // While no renderer node's activity changed since the items last read their nodes, their copies stand for them.
    const bool isActivityRead =
        readActivityChanges != 0 && RSceneRendererNode::GetActivityChanges() == readActivityChanges;
    int budget = kFrustumCullBudget;
    for (int visited = 0; visited < count && budget >= 1; ++visited) {
        frustumCullIndex = (frustumCullIndex + 1) % count;
        DrawItem& item = allDrawList[frustumCullIndex];
        budget -= kVisitCost;
        if ((mask & (1 << item.layer)) == 0) continue;
        if (!(isActivityRead ? item.isNodeActive : item.rendererNode->IsActive())) continue;
        if (!item.isBoundsVaild) {
            if (!item.rendererNode->TryGetBounds(item.center, item.extents)) continue;
            item.isBoundsVaild = true;
            budget -= kBoundsVisitCost - kVisitCost;
        }
        const bool isInside = CPUCullingUtility::TestPlanesAABB(planes, item.center, item.extents);
        if (std::exchange(item.frustumVisibility, isInside) != isInside) frustumChangedItems.push_back(&item);
        budget -= kPlaneTestCost;
    }
}

bool RSceneBatchDraw::UpdateVisibility(DrawItem& item, int mask) {
    const RSceneRendererNode& node = *item.rendererNode;
    bool isVisible = item.isNodeActive && item.frustumVisibility;
    if (!item.isUseQuickCull) {
        isVisible = isVisible && (mask & (1 << item.layer)) != 0 && (node.renderingLayerMask & kBatchDrawBit) != 0;
        if (!item.drawMesh) {
            if (RMesh* mesh = node.GetMesh()) {
                item.drawMesh = mesh;
                item.triangleCount = mesh->GetIndexCount(0) / 3;
            }
        }
        isVisible = isVisible && item.drawMesh;
        if (item.lightmapIndex >= 0 && !item.lightmap) {
            item.lightmap = sceneLightmap->GetLightmapForBatchDraw(item.lightmapIndex);
            item.shadowMask = sceneLightmap->GetShadowMaskForBatchDraw(item.lightmapIndex);
        }
        if (item.lightmapIndex >= 0 && sceneLightmap->IsUseLightmap() && !item.lightmap) isVisible = false;
        if (item.lightmapIndex >= 0 && sceneLightmap->IsUseShadowmask() && !item.shadowMask) isVisible = false;
        const bool isUseProbe = reflectionProbes && reflectionProbes->IsUseReflectionProbe();
        if (isUseProbe && !item.specCubeTexture) item.specCubeTexture = reflectionProbes->GetSpecCubeTexture(&node);
        if (isUseProbe && !item.specCubeTexture) isVisible = false;
        if (isVisible) item.isUseQuickCull = true;
    }
    if (item.ownDrawInstance && item.isDraw != isVisible) item.ownDrawInstance->needUpdateData = true;
    item.isDraw = isVisible;
    // One that would show but for what it still lacks, or for the camera's mask, is asked again at every render.
    if (!item.isUseQuickCull && item.isNodeActive && item.frustumVisibility) pendingItems.push_back(&item);
    return isVisible;
}

void RSceneBatchDraw::UpdateVisibilitys(const BasePipelineContext& context) {
    const int mask = context.camera->GetCullingMask();
    isAnyItemResolved = true;
    // Reading 5,000 scattered nodes is most of a walk over all; while none changed, the items' copies stand.
    const uint64_t activityChanges = RSceneRendererNode::GetActivityChanges();
    const bool isActivityRead = std::exchange(readActivityChanges, activityChanges) != activityChanges;
    if (!isActivityRead && !isWalkNeeded) {
        // Nothing else changes what an item shows: a new frustum result, or what a pending item lacked arriving. An
        // instance whose copies changed is counted again as its rows are repacked.
        std::swap(pendingItems, visitedItems);
        visitedItems.insert(visitedItems.end(), frustumChangedItems.begin(), frustumChangedItems.end());
        frustumChangedItems.clear();
        ++visitSerial;
        for (DrawItem* item : visitedItems) {
            if (std::exchange(item->visitSerial, visitSerial) != visitSerial) UpdateVisibility(*item, mask);
        }
        visitedItems.clear();
        return;
    }
    isWalkNeeded = false;
    frustumChangedItems.clear();
    pendingItems.clear();
    for (const auto& group : batchGroupList) {
        for (const auto& instance : group->drawInstanceList) instance->visibleCount = 0;
    }
    for (DrawItem& item : allDrawList) {
        if (isActivityRead) item.isNodeActive = item.rendererNode->IsActive();
        if (!UpdateVisibility(item, mask)) continue;
        if (item.ownDrawInstance) CountVisibleCopy(*item.ownDrawInstance, item);
    }
}

void RSceneBatchDraw::UpdateOverrideBatchBuffer() {
    if (!overrideBatchBuffer || !std::exchange(overrideBatchBuffer->isDirty, false)) return;
    Upload(*overrideBatchBuffer->buffer, overrideBatchBuffer->data.AsSpan(), 0, overrideBatchBuffer->length);
}

void RSceneBatchDraw::UpdateDynamicBatchBuffer() {
    for (const auto& group : batchGroupList) {
        for (const auto& instance : group->drawInstanceList) {
            if (!std::exchange(instance->needUpdateData, false)) continue;
            DynamicBufferItem& buffer = *dynamicBuffers[instance->cbufferId];
            int slot = instance->cbufferOffset;
            instance->visibleCount = 0;
            for (std::size_t i = 0; i < instance->drawList.size(); ++i) {
                DrawItem* item = instance->drawList[i];
                if (!item->isDraw) continue;
                CountVisibleCopy(*instance, *item);
                const int32_t hashCode = instance->drawHashCodes[i];
                int32_t& occupant = buffer.dataHashCodes[slot / kRowFloat4Count];
                const bool isMoved =
                    occupant == hashCode && instance->movedRowCount > 0 && std::exchange(item->isRowMoved, false);
                instance->movedRowCount -= isMoved;
                if (occupant != hashCode || isMoved) {
                    occupant = hashCode;
                    CopyRows(RowsOf(*item), buffer.data.AsSpan().data() + slot);
                    buffer.isDirty = true;
                    if (buffer.dirtyStartPos < 0 || slot < buffer.dirtyStartPos) buffer.dirtyStartPos = slot;
                    if (buffer.dirtyEndPos < 0 || slot >= buffer.dirtyEndPos)
                        buffer.dirtyEndPos = slot + kRowFloat4Count;
                }
                slot += kRowFloat4Count;
            }
        }
    }
    for (const auto& buffer : dynamicBuffers) {
        if (!std::exchange(buffer->isDirty, false) || buffer->dirtyStartPos < 0) continue;
        const int length = buffer->dirtyEndPos - buffer->dirtyStartPos;
        // Buffers send the rows that they are given, so they are given none past the range; a texture is sent whole,
        // and rows missing from what it is given would be cleared.
        const std::span<const Vector4> rows = buffer->data.AsSpan();
        const bool isSentWhole = buffer->buffer->bufferType == BatchBufferType::Texture;
        Upload(*buffer->buffer, isSentWhole ? rows : rows.first(buffer->dirtyEndPos), buffer->dirtyStartPos, length);
        dynamicUploads.float4Count += length;
        dynamicUploads.lastOffset = buffer->dirtyStartPos;
        buffer->dirtyStartPos = buffer->dirtyEndPos = -1;
    }
}

void RSceneBatchDraw::UpdateTextureIndexBuffer() {
    bool isChanged = false;
    if (!textureIndexBuffer) {
        textureIndexBuffer = RBatchBuffers::CreateBuffer(RBatchCore::textureIndexBufferID);
        isChanged = true;
    }
    for (const auto& material : allBatchMaterials)
        isChanged |= RBatchTextures::UpdateSharedMaterialBatchTextures(material->batchMaterial);
    if (!isChanged) return;
    std::span<Vector4> staging = ClearedStaging();
    int cursor = 0;
    for (const auto& material : allBatchMaterials) {
        material->textureIndexBufferOffset = cursor;
        const MaterialBatchTextures* textures = material->batchMaterial.materialBatchTextures.get();
        const int count = textures ? textures->GetPropertyCount() : 0;
        const int stride = RBatchCore::CaclcCBufferAlignment(count);
        if (count <= 0) continue;
        if (cursor + stride > kBufferFloat4Count) {
            Log::Error(
                "[RSceneBatchDraw] UpdateTextureIndexBuffer BigBug!!!, textureIndexBuffer溢出，暂不支持太多材质球!!! "
                "{0}",
                allBatchMaterials.size());
            break;
        }
        RBatchTextures::CopyIndexToDestBuffer(material->batchMaterial, staging.subspan(cursor, count));
        material->textureIndexBufferStride = stride;
        cursor += stride;
    }
    if (cursor > 0) Upload(*textureIndexBuffer, staging, 0, cursor);
}

void RSceneBatchDraw::Draw(BasePipelineContext& context) {
    const auto drawGroups = [&](RBatchCommandBuffer& cmd, std::span<const std::unique_ptr<BatchGroupItem>> groups) {
        RBatchBindContext::SetGlobalInt(cmd, kIsSceneBatchRowId, 1);
        for (const auto& group : groups) {
            DrawBatchGroupInBatch(cmd, group->batchDrawList);
            DrawBatchGroupInInstance(cmd, group->drawInstanceList);
        }
        RBatchBindContext::SetGlobalInt(cmd, kIsSceneBatchRowId, 0);
    };
    if (!isUseDebug) {
        RBatchCommandScope cmd(context, "RSceneBatchDraw");
        if (sceneSkybox) sceneSkybox->BatchDraw(context, *cmd);
        drawGroups(*cmd, batchGroupList);
        if (plantsInstance) plantsInstance->BatchDraw(context, *cmd);
        return;
    }
    // Inside the studio's network the sky, each group and the plants come in buffers of their own, which a frame
    // capture lists one by one; a group's buffer has the group's name, which stays empty.
    if (sceneSkybox) sceneSkybox->BatchDraw(context, *RBatchCommandScope(context, "Skybox"));
    for (std::size_t i = 0; i < batchGroupList.size(); ++i)
        drawGroups(*RBatchCommandScope(context, ""), std::span(batchGroupList).subspan(i, 1));
    if (plantsInstance) plantsInstance->BatchDraw(context, *RBatchCommandScope(context, "Grass"));
}

void RSceneBatchDraw::BindMaterial(RBatchCommandBuffer& cmd, const MaterialItem& material) const {
    RBatchBindContext::BindMaterialBatchTextures(cmd, material.batchMaterial, material.forwardPassIndex);
    RBatchBindContext::BindMaterialBuffer(cmd, *materialBuffers[material.cbufferId], material.cbufferOffset,
                                          material.cbufferStride);
    // Also for a material without batch textures: its range is empty, and the host binds an empty range whole.
    RBatchBindContext::BindMaterialTextureIndexBuffer(cmd, *textureIndexBuffer, material.textureIndexBufferOffset,
                                                      material.textureIndexBufferStride);
}

Matrix4x4 RSceneBatchDraw::LocalToWorld(const DrawItem& item) {
    // Past its renderers the scene reads no node: its own rows hold the pose that it last drew.
    if (!isRenderersReleased) return item.rendererNode->GetLocalToWorldMatrix();
    const std::span<const Vector4> rows = RowsOf(item);
    return Matrix4x4(rows[0], rows[1], rows[2], rows[3]).Transpose();
}

void RSceneBatchDraw::DrawBatchGroupInBatch(RBatchCommandBuffer& cmd, std::span<DrawItem* const> list) {
    const bool hasRows = RBatchCore::batchBufferType != BatchBufferType::NoneBuffer;
    for (const DrawItem* item : list) {
        if (!item->isDraw || !item->drawMesh) continue;
        ++totalDc;
        totalTriangle += item->triangleCount;
        const bool isMoved = item->overrideCBufferOffset >= 0;
        const RBatchBuffer& rows = isMoved ? *overrideBatchBuffer->buffer : *staticBatchBuffers[item->cbufferId];
        const int rowOffset = isMoved ? item->overrideCBufferOffset : item->cbufferOffset;
        const MaterialItem& material = *item->materialItem;
        RBatchBindContext::BindLightmap(cmd, item->lightmap);
        RBatchBindContext::BindShadowMask(cmd, item->shadowMask);
        RBatchBindContext::BindSpecCube0(cmd, item->specCubeTexture);
        RBatchBindContext::BindBatchBuffer(cmd, rows, rowOffset, kRowFloat4Count);
        BindMaterial(cmd, material);
        const Matrix4x4 matrix = hasRows ? Matrix4x4() : LocalToWorld(*item);
        RBatchBindContext::SetBufferOffset(cmd, rowOffset, material.cbufferOffset, 0,
                                           material.textureIndexBufferOffset);
        cmd.DrawMesh(*item->drawMesh, matrix, *material.batchMaterial.material, 0, material.forwardPassIndex);
    }
}

void RSceneBatchDraw::DrawBatchGroupInInstance(RBatchCommandBuffer& cmd, std::span<DrawInstanceItem* const> list) {
    for (const DrawInstanceItem* instance : list) {
        const int count = instance->visibleCount;
        if (count <= 0 || instance->drawList.empty() || !instance->drawMesh) continue;
        ++totalDc;
        totalTriangle += count * instance->triangleCount;
        const MaterialItem& material = *instance->materialItem;
        RBatchBindContext::BindLightmap(cmd, instance->lightmap);
        RBatchBindContext::BindShadowMask(cmd, instance->shadowMask);
        RBatchBindContext::BindSpecCube0(cmd, instance->specCubeTexture);
        RBatchBindContext::BindBatchBuffer(cmd, *dynamicBuffers[instance->cbufferId]->buffer, 0, kRowFloat4Count);
        BindMaterial(cmd, material);
        RBatchBindContext::SetBufferOffset(cmd, instance->cbufferOffset, material.cbufferOffset, 0,
                                           material.textureIndexBufferOffset);
        cmd.DrawMeshInstancedProcedural(*instance->drawMesh, 0, *material.batchMaterial.material,
                                        material.forwardPassIndex, count);
    }
}

void RSceneBatchDraw::OnLightmapChange() {
    isWalkNeeded = true;
    // A switch changes the lightmaps twice before the first camera sees the scene: its items have nothing to forget.
    if (!std::exchange(isAnyItemResolved, false)) return;
    for (DrawItem& item : allDrawList) {
        item.lightmap = nullptr;
        item.isUseQuickCull = false;
    }
}

void RSceneBatchDraw::OnRendererMatrixChange(RSceneRendererNode& node) {
    if (isRenderersReleased) return;
    const int index = node.sceneIndex;
    DrawItem* found = index >= 0 && index < std::ssize(allDrawDic) ? allDrawDic[static_cast<size_t>(index)] : nullptr;
    if (!found || found->rendererNode != &node) return;
    DrawItem& item = *found;
    if (!overrideBatchBuffer) {
        overrideBatchBuffer = std::make_unique<OverrideBatchBufferItem>();
        overrideBatchBuffer->data = MakeFloat4s(kBufferFloat4Count);
        overrideBatchBuffer->buffer = RBatchBuffers::CreateBuffer(RBatchCore::batchBufferID);
    }
    OverrideBatchBufferItem& overrides = *overrideBatchBuffer;
    if (item.overrideCBufferOffset < 0) {
        if (overrides.length + kRowFloat4Count > kBufferFloat4Count) {
            WebGLLogs::LogError(
                WebGLLogType::Error_One,
                Format("[RSceneBatchDraw] OnRendererMatrixChange 超过阀值, 场景暂不支持太多物体改变位置:{0}",
                       scene->GetSceneName()),
                "");
            return;
        }
        item.overrideCBufferOffset = overrides.length;
        overrides.length += kRowFloat4Count;
    }
    CalcBatchData(item);
    CopyRows(RowsOf(item), overrides.data.AsSpan().data() + item.overrideCBufferOffset);
    overrides.isDirty = true;
    if (item.ownDrawInstance) {
        // Instanced draws read the dynamic buffer, not the override rows: the copy's slot is written again.
        item.ownDrawInstance->needUpdateData = true;
        item.ownDrawInstance->movedRowCount += !std::exchange(item.isRowMoved, true);
    }
}

}  // namespace skiff
