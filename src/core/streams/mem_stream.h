#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/base/bytes.h"
#include "host/math/color.h"
#include "host/math/vector.h"

namespace skiff {

static_assert(std::endian::native == std::endian::little, "content is little-endian and is read by copying");

/// Damaged binary data. Readers throw it; the load that called them catches it, names the file and fails.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One entry of a section table. Its bytes are known to lie inside the stream.
struct Section {
    int type = 0;
    /// Counted from the start of the stream.
    int offset = 0;
    int size = 0;
};

/// Reads little-endian, unaligned values from bytes that it does not own. Any read that does not lie wholly inside
/// them throws ReadError and leaves the position alone.
class MemStream {
public:
    /// Offset of the next read. It may be set to anything: the read checks it.
    int position = 0;

    MemStream() = default;
    explicit MemStream(ByteSpan nativeArray) { SetNativeArray(nativeArray); }

    /// Points the reader at other bytes. The position stays.
    void SetNativeArray(ByteSpan nativeArray);
    ByteSpan GetBytes() const { return {bufferPtr, static_cast<size_t>(length)}; }
    int GetLength() const { return length; }
    /// Bytes from the position to the end; 0 when the position is outside.
    int GetRemaining() const { return position < 0 || position > length ? 0 : length - position; }

    int GetPosition() const { return position; }
    void SetPosition(int value) { position = value; }
    /// Moves either way. Throws when that leaves the bytes; their very end is allowed.
    void MoveOffset(int64_t offset);

    /// Any plain value, exactly as it lies in memory.
    template <class T>
    T Read() {
        static_assert(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>);
        T value;
        std::memcpy(&value, Take(sizeof(T)), sizeof(T));
        return value;
    }

    uint8_t PeekByte() const { return Slice(position, 1)[0]; }
    uint8_t ReadByte() { return Read<uint8_t>(); }
    /// True only for the byte 1.
    bool ReadBool() { return ReadByte() == 1; }
    int16_t ReadShort() { return Read<int16_t>(); }
    uint16_t ReadUShort() { return Read<uint16_t>(); }
    int32_t ReadInt() { return Read<int32_t>(); }
    uint32_t ReadUInt() { return Read<uint32_t>(); }
    float ReadFloat() { return Read<float>(); }
    Vector2 ReadFloat2() { return Read<Vector2>(); }
    Vector3 ReadFloat3() { return Read<Vector3>(); }
    Vector4 ReadFloat4() { return Read<Vector4>(); }
    Color ReadColor() { return Read<Color>(); }

    /// An int16 byte count, then that much UTF-8.
    std::string ReadShortString() { return ReadString(ReadShort()); }
    /// The result is always valid UTF-8: bad sequences become U+FFFD, or '?' when read as ASCII.
    std::string ReadString(int byteCount, bool useAscIIEncoding = false);
    /// ReadShortString and ReadString, appending to `text` instead.
    void AppendShortString(std::string& text) { AppendString(text, ReadShort()); }
    void AppendString(std::string& text, int byteCount, bool useAscIIEncoding = false);

    void ReadBytes(void* destPtr, int64_t size) {
        const uint8_t* source = Take(size);
        if (size > 0) std::memcpy(destPtr, source, static_cast<size_t>(size));
    }
    /// The next `size` bytes, in place.
    ByteSpan ReadSpan(int64_t size) { return {Take(size), static_cast<size_t>(size)}; }
    /// `count` plain values. The count is checked before anything is allocated.
    template <class T>
    std::vector<T> ReadArray(int count) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::vector<T> values(static_cast<size_t>(CheckCount(count, sizeof(T))));
        ReadBytes(values.data(), static_cast<int64_t>(values.size() * sizeof(T)));
        return values;
    }
    /// `size` bytes at `offset`, in place, whatever the position.
    ByteSpan Slice(int64_t offset, int64_t size) const {
        if (offset < 0 || size < 0 || size > length - offset) [[unlikely]]
            ThrowOutOfBounds(offset, size);
        return {bufferPtr + offset, static_cast<size_t>(size)};
    }

    /// Returns `count` if that many records of at least `minRecordSize` bytes can follow the position, so that it is
    /// safe to size a table by it; throws otherwise.
    int CheckCount(int64_t count, int minRecordSize = 1) const;
    /// Reads an int32 count and checks it as CheckCount does.
    int ReadCount(int minRecordSize = 1) { return CheckCount(ReadInt(), minRecordSize); }
    /// Returns `index` if it is in [0, count); throws otherwise, naming `what` it was to index.
    static int CheckIndex(int64_t index, size_t count, std::string_view what);

    /// Reads the section table at the position, in file order, and stops just after it. Types are not judged: the
    /// owner of the file skips those it does not know.
    std::vector<Section> ReadSectionTable();

private:
    const uint8_t* Take(int64_t size) {
        const uint8_t* bytes = Slice(position, size).data();
        position += static_cast<int>(size);
        return bytes;
    }
    [[noreturn]] void ThrowOutOfBounds(int64_t offset, int64_t size) const;

    const uint8_t* bufferPtr = nullptr;
    int length = 0;
};

}  // namespace skiff
