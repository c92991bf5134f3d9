#include "host/math/quaternion.h"
#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"

namespace skiff::pack {
namespace {

void WriteTransform(UiRecord& record) {
    record.Float3Id("position");
    const auto [x, y, z] = record.source["eulerAngles"].Floats<3>({});
    const Quaternion rotation = Quaternion::Euler(x, y, z);
    record.out.UShort(record.pools.Float4Id({rotation.x, rotation.y, rotation.z, rotation.w}));
    record.Float3Id("scale", {1, 1, 1});
}

void WriteRectTransform(UiRecord& record) {
    constexpr Float2 kCenter{0.5f, 0.5f};
    const bool isStretched = record.source["stretch"].Bool(false);
    record.Floats<2>("anchoredPosition", {});
    record.out.Float(0);  // A z that the runtime does not apply: depth is the Transform's.
    record.Float2Id("anchorMin", isStretched ? Float2{0, 0} : kCenter);
    record.Float2Id("anchorMax", isStretched ? Float2{1, 1} : kCenter);
    record.Float2Id("sizeDelta", isStretched ? Float2{0, 0} : Float2{100, 100});
    record.Float2Id("pivot", kCenter);
}

void WriteNameTable(UiRecord& record) {
    const std::vector<Source> entries = record.source["entries"].Members();
    record.out.Short(std::ssize(entries));
    for (const Source& entry : entries) record.out.Int(record.pools.StringId(entry.Key()));
    for (const Source& entry : entries) record.out.Short(record.LinkId(entry));
}

constexpr UiKind kKinds[] = {
    {ComType::Transform, WriteTransform},
    {ComType::RectTransform, WriteRectTransform},
    {ComType::CanvasRenderer},
    {ComType::NameTable, WriteNameTable},
    {ComType::NodePrefabList},
};

}  // namespace

std::span<const UiKind> TreeKinds() {
    return kKinds;
}

}  // namespace skiff::pack
