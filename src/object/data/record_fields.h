#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/streams/mem_stream.h"
#include "host/base/enum_names.h"
#include "object/data/data.h"

/// A component's record is described once, by its item's field list, and two archives walk that list: the packer's
/// writes each field from the component's JSON object, the client's reads it back from the bytes. So a field cannot
/// be skipped, swapped or given another width on one side only. The list is a template over the archive:
///
///     struct SliderItem {
///         static constexpr std::string_view kPoolName = "RGUISliderComDataPool";  // the class tag of its messages
///         template <class Fields>
///         void Describe(Fields& f) {
///             f.Bool("interactable", interactable, true);
///             f.Link("fill", fillRectLinkId);
///             f.Enum("direction", direction, Direction::LeftToRight);
///             f.Float("maxValue", maxValue, 1);
///         }
///
///         bool interactable = true;
///         int16_t fillRectLinkId = -1;
///         Direction direction = Direction::LeftToRight;
///         float maxValue = 1;
///     };
///
/// Each call names the field in JSON, the member it lands in and the value that the packer writes when the JSON
/// leaves the field out. The member initialisers are the construction defaults, which a component made from script
/// starts with; the packing defaults are the list's. Both archives also store what they wrote or read in the member,
/// so a later field may depend on an earlier one with a plain `if`: that is how an optional tail is said. What the
/// client makes of a value after reading it (a clamp, a replacement for zero) follows the fields in the same list.
///
/// The kinds of field (`RecordFieldReader` has them all; the packer's `UiRecordFields` and the views'
/// `RecordFieldViewer` mirror it):
/// - plain values: `Bool`, `Byte`, `Short`, `UShort`, `Int`, `Float`, `Floats` (N floats in the record) and `Ints`
///   (four numbers as int32s); in sections, `Ids` (N int32 ids of the value pools, which the section looks up);
/// - `Enum`, one byte checked against the enum's names (for flags, any set of them), `EnumOrLast`, the same but with
///   any byte above the last value read as the last, `EnumOrAny`, one byte kept as it is, named or not, and `Choice`,
///   one byte that is a position among names;
/// - pool ids: `Float2Id`, `Float3Id`, `Float4Id`, `ColorId` (uint16 by default, or the width given), each into a
///   member that keeps the id or, when the member is the value's type, the value; `RgbaId` and `PairsId`, a colour or
///   two pairs of the source in the vector pool; `RotationId`, `CurveId`, `GradientId`, `Float3Ids`; `StringId`,
///   `TextId`, `TextIds` (int32);
/// - links: `Link` (int16 by default), `Links` (a count of the width given, then the link ids);
/// - shapes: `List`, a count then records of another item's list (a count of values selects how many items), or
///   `ListCount` and `ListItems` where other fields stand between the two;
///   `NamedLinks`, parallel arrays of names and links; `Bits`, named flags packed into one integer; `Array`, a count
///   then plain values; `Unused`, bytes that nothing reads; `PackOption`, a source field that steers only the packing;
/// - kinds whose packing needs the package, read as the ids they become: `FontId`, `FontName`, `UseMinFont`,
///   `Material`, `MaterialTriggers`, `MeshLevels`, `Guid`, `AssetPath`, `IsAtlas`, `ConfigStringId`.
///
/// The client's archive checks every id and count as it reads; a record whose fields end before or after its size is
/// reported under the class tag by `ComDataPoolBase`.
///
/// Some kinds keep their settings in a section of the file of their own (trails, particles, GPU skin, animation
/// overrides), which records of many components share: the record is then the number of its entry, and the section's
/// layout is the field list of its pool, which the packer's section writer walks as `ReadSection` does here. The
/// shapes that those sections share are `SectionKey`, `SectionStruct` and `SectionEntry`.

namespace skiff {

/// The stream that a record is read from. Its ids are checked against the file's pools, so that a component can index
/// with them as they are; a bad one throws ReadError, which fails the file.
class RecordReader : public MemStream {
public:
    RecordReader(const MemStream& stream, const RGUIData& file) : MemStream(stream), file(file) {}

