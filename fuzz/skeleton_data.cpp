// The binary skeleton of the 2D skeleton runtime, with every attachment given a region.

#include <stdexcept>

#include "fuzz/harness.h"
#include "host/skeletal/atlas.h"
#include "host/skeletal/skeleton_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    static const host::skeletal::AtlasRegion region{.name = "region", .width = 16, .height = 16, .u2 = 1, .v2 = 1};
    try {
        host::skeletal::ParseSkeleton(fuzz::Input(data, size), 1, [](std::string_view) { return &region; });
    } catch (const std::runtime_error&) {
    }
    return 0;
}
