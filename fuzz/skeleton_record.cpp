// A skeleton data asset's native-data record (its binary skeleton, atlases and mix table), and the skeleton parsed.

#include "assets/skeleton/skeleton_data_asset.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::ReadRecord(data, size, [](ByteSpan bundle, int offset) {
        if (const auto skeleton = RGUISkeletonDataAssets::CreateSkeletonData(bundle, offset, "uis/fuzz", "skeleton"))
            skeleton->GetSkeletonData(true);
    });
    return 0;
}
