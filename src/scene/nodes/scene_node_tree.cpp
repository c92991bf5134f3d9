#include "scene/nodes/scene_node_tree.h"
#include "host/base/numeric.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <ranges>

#include "core/scheduling/frame_time.h"
#include "host/base/format.h"
#include "host/math/quaternion.h"
#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/reflection_probe.h"
#include "host/render/renderer.h"
#include "loading/string_pool.h"
#include "object/com_kinds.h"
#include "render/batch/batch_core.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/render_engine.h"
#include "scene/nodes/renderer_node.h"
#include "scene/nodes/rotate_this.h"
#include "scene/scene_part.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace skiff {
namespace {

using TreeNode = RSceneNodeTree::TreeNode;
using CameraNode = RSceneNodeTree::CameraNode;
using LightNode = RSceneNodeTree::LightNode;
using ReflectionProbeNode = RSceneNodeTree::ReflectionProbeNode;

constexpr HostComponentType kRendererTypes[] = {HostComponentType::Of<host::MeshFilter>(),
                                                HostComponentType::Of<host::MeshRenderer>()};
constexpr HostComponentType kCameraTypes[] = {HostComponentType::Of<host::Camera>()};
constexpr HostComponentType kLightTypes[] = {HostComponentType::Of<host::Light>()};
constexpr HostComponentType kProbeTypes[] = {HostComponentType::Of<host::ReflectionProbe>()};
constexpr float kFullTurn = 360;

/// A slot that holds no node is out of bounds where the address sanitizer watches, so that a node used after it went
/// is caught as a freed allocation would be.
void MarkSlotFree([[maybe_unused]] void* slot, [[maybe_unused]] size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(slot, size);
#endif
}

void MarkSlotTaken([[maybe_unused]] void* slot, [[maybe_unused]] size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(slot, size);
#endif
}

/// Room for nodes of every kind. A block is never given back: a freed slot waits for the next node, and a fresh block
/// hands out its slots in address order, so that nodes made one after another lie one after another.
class NodeBlocks {
public:
    static constexpr size_t kSlotSize = std::max({sizeof(RSceneRendererNode), sizeof(TreeNode), sizeof(CameraNode),
                                                  sizeof(LightNode), sizeof(ReflectionProbeNode)});
    static constexpr size_t kSlotAlign = std::max({alignof(RSceneRendererNode), alignof(TreeNode), alignof(CameraNode),
                                                   alignof(LightNode), alignof(ReflectionProbeNode)});
    /// A few hundred kilobytes a block: a scene of thousands of renderers takes a few dozen.
    static constexpr size_t kSlotsPerBlock = 256;

    template <class Node, class... Args>
    RSceneNodeTree::NodePtr<Node> Make(Args&&... args) {
        static_assert(sizeof(Node) <= kSlotSize && alignof(Node) <= kSlotAlign);
        void* slot = Take();
        try {
            return RSceneNodeTree::NodePtr<Node>(new (slot) Node(std::forward<Args>(args)...));
        } catch (...) {
            freeSlots.push_back(slot);
            throw;
        }
    }

    void Give(void* slot) {
        MarkSlotFree(slot, kSlotSize);
        freeSlots.push_back(slot);
    }

private:
    // On cache lines of their own, a node of 512 bytes takes eight, where one placed anywhere would take nine.
    struct alignas(std::max(kSlotAlign, kCacheLineSize)) Slot {
        std::byte bytes[kSlotSize];
    };

    void* Take() {
        if (freeSlots.empty()) {
            Slot* block = blocks.emplace_back(std::make_unique<Slot[]>(kSlotsPerBlock)).get();
            for (size_t i = kSlotsPerBlock; i-- > 0;) freeSlots.push_back(&block[i]);
        }
        void* slot = freeSlots.back();
        freeSlots.pop_back();
        MarkSlotTaken(slot, kSlotSize);
        return slot;
    }

