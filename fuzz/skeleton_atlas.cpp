// The atlas text of the 2D skeleton runtime. Its pages are sized by the loader, as when the texture gives the size.

#include <stdexcept>

#include "fuzz/harness.h"
#include "host/skeletal/atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff::host::skeletal;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const Atlas atlas(text, [](AtlasPage& page, std::string_view) {
            if (page.width == 0) page.width = page.height = 256;
        });
        for (const AtlasRegion& region : atlas.GetRegions()) atlas.FindRegion(region.name);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
