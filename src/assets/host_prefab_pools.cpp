#include "assets/host_prefab_pools.h"

#include "assets/load_pools.h"
#include "host/scene/game_object.h"

namespace skiff {
namespace {

/// Templates hang under an inactive object, so that they are neither shown nor found.
host::Transform* GetTemplateRoot() {
    static Ref<host::GameObject> root;
    if (!root) {
        root = host::GameObject::Create("Templates");
        root->SetActive(false);
    }
    return root->GetTransform();
}

/// The objects come parents first, each with the index of its parent.
Ref<host::Object> ReadPrefab(host::AssetStream& stream, host::AssetBundle&) {
    std::vector<host::GameObject*> objects;
    try {
        for (int left = stream.ReadCount(); left > 0; --left) {
            const auto parent = static_cast<std::size_t>(stream.ReadInt());
            if (!objects.empty() && parent >= objects.size())
                throw host::DamagedAsset("an object comes before its parent");
            host::Transform* above = objects.empty() ? GetTemplateRoot() : objects[parent]->GetTransform();
            host::GameObject* object = objects.emplace_back(host::GameObject::Create(stream.ReadShortString(), above));
            object->SetActive(stream.ReadBool());
            object->GetTransform()->SetLocalPosition(stream.Read<Vector3>());
            object->GetTransform()->SetLocalEulerAngles(stream.Read<Vector3>());
            object->GetTransform()->SetLocalScale(stream.Read<Vector3>());
        }
    } catch (const host::DamagedAsset&) {
        if (!objects.empty()) objects.front()->Destroy();
        throw;
    }
    if (objects.empty()) throw host::DamagedAsset("a template has no object");
    return objects.front();
}

}  // namespace

const host::AssetType kPrefabType{"prefab", ReadPrefab};

void PrefabPools::Initialize() {
    WebGLAssetPools::Setting setting;
    setting.assetPool = this;
    setting.isGameObject = true;
    setting.loadRequester = LoadRequester::PrefabPool;
    setting.maxTotalLoadCountInFrame = 7;
    setting.maxLoadCountInFrames = {1, 1, 2, 4, 8};
    pools.Initialize(&kPrefabType, setting);
    AssetLoadPools::AddBuiltinAssetPool(&kPrefabType, pools);
}

host::GameObject* PrefabPools::TryGetOrLoadPrefab(std::string_view bundleName, std::string_view assetName,
                                                  LoadPriority loadPriority, bool isRetryDownloadAgain) {
    return dynamic_cast<host::GameObject*>(
        pools.TryGetOrLoadAsset(bundleName, assetName, loadPriority, isRetryDownloadAgain, MemoryTag::Default));
}

host::GameObject* PrefabPools::DetectionPrefab(std::string_view bundleName, std::string_view assetName) const {
    return dynamic_cast<host::GameObject*>(pools.DetectionAsset(bundleName, assetName));
}

}  // namespace skiff
