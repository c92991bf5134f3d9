#include "scene/nodes/scene_node_tree.h"
#include "host/base/numeric.h"

#include <algorithm>

#include "core/scheduling/frame_time.h"
#include "host/base/format.h"
#include "host/math/quaternion.h"
#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/reflection_probe.h"
#include "host/render/renderer.h"
#include "loading/string_pool.h"
#include "object/com_kinds.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/render_engine.h"
#include "scene/nodes/renderer_node.h"
#include "scene/nodes/rotate_this.h"
#include "scene/scene_part.h"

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

/// The nodes that no scene uses, shared by every tree. They never move while pooled; a tree owns those it uses.
struct Pools {
    std::vector<std::unique_ptr<RSceneRendererNode>> rendererNodePools;
    std::vector<std::unique_ptr<RSceneRendererNode>> rendererReserveGoNodePools;
    std::vector<std::unique_ptr<RSceneRendererNode>> rendererColliderNodePools;
    std::vector<std::unique_ptr<TreeNode>> effectNodePools;
    std::vector<std::unique_ptr<CameraNode>> cameraNodePools;
    std::vector<std::unique_ptr<LightNode>> lightNodePools;
    std::vector<std::unique_ptr<ReflectionProbeNode>> reflectionProbeNodePools;
};
Pools pools;

template <class Node>
std::unique_ptr<Node> Pop(std::vector<std::unique_ptr<Node>>& pool) {
    if (pool.empty()) return nullptr;
    std::unique_ptr<Node> node = std::move(pool.back());
    pool.pop_back();
    return node;
}

/// A pooled node, or a new one under the root, which the list then owns.
template <class Node>
Node& PopOrMake(std::vector<std::unique_ptr<Node>>& pool, std::vector<std::unique_ptr<Node>>& list, RTransform& root,
                std::string_view kind, int index, std::span<const HostComponentType> types, bool isUseHostGo = true) {
    std::unique_ptr<Node> node = Pop(pool);
    if (!node) {
        node =
            std::make_unique<Node>(std::make_unique<RGameObject>(Format("{0}_{1}", kind, index), isUseHostGo, types));
        node->GetTransform().SetParent(&root, true);
    }
    return *list.emplace_back(std::move(node));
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

RSceneNodeTree::RSceneNodeTree() = default;

RSceneNodeTree::~RSceneNodeTree() {
    Release();
}

void RSceneNodeTree::Initialize(RTransform& sceneRoot, const RSceneDataRef& data, IRScenePart* batchDraw) {
    root = &sceneRoot;
    sceneData = data;
    sceneBatchDraw = batchDraw;
    CreateRendererNodes();
    CreateEffectNodes();
    CreateCameraNodes();
    CreateLightNodes();
    CreateReflectionProbeNodes();
    CreateEmptyNodes();
    CreateRotateComs();
    UpdateParentAndChilds();
}

void RSceneNodeTree::UpdateNodeTransform(TreeNode& node, const SceneTransformItem& item) {
    const RSceneData& data = *sceneData;
    const Vector4 rotation = data.GetFloat4(item.rotationId);
    node.GetTransform().SetLocalPositionAndRotation(data.GetFloat3(item.positionId),
                                                    Quaternion(rotation.x, rotation.y, rotation.z, rotation.w));
    node.GetTransform().SetLocalScale(data.GetFloat3(item.scaleId));
    node.GetGameObject().SetTag(StringPool::GetString(item.tagStrId, true));
    node.GetGameObject().SetLayer(item.layer);
    // A negative id is an object without a link: it names no node, and nobody can hang under it.
    if (item.linkId >= 0 && linkNodeDic.try_emplace(item.linkId, &node).second) {
        linkNodes.emplace_back(item.linkId, &node);
        parentLinkIdDic[item.linkId] = item.parentLinkId;
    }
}

void RSceneNodeTree::CreateRendererNodes() {
    const RSceneData& data = *sceneData;
    rendererNodes.reserve(data.renderers.size());
    for (size_t i = 0; i < data.renderers.size(); ++i) {
        const SceneRendererItem& record = data.renderers[i];
        const bool wantsCollider = record.useCollider == 1;
        RMaterial* material = MaterialDatas::GetSharedMaterial(record.materialId);
        // A renderer that neither the scene's batch draw nor a renderer component draws shows through its host one.
        const bool isNeedHostGo = record.useCollider == 1 || REngineCore::isReserveHostGo ||
                                  data.needReserveHostGoLinkidSet.contains(record.transform.linkId) ||
                                  (material && sceneBatchDraw && sceneBatchDraw->IsDrawnByMeshRenderer(*material));
        auto& pool = wantsCollider  ? pools.rendererColliderNodePools
                     : isNeedHostGo ? pools.rendererReserveGoNodePools
                                    : pools.rendererNodePools;
        RSceneRendererNode& node =
            PopOrMake(pool, rendererNodes, *root, "renderer", static_cast<int>(i), kRendererTypes, isNeedHostGo);
        node.sceneIndex = static_cast<int>(i);
        UpdateNodeTransform(node, record.transform);
        node.SetNodeActive(true);

        RMeshRenderer& renderer = node.GetMeshRenderer();
        renderer.SetLightmapIndex(record.lightmapIndex);
        renderer.SetLightmapScaleOffset(data.GetFloat4(record.lightmapScaleOffsetId));
        node.sharedMaterialId = material ? record.materialId : 0;
        renderer.SetSharedMaterial(material);
        renderer.SetReflectionProbeUsage(static_cast<host::ReflectionProbeUsage>(record.reflectionProbeUsage));
        renderer.SetRenderingLayerMask(record.renderingLayerMask);
        node.Initialize();
        node.hasCollider = wantsCollider;
        if (wantsCollider) node.CreateRGUIRMeshCollider();
    }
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
        auto node = std::make_unique<TreeNode>(std::make_unique<RGameObject>(Format("empty_{0}", index++), true));
        node->GetTransform().SetParent(root, true);
        UpdateNodeTransform(*node, record);
        node->GetGameObject().SetActive(true);
        emptys.push_back(std::move(node));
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
    for (std::unique_ptr<RSceneRendererNode>& node : std::exchange(rendererNodes, {})) {
        const bool hadCollider = std::exchange(node->hasCollider, false);
        node->sceneIndex = -1;
        node->Release();
        if (node->sharedMaterialId > 0) MaterialDatas::ReleaseSharedMaterial(std::exchange(node->sharedMaterialId, 0));
        auto& pool = hadCollider             ? pools.rendererColliderNodePools
                     : node->HasHostObject() ? pools.rendererReserveGoNodePools
                                             : pools.rendererNodePools;
        pool.push_back(std::move(node));
    }
}

void RSceneNodeTree::Release() {
    linkNodeDic.clear();
    parentLinkIdDic.clear();
    linkNodes.clear();
    ReleaseRenderers();
    const auto pushBack = [](auto& list, auto& pool) {
        for (auto& node : std::exchange(list, {})) {
            node->GetGameObject().SetActive(false);
            pool.push_back(std::move(node));
        }
    };
    pushBack(effectNodes, pools.effectNodePools);
    pushBack(cameraNodes, pools.cameraNodePools);
    pushBack(lightNodes, pools.lightNodePools);
    pushBack(reflectionProbeNodes, pools.reflectionProbeNodePools);
    emptys.clear();
    for (const std::unique_ptr<RSceneNodeCom>& com : nodeComs) com->Release();
    nodeComs.clear();
    sceneData.reset();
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
