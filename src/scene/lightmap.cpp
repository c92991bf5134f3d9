/*
 * Polls a scene's lightmaps and shadow masks out of the texture pool and hands them on.
 * Initialisation builds a full and a reduced item list, and a load call picks one of them and
 * polls it at once. Each update then asks again for the unfinished items until all are done. The
 * textures are then sorted by index into two parallel arrays, the host and the batch draw get the
 * news, and the callback runs last.
 */
#include "scene/lightmap.h"

#include "assets/sprites/texture_pools.h"
#include "host/base/log.h"
#include "host/render/light.h"
#include "loading/database.h"
#include "render/objects/texture_object.h"
#include "scene/scene_engine.h"
#include "scene/scene_part.h"

namespace skiff {
namespace {

using LoadItem = RSceneLightmap::LoadItem;
using LoadState = RSceneLightmap::LoadState;

// The index is the position in the guid list, not in the item list: if the second of three guids
// has no path, the items carry 0 and 2.
void AddItems(std::vector<LoadItem>& list, std::span<const int32_t> guids, bool isShadowMask) {
    for (size_t i = 0; i < guids.size(); ++i) {
        const auto path = WebGLDatabase::GuidToPath(guids[i]);
        if (!path) continue;
        list.push_back({std::string(path->abName), std::string(path->assetName), LoadState::None, static_cast<int>(i),
                        nullptr, isShadowMask});
    }
}

RTexture2D* At(const std::vector<Ref<RTexture2D>>& textures, int index) {
    return index >= 0 && index < std::ssize(textures) ? textures[static_cast<size_t>(index)].Get() : nullptr;
}

host::Texture2D* HostTexture(const Ref<RTexture2D>& texture) {
    return texture ? dynamic_cast<host::Texture2D*>(texture->GetHostTexture()) : nullptr;
}

}  // namespace

void RSceneLightmap::Initialize(const RSceneDataRef& data, IRScenePart* batchDraw) {
    sceneData = data;
    sceneBatchDraw = batchDraw;
    isActive = RSceneEngine::CheckSceneIsActive(*data);
    AddItems(loadAssetList, data->lightmapGuidStrIds, false);
    // Read before the shadow masks join the same list, or a scene with masks alone would count as
    // using lightmaps.
    isUseLightmap = !loadAssetList.empty();
    AddItems(loadLodAssetList, data->lightmapGuidStrIdsLod, false);
    if (!data->shadowMaskGuidStrIds.empty()) {
        const size_t before = loadAssetList.size();
        AddItems(loadAssetList, data->shadowMaskGuidStrIds, true);
        // The list already holds the lightmaps, so only growth shows that a mask was found: from 3
        // items to 5 means two masks.
        isUseShadowmask = loadAssetList.size() > before;
        AddItems(loadLodAssetList, data->shadowMaskGuidStrIdsLod, true);
    }
}

void RSceneLightmap::LoadLightmaps(bool useLod, Completion complete) {
    if (useLod) {
        isUseLod = true;
        if (loadLodAssetList.empty()) {
            // A scene baked without lightmaps has nothing to fetch; one that names them and lacks the reduced set
            // must be exported again.
            const bool isBaked = !sceneData->lightmapGuidStrIds.empty() || !sceneData->shadowMaskGuidStrIds.empty();
            if (isBaked) Log::Error("[SceneLightmap] 资源需要重新提取, 否则将影响渲染效果! {0}", sceneData->sceneName);
            // An empty reduced pass ends here without applying anything, yet it must reach this
            // state, or the full pass would be refused.
            loadState = LoadState::LoadSucc;
            if (complete) complete(!isBaked);
            return;
        }
    } else {
        // A refused call returns without running its callback, so the full pass should be started
        // from the reduced pass's answer or later.
        if (loadState != LoadState::LoadSucc) {
            Log::Error("[SceneLightmap] LoadLightmaps失败，清晰图必须在LOD加载完成后才能启动, {0}, {1}",
                       sceneData->sceneName, loadState);
            return;
        }
        isUseLod = false;
    }
    // Stored before the first poll, since textures that the pool already has can finish the pass
    // inside this call.
    loadCompleteCallback = std::move(complete);
    loadState = LoadState::WaitLoad;
    UpdateLoadLightmaps();
}

void RSceneLightmap::Update() {
    UpdateLoadLightmaps();
}

void RSceneLightmap::PollItem(LoadItem& item) {
    item.loadState = LoadState::Loading;
    TexturePools& pool = TexturePools::Instance();
    const LoadPriority priority = isUseLod ? LoadPriority::WxSync : LoadPriority::High;
    RTexture* texture = pool.TryGetOrLoadTexture(item.abName, item.assetName, priority, true, MemoryTag::Default);
    if (texture) {
        if (auto* texture2D = dynamic_cast<RTexture2D*>(texture)) {
            item.texture = texture2D;
        } else {
            // Not a picture that can be a lightmap: its reference goes back at once, and it is not asked for again.
            pool.ReleaseTexture(item.abName, item.assetName);
            item.isFailed = true;
        }
        // This state means finished, with or without a texture; `isFailed` tells the two apart. An
        // item that is neither loaded nor failed stays in Loading and is asked for again.
        item.loadState = LoadState::LoadSucc;
    } else if (pool.IsLoadTextureFail(item.abName, item.assetName)) {
        item.isFailed = true;
        item.loadState = LoadState::LoadSucc;
    }
}

void RSceneLightmap::UpdateLoadLightmaps() {
    if (loadState != LoadState::WaitLoad && loadState != LoadState::Loading) return;
    loadState = LoadState::Loading;
    std::vector<LoadItem>& list = isUseLod ? loadLodAssetList : loadAssetList;
    bool isDone = true;
    for (LoadItem& item : list) {
        // Finished items are not polled again, which keeps each at one pool reference. The loop
        // does not stop at an unfinished item, so the first poll starts all the loads together.
        if (item.loadState != LoadState::LoadSucc) PollItem(item);
        isDone = isDone && item.loadState == LoadState::LoadSucc;
    }
    if (!isDone) return;
    // Set before the callback runs, so that the callback may start the full pass at once.
    loadState = LoadState::LoadSucc;
    ApplyLightmaps(list);
    const bool isSucc = std::ranges::none_of(list, &LoadItem::isFailed);
    // The member is emptied before the call, so a callback that starts another pass can store its
    // successor there.
    if (Completion complete = std::exchange(loadCompleteCallback, {})) complete(isSucc);
}

void RSceneLightmap::ApplyLightmaps(const std::vector<LoadItem>& list) {
    // The full lightmap list sets the size for both passes, so an index means the same in each.
    // With a count of 4, a mask at index 5 is dropped.
    const size_t count = sceneData->lightmapGuidStrIds.size();
    // Starts from empty slots: an item that failed in the full pass leaves a null and not the
    // reduced texture.
    lightmaps.assign(count, nullptr);
    shadowMasks.assign(count, nullptr);
    for (const LoadItem& item : list) {
        if (item.lightmapIndex < 0 || static_cast<size_t>(item.lightmapIndex) >= count) continue;
        (item.isShadowMask ? shadowMasks : lightmaps)[static_cast<size_t>(item.lightmapIndex)] = item.texture;
    }
    hasApplied = true;
    if (isActive) InstallHostLightmaps();
    if (sceneBatchDraw) sceneBatchDraw->OnLightmapChange();
}

// Replaces the host's whole list, pairing the lightmap and the mask of one index. A missing
// texture, or one whose host texture is not 2D, becomes null.
void RSceneLightmap::InstallHostLightmaps() const {
    std::vector<host::Lightmap>& host = host::SceneLighting::Get().lightmaps;
    host.assign(lightmaps.size(), {});
    for (size_t i = 0; i < lightmaps.size(); ++i) host[i] = {HostTexture(lightmaps[i]), HostTexture(shadowMasks[i])};
}

void RSceneLightmap::SetActive(bool value) {
    isActive = value;
    // Textures that arrived while the scene was inactive are installed here. Switching off leaves
    // the host's list as it is.
    if (isActive && hasApplied) InstallHostLightmaps();
}

RTexture2D* RSceneLightmap::GetLightmapForBatchDraw(int index) const {
    return At(lightmaps, index);
}

RTexture2D* RSceneLightmap::GetShadowMaskForBatchDraw(int index) const {
    return At(shadowMasks, index);
}

void RSceneLightmap::Release() {
    for (std::vector<LoadItem>* list : {&loadAssetList, &loadLodAssetList}) {
        for (LoadItem& item : *list) {
            // Items without a texture hold no reference, so nothing is given back for them. The
            // names are needed for the release, so the list is cleared afterwards.
            if (item.texture) TexturePools::Instance().ReleaseTexture(item.abName, item.assetName);
        }
        list->clear();
    }
    sceneData = nullptr;
    sceneBatchDraw = nullptr;
    shadowMasks.clear();
    lightmaps.clear();
    loadCompleteCallback = {};
    isUseLod = hasApplied = isActive = isUseLightmap = isUseShadowmask = false;
    loadState = LoadState::None;
}

}  // namespace skiff
