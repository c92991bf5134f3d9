#include "host/lua/binding.h"
#include "ui/widgets/controls/dropdown_ex.h"

namespace skiff {

void BindDropdowns(lua::State& state) {
    using D = RGUIDropdown;
    lua::Class<D, RGUISelectable>(state, "RGUIDropdown")
        .Method<&D::AddOptions>("AddOptions")
        .Method<&D::ClearOptions>("ClearOptions")
        .Property<&D::GetValue, &D::SetValue>("value")
        .Event<&D::onValueChanged>("onValueChanged");
    lua::Class<RGUIDropdownEx, D>(state, "RGUIDropdownEx");
}

}  // namespace skiff
