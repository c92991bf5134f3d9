// A GPU-skin clip's curves, read where the input's first byte says they start.

#include "fuzz/harness.h"
#include "world/animation/gpuskin/curve_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    if (size == 0) return 0;
    RGUIGPUSkinAnimationUtility::CreateAnimationClip(fuzz::Input(data, size), data[0], "skins/fuzz", "clip");
    return 0;
}
