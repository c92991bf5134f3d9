/*
 * Takes a Lua bundle apart in memory and gives space back as its files are read. The constructor
 * turns the table at the front into headers whose offsets count from the data area behind it. Load
 * hands out a file's text and counts its bytes as read, and TryCompactionBuffer uses those counts
 * to decide when to move the unread files into a smaller buffer.
 */
#include "app/lua/bundle_body.h"

#include "core/streams/mem_stream.h"
#include "core/streams/memory_stream_utility.h"

namespace skiff {

NativeArray<uint8_t> AllocateLuaBytes(int size, Allocator allocator) {
    return NativeMems::CreateNativeArray<uint8_t>(size, allocator, NativeArrayOptions::UninitializedMemory,
                                                  NativeMems::MemTag::Lua);
}

LuaBundleBody::LuaBundleBody(NativeArray<uint8_t> bytes, bool isCompressed) : nativeData(std::move(bytes)) {
    MemStream stream(nativeData.AsSpan());
    const int tableLength = stream.ReadCount();
    headEndPos = stream.position + tableLength;
    while (stream.position < tableLength) {
        std::string name = stream.ReadString(stream.ReadInt());
        Header header;
        header.offset = stream.ReadInt();
        header.size = stream.ReadInt();
        if (isCompressed) header.deCompressSize = stream.ReadInt();

        const int dataSize = GetByteSize() - headEndPos;
        // The sizes are also added up, so that their total, from which compaction sizes its
        // buffer, stays within the data area. With 100 bytes of data and 60 already listed, a file
        // of 50 at offset 0 is refused, as 50 exceeds 100 - 60.
        if (header.offset < 0 || header.size < 0 ||
            header.size > dataSize - std::max(header.offset, fileWaitLoadSize)) {
            throw ReadError(name + " lies outside the bundle");
        }
        if (header.deCompressSize >= MemoryStreamUtility::kDecompressSizeLimit) throw ReadError(name + " is too large");
        if (!headerDic.emplace(name, header).second) throw ReadError(name + " is listed twice");
        luaNames.push_back(std::move(name));
        fileWaitLoadSize += header.size;
    }
}

const LuaBundleBody::Header* LuaBundleBody::FindHeader(std::string_view luaName) const {
    const auto found = headerDic.find(luaName);
    return found == headerDic.end() ? nullptr : &found->second;
}

// The name must be one that FindHeader finds. A plain file's view points into the buffer, so it
// ends when compaction replaces that.
std::optional<std::string_view> LuaBundleBody::Load(std::string_view luaName) {
    Header& header = headerDic.find(luaName)->second;
    if (header.offset == kDropped) return std::nullopt;
    if (!std::exchange(header.loaded, true)) fileLoadedSize += header.size;

    const ByteSpan stored = nativeData.AsSpan().subspan(headEndPos + header.offset, header.size);
    if (header.deCompressSize < 1) return AsText(stored);
    // Temporary memory outlives its handle, until the frame ends.
    NativeArray<uint8_t> plain = AllocateLuaBytes(header.deCompressSize, Allocator::Temp);
    if (!MemoryStreamUtility::DecompressExactly(stored, plain.AsSpan())) return std::nullopt;
    return AsText(plain.AsSpan());
}

void LuaBundleBody::TryCompactionBuffer(float threshold) {
    if (!HoldsFiles() || static_cast<float>(fileLoadedSize) / fileWaitLoadSize <= threshold) return;
    const int remaining = fileWaitLoadSize - fileLoadedSize;
    // From here `fileWaitLoadSize` is the write position in the new buffer, and ends as its data
    // size again. With 100 bytes held, 60 read and a threshold of 0.5, the other 40 are moved.
    fileWaitLoadSize = fileLoadedSize = 0;

    NativeArray<uint8_t> compacted;
    if (remaining > 0) {
        compacted = AllocateLuaBytes(headEndPos + remaining, Allocator::Persistent);
        std::copy_n(nativeData.data(), headEndPos, compacted.data());
    }
    for (const std::string& name : luaNames) {
        Header& header = headerDic.find(name)->second;
        if (header.loaded || remaining == 0) {
            header.offset = kDropped;
            continue;
        }
        std::copy_n(&nativeData[headEndPos] + header.offset, header.size, &compacted[headEndPos] + fileWaitLoadSize);
        header.offset = fileWaitLoadSize;
        fileWaitLoadSize += header.size;
    }
    nativeData = std::move(compacted);
}

}  // namespace skiff
