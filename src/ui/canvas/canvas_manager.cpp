/*
 * Keeps the canvases and the models and effects in drawing order and draws them each frame.
 * WillRenderCanvases has to run before OnRenderCanvases, since it sorts both lists and updates the
 * batches that are then drawn. Adding to a list or asking for a sort only marks it, and the order
 * changes at the next sort. All state is shared in one file-level object.
 */
#include "ui/canvas/canvas_manager.h"

#include <tuple>

#include "host/loop/window.h"
#include "object/node_tree.h"
#include "ui/canvas/batching/batch_renderer.h"
#include "ui/canvas/canvas_base.h"

namespace skiff {
namespace {

/// A list whose members know their slots. One that leaves only empties its slot, until the next sort.
template <class Member>
class RenderList {
public:
    void Add(Member* member) {
        if (Holds(member)) return;
        member->SetRenderIndex(static_cast<int>(slots.size()));
        slots.push_back(member);
        needSort = true;
    }

    void Remove(Member* member) {
        // Leaving a gap keeps the other members' indexes right, and a running ForEach neither
        // skips nor repeats one.
        if (Holds(member)) slots[member->GetRenderIndex()] = nullptr;
    }

    /// An insertion sort, since little changes from one frame to the next.
    template <class Key>
    void SortIfNeeded(Key key) {
        if (!std::exchange(needSort, false)) return;
        // Gaps go first, because the keys are read through the pointers.
        std::erase(slots, nullptr);
        for (auto next = slots.begin(); next != slots.end(); ++next) {
            // Moves the next member behind those with a smaller or equal key, so equals keep their
            // order: for keys 1, 3, 2 the 2 is rotated in front of the 3.
            std::rotate(std::ranges::upper_bound(slots.begin(), next, key(*next), {}, key), next, next + 1);
        }
        for (int slot = 0; Member * member : slots) member->SetRenderIndex(slot++);
    }

    /// By index, because a call may add a member.
    template <class Visit>
    void ForEach(Visit visit) {
        for (std::size_t slot = 0; slot < slots.size(); ++slot) {
            if (slots[slot]) visit(*slots[slot]);
        }
    }

