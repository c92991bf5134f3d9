// A downloaded container: its 12-byte header, its Brotli payload, and the table of the bundles that it carries.

#include "loading/native_data/container.h"
#include "fuzz/harness.h"
#include "loading/native_data/lzma_bundles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    const ByteSpan file = fuzz::Input(data, size);
    const ContainerHeader header = ReadContainerHeader(file);
    if (!header.isValid) return 0;
    // Read as a container of bundles, the file is unpacked, its member table read and each member loaded.
    WebGLLzmaBundles::ReadLzmaAndLoadAB("lzmas/fuzz_brotli", "0", WebGLNativeData::Copy(file), "");
    return 0;
}
