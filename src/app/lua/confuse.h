#pragma once

#include <string>
#include <string_view>

namespace skiff {

class MemStream;

/// The init config's rename table: the names by which this asset version's scripts call the engine's members.
/// Profiling runs have scripts, and so a table, of their own. Both survive a restart until they are read again.
class WebGLLuaConfuse {
public:
    /// A pair of these separates the two tables.
    static constexpr std::string_view openProfileConfuseSplitFlag = "----openprofile----";

    /// Nothing is renamed while this is off.
    static inline bool isReadLuaInAssetBundle = true;
    static inline bool isOpenProfile = false;

    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    static std::string TryGetNewName(std::string_view oldName);
};

}  // namespace skiff
