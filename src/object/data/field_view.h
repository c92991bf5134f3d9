/*
 * Walks a record's field list and reports each field's current value to a `FieldShower`.
 * `ShowFields` copies the item and runs its `Describe` with a `RecordFieldViewer`, whose methods
 * take the arguments a field list passes but use little more than the name and the member. Most of
 * them end in `Show`, which picks the shower's call from the member's type at compile time.
 * Ranges, defaults and widths are ignored, so a value is shown even if it lies outside its field's
 * limits.
 */
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/base/enum_names.h"
#include "object/data/record_fields.h"

namespace skiff {

/// What a view does with the fields of a record as `ShowFields` walks them: one call a field, with its name in JSON
/// and its value as the component holds it now.
class FieldShower {
public:
    virtual ~FieldShower() = default;
    virtual void Bool(std::string_view name, bool value) = 0;
    /// Integers, ids and links, and the length of a list.
    virtual void Number(std::string_view name, int64_t value) = 0;
    virtual void Float(std::string_view name, float value) = 0;
    /// Vectors, colours and rotations, two to four floats.
    virtual void Floats(std::string_view name, std::span<const float> values) = 0;
    /// Names of enumerations and choices, and what has no number of its own.
    virtual void Text(std::string_view name, std::string_view text) = 0;
};

/// The third archive of a field list: hands each field's member to a `FieldShower`, in the list's order, and reads
/// and writes nothing. Fields that only steer the packing or skip bytes show nothing.
class RecordFieldViewer {
public:
    // Keeps a reference, so the shower must outlive the viewer.
    explicit RecordFieldViewer(FieldShower& shower) : shower(shower) {}

    // Plain values.
    template <class T>
    void Bool(std::string_view name, T& member, bool = false) {
        // The member's type decides the call, not the method's name: a member that is not a `bool`
        // is shown as what it is.
        Show(name, member);
    }
    void NonZero(std::string_view name, bool& member, bool = false) { shower.Bool(name, member); }
    // The two limits are not applied. A member whose enum has names is shown by name, although the
    // field list calls it a byte.
    template <class T>
    void Byte(std::string_view name, T& member, int = 0, int = UINT8_MAX) {
        Show(name, member);
    }
    template <class T>
    void Short(std::string_view name, T& member, int = 0, int = INT16_MAX) {
        Show(name, member);
    }
    template <class T>
    void UShort(std::string_view name, T& member, int = 0, int = UINT16_MAX) {
        Show(name, member);
    }
    template <class T>
    void Int(std::string_view name, T& member, int = 0) {
        Show(name, member);
    }
    template <class T>
    void TrailingInt(std::string_view name, T& member, int = 0) {
        Show(name, member);
    }
    void Float(std::string_view name, float& member, float = 0) { shower.Float(name, member); }
    // Goes straight to `ShowFloats`, past the type tests of `Show`, so the member must be plain
    // floats side by side.
    template <class T>
    void Floats(std::string_view name, T& member, const fields::FloatsOf<T>& = {}) {
        ShowFloats(name, member);
    }
    template <NamedEnum E>
    void Enum(std::string_view name, E& member, std::type_identity_t<E> = {}) {
        shower.Text(name, EnumName(member));
    }
    // The fallback plays no part here: what is shown is the value the member holds now.
    template <NamedEnum E>
    void EnumOrLast(std::string_view name, E& member, std::type_identity_t<E> fallback = {}) {
        Enum(name, member, fallback);
    }
    template <NamedEnum E>
    void EnumOrAny(std::string_view name, E& member, std::type_identity_t<E> fallback = {}) {
        Enum(name, member, fallback);
    }
    template <class T>
    void Choice(std::string_view name, T& member, std::initializer_list<std::string_view> names, int = 0) {
        // With three names, 1 shows the second and 3 shows an empty text. A negative member turns
        // into a huge unsigned number and so shows an empty text too.
        const auto position = static_cast<std::size_t>(member);
        shower.Text(name, position < names.size() ? names.begin()[position] : std::string_view());
    }
    void Bits(std::initializer_list<fields::Bit> bits) {
        // Flags that share packed storage are shown one by one, each under its own name.
        for (const fields::Bit& bit : bits) shower.Bool(bit.name, bit.member);
    }
    void Unused(int) {}
    template <class T>
    void PackOption(std::string_view, T&, const T& = {}) {}

