/*
 * Follows the textures of each material in use from request to arrival and sets them on the
 * material together. A first request resolves the texture paths and queues one item for each
 * texture by priority. Update then walks the queues from the highest priority down, asking the
 * texture pool for each item until it arrives or fails. When the last one is in, all are applied
 * to the material and its current clones. The last release takes the items out of the queues and
 * cancels or returns their textures. Initialize has to run first, and without asset bundles
 * requests and releases do nothing.
 */
#include "render/objects/materials/material_pools.h"

#include <algorithm>

#include "assets/sprites/texture_pools.h"
#include "core/containers/linked_list.h"
#include "core/logs.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "loading/database.h"
#include "loading/string_pool.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

// An item goes from WaitLoad to Loading at its first visit and then to Loaded or LoadFail. A
// texture that is at hand takes it to Loaded within that same visit.
enum class LoadState { WaitLoad, Loading, LoadFail, Loaded };

struct MaterialItem;

/// One texture of a material. It stands in the wait list of its priority until it has arrived or failed.
struct PropertyItem {
    // Stays valid because map entries keep their address, even when they are moved out to
    // `materialItemPool` and back.
    MaterialItem* ownMatItem = nullptr;
    int nameID = 0;
    WebGLDatabase::AssetPath path;
    LoadPriority loadPriority = LoadPriority::Normal;
    LoadState loadState = LoadState::WaitLoad;
    Ref<RTexture> texture;
    // Null while the item stands in no list.
    RLinkedListNode<PropertyItem*>* waitNode = nullptr;
};

struct MaterialItem {
    // A failed texture is not counted, so with 3 textures and one failure the count stops at 2 and
    // nothing is applied. A material without textures is complete from the start.
    bool IsAssetAllLoaded() const { return loadedAssetCount == std::ssize(properties); }

    Ref<RMaterial> orignalMat;
    /// The wait lists point into this, so it does not grow once it is queued.
    std::vector<PropertyItem> properties;
    MemoryTag memoryTag = MemoryTag::Default;
    int loadedAssetCount = 0;
    int refCount = 0;
};

using MaterialMap = std::unordered_map<const RMaterial*, MaterialItem>;

struct State {
    bool isInitialized = false;
    MaterialMap materialDic;
    /// Entries of released materials, kept for their memory.
    std::vector<MaterialMap::node_type> materialItemPool;
    std::array<RLinkedList<PropertyItem*>, kLoadPriorityCount> waitLoadLists;
};

State state;

bool IsLoading() {
    return state.isInitialized && SystemInfos::s_isAssetBundle;
}

MaterialItem* FindItem(const RMaterial* material) {
    const auto found = state.materialDic.find(material);
    return found == state.materialDic.end() ? nullptr : &found->second;
}

// The caller has made sure that the material has no entry yet. A reused entry still carries its
// old counters, which TryGetMatAssets sets again.
MaterialItem& AddItem(const RMaterial* material) {
    if (state.materialItemPool.empty()) return state.materialDic[material];
    MaterialMap::node_type entry = std::move(state.materialItemPool.back());
    state.materialItemPool.pop_back();
    // The key may be changed here because the entry is outside the map.
    entry.key() = material;
    return state.materialDic.insert(std::move(entry)).position->second;
}

void Enqueue(PropertyItem& property, LoadPriority priority) {
    property.loadPriority = priority;
    property.waitNode = state.waitLoadLists[ToUnderlying(priority)].AddLast(&property);
}

void Dequeue(PropertyItem& property) {
    // Picks the list by the stored priority, so `loadPriority` must not change while the item is
    // queued.
    state.waitLoadLists[ToUnderlying(property.loadPriority)].Remove(std::exchange(property.waitNode, nullptr));
}

WebGLDatabase::AssetPath Resolve(const RMaterial& material, const MaterialTextureReference& reference, bool isUseLod) {
    // The reduced texture is used only if it has an id of at least 1: with ids 120 and 45 the
    // request takes 45, with 120 and 0 it falls back to 120.
    const int guid =
        isUseLod && reference.assetGuidStrIdLod1 >= 1 ? reference.assetGuidStrIdLod1 : reference.assetGuidStrId;
    if (const auto path = WebGLDatabase::GuidToPath(guid)) return *path;
    WebGLLogs::LogError(WebGLLogType::Error_One,
                        Format("[MaterialPools] GuidToPath Fail! Material Name:{0} {1} {2}, {3}", material.GetName(),
                               isUseLod, guid, StringPool::GetString(guid)));
    return {};
}

bool HasFailed(const PropertyItem& property) {
    return TexturePools::Instance().IsLoadTextureFail(property.path.abName, property.path.assetName);
}

void TryAppyMatAsset(const MaterialItem& item) {
    if (!item.IsAssetAllLoaded()) return;
    // A material destroyed meanwhile takes nothing; its clones still do.
    const bool isOriginalAlive = IsAlive(item.orignalMat.Get());
    for (const PropertyItem& property : item.properties) {
        if (isOriginalAlive) item.orignalMat->SetTexture(property.nameID, property.texture.Get());
        // Clones made before this moment had no textures to copy from the source, so they are
        // given them here.
        for (const Ref<RMaterial>& clone : MaterialDatas::TryGetClonedMaterials(item.orignalMat.Get())) {
            clone->SetTexture(property.nameID, property.texture.Get());
        }
    }
}

