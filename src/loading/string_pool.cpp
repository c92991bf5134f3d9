/*
 * Keeps the shared strings as one block of bytes and hands out views into it, decoding a string
 * only when it is first asked for. The result of that decision is remembered per id, and text that
 * decoding changed is stored apart. Where the clean-up is on, `Update` resets those decisions a
 * few at a time, without touching bytes or stored text, so views already handed out stay good. A
 * separate ring of strings serves the ids given to scripts.
 */
#include "loading/string_pool.h"

#include <map>

#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/format.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/update_url.h"
#include "loading/native_data/native_data.h"

namespace skiff {
namespace {

constexpr int kCleanupPerFrame = 20;

/// Nearly every string reads the same in both encodings, and is handed out straight from the file's bytes.
enum class Decoding : uint8_t { Unknown, Verbatim, Ascii, Utf8 };

struct State {
    NativeArray<uint8_t> stringBuffer;
    // One entry per string; its size is also the pool's count.
    std::vector<Decoding> decodings;
    /// The strings that decoding changed. They outlive the clean-up, since callers may hold on to them.
    std::map<std::pair<int, Decoding>, std::string> repaired;
    bool isUseCleanup = false;
    int ceanupIndex = 0;

    std::vector<std::string> luaStrings = std::vector<std::string>(StringPool::maxLuaStrCount);
    // The next slot to write, not the number of strings held.
    int luaStrCount = 0;
} state;

// The block opens with a table of one int per string, each counted from the start of the block.
// The copy avoids an unaligned read.
int StartOf(ByteSpan blob, int id) {
    int start = 0;
    std::memcpy(&start, blob.data() + id * sizeof(int), sizeof(int));
    return start;
}

// A string ends where the next begins, and the last at the end of the block. Starts 12, 15 and 15
// in a block of 20 bytes give lengths 3, 0 and 5.
int EndOf(ByteSpan blob, int id, int count) {
    return id + 1 < count ? StartOf(blob, id + 1) : static_cast<int>(blob.size());
}

Decoding Decode(int id, ByteSpan bytes, bool useAscii) {
    if (std::ranges::all_of(bytes, [](uint8_t byte) { return byte < 0x80; })) return Decoding::Verbatim;
    std::string text = MemStream(bytes).ReadString(static_cast<int>(bytes.size()), useAscii);
    if (text == AsText(bytes)) return Decoding::Verbatim;
    const Decoding decoding = useAscii ? Decoding::Ascii : Decoding::Utf8;
    // After a clean-up the same string may be decoded again. `try_emplace` then leaves the stored
    // text alone, so older views of it stay good, and the decoding in the key keeps both readings
    // of one id apart.
    state.repaired.try_emplace({id, decoding}, std::move(text));
    return decoding;
}

}  // namespace

void StringPool::Initialize() {
    state.luaStrCount = 0;
    state.luaStrings.assign(maxLuaStrCount, {});
    if (WebGLMemory::IsLowCapacity() || SystemInfos::s_isInsideNetWork) state.isUseCleanup = true;
}

void StringPool::TryReleaseLastNativeMem() {
    NativeMems::DisposeNativeArray(state.stringBuffer);
    state.decodings.clear();
    state.repaired.clear();
    // Goes back with the emptied list, or `Update` would start beyond its end.
    state.ceanupIndex = 0;
}

void StringPool::ReadDataInBuffer(MemStream& stream, int offset, int size) {
    if (!WebGLUpdateUrl::IsAssetVersionChange()) return;
    Initialize();
    TryReleaseLastNativeMem();

    MemStream section(stream.Slice(offset, size));
    const int count = section.ReadCount(sizeof(int));
    const ByteSpan blob = section.ReadSpan(section.GetRemaining());
    // Each start must be no greater than the next, and the last no greater than the block's size,
    // so `GetString` can cut without checking. A bad table throws while the pool is still empty.
    for (int id = 0; id < count; ++id) {
        const int start = StartOf(blob, id);
        if (start < 0 || start > EndOf(blob, id, count))
            throw ReadError(Format("string {0} lies outside the pool", id));
    }

    state.stringBuffer = AllocateBytes(static_cast<int>(blob.size()), NativeMems::MemTag::StringPool);
    std::copy(blob.begin(), blob.end(), state.stringBuffer.begin());
    state.decodings.assign(count, Decoding::Unknown);
}

int StringPool::GetCount() {
    return static_cast<int>(state.decodings.size());
}

std::string_view StringPool::GetString(int id, bool useAscIIEncoding) {
    if (id < 0 || id >= GetCount()) return "";
    const ByteSpan blob = state.stringBuffer;
    const int start = StartOf(blob, id);
    const ByteSpan bytes = blob.subspan(start, EndOf(blob, id, GetCount()) - start);

    Decoding& decoding = state.decodings[id];
    if (decoding == Decoding::Unknown) decoding = Decode(id, bytes, useAscIIEncoding);
    // The remembered decoding picks the text, not the argument of this call.
    return decoding == Decoding::Verbatim ? AsText(bytes) : std::string_view(state.repaired.at({id, decoding}));
}

int StringPool::LuaStringToId(std::string_view text) {
    if (text.empty()) return -1;
    // After id 1999 comes 0 again, and the oldest text is overwritten.
    if (state.luaStrCount >= maxLuaStrCount) state.luaStrCount = 0;
    state.luaStrings[state.luaStrCount] = text;
    return state.luaStrCount++;
}

const std::string& StringPool::IdToLuaString(int id) {
    static const std::string none;
    return id >= 0 && id < maxLuaStrCount ? state.luaStrings[id] : none;
}

void StringPool::Update() {
    if (!state.isUseCleanup) return;
    const int end = std::min(state.ceanupIndex + kCleanupPerFrame, GetCount());
    std::fill(state.decodings.begin() + state.ceanupIndex, state.decodings.begin() + end, Decoding::Unknown);
    // With 50 strings, successive frames reset ids 0 to 19, 20 to 39 and 40 to 49, then start over
    // at 0.
    state.ceanupIndex = end < GetCount() ? end : 0;
}

}  // namespace skiff
