/*
 * Writes records and sections as bytes by walking field lists. An item's Describe names its fields
 * in order to the archive it is given: UiRecordFields reads each from JSON, writes it and stores
 * it in the item, while SectionFieldWriter writes members that are already set. The two share
 * method names and parameter order, so a Describe template can work with either. WriteFields
 * starts a record, and List makes a nested UiRecordFields for each element on the same output. The
 * order of calls in Describe is thus the byte layout, and moving or adding a field there changes
 * the format.
 */
#pragma once

#include <cstring>
#include <map>
#include <type_traits>

#include "host/base/numeric.h"
#include "object/data/record_fields.h"
#include "pack/ui/record.h"
#include "pack/ui/value_pools.h"

namespace skiff::pack {

/// The packer's archive of a record's field list (see `object/data/record_fields.h`): takes each field from the
/// component's JSON object by name, or its packing default, appends it to the record, and leaves what it wrote in the
/// member, so that the list's later fields can depend on it. Each kind mirrors one of `RecordFieldReader`.
class UiRecordFields {
public:
    // Only a reference is kept, so the UiRecord must outlive this object.
    explicit UiRecordFields(UiRecord& record) : record(record) {}

    template <class T>
    void Bool(std::string_view name, T& member, bool fallback = false) {
        Keep(member, record.Bool(name, fallback));
    }
    void NonZero(std::string_view name, bool& member, bool fallback = false) { Bool(name, member, fallback); }
    template <class T>
    void Byte(std::string_view name, T& member, int fallback = 0, int most = UINT8_MAX) {
        Keep(member, Written(name, 0, most, fallback, &ByteWriter::Byte));
    }
    template <class T>
    void Short(std::string_view name, T& member, int fallback = 0, int most = INT16_MAX) {
        // `most` lowers only the upper end: with most = 100 the range is -32768 to 100.
        Keep(member, Written(name, INT16_MIN, most, fallback, &ByteWriter::Short));
    }
    template <class T>
    void UShort(std::string_view name, T& member, int fallback = 0, int most = UINT16_MAX) {
        Keep(member, Written(name, 0, most, fallback, &ByteWriter::UShort));
    }
    template <class T>
    void Int(std::string_view name, T& member, int fallback = 0) {
        Keep(member, record.Int(name, fallback));
    }
    /// Always written; only the reader allows a record without it.
    template <class T>
    void TrailingInt(std::string_view name, T& member, int fallback = 0) {
        Int(name, member, fallback);
    }
    void Float(std::string_view name, float& member, float fallback = 0) { member = record.Float(name, fallback); }
    template <class T>
    void Floats(std::string_view name, T& member, const fields::FloatsOf<T>& fallback = {}) {
        const fields::FloatsOf<T> values = record.source[name].Floats(fallback);
        record.out.Floats(values);
        KeepFloats(member, values);
    }
    // type_identity_t keeps the fallback out of deduction, so E comes from the member alone and a
    // caller may pass {}.
    template <NamedEnum E>
    void Enum(std::string_view name, E& member, std::type_identity_t<E> fallback = {}) {
        member = record.source[name].Enum<E>(fallback);
        // The cast keeps the low eight bits, so an enumerator of -1 is written as 255.
        record.out.Byte(static_cast<uint8_t>(ToUnderlying(member)));
    }
    template <NamedEnum E>
    void EnumOrLast(std::string_view name, E& member, std::type_identity_t<E> fallback = {}) {
        Enum(name, member, fallback);
    }
    template <NamedEnum E>
    void EnumOrAny(std::string_view name, E& member, std::type_identity_t<E> fallback = {}) {
        Enum(name, member, fallback);
    }
    template <class T>
    void Choice(std::string_view name, T& member, std::initializer_list<std::string_view> names, int fallback = 0) {
        Keep(member, record.Choice(name, names, fallback));
    }
    // Packs the flags into one int32, the first in the lowest bit: true, false, true gives 1 + 4 =
    // 5. A flag's bit is its place in the list, so one put in the middle moves those after it.
    void Bits(std::initializer_list<fields::Bit> bits) {
        int flags = 0;
        for (int index = 0; const fields::Bit& bit : bits) {
            // The member is a reference inside Bit, which is why it can be set through a const
            // Bit.
            bit.member = record.source[bit.name].Bool(bit.fallback);
            flags |= static_cast<int>(bit.member) << index++;
        }
        record.out.Int(flags);
    }
    // Fills a gap in the layout with zeros, so that the fields after it keep their offsets.
    void Unused(int bytes) {
        for (int i = 0; i < bytes; ++i) record.out.Byte(0);
    }
    template <class T>
    void PackOption(std::string_view name, T& member, const T& fallback = {}) {
        // Nothing is written: the option can affect the record only through fields that look at
        // the member later. For a type other than bool nothing is read either, and the member
        // keeps its value.
        if constexpr (std::is_same_v<T, bool>) member = record.source[name].Bool(fallback);
    }

