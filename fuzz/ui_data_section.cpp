// One section of a UI data file, the input being its body; the program is built once for each section type, which
// SKIFF_FUZZ_SECTION names. The other sections are listed and empty, so a record that points into another pool fails
// the file, as it should.

#include "core/streams/mem_stream.h"
#include "fuzz/harness.h"
#include "fuzz/ui_sections.h"
#include "object/data/data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    fuzz::RegisterUISections();
    const Bytes file = fuzz::OneSectionFile(ToUnderlying(SerializeID::Max),
                                            ToUnderlying(SerializeID::SKIFF_FUZZ_SECTION), fuzz::Input(data, size));
    MemStream stream(file);
    RGUIData::ReadDataInBuffer(7, "fuzz", stream);
    return 0;
}
