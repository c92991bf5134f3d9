#include "assets/host_prefab_pools.h"

#include "assets/host_components.h"
#include "assets/load_pools.h"
#include "core/logs.h"
#include "host/base/format.h"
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

/// Each component is its registered name and the bytes of its fields.
void ReadComponents(host::AssetStream& stream, host::AssetBundle& bundle, host::GameObject& object) {
    for (int left = stream.ReadCount(); left > 0; --left) {
        const std::string_view name = stream.ReadShortString();
        host::AssetStream fields(stream.ReadBlob());
        if (const HostComponents::Add add = HostComponents::Find(name)) {
            add(object, fields, bundle);
        } else {
            WebGLLogs::LogWarning(
                Format("[PrefabPools] {0}: no component is registered as {1}", object.GetName(), name));
        }
    }
}

/// The objects come parents first, each with the index of its parent and its components. Every object is made inactive
/// and takes its own state once its components are there, so that none of them wakes before it has its fields; the
/// fields that name objects of the template are filled in once all of them are made.
Ref<host::Object> ReadPrefab(host::AssetStream& stream, host::AssetBundle& bundle) {
    std::vector<host::GameObject*> objects;
    std::vector<bool> activeSelf;
    host::TemplateObjectFields objectFields;
    try {
        for (int left = stream.ReadCount(); left > 0; --left) {
            const auto parent = static_cast<std::size_t>(stream.ReadInt());
            if (!objects.empty() && parent >= objects.size())
                throw host::DamagedAsset("an object comes before its parent");
            host::Transform* above = objects.empty() ? GetTemplateRoot() : objects[parent]->GetTransform();
            host::GameObject* object = objects.emplace_back(host::GameObject::Create(stream.ReadShortString(), above));
            object->SetActive(false);
            activeSelf.push_back(stream.ReadBool());
            object->GetTransform()->SetLocalPosition(stream.Read<Vector3>());
            object->GetTransform()->SetLocalEulerAngles(stream.Read<Vector3>());
            object->GetTransform()->SetLocalScale(stream.Read<Vector3>());
            ReadComponents(stream, bundle, *object);
        }
        if (!objects.empty()) objectFields.Resolve(*objects.front()->GetTransform());
    } catch (const host::DamagedAsset&) {
        if (!objects.empty()) objects.front()->Destroy();
        throw;
    }
    if (objects.empty()) throw host::DamagedAsset("a template has no object");
    for (std::size_t i = 0; i < objects.size(); ++i) objects[i]->SetActive(activeSelf[i]);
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