    template <class T>
    void Float2Id(std::string_view name, T& member, const fields::Float2& fallback = {},
                  fields::Width width = fields::Width::Short) {
        VectorId(name, member, fallback, width, &UiValuePools::Float2Id);
    }
    template <class T>
    void Float3Id(std::string_view name, T& member, const fields::Float3& fallback = {},
                  fields::Width width = fields::Width::Short) {
        VectorId(name, member, fallback, width, &UiValuePools::Float3Id);
    }
    template <class T>
    void Float4Id(std::string_view name, T& member, const fields::Float4& fallback = {},
                  fields::Width width = fields::Width::Short) {
        VectorId(name, member, fallback, width, &UiValuePools::Float4Id);
    }
    template <class T>
    void ColorId(std::string_view name, T& member, const fields::Float4& fallback = fields::kWhite,
                 fields::Width width = fields::Width::Short) {
        const fields::Float4 value = record.source[name].Rgba(fallback);
        KeepId(member, value, record.pools.ColorId(value), width);
    }
    // Unlike ColorId, this goes through the Float4 pool with an int32 index, and the member
    // receives the four channels instead of the index.
    void RgbaId(std::string_view name, Color& member, const fields::Float4& fallback = fields::kWhite) {
        const fields::Float4 value = record.source[name].Rgba(fallback);
        WriteId(record.pools.Float4Id(value), fields::Width::Int);
        member = {value[0], value[1], value[2], value[3]};
    }
    template <class T>
    void PairsId(std::string_view name, T& first, const fields::Float2& firstFallback, std::string_view second,
                 T& secondMember, const fields::Float2& secondFallback) {
        const fields::Float2 a = record.source[name].Floats(firstFallback);
        // Two pairs share one four-float pool entry. An empty `second` means there is no second
        // pair: 3 and 4 are then pooled as 3, 4, 0, 0 and secondMember is left alone.
        const fields::Float2 b = second.empty() ? fields::Float2{} : record.source[second].Floats(secondFallback);
        WriteId(record.pools.Float4Id({a[0], a[1], b[0], b[1]}), fields::Width::Int);
        KeepFloats(first, a);
        if (!second.empty()) KeepFloats(secondMember, b);
    }
    template <class T>
    void RotationId(std::string_view name, T& member);
    template <class T>
    void CurveId(std::string_view name, T& member, fields::Width width = fields::Width::Short) {
        Keep(member, WritePoolId(record.pools.CurveId(record.source[name]), width));
    }
    template <class T>
    void GradientId(std::string_view name, T& member) {
        Keep(member, WritePoolId(record.pools.GradientId(record.source[name]), fields::Width::Short));
    }
    template <class T>
    void Float3Ids(std::string_view name, std::vector<T>& members) {
        const std::vector<Source> items = CountedItems(name, fields::Width::Byte);
        members.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const fields::Float3 value = items[i].Floats<3>();
            KeepId(members[i], value, record.pools.Float3Id(value), fields::Width::Short);
        }
    }
    // Takes no field name because a font's settings sit in fixed fields of the component's object.
    // The id is written as signed 16 bits, unlike the unsigned pool indexes.
    template <class T>
    void FontId(T& member) {
        Keep(member, WriteId(FontRecordId(), fields::Width::Short));
    }
    void StringId(std::string_view name, int& member, std::string_view fallback = {}) {
        member = WriteId(record.pools.StringId(record.source[name].String(fallback)), fields::Width::Int);
    }
    void TextId(std::string_view name, int& member, std::string_view fallback = {}) {
        member = WriteId(record.pools.TextId(record.source[name].String(fallback)), fields::Width::Int);
    }
    void TextIds(std::string_view name, std::vector<int>& members, fields::Width count = fields::Width::Short) {
        members.clear();
        for (const Source& item : CountedItems(name, count))
            members.push_back(WriteId(record.pools.TextId(item.String()), fields::Width::Int));
    }
    template <class T>
    void Ints(std::string_view name, T& member) {
        // Read as floats, so whole numbers are exact only up to 16777216. T must be a plain type
        // of four int32 values, since 16 bytes are copied over the member.
        const fields::Float4 sides = record.source[name].Floats<4>({});
        std::array<int32_t, 4> values;
        for (std::size_t i = 0; i < sides.size(); ++i) record.out.Int(values[i] = ToInt32(sides[i]));
        std::memcpy(static_cast<void*>(&member), values.data(), sizeof(values));
    }
    template <class T>
    void Array(std::string_view name, std::vector<T>& members, fields::Width count = fields::Width::Short,
               int valuesPerItem = 1) {
        members.clear();
        // The count is scaled but the loop is not: three points with valuesPerItem = 2 write 6,
        // then three pairs of floats.
        for (const Source& item : CountedItems(name, count, valuesPerItem)) {
            if constexpr (std::is_same_v<T, Vector2>) {
                const fields::Float2 point = item.Floats<2>();
                record.out.Floats(point);
                members.push_back({point[0], point[1]});
            } else if constexpr (std::is_floating_point_v<T>) {
                record.out.Float(members.emplace_back(item.Float()));
            } else {
                // As wide as the client reads it.
                const T value = members.emplace_back(static_cast<T>(item.Int()));
                // Changing the vector's element type changes the record's layout: int16_t elements
                // take two bytes each, int32_t elements four.
                if constexpr (sizeof(T) == 1) {
                    record.out.Byte(value);
                } else if constexpr (sizeof(T) == 2) {
                    record.out.Short(value);
                } else {
                    record.out.Int(value);
                }
            }
        }
    }

