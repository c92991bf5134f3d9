/*
 * Reads pairs of old and new names from a stream into two tables, and answers lookups from the one
 * that isOpenProfile selects. A name without an entry comes back unchanged.
 */
#include "app/lua/confuse.h"

#include "core/streams/mem_stream.h"
#include "host/base/text.h"

namespace skiff {
namespace {

struct State {
    StringMap<std::string> oldNewDic;
    StringMap<std::string> oldNewInProfileDic;
};

State state;

}  // namespace

void WebGLLuaConfuse::ReadDataInBuffer(MemStream& stream, int offset, int size) {
    state = {};
    StringMap<std::string>* names = &state.oldNewDic;
    // The bound is tested only between pairs, so the block has to end where a pair ends.
    for (stream.position = offset; stream.position - offset < size;) {
        std::string oldName = stream.ReadShortString();
        std::string newName = stream.ReadShortString();
        if (oldName == openProfileConfuseSplitFlag && newName == openProfileConfuseSplitFlag) {
            names = &state.oldNewInProfileDic;
        } else {
            // An old name that occurs twice in one table keeps its first new name.
            names->try_emplace(std::move(oldName), std::move(newName));
        }
    }
}

std::string WebGLLuaConfuse::TryGetNewName(std::string_view oldName) {
    const StringMap<std::string>& names = isOpenProfile ? state.oldNewInProfileDic : state.oldNewDic;
    const auto renamed = names.find(oldName);
    return isReadLuaInAssetBundle && renamed != names.end() ? renamed->second : std::string(oldName);
}

}  // namespace skiff
