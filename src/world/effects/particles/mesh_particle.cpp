#include "world/effects/particles/mesh_particle.h"

#include <cmath>
#include <limits>

#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "render/batch/renderers.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/materials/property_blocks.h"
#include "ui/canvas/property_id.h"
#include "world/effects/particles/shader_ids.h"
#include "world/effects/shader_post_effect.h"

namespace skiff {
namespace {

/// A rotation is rewritten only when it turned by more than this: the dot product of two unit quaternions.
constexpr float kSameRotationDot = 0.999999f;
/// Colours this close, squared, are the same colour.
constexpr float kSameColorSqrDistance = 1e-10f;
/// Differs from every colour a particle is given, so the first one is always sent.
constexpr Color kUnsentColor{0.00001f, 0, 0, 1};
constexpr int kMeshParticleBit = 1 << ToUnderlying(RendererVisibles::RenderingReason::MeshParticle);

Handle<RGUINode>& RootNode() {
    static Handle<RGUINode> root;
    return root;
}

bool Differs(Vector3 a, Vector3 b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

bool Differs(Vector4 a, Vector4 b) {
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

float SqrDistance(Color a, Color b) {
    const float r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b, al = a.a - b.a;
    return r * r + g * g + bl * bl + al * al;
}

/// A sheet cell or uv0 value that no particle has, so that the first real one is sent.
Vector4 Unsent() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan, nan, nan};
}

}  // namespace

RGUIMulMeshParticle::RGUIMulMeshParticle() {
    CreateGameObject();
}

RGUINode* RGUIMulMeshParticle::GetNode() const {
    return go.Get();
}

RGUIMeshRenderer* RGUIMulMeshParticle::GetMeshRenderer() const {
    return meshRenderer.Get();
}

host::Transform* RGUIMulMeshParticle::MulMeshRoot() {
    Handle<RGUINode>& root = RootNode();
    if (!root) {
        root = RGUIGameObjects::CreateTransformNode("MulMeshRoot", nullptr);
        host::Transform* transform = root->GetGameObject()->GetTransform();
        transform->SetPositionAndRotation({}, Quaternion::Identity());
        transform->SetLocalScale(SCALE_ONE);
        root->GetGameObject()->MakePersistent();
    }
    return root->GetGameObject()->GetTransform();
}

void RGUIMulMeshParticle::DestoryMulMeshRoot() {
    if (RGUINode* root = std::exchange(RootNode(), {}).Get()) RGUIGameObjects::Destroy(root->GetGameObject());
}

void RGUIMulMeshParticle::CreateGameObject() {
    RGUINode* node = RGUIGameObjects::CreateMeshRendererNode("MeshParticle", MulMeshRoot());
    go = node;
    transform = node->GetGameObject()->GetTransform();
    // Binding places and scales the node but leaves its rotation, which the first particle writes only when it differs
    // from the cached one: the cache starts from what the node holds, which a node from the pool, or one made again
    // after a game stop, does not share with the object's last node.
    quaternion = transform->GetLocalRotation();
    meshFilter = node->GetCom<RGUIMeshFilter>();
    meshRenderer = node->GetCom<RGUIMeshRenderer>();
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) {
        renderer->SetShadowCastingMode(host::ShadowCastingMode::Off);
        renderer->SetReceiveShadows(false);
        renderer->SetLightProbeUsage(host::LightProbeUsage::Off);
        renderer->SetReflectionProbeUsage(host::ReflectionProbeUsage::Off);
    }
    // A fresh block holds nothing: values at rest are left to the material, and the first colour always goes out.
    blockSheetData = {};
    blockUV0_ZW = {};
    blockVertColor = kUnsentColor;
}

void RGUIMulMeshParticle::ResetBlockCache() {
    blockSheetData = Unsent();
    blockUV0_ZW = Unsent();
    blockVertColor = kUnsentColor;
}

void RGUIMulMeshParticle::Init(RGUIMeshRenderer* srcMeshRenderer, int32_t layer, uint32_t renderingLayerMask,
                               int32_t forceRendererOffFlag, RMesh* mesh, int32_t sortingOrder) {
    if (!go || !meshRenderer) CreateGameObject();
    worldPos = MAX_POS;
    scale = SCALE_ONE;
    if (RGUIMeshFilter* filter = meshFilter.Get()) filter->SetSharedMesh(mesh);
    transform->SetLocalScale(SCALE_ONE);
    transform->SetPosition(MAX_POS);

    RGUIMeshRenderer& renderer = *meshRenderer;
    renderer.SetSortingOrder(sortingOrder);
    renderer.SetSharedMaterial(srcMeshRenderer ? srcMeshRenderer->GetSharedMaterial() : nullptr);
    renderer.SetIsEnabled(true);
    SetLayer(layer);
    renderer.SetForceRenderingOffFlag(forceRendererOffFlag & ~kMeshParticleBit);
    renderer.SetRenderingLayerMask(renderingLayerMask);

    // Tools and logs then name the system that owns the object.
    RGUIEntity* entity = go->GetEntity();
    const RGUIEntity* source = srcMeshRenderer && srcMeshRenderer->node ? srcMeshRenderer->node->GetEntity() : nullptr;
    if (entity && source) {
        entity->rguiData = source->rguiData;
        entity->treeInfo = source->treeInfo;
        entity->goName = source->goName;
    }
    forceUpdateBlock = true;
    RBatchRenderers::OnEnableInNodeTree(renderer);
}

