// A whole UI data file, whose sections point into each other's pools.

#include "core/streams/mem_stream.h"
#include "fuzz/harness.h"
#include "fuzz/ui_sections.h"
#include "object/data/data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    fuzz::RegisterUISections();
    MemStream stream(fuzz::Input(data, size));
    RGUIData::ReadDataInBuffer(7, "fuzz", stream);
    return 0;
}
