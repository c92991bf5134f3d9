#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"

namespace skiff::pack {
namespace {

void WriteDropdown(UiRecord& record) {
    record.Bool("interactable", true);
    record.Link("template");
    record.Link("captionText");
    record.Link("captionImage");
    record.Link("itemText");
    record.Link("itemImage");
    record.Int("value");
    record.Float("alphaFadeSpeed", 0.15f);
    const std::vector<Source> options = record.source["options"].Items();
    record.out.Short(std::ssize(options));
    for (const Source& option : options) record.out.Int(record.pools.TextId(option.String()));
}

void WriteDropdownEx(UiRecord& record) {
    WriteDropdown(record);
    record.Links("activeWhileOpen");
    record.Links("activeWhileClosed");
}

constexpr UiKind kKinds[] = {
    {ComType::DropDown, WriteDropdown},
    {ComType::DropDownEx, WriteDropdownEx},
};

}  // namespace

std::span<const UiKind> DropdownKinds() {
    return kKinds;
}

}  // namespace skiff::pack