    template <class T>
    void Link(std::string_view name, T& member, fields::Width width = fields::Width::Short,
              std::string_view fallbackPath = {}) {
        // A missing field uses fallbackPath when there is one; otherwise -1 is written.
        Keep(member, WriteId(LinkOf(name, fallbackPath), width));
    }
    void Links(std::string_view name, std::vector<int16_t>& members, fields::Width count = fields::Width::Short) {
        members.clear();
        for (const Source& path : CountedItems(name, count))
            members.push_back(static_cast<int16_t>(WriteId(record.LinkId(path), fields::Width::Short)));
    }
    void NamedLinks(std::string_view name, std::vector<int>& nameIds, std::vector<int16_t>& linkIds);
    template <class Item>
    void List(std::string_view name, std::vector<Item>& items, fields::Width count = fields::Width::Byte,
              int valuesPerItem = 1) {
        const std::vector<Source> sources = CountedItems(name, count, valuesPerItem);
        items.resize(sources.size());
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // The nested record shares the output and pools, so an item's bytes directly follow
            // those of the item before. `fields` refers to this local, so it must be declared
            // first and live through Describe.
            UiRecord part = record.Nested(sources[i]);
            UiRecordFields fields(part);
            items[i].Describe(fields);
        }
    }

    // For layouts that store a count apart from its items. ListCount must run first with the same
    // name: it sizes `items`, and ListItems goes by that size and writes no count. Other fields,
    // such as a second list's count, may stand between the two.
    template <class Item>
    void ListCount(std::string_view name, std::vector<Item>& items, fields::Width count = fields::Width::Byte) {
        items.resize(CountedItems(name, count).size());
    }
    template <class Item>
    void ListItems(std::string_view name, std::vector<Item>& items) {
        const std::vector<Source> sources = record.source[name].Items();
        // Bounded by items.size(), which ListCount took from the same array, so sources[i] exists
        // for each i; a vector left empty would write nothing.
        for (std::size_t i = 0; i < items.size(); ++i) {
            UiRecord part = record.Nested(sources[i]);
            UiRecordFields fields(part);
            items[i].Describe(fields);
        }
    }

    void ConfigStringId(std::string_view name, int& member, std::string_view fallback = {});
    /// A required reference fails the packing when it is missing; a missing one that may be is written as `none`.
    template <class T>
    void Guid(std::string_view name, T& member, bool isRequired = false, int none = 0) {
        Keep(member, WriteId(GuidOf(name, isRequired, none), fields::Width::Int));
    }
    template <class T>
    void Material(std::string_view name, T& member, fields::Width width) {
        Keep(member, WriteId(MaterialOf(name), width));
    }
    void FontName(std::string_view name, int& member);
    void UseMinFont();
    template <class T>
    void MeshLevels(std::string_view name, T& member) {
        const std::array<int, 3> guids = MeshGuidsOf(name);
        // Three int32 guids with no count before them, so T must be exactly 12 bytes.
        for (const int guid : guids) record.out.Int(guid);
        static_assert(sizeof(T) == sizeof(guids));
        std::memcpy(static_cast<void*>(&member), guids.data(), sizeof(guids));
    }
    template <class T>
    void MaterialTriggers(std::string_view entries, std::string_view triggered, std::vector<T>& members) {
        members.clear();
        // The count byte is already written when the loop starts, because the map is made once,
        // before the first step. Entries come in ascending material id, whatever their order in
        // the JSON.
        for (const auto& [id, isAutoEnable] : GetMaterialTriggers(entries, triggered)) {
            record.out.UShort(id).Bool(isAutoEnable);
            members.push_back({.materialId = id, .isAutoEnable = isAutoEnable});
        }
    }
    void AssetPath(std::string_view name, int& bundleId, int& assetId,
                   fields::AssetCheck check = fields::AssetCheck::None);
    void IsAtlas(std::string_view name, bool& member);

