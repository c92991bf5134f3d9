#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"
#include "ui/canvas/canvas.h"

namespace skiff::pack {
namespace {

void WriteCanvas(UiRecord& record) {
    record.Bool("overrideSorting", false);
    record.Int("sortingOrder");
    record.Enum("additionalShaderChannels", AdditionalCanvasShaderChannels::None);
    record.Enum("renderMode", RenderMode::ScreenSpaceCamera);
    record.Link("camera");
    record.Bool("useTextOrderOptimize", false);
}

void WriteCanvasGroup(UiRecord& record) {
    record.Float("alpha", 1);
    record.Bool("interactable", true);
    record.Bool("blocksRaycasts", true);
    record.Bool("ignoreParentGroups", false);
}

void WriteCanvasScaler(UiRecord& record) {
    record.Floats<2>("referenceResolution", {720, 1280});
    record.Float("matchWidthOrHeight");
    record.Bool("isResolutionAdapter", false);
}

void WriteResolutionAdapter(UiRecord& record) {
    record.Link("canvasScaler");
}

void WriteResolutionImageAdapter(UiRecord& record) {
    record.Link("rawImage");
    record.Bool("isLimitScale", false);
}

void WriteRectMask(UiRecord& record) {
    record.out.Int(record.pools.Float4Id(record.source["padding"].Floats<4>({})));
}

void WriteMask(UiRecord& record) {
    record.Bool("showMaskGraphic", true);
}

void WriteOverrideOrder(UiRecord& record) {
    record.Int("incOrder", 1);
    record.Int("orderOffset");
    record.Int("forceOrder");
    record.Bool("isSupportClip", false);
}

constexpr UiKind kKinds[] = {
    {ComType::Canvas, WriteCanvas},
    {ComType::CanvasGroup, WriteCanvasGroup},
    {ComType::CanvasScaler, WriteCanvasScaler},
    {ComType::ResolutionAdapter, WriteResolutionAdapter},
    {ComType::ResolutionImageAdapter, WriteResolutionImageAdapter},
    {ComType::SafeAreaAdpater},
    {ComType::RectMask2D, WriteRectMask},
    {ComType::Mask, WriteMask},
    {ComType::UIOverrideOrder, WriteOverrideOrder},
    {ComType::GraphicRaycaster},
    {ComType::UIGrey},
    {ComType::EventTriggerListener},
};

}  // namespace

std::span<const UiKind> CanvasKinds() {
    return kKinds;
}

}  // namespace skiff::pack
