/*
 * Declares which canvas, scaling, masking and screen-adapting kinds can be packed, and with which
 * record writers. CanvasKinds returns the table.
 */
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_scaler.h"
#include "ui/canvas/mask.h"
#include "ui/canvas/override_order.h"
#include "ui/canvas/rect_mask.h"
#include "ui/widgets/screen/adapters.h"

namespace skiff::pack {
namespace {

// SafeAreaAdpater, GraphicRaycaster, UIGrey and EventTriggerListener have no writer, so they pack
// as a kind and an enabled flag with record -1.
constexpr UiKind kKinds[] = {
    {ComType::Canvas, WriteFields<CanvasItem>},
    {ComType::CanvasGroup, WriteFields<CanvasGroupItem>},
    {ComType::CanvasScaler, WriteFields<CanvasScalerItem>},
    {ComType::ResolutionAdapter, WriteFields<RGUIResolutionAdapter::Item>},
    {ComType::ResolutionImageAdapter, WriteFields<RGUIResolutionImageAdapter::Item>},
    {ComType::SafeAreaAdpater},
    {ComType::RectMask2D, WriteFields<RectMask2DItem>},
    {ComType::Mask, WriteFields<Masktem>},
    {ComType::UIOverrideOrder, WriteFields<RGUIOverrideOrderItem>},
    {ComType::GraphicRaycaster},
    {ComType::UIGrey},
    {ComType::EventTriggerListener},
};

}  // namespace

std::span<const UiKind> CanvasKinds() {
    return kKinds;
}

}  // namespace skiff::pack