void Visit(PropertyItem& property) {
    // Failure is looked at from the second visit on; the first one makes the request. A failed
    // item leaves the queue and is not asked for again while the material is tracked.
    if (property.loadState == LoadState::Loading && HasFailed(property)) {
        property.loadState = LoadState::LoadFail;
        return Dequeue(property);
    }
    MaterialItem& item = *property.ownMatItem;
    property.loadState = LoadState::Loading;
    property.texture = TexturePools::Instance().TryGetOrLoadTexture(property.path.abName, property.path.assetName,
                                                                    property.loadPriority, true, item.memoryTag);
    // Not there yet: the item stays queued and a later pass asks again.
    if (!property.texture) return;
    property.loadState = LoadState::Loaded;
    Dequeue(property);
    ++item.loadedAssetCount;
    TryAppyMatAsset(item);
}

void RunWaitList(int priority) {
    RLinkedList<PropertyItem*>& list = state.waitLoadLists[priority];
    if (!list.LoopBegin()) return;
    while (const auto* node = list.LoopNext()) RunGuarded([&] { Visit(*node->Value); });
    list.LoopEnd();
}

}  // namespace

void MaterialPools::Initialize() {
    state.isInitialized = true;
}

void MaterialPools::Update() {
    for (int priority = kLoadPriorityCount - 1; priority >= 0; --priority) RunWaitList(priority);
}

void MaterialPools::OnGameStop() {
    state.isInitialized = false;
    // The lists go first, as their nodes point into the items that the map owns.
    for (RLinkedList<PropertyItem*>& list : state.waitLoadLists) list.Clear();
    state.materialDic.clear();
}

void MaterialPools::TryGetMatAssets(RMaterial* material, std::span<const MaterialTextureReference> references,
                                    const TextureRequest& request) {
    // The same condition guards ReleaseMatAssets, so a request that was not counted is not missed
    // on release.
    if (!IsAlive(material) || !IsLoading()) return;
    if (MaterialItem* tracked = FindItem(material)) {
        ++tracked->refCount;
        return;
    }

    MaterialItem& item = AddItem(material);
    item.orignalMat = material;
    item.memoryTag = request.memoryTag;
    item.loadedAssetCount = 0;
    item.refCount = 1;
    for (const MaterialTextureReference& reference : references) {
        item.properties.push_back({&item, RShader::PropertyToID(StringPool::GetString(reference.nameId)),
                                   Resolve(*material, reference, request.isUseLod)});
    }
    // A separate loop, because adding to `properties` may move its elements, while the queue
    // stores their addresses.
    for (PropertyItem& property : item.properties) Enqueue(property, request.loadPriority);
    // Runs the whole list of that priority, so items of other materials waiting in it are visited
    // too.
    if (request.loadPriority > LoadPriority::High) RunWaitList(ToUnderlying(request.loadPriority));
}

void MaterialPools::ReleaseMatAssets(const RMaterial* material) {
    if (!material || !IsLoading()) return;
    MaterialItem* item = FindItem(material);
    if (!item) return Log::Error("[MaterialPool] ReleaseMatAssets!!! {0} {1}，引于小于0", material->GetName(), "");
    if (--item->refCount > 0) return;

    for (PropertyItem& property : item->properties) {
        const auto& [abName, assetName] = property.path;
        // Has to happen before `properties` is cleared, or the list would keep a node pointing to
        // a destroyed item.
        Dequeue(property);
        // What is given back depends on how far the item got: a running load is cancelled, an
        // arrived texture released, and the other two states hold nothing.
        if (property.loadState == LoadState::Loading) TexturePools::Instance().TryCancleLoadTexture(abName, assetName);
        if (property.loadState == LoadState::Loaded) TexturePools::Instance().ReleaseTexture(abName, assetName);
    }
    item->properties.clear();
    item->orignalMat = nullptr;
    // The emptied entry keeps the capacity of its `properties` for the next material.
    state.materialItemPool.push_back(state.materialDic.extract(material));
}

void MaterialPools::TryChangeLoadPriority(const RMaterial* material, LoadPriority loadPriority) {
    MaterialItem* item = FindItem(material);
    if (!item) return;
    for (PropertyItem& property : item->properties) {
        if (property.loadState == LoadState::WaitLoad) {
            // Leaves the old list while the old priority is still stored; Enqueue then stores the
            // new one.
            Dequeue(property);
            Enqueue(property, loadPriority);
        } else if (property.loadState == LoadState::Loading) {
            TexturePools::Instance().TryChangeLoadPriority(property.path.abName, property.path.assetName, loadPriority);
        }
    }
}

bool MaterialPools::IsMatAssetLoaded(const RMaterial* material) {
    const MaterialItem* item = FindItem(material);
    // Stays false after a failure, so a caller that waits for loading has to ask IsMatAssetFaild
    // too.
    return !item || item->IsAssetAllLoaded();
}

bool MaterialPools::IsMatAssetFaild(const RMaterial* material) {
    const MaterialItem* item = FindItem(material);
    // Asks the texture pool rather than `loadState`, so a failure shows before the next visit has
    // recorded it.
    return item && std::ranges::any_of(item->properties, HasFailed);
}

}  // namespace skiff