void RGUIMulMeshParticle::SetParticleData(Vector3 posWS, Quaternion quaternionWS, Vector3 scaleWS, Color vertColor,
                                          Vector4 sheetData, Vector4 uv0_ZW) {
    // The root is the identity, so the local pose is the world pose, exactly.
    if (Differs(scaleWS, scale)) {
        transform->SetLocalScale(scaleWS);
        scale = scaleWS;
    }
    if (Dot(quaternion.ToVector4(), quaternionWS.ToVector4()) <= kSameRotationDot) {
        transform->SetLocalRotation(quaternionWS);
        quaternion = quaternionWS;
    }
    if (Differs(posWS, worldPos)) {
        transform->SetLocalPosition(posWS);
        worldPos = posWS;
    }
    RGUIMeshRenderer* renderer = meshRenderer.Get();
    if (!renderer || (!renderer->IsVisible() && !forceUpdateBlock)) return;

    const GPUParticleShaderID& ids = GPUParticleShaderID::Get();
    if (Differs(sheetData, blockSheetData)) {
        RGUIMaterialPropertyBlocks::SetPropertyBlockVector(renderer, ids.uvAnimationSheetID, sheetData, true);
        blockSheetData = sheetData;
    }
    if (Differs(uv0_ZW, blockUV0_ZW)) {
        RGUIMaterialPropertyBlocks::SetPropertyBlockVector(renderer, ids.uv0_ZWID, uv0_ZW, true);
        blockUV0_ZW = uv0_ZW;
    }
    if (SqrDistance(vertColor, blockVertColor) >= kSameColorSqrDistance) {
        RGUIMaterialPropertyBlocks::SetPropertyBlockColor(renderer, ids.vertColorID, vertColor, true);
        blockVertColor = vertColor;
    }
    forceUpdateBlock = false;
}

void RGUIMulMeshParticle::SetMeshRendererEnable(bool value) {
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) renderer->SetIsEnabled(value, true);
}

void RGUIMulMeshParticle::SetLayer(int32_t layer) {
    if (RGUINode* node = go.Get()) node->GetGameObject()->SetLayer(layer);
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) renderer->batchData.SetLayer(layer);
}

void RGUIMulMeshParticle::SetRenderingLayerMask(uint32_t renderingLayerMask) {
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) renderer->SetRenderingLayerMask(renderingLayerMask);
}

void RGUIMulMeshParticle::SetForceRenderingOffFlag(int32_t forceRendererOffFlag) {
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) renderer->SetForceRenderingOffFlag(forceRendererOffFlag);
}

void RGUIMulMeshParticle::SetSortingOrder(int32_t sortingOrder) {
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) renderer->SetSortingOrder(sortingOrder);
}

void RGUIMulMeshParticle::SetIsKeywordCombined(bool isKeywordCombined) {
    if (RGUIMeshRenderer* renderer = meshRenderer.Get()) renderer->batchData.isKeywordCombined = isKeywordCombined;
}

void RGUIMulMeshParticle::SetPostEffectType(int32_t postType) {
    RGUIMaterialPropertyBlocks::SetPropertyBlockInt(meshRenderer.Get(), RGUIShaderPostEffect::GetIDs().postEffectTypeID,
                                                    postType);
    hasUIBlock = true;
}

void RGUIMulMeshParticle::SetClipRect(Vector4 clipRect) {
    RGUIMaterialPropertyBlocks::SetPropertyBlockVector(meshRenderer.Get(), RGUIPropertyID::UIClipRect, clipRect);
    hasUIBlock = true;
}

void RGUIMulMeshParticle::Clear() {
    blockVertColor = kUnsentColor;
    RGUIMeshRenderer* renderer = meshRenderer.Get();
    if (!renderer) return;
    if (std::exchange(hasUIBlock, false)) {
        // The whole block goes, so every value must be sent again.
        RGUIMaterialPropertyBlocks::ClearPropertyBlock(renderer);
        ResetBlockCache();
    }
    if (RGUIMeshFilter* filter = meshFilter.Get()) filter->SetSharedMesh(nullptr);
    renderer->SetSharedMaterial(nullptr);
    renderer->SetForceRenderingOff(true, RendererVisibles::RenderingReason::MeshParticle);
    RBatchRenderers::OnDisableInNodeTree(*renderer);
    if (RGUIEntity* entity = go ? go->GetEntity() : nullptr) {
        // A pooled object keeps no file alive.
        entity->rguiData = nullptr;
        entity->treeInfo = nullptr;
        entity->goName = "MeshParticle";
    }
}

}  // namespace skiff
