#pragma once

#include <climits>
#include <span>
#include <vector>

#include "host/base/handle.h"
#include "host/base/ref.h"
#include "host/math/rect.h"
#include "host/math/vector.h"
#include "object/com.h"
#include "ui/canvas/override_order.h"

namespace skiff {

namespace host {
class GameObject;
class Transform;
}  // namespace host

class RGUICanvas;
class RGUIGameObjecAttach;
class RGUIRenderer;

/// Shows 3D content (actors, effects, objects that scripts add later) inside a view, between the view's canvases. Every
/// renderer below its node and below the added objects is taken over while it is enabled: put on the UI 3D layers, its
/// own material pushed into the transparent queue (the UI camera draws only that range), clipped to the parent's mask
/// when clipping is on, hidden under a full-screen view, and given sorting orders that slot it into its canvas group.
/// A renderer that leaves gets its layer, queue and visibility back.
///
/// The group manager gives the model a base order within its group's window (`SetOverrideOrder`), which becomes a
/// logic order per renderer; the canvas manager then gives it a running offset each frame (`SetRenderOrderOffset`),
/// from which the renderers' sorting orders follow. Renderers and attachments are held by handle: one that goes back
/// to its pool leaves the map and is given nothing back. It has no record; scripts set it up.
class RGUIUI3DModel final : public RGUICom, public IRGUIOverrideOrder {
public:
    static constexpr ComType kComType = ComType::UI3DModel;
    /// Effect renderers are ordered after every other renderer of the model.
    static constexpr int kEffectOrderOffset = 60000;
    /// Offsets this far below the last one reuse its result.
    static constexpr int kReuseOffsetRange = 50;
    /// Orders that one model may span.
    static constexpr int kMaxOrderSpan = 3000;
    static constexpr int kTransparentQueue = 3000;

    struct RendererItem {
        Handle<RGUIRenderer> renderer;
        int order = 0;
        int logicSortingOrder = 0;
    };

    void Release() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;
    void OnRender() override;
    int GetLogicSortingOrder() override { return logicSortingOrder; }
    int SetRenderOrderOffset(int orderOffset) override;
    int GetRenderIndex() override { return renderIndex; }
    void SetRenderIndex(int index) override { renderIndex = index; }
    void OnRenderUpdate() override;

    // The group's view of it.
    host::GameObject* GetTarget() const override;
    RGUINode* GetRGUINode() const override { return node; }
    RGUICanvasScaler* GetCanvasScalerInParent() const override;
    /// `orderInterval` is not used: the cap is `maxOrder - 1`.
    int SetOverrideOrder(int order, int orderInterval, int maxOrder) override;

    void OnAddGameobject(host::GameObject* object);
    void OnRemoveGameObject(host::GameObject* object);
    void SetIsSupportClip(bool value);
    /// `rect` is in world space, as masks keep it; it clips only when `validRect` and the group canvas has a camera.
    void SetClipRect(const Rect& rect, bool validRect);
    void ResumeMaterialsKeywordsAndRenderQueue(RGUIRenderer& renderer);

    // For tests and the inspector.
    const RendererItem* FindItem(const RGUIRenderer* renderer) const;
    int GetRendererCount() const { return static_cast<int>(renderOrignalOrderDic.size()); }
    int GetTrackedAttachmentCount() const { return static_cast<int>(gameObjectAttaches.size()); }
    const Vector4& GetClipRect() const { return curClipRect; }
    bool IsAttachmentsHidden() const { return isNeedCalcGoAttachRenderering; }

    struct InspectorInfo {
        int overrideSortingOrder = 0;
        bool isSupportClip = false;
        int logicSortingOrder = 0;
        int lastInOrderOffset = 0;
        int lastDeltaOrder = 0;
        int renderIndex = 0;
        /// In the order the model took its renderers over.
        std::span<const RendererItem> renderOrignalOrderDic;
    };
    void GetInspectorInfo(InspectorInfo& info) const {
        info.overrideSortingOrder = overrideSortingOrder;
        info.isSupportClip = isSupportClip;
        info.logicSortingOrder = logicSortingOrder;
        info.lastInOrderOffset = lastInOrderOffset;
        info.lastDeltaOrder = lastDeltaOrder;
        info.renderIndex = renderIndex;
        info.renderOrignalOrderDic = renderOrignalOrderDic;
    }

private:
    void Reset();
    void Clear();
    void ResetRootCanvas();
    void LeaveGroup();
    void RefreshRendersInGameObject(host::GameObject* object);
    void RefreshAttachObjectInGameObject(host::GameObject* object);
    void TakeOver(RGUIRenderer& renderer);
    void RefreshMaterial(RGUIRenderer& renderer);
    void GiveBack(RGUIRenderer& renderer);
    void RefreshClearZDepth();
    void TryUpdateClipRect();
    void CheckAttacheObject();
    void CheckCanvasOrder();
    bool IsSortingOrderError() const;
    void TryRemoveInvalidRenders();
    void TryRemoveInvalidGameObjectAttach();
    void SetFullScreenCulling(bool isCulling);

    int overrideSortingOrder = 0;
    Ref<host::Transform> rootCanvasTransform;
    Handle<RGUINode> groupCanvasNode;
    std::vector<RendererItem> renderOrignalOrderDic;
    struct AttachItem {
        Handle<RGUIGameObjecAttach> attach;
        int childCount = 0;
    };
    std::vector<AttachItem> gameObjectAttaches;
    float lastCheckChildTime = 0;
    bool isGray = false;
    bool isSupportClip = false;
    Vector4 curClipRect;
    bool isNeedCalcGoAttachRenderering = true;
    Handle<RGUICanvas> clearZDepthCanvas;
    float lastCheckTime = 0;
    Handle<RGUICanvas> groupCanvas;
    int logicSortingOrder = 0;
    int lastInOrderOffset = INT_MIN;
    int lastDeltaOrder = 0;
    int renderIndex = 0;
    bool isFullScreenCulling = false;
    bool isFullScreenCullingDirty = false;
    bool isInGroup = false;
    // Scratch, kept so that a warm frame allocates nothing.
    std::vector<RendererItem*> sortedItems;
};

}  // namespace skiff
