/*
 * Ties the renderers of a scene effect into the UI. Awake wraps each listed renderer in a pooled
 * RendererItem, and the other methods work on that list. Sorting takes two steps: SetOverrideOrder
 * deals the items logical orders within the view's group, then SetRenderOrderOffset spreads real
 * orders from a running offset. Clipping, alpha and culling each remember the last value applied
 * and touch the renderers only when it changes. Enabling, or a change of the parent path, looks up
 * the canvas, masks and canvas groups again.
 */
#include "world/effects/ui_effect.h"

#include <memory>

#include "core/logs.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/gfx/graphics.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/engine_layers.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/components/renderer.h"
#include "render/objects/materials/property_blocks.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/canvas_scaler.h"
#include "world/effects/shader_post_effect.h"
#include "world/effects/srp_effect.h"

namespace skiff {
namespace {

/// Items for every effect, reused; a pointer stays valid while its effect holds it.
struct RendererItemPool {
    // Items are held through unique_ptr, so growth of the owned list moves the pointers to them
    // but not the items themselves.
    RGUIEffect::RendererItem* Get() {
        if (free.empty()) return owned.emplace_back(std::make_unique<RGUIEffect::RendererItem>()).get();
        RGUIEffect::RendererItem* item = free.back();
        free.pop_back();
        return item;
    }
    // Blanking the item drops its renderer handle and its clip flag, so the next effect to take it
    // starts fresh. The caller must not use the pointer afterwards.
    void Release(RGUIEffect::RendererItem* item) {
        *item = {};
        free.push_back(item);
    }