private:
    // Stores a value only where T accepts V by assignment. An int cannot be assigned to an enum,
    // for example, so such a member keeps its old value and the record alone carries the number.
    template <class T, class V>
    static void Keep(T& member, V value) {
        if constexpr (std::is_assignable_v<T&, V>) member = static_cast<T>(value);
    }
    template <class T, std::size_t N>
    static void KeepFloats(T& member, const std::array<float, N>& values) {
        // A plain 12-byte vector takes three floats. A type of another size, or one that is not
        // trivially copyable, is left as it was, and the value then exists only in the packed
        // bytes.
        if constexpr (sizeof(T) == sizeof(values) && std::is_trivially_copyable_v<T>)
            std::memcpy(static_cast<void*>(&member), values.data(), sizeof(values));
    }
    template <class T, std::size_t N>
    void VectorId(std::string_view name, T& member, const std::array<float, N>& fallback, fields::Width width,
                  int (UiValuePools::*add)(const std::array<float, N>&)) {
        const std::array<float, N> value = record.source[name].Floats(fallback);
        KeepId(member, value, (record.pools.*add)(value), width);
    }
    template <class T, std::size_t N>
    void KeepId(T& member, const std::array<float, N>& value, int id, fields::Width width) {
        WritePoolId(id, width);
        // An arithmetic member gets the pool index and any other gets the vector itself: for the
        // same field, a uint16_t may hold index 7 where a three-float struct holds the three
        // floats.
        if constexpr (std::is_arithmetic_v<T>) {
            member = static_cast<T>(id);
        } else {
            KeepFloats(member, value);
        }
    }
    int Written(std::string_view name, int least, int most, int fallback, ByteWriter& (ByteWriter::*write)(int64_t));
    /// A signed id of the width given.
    int WriteId(int id, fields::Width width);
    /// An index into a value pool: unsigned when it is 16 bits wide.
    int WritePoolId(int id, fields::Width width);
    /// A field's array, after its count in the width given.
    std::vector<Source> CountedItems(std::string_view name, fields::Width count, int valuesPerItem = 1);
    int LinkOf(std::string_view name, std::string_view fallbackPath);
    std::array<int, 3> MeshGuidsOf(std::string_view name);
    /// A uint8 count, then what `MaterialTriggers` gives.
    std::map<int, bool> GetMaterialTriggers(std::string_view entries, std::string_view triggered);
    int FontRecordId();
    int GuidOf(std::string_view name, bool isRequired, int none);
    int MaterialOf(std::string_view name);

    UiRecord& record;
};