    // A uint16 index into the pool of that name.
    uint16_t ReadFloat2Id() { return ReadId<uint16_t>(file.float2Pool); }
    uint16_t ReadFloat3Id() { return ReadId<uint16_t>(file.float3Pool); }
    uint16_t ReadFloat4Id() { return ReadId<uint16_t>(file.float4Pool); }
    uint16_t ReadColorId() { return ReadId<uint16_t>(file.colorPool); }
    /// An index of any width into any pool: `in.ReadId<int32_t>(in.file.fontPool)`.
    template <class Id, class Pool>
    Id ReadId(const Pool& pool) {
        return static_cast<Id>(CheckIndex(Read<Id>(), pool.size(), "a value pool"));
    }
    /// An int32 for `RGUIData::GetString`; negative for none. Keep the id, not the text: a translation may replace it.
    int ReadStringId();
    /// For `RGUINode::GetLinkEntityNode`, which answers null for a bad one.
    int16_t ReadLinkId() { return ReadShort(); }
    /// An int16 count, then that many link ids.
    std::vector<int16_t> ReadLinkIds() { return ReadArray<int16_t>(ReadShort()); }
    /// One byte, which must be a value of the enum, or for flags any set of them. A signed enum's negative values are
    /// written as their low byte.
    template <NamedEnum E>
    E ReadEnum() {
        return ToEnum<E>(ReadByte());
    }
    /// One byte of an enum whose user has its own answer for a byte that names no value.
    template <NamedEnum E>
    E ReadEnumOrAny() {
        return static_cast<E>(ReadByte());
    }
    /// One byte as `ReadEnum`, where any byte above the enum's greatest value stands for that value.
    template <NamedEnum E>
    E ReadEnumOrLast() {
        const int value = ReadByte();
        int64_t last = 0;
        for (const EnumInfo::Entry& entry : GetEnumInfo<E>().GetEntries()) last = std::max(last, entry.value);
        return value > last ? static_cast<E>(last) : ToEnum<E>(value);
    }

    const RGUIData& file;
    /// Where the record being read ends, for fields that a shorter record may lack.
    int recordEnd = INT32_MAX;

private:
    template <NamedEnum E>
    static E ToEnum(int value) {
        const EnumInfo& type = GetEnumInfo<E>();
        if (std::is_signed_v<std::underlying_type_t<E>> && !IsEnumValue(type, value))
            value = static_cast<int8_t>(value);
        if (!IsEnumValue(type, value)) ThrowBadEnum(type, value);
        return static_cast<E>(value);
    }
    static bool IsEnumValue(const EnumInfo& type, int64_t value);
    [[noreturn]] static void ThrowBadEnum(const EnumInfo& type, int value);
};

namespace fields {

using Float2 = std::array<float, 2>;
using Float3 = std::array<float, 3>;
using Float4 = std::array<float, 4>;
/// As many floats as the member holds.
template <class T>
using FloatsOf = std::array<float, sizeof(T) / sizeof(float)>;

inline constexpr Float4 kWhite{1, 1, 1, 1};
inline constexpr Float4 kBlack{0, 0, 0, 1};

/// The width of an id, a link or a count in the record.
enum class Width { Byte, Short, Int };

/// One named flag of `Bits`, from the lowest bit up.
struct Bit {
    std::string_view name;
    bool& member;
    bool fallback = false;
};

/// How the packer checks the asset that `AssetPath` names.
enum class AssetCheck {
    None,
    /// The reference must lead to an asset of the package.
    Exists,
    /// A picture of an atlas folder; its extension is dropped.
    AtlasPicture,
};

}  // namespace fields

/// The client's archive: reads a field list from a record's bytes. Names and packing defaults are the packer's and
/// are not looked at here, so reading costs what hand-written reads cost.
class RecordFieldReader {
public:
    explicit RecordFieldReader(RecordReader& in) : in(in) {}

