#pragma once

#include <string_view>

namespace skiff {

class MemStream;

/// The init config's list of the bundles whose pictures cover the whole screen.
class RawImageDatas {
public:
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    static bool IsFullScreenRawImage(std::string_view abName);
};

}  // namespace skiff
