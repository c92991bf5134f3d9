/*
 * Pairs the two dropdown component kinds with the writers of their item types and hands the pairs
 * out through DropdownKinds.
 */
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "ui/widgets/controls/dropdown.h"
#include "ui/widgets/controls/dropdown_ex.h"

namespace skiff::pack {
namespace {

constexpr UiKind kKinds[] = {
    {ComType::DropDown, WriteFields<RGUIDropdown::Item>},
    {ComType::DropDownEx, WriteFields<RGUIDropdownEx::Item>},
};

}  // namespace

std::span<const UiKind> DropdownKinds() {
    return kKinds;
}

}  // namespace skiff::pack