/// The packer's archive of a section's field list (see `ReadSection`): writes the members as they stand, since the
/// records that added to the section made its settings. It has the kinds of field that sections use.
class SectionFieldWriter {
public:
    explicit SectionFieldWriter(ByteWriter& out) : out(out) {}

    // Names, fallbacks and limits are taken throughout this class only to match the calls in
    // Describe; the bytes depend on the members, widths and valuesPerItem.
    void Bool(std::string_view, bool member, bool = false) { out.Bool(member); }
    void NonZero(std::string_view, bool member, bool = false) { out.Bool(member); }
    template <class T>
    void Byte(std::string_view, const T& member, int = 0, int = UINT8_MAX) {
        out.Byte(static_cast<int64_t>(member));
    }
    template <class T>
    void Short(std::string_view, const T& member, int = 0, int = INT16_MAX) {
        out.Short(static_cast<int64_t>(member));
    }
    template <class T>
    void Int(std::string_view, const T& member, int = 0) {
        out.Int(static_cast<int64_t>(member));
    }
    void Float(std::string_view, float member, float = 0) { out.Float(member); }
    /// A member of N floats, as its floats.
    template <class T>
    void Floats(std::string_view, const T& member, const fields::FloatsOf<T>& = {}) {
        fields::FloatsOf<T> values;
        std::memcpy(values.data(), static_cast<const void*>(&member), sizeof(values));
        out.Floats(values);
    }
    template <std::size_t N>
    void Ids(std::string_view, const std::array<int32_t, N>& members) {
        // N is part of the type, so no count is written.
        for (const int32_t id : members) out.Int(id);
    }
    /// Plain values, as their bytes.
    template <class T>
    void Array(std::string_view, const std::vector<T>& members, fields::Width count = fields::Width::Short,
               int valuesPerItem = 1) {
        static_assert(std::is_trivially_copyable_v<T>);
        Count(std::ssize(members) * valuesPerItem, count);
        // Copies the elements as they lie in memory, so T's field order, its padding and the
        // machine's byte order all become part of the format.
        out.Raw(ByteSpan(reinterpret_cast<const uint8_t*>(members.data()), members.size() * sizeof(T)));
    }
    template <class Item>
    void List(std::string_view, std::vector<Item>& items, fields::Width count = fields::Width::Byte,
              int valuesPerItem = 1) {
        Count(std::ssize(items) * valuesPerItem, count);
        // Each item writes to the same output, straight after the count or the item before it.
        for (Item& item : items) item.Describe(*this);
    }

private:
    void Count(int64_t count, fields::Width width);

    ByteWriter& out;
};

/// The bytes of a section's field list, or of one of its items.
template <class Fields>
Bytes WriteSectionFields(Fields& fields) {
    ByteWriter out;
    SectionFieldWriter writer(out);
    fields.Describe(writer);
    return out.Take();
}

/// Entries of a section, each distinct one kept once, in the order they first come; entries are equal when their
/// fields write the same bytes.
template <class Entry>
class DistinctEntries {
public:
    /// The index of an equal entry that came before, or else of this one, which joins `entries`.
    int Add(std::vector<Entry>& entries, Entry entry) {
        // The key is made before the entry is moved below, and the index offered is the size
        // before the push: adding A, B, A gives 0, 1, 0 and leaves two entries. The indexes hold
        // only if `entries` is the same vector at each call and grows through Add alone.
        const auto [found, isNew] = ids.try_emplace(WriteSectionFields(entry), std::ssize(entries));
        if (isNew) entries.push_back(std::move(entry));
        return found->second;
    }

private:
    // Maps an entry's written bytes to its position in `entries`.
    std::map<Bytes, int> ids;
};

/// The packer's writer of a record that is an item's field list.
template <class Item>
void WriteFields(UiRecord& record) {
    // The item lives only for this call: its members carry the values of earlier fields to later
    // ones, and the lasting result is what was written and pooled.
    Item item;
    UiRecordFields fields(record);
    item.Describe(fields);
}

}  // namespace skiff::pack