    std::vector<std::unique_ptr<Slot[]>> blocks;
    std::vector<void*> freeSlots;
};

/// Never destroyed, so that a node that outlives the other statics at exit still has somewhere to go.
NodeBlocks& Blocks() {
    static NodeBlocks* const blocks = new NodeBlocks;
    return *blocks;
}

template <class Node>
using NodePool = std::vector<RSceneNodeTree::NodePtr<Node>>;

/// The nodes that no scene uses, shared by every tree. They never move while pooled; a tree owns those it uses.
struct Pools {
    NodePool<RSceneRendererNode> rendererNodePools;
    NodePool<RSceneRendererNode> rendererReserveGoNodePools;
    NodePool<RSceneRendererNode> rendererColliderNodePools;
    NodePool<TreeNode> effectNodePools;
    NodePool<CameraNode> cameraNodePools;
    NodePool<LightNode> lightNodePools;
    NodePool<ReflectionProbeNode> reflectionProbeNodePools;
};
Pools pools;

/// A pooled node, or a new one under the root, which the list then owns.
template <class Node>
Node& PopOrMake(NodePool<Node>& pool, RSceneNodeTree::NodeList<Node>& list, RTransform& root, std::string_view kind,
                int index, std::span<const HostComponentType> types, bool isUseHostGo = true) {
    if (!pool.empty()) {
        Node& node = *list.emplace_back(std::move(pool.back()));
        pool.pop_back();
        return node;
    }
    Node& node = *list.emplace_back(Blocks().Make<Node>(Format("{0}_{1}", kind, index), isUseHostGo, types));
    node.GetTransform().SetParent(&root, true);
    return node;
}

float NormalizedYaw(float degrees) {
    const float yaw = TruncatedRemainder(degrees, kFullTurn);
    return yaw < 0 ? yaw + kFullTurn : yaw;
}

}  // namespace

Vector2 WorldToMinimapUV(Vector3 position, Vector3 center, float size, float aspect, float yaw) {
    const float p = (position.x - (center.x - size)) / (2 * size) - 0.5f;
    const float q = (position.z - (center.z - size)) / (2 * size) - 0.5f;
    const Vector3 r = Quaternion::AngleAxis(-yaw, Vector3(0, 1, 0)) * Vector3(p, position.y, q);
    return {aspect * r.x, r.z};
}

Vector3 MinimapUVToWorld(Vector2 uv, Vector3 center, float size, float aspect, float yaw) {
    const Vector3 r = Quaternion::AngleAxis(yaw, Vector3(0, 1, 0)) * Vector3(uv.x / aspect, 0, uv.y);
    return {center.x - size + 2 * size * (r.x + 0.5f), r.y, center.z - size + 2 * size * (r.z + 0.5f)};
}

void RSceneNodeTree::NodeDeleter::operator()(TreeNode* node) const {
    // The slot starts where the whole node does, whichever base the pointer names.
    void* slot = dynamic_cast<void*>(node);
    node->~TreeNode();
    Blocks().Give(slot);
}

RSceneNodeTree::RSceneNodeTree() = default;

RSceneNodeTree::~RSceneNodeTree() {
    Release();
}

void RSceneNodeTree::Initialize(RTransform& sceneRoot, const RSceneDataRef& data, IRScenePart* batchDraw) {
    root = &sceneRoot;
    sceneData = data;
    sceneBatchDraw = batchDraw;
    // The string pool may have changed since the last tree was made.
    lastTagStrId = -1;
    CreateRendererNodes();
    CreateEffectNodes();
    CreateCameraNodes();
    CreateLightNodes();
    CreateReflectionProbeNodes();
    CreateEmptyNodes();
    CreateRotateComs();
    UpdateParentAndChilds();
}

// Inline, as every node of a scene is placed through it, the thousands of renderers first.
[[gnu::always_inline]] inline void RSceneNodeTree::UpdateNodeTransform(TreeNode& node, const SceneTransformItem& item) {
    const RSceneData& data = *sceneData;
    const Vector4 rotation = data.GetFloat4(item.rotationId);
    node.GetTransform().SetLocalPose(data.GetFloat3(item.positionId),
                                     Quaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                                     data.GetFloat3(item.scaleId));
    node.GetGameObject().SetTag(GetTagName(item.tagStrId));
    node.GetGameObject().SetLayer(item.layer);
    // A negative id is an object without a link: it names no node, and nobody can hang under it.
    if (item.linkId >= 0 && linkNodeDic.try_emplace(item.linkId, &node).second) {
        linkNodes.emplace_back(item.linkId, &node);
        parentLinkIdDic[item.linkId] = item.parentLinkId;
    }
}

