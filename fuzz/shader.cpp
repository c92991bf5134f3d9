// A shader's text inside a host bundle, its includes already expanded.

#include <string_view>

#include "fuzz/harness.h"
#include "host/gfx/formats.h"
#include "host/gfx/shader_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    try {
        host::ParseShader(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.shader");
    } catch (const host::GraphicsError&) {
    }
    return 0;
}
