#include "host/bundle/lzma_alone.h"

#include <lzma.h>

#include <array>

namespace skiff::host {
namespace {

constexpr std::size_t kPropertyBytes = 5;
/// The size field of the full form, which says "unknown" as all ones.
constexpr std::size_t kSizeBytes = 8;
constexpr std::size_t kHeaderBytes = kPropertyBytes + kSizeBytes;
/// The decoder may keep a dictionary as large as the stream says, up to this.
constexpr uint64_t kMemoryLimit = 256u << 20;

struct Stream {
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { lzma_end(&state); }

    lzma_stream state = LZMA_STREAM_INIT;
};

}  // namespace

LzmaDecoded DecodeLzmaWithoutSize(std::span<const uint8_t> input, std::span<uint8_t> out) {
    LzmaDecoded result;
    if (input.size() < kPropertyBytes) {
        result.error = "input .lzma is too short";
        return result;
    }
    // The decoder reads the full form: the size goes back in, as unknown.
    std::vector<uint8_t> full(input.begin(), input.begin() + kPropertyBytes);
    full.insert(full.end(), kSizeBytes, 0xff);
    full.insert(full.end(), input.begin() + kPropertyBytes, input.end());

    Stream stream;
    if (lzma_alone_decoder(&stream.state, kMemoryLimit) != LZMA_OK) {
        result.error = "the LZMA decoder could not start";
        return result;
    }
    stream.state.next_in = full.data();
    stream.state.avail_in = full.size();
    stream.state.next_out = out.data();
    stream.state.avail_out = out.size();
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK && stream.state.avail_out > 0) status = lzma_code(&stream.state, LZMA_FINISH);
    result.written = out.size() - stream.state.avail_out;
    if (status == LZMA_OK) {
        // The output is full: one more byte tells whether the stream goes on.
        std::array<uint8_t, 1> more;
        stream.state.next_out = more.data();
        stream.state.avail_out = more.size();
        status = lzma_code(&stream.state, LZMA_FINISH);
        result.isLonger = stream.state.avail_out == 0;
        if (result.isLonger) return result;
    }
    if (status != LZMA_STREAM_END && status != LZMA_OK) result.error = "the bytes are not a whole LZMA stream";
    return result;
}

std::vector<uint8_t> EncodeLzmaWithoutSize(std::span<const uint8_t> input) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
    Stream stream;
    if (lzma_alone_encoder(&stream.state, &options) != LZMA_OK) return {};
    std::vector<uint8_t> out(lzma_stream_buffer_bound(input.size()) + kHeaderBytes);
    stream.state.next_in = input.data();
    stream.state.avail_in = input.size();
    stream.state.next_out = out.data();
    stream.state.avail_out = out.size();
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK) status = lzma_code(&stream.state, LZMA_FINISH);
    if (status != LZMA_STREAM_END) return {};
    out.resize(out.size() - stream.state.avail_out);
    out.erase(out.begin() + kPropertyBytes, out.begin() + kHeaderBytes);
    return out;
}

}  // namespace skiff::host
