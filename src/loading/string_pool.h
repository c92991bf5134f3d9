#pragma once

#include <string>
#include <string_view>

namespace skiff {

class MemStream;

/// The init config's shared strings, which every binary table refers to by id, and a ring of strings that scripts hand
/// to the engine by id.
class StringPool {
public:
    static constexpr int maxLuaStrCount = 2000;

    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// Empty for an id outside the pool. The first request decides how a string is decoded. The text stays valid until
    /// the pool is read again, at a start with another asset version.
    static std::string_view GetString(int id, bool useAscIIEncoding = false);
    static int GetCount();

    /// -1 for the empty text. The id is good until the ring wraps, `maxLuaStrCount` calls later.
    static int LuaStringToId(std::string_view text);
    static const std::string& IdToLuaString(int id);

    /// On devices with little memory, forgets how a few strings were decoded.
    static void Update();
    static void Initialize();
    static void TryReleaseLastNativeMem();
};

}  // namespace skiff
