// A language package, as a start in another language downloads it: how that language's bundles, manifest entries and
// UI texts differ from the first language's. Its names are ids of the init config's string pool, so the input is a
// string pool, then the package.

#include "loading/languages/language_package.h"
#include "core/streams/mem_stream.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    MemStream stream(fuzz::ReadStringPool(fuzz::Input(data, size)));
    WebGLLanguagePackage package;
    try {
        package.ReadDataInBuffer(stream);
    } catch (const ReadError&) {
        return 0;
    }
    package.TryConvertToLangAssetName("uis/view/login", "login_bg");
    return 0;
}
