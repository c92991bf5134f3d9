// A UI animation clip's native-data record, read where the input's first byte says it starts.

#include "fuzz/harness.h"
#include "world/animation/clips/animation_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    if (size == 0) return 0;
    RGUIAnimationClips::CreateAnimationClip(fuzz::Input(data, size), data[0], "uis/fuzz", "clip");
    return 0;
}