    // Ids into the file's value pools, or the values that their members took.
    template <class T>
    void Float2Id(std::string_view name, T& member, const fields::Float2& = {}, fields::Width = fields::Width::Short) {
        // An integer member shows the id itself, while a vector member shows its floats. The same
        // holds for the other id fields that end in `Show`.
        Show(name, member);
    }
    template <class T>
    void Float3Id(std::string_view name, T& member, const fields::Float3& = {}, fields::Width = fields::Width::Short) {
        Show(name, member);
    }
    template <class T>
    void Float4Id(std::string_view name, T& member, const fields::Float4& = {}, fields::Width = fields::Width::Short) {
        Show(name, member);
    }
    template <class T>
    void ColorId(std::string_view name, T& member, const fields::Float4& = fields::kWhite,
                 fields::Width = fields::Width::Short) {
        Show(name, member);
    }
    void RgbaId(std::string_view name, Color& member, const fields::Float4& = fields::kWhite) { Show(name, member); }
    template <class T>
    void PairsId(std::string_view name, T& first, const fields::Float2&, std::string_view second, T& secondMember,
                 const fields::Float2&) {
        Show(name, first);
        // An empty second name means there is no second field to show.
        if (!second.empty()) Show(second, secondMember);
    }
    template <class T>
    void RotationId(std::string_view name, T& member) {
        Show(name, member);
    }
    template <class T>
    void CurveId(std::string_view name, T& member, fields::Width = fields::Width::Short) {
        Show(name, member);
    }
    template <class T>
    void GradientId(std::string_view name, T& member) {
        Show(name, member);
    }
    template <class T>
    void Float3Ids(std::string_view name, std::vector<T>& members) {
        // Shows how many vectors there are, not their values.
        Show(name, members);
    }
    template <class T>
    void FontId(T& member) {
        // The field list passes no name for a font, so it is fixed here.
        Show("font", member);
    }
    // Shows the id, not the text: the viewer has no file in which to look it up.
    void StringId(std::string_view name, int& member, std::string_view = {}) { Show(name, member); }
    void TextId(std::string_view name, int& member, std::string_view = {}) { Show(name, member); }
    void TextIds(std::string_view name, std::vector<int>& members, fields::Width = fields::Width::Short) {
        Show(name, members);
    }
    template <std::size_t N>
    void Ids(std::string_view name, std::array<int32_t, N>& members) {
        // Unlike a vector of ids, a fixed array shows all its values, joined in one text.
        ShowInts(name, members);
    }
    template <class T>
    void Ints(std::string_view name, T& member) {
        std::array<int32_t, 4> values;
        // Copies sixteen bytes whatever `T` is, so the member must hold at least four 32-bit
        // integers in a row.
        std::memcpy(values.data(), &member, sizeof(values));
        ShowInts(name, values);
    }
    template <class T>
    void Array(std::string_view name, std::vector<T>& members, fields::Width = fields::Width::Short, int = 1) {
        Show(name, members);
    }

    // Nodes of the template, by link id.
    template <class T>
    void Link(std::string_view name, T& member, fields::Width = fields::Width::Short, std::string_view = {}) {
        Show(name, member);
    }
    void Links(std::string_view name, std::vector<int16_t>& members, fields::Width = fields::Width::Short) {
        Show(name, members);
    }
    // Only the number of names is shown; the links beside them are left out.
    void NamedLinks(std::string_view name, std::vector<int>& nameIds, std::vector<int16_t>&) { Show(name, nameIds); }
    template <class Item>
    void List(std::string_view name, std::vector<Item>& items, fields::Width = fields::Width::Byte, int = 1) {
        // Shows the length alone. The fields of the items are not walked; for those, call
        // `ShowFields` on an item.
        Show(name, items);
    }
    template <class Item>
    void ListCount(std::string_view name, std::vector<Item>& items, fields::Width = fields::Width::Byte) {
        Show(name, items);
    }
    // Shows nothing, since `ListCount` has already given the list's length.
    template <class Item>
    void ListItems(std::string_view, std::vector<Item>&) {}