std::string_view RSceneNodeTree::GetTagName(int tagStrId) {
    if (tagStrId != lastTagStrId) {
        lastTagStrId = tagStrId;
        lastTagName = StringPool::GetString(tagStrId, true);
    }
    return lastTagName;
}

// Inline, as every renderer of a scene is counted as it is made and again as it goes.
[[gnu::always_inline]] inline void RSceneNodeTree::CountMaterial(int materialId, size_t renderer) {
    // Other ids name no material, which takes no reference.
    if (materialId <= 0 || materialId >= std::ssize(heldMaterials)) return;
    HeldMaterial& held = heldMaterials[static_cast<size_t>(materialId)];
    if (held.references++ == 0) heldMaterialIds.push_back(materialId);
    held.lastRenderer = renderer;
}

void RSceneNodeTree::CreateRendererNodes() {
    const RSceneData& data = *sceneData;
    rendererNodes.reserve(data.renderers.size());
    materialsGiven.reserve(data.renderers.size());
    // A scene has a few dozen materials and thousands of renderers: each material takes the references of all its
    // renderers at once, in the order in which they first name it, as one at a time would make them.
    BeginMaterialCount();
    // The sizes and switches that the loops test are taken once: the nodes that they write could be any of them, as
    // far as the compiler knows, and would have them read again for every renderer.
    const std::span<const SceneRendererItem> records = data.renderers;
    for (size_t i = 0; i < records.size(); ++i) CountMaterial(records[i].materialId, i);
    for (const int id : heldMaterialIds) {
        HeldMaterial& held = heldMaterials[static_cast<size_t>(id)];
        held.material = MaterialDatas::GetSharedMaterial(id, held.references);
        held.isDrawnByMeshRenderer =
            held.material && sceneBatchDraw && sceneBatchDraw->IsDrawnByMeshRenderer(*held.material);
    }
    // Most renderers take the plain pool's nodes, from its end.
    const auto& plainPool = pools.rendererNodePools;
    const std::span<const HeldMaterial> heldById = heldMaterials;
    const auto heldCount = std::ssize(heldById);
    const bool isReserveHostGo = REngineCore::isReserveHostGo || RBatchCore::isReserveHostObject;
    const bool hasReservedLinks = !data.needReserveHostGoLinkidSet.empty();
    for (size_t i = 0; i < records.size(); ++i) {
        RSceneRendererNode::PrefetchAhead(std::views::reverse(plainPool), 0);
        const SceneRendererItem& record = records[i];
        const bool wantsCollider = WantsCollider(record);
        // Ids that name no counted material hold none.
        const int materialId = record.materialId;
        const HeldMaterial* held =
            materialId > 0 && materialId < heldCount && heldById[static_cast<size_t>(materialId)].references > 0
                ? &heldById[static_cast<size_t>(materialId)]
                : nullptr;
        RMaterial* material = held ? held->material : nullptr;
        // A renderer that neither the scene's batch draw nor a renderer component draws shows through its host one.
        const bool isNeedHostGo =
            wantsCollider || isReserveHostGo ||
            (hasReservedLinks && data.needReserveHostGoLinkidSet.contains(record.transform.linkId)) ||
            (held && held->isDrawnByMeshRenderer);
        auto& pool = wantsCollider  ? pools.rendererColliderNodePools
                     : isNeedHostGo ? pools.rendererReserveGoNodePools
                                    : pools.rendererNodePools;
        RSceneRendererNode& node =
            PopOrMake(pool, rendererNodes, *root, "renderer", static_cast<int>(i), kRendererTypes, isNeedHostGo);
        node.sceneIndex = static_cast<int>(i);
        UpdateNodeTransform(node, record.transform);
        // The batch draw reads every node's world matrix as it builds its list. Worked out here, while the pose just
        // written is in the cache, the matrix is made from it without fetching the node's pose a second time.
        if (sceneBatchDraw) node.GetTransform().GetLocalToWorldMatrix();
        node.SetNodeActive(true);

        RMeshRenderer& renderer = node.GetMeshRenderer();
        renderer.SetRecordSettings(record.lightmapIndex, data.GetFloat4(record.lightmapScaleOffsetId),
                                   static_cast<host::ReflectionProbeUsage>(record.reflectionProbeUsage),
                                   record.renderingLayerMask);
        node.sharedMaterialId = material ? record.materialId : 0;
        renderer.SetSharedMaterial(material);
        materialsGiven.push_back(material);
        node.Initialize();
        node.hasCollider = wantsCollider;
        if (wantsCollider) node.CreateRGUIRMeshCollider();
    }
    EndMaterialCount();
}

