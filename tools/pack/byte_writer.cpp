/*
 * Appends numbers, texts and byte spans to one growing buffer, as little-endian data without
 * padding. The signed and 32-bit-or-smaller integer methods take an int64 and pass through
 * Checked, which tests the range before Plain hands the value's bytes to Raw; ULong and Float have
 * nothing to test and go straight to Plain. The span form of Raw does the appending for them all,
 * and PatchInt changes bytes that are already there.
 */
#include "pack/byte_writer.h"

#include "pack/error.h"

#include <fmt/core.h>

#include <bit>
#include <cstring>

namespace skiff::pack {

static_assert(std::endian::native == std::endian::little, "values are written as they lie in memory");

Bytes ToBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

template <class T>
ByteWriter& ByteWriter::Plain(T value) {
    return Raw(ByteSpan(reinterpret_cast<const std::uint8_t*>(&value), sizeof value));
}

template <class T>
ByteWriter& ByteWriter::Checked(std::int64_t value) {
    // The wide parameter lets the caller's full value reach this test: Byte(256) throws here,
    // where a uint8_t parameter would have turned it into 0.
    if (!std::in_range<T>(value)) throw PackError("", fmt::format("{} does not fit in {} bits", value, sizeof(T) * 8));
    return Plain(static_cast<T>(value));
}

ByteWriter& ByteWriter::Bool(bool value) {
    return Byte(value ? 1 : 0);
}
ByteWriter& ByteWriter::Byte(std::int64_t value) {
    return Checked<std::uint8_t>(value);
}
ByteWriter& ByteWriter::Short(std::int64_t value) {
    return Checked<std::int16_t>(value);
}
ByteWriter& ByteWriter::UShort(std::int64_t value) {
    return Checked<std::uint16_t>(value);
}
ByteWriter& ByteWriter::Int(std::int64_t value) {
    return Checked<std::int32_t>(value);
}
ByteWriter& ByteWriter::UInt(std::int64_t value) {
    return Checked<std::uint32_t>(value);
}
ByteWriter& ByteWriter::ULong(std::uint64_t value) {
    return Plain(value);
}
ByteWriter& ByteWriter::Float(float value) {
    return Plain(value);
}

ByteWriter& ByteWriter::Floats(std::span<const float> values) {
    for (float value : values) Float(value);
    return *this;
}

ByteWriter& ByteWriter::ShortString(std::string_view text) {
    // Short runs first, so a text over 32767 bytes throws before anything of it is appended.
    return Short(std::ssize(text)).Raw(text);
}
ByteWriter& ByteWriter::LongString(std::string_view text) {
    return Int(std::ssize(text)).Raw(text);
}
ByteWriter& ByteWriter::Blob(ByteSpan bytes) {
    return Int(std::ssize(bytes)).Raw(bytes);
}

ByteWriter& ByteWriter::Raw(ByteSpan bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::Raw(std::string_view text) {
    return Raw(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ByteWriter::PatchInt(int position, int value) {
    // The position is a byte offset, such as Size() gave just before a placeholder Int was
    // written.
    std::memcpy(&data.at(position), &value, sizeof value);
}

}  // namespace skiff::pack
