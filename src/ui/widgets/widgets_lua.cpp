/*
 * Makes the widget classes usable from Lua by registering their enums, properties, methods and
 * events under the names scripts use. BindWidgets runs three local binders, for images, layouts
 * and selectables, against the same state. Inside a binder a base class is registered before the
 * classes that name it as their base, and that order should be kept. The strings are what scripts
 * depend on, so changing one breaks its callers even though the C++ still compiles.
 */
#include "assets/sprites/sprite.h"
#include "host/gfx/texture.h"
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "render/objects/texture.h"
#include "ui/widgets/controls/accordion_element.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/images/image.h"
#include "ui/widgets/images/image_attach.h"
#include "ui/widgets/images/raw_image.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/grid_layout_group.h"
#include "ui/widgets/layout/layout_element.h"

namespace skiff {
namespace {

void BindImages(lua::State& state) {
    lua::Enum<AliasAtlasType>(state, "WebGLAliasAtlas.AliasAtlasType");
    lua::Enum<RGUIImage::Type>(state, "RGUIImage.Type");
    // Scripts name the image type through the host's image class too.
    lua::Enum<RGUIImage::Type>(state, "OrvelEngine.UI.Image.Type");
    lua::Enum<RGUIImage::FillMethod>(state, "RGUIImage.FillMethod");
    // The script name comes from ComKinds by component type, while the enums above spell theirs
    // out.
    lua::Class<RGUIImage, RGUIGraphic>(state, ComKinds::LuaClass<RGUIImage>())
        .Property<&RGUIImage::GetSprite, &RGUIImage::SetSprite>("sprite")
        .Property<&RGUIImage::GetFillAmount, &RGUIImage::SetFillAmount>("fillAmount")
        .Property<&RGUIImage::GetFillMethod, &RGUIImage::SetFillMethod>("fillMethod")
        .Property<&RGUIImage::GetImageType, &RGUIImage::SetType>("type");
    lua::Class<RGUIRawImage, RGUIGraphic>(state, ComKinds::LuaClass<RGUIRawImage>())
        .Property<&RGUIRawImage::GetTexture, &RGUIRawImage::SetTexture>("texture")
        .Method<&RGUIRawImage::SetHostTexture>("SetHostTexture")
        .Method("LoadUrlImg",
                [](RGUIRawImage& self, std::optional<std::string_view> url, std::function<void(RTexture*)> complete) {
                    // A url that is not given arrives as an empty optional and goes on as empty
                    // text. The callback is moved, as the lambda owns its copy.
                    RawImageExtensions::LoadUrlImg(self, url.value_or(""), std::move(complete));
                })
        .Defaults(nullptr);
    // `.Defaults(nullptr)` directly follows each of the three load methods and none of the others,
    // so keep each pair together when adding to the chain.
    lua::Class<RGUIImageAttach, RGUICom>(state, ComKinds::LuaClass<RGUIImageAttach>())
        .Method<&RGUIImageAttach::LoadSprite>("LoadSprite")
        .Defaults(nullptr)
        .Method<&RGUIImageAttach::LoadSpriteInId>("LoadSpriteInId")
        .Defaults(nullptr)
        .Method<&RGUIImageAttach::LoadNativeSizeSpriteInId>("LoadNativeSizeSpriteInId")
        .Defaults(nullptr)
        .Method<&RGUIImageAttach::SetImageEnabled>("SetImageEnabled")
        .Method<&RGUIImageAttach::SetUseAliasType>("SetUseAliasType")
        .Method<&RGUIImageAttach::Clear>("Clear");
}

void BindLayouts(lua::State& state) {
    // RectOffset is a plain value and not a component, so scripts create it themselves through one
    // of two `New` overloads: no arguments, or four sides. Both return a shared pointer.
    lua::Class<RectOffset>(state, "OrvelEngine.RectOffset")
        .Function("New", [] { return std::make_shared<RectOffset>(); })
        .Function("New",
                  [](int left, int right, int top, int bottom) {
                      // The order is left, right, top, bottom. All four are ints, so a swapped
                      // pair would still compile.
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
    // Registered ahead of the line and grid groups, which take padding and alignment from it. The
    // preferred sizes have a getter alone, so scripts can read them but not assign them.
    lua::Class<Group, RGUICom>(state, "RGUILayoutGroup")
        .Property<&Group::GetPreferredWidth>("preferredWidth")
        .Property<&Group::GetPreferredHeight>("preferredHeight")
        .Property<&Group::SharePadding, &Group::SetPadding>("padding")
        .Property<&Group::GetChildAlignment, &Group::SetChildAlignment>("childAlignment");

    using Line = RGUIDirectionLayoutGroup;
    // Adds only what a row or column needs: one spacing, and separate control and expand switches
    // for width and height.
    lua::Class<Line, Group>(state, ComKinds::LuaClass<Line>())
        .Property<&Line::GetSpacing, &Line::SetSpacing>("spacing")
        .Property<&Line::GetChildControlWidth, &Line::SetChildControlWidth>("childControlWidth")
        .Property<&Line::GetChildControlHeight, &Line::SetChildControlHeight>("childControlHeight")
        .Property<&Line::GetChildForceExpandWidth, &Line::SetChildForceExpandWidth>("childForceExpandWidth")
        .Property<&Line::GetChildForceExpandHeight, &Line::SetChildForceExpandHeight>("childForceExpandHeight");

    using Grid = RGUIGridLayoutGroup;
    // Names the shared group as its base, not the line group, so it binds a `spacing` of its own.
    lua::Class<Grid, Group>(state, ComKinds::LuaClass<Grid>())
        .Property<&Grid::GetCellSize, &Grid::SetCellSize>("cellSize")
        .Property<&Grid::GetSpacing, &Grid::SetSpacing>("spacing")
        .Property<&Grid::GetConstraintCount, &Grid::SetConstraintCount>("constraintCount");
}

// A property setter gets just the object and the new value. This wrapper supplies the second
// argument of RGUIToggle::SetIsOn, fixed to true for each assignment from a script.
void SetIsOn(RGUIToggle& toggle, bool value) {
    toggle.SetIsOn(value, true);
}

// Fills in the second argument as SetIsOn does. The group is a pointer, and a null one is passed
// on as it is.
void SetGroup(RGUIToggle& toggle, RGUIToggleGroup* group) {
    toggle.SetToggleGroup(group, true);
}

void BindSelectables(lua::State& state) {
    // `interactable` is bound as the bare field, so assigning it does not run SetInteractable,
    // which scripts can call by name.
    lua::Class<RGUISelectable, RGUICom>(state, "DizEredor.WebGL.RGUISelectable")
        .Field<&RGUISelectable::interactable>("interactable")
        .Method<&RGUISelectable::SetInteractable>("SetInteractable")
        .Method<&RGUISelectable::Select>("Select");
    lua::Class<RGUIButton, RGUISelectable>(state, ComKinds::LuaClass<RGUIButton>())
        .Method<&RGUIButton::AddClickListener>("AddClickListener")
        .Method<&RGUIButton::SetClickListener>("SetClickListener");
    // `onValueChanged` and `AddValueChangedListener` lead to the same event member, so listeners
    // added either way share it.
    lua::Class<RGUIToggle, RGUISelectable>(state, ComKinds::LuaClass<RGUIToggle>())
        .Property<&RGUIToggle::GetIsOn, &SetIsOn>("isOn")
        .Property<&RGUIToggle::GetGroup, &SetGroup>("group")
        .Event<&RGUIToggle::onValueChanged>("onValueChanged")
        .AddListener<&RGUIToggle::onValueChanged>("AddValueChangedListener")
        .Method<&RGUIToggle::AddClickListener>("AddClickListener");
    // Has no members of its own to bind. The registration lets scripts use an accordion element
    // through what it inherits from the toggle.
    lua::Class<RGUIAccordionElement, RGUIToggle>(state, ComKinds::LuaClass<RGUIAccordionElement>());
    // `isAllowSwitchOff` has no setter and is read-only to scripts, while auto select can be set
    // but is not readable here.
    lua::Class<RGUIToggleGroup, RGUICom>(state, ComKinds::LuaClass<RGUIToggleGroup>())
        .Method<&RGUIToggleGroup::SetIsAutoSelect>("SetIsAutoSelect")
        .Property<&RGUIToggleGroup::IsAllowSwitchOff>("isAllowSwitchOff");
}

}  // namespace

// The only function here visible outside, since the binders sit in an unnamed namespace. No group
// uses a base registered by another of the three, so a new class belongs in the binder that holds
// its base.
void BindWidgets(lua::State& state) {
    BindImages(state);
    BindLayouts(state);
    BindSelectables(state);
}

}  // namespace skiff