    // Plain values.
    template <class T>
    void Bool(std::string_view, T& member, bool = false) {
        member = in.ReadBool();
    }
    /// A flag whose byte is true for any value but 0, where `Bool` takes only 1.
    void NonZero(std::string_view, bool& member, bool = false) { member = in.ReadByte() != 0; }
    template <class T>
    void Byte(std::string_view, T& member, int = 0, int = UINT8_MAX) {
        member = static_cast<T>(in.ReadByte());
    }
    template <class T>
    void Short(std::string_view, T& member, int = 0, int = INT16_MAX) {
        member = static_cast<T>(in.ReadShort());
    }
    template <class T>
    void UShort(std::string_view, T& member, int = 0, int = UINT16_MAX) {
        member = static_cast<T>(in.ReadUShort());
    }
    template <class T>
    void Int(std::string_view, T& member, int = 0) {
        member = static_cast<T>(in.ReadInt());
    }
    /// An int32 that a record written without it lacks; it then keeps the fallback.
    template <class T>
    void TrailingInt(std::string_view, T& member, int fallback = 0) {
        member = static_cast<T>(in.position + 4 <= in.recordEnd ? in.ReadInt() : fallback);
    }
    void Float(std::string_view, float& member, float = 0) { member = in.ReadFloat(); }
    /// N floats in the record itself, into a member of N floats.
    template <class T>
    void Floats(std::string_view, T& member, const fields::FloatsOf<T>& = {}) {
        member = in.Read<T>();
    }
    template <NamedEnum E>
    void Enum(std::string_view, E& member, std::type_identity_t<E> = {}) {
        member = in.ReadEnum<E>();
    }
    template <NamedEnum E>
    void EnumOrLast(std::string_view, E& member, std::type_identity_t<E> = {}) {
        member = in.ReadEnumOrLast<E>();
    }
    template <NamedEnum E>
    void EnumOrAny(std::string_view, E& member, std::type_identity_t<E> = {}) {
        member = in.ReadEnumOrAny<E>();
    }
    /// A position among the names.
    template <class T>
    void Choice(std::string_view, T& member, std::initializer_list<std::string_view> names, int = 0) {
        member = static_cast<T>(MemStream::CheckIndex(in.ReadByte(), names.size(), "a choice"));
    }
    /// Named flags in one int32.
    void Bits(std::initializer_list<fields::Bit> bits) {
        const uint32_t flags = in.ReadUInt();
        for (int index = 0; const fields::Bit& bit : bits) bit.member = (flags >> index++ & 1) != 0;
    }
    /// Bytes that nothing reads.
    void Unused(int bytes) { in.MoveOffset(bytes); }
    /// A field of the source that only steers the packing.
    template <class T>
    void PackOption(std::string_view, T&, const T& = {}) {}

    // Ids into the file's value pools. A member of the value's type gets the value, any other the id.
    template <class T>
    void Float2Id(std::string_view, T& member, const fields::Float2& = {}, fields::Width width = fields::Width::Short) {
        Pooled(in.file.float2Pool, member, width);
    }
    template <class T>
    void Float3Id(std::string_view, T& member, const fields::Float3& = {}, fields::Width width = fields::Width::Short) {
        Pooled(in.file.float3Pool, member, width);
    }
    template <class T>
    void Float4Id(std::string_view, T& member, const fields::Float4& = {}, fields::Width width = fields::Width::Short) {
        Pooled(in.file.float4Pool, member, width);
    }
    template <class T>
    void ColorId(std::string_view, T& member, const fields::Float4& = fields::kWhite,
                 fields::Width width = fields::Width::Short) {
        Pooled(in.file.colorPool, member, width);
    }
    /// A colour in the source, an int32 id of the vector pool in the record.
    void RgbaId(std::string_view, Color& member, const fields::Float4& = fields::kWhite) {
        const Vector4& value = in.file.float4Pool[in.ReadId<int32_t>(in.file.float4Pool)];
        member = {value.x, value.y, value.z, value.w};
    }
    /// Two pairs of the source, an int32 id of the vector pool in the record. Without a second name the second
    /// pair is zeros, and its member is left alone.
    template <class T>
    void PairsId(std::string_view, T& first, const fields::Float2&, std::string_view second, T& secondMember,
                 const fields::Float2&) {
        const Vector4& value = in.file.float4Pool[in.ReadId<int32_t>(in.file.float4Pool)];
        first = {value.x, value.y};
        if (!second.empty()) secondMember = {value.z, value.w};
    }
    /// Euler angles in the source, a rotation of the vector pool in the record.
    template <class T>
    void RotationId(std::string_view, T& member) {
        Pooled(in.file.float4Pool, member, fields::Width::Short);
    }
    template <class T>
    void CurveId(std::string_view, T& member, fields::Width width = fields::Width::Short) {
        Pooled(in.file.animationCurvePool, member, width);
    }
    template <class T>
    void GradientId(std::string_view, T& member) {
        Pooled(in.file.gradientPool, member, fields::Width::Short);
    }
    /// A uint8 count, then an id of the vector pool for each.
    template <class T>
    void Float3Ids(std::string_view, std::vector<T>& members) {
        members.resize(in.ReadByte());
        for (T& member : members) Pooled(in.file.float3Pool, member, fields::Width::Short);
    }
    /// The font record that the text's font fields make, as an int16 id.
    template <class T>
    void FontId(T& member) {
        member = in.ReadId<int16_t>(in.file.fontPool);
    }
    void StringId(std::string_view, int& member, std::string_view = {}) { member = in.ReadStringId(); }
    /// Words that a player reads, which language packages may replace.
    void TextId(std::string_view, int& member, std::string_view = {}) { member = in.ReadStringId(); }
    /// A count of the width given, then text ids, kept as they are: a bad one reads as the empty text.
    void TextIds(std::string_view, std::vector<int>& members, fields::Width count = fields::Width::Short) {
        members = in.ReadArray<int>(ReadCount(count));
    }
    /// N int32 ids of the file's value pools as they stand, which the section that holds them looks up itself.
    template <std::size_t N>
    void Ids(std::string_view, std::array<int32_t, N>& members) {
        members = in.Read<std::array<int32_t, N>>();
    }
    /// Four numbers of the source, as int32s, into a member of four ints.
    template <class T>
    void Ints(std::string_view, T& member) {
        static_assert(sizeof(T) == 4 * sizeof(int32_t));
        member = in.Read<T>();
    }
    /// A count of the width given, then plain values; a count of floats selects how many pairs.
    template <class T>
    void Array(std::string_view, std::vector<T>& members, fields::Width count = fields::Width::Short,
               int valuesPerItem = 1) {
        members = in.ReadArray<T>(ReadCount(count) / valuesPerItem);
    }

