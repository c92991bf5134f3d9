// A scene's data file.

#include "core/streams/mem_stream.h"
#include "fuzz/harness.h"
#include "scene/data/scene_data.h"

// Only the reading of the bytes is exercised, and Release is called just for a scene that read
// successfully.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    MemStream stream(fuzz::Input(data, size));
    RSceneData scene;
    if (scene.ReadDataInBuffer(stream, "fuzz_main")) scene.Release();
    return 0;
}
