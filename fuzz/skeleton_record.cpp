// A skeleton data asset's native-data record (its skeleton file, atlas and material), read where the input's first
// byte says it starts.

#include "assets/skeleton/skeleton_data_asset.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    if (size == 0) return 0;
    RGUISkeletonDataAssets::CreateSkeletonData(fuzz::Input(data, size), data[0], "uis/fuzz", "skeleton");
    return 0;
}