    // Nodes of the same template, by link id. They are not checked: a bad one finds no node.
    /// `fallbackPath` is the node that a missing field stands for.
    template <class T>
    void Link(std::string_view, T& member, fields::Width width = fields::Width::Short, std::string_view = {}) {
        member = static_cast<T>(width == fields::Width::Int ? in.ReadInt() : in.ReadShort());
    }
    void Links(std::string_view, std::vector<int16_t>& members, fields::Width count = fields::Width::Short) {
        members = in.ReadArray<int16_t>(ReadCount(count));
    }
    /// Parallel arrays: an int16 count, that many string ids of the names, then as many link ids.
    void NamedLinks(std::string_view, std::vector<int>& nameIds, std::vector<int16_t>& linkIds) {
        const int count = in.CheckCount(in.ReadShort(), sizeof(int32_t) + sizeof(int16_t));
        nameIds.resize(count);
        for (int& id : nameIds) id = in.ReadStringId();
        linkIds = in.ReadArray<int16_t>(count);
    }
    /// A count of the width given, then a record of the item's own field list for each. Some records count the
    /// values of their items rather than the items: `valuesPerItem` says how many an item has.
    template <class Item>
    void List(std::string_view, std::vector<Item>& items, fields::Width count = fields::Width::Byte,
              int valuesPerItem = 1) {
        items.resize(in.CheckCount(ReadCount(count) / valuesPerItem, 1));
        for (Item& item : items) item.Describe(*this);
    }

    /// `List` in two parts, for records that put other fields between the count and the items.
    template <class Item>
    void ListCount(std::string_view, std::vector<Item>& items, fields::Width count = fields::Width::Byte) {
        items.resize(in.CheckCount(ReadCount(count), 1));
    }
    template <class Item>
    void ListItems(std::string_view, std::vector<Item>& items) {
        for (Item& item : items) item.Describe(*this);
    }

    // Fields that the packer makes from the package.
    /// An int32 id in the init config's string pool (for `StringPool::GetString`), which the file does not check.
    void ConfigStringId(std::string_view, int& member, std::string_view = {}) { member = in.ReadInt(); }
    /// The guid of the asset that a reference names; 0 for none.
    template <class T>
    void Guid(std::string_view, T& member, bool /*isRequired*/ = false, int /*none*/ = 0) {
        member = static_cast<T>(in.ReadInt());
    }
    /// The packer's id of the material that a reference names; 0 for none.
    template <class T>
    void Material(std::string_view, T& member, fields::Width width) {
        member = static_cast<T>(width == fields::Width::Int ? in.ReadInt() : in.ReadShort());
    }
    /// A font of the package, by name, as a string id.
    void FontName(std::string_view, int& member) { member = in.ReadStringId(); }
    /// Makes the packer add the small font, which the built-in resources load by name.
    void UseMinFont() {}
    /// The three levels of detail of a mesh, as guids.
    template <class T>
    void MeshLevels(std::string_view, T& member) {
        member = in.Read<T>();
    }
    /// A uint8 count, then each material that the entries of `materials` and the list `triggered` name: a uint16
    /// id, and whether it loads its textures by itself, which those listed as waiting for a trigger do not.
    template <class T>
    void MaterialTriggers(std::string_view, std::string_view, std::vector<T>& members) {
        members.resize(in.ReadByte());
        for (T& member : members) {
            member.materialId = in.ReadUShort();
            member.isAutoEnable = in.ReadBool();
        }
    }
    /// "<bundle>/<asset>": the two string ids.
    void AssetPath(std::string_view, int& bundleId, int& assetId, fields::AssetCheck = fields::AssetCheck::None) {
        bundleId = in.ReadStringId();
        assetId = in.ReadStringId();
    }
    /// Whether the bundle that a reference names is an atlas.
    void IsAtlas(std::string_view, bool& member) { member = in.ReadBool(); }

