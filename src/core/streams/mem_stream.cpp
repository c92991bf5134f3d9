/*
 * Reads values from borrowed bytes, which must outlive the reading. Take checks the bounds before
 * it advances the position, while counts, indices and section entries found in the data get checks
 * of their own before they are used.
 */
#include "core/streams/mem_stream.h"

#include <algorithm>
#include <limits>

#include "core/native_string.h"
#include "host/base/format.h"

namespace skiff {

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16 && sizeof(Color) == 16);

void MemStream::SetNativeArray(ByteSpan nativeArray) {
    bufferPtr = nativeArray.data();
    // Positions are ints, so bytes past the int maximum are out of reach.
    length = static_cast<int>(std::min<size_t>(nativeArray.size(), std::numeric_limits<int>::max()));
}

void MemStream::MoveOffset(int64_t offset) {
    if (offset < -int64_t{position} || offset > int64_t{length} - position) ThrowOutOfBounds(position, offset);
    position = static_cast<int>(position + offset);
}

std::string MemStream::ReadString(int byteCount, bool useAscIIEncoding) {
    std::string text;
    AppendString(text, byteCount, useAscIIEncoding);
    return text;
}

void MemStream::AppendString(std::string& text, int byteCount, bool useAscIIEncoding) {
    RUnsafeStringUtiltiy::AppendByetPtrString(text, Take(byteCount), byteCount, useAscIIEncoding);
}

int MemStream::CheckCount(int64_t count, int minRecordSize) const {
    // Dividing avoids the overflow that count times size could reach. With 10 bytes left and
    // 4-byte records, 2 fit and 3 throw.
    if (count < 0 || count > GetRemaining() / std::max(minRecordSize, 1)) {
        throw ReadError(Format("{0} records of {1} bytes or more do not fit at offset {2} of {3} bytes", count,
                               minRecordSize, position, length));
    }
    return static_cast<int>(count);
}

int MemStream::CheckIndex(int64_t index, size_t count, std::string_view what) {
    if (index < 0 || static_cast<uint64_t>(index) >= count) {
        throw ReadError(Format("{0} {1} is outside its table of {2}", what, index, count));
    }
    return static_cast<int>(index);
}

std::vector<Section> MemStream::ReadSectionTable() {
    static_assert(sizeof(Section) == 12, "entries are read as they lie in the file");
    std::vector<Section> sections = ReadArray<Section>(ReadInt());
    for (Section& section : sections) {
        // Stored offsets count from the end of the table, where the position now stands. A table
        // of 2 entries at position 0 ends at 4 + 24 = 28, so a stored 10 becomes 38.
        const int64_t start = int64_t{position} + section.offset;
        // A start past the end makes the difference negative, so even an empty section fails
        // there.
        if (section.offset < 0 || section.size < 0 || section.size > length - start) {
            throw ReadError(Format("section {0} ({1} bytes at offset {2}) lies outside the {3} bytes", section.type,
                                   section.size, start, length));
        }
        section.offset = static_cast<int>(start);
    }
    return sections;
}

void MemStream::ThrowOutOfBounds(int64_t offset, int64_t size) const {
    throw ReadError(Format("{0} bytes at offset {1} lie outside the {2} bytes", size, offset, length));
}

}  // namespace skiff
