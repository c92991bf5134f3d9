#include "object/data/data_pool.h"

#include "core/logs.h"

namespace skiff {

int RecordReader::ReadStringId() {
    const int id = ReadInt();
    return id < 0 ? id : CheckIndex(id, file.GetStringCount(), "stringPool");
}

bool RecordReader::IsEnumValue(const EnumInfo& type, int64_t value) {
    if (!type.IsFlags()) return !type.FindName(value).empty();
    int64_t named = 0;
    for (const EnumInfo::Entry& entry : type.GetEntries()) named |= entry.value;
    return (value & ~named) == 0;
}

void RecordReader::ThrowBadEnum(const EnumInfo& type, int value) {
    throw ReadError(Format("{0} is not a {1}", value, type.GetTypeName()));
}

void ReportSectionEnd(std::string_view tag, int offset, int size) {
    WebGLLogs::LogError(WebGLLogType::Error_One, Format("[{0}] ReadBuffer，反序列化失败! {1}, {2}", tag, offset, size),
                        tag);
}

void ComDataPoolBase::ReadBuffer(const RGUIData& file, int count, MemStream& stream, int offset, int size) {
    RecordReader in(stream, file);
    in.position = offset;
    Reserve(in.CheckCount(count, sizeof(int32_t)));

    // Each record is entered at its own start, so that a writer may append fields that this reader skips; only the
    // last one has to end with its fields, at the section's end. Fields that run past their record are damage.
    int next = offset;
    bool isAnyRecordOverrun = false;
    for (int i = 0; i < count; ++i) {
        in.position = next;
        const int length = in.ReadCount();
        next = in.position + length;
        in.recordEnd = next;
        ReadItem(in);
        isAnyRecordOverrun = isAnyRecordOverrun || in.position > next;
    }
    const int end = IsEndAtNextRecord() ? next : in.position;
    if (!isAnyRecordOverrun && end == offset + size) return;
    const int reported = IsReportedAtReadEnd() ? in.position : next;
    WebGLLogs::LogError(WebGLLogType::Error_One,
                        Format("[{0}] ReadBuffer，反序列化失败! {1}, {2}, 个数：{3}", GetName(), reported, size, count),
                        GetLogTag());
}

}  // namespace skiff
