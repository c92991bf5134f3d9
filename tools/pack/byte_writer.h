#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "host/base/bytes.h"

namespace skiff::pack {

Bytes ToBytes(std::string_view text);

/// Builds little-endian, unaligned binary data. A value that does not fit its field is a PackError, never cut short.
class ByteWriter {
public:
    ByteWriter& Bool(bool value);
    ByteWriter& Byte(std::int64_t value);
    ByteWriter& Short(std::int64_t value);
    ByteWriter& UShort(std::int64_t value);
    ByteWriter& Int(std::int64_t value);
    ByteWriter& UInt(std::int64_t value);
    ByteWriter& ULong(std::uint64_t value);
    ByteWriter& Float(float value);
    ByteWriter& Floats(std::span<const float> values);

    /// An int16 byte length, then the bytes.
    ByteWriter& ShortString(std::string_view text);
    /// An int32 byte length, then the bytes.
    ByteWriter& LongString(std::string_view text);
    /// An int32 byte length, then the bytes.
    ByteWriter& Blob(ByteSpan bytes);
    ByteWriter& Raw(ByteSpan bytes);
    ByteWriter& Raw(std::string_view text);

    /// Overwrites an int32 written earlier, for sizes and offsets that are known only afterwards.
    void PatchInt(int position, int value);

    int Size() const { return static_cast<int>(data.size()); }
    ByteSpan View() const { return data; }
    Bytes Take() { return std::exchange(data, {}); }

private:
    template <class T>
    ByteWriter& Checked(std::int64_t value);
    template <class T>
    ByteWriter& Plain(T value);

    Bytes data;
};

}  // namespace skiff::pack
