#pragma once

#include "object/com.h"
#include "object/data/data.h"
#include "object/data/record_fields.h"

namespace skiff {

/// The framing that all data pools share: each record is an int32 length, then its fields. The next record is read
/// from where the length says, so that a record may hold fields that this reader skips; a record whose fields run past
/// its length, or a last record whose fields do not end at the section's end, is reported under the pool's class tag.
/// A pool whose records are judged by their lengths alone (`kIsEndAtNextRecord`) reports only lengths that do not add
/// up to the section. The report gives the last record's end, or where the reading stopped for a pool that says so
/// (`kIsReportedAtReadEnd`). What was read stays in use.
class ComDataPoolBase : public IRGUIComDataPool {
public:
    void ReadBuffer(const RGUIData& file, int count, MemStream& stream, int offset, int size) final;
    /// The class tag of the pool's messages.
    virtual std::string_view GetName() const = 0;
    /// What the once-only report of a damaged section is counted under.
    virtual std::string_view GetLogTag() const = 0;
    /// Whether the section must end where the last record's length says, rather than with its last field.
    virtual bool IsEndAtNextRecord() const = 0;
    /// Whether a damaged section is reported with where the reading stopped, rather than with the last record's end.
    virtual bool IsReportedAtReadEnd() const = 0;

private:
    virtual void Reserve(int count) = 0;
    virtual void ReadItem(RecordReader& in) = 0;
};

/// The data pool of a kind, made from its record's field list (see `record_fields.h`):
///
///     struct ButtonItem {
///         static constexpr std::string_view kPoolName = "RGUIButtonComDataPool";  // for messages
///         template <class Fields>
///         void Describe(Fields& f) {
///             f.Bool("interactable", interactable, true);
///         }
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

    std::string_view GetName() const override { return Item::kPoolName; }
    /// The record's `kLogTag` where its kind counts its reports under a tag of its own, else its name.
    std::string_view GetLogTag() const override {
        if constexpr (requires { Item::kLogTag; })
            return Item::kLogTag;
        else
            return Item::kPoolName;
    }
    bool IsEndAtNextRecord() const override {
        if constexpr (requires { Item::kIsEndAtNextRecord; })
            return Item::kIsEndAtNextRecord;
        else
            return false;
    }
    bool IsReportedAtReadEnd() const override {
        if constexpr (requires { Item::kIsReportedAtReadEnd; })
            return Item::kIsReportedAtReadEnd;
        else
            return false;
    }

    /// A record that is the number of its entry in a section of settings (`dataId`) names the section, by its pool
    /// and its id: `using Section = RGUISRPTrailRendererDataPool;` and `static constexpr SerializeID kSection`. The
    /// file fails when a number is outside the section's `GetRecordCount()`, as when the file lacks the section; a
    /// section that is read only under a switch (its `IsRead()`) is not looked for without it.
    void CheckReferences(const RGUIData& file) const override {
        if constexpr (requires { Item::kSection; }) {
            using Section = typename Item::Section;
            const auto* section = file.GetSectionData<Section>(Item::kSection);
            if constexpr (requires { Section::IsRead(); }) {
                if (!section && !Section::IsRead()) return;
            }
            const int count = section ? section->GetRecordCount() : 0;
            for (const Item& item : datas) MemStream::CheckIndex(item.dataId, count, EnumName(Item::kSection));
        }
    }

private:
    void Reserve(int count) override { datas.reserve(count); }
    void ReadItem(RecordReader& in) override {
        RecordFieldReader fields(in);
        datas.emplace_back().Describe(fields);
    }

    std::vector<Item> datas;
};

}  // namespace skiff
