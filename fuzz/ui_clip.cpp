// A UI animation clip's native-data record.

#include "fuzz/harness.h"
#include "world/animation/clips/animation_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::ReadRecord(data, size, [](ByteSpan bundle, int offset) {
        // The returned clip is dropped, so only the reading of the record at that offset is put to
        // work.
        RGUIAnimationClips::CreateAnimationClip(bundle, offset, "uis/fuzz", "clip");
    });
    return 0;
}
