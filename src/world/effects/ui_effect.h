#pragma once

#include <unordered_map>
#include <vector>

#include "host/math/geometry.h"
#include "object/data/data_pool.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/override_order.h"

namespace skiff {

class RGUICanvas;
class RGUIRenderer;

struct UIEffectItem {
    static constexpr std::string_view kPoolName = "RGUIEffectComDataPool";
    /// The reader steps to each record's end before it checks the section's, so the last record may hold bytes past
    /// its fields.
    static constexpr bool kIsEndAtNextRecord = true;
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("isIgnoreTimeScale", isIgnoreTimeScale);
        f.Bool("needOffZTest", needOffZTest);
        f.Int("orderOffset", orderOffset);
        f.Int("overrideSortingOrder", overrideSortingOrder);
        f.Bool("maskable", maskable, true);
        f.Bool("raycastTarget", raycastTarget);
        f.Bool("maskStencilable", maskStencilable);
    }

    /// Only kept.
    bool isIgnoreTimeScale = false;
    /// The renderers draw over everything before them.
    bool needOffZTest = false;
    /// Added to every order that the renderers get in their view.
    int orderOffset = 0;
    /// When positive, the renderers' orders start here rather than where their view's group puts them.
    int overrideSortingOrder = 0;
    bool maskable = false;
    bool raycastTarget = false;
    bool maskStencilable = false;
};
using RGUIEffectComDataPool = ComDataPool<UIEffectItem>;

/// Shows an effect inside a view, between its canvases. It draws nothing itself: it takes the renderers that the scene
/// effect of its node lists onto the UI effect layer, gives them sorting orders from its view's override-order group
/// and, each frame, from the canvas manager's running offset, clips them to the rect masks above it, multiplies their
/// alpha by the canvas groups above it, can switch their depth test off, and hides them under a full-screen view.
///
/// Its renderers are held by `Handle`, so one released first drops out. What it wrote into their property blocks stays
/// until it is destroyed or released.
class RGUIEffect final : public RGUIGraphic, public IRGUIOverrideOrder {
public:
    static constexpr ComType kComType = ComType::UIEffect;
    /// Added to a renderer's own order to sort the renderers by.
    static constexpr int kOrderBase = 60000;
    /// The widest span of orders that one effect is meant to use.
    static constexpr int kMaxOrderSpan = 3000;
    /// How far below the last running offset a call may come and still get the last answer.
    static constexpr int kOffsetWindow = 50;
    /// "_ZTest" for a test that always passes.
    static constexpr float kZTestAlways = 8;

    struct RendererItem {
        void EnableMaskClipRect(const Vector4& clipRect);
        void DisableMaskClipRect();
        /// Clears the renderer's property block.
        void OnDestroy();

        Handle<RGUIRenderer> renderer;
        int orignalOrder = 0;
        /// The key of the order list.
        int order = 0;
        bool isClipRect = false;
        int logicSortingOrder = 0;
    };

    /// The clip rectangle that every effect converted last, and what it came to on the screen. One conversion serves
    /// all effects until the rectangle, the camera, the screen or the canvas depth changes.
    struct ClipRectCache {
        Rect rect{-10000, -10000, 20000, 20000};
        const host::Camera* camera = nullptr;
        Vector2Int screenSize;
        float depth = 0;
        Vector4 screenRect;
    };
    static ClipRectCache& GetClipRectCache();

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnPostWillRenderCanvases() override { UpdateAlpha(); }
    void OnRender() override;
    int GetLogicSortingOrder() override { return logicSortingOrder; }
    int SetRenderOrderOffset(int orderOffset) override;
    int GetRenderIndex() override { return renderIndex; }
    void SetRenderIndex(int index) override { renderIndex = index; }
    void OnRenderUpdate() override;

    host::GameObject* GetTarget() const override { return GetGameObject(); }
    RGUINode* GetRGUINode() const override { return node; }
    RGUICanvasScaler* GetCanvasScalerInParent() const override;
    int SetOverrideOrder(int order, int orderInterval, int maxOrder) override;
    const RGUICanvas* GetSharedOrderCanvas() const override { return GetCanvasInParent(); }

    RGUICanvas* GetCanvasInParent() const;
    static int CompareRenderer(const RendererItem& x, const RendererItem& y);
    /// Puts the renderer on the UI effect layer, for the batch renderer and the host alike.
    static void SetUILayer(RGUIRenderer* renderer);

    void SetClipRect(const Rect& clipRect, bool validRect);
    void UpdateAlpha();

    struct InspectorInfo {
        Color color;
        RMaterial* mat = nullptr;
        bool raycastTarget = false;
        bool maskable = false;
        bool maskStencilable = false;
        bool isIgnoreTimeScale = false;
        bool needOffZTest = false;
        int orderOffset = 0;
        int overrideSortingOrder = 0;
    };
    InspectorInfo GetInspectorInfo();

    // Read back by tests.
    std::span<RendererItem* const> GetSortOrderList() const { return sortOrderList; }
    std::size_t GetRendererCount() const { return renderDic.size(); }
    const RendererItem* FindItem(const RGUIRenderer* renderer) const;
    float GetCanvasGroupAlpha() const { return canvasGroupAlpha; }
    const Vector4& GetMaterialClipRect() const { return materialClipRect; }
    bool IsCliped() const { return isCliped; }

    UIEffectItem settings;

private:
    static constexpr uint64_t kNoStamp = ~uint64_t{0};
    /// What the kept groups above the node depend on, besides the node's own path.
    static uint64_t CanvasGroupListStamp();

    void LinkRenderers();
    void ResetRootCanvas();
    void LeaveGroup();
    void ResetCanvasGroupList();
    void ResumeClipMaskState();
    void TrySetZTestOff();
    void TryUpdateClipRect();
    void DestroyItems();
    template <class Visit>
    void ForEachRenderer(Visit visit) const;

    /// Pooled items, in link order; a renderer appears once.
    std::vector<RendererItem*> renderDic;
    std::vector<RendererItem*> sortOrderList;
    bool hasSortOrderList = false;
    bool isOffZTest = false;
    bool isCliped = false;
    /// The groups above the node, kept while no group has come into use and no node's activity has changed (a
    /// move of the node itself collects them again in `OnRender`). A group that goes drops out by its `Handle`.
    std::vector<Handle<RGUICom>> canvasGroupList;
    uint64_t canvasGroupListStamp = kNoStamp;
    float canvasGroupAlpha = 1;
    host::Transform* rootCanvasTransform = nullptr;
    Handle<RGUICanvas> groupCanvas;
    Vector4 materialClipRect;
    int logicSortingOrder = 0;
    int lastInOrderOffset = kIntMin;
    int lastDeltaOrder = 0;
    int renderIndex = 0;
    bool isFullScreenCulling = false;
    bool isFullScreenCullingDirty = false;
};

}  // namespace skiff
