#include "host/bundle/resources.h"

#include "host/base/files.h"
#include "host/base/format.h"
#include "host/base/text.h"
#include "host/bundle/asset_bundle.h"
#include "host/scene/scene.h"

namespace skiff::host {
namespace {

struct State {
    std::string folder;
    /// Each resource is a bundle of its own, so that only what is used is read.
    StringMap<Ref<AssetBundle>> bundles;
} state;

void CloseUnusedBundles() {
    std::erase_if(state.bundles, [](const auto& entry) { return !entry.second->DropUnusedAssets(); });
}

Ref<AssetBundle> Open(const std::string& name) {
    if (const auto open = state.bundles.find(name); open != state.bundles.end()) return open->second;
    const std::string path = Format("{0}/{1}.bundle", state.folder, name);
    if (state.folder.empty() || !IsInsideFolder(state.folder, path) || !FileExists(path)) return nullptr;
    Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(path);
    if (bundle) state.bundles.emplace(name, bundle);
    return bundle;
}

}  // namespace

void Resources::SetFolder(std::string_view builtinFolder) {
    if (state.folder.empty()) Scene::OnUnloadUnusedAssets().Add(CloseUnusedBundles);
    state.folder = Format("{0}/resources", builtinFolder);
    state.bundles.clear();
}

Ref<Object> Resources::Load(std::string_view name, const AssetType* type) {
    const Ref<AssetBundle> bundle = Open(ToLower(name));
    return bundle ? bundle->LoadAsset(name, type) : nullptr;
}

void Resources::Unload(Object* asset) {
    if (!IsAlive(asset)) return;
    const Ref<Object> held(asset);
    asset->Destroy();
    CloseUnusedBundles();
}

}  // namespace skiff::host
