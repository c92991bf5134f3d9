#include "assets/sprites/sprite_pools.h"
#include "host/base/format.h"
#include "host/base/numeric.h"
#include "loading/load_types.h"
#include "pack/assets/atlas.h"
#include "pack/render/materials.h"
#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"
#include "ui/widgets/controls/accordion.h"
#include "ui/widgets/images/image.h"
#include "ui/widgets/layout/circle_layout_group.h"
#include "ui/widgets/layout/content_size_fitter.h"
#include "ui/widgets/layout/flow_layout_group.h"
#include "ui/widgets/layout/grid_layout_group.h"

namespace skiff::pack {
namespace {

// Images

void WritePaint(UiRecord& record) {
    record.ColorId("color", kWhite);
    record.out.Short(MaterialId(record.package, record.source["material"]));
}

void WriteMasking(UiRecord& record) {
    record.Bool("maskable", true);
    record.Bool("maskStencilable", true);
    record.Bool("raycastTarget", true);
}

/// Gives whether the image is on an override canvas.
bool WriteImageHead(UiRecord& record) {
    WritePaint(record);
    record.Enum("type", RGUIImage::Type::Simple);
    WriteMasking(record);
    record.Float("fillAmount", 1);
    record.Enum("fillMethod", RGUIImage::FillMethod::Radial360);
    return record.Bool("useOverrideCanvas", false);
}

void WriteDisc(UiRecord& record) {
    record.Short("segmentCount", 36);
    record.Short("fillPercent", 100);
}

void WriteImage(UiRecord& record) {
    if (WriteImageHead(record)) record.Short("overrideCanvasOrder");
    record.Bool("preserveAspect", false);
    record.Byte("fillOrigin");
    record.Bool("fillClockwise", true);
}

void WriteCircleImage(UiRecord& record) {
    const bool useOverrideCanvas = WriteImageHead(record);
    WriteDisc(record);
    if (useOverrideCanvas) record.Short("overrideCanvasOrder");
}

void WriteRawImage(UiRecord& record) {
    WritePaint(record);
    WriteMasking(record);
    record.Bool("useOverrideCanvas", false);
    record.Short("overrideCanvasOrder");
}

void WriteCircleRawImage(UiRecord& record) {
    WritePaint(record);
    WriteMasking(record);
    WriteDisc(record);
}

void WriteImageAttach(UiRecord& record) {
    const Source sprite = record.source["sprite"];
    const auto [bundle, asset] = sprite ? SplitAssetName(sprite) : Package::AssetName();
    if (sprite && !IsAtlasBundle(bundle)) sprite.Fail("an image's sprite must be in a folder named *_atlas");
    // The client would show nothing, and say nothing, for a misspelt name.
    if (sprite && !record.package.HasAsset(bundle, RGUISpriteAtlasPools::imageAtlasName))
        sprite.Fail(Format("there is no folder assets/{0} of pictures", bundle));
    if (sprite && !record.package.HasAsset(bundle, asset))
        sprite.Fail(Format("assets/{0} has no picture {1}", bundle, asset));
    // The sprites of an atlas have no extension.
    record.out.Int(record.pools.StringId(bundle)).Int(record.pools.StringId(asset.substr(0, asset.find('.'))));
    record.Enum("useAliasAtlasType", AliasAtlasType::None);
}

// Layouts

/// An int32 id of left, right, top and bottom.
void WritePaddingId(UiRecord& record) {
    record.out.Int(record.pools.Float4Id(record.source["padding"].Floats<4>({})));
}

void WriteLayoutElement(UiRecord& record) {
    record.Bool("ignoreLayout", false);
    for (const char* size :
         {"minWidth", "minHeight", "preferredWidth", "preferredHeight", "flexibleWidth", "flexibleHeight"})
        record.Float(size, -1);
}

void WriteDirectionLayoutGroup(UiRecord& record) {
    WritePaddingId(record);
    record.Float("spacing");
    record.Enum("childAlignment", TextAnchor::UpperLeft);
    // From the lowest bit up.
    constexpr std::pair<std::string_view, bool> kFlags[] = {
        {"reverseArrangement", false},   {"childControlWidth", true}, {"childControlHeight", true},
        {"childScaleWidth", false},      {"childScaleHeight", false}, {"childForceExpandWidth", true},
        {"childForceExpandHeight", true}};
    int flags = 0;
    for (int bit = 0; const auto& [field, fallback] : kFlags) flags |= record.source[field].Bool(fallback) << bit++;
    record.out.Int(flags);
    record.Bool("isVertical", false);
}

void WriteGridLayoutGroup(UiRecord& record) {
    using Grid = RGUIGridLayoutGroup;
    WritePaddingId(record);
    const Float2 cellSize = record.source["cellSize"].Floats<2>({100, 100});
    const Float2 spacing = record.source["spacing"].Floats<2>({});
    record.out.Int(record.pools.Float4Id({cellSize[0], cellSize[1], spacing[0], spacing[1]}));
    record.Enum("startCorner", Grid::Corner::UpperLeft);
    record.Enum("startAxis", Grid::Axis::Horizontal);
    record.Enum("childAlignment", TextAnchor::UpperLeft);
    record.Enum("constraint", Grid::Constraint::Flexible);
    record.Short("constraintCount", 1);
}

void WriteFlowLayoutGroup(UiRecord& record) {
    const Float2 spacing = record.source["spacing"].Floats<2>({});
    record.out.Int(record.pools.Float4Id({spacing[0], spacing[1], 0, 0}));
    record.Enum("rowAlignment", RGUIFlowLayoutGroup2::RowAnchor::Upper);
    record.Enum("childAlignment", TextAnchor::UpperLeft);
    record.Float("workingRowWidth");
    record.Float("minRowWidth");
    const std::vector<Source> indents = record.source["rowPadding"].Items();
    record.out.Short(std::ssize(indents));
    for (const Source& indent : indents) record.out.Float(indent.Float());
    for (const float side : record.source["padding"].Floats<4>({})) record.out.Int(ToInt32(side));
}

void WriteCircleLayoutGroup(UiRecord& record) {
    record.Enum("mode", RGUICircleLayoutGroup::LayoutMode::Hypodispersion);
    record.Float("radius");
    record.Float("initAngle");
    record.Bool("keepRadLen", false);
    record.Float("keepRadLenVal");
    record.Float("sectorAngle");
    record.Bool("sectorAlignCenter", false);
    record.Bool("sectorClockwise", true);
}

void WriteContentSizeFitter(UiRecord& record) {
    record.Enum("horizontalFit", RGUIContentSizeFitter::FitMode::Unconstrained);
    record.Enum("verticalFit", RGUIContentSizeFitter::FitMode::Unconstrained);
}

// Controls

/// Like `UiRecord::Links`, with a count of one byte.
void WriteFewLinks(UiRecord& record, std::string_view field) {
    const std::vector<Source> paths = record.source[field].Items();
    if (paths.size() > UINT8_MAX) record.source[field].Fail("there may be at most 255");
    record.out.Byte(std::ssize(paths));
    for (const Source& path : paths) record.out.Short(record.LinkId(path));
}

void WriteButton(UiRecord& record) {
    record.Bool("interactable", true);
}

void WriteToggleHead(UiRecord& record) {
    record.Bool("interactable", true);
    record.Bool("isOn", false);
    record.Link("graphic");
    record.Link("group");
}

void WriteToggle(UiRecord& record) {
    WriteToggleHead(record);
    record.Bool("isToggleActiveEnabled", true);
    WriteFewLinks(record, "actives");
    record.Bool("isToggleAnimatorEnabled", true);
    WriteFewLinks(record, "deactives");
    record.Link("animator");
    record.StringId("animStateName");
}

void WriteToggleGroup(UiRecord& record) {
    record.Bool("needDefaultSelectNotify", false);
    record.Bool("allowSwitchOff", false);
}

void WriteAccordion(UiRecord& record) {
    record.Enum("transition", RGUIAccordion::Transition::Instant);
    record.Float("duration", 0.3f);
}

void WriteAccordionElement(UiRecord& record) {
    WriteToggleHead(record);
    record.Link("content");
    WriteFewLinks(record, "actives");
    WriteFewLinks(record, "deactives");
}

void WriteButtonClickScale(UiRecord& record) {
    record.Float("clickUpScale", 1);
    record.Float("clickDownScale", 0.9f);
}

void WriteButtonClickSound(UiRecord& record) {
    record.StringId("audioPath");
}

void WriteClickSound(UiRecord& record) {
    record.StringId("abName");
    record.StringId("assetName");
}

constexpr UiKind kKinds[] = {
    {ComType::Image, WriteImage, ComType::ImageAttach, "sprite"},
    {ComType::CircleImage, WriteCircleImage, ComType::ImageAttach, "sprite"},
    {ComType::RawImage, WriteRawImage, ComType::RawImageAttach, "texture"},
    {ComType::CircleRawImage, WriteCircleRawImage, ComType::RawImageAttach, "texture"},
    {ComType::ImageAttach, WriteImageAttach},
    {ComType::LayoutElement, WriteLayoutElement},
    {ComType::DirectionLayoutGroup, WriteDirectionLayoutGroup},
    {ComType::GridLayoutGroup, WriteGridLayoutGroup},
    {ComType::FlowLayoutGroup2, WriteFlowLayoutGroup},
    {ComType::CircleLayoutGroup, WriteCircleLayoutGroup},
    {ComType::ContentSizeFitter, WriteContentSizeFitter},
    {ComType::Button, WriteButton},
    {ComType::Toggle, WriteToggle},
    {ComType::ToggleGroup, WriteToggleGroup},
    {ComType::Accordion, WriteAccordion},
    {ComType::AccordionElement, WriteAccordionElement},
    {ComType::ButtonClickScale, WriteButtonClickScale},
    {ComType::ButtonClickSound, WriteButtonClickSound},
    {ComType::ClickSound, WriteClickSound},
};

}  // namespace

std::span<const UiKind> WidgetKinds() {
    return kKinds;
}

}  // namespace skiff::pack
