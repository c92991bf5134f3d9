// The records of the bundle "misc/bundle": the resident-resource, emoji table, load package and UI level-of-detail
// settings, each behind the string-pool id of its name. The input is a string pool, then the records.

#include "app/misc_bundle_loader.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    MiscBundleLoader::UnSerializeRecords(fuzz::ReadStringPool(fuzz::Input(data, size)));
    return 0;
}
