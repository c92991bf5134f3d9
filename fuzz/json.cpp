// The runtime's own JSON reader, on the dialect of the servers.

#include "core/json/json.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    try {
        JsonConvert::AnalysisJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JsonAnalysisException&) {
    }
    return 0;
}
