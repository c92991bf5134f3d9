/*
 * Binds both dropdowns to Lua, the second as a subclass of the first with no members of its own.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "ui/widgets/controls/dropdown_ex.h"

namespace skiff {

void BindDropdowns(lua::State& state) {
    using D = RGUIDropdown;
    // Assigning `value` goes through `SetValue`, which sends the callback.
    lua::Class<D, RGUISelectable>(state, ComKinds::LuaClass<D>())
        .Method<&D::AddOptions>("AddOptions")
        .Method<&D::ClearOptions>("ClearOptions")
        .Property<&D::GetValue, &D::SetValue>("value")
        .Event<&D::onValueChanged>("onValueChanged");
    lua::Class<RGUIDropdownEx, D>(state, ComKinds::LuaClass<RGUIDropdownEx>());
}

}  // namespace skiff
