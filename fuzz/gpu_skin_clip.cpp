// A GPU-skin clip's curves, a native-data record.

#include "fuzz/harness.h"
#include "world/animation/gpuskin/curve_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    // A 3-byte input starting with 200 gives offset 200, past its end; an empty input never gets
    // this far.
    fuzz::ReadRecord(data, size, [](ByteSpan bundle, int offset) {
        RGUIGPUSkinAnimationUtility::CreateAnimationClip(bundle, offset, "skins/fuzz", "clip");
    });
    return 0;
}
