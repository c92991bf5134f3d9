#pragma once

#include "host/base/bytes.h"

namespace skiff {

/// Hands the settings that travel in the bundle "misc/bundle" to their owners.
class MiscBundleLoader {
public:
    /// Takes the bundle from the cache; it is one of the resident resources.
    static void UnSerializeMiscBundle();
    /// Each record is a name's string id, a length and that many bytes. Unknown names are passed over; a record that is
    /// damaged is logged and does not disturb the next.
    static void UnSerializeRecords(ByteSpan bytes);
};

}  // namespace skiff
