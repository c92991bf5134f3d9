/*
 * Registers the padding record, the layout element, the group base and two concrete groups as
 * script classes, binding properties to their C++ getters and setters. The group base is
 * registered ahead of the two classes that name it as their parent. The element's setters report a
 * layout change, while those of the group base and the grid do not.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "ui/widgets/effects/tweens.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/grid_layout_group.h"
#include "ui/widgets/layout/layout_element.h"

namespace skiff {

void BindLayouts(lua::State& state) {
    // `New` makes the record in a shared pointer, the form in which a group takes its padding. One
    // record can thus pad several groups, and a later change to its fields reaches them.
    lua::Class<RectOffset>(state, "OrvelEngine.RectOffset")
        .Function("New", [] { return std::make_shared<RectOffset>(); })
        .Function("New",
                  [](int left, int right, int top, int bottom) {
                      // The braces fill the sides in the order in which `RectOffset` declares
                      // them.
                      return std::make_shared<RectOffset>(RectOffset{left, right, top, bottom});
                  })
        .Field<&RectOffset::left>("left")
        .Field<&RectOffset::right>("right")
        .Field<&RectOffset::top>("top")
        .Field<&RectOffset::bottom>("bottom");

    using Element = RGUILayoutElement;
    lua::Class<Element, RGUICom>(state, ComKinds::LuaClass<Element>())
        .Property<&Element::GetPreferredHeight, &Element::SetPreferredHeight>("preferredHeight")
        .Property<&Element::GetMinWidth, &Element::SetMinWidth>("minWidth")
        .Property<&Element::GetMinHeight, &Element::SetMinHeight>("minHeight");

    using Group = RGUILayoutGroup;
    // The preferred sizes have a getter alone and hold the result of the last calculate pass.
    // Reading `padding` creates the record if the group has none.
    lua::Class<Group, RGUICom>(state, "RGUILayoutGroup")
        .Property<&Group::GetPreferredWidth>("preferredWidth")
        .Property<&Group::GetPreferredHeight>("preferredHeight")
        .Property<&Group::SharePadding, &Group::SetPadding>("padding")
        .Property<&Group::GetChildAlignment, &Group::SetChildAlignment>("childAlignment");

    using Line = RGUIDirectionLayoutGroup;
    const auto readsNothing = [](Line&) { return nullptr; };
    lua::Class<Line, Group>(state, ComKinds::LuaClass<Line>())
        .Property<&Line::GetSpacing, &Line::SetSpacing>("spacing")
        // Scripts only set these switches; reading one gives nil.
        .Property("childControlWidth", readsNothing, [](Line& self, bool value) { self.SetChildControlWidth(value); })
        .Property("childControlHeight", readsNothing, [](Line& self, bool value) { self.SetChildControlHeight(value); })
        .Property("childForceExpandWidth", readsNothing,
                  [](Line& self, bool value) { self.SetChildForceExpandWidth(value); })
        .Property("childForceExpandHeight", readsNothing,
                  [](Line& self, bool value) { self.SetChildForceExpandHeight(value); });

    using Grid = RGUIGridLayoutGroup;
    // A `constraintCount` below 1 is stored as 1, so a script that writes 0 reads back 1.
    lua::Class<Grid, Group>(state, ComKinds::LuaClass<Grid>())
        .Property<&Grid::GetCellSize, &Grid::SetCellSize>("cellSize")
        .Property<&Grid::GetSpacing, &Grid::SetSpacing>("spacing")
        .Property<&Grid::GetConstraintCount, &Grid::SetConstraintCount>("constraintCount");
    // These methods come from `RGUITweens`, not from the element itself.
    lua::Class<Element, RGUICom>(state, ComKinds::LuaClass<Element>())
        .Method<&RGUITweens::DOMinSize>("DOMinSize")
        .Defaults(false)
        .Method<&RGUITweens::DOPreferredSize>("DOPreferredSize")
        .Defaults(false)
        .Method<&RGUITweens::DOFlexibleSize>("DOFlexibleSize")
        .Defaults(false);
}

}  // namespace skiff