    // Fields that the packer makes from the package, as the ids they became.
    void ConfigStringId(std::string_view name, int& member, std::string_view = {}) { Show(name, member); }
    template <class T>
    void Guid(std::string_view name, T& member, bool = false, int = 0) {
        Show(name, member);
    }
    template <class T>
    void Material(std::string_view name, T& member, fields::Width) {
        Show(name, member);
    }
    void FontName(std::string_view name, int& member) { Show(name, member); }
    void UseMinFont() {}
    template <class T>
    void MeshLevels(std::string_view name, T& member) {
        // The member is copied as raw bytes, so it must be a plain block of 32-bit integers, not a
        // container that points to them.
        ShowInts(name, member);
    }
    template <class T>
    void MaterialTriggers(std::string_view name, std::string_view, std::vector<T>& members) {
        Show(name, members);
    }
    void AssetPath(std::string_view name, int& bundleId, int& assetId, fields::AssetCheck = fields::AssetCheck::None) {
        // Both ids go into one text under one name: bundle 12 and asset 40 show as "12, 40".
        ShowInts(name, std::array{bundleId, assetId});
    }
    void IsAtlas(std::string_view name, bool& member) { shower.Bool(name, member); }

private:
    // The order of the tests matters. `bool` is also an integral type and would show as a number
    // if that test came first; likewise an enum with names must be caught before the test for
    // enums in general.
    template <class T>
    void Show(std::string_view name, const T& member) {
        if constexpr (std::is_same_v<T, bool>) {
            shower.Bool(name, member);
        } else if constexpr (NamedEnum<T>) {
            shower.Text(name, EnumName(member));
        } else if constexpr (std::is_enum_v<T>) {
            shower.Number(name, static_cast<int64_t>(ToUnderlying(member)));
        } else if constexpr (std::is_floating_point_v<T>) {
            shower.Float(name, static_cast<float>(member));
        } else if constexpr (std::is_integral_v<T>) {
            shower.Number(name, static_cast<int64_t>(member));
        } else if constexpr (requires {
                                 member.size();
                                 member.begin();
                             }) {
            // A container shows its length: a vector of three ids gives the number 3.
            shower.Number(name, static_cast<int64_t>(member.size()));
        } else if constexpr (IsFloats<T>()) {
            ShowFloats(name, member);
        } else {
            // A type that none of the tests knows still makes one call, with an empty text, so
            // that the field's name is not lost.
            shower.Text(name, {});
        }
    }

    /// Vectors, colours and rotations: a plain struct of two to four floats.
    template <class T>
    static constexpr bool IsFloats() {
        if constexpr (
            requires(const T& v) { v.x; } || requires(const T& v) { v.r; }) {
            // A struct of three floats has 12 bytes and passes; one of five has 20 and does not.
            // `ShowFloats` copies raw bytes, hence the demand for a trivially copyable type.
            return std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0 &&
                   sizeof(T) >= 2 * sizeof(float) && sizeof(T) <= 4 * sizeof(float);
        } else {
            return false;
        }
    }

    template <class T>
    void ShowFloats(std::string_view name, const T& member) {
        // The count comes from the size: 12 bytes give three floats.
        std::array<float, sizeof(T) / sizeof(float)> values;
        std::memcpy(values.data(), &member, sizeof(values));
        shower.Floats(name, values);
    }

    template <class T>
    void ShowInts(std::string_view name, const T& member) {
        // Here too the size gives the count, so an array of 1, 2 and 3 shows as "1, 2, 3". `T`
        // must be trivially copyable.
        std::array<int32_t, sizeof(T) / sizeof(int32_t)> values;
        std::memcpy(values.data(), &member, sizeof(values));
        std::string text;
        for (const int32_t value : values) text += (text.empty() ? "" : ", ") + std::to_string(value);
        shower.Text(name, text);
    }

    FieldShower& shower;
};

/// Shows the fields of an item's list as they stand, on a copy, since a list is walked through its members.
template <class Item>
void ShowFields(const Item& item, FieldShower& shower) {
    // A null pointer shows nothing at all; any other is followed to its item.
    if constexpr (std::is_pointer_v<Item>) {
        if (item) ShowFields(*item, shower);
    } else {
        // `Describe` takes members by mutable reference, which a const item cannot give. `Item`
        // must therefore be copyable, and whatever `Describe` might change is lost with the copy.
        Item copy = item;
        RecordFieldViewer viewer(shower);
        copy.Describe(viewer);
    }
}

}  // namespace skiff
