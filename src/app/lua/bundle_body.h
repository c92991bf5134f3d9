#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/native_mems.h"
#include "host/base/text.h"

namespace skiff {

/// The joined parts of one Lua bundle: a table of files, then their bytes. It owns the buffer, and shrinks it as files
/// are read.
class LuaBundleBody {
public:
    struct Header {
        /// From the start of the data area.
        int offset = 0;
        int size = 0;
        bool loaded = false;
        /// 0 for a file that is stored plain.
        int deCompressSize = 0;
    };

    LuaBundleBody() = default;
    /// Throws ReadError if the table is damaged or points outside the bytes.
    LuaBundleBody(NativeArray<uint8_t> bytes, bool isCompressed);

    const std::vector<std::string>& GetLuaNames() const { return luaNames; }
    const Header* FindHeader(std::string_view luaName) const;
    /// Marks a file of the table as read. None if it does not decode, or was read before and has been compacted away.
    std::optional<std::string_view> Load(std::string_view luaName);

    /// Drops the files that were read, once they are more than `threshold` of what the buffer holds.
    void TryCompactionBuffer(float threshold);
    int GetByteSize() const { return nativeData.Length(); }
    bool HoldsFiles() const { return fileWaitLoadSize > 0; }

private:
    /// The offset of a file whose bytes are gone.
    static constexpr int kDropped = -1;

    NativeArray<uint8_t> nativeData;
    int headEndPos = 0;
    StringMap<Header> headerDic;
    std::vector<std::string> luaNames;
    /// The stored bytes of the files in the buffer, and of those among them that were read.
    int fileWaitLoadSize = 0;
    int fileLoadedSize = 0;
};

NativeArray<uint8_t> AllocateLuaBytes(int size, Allocator allocator);

}  // namespace skiff
