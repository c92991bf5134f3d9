/*
 * Keeps one process-wide set of bundle names, filled from the init config and asked by name.
 */
#include "assets/raw_image_datas.h"

#include "core/streams/mem_stream.h"
#include "host/base/text.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

StringSet fullScreenAbNameSet;

}  // namespace

void RawImageDatas::ReadDataInBuffer(MemStream& stream, int offset, int) {
    // A new read replaces the earlier list instead of adding to it; repeated names collapse into
    // one.
    fullScreenAbNameSet.clear();
    stream.position = offset;
    for (int left = stream.ReadCount(sizeof(int)); left > 0; --left)
        fullScreenAbNameSet.emplace(StringPool::GetString(stream.ReadInt(), true));
}

bool RawImageDatas::IsFullScreenRawImage(std::string_view abName) {
    return fullScreenAbNameSet.contains(abName);
}

}  // namespace skiff
