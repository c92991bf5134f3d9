/*
 * Runs one scene's download as a chain. The index is asked for the data file, the data is turned
 * into a list of distinct bundle names, each bundle is requested, and the answers are counted down
 * until the waiting callers are told. Both asynchronous steps remember the generation they started
 * in, and `Release` raises it, so a late answer changes nothing.
 */
#include "scene/index/scene_downloader.h"

#include <algorithm>
#include <unordered_set>

#include "host/base/format.h"
#include "host/base/text.h"
#include "loading/cache/bundle_cache.h"
#include "loading/database.h"
#include "loading/download/download_queue.h"
#include "render/objects/materials/material_datas.h"
#include "scene/index/scene_datas.h"

namespace skiff {
namespace {

constexpr std::string_view kHighMeshBundle = "scenes/mesh/{0}/high";
constexpr std::string_view kMainSuffix = "_main";

// Cuts each "_main" out of the name, so "city_main" gives "scenes/mesh/city/high". The search
// resumes at the place of the cut, which also catches a suffix formed or left there.
std::string HighMeshBundle(std::string_view sceneName) {
    std::string name(sceneName);
    for (size_t at = name.find(kMainSuffix); at != std::string::npos; at = name.find(kMainSuffix, at)) {
        name.erase(at, kMainSuffix.size());
    }
    return Format(kHighMeshBundle, name);
}

}  // namespace

void RSceneDownloader::DownloadScene(std::string_view name, Completion complete) {
    if (loadState == LoadState::LoadSucc) return complete(true);
    // Queued before the state is looked at, so a caller who joins a running download is answered
    // together with the first one.
    completes.push_back(std::move(complete));
    if (loadState == LoadState::Loading) return;
    loadState = LoadState::Loading;
    // Stored before the request, which may complete before it returns: the mesh bundle's name is
    // built from it.
    sceneName = name;
    RSceneDatas::DownloadSceneData(sceneName, LoadPriority::WxSync,
                                   [self = Ref(this), round = generation](bool isSucc, const RSceneDataRef& data) {
                                       if (round == self->generation) self->OnSceneData(isSucc, data);
                                   });
}

void RSceneDownloader::OnSceneData(bool isSucc, const RSceneDataRef& data) {
    if (!isSucc || !data) return OnDownloadComplete(false);
    sceneData = data;
    CollectBaseBundles(*data);
    if (abNameSet.empty()) return OnDownloadComplete(true);
    // The full count stands before the first request. Counting up per request would reach zero
    // after the first immediate answer and complete too early.
    waitBundleCount = static_cast<int>(abNameSet.size());
    // Answers may come inside the request, so the names are copied first.
    const std::vector<std::string> names = abNameSet;
    for (const std::string& name : names) {
        WebGLLoadUtility::DownloadAssetBundle(
            name,
            [self = Ref(this), round = generation, name](ILoadItem*, RGUIAssetBundle* bundle, LoadResult) {
                if (round == self->generation) self->OnBundleAnswered(name, bundle != nullptr);
            },
            LoadPriority::WxSync, LoadRequester::Unknown);
    }
}

void RSceneDownloader::CollectBaseBundles(const RSceneData& data) {
    const auto addGuid = [&](int guidStrId) {
        if (const auto path = WebGLDatabase::GuidToPath(guidStrId)) AddAbName(path->abName);
    };
    addGuid(data.skyboxMeshGuidStrId);
    addGuid(data.skyboxTextureGuidStrIdLod);
    for (const int guid : data.lightmapGuidStrIdsLod) addGuid(guid);
    if (data.characterLight.probeTexGuidStrID > 0) addGuid(data.characterLight.probeTexGuidStrID);
    // Each material once, in the order the renderers first name it.
    std::unordered_set<int> seenMaterials;
    std::vector<int> materials;
    for (const SceneRendererItem& renderer : data.renderers) {
        if (seenMaterials.insert(renderer.materialId).second) materials.push_back(renderer.materialId);
    }
    for (const int materialId : materials) {
        for (const MaterialTextureReference& texture : MaterialDatas::GetSharedMaterialAttachTextures(materialId)) {
            // The reduced texture wins and the full one is only a fallback: ids 0 and 42 add 42,
            // while 7 and 42 add 7.
            if (texture.assetGuidStrIdLod1 > 0) {
                addGuid(texture.assetGuidStrIdLod1);
            } else if (texture.assetGuidStrId > 0) {
                addGuid(texture.assetGuidStrId);
            }
        }
    }
    AddAbName(HighMeshBundle(sceneName));
}

void RSceneDownloader::AddAbName(std::string_view name) {
    // Textures that share a bundle lead to one request and one reference.
    if (std::ranges::find(abNameSet, name) == abNameSet.end()) abNameSet.emplace_back(name);
}

void RSceneDownloader::OnBundleAnswered(std::string_view bundleName, bool hasArrived) {
    // Only a bundle that arrived is held: the cache knows no other, and a reference given back on its name later
    // would be someone else's.
    if (hasArrived) {
        WebGLBundleCache::IncAssetBundleRef(bundleName);
        cacheAssetBundleNameList.emplace_back(bundleName);
    }
    // A bundle that failed counts down too and does not fail the scene: with three bundles and one
    // missing, two references are held and the callers still hear true.
    if (--waitBundleCount == 0) OnDownloadComplete(true);
}

void RSceneDownloader::OnDownloadComplete(bool isSucc) {
    loadState = isSucc ? LoadState::LoadSucc : LoadState::LoadFail;
    // Taken out first, because a callback may call `DownloadScene` again and would otherwise grow
    // the list during the loop.
    std::vector<Completion> waiting = std::exchange(completes, {});
    for (Completion& complete : waiting) complete(isSucc);
}

void RSceneDownloader::Release() {
    ++generation;
    if (sceneData) sceneData->Release();
    sceneData = nullptr;
    // The list is emptied as it is read, so a second `Release` gives no reference back twice.
    for (const std::string& name : std::exchange(cacheAssetBundleNameList, {})) {
        WebGLBundleCache::DecAssetBundleRef(name);
    }
    // Only a stop releases a downloader that is still loading: nobody waits for it then.
    completes.clear();
    waitBundleCount = 0;
}

}  // namespace skiff