void RSceneNodeTree::BeginMaterialCount() {
    // One slot for each id that names a material; the slots are all empty between counts.
    heldMaterials.resize(static_cast<size_t>(std::max(0, MaterialDatas::GetMaterialDataCount())));
}

void RSceneNodeTree::EndMaterialCount() {
    for (const int id : heldMaterialIds) heldMaterials[static_cast<size_t>(id)] = {};
    heldMaterialIds.clear();
}

void RSceneNodeTree::CreateEffectNodes() {
    int index = 0;
    for (const SceneEffectItem& record : sceneData->effects) {
        TreeNode& node = PopOrMake(pools.effectNodePools, effectNodes, *root, "effect", index++, {});
        UpdateNodeTransform(node, record.transform);
        node.GetGameObject().SetActive(true);
    }
}

void RSceneNodeTree::CreateCameraNodes() {
    const RSceneData& data = *sceneData;
    int index = 0;
    for (const SceneCameraItem& record : data.cameras) {
        CameraNode& node = PopOrMake(pools.cameraNodePools, cameraNodes, *root, "camera", index++, kCameraTypes);
        node.camera = node.GetGameObject().GetComponent<host::Camera>();
        UpdateNodeTransform(node, record.transform);
        node.GetGameObject().SetActive(true);
        if (host::Camera* camera = node.camera) {
            camera->SetEnabled(record.enabled == 1);
            camera->SetOrthographic(record.orthographic == 1);
            camera->SetOrthographicSize(record.orthographicSize);
            camera->SetClearFlags(static_cast<host::CameraClearFlags>(record.clearFlags));
            const Vector4 color = data.GetFloat4(record.colorId);
            camera->SetBackgroundColor(Color(color.x, color.y, color.z, color.w));
            camera->SetCullingMask(record.cullingMask);
            camera->SetFieldOfView(record.fieldOfView);
            camera->SetNearClipPlane(record.nearClipPlane);
            camera->SetFarClipPlane(record.farClipPlane);
            camera->SetDepth(record.depth);
        }
        node.minimapSnapEulerAnglesY = record.minimapSnapEulerAnglesY;
        node.minimapTextureWidth = record.minimapTextureWidth;
        node.minimapTextureHeight = record.minimapTextureHeight;
        host::GameObject* object = node.GetGameObject().GetHostGameObject();
        if (record.isMinimapCamera == 1 && object && minimapCameraHooks.attach) {
            node.minimapCamera = minimapCameraHooks.attach(*object, record);
        } else if (host::Component* stale = std::exchange(node.minimapCamera, nullptr)) {
            if (minimapCameraHooks.detach) minimapCameraHooks.detach(*stale);
        }
    }
}

void RSceneNodeTree::CreateLightNodes() {
    const RSceneData& data = *sceneData;
    int index = 0;
    for (const SceneLightItem& record : data.lights) {
        LightNode& node = PopOrMake(pools.lightNodePools, lightNodes, *root, "light", index++, kLightTypes);
        node.light = node.GetGameObject().GetComponent<host::Light>();
        UpdateNodeTransform(node, record.transform);
        node.GetGameObject().SetActive(true);
        if (host::Light* light = node.light) {
            light->type = static_cast<host::LightType>(record.type);
            const Vector4 color = data.GetFloat4(record.colorId);
            light->color = Color(color.x, color.y, color.z, color.w);
            light->intensity = record.intensity;
            light->cullingMask = record.cullingMask;
            light->renderingLayerMask = static_cast<uint32_t>(record.renderingLayerMask);
        }
    }
}

