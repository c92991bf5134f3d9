/*
 * Lets 3D models, effects and loaded attachments draw among UI elements. On enable, the model
 * joins the order group of the canvas scaler above it and takes over each renderer below its node:
 * layer, transparent queue, clipping and starting sort order. The starting orders live in
 * renderOrignalOrderDic, from which SetOverrideOrder deals logical orders and SetRenderOrderOffset
 * then spreads them onto the renderers. Updates pick up attachments that finish loading, drop
 * renderers that moved away and rejoin the group when the order is off. Clear hands everything
 * back, so it has to run before the list is forgotten.
 */
#include "world/actors/ui3d_model.h"

#include <algorithm>

#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/gfx/graphics.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "platform/bridge.h"
#include "render/components/renderer.h"
#include "render/objects/material_object.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/canvas_scaler.h"
#include "world/actors/actor_anim_controller.h"
#include "world/actors/attach/game_object_attach.h"
#include "world/effects/shader_post_effect.h"
#include "world/effects/srp_effect.h"

namespace skiff {
namespace {

using PostEffect = RGUIShaderPostEffect;

/// How often loading attachments are looked at, and the group's order checked, in seconds.
constexpr float kAttachCheckSeconds = 0.1f;
constexpr float kCanvasCheckSeconds = 0.7f;
/// A clip rectangle this close to zero is none.
constexpr float kNoClip = 1e-10f;
// Looked up by name below the group canvas node in RefreshClearZDepth; a canvas without such a
// node simply gets no depth clearing.
constexpr std::string_view kClearZDepthName = "UIClearZDepth";

/// The first active effect on an attachment's node or below it.
RGUISRPEffect* EffectAtOrBelow(const RGUIGameObjecAttach* attach) {
    const RGUINode* at = attach ? attach->GetNode() : nullptr;
    if (!at) return nullptr;
    return static_cast<RGUISRPEffect*>(at->GetComInChildrenNodes(ComType::SRPEffect, true, false, true));
}

const WebGLBridge::Layers& Layers() {
    return WebGLBridge::GameLayers;
}

// Trails and particle systems go to the UI3DEffect layer in TakeOver, other renderers to UI3D.
bool IsEffectLayerKind(const RGUIRenderer& renderer) {
    return renderer.comType == ComType::TrailRenderer || renderer.comType == ComType::ParticleSystem;
}

// Writes the layer twice, to the batch data and to the host object, so that the two agree. The
// rest of the code reads only the batch copy, for instance to spot UI3DTerrain. A renderer without
// a host object gets the batch copy alone.
void SetLayer(RGUIRenderer& renderer, int layer) {
    renderer.batchData.SetLayer(layer);
    if (host::GameObject* object = renderer.GetGameObject()) object->SetLayer(layer);
}

/// The nearest model on the node or above it; inactive ones count when asked.
const RGUICom* NearestModel(const RGUINode* node, bool includeInactive) {
    return node ? node->GetComInParentNodes(ComType::UI3DModel, true, includeInactive) : nullptr;
}

}  // namespace

// The group's view of it.

host::GameObject* RGUIUI3DModel::GetTarget() const {
    return node ? GetGameObject() : nullptr;
}

RGUICanvasScaler* RGUIUI3DModel::GetCanvasScalerInParent() const {
    if (!node) return nullptr;
    return dynamic_cast<RGUICanvasScaler*>(node->GetComInParentNodes(ComType::CanvasScaler, true, true));
}

// Can be called any number of times: the exchange clears isInGroup first, so the group is told
// just once per join. Clear, Release and OnDestroyInNodeTree rely on this when they run one after
// another.
void RGUIUI3DModel::LeaveGroup() {
    if (std::exchange(isInGroup, false)) RGUIOverrideOrderGroupMgr::Instance().RemoveFromGroup(this);
}

// Rejoins from scratch: the old group is left first, then the scaler above is looked up again.
// Without a scaler all three canvas fields stay null and the model is in no group. The renderers
// keep their recorded orders, so callers that want new ones dealt mark the group dirty afterwards.
void RGUIUI3DModel::ResetRootCanvas() {
    LeaveGroup();
    groupCanvas = nullptr;
    groupCanvasNode = nullptr;
    rootCanvasTransform = nullptr;
    RGUICanvasScaler* scaler = GetCanvasScalerInParent();
    if (!scaler) return;
    groupCanvas = RGUIOverrideOrderGroupMgr::Instance().AddToGroup(this);
    // The group may give no canvas; isInGroup then stays false, and later calls neither mark the
    // group dirty nor leave it.
    isInGroup = groupCanvas.Get() != nullptr;
    RGUINode* scalerNode = scaler->GetNode();
    RGUICanvas* scalerCanvas = scalerNode->GetCanvas();
    groupCanvasNode = scalerCanvas ? scalerCanvas->GetNode() : nullptr;
    rootCanvasTransform = scalerNode->GetGameObject()->GetTransform();
}

// Deals logical orders to the taken-over renderers in the sequence of their recorded orders. The
// result is how much of the group's range was used: 0 for an empty model, which also keeps its old
// logicSortingOrder.
int RGUIUI3DModel::SetOverrideOrder(int order, int /*orderInterval*/, int maxOrder) {
    // Holds pointers into renderOrignalOrderDic, which adding or erasing an item can leave
    // dangling. It is therefore filled anew on every call and not used after it.
    sortedItems.clear();
    for (RendererItem& item : renderOrignalOrderDic) sortedItems.push_back(&item);
    if (sortedItems.empty()) return 0;
    std::ranges::sort(sortedItems, {}, &RendererItem::order);

    // An order of its own is not held under the group's window.
    const bool isOverride = overrideSortingOrder > 0;
    // maxOrder itself is excluded. With order 500 and maxOrder 500, the cap is 499 and dealing
    // starts at 499.
    const int cap = WrapSub(maxOrder, 1);
    const int before = logicSortingOrder;
    int incOrder =
        override_orders::Deal<RendererItem>(sortedItems, isOverride ? overrideSortingOrder : std::min(order, cap),
                                            isOverride ? kIntMax : cap, 0, std::nullopt, logicSortingOrder);
    // An order of its own takes nothing from the group's range, so the caller is told 0 whatever
    // was dealt.
    if (isOverride) incOrder = 0;
    // The next offset is applied in full.
    lastInOrderOffset = INT_MIN;
    RefreshClearZDepth();
    // The manager's list is sorted again only when this model's order really changed.
    if (logicSortingOrder != before) RGUICanvasManager::SortModelEffectRenderer();
    return incOrder;
}

// Puts the depth-clearing canvas on the last order of the group's range. With a group canvas at
// 200 and an interval of 100 it gets 299, the highest order that IsSortingOrderError still
// accepts.
void RGUIUI3DModel::RefreshClearZDepth() {
    RGUINode* group = groupCanvasNode.Get();
    RGUICanvas* canvas = groupCanvas.Get();
    if (!group || !canvas) return;
    RGUINode* clear = group->FindChildNodeByName(kClearZDepthName, false);
    if (!clear) return;
    // Activated before its canvas is set up; the lookup by name finds the node whether or not it
    // was active.
    clear->GetGameObject()->SetActive(true);
    clearZDepthCanvas = clear->GetCom<RGUICanvas>();
    if (RGUICanvas* clearCanvas = clearZDepthCanvas.Get()) {
        clearCanvas->SetOverrideSorting(true);
        clearCanvas->SetSortingOrder(canvas->GetSortingOrder() +
                                     RGUIOverrideOrderGroupMgr::Instance().GetGroupCanvasOrderInterval() - 1);
    }
}

// Spreads the dealt orders onto the renderers from orderOffset on and returns the width used. An
// offset close enough to the last applied one changes nothing and returns the remembered width.
// SetOverrideOrder resets that memory to INT_MIN, so new orders do reach the renderers.
int RGUIUI3DModel::SetRenderOrderOffset(int orderOffset) {
    if (override_orders::IsInWindow(orderOffset, lastInOrderOffset, kReuseOffsetRange)) return lastDeltaOrder;
    // The offset is not remembered here, since nothing received it; renderers that arrive later
    // must not count as already placed.
    if (renderOrignalOrderDic.empty()) return 0;
    // A handle can outlive its host renderer, so both are checked; null tells Spread that there is
    // nothing to write to.
    const auto rendererOf = [](const RendererItem& item) -> RGUIRenderer* {
        RGUIRenderer* renderer = item.renderer.Get();
        return renderer && !renderer->CheckRendererIsNull() ? renderer : nullptr;
    };
    // A spread that is too wide is reported only on the inside network and outside prefab
    // verifying; elsewhere it goes unlogged.
    const auto onWide = [](int sortingOrder, int most, int least, int logicOrder) {
        if (!SystemInfos::GetIsInsideNetWork() || WebGLProfiles::IsPrefabVertifying()) return;
        WebGLLogs::LogError(WebGLLogType::Error_One, Format("UI渲染异常，sortingOrder超过最大值{0}/{1}/{2}/{3}",
                                                            sortingOrder, most, least, logicOrder));
    };
    lastDeltaOrder = override_orders::Spread(renderOrignalOrderDic, orderOffset, kMaxOrderSpan, rendererOf, onWide);
    lastInOrderOffset = orderOffset;
    return lastDeltaOrder;
}

void RGUIUI3DModel::OnRenderUpdate() {
    const bool isCulling = RGUICanvasManager::IsGlobalCulling();
    // The dirty flag covers renderers taken over since the last pass: the global state may be
    // unchanged while they have not been told of it yet.
    if (isCulling == isFullScreenCulling && !isFullScreenCullingDirty) return;
    SetFullScreenCulling(isCulling);
}

// Switches drawing under the FullScreenCulling reason only, the same one that GiveBack and
// TryRemoveInvalidRenders lift when a renderer leaves.
void RGUIUI3DModel::SetFullScreenCulling(bool isCulling) {
    isFullScreenCulling = isCulling;
    isFullScreenCullingDirty = false;
    for (const RendererItem& item : renderOrignalOrderDic) {
        RGUIRenderer* renderer = item.renderer.Get();
        if (renderer && !renderer->CheckRendererIsNull())
            renderer->SetForceRenderingOff(isCulling, RGUIRenderer::RenderingReason::FullScreenCulling);
    }
}

// Renderers and attachments taken over.

const RGUIUI3DModel::RendererItem* RGUIUI3DModel::FindItem(const RGUIRenderer* renderer) const {
    for (const RendererItem& item : renderOrignalOrderDic) {
        if (item.renderer.Get() == renderer) return &item;
    }
    return nullptr;
}

// Makes a renderer's material fit the UI camera and the current clip rectangle. It can be repeated
// at will: SetClipRect runs it again for each renderer whenever the rectangle changes. Terrain
// renderers keep their material as it is.
void RGUIUI3DModel::RefreshMaterial(RGUIRenderer& renderer) {
    const RMaterial* shared = renderer.GetSharedMaterial();
    if (!shared || renderer.batchData.GetLayer() == Layers().UI3DTerrain) return;
    if (shared->GetRenderQueue() < kTransparentQueue) {
        renderer.GetMaterial()->SetRenderQueue(kTransparentQueue);
        // The clone is drawn only once it is put to use: the UI camera draws the transparent range alone.
        renderer.EnsureUseClonedMaterial();
    }
    // The limit is held against a squared length, so 1e-10 stands for a rectangle vector about
    // 1e-5 long. A cleared rectangle switches the effect off instead of clipping everything away.
    if (isSupportClip && SqrMagnitude(curClipRect) >= kNoClip) {
        PostEffect::EnablePostEffect(&renderer, PostEffect::PostEffectType::ClipRect);
        PostEffect::SetClipRect(&renderer, curClipRect);
    } else {
        PostEffect::DisablePostEffect(&renderer);
    }
}

// Safe to repeat for a renderer already in the list: layer and material are refreshed, but no
// second item is added.
void RGUIUI3DModel::TakeOver(RGUIRenderer& renderer) {
    if (renderer.batchData.GetLayer() != Layers().UI3DTerrain)
        SetLayer(renderer, IsEffectLayerKind(renderer) ? Layers().UI3DEffect : Layers().UI3D);
    if (!FindItem(&renderer)) {
        // Read only at the first takeover. Later the sorting order may be one that this model
        // applied, and recording it again would add offset upon offset.
        const int order = renderer.GetSortingOrder() + (renderer.IsEffectRenderer() ? kEffectOrderOffset : 0);
        renderOrignalOrderDic.push_back({&renderer, order, 0});
        isFullScreenCullingDirty = true;
    }
    RefreshMaterial(renderer);
}

// Only the render queue is put back, and only on a clone. When the used material is the source
// itself, its queue is already the right one and the shared material is not touched.
void RGUIUI3DModel::ResumeMaterialsKeywordsAndRenderQueue(RGUIRenderer& renderer) {
    const RMaterial* source = renderer.GetOrignalSharedMaterial();
    RMaterial* used = renderer.GetSharedMaterial();
    if (source && used && used != source) used->SetRenderQueue(source->GetRenderQueue());
}

// Undoes TakeOver: clipping, queue and culling are lifted, and the layer becomes Default, whatever
// it was before. It does not touch renderOrignalOrderDic; callers erase or clear the item
// themselves.
void RGUIUI3DModel::GiveBack(RGUIRenderer& renderer) {
    if (renderer.batchData.GetLayer() != Layers().UI3DTerrain) SetLayer(renderer, Layers().Default);
    PostEffect::DisablePostEffect(&renderer);
    ResumeMaterialsKeywordsAndRenderQueue(renderer);
    renderer.SetForceRenderingOff(false, RGUIRenderer::RenderingReason::FullScreenCulling);
}

void RGUIUI3DModel::RefreshRendersInGameObject(host::GameObject* object) {
    const RGUINode* root = RGUINodeTree::GetNodeInGo(object);
    if (!root) return;
    std::vector<RGUIRenderer*> renderers;
    root->GetRenderersInChildrenNodes(renderers, true, true);
    for (RGUIRenderer* renderer : renderers) TakeOver(*renderer);
}

// Holds back all attachments below the object, known ones included, until OnUpdate sees the
// model's own renderers drawing. Raising isNeedCalcGoAttachRenderering is what makes OnUpdate look
// for that moment.
void RGUIUI3DModel::RefreshAttachObjectInGameObject(host::GameObject* object) {
    const RGUINode* root = RGUINodeTree::GetNodeInGo(object);
    if (!root) return;
    isNeedCalcGoAttachRenderering = true;
    std::vector<RGUIGameObjecAttach*> attaches;
    root->GetComsInChildrenNodes(ComType::GameObjectAttach, attaches, true, true, true);
    for (RGUIGameObjecAttach* attach : attaches) {
        // It makes no instance while it is forced off.
        attach->SetIsForceRenderingOff(true);
        const bool isKnown = std::ranges::any_of(gameObjectAttaches,
                                                 [&](const AttachItem& item) { return item.attach.Get() == attach; });
        if (!isKnown) {
            gameObjectAttaches.push_back(
                {attach, static_cast<int>(attach->GetGameObject()->GetTransform()->GetChildCount())});
        }
    }
}

// For an object put under the model after it was enabled. Renderers are taken over before the
// group is marked dirty, so that the next deal includes them.
void RGUIUI3DModel::OnAddGameobject(host::GameObject* object) {
    if (!object) return;
    RefreshRendersInGameObject(object);
    RefreshAttachObjectInGameObject(object);
    if (isInGroup) RGUIOverrideOrderGroupMgr::Instance().SetGroupCanvasDirty(this);
    const RGUIEntity* entity = RGUIEntity::Of(object);
    if (auto* controller = entity ? entity->GetCom<RGUIActorAnimController>() : nullptr) controller->SetIsInUI(true);
    if (auto* effect = entity ? entity->GetCom<RGUISRPEffect>() : nullptr) effect->DisableOptimizeInUI();
}

// Call it while the object's nodes are still in the tree, as its renderers are found through them.
// A renderer this model never took over is skipped and keeps its layer and material.
void RGUIUI3DModel::OnRemoveGameObject(host::GameObject* object) {
    const RGUINode* root = object ? RGUINodeTree::GetNodeInGo(object) : nullptr;
    if (!root) return;
    std::vector<RGUIRenderer*> renderers;
    root->GetRenderersInChildrenNodes(renderers, true, true);
    for (RGUIRenderer* renderer : renderers) {
        const auto found = std::ranges::find_if(
            renderOrignalOrderDic, [&](const RendererItem& item) { return item.renderer.Get() == renderer; });
        if (found == renderOrignalOrderDic.end()) continue;
        renderOrignalOrderDic.erase(found);
        GiveBack(*renderer);
    }
    std::vector<RGUIGameObjecAttach*> attaches;
    root->GetComsInChildrenNodes(ComType::GameObjectAttach, attaches, true, true, true);
    std::erase_if(gameObjectAttaches, [&](const AttachItem& item) {
        // Items whose attachment is already gone are swept out along with those of the removed
        // object.
        return !item.attach || std::ranges::find(attaches, item.attach.Get()) != attaches.end();
    });
    if (auto* controller = root->GetEntity() ? root->GetEntity()->GetCom<RGUIActorAnimController>() : nullptr)
        controller->SetIsInUI(false);
    if (auto* effect = root->GetEntity() ? root->GetEntity()->GetCom<RGUISRPEffect>() : nullptr)
        effect->ResumeOptimizeInUI();
}

void RGUIUI3DModel::SetIsSupportClip(bool value) {
    isSupportClip = value;
}

// Turns a world-space rectangle into screen pixels and refreshes the materials if it changed. An
// invalid rectangle or a missing camera puts the clip back to its default value, which ends the
// clipping.
void RGUIUI3DModel::SetClipRect(const Rect& rect, bool validRect) {
    if (!rootCanvasTransform || !isSupportClip) return;
    Vector4 clip;
    RGUICanvas* canvas = groupCanvas.Get();
    const host::Camera* camera = canvas ? canvas->GetCamera() : nullptr;
    if (validRect && camera) {
        // Masks keep their rectangles in world space; a device whose texture rows start at the top counts the
        // shader's screen rows from the top too.
        const float depth = rootCanvasTransform->GetLocalPosition().z;
        const Vector3 low = camera->WorldToScreenPoint({rect.x, rect.y, depth});
        const Vector3 high = camera->WorldToScreenPoint({rect.GetXMax(), rect.GetYMax(), depth});
        clip = {low.x, low.y, high.x, high.y};
        if (host::Graphics::GetCaps().uvStartsAtTop) {
            const auto height = static_cast<float>(camera->GetPixelHeight());
            // Flipping swaps the two edges, so that y stays the smaller one. With a height of
            // 1000, low.y 200 and high.y 700, clip.y becomes 300 and clip.w 800.
            clip.y = height - high.y;
            clip.w = height - low.y;
        }
    }
    // This runs from every OnRender, so a change shorter than about 1e-5 ends here and spares the
    // pass over all materials.
    if (SqrMagnitude(clip - curClipRect) < kNoClip) return;
    curClipRect = clip;
    for (const RendererItem& item : renderOrignalOrderDic) {
        if (RGUIRenderer* renderer = item.renderer.Get()) RefreshMaterial(*renderer);
    }
}

// The clip comes from the parent node, not the model's own; a model at the top of a tree keeps the
// clip it has.
void RGUIUI3DModel::TryUpdateClipRect() {
    if (!isSupportClip || !node) return;
    const RGUINode* parent = node->parent;
    if (!parent) return;
    SetClipRect(parent->clipRect, parent->HasFlag(RGUINodeFlag::UseRectMas2DClipRect));
}

// The frame.

void RGUIUI3DModel::OnUpdate() {
    if (isNeedCalcGoAttachRenderering && !gameObjectAttaches.empty()) {
        // One plain renderer that is still forced off holds all attachments back, while effects
        // and dead renderers are not waited for. A model with no renderers counts as showing, so
        // its attachments are released at once.
        const bool isShowing = std::ranges::all_of(renderOrignalOrderDic, [](const RendererItem& item) {
            const RGUIRenderer* renderer = item.renderer.Get();
            return !renderer || renderer->CheckRendererIsNull() || renderer->IsEffectRenderer() ||
                   !renderer->GetForceRenderingOff();
        });
        if (isShowing) {
            isNeedCalcGoAttachRenderering = false;
            for (const AttachItem& item : gameObjectAttaches) {
                if (RGUIGameObjecAttach* attach = item.attach.Get()) attach->SetIsForceRenderingOff(false);
            }
        }
    }
    // Loading attachments are looked at by the game clock; the group's order by the frame's real time.
    if (host::Time::GetTime() - lastCheckChildTime >= kAttachCheckSeconds) CheckAttacheObject();
}

// Moves finished attachments from the waiting list to the renderer list, then prunes both lists.
// The check time is stamped only while attachments wait; with none, the pruning runs on every
// update and CheckCanvasOrder keeps its own pace.
void RGUIUI3DModel::CheckAttacheObject() {
    if (!gameObjectAttaches.empty()) {
        lastCheckChildTime = host::Time::GetTime();
        for (std::size_t i = 0; i < gameObjectAttaches.size();) {
            RGUIGameObjecAttach* attach = gameObjectAttaches[i].attach.Get();
            if (!attach || !attach->IsLoadComplete()) {
                ++i;
                continue;
            }
            // The next item moves into slot i, so the index stays where it is. The attachment
            // pointer was taken before the erase and is still used below.
            gameObjectAttaches.erase(gameObjectAttaches.begin() + static_cast<std::ptrdiff_t>(i));
            if (RGUISRPEffect* effect = EffectAtOrBelow(attach)) effect->DisableOptimizeInUI();
            RefreshRendersInGameObject(attach->GetGameObject());
        }
        // While instances arrive the group deals its orders again at every check, and they are applied in full.
        if (isInGroup) RGUIOverrideOrderGroupMgr::Instance().SetGroupCanvasDirty(this);
    }
    TryRemoveInvalidRenders();
    TryRemoveInvalidGameObjectAttach();
    CheckCanvasOrder();
}

// Drops renderers that are gone or no longer under this model. The owner is the nearest model, so
// in nested models a renderer belongs to the inner one. Inactive models count as owners, or a
// renderer under a switched-off model would be given back as ownerless.
void RGUIUI3DModel::TryRemoveInvalidRenders() {
    std::erase_if(renderOrignalOrderDic, [&](const RendererItem& item) {
        RGUIRenderer* renderer = item.renderer.Get();
        if (!renderer || renderer->CheckRendererIsNull() || !renderer->GetNode()) return true;
        // Terrain renderers stay in the list wherever they hang, as long as they exist and have a
        // node.
        if (renderer->batchData.GetLayer() == Layers().UI3DTerrain) return false;
        const RGUICom* owner = NearestModel(renderer->GetNode(), true);
        if (owner == this) return false;
        // Nobody's any more: it gets its layer and material back. Another model's: it only leaves.
        if (!owner) {
            GiveBack(*renderer);
        } else {
            renderer->SetForceRenderingOff(false, RGUIRenderer::RenderingReason::FullScreenCulling);
        }
        return true;
    });
}

void RGUIUI3DModel::TryRemoveInvalidGameObjectAttach() {
    std::erase_if(gameObjectAttaches, [&](const AttachItem& item) {
        const RGUIGameObjecAttach* attach = item.attach.Get();
        return !attach || NearestModel(attach->GetNode(), false) != this;
    });
}

// Tells whether the model's canvas has left its place in the group. The range runs from the group
// canvas's order over one interval: with 200 and 100, orders 200 to 299 are right and 300 is not.
// An order of its own is exempt from the range, but not from the root canvas check.
bool RGUIUI3DModel::IsSortingOrderError() const {
    const RGUICanvas* canvas = groupCanvas.Get();
    if (!canvas || !node) return true;
    RGUICanvas* own = node->GetCanvas();
    if (!own || own->GetRootCanvas() != canvas) return true;
    if (overrideSortingOrder > 0) return false;
    const int interval = RGUIOverrideOrderGroupMgr::Instance().GetGroupCanvasOrderInterval();
    const int order = own->GetSortingOrder();
    return order < canvas->GetSortingOrder() || order > canvas->GetSortingOrder() + interval - 1;
}

void RGUIUI3DModel::CheckCanvasOrder() {
    const float now = SRPTime::GetFrameTime();
    if (now - lastCheckTime < kCanvasCheckSeconds) return;
    lastCheckTime = now;
    // A node without a canvas is passed over: IsSortingOrderError reports it as wrong each time,
    // and the model would leave and rejoin at every check.
    if (node && node->GetCanvas() && IsSortingOrderError()) ResetRootCanvas();
}

// A move in the tree or a change of activity can put the model under another canvas, so either
// flag makes it rejoin and asks for a new deal. A disabled model only leaves, and its node is not
// read in that branch.
void RGUIUI3DModel::OnRender() {
    if (!IsActiveAndEnabled()) {
        LeaveGroup();
        groupCanvasNode = nullptr;
    } else if (node->HasFlag(RGUINodeFlag::ParentTransformPathChange) ||
               node->HasFlag(RGUINodeFlag::ActiveStateChange)) {
        ResetRootCanvas();
        if (isInGroup) RGUIOverrideOrderGroupMgr::Instance().SetGroupCanvasDirty(this);
    }
    TryUpdateClipRect();
}

// Its life.

void RGUIUI3DModel::OnAwakeInNodeTree() {
    // The flag has to go before the node is marked dirty on the next line, or the mark could be
    // ignored.
    node->ClearFlag(RGUINodeFlag::IgnoreDirty);
    RGUINodeTree::SetDirty(node);
}

// Clear comes first, so that takeover starts from an empty list. The canvas is found before the
// last step, because isInGroup decides whether there is a group to mark dirty.
void RGUIUI3DModel::Reset() {
    Clear();
    ResetRootCanvas();
    RefreshRendersInGameObject(GetGameObject());
    RefreshAttachObjectInGameObject(GetGameObject());
    if (isInGroup) RGUIOverrideOrderGroupMgr::Instance().SetGroupCanvasDirty(this);
}

// Gives back what the model holds and leaves the group, but keeps the settings:
// overrideSortingOrder and isSupportClip survive a disable and enable.
void RGUIUI3DModel::Clear() {
    // Renderers that now belong to another model must leave the list before the loop below, which
    // would otherwise put them on the Default layer while that model uses them.
    TryRemoveInvalidRenders();
    TryRemoveInvalidGameObjectAttach();
    for (const AttachItem& item : gameObjectAttaches) {
        if (RGUISRPEffect* effect = EffectAtOrBelow(item.attach.Get())) effect->ResumeOptimizeInUI();
    }
    gameObjectAttaches.clear();
    for (const RendererItem& item : renderOrignalOrderDic) {
        RGUIRenderer* renderer = item.renderer.Get();
        if (renderer && !renderer->CheckRendererIsNull()) GiveBack(*renderer);
    }
    renderOrignalOrderDic.clear();
    LeaveGroup();
    groupCanvas = nullptr;
    groupCanvasNode = nullptr;
    rootCanvasTransform = nullptr;
    lastCheckChildTime = 0;
    isGray = false;
    curClipRect = {};
}

// Registration follows Reset, so the first update and the canvas manager meet a model whose
// renderers are already listed.
void RGUIUI3DModel::OnEnableInNodeTree() {
    Reset();
    RGUIRunners::AddUpdate(this);
    RGUICanvasManager::AddModelEffectRenderer(this);
}

void RGUIUI3DModel::OnDisableInNodeTree() {
    Clear();
    RGUIRunners::RemoveUpdate(this);
    RGUICanvasManager::RemoveModelEffectRenderer(this);
}

void RGUIUI3DModel::OnDestroyInNodeTree() {
    Clear();
    LeaveGroup();
}

// Returns the fields to a clean start for the object's next use, settings included. It merely
// forgets the renderers: layers and materials are restored by Clear, which disabling and
// destroying run.
void RGUIUI3DModel::Release() {
    RGUIRunners::RemoveUpdate(this);
    RGUICanvasManager::RemoveModelEffectRenderer(this);
    LeaveGroup();
    overrideSortingOrder = 0;
    rootCanvasTransform = nullptr;
    groupCanvasNode = nullptr;
    renderOrignalOrderDic.clear();
    gameObjectAttaches.clear();
    lastCheckChildTime = 0;
    isGray = false;
    isSupportClip = false;
    curClipRect = {};
    isNeedCalcGoAttachRenderering = true;
    clearZDepthCanvas = nullptr;
    lastCheckTime = 0;
    groupCanvas = nullptr;
    logicSortingOrder = 0;
    // No offset counts as applied yet, so the first one given after reuse reaches the renderers.
    lastInOrderOffset = INT_MIN;
    lastDeltaOrder = 0;
    renderIndex = 0;
    isFullScreenCulling = false;
    isFullScreenCullingDirty = false;
}

}  // namespace skiff