    std::vector<std::unique_ptr<RGUIEffect::RendererItem>> owned;
    std::vector<RGUIEffect::RendererItem*> free;
};

RendererItemPool& ItemPool() {
    static RendererItemPool pool;
    return pool;
}

// Compared with a squared length, so it stands for a distance of 1e-5 across the four rectangle
// values.
constexpr float kSameClipRectDistance = 1e-10f;

}  // namespace

// The items

void RGUIEffect::RendererItem::EnableMaskClipRect(const Vector4& clipRect) {
    // The post effect is switched on just once per clipped spell, while the rectangle is written
    // on every call. DisableMaskClipRect relies on the same flag and does nothing for an item that
    // isn't clipped.
    if (!std::exchange(isClipRect, true))
        RGUIShaderPostEffect::EnablePostEffect(renderer.Get(), RGUIShaderPostEffect::PostEffectType::ClipRect);
    RGUIShaderPostEffect::SetClipRect(renderer.Get(), clipRect);
}

void RGUIEffect::RendererItem::DisableMaskClipRect() {
    if (std::exchange(isClipRect, false)) RGUIShaderPostEffect::DisablePostEffect(renderer.Get());
}

void RGUIEffect::RendererItem::OnDestroy() {
    RGUIMaterialPropertyBlocks::ClearPropertyBlock(renderer.Get());
}

// The component

RGUIEffect::ClipRectCache& RGUIEffect::GetClipRectCache() {
    static ClipRectCache cache;
    return cache;
}

// Visits the items whose renderer is still alive; an item whose handle has emptied stays in the
// list and is passed over.
template <class Visit>
void RGUIEffect::ForEachRenderer(Visit visit) const {
    for (RendererItem* item : renderDic) {
        if (RGUIRenderer* renderer = item->renderer.Get()) visit(*item, *renderer);
    }
}

const RGUIEffect::RendererItem* RGUIEffect::FindItem(const RGUIRenderer* renderer) const {
    for (const RendererItem* item : renderDic) {
        if (item->renderer.Get() == renderer) return item;
    }
    return nullptr;
}

void RGUIEffect::DestroyItems() {
    for (RendererItem* item : renderDic) {
        // The block is cleared first, because Release blanks the handle that leads to the
        // renderer.
        item->OnDestroy();
        ItemPool().Release(item);
    }
    renderDic.clear();
}

// Returns each field to its starting value for the next use of the component. A field added to the
// class needs its reset here too, or its old value carries over.
void RGUIEffect::Release() {
    RGUIGraphic::Release();
    LeaveGroup();
    settings = {};
    DestroyItems();
    sortOrderList.clear();
    hasSortOrderList = false;
    isOffZTest = false;
    isCliped = false;
    canvasGroupList.clear();
    canvasGroupListStamp = kNoStamp;
    canvasGroupAlpha = 1;
    rootCanvasTransform = nullptr;
    logicSortingOrder = 0;
    lastInOrderOffset = kIntMin;
    lastDeltaOrder = 0;
    renderIndex = 0;
    isFullScreenCulling = false;
    isFullScreenCullingDirty = false;
    materialClipRect = {};
}

void RGUIEffect::ReadInPool(int index) {
    settings = RGUIEffectComDataPool::GetItem(*this, index);
    // These three are copied into the graphic's own fields, which GetInspectorInfo reads, so a
    // later change to settings alone doesn't reach them.
    maskable = settings.maskable;
    raycastTarget = settings.raycastTarget;
    maskStencilable = settings.maskStencilable;
}

void RGUIEffect::OnAwakeInNodeTree() {
    RGUIGraphic::OnAwakeInNodeTree();
    ResetRootCanvas();
    LinkRenderers();
}

// Runs on awake, so renderers that the scene effect lists later aren't picked up. A node without a
// scene effect leaves the list empty, and the other methods then have nothing to act on.
void RGUIEffect::LinkRenderers() {
    auto* effect = node->GetCom<RGUISRPEffect>();
    if (!effect) return;
    effect->SetAssetMaskFlag(AssetMaskFlag::UI);
    for (const RGUISRPEffect::RenderCullingItem& culling : effect->GetCullingRendererList()) {
        RGUIRenderer* renderer = culling.renderer.Get();
        if (!renderer) {
            if (SystemInfos::s_isInsideNetWork)
                Log::Error("[RGUIEffect] Awake出错，需要重新提取SRPEffect, {0}", GetGameObject()->GetName());
            continue;
        }
        // A renderer listed twice gets one item; a second would give it two places in the sorting.
        if (FindItem(renderer)) continue;
        SetUILayer(renderer);
        RendererItem* item = ItemPool().Get();
        item->renderer = renderer;
        item->orignalOrder = renderer->GetSortingOrder();
        // The base shifts all keys alike, so their relative order holds: an own order of 5 becomes
        // 60005 and -3 becomes 59997.
        item->order = WrapAdd(item->orignalOrder, kOrderBase);
        renderDic.push_back(item);
        isFullScreenCullingDirty = true;
    }
}

void RGUIEffect::OnEnableInNodeTree() {
    RGUIGraphic::OnEnableInNodeTree();
    ResumeClipMaskState();
    ResetCanvasGroupList();
    // The flag must be set before TrySetZTestOff, which does nothing without it.
    isOffZTest = settings.needOffZTest;
    TrySetZTestOff();
    isCliped = false;
    materialClipRect = {};
    // Disabling left the group and dropped the root transform, so both are found again here. Until
    // then SetClipRect returns at once.
    ResetRootCanvas();
    // This registration leads to OnPostWillRenderCanvases, and so to UpdateAlpha. The disable step
    // has to undo it and the canvas manager's one below.
    RGUIRunners::AddPostRenderCanvasesUpdate(this);
    RGUICanvasManager::AddModelEffectRenderer(this);
}

void RGUIEffect::OnDisableInNodeTree() {
    LeaveGroup();
    isCliped = false;
    materialClipRect = {};
    // Clipping is undone on the items, but the alpha and depth-test properties are left as
    // written.
    for (RendererItem* item : renderDic) item->DisableMaskClipRect();
    rootCanvasTransform = nullptr;
    isOffZTest = false;
    RGUIRunners::RemovePostRenderCanvasesUpdate(this);
    RGUICanvasManager::RemoveModelEffectRenderer(this);
}

void RGUIEffect::OnDestroyInNodeTree() {
    RGUIGraphic::OnDestroyInNodeTree();
    LeaveGroup();
    DestroyItems();
    canvasGroupList.clear();
    canvasGroupListStamp = kNoStamp;
}

void RGUIEffect::OnRender() {
    RGUIGraphic::OnRender();
    if (!IsActiveAndEnabled()) {
        LeaveGroup();
    } else if (node->HasFlag(RGUINodeFlag::ParentTransformPathChange)) {
        ResumeClipMaskState();
        ResetRootCanvas();
        RGUIOverrideOrderGroupMgr::Instance().SetGroupCanvasDirty(this);
        ResetCanvasGroupList();
        // The depth-test property stays on the renderers.
        isOffZTest = false;
        isCliped = false;
    }
    TryUpdateClipRect();
}

void RGUIEffect::LeaveGroup() {
    RGUIOverrideOrderGroupMgr::Instance().RemoveFromGroup(this);
    groupCanvas = nullptr;
}

// Leaves the old group before looking for a new one, so the effect is never kept in the group of a
// former parent. With no scaler above, it stays in no group and rootCanvasTransform stays null,
// which turns SetClipRect off.
void RGUIEffect::ResetRootCanvas() {
    LeaveGroup();
    rootCanvasTransform = nullptr;
    RGUICanvasScaler* scaler = GetCanvasScalerInParent();
    if (!scaler) return;
    RGUIOverrideOrderGroupMgr::Instance().AddToGroup(this);
    groupCanvas = scaler->GetCanvas();
    rootCanvasTransform = scaler->GetTransform();
}

RGUICanvasScaler* RGUIEffect::GetCanvasScalerInParent() const {
    return static_cast<RGUICanvasScaler*>(node->GetComInParentNodes(RGUICanvasScaler::kComType, true, true));
}

RGUICanvas* RGUIEffect::GetCanvasInParent() const {
    return node ? static_cast<RGUICanvas*>(node->GetComInParentNodes(RGUICanvas::kComType, true, true)) : nullptr;
}

// Compares instead of subtracting, because the difference of two far apart orders could overflow
// an int.
int RGUIEffect::CompareRenderer(const RendererItem& x, const RendererItem& y) {
    return x.order > y.order ? 1 : x.order < y.order ? -1 : 0;
}

void RGUIEffect::SetUILayer(RGUIRenderer* renderer) {
    if (!renderer) return;
    const int layer = RGameLayers::GetUIEffect1();
    renderer->batchData.SetLayer(layer);
    if (host::GameObject* go = renderer->GetGameObject()) go->SetLayer(layer);
}

int RGUIEffect::SetOverrideOrder(int order, int /*orderInterval*/, int maxOrder) {
    // The sorted list is built on the first call and then reused. It is built again only if it
    // came out empty and renderers have been linked since.
    if (!hasSortOrderList || (sortOrderList.empty() && !renderDic.empty())) {
        hasSortOrderList = true;
        sortOrderList = renderDic;
        // A stable sort keeps renderers with equal orders in link order, so they don't swap
        // places.
        std::ranges::stable_sort(
            sortOrderList, [](const RendererItem* x, const RendererItem* y) { return CompareRenderer(*x, *y) < 0; });
    }
    if (sortOrderList.empty()) return 0;

    const int previousLogicOrder = logicSortingOrder;
    const int cap = WrapSub(maxOrder, 1);
    // A positive override replaces the group's order, and both are held to the cap. With maxOrder
    // 100, an order of 120 starts at 99, while an override of 40 starts at 40.
    const int first = std::min(cap, settings.overrideSortingOrder >= 1 ? settings.overrideSortingOrder : order);
    int incOrder = override_orders::Deal<RendererItem>(sortOrderList, first, cap, settings.orderOffset,
                                                       sortOrderList.front()->order, logicSortingOrder);
    // An effect with a fixed start takes nothing from the group's running order, so those after it
    // are numbered as if it weren't there.
    if (settings.overrideSortingOrder > 0) incOrder = 0;
    // Forgets the last offset, so the next SetRenderOrderOffset spreads the newly dealt orders
    // instead of repeating its old answer.
    lastInOrderOffset = kIntMin;
    // The manager's list is sorted by a value that has just moved; an unchanged value skips that
    // work.
    if (logicSortingOrder != previousLogicOrder) RGUICanvasManager::SortModelEffectRenderer();
    return incOrder;
}

int RGUIEffect::SetRenderOrderOffset(int orderOffset) {
    // A small step back leaves the renderers as they are. After an offset of 200, a call with 180
    // is 20 below it, inside the window of 50, and gets the previous delta.
    if (override_orders::IsInWindow(orderOffset, lastInOrderOffset, kOffsetWindow)) return lastDeltaOrder;
    if (renderDic.empty()) return 0;
    const auto rendererOf = [](const RendererItem& item) { return item.renderer.Get(); };
    // Only reports an order that is too large; it doesn't alter it.
    const auto onWide = [](int sortingOrder, int, int, int) {
        if (SystemInfos::s_isInsideNetWork && !WebGLProfiles::IsPrefabVertifying())
            Log::Error("UI渲染异常，sortingOrder超过最大值{0}", sortingOrder);
    };
    lastDeltaOrder = override_orders::Spread(renderDic, orderOffset, kMaxOrderSpan, rendererOf, onWide);
    lastInOrderOffset = orderOffset;
    return lastDeltaOrder;
}

void RGUIEffect::OnRenderUpdate() {
    // A resize or another camera moves the clip rectangle on the screen without marking the node for the UI pass.
    if (isCliped) TryUpdateClipRect();
    const bool isGlobalCulling = RGUICanvasManager::IsGlobalCulling();
    if (isGlobalCulling == isFullScreenCulling && !isFullScreenCullingDirty) return;
    // The mark of linked renderers stays until release, so that the culling is given again at every placing.
    isFullScreenCulling = isGlobalCulling;
    ForEachRenderer([&](RendererItem&, RGUIRenderer& renderer) {
        renderer.SetForceRenderingOff(isFullScreenCulling, RendererVisibles::RenderingReason::FullScreenCulling);
    });
}

uint64_t RGUIEffect::CanvasGroupListStamp() {
    // The walk upwards stops at a node that is not in use, which only a change of activity brings about.
    return RGUICanvasGroup::GetArrivals() + RGUINode::GetActivityChanges();
}

// The stamp is taken together with the list, so UpdateAlpha needs one comparison to know whether
// the parents must be walked again.
void RGUIEffect::ResetCanvasGroupList() {
    std::vector<RGUICom*> groups;
    node->GetComsInParentNodes(RGUICanvasGroup::kComType, groups, true, true);
    canvasGroupList.assign(groups.begin(), groups.end());
    canvasGroupListStamp = CanvasGroupListStamp();
}

void RGUIEffect::UpdateAlpha() {
    if (canvasGroupListStamp != CanvasGroupListStamp()) ResetCanvasGroupList();
    float alpha = 1;
    for (const Handle<RGUICom>& entry : canvasGroupList) {
        // A group that is gone or disabled counts as 1. The type is checked before the cast below,
        // since the handles are kept as plain components.
        if (entry && entry->comType == ComType::CanvasGroup && entry->IsActiveAndEnabled())
            alpha *= static_cast<const RGUICanvasGroup*>(entry.Get())->GetAlpha();
    }
    // Groups of 0.5 and 0.8 give 0.4. The property blocks are written only when the product
    // differs from the last one, and as that starts at 1, an effect under no groups writes
    // nothing.
    if (alpha == canvasGroupAlpha) return;
    canvasGroupAlpha = alpha;
    ForEachRenderer([&](RendererItem&, RGUIRenderer& renderer) {
        RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(&renderer,
                                                          RGUIMaterialPropertyBlocks::ShaderID::alphaMultiplier, alpha);
    });
}

// Works one way: it writes the property when the flag is set, and clearing the flag doesn't
// restore the depth test.
void RGUIEffect::TrySetZTestOff() {
    if (!isOffZTest) return;
    ForEachRenderer([](RendererItem&, RGUIRenderer& renderer) {
        RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(&renderer, RGUIMaterialPropertyBlocks::ShaderID::zTest,
                                                          kZTestAlways);
    });
}

void RGUIEffect::ResumeClipMaskState() {
    if (!std::exchange(isCliped, false)) return;
    // Zeroed so that the next valid rectangle counts as changed and is sent to the items again.
    materialClipRect = {};
    for (RendererItem* item : renderDic) item->DisableMaskClipRect();
}

void RGUIEffect::TryUpdateClipRect() {
    // The rectangle comes from the parent node, so a node without a parent is unclipped.
    const RGUINode* parent = node->parent;
    if (!parent) return SetClipRect(RGUINode::kNoClipRect, false);
    SetClipRect(parent->clipRect, parent->HasFlag(RGUINodeFlag::UseRectMas2DClipRect));
}

void RGUIEffect::SetClipRect(const Rect& clipRect, bool validRect) {
    if (!rootCanvasTransform) return;
    if (validRect && groupCanvas) {
        const host::Camera* camera = groupCanvas->GetCamera();
        // Without a camera there is no way to convert, so the clipping is left as it was.
        if (!camera) return;
        // Keyed by all that the conversion reads, so that a resize or another camera or depth converts afresh.
        ClipRectCache& cache = GetClipRectCache();
        const float depth = rootCanvasTransform->GetLocalPosition().z;
        const Vector2Int screenSize{camera->GetPixelWidth(), camera->GetPixelHeight()};
        // Effects under the same mask, camera and depth share one conversion. Two masks used in
        // turn replace each other's entry, which costs another conversion but gives the right
        // result.
        if (clipRect != cache.rect || camera != cache.camera || screenSize != cache.screenSize ||
            depth != cache.depth) {
            cache.rect = clipRect;
            cache.camera = camera;
            cache.screenSize = screenSize;
            cache.depth = depth;
            const Vector3 lower = camera->WorldToScreenPoint({clipRect.x, clipRect.y, depth});
            const Vector3 upper = camera->WorldToScreenPoint({clipRect.GetXMax(), clipRect.GetYMax(), depth});
            float y1 = lower.y, y2 = upper.y;
            if (host::Graphics::GetCaps().uvStartsAtTop) {
                const auto height = static_cast<float>(screenSize.y);
                // Flipping swaps the corners' roles so that y1 stays the smaller. At a height of
                // 1080, a lower y of 100 and an upper y of 300 become 780 and 980.
                y1 = height - upper.y;
                y2 = height - lower.y;
            }
            cache.screenRect = {lower.x, y1, upper.x, y2};
        }
        isCliped = true;
        const Vector4 difference = materialClipRect - cache.screenRect;
        // The cache may have been refreshed by another effect, so each effect compares with the
        // rectangle it last applied itself and skips the property writes if they match.
        if (Dot(difference, difference) >= kSameClipRectDistance) {
            materialClipRect = cache.screenRect;
            for (RendererItem* item : renderDic) item->EnableMaskClipRect(materialClipRect);
        }
        return;
    }
    // Reached with no valid rectangle, or with one but no group canvas. Items are touched only on
    // the change from clipped to unclipped.
    if (!std::exchange(isCliped, false)) return;
    materialClipRect = {};
    for (RendererItem* item : renderDic) item->DisableMaskClipRect();
}

// The mask and raycast flags come from the graphic's live fields, the rest of the options from the
// pooled settings.
RGUIEffect::InspectorInfo RGUIEffect::GetInspectorInfo() {
    return {GetColor(),
            GetMaterial(),
            raycastTarget,
            maskable,
            maskStencilable,
            settings.isIgnoreTimeScale,
            settings.needOffZTest,
            settings.orderOffset,
            settings.overrideSortingOrder};
}

}  // namespace skiff
