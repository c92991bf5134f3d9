#include "pack/package.h"
#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"
#include "ui/widgets/effects/gradient.h"
#include "ui/widgets/effects/tweener.h"

namespace skiff::pack {
namespace {

void WriteTintedCopies(UiRecord& record) {
    record.ColorId("effectColor", kBlack);
    record.Floats<2>("effectDistance", {1, -1});
    record.Bool("useGraphicAlpha", true);
}

void WriteGradient(UiRecord& record) {
    record.Enum("gradientMode", RGUIUIGradient::GradientModeEnum::GlobalFullRect);
    record.Enum("gradientDirection", RGUIUIGradient::GradientDirectionEnum::Vertical);
    record.Enum("colorMode", RGUIUIGradient::ColorModeEnum::Override);
    record.out.Int(record.pools.Float4Id(record.source["color1"].Rgba(kWhite)));
    record.out.Int(record.pools.Float4Id(record.source["color2"].Rgba(kBlack)));
}

void WriteFlippable(UiRecord& record) {
    record.Bool("horizontal", false);
    record.Bool("vertical", false);
}

void WriteTweener(UiRecord& record) {
    const std::vector<Source> items = record.source["items"].Items();
    if (items.size() > UINT8_MAX) record.source["items"].Fail("must have at most 255 entries");
    record.out.Byte(static_cast<int>(items.size()));
    for (const Source& item : items) {
        record.out.Int(record.LinkId(item["target"]));
        UiRecord fields(item, record.out, record.pools, record.package, {});
        fields.Enum("moveType", RGUITweenerItem::MoveTypeEnum::LeftToRight);
        fields.Short("distance");
        fields.Enum("ease", host::Ease::Unset);
        fields.Bool("isAlpha", false);
        fields.Enum("alphaEase", host::Ease::Unset);
        fields.Float("moveTime", 0.3f);
    }
}

void WriteRotateThis(UiRecord& record) {
    record.Floats<3>("speed", {90, 0, 0});
    record.Float("speedFactor", 1);
}

void WriteSelfRotate(UiRecord& record) {
    record.Floats<3>("speed", {});
}

void WriteRadialLayoutGroup(UiRecord& record) {
    record.Float("distance");
    record.Float("minAngle");
    record.Float("maxAngle", 360);
    record.Float("startAngle");
}

void WriteRawImageAttach(UiRecord& record) {
    const Source texture = record.source["texture"];
    const auto [bundle, asset] = texture ? SplitAssetName(texture) : Package::AssetName();
    record.out.Int(record.pools.StringId(bundle)).Int(record.pools.StringId(asset));
    record.Bool("isSyncLoad", false);
    record.Bool("isResolutionImageAdapter", false);
    record.Bool("isLimitScale", false);
}

constexpr UiKind kKinds[] = {
    {ComType::Shadow, WriteTintedCopies},
    {ComType::Outline, WriteTintedCopies},
    {ComType::UIGradient, WriteGradient},
    {ComType::UIFlippable, WriteFlippable},
    {ComType::UITweener, WriteTweener},
    {ComType::RotateThis, WriteRotateThis},
    {ComType::SelfRotate, WriteSelfRotate},
    {ComType::RotateFloatTween},
    {ComType::RadialLayoutGroup, WriteRadialLayoutGroup},
    {ComType::RawImageAttach, WriteRawImageAttach},
    {ComType::UIBlock},
};

}  // namespace

std::span<const UiKind> EffectKinds() {
    return kKinds;
}

}  // namespace skiff::pack