    std::vector<Member*> slots;
    bool needSort = true;

private:
    bool Holds(Member* member) const {
        // A negative index turns into a huge one and fails the bounds test. An index left from a
        // cleared list fails that or the identity test.
        const auto slot = static_cast<std::size_t>(member->GetRenderIndex());
        return slot < slots.size() && slots[slot] == member;
    }
};

struct State {
    RenderList<RenderableCanvasBase> canvasList;
    RenderList<RGUICom> modelAndEffectList;
    std::vector<const RGUIBatchRenderer*> fullScreenRendererSet;
    std::size_t fullScreenRendererDrawCount = 0;
    bool disableFullScreenRendererOptimize = false;
    Vector2Int screenSize;
};

State state;

/// World space first, overlays last.
auto CanvasKey(const RenderableCanvasBase* canvas) {
    // The mode is negated so that higher enum values come first. The node id settles ties.
    return std::tuple(-ToUnderlying(canvas->GetRenderMode()), canvas->GetSortingOrder(), canvas->GetNodeId());
}

auto ModelKey(RGUICom* model) {
    return std::tuple(model->GetLogicSortingOrder(), model->node ? model->node->nodeId : 0);
}

/// Draws the models from slot `next` on, up to and including those of this order.
void RenderModelAndEffect(int canvasOrder, std::size_t& next, CanvasPass& pass) {
    // The caller keeps next across canvases, so the walk resumes where it stopped. A model above
    // canvasOrder is left for a later call.
    const std::vector<RGUICom*>& models = state.modelAndEffectList.slots;
    for (; next < models.size(); ++next) {
        RGUICom* model = models[next];
        if (!model) continue;
        const int order = model->GetLogicSortingOrder();
        if (order > canvasOrder) return;
        const int span = model->SetRenderOrderOffset(pass.orderOffset);
        // Models of one order all start at the same offset.
        RGUICom* following = next + 1 < models.size() ? models[next + 1] : nullptr;
        // For orders 5, 5, 7 the pass advances after the second 5 and after the 7.
        if (!following || following->GetLogicSortingOrder() != order) pass.Advance(CanvasPass::kCanvasStep, span);
        model->OnRenderUpdate();
    }
}

}  // namespace

void RGUICanvasManager::OnGameStop() {
    state.canvasList.slots.clear();
    state.modelAndEffectList.slots.clear();
}

void RGUICanvasManager::WillRenderCanvases() {
    // The stored size starts at its default, so the first frame normally reports a resize as well.
    if (std::exchange(state.screenSize, host::Window::GetSize()) != host::Window::GetSize()) {
        state.canvasList.ForEach([](RenderableCanvasBase& canvas) { canvas.OnScreenResized(); });
    }
    RGUINodeTree::OnWillRenderCanvases();
    // Sorted after the UI pass: its callbacks may open a view or move an order, and this frame must draw that in place.
    state.canvasList.SortIfNeeded(CanvasKey);
    state.modelAndEffectList.SortIfNeeded(ModelKey);
    state.canvasList.ForEach([](RenderableCanvasBase& canvas) { canvas.UpdateBatches(); });
}

void RGUICanvasManager::OnRenderCanvases() {
    state.fullScreenRendererDrawCount = 0;
    RGUIBatchRenderer::ForgetLastTextures();

    CanvasPass pass;
    std::size_t nextModel = 0;
    state.canvasList.ForEach([&](RenderableCanvasBase& canvas) {
        // World space canvases draw no models first. With screen canvases at 0 and 10, models at 0
        // and 5 precede the canvas at 0 and the one at 10 respectively.
        if (canvas.GetRenderMode() != RenderMode::WorldSpace)
            RenderModelAndEffect(canvas.GetSortingOrder(), nextModel, pass);
        canvas.Render(pass);
        pass.Advance();
    });
    // Draws what lies above the last canvas, or every model if no screen canvas exists.
    RenderModelAndEffect(kIntMax, nextModel, pass);

    totalBatchCount = pass.batchCount;
    totalVertexCount = pass.vertexCount;
    totalIndexCount = pass.indexCount;
}

void RGUICanvasManager::AddCanvas(RenderableCanvasBase* canvas) {
    state.canvasList.Add(canvas);
}

void RGUICanvasManager::RemoveCanvas(RenderableCanvasBase* canvas) {
    state.canvasList.Remove(canvas);
}

// Needed after a canvas changes its mode or order, as the list does not watch its keys.
void RGUICanvasManager::SortList() {
    state.canvasList.needSort = true;
}

void RGUICanvasManager::AddModelEffectRenderer(RGUICom* model) {
    state.modelAndEffectList.Add(model);
}

void RGUICanvasManager::RemoveModelEffectRenderer(RGUICom* model) {
    state.modelAndEffectList.Remove(model);
}

void RGUICanvasManager::SortModelEffectRenderer() {
    state.modelAndEffectList.needSort = true;
}

// Duplicates are refused because IsGlobalCulling compares the size of this list with the number of
// draws.
void RGUICanvasManager::AddFullScreenRenderer(const RGUIBatchRenderer* renderer) {
    if (state.disableFullScreenRendererOptimize || std::ranges::count(state.fullScreenRendererSet, renderer) > 0)
        return;
    state.fullScreenRendererSet.push_back(renderer);
}

void RGUICanvasManager::RemoveFullScreenRenderer(const RGUIBatchRenderer* renderer) {
    std::erase(state.fullScreenRendererSet, renderer);
}

void RGUICanvasManager::OnFullRendererRendererDraw() {
    ++state.fullScreenRendererDrawCount;
}

void RGUICanvasManager::DisableFullScreenRendererOptimize() {
    state.disableFullScreenRendererOptimize = true;
}

bool RGUICanvasManager::IsGlobalCulling() {
    // With two renderers listed this holds after no draws or one, and ends at the second. With
    // none listed it is false.
    return state.fullScreenRendererDrawCount < state.fullScreenRendererSet.size();
}

}  // namespace skiff