void RSceneNodeTree::CreateReflectionProbeNodes() {
    const RSceneData& data = *sceneData;
    int index = 0;
    for (const SceneReflectionProbeItem& record : data.reflectionProbes) {
        ReflectionProbeNode& node = PopOrMake(pools.reflectionProbeNodePools, reflectionProbeNodes, *root,
                                              "reflectionprobe", index++, kProbeTypes);
        node.reflectionProbe = node.GetGameObject().GetComponent<host::ReflectionProbe>();
        UpdateNodeTransform(node, record.transform);
        node.GetGameObject().SetActive(true);
        if (host::ReflectionProbe* probe = node.reflectionProbe) {
            probe->mode = host::ReflectionProbeMode::Custom;
            probe->importance = record.importance;
            probe->intensity = record.intensity;
            probe->blendDistance = record.blendDistance;
            probe->size = data.GetFloat3(record.sizeId);
            probe->center = data.GetFloat3(record.centerId);
        }
    }
}

void RSceneNodeTree::CreateEmptyNodes() {
    int index = 0;
    for (const SceneTransformItem& record : sceneData->emptys) {
        TreeNode& node = *emptys.emplace_back(Blocks().Make<TreeNode>(Format("empty_{0}", index++), true));
        node.GetTransform().SetParent(root, true);
        UpdateNodeTransform(node, record);
        node.GetGameObject().SetActive(true);
    }
}

void RSceneNodeTree::CreateRotateComs() {
    for (const SceneRotateThisItem& record : sceneData->rotateThiss) {
        auto rotate = std::make_unique<RSceneRotateThis>(*this, sceneBatchDraw, GetLinkNode(record.linkId));
        rotate->ReadData(*sceneData, record);
        nodeComs.push_back(std::move(rotate));
    }
}

void RSceneNodeTree::UpdateParentAndChilds() {
    for (const auto& [linkId, node] : linkNodes) {
        node->parent = nullptr;
        node->childs.clear();
    }
    for (const auto& [linkId, node] : linkNodes) {
        TreeNode* parent = GetLinkNode(parentLinkIdDic[linkId]);
        if (!parent) continue;
        // A parent at or below the node would close a cycle: the node stays a root.
        bool isCycle = false;
        for (const TreeNode* above = parent; above && !isCycle; above = above->parent) isCycle = above == node;
        if (isCycle) continue;
        node->parent = parent;
        parent->childs.push_back(node);
    }
}

void RSceneNodeTree::Update() {
    for (const std::unique_ptr<RSceneNodeCom>& com : nodeComs) com->Update();
}

void RSceneNodeTree::ReleaseRenderers() {
    for (const std::unique_ptr<RSceneNodeCom>& com : nodeComs) com->ForgetRenderers();
    // As they were taken, each material's references go back at once.
    BeginMaterialCount();
    // Taken once, as the pools that the loop grows could be the list itself, as far as the compiler knows.
    const std::span<NodePtr<RSceneRendererNode>> nodes = rendererNodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
        RSceneRendererNode::PrefetchAhead(nodes, i);
        NodePtr<RSceneRendererNode>& node = nodes[i];
        const bool hadCollider = std::exchange(node->hasCollider, false);
        node->sceneIndex = -1;
        node->Release();
        CountMaterial(std::exchange(node->sharedMaterialId, 0), i);
        auto& pool = hadCollider             ? pools.rendererColliderNodePools
                     : node->HasHostObject() ? pools.rendererReserveGoNodePools
                                             : pools.rendererNodePools;
        pool.push_back(std::move(node));
    }
    // In the order in which their last renderers went, so that those that nobody else holds are given up in the order
    // that one renderer at a time would give them up.
    std::ranges::sort(heldMaterialIds, {}, [&](int id) { return heldMaterials[static_cast<size_t>(id)].lastRenderer; });
    for (const int id : heldMaterialIds)
        MaterialDatas::ReleaseSharedMaterial(id, heldMaterials[static_cast<size_t>(id)].references);
    EndMaterialCount();
    // The lists keep their room for the next scene.
    rendererNodes.clear();
    materialsGiven.clear();
}

