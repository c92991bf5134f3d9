#pragma once

#include "object/com.h"
#include "object/data/data.h"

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
    /// One byte, which must be a value of the enum.
    template <NamedEnum E>
    E ReadEnum() {
        const int value = ReadByte();
        if (GetEnumInfo<E>().FindName(value).empty()) ThrowBadEnum(GetEnumInfo<E>(), value);
        return static_cast<E>(value);
    }

    const RGUIData& file;

private:
    [[noreturn]] static void ThrowBadEnum(const EnumInfo& type, int value);
};

/// The framing that all data pools share: each record is an int32 length, then its fields. A reader that knows fewer
/// fields than a record holds still finds the next one.
class ComDataPoolBase : public IRGUIComDataPool {
public:
    void ReadBuffer(const RGUIData& file, int count, MemStream& stream, int offset, int size) final;

private:
    virtual std::string_view GetName() const = 0;
    virtual void Reserve(int count) = 0;
    virtual void ReadItem(RecordReader& in) = 0;
};

/// The data pool of a kind, made from its record:
///
///     struct ButtonItem {
///         static constexpr std::string_view kPoolName = "RGUIButtonComDataPool";  // for messages
///         void Read(RecordReader& in) { interactable = in.ReadBool(); }
///         bool interactable = true;
///     };
///     using RGUIButtonComDataPool = ComDataPool<ButtonItem>;
///
/// A kind without a data pool writes no records: any bytes in its section are reported as damage. A kind whose
/// records are only their length has a pool of empty items, so that the length is checked.
template <class Item>
class ComDataPool final : public ComDataPoolBase {
public:
    /// The record that `ReadInPool` was told of. It lives as long as the component holds its file.
    static const Item& GetItem(const RGUICom& com, int index) {
        return static_cast<const ComDataPool*>(com.rguiData->comDataPools.GetPool(com.comType))->datas[index];
    }

    const Item& GetItem(int index) const { return datas[index]; }
    int GetCount() const override { return static_cast<int>(datas.size()); }

private:
    std::string_view GetName() const override { return Item::kPoolName; }
    void Reserve(int count) override { datas.reserve(count); }
    void ReadItem(RecordReader& in) override { datas.emplace_back().Read(in); }

    std::vector<Item> datas;
};

}  // namespace skiff
