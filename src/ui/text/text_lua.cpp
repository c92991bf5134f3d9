/*
 * Registers plain labels, emoji labels and text meshes as Lua classes. Small adapters stand in
 * where a C++ method does not fit a script property: for a nil text, for a height that needs fresh
 * extents, and for values that are only written. Emoji labels name the plain label as their base
 * class.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "render/objects/material_object.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/text_mesh.h"
#include "ui/widgets/effects/tweens.h"

namespace skiff {
namespace {

/// Through a pooled string, so that a script can change labels every frame without allocating. Nil is the empty text.
void SetScriptText(RGUIText& self, std::optional<std::string_view> text) {
    // The call is virtual, so an emoji text handles the string in its own way.
    self.SetUnsafeText(RString::FromNative(text.value_or("")));
}

// Axis 1 is the height. Going through the layout size renews the extents from the present rect,
// where `RGUIText::GetPreferredHeight` alone would measure with those of the last layout.
float GetPreferredHeight(RGUIText& self) {
    return self.GetLayoutElementSize(1).preferredSize;
}

/// For a property that scripts only write.
template <class Com, class Value>
std::optional<Value> GetNothing(Com&) {
    // Fills the getter's place in the binding; a read yields no value.
    return std::nullopt;
}

}  // namespace

void BindText(lua::State& state) {
    lua::Class<RGUIText, RGUIGraphic>(state, ComKinds::LuaClass<RGUIText>())
        .Property<&RGUIText::GetText, &SetScriptText>("text")
        .Property<&RGUIText::GetAlignment, &RGUIText::SetAlignment>("alignment")
        .Property<&RGUIText::GetFontSize, &RGUIText::SetFontSize>("fontSize")
        .Property<&RGUIText::GetLineSpacing, &RGUIText::SetLineSpacing>("lineSpacing")
        .Property<&GetNothing<RGUIText, int>, &RGUIText::SetFont>("font")
        .Property<&GetPreferredHeight>("preferredHeight")
        .Method<&RGUITweens::DoNumberTo>("DoNumberTo")
        .Defaults(nullptr)
        .Method<&RGUITweens::DoFloatNumberTo>("DoFloatNumberTo")
        .Defaults(nullptr, nullptr);

    // `SetText` does the same as writing the `text` property, nil included.
    lua::Class<RGUIEmojiText, RGUIText>(state, ComKinds::LuaClass<RGUIEmojiText>())
        .Method("SetText", [](RGUIEmojiText& self, std::optional<std::string_view> text) { SetScriptText(self, text); })
        .Method<&RGUIEmojiText::Clear>("Clear")
        .Method<&RGUIEmojiText::ForceCalculateRect>("ForceCalculateRect")
        .Method<&RGUIEmojiText::AddClickListener>("AddClickListener")
        .Method<&RGUIEmojiText::GetMaterial>("GetMaterial")
        .Method("SetEnableSdf", [](RGUIEmojiText& self, bool value, bool check) { self.SetEnableSdf(value, check); })
        .Property<&GetNothing<RGUIEmojiText, float>, &RGUIEmojiText::SetIconScale>("IconScale")
        .Property<&GetNothing<RGUIEmojiText, float>, &RGUIEmojiText::SetWorkingRowWidth>("workingRowWidth")
        .Property<&RGUIEmojiText::GetPadding, &RGUIEmojiText::SetPadding>("Padding");

    lua::Class<RGUITextMesh, RGUICom>(state, ComKinds::LuaClass<RGUITextMesh>())
        .Property<&GetNothing<RGUITextMesh, std::string>, &RGUITextMesh::SetText>("text");
}

}  // namespace skiff
