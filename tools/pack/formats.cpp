/*
 * Writes the binary layouts that several packed files are built from: string and section tables,
 * containers with an optional Brotli body, and host bundles with a checksum. Where a layout needs
 * offsets, entries and data grow side by side, so that the data's size so far is the next offset,
 * and are joined at the end.
 */
#include "pack/formats.h"

#include "pack/error.h"

#include <brotli/encode.h>
#include <fmt/format.h>
#include <lzma.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <bit>

namespace skiff::pack {
namespace {

// The two highest settings save a few percent and take ten times as long, on every run of the game.
constexpr int kBrotliQuality = 9;
// Three int32 fields: the size of the whole container, the compression flag and the payload's size
// before compression.
constexpr int kContainerHeaderSize = 12;
constexpr std::size_t kContainerPayloadLimit = 100 * 1024 * 1024;
constexpr std::string_view kHostBundleMagic = "SKB1";

}  // namespace

std::string Md5Text(ByteSpan bytes) {
    std::array<unsigned char, 16> digest{};
    if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, EVP_md5(), nullptr))
        throw PackError("", "MD5 is not available");
    return fmt::format("{:02x}", fmt::join(digest, ""));
}

Bytes CompressBrotli(ByteSpan bytes) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    Bytes packed(size);
    // With the default window the encoder clears tens of megabytes of tables, however small the file.
    const int window = std::clamp<int>(std::bit_width(bytes.size()), BROTLI_MIN_WINDOW_BITS, BROTLI_DEFAULT_WINDOW);
    // The size goes in as the room in the buffer and comes back as the bytes written, which the
    // resize then cuts to. The window follows the input: 5000 bytes have a bit width of 13, so the
    // window is 13 bits.
    if (!BrotliEncoderCompress(kBrotliQuality, window, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(), &size,
                               packed.data()))
        throw PackError("", "Brotli compression failed");
    packed.resize(size);
    return packed;
}

int StringTable::Id(std::string_view text) {
    if (auto known = ids.find(text); known != ids.end()) return known->second;
    // Taken before the text is appended, so that the id is the text's index.
    const int id = static_cast<int>(texts.size());
    ids.emplace(texts.emplace_back(text), id);
    return id;
}

Bytes StringTable::Write() const {
    ByteWriter out;
    out.Int(std::ssize(texts));
    // The offsets themselves take four bytes each, so "ab" and "cde" start at 8 and 10.
    std::int64_t start = std::ssize(texts) * 4;
    for (const std::string& text : texts) {
        out.Int(start);
        start += std::ssize(text);
    }
    for (const std::string& text : texts) out.Raw(text);
    return out.Take();
}

void SectionTable::Add(int type, ByteSpan bytes) {
    // Offsets count from the first section's bytes, not from the table: sections of 10 and 6 bytes
    // get offsets 0 and 10.
    entries.Int(type).Int(data.Size()).Int(std::ssize(bytes));
    data.Raw(bytes);
    ++count;
}

Bytes SectionTable::Write() const {
    return ByteWriter().Int(count).Raw(entries.View()).Raw(data.View()).Take();
}

Bytes WriteContainer(ByteSpan payload, bool compress) {
    // The limit applies to the payload before compression, however small it would become.
    if (payload.size() >= kContainerPayloadLimit) throw PackError("", "a container must hold less than 100 MiB");
    const Bytes packed = compress ? CompressBrotli(payload) : Bytes();
    const ByteSpan body = compress ? ByteSpan(packed) : payload;
    return ByteWriter()
        .Int(kContainerHeaderSize + std::ssize(body))
        .Int(compress)
        .Int(std::ssize(payload))
        .Raw(body)
        .Take();
}

Bytes WriteContainerMembers(std::span<const ContainerMember> members) {
    ByteWriter table;
    ByteWriter data;
    for (const ContainerMember& member : members) {
        // As in SectionTable, the offset counts from the first member's bytes, which follow the
        // table and its length.
        table.ShortString(member.name).Int(data.Size()).Int(std::ssize(member.bytes));
        data.Raw(member.bytes);
    }
    return ByteWriter().Blob(table.View()).Raw(data.View()).Take();
}

Bytes WriteHostBundle(std::string_view name, std::span<const HostAsset> assets) {
    ByteWriter body;
    body.ShortString(name).Int(std::ssize(assets));
    for (const HostAsset& asset : assets) body.ShortString(asset.name).ShortString(asset.type).Blob(asset.bytes);
    const ByteSpan bytes = body.View();
    // The checksum covers the body alone, not the magic or the length before it.
    return ByteWriter().Raw(kHostBundleMagic).ULong(lzma_crc64(bytes.data(), bytes.size(), 0)).Blob(bytes).Take();
}

}  // namespace skiff::pack
