#include "object/data/data_pool.h"

#include "core/logs.h"

namespace skiff {

int RecordReader::ReadStringId() {
    const int id = ReadInt();
    return id < 0 ? id : CheckIndex(id, file.GetStringCount(), "stringPool");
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

    int next = offset;
    bool isEachRecordWhole = true;
    for (int i = 0; i < count; ++i) {
        in.position = next;
        const int length = in.ReadCount();
        next = in.position + length;
        ReadItem(in);
        isEachRecordWhole = isEachRecordWhole && in.position == next;
    }
    if (isEachRecordWhole && next == offset + size) return;
    WebGLLogs::LogError(WebGLLogType::Error_One,
                        Format("[{0}] ReadBuffer，反序列化失败! {1}, {2}, 个数：{3}", GetName(), next, size, count),
                        GetName());
}

}  // namespace skiff