void RSceneNodeTree::Release() {
    linkNodeDic.clear();
    parentLinkIdDic.clear();
    linkNodes.clear();
    ReleaseRenderers();
    const auto pushBack = [](auto& list, auto& pool) {
        for (auto& node : list) {
            node->GetGameObject().SetActive(false);
            pool.push_back(std::move(node));
        }
        list.clear();
    };
    pushBack(effectNodes, pools.effectNodePools);
    pushBack(cameraNodes, pools.cameraNodePools);
    pushBack(lightNodes, pools.lightNodePools);
    pushBack(reflectionProbeNodes, pools.reflectionProbeNodePools);
    emptys.clear();
    for (const std::unique_ptr<RSceneNodeCom>& com : nodeComs) com->Release();
    nodeComs.clear();
    sceneData = nullptr;
    sceneBatchDraw = nullptr;
    root = nullptr;
}

void RSceneNodeTree::OnGameStop() {
    pools = {};
}

RSceneNodeTree::PoolCounts RSceneNodeTree::GetPoolCounts() {
    const auto size = [](const auto& pool) { return static_cast<int>(pool.size()); };
    return {size(pools.rendererNodePools),         size(pools.rendererReserveGoNodePools),
            size(pools.rendererColliderNodePools), size(pools.effectNodePools),
            size(pools.cameraNodePools),           size(pools.lightNodePools),
            size(pools.reflectionProbeNodePools)};
}

TreeNode* RSceneNodeTree::GetLinkNode(int linkId) const {
    const auto found = linkNodeDic.find(linkId);
    return found != linkNodeDic.end() ? found->second : nullptr;
}

CameraNode* RSceneNodeTree::GetMinimapCameraNode() const {
    const auto found = std::ranges::find_if(cameraNodes, [](const auto& node) { return node->minimapCamera; });
    return found != cameraNodes.end() ? found->get() : nullptr;
}

host::Component* RSceneNodeTree::GetMinimapCamera() const {
    const CameraNode* node = GetMinimapCameraNode();
    return node ? node->minimapCamera : nullptr;
}

host::Light* RSceneNodeTree::GetHeroLight() const {
    return lightNodes.empty() ? nullptr : lightNodes.front()->light;
}

void RSceneNodeTree::SetNodeIsActive(TreeNode* node, bool isActive) {
    std::vector<TreeNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        TreeNode* next = stack.back();
        stack.pop_back();
        if (auto* renderer = dynamic_cast<RSceneRendererNode*>(next)) {
            renderer->SetNodeActive(isActive);
        } else {
            next->GetGameObject().SetActive(isActive);
        }
        stack.insert(stack.end(), next->childs.rbegin(), next->childs.rend());
    }
}

void RSceneNodeTree::GetRendererNodesInChildren(std::vector<RSceneRendererNode*>& list, TreeNode* node,
                                                bool isIncludeSelf) const {
    list.clear();
    std::vector<TreeNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        TreeNode* next = stack.back();
        stack.pop_back();
        auto* renderer = dynamic_cast<RSceneRendererNode*>(next);
        if (renderer && (isIncludeSelf || next != node)) list.push_back(renderer);
        stack.insert(stack.end(), next->childs.rbegin(), next->childs.rend());
    }
}

Vector2 RSceneNodeTree::TransformWorldToMinimapUV(Vector3 position) const {
    const CameraNode* node = GetMinimapCameraNode();
    if (!node || !node->camera || node->minimapTextureWidth == 0) return {};
    float yaw = node->minimapSnapEulerAnglesY;
    if (yaw == 0) yaw = NormalizedYaw(node->GetTransform().GetRotation().GetEulerAngles().y);
    const float aspect = static_cast<float>(node->minimapTextureHeight) / static_cast<float>(node->minimapTextureWidth);
    return WorldToMinimapUV(position, node->GetTransform().GetPosition(), node->camera->GetOrthographicSize(), aspect,
                            yaw);
}

Vector3 RSceneNodeTree::TransformMinimapUVToWorld(Vector2 uv) const {
    const CameraNode* node = GetMinimapCameraNode();
    if (!node || !node->camera || node->minimapTextureWidth == 0 || node->minimapTextureHeight == 0) return {};
    float yaw = node->minimapSnapEulerAnglesY;
    if (yaw == 0) yaw = NormalizedYaw(node->GetTransform().GetRotation().GetEulerAngles().y);
    const float aspect = static_cast<float>(node->minimapTextureHeight) / static_cast<float>(node->minimapTextureWidth);
    return MinimapUVToWorld(uv, node->GetTransform().GetPosition(), node->camera->GetOrthographicSize(), aspect, yaw);
}

}  // namespace skiff
