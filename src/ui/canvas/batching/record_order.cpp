#include "ui/canvas/batching/record_order.h"

#include "object/entity.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_renderer.h"

namespace skiff {
namespace {

struct ScrollRectRendererItem {
    RGUICanvasRenderer* renderer;
    InstructionType instructionType;
};

/// One item of a list: its range of `entries`, and how many of those are attached.
struct ScrollRectItem {
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t iterationIndex = 0;
};

// Scratch for one list.
std::vector<ScrollRectRendererItem> entries;
std::vector<ScrollRectItem> scrollRectItems;

bool IsSameTree(const RGUIEntity& a, const RGUIEntity& b) {
    return a.GetRguiDataId() == b.GetRguiDataId() && a.GetTreeId() == b.GetTreeId();
}

bool IsSameElement(const RGUINode& a, const RGUINode& b) {
    return IsSameTree(*a.GetEntity(), *b.GetEntity()) && a.GetEntity()->linkId == b.GetEntity()->linkId;
}

/// 1 when the children are the items, 2 when they are rows of items, and 0 when they are no list.
int GetScrollRectItemDimension(const RGUINode& container) {
    if (container.canvasRenderer) return 0;
    const RGUINode* first = nullptr;
    int count = 0;
    bool drawsItself = false;
    for (const RGUINode* child = container.firstChild; child; child = child->nextBrother) {
        if (!child->IsActive() || !(child->canvasRenderer || child->firstChild)) continue;
        if (!first) first = child;
        if (!IsSameElement(*first, *child)) return 0;
        drawsItself |= child->canvasRenderer != nullptr;
        ++count;
    }
    if (count < 2) return 0;
    // A row with a graphic of its own has to be an item, or that graphic would be left out.
    const RGUIEntity* inner = first->firstChild && !drawsItself ? first->firstChild->GetEntity() : nullptr;
    return inner && inner->GetTreeId() >= 0 && inner->GetRguiDataId() >= 0 && !IsSameTree(*inner, *first->GetEntity())
               ? 2
               : 1;
}

/// False at a nested canvas that needs its place in the order.
bool AddScrollRectRenderersToList(RGUINode& node, const RGUICanvas& toAdd) {
    if (!node.IsActive()) return true;
    if (const RGUICanvas* canvas = node.GetCanvas(); canvas != &toAdd) {
        const RGUICom* order = node.GetCom(ComType::UIOverrideOrder);
        return (canvas && canvas->GetOverrideSorting()) || (order && order->isEnabled);
    }
    RGUICanvasRenderer* renderer =
        node.canvasRenderer && node.canvasRenderer->isEnabled ? node.canvasRenderer : nullptr;
    if (renderer) entries.push_back({renderer, InstructionType::PushInstruction});
    for (RGUINode* child = node.firstChild; child; child = child->nextBrother) {
        if (!AddScrollRectRenderersToList(*child, toAdd)) return false;
    }
    if (renderer && renderer->GetHasPopInstruction()) entries.push_back({renderer, InstructionType::PopInstruction});
    return true;
}

/// Each child of the container is an item; one that draws nothing is left out.
bool CollectScrollRectRenderers1(const RGUINode& container, const RGUICanvas& toAdd) {
    for (RGUINode* child = container.firstChild; child; child = child->nextBrother) {
        const std::size_t first = entries.size();
        if (!AddScrollRectRenderersToList(*child, toAdd)) return false;
        if (entries.size() > first) scrollRectItems.push_back({first, entries.size() - first});
    }
    return true;
}

bool CollectScrollRectRenderers(const RGUINode& container, const RGUICanvas& toAdd, int dimension) {
    if (dimension == 1) return CollectScrollRectRenderers1(container, toAdd);
    if (dimension != 2) return false;
    for (RGUINode* row = container.firstChild; row; row = row->nextBrother) {
        if (!CollectScrollRectRenderers1(*row, toAdd)) return false;
    }
    return true;
}

/// Attaches the item's next entries for as long as they pass the test.
template <class Test>
void AttachWhile(ScrollRectItem& item, RGUICanvas& toAdd, Test test) {
    for (; item.iterationIndex < item.count; ++item.iterationIndex) {
        const ScrollRectRendererItem& entry = entries[item.first + item.iterationIndex];
        if (!test(*entry.renderer)) return;
        entry.renderer->AttachToCanvas(toAdd, entry.instructionType);
    }
}

bool IsInjection(const RGUIRendererData* record) {
    return record->instruction.isCanvasInjectionIndex;
}

/// Stops at the first text whose material does not come again.
void SortTextRenderers(std::span<RGUIRendererData*> texts) {
    for (auto text = texts.begin(); text != texts.end(); ++text) {
        const Ref<RMaterial>& material = (*text)->instruction.material;
        const auto twin = std::find_if(text + 1, texts.end(), [&](const RGUIRendererData* other) {
            return other->instruction.material == material;
        });
        if (twin == texts.end()) return;
        std::iter_swap(text + 1, twin);
    }
}

bool AttachScrollRectItems(RGUINode& container, RGUICanvas& toAdd) {
    const int dimension = GetScrollRectItemDimension(container);
    if (!CollectScrollRectRenderers(container, toAdd, dimension)) return false;
    if (scrollRectItems.empty()) return true;

    const std::span others = std::span(scrollRectItems).subspan(1);
    for (std::size_t position = 0; position < scrollRectItems.front().count; ++position) {
        const auto [leader, instructionType] = entries[position];
        leader->AttachToCanvas(toAdd, instructionType);
        const auto matches = [leader = leader, texture = leader->GetTexture()](const RGUICanvasRenderer& renderer) {
            return IsSameElement(*renderer.node, *leader->node) || (texture && renderer.GetTexture() == texture);
        };
        // An item that has fallen behind differs from the first, and waits for the end.
        for (ScrollRectItem& item : others) {
            if (item.iterationIndex >= position) AttachWhile(item, toAdd, matches);
        }
    }
    for (ScrollRectItem& item : others) AttachWhile(item, toAdd, [](const RGUICanvasRenderer&) { return true; });
    return true;
}

}  // namespace

bool AddScrollRectRenderersToCanvas(RGUINode& container, RGUICanvas& toAdd) {
    const bool isAttached = AttachScrollRectItems(container, toAdd);
    // The scratch holds a list only while it is attached, so that no renderer is kept past its node's life.
    entries.clear();
    scrollRectItems.clear();
    return isAttached;
}

void OptimizeCanvasRenderersOrder(std::span<RGUIRendererData*> records) {
    auto firstText = std::ranges::find(records, true, &RGUIRendererData::isText);
    const auto end = std::find_if(firstText, records.end(), IsInjection);
    for (auto next = firstText; next != end; ++next) {
        if (!(*next)->isText) std::iter_swap(firstText++, next);
    }
    SortTextRenderers({firstText, end});
}

}  // namespace skiff
