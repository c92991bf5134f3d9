#include <gmock/gmock.h>

#include <algorithm>

#include "core/logs.h"
#include "host/base/format.h"
#include "object/com_kinds.h"
#include "object/data/data.h"
#include "object/data/data_pool.h"
#include "pack/formats.h"
#include "pack/ui/kinds.h"
#include "support/game/object_world.h"
#include "support/log_capture.h"

namespace skiff::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

/// What a kind needs in its JSON object so that the packer writes its record.
constexpr std::pair<ComType, std::string_view> kFieldsOfKind[] = {
    {ComType::NameTable, R"({"entries": {"self": "."}})"},
};

/// The kinds whose records have bytes to read: each has a data pool and a packer.
std::vector<ComType> GetKindsWithRecords() {
    std::vector<ComType> kinds;
    for (int value = 0; value < kComTypeCount; ++value) {
        const auto kind = static_cast<ComType>(value);
        const ComKind* row = ComKinds::Find(kind);
        const pack::UiKind* packing = pack::FindUiKind(kind);
        if (row && row->createDataPool && packing && packing->writeRecord) kinds.push_back(kind);
    }
    return kinds;
}

std::string GetTemplate(ComType kind) {
    std::string_view fields = "{}";
    for (const auto& [other, json] : kFieldsOfKind) {
        if (other == kind) fields = json;
    }
    return Format(R"({{"{0}": {1}}})", EnumName(kind), fields);
}

/// One kind's entry in the section of records: its bytes and where they lie.
struct Entry {
    int offset = 0;
    int count = 0;
    Bytes records;
};

/// A packed file, whose section of records can be rewritten.
class PackedFile {
public:
    explicit PackedFile(Bytes bytes) : bytes(std::move(bytes)) {}

    Entry Find(ComType kind) const {
        MemStream stream(bytes);
        const Section section = stream.ReadSectionTable()[ToUnderlying(SerializeID::ComDataPool)];
        stream.position = section.offset;
        for (int i = stream.ReadInt(); i > 0; --i) {
            const int offset = stream.position;
            const auto other = static_cast<ComType>(stream.ReadByte());
            const int count = stream.ReadInt();
            const std::span<const uint8_t> records = stream.ReadSpan(stream.ReadInt());
            if (other == kind) return {offset, count, Bytes(records.begin(), records.end())};
        }
        ADD_FAILURE() << EnumName(kind) << " has no records";
        return {};
    }

    /// The file with the kind's records replaced.
    Bytes With(ComType kind, ByteSpan records) const {
        MemStream stream(bytes);
        const std::vector<Section> sections = stream.ReadSectionTable();
        const Section& section = sections[ToUnderlying(SerializeID::ComDataPool)];
        const Entry entry = Find(kind);
        const int entryEnd = entry.offset + 1 + 2 * static_cast<int>(sizeof(int32_t)) + std::ssize(entry.records);

        pack::ByteWriter content;
        content.Raw(ByteSpan(bytes).subspan(section.offset, entry.offset - section.offset));
        content.Byte(ToUnderlying(kind)).Int(entry.count).Blob(records);
        content.Raw(ByteSpan(bytes).subspan(entryEnd, section.offset + section.size - entryEnd));

        pack::SectionTable table;
        for (const Section& other : sections) {
            table.Add(other.type, other.type == section.type ? content.View() : stream.Slice(other.offset, other.size));
        }
        return table.Write();
    }

private:
    Bytes bytes;
};

Ref<RGUIData> Read(ByteSpan bytes) {
    MemStream stream(bytes);
    return RGUIData::ReadDataInBuffer(7, "test", stream);
}

/// The first record of an entry, its length changed by `change` and, when that is positive, as many bytes added.
Bytes Resized(const Bytes& records, int change) {
    MemStream stream(records);
    const int length = stream.ReadInt();
    pack::ByteWriter out;
    out.Int(length + change).Raw(stream.ReadSpan(length));
    for (int i = 0; i < change; ++i) out.Byte(0);
    out.Raw(stream.ReadSpan(stream.GetRemaining()));
    return out.Take();
}

TEST(RecordSize, ARecordThatItsFieldsDoNotFillOrThatTheyOverrunIsReportedUnderItsClassTag) {
    const std::vector<ComType> kinds = GetKindsWithRecords();
    ASSERT_GT(kinds.size(), 60u);
    LogCapture log;
    for (const ComType kind : kinds) {
        ObjectWorld world;
        world.AddTemplate("view.prefab", GetTemplate(kind));
        const PackedFile file(world.PackTemplates());
        const Entry entry = file.Find(kind);
        const std::unique_ptr<IRGUIComDataPool> pool = ComKinds::Find(kind)->createDataPool();
        const std::string tag(dynamic_cast<const ComDataPoolBase&>(*pool).GetName());
        const std::string complaint = Format("[{0}] ReadBuffer，反序列化失败!", tag);

        WebGLLogs::OnGameStop();
        log.Clear();
        ASSERT_TRUE(Read(file.With(kind, entry.records))) << EnumName(kind);
        EXPECT_THAT(log.GetLines(), IsEmpty()) << EnumName(kind);

        const int length = MemStream(entry.records).ReadInt();
        for (const int change : {1, -1}) {
            if (length + change < 0) continue;
            WebGLLogs::OnGameStop();
            log.Clear();
            // The fields that were read stay in use, so the file loads.
            EXPECT_TRUE(Read(file.With(kind, Resized(entry.records, change)))) << EnumName(kind) << change;
            // A first record longer than its fields is sound, unless it is the last, whose fields must end the
            // section; the readers of trails, effects and projectors step to the end of each record before they
            // check, so theirs need not.
            constexpr ComType kJudgedByLengths[] = {
                ComType::TrailRenderer, ComType::SRPTrailRenderer, ComType::UIEffect,        ComType::EffectControl,
                ComType::SRPEffect,     ComType::Projector,        ComType::ShadowProjector, ComType::ProjectileSingle,
            };
            const bool isJudgedByLengths = std::ranges::find(kJudgedByLengths, kind) != std::end(kJudgedByLengths);
            if (change > 0 && (entry.count > 1 || isJudgedByLengths)) {
                EXPECT_THAT(log.GetLines(), IsEmpty()) << EnumName(kind);
            } else {
                EXPECT_THAT(log.GetLines(), ElementsAre(HasSubstr(complaint))) << EnumName(kind) << " " << change;
            }
        }
    }
}

TEST(RecordSize, OnlyKindsWithoutRecordsOrWhoseRecordsHoldNothingLackADataPool) {
    // Kinds whose records have no bytes at all: a file's entry of one leaves its slot empty, and bytes in it are
    // reported, since none are expected. With the kinds that never kept records, they alone lack a data pool.
    constexpr ComType kWithout[] = {
        ComType::CanvasRenderer,
        ComType::GraphicRaycaster,
        ComType::ListViewCell,
        ComType::PassPointerClickEvent,
    };
    int withPool = 0;
    for (int value = 0; value < kComTypeCount; ++value) {
        const auto kind = static_cast<ComType>(value);
        const ComKind* row = ComKinds::Find(kind);
        const bool hasPool = row && row->createDataPool;
        withPool += hasPool;
        const bool isWithout =
            std::ranges::find(kWithout, kind) != std::end(kWithout) || RGUIComDataPools::IsKindWithoutRecords(kind);
        EXPECT_EQ(hasPool, !isWithout) << EnumName(kind);
    }
    EXPECT_EQ(kComTypeCount, 163);
    EXPECT_EQ(withPool, 137);
}

}  // namespace
}  // namespace skiff::test
