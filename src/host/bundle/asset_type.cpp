/*
 * Holds the bounds checks behind the reads of an `AssetStream`; a failed check throws before
 * `rest` moves on.
 */
#include "host/bundle/asset_type.h"

namespace skiff::host {

ByteSpan AssetStream::ReadBytes(int64_t size) {
    // A damaged length prefix can be negative, hence the signed comparison.
    if (size < 0 || size > std::ssize(rest)) throw DamagedAsset("the data ends too early");
    const ByteSpan bytes = rest.first(size);
    rest = rest.subspan(size);
    return bytes;
}

int AssetStream::ReadCount() {
    const int count = ReadInt();
    if (count < 0 || count > std::ssize(rest)) throw DamagedAsset("a count is out of range");
    return count;
}

}  // namespace skiff::host
