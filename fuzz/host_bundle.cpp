// A bundle file of the host's asset store: its table of named, typed assets.

#include "fuzz/harness.h"
#include "host/bundle/asset_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    const Ref<host::AssetBundle> bundle = host::AssetBundle::LoadFromMemory(fuzz::Input(data, size));
    if (!bundle) return 0;
    for (const std::string& name : bundle->GetAllAssetNames()) bundle->Contains(name);
    bundle->Unload(true);
    return 0;
}
