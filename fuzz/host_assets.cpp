// The assets inside a bundle file of the host's asset store, each loaded as the type that its table gives: shaders,
// pictures, fonts, clips, avatars, animator controllers, timelines, prefabs and the setting types.

#include "fuzz/harness.h"
#include "host/bundle/asset_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff;
    fuzz::Quiet();
    const Ref<host::AssetBundle> bundle = host::AssetBundle::LoadFromMemory(fuzz::Input(data, size));
    if (!bundle) return 0;
    bundle->LoadAllAssets();
    bundle->Unload(true);
    return 0;
}