    RecordReader& in;

private:
    int ReadCount(fields::Width width) {
        switch (width) {
            case fields::Width::Byte: return in.ReadByte();
            case fields::Width::Short: return in.ReadShort();
            case fields::Width::Int: return in.ReadInt();
        }
        return 0;
    }

    template <class T, class Pool>
    void Pooled(const Pool& pool, T& member, fields::Width width) {
        const int id = width == fields::Width::Int ? in.ReadId<int32_t>(pool) : in.ReadId<uint16_t>(pool);
        if constexpr (std::is_assignable_v<T&, const typename Pool::value_type&>) {
            member = pool[id];
        } else {
            member = static_cast<T>(id);
        }
    }
};

/// A key of a section's struct and its value, mostly an index into one of the file's value pools.
struct SectionKey {
    template <class Fields>
    void Describe(Fields& f) {
        f.Byte("key", keyId);
        f.Int("value", index);
    }

    uint8_t keyId = 0;
    int32_t index = 0;
};

/// A struct of keyed values, whose type says what its keys mean.
template <class Type = uint8_t>
struct SectionStruct {
    template <class Fields>
    void Describe(Fields& f) {
        f.Byte("type", structType);
        f.List("keys", keyValues);
    }

    Type structType{};
    std::vector<SectionKey> keyValues;
};

/// The structs that make the settings of one entry, by index into the section's struct pool.
struct SectionEntry {
    template <class Fields>
    void Describe(Fields& f) {
        f.Array("structs", moduleIndexs, fields::Width::Byte);
    }

    std::vector<int32_t> moduleIndexs;
};

/// An entry that also says which of its modules are on, a bit for each struct type.
struct SectionModules {
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("modules", moduleEnableFlag);
        f.Array("structs", moduleIndexs, fields::Width::Byte);
    }

    /// Bit n: the module of struct type n is on.
    int32_t moduleEnableFlag = 0;
    std::vector<int32_t> moduleIndexs;
};

/// Logs "[tag] ReadBuffer，反序列化失败! {offset}, {size}": the section did not end where the file's table says.
void ReportSectionEnd(std::string_view tag, int offset, int size);

/// The reader of a section for `RGUIDataSections`: a pool of the type, made with the file where it takes one, filled
/// by its field list and then checked by its `Check(file)` where it has one, which throws ReadError for what would be
/// unsafe to use. What was read stays in use when the section ends early or late, which is logged under `kTag` (or by
/// the pool's own `ReportEnd(offset, size)`, where it has one).
template <class Pool>
std::unique_ptr<IRGUISectionData> ReadSection(const RGUIData& file, MemStream& stream, int offset, int size) {
    // A section read only under a switch (its `IsRead()`) is passed over without it.
    if constexpr (requires { Pool::IsRead(); }) {
        if (!Pool::IsRead()) return nullptr;
    }
    std::unique_ptr<Pool> pool;
    if constexpr (std::is_constructible_v<Pool, const RGUIData&>) {
        pool = std::make_unique<Pool>(file);
    } else {
        pool = std::make_unique<Pool>();
    }
    stream.SetPosition(offset);
    RecordReader in(stream, file);
    RecordFieldReader fields(in);
    pool->Describe(fields);
    if constexpr (requires { pool->Check(file); }) pool->Check(file);
    stream.SetPosition(in.GetPosition());
    if (stream.GetPosition() != offset + size) {
        // A pool whose message also counts what it read says so itself.
        if constexpr (requires { pool->ReportEnd(offset, size); }) {
            pool->ReportEnd(offset, size);
        } else {
            ReportSectionEnd(Pool::kTag, offset, size);
        }
    }
    return pool;
}

}  // namespace skiff
