// A picture inside a host bundle, decoded as its header says.

#include "host/gfx/image.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    host::DecodeImage(fuzz::Input(data, size));
    return 0;
}
