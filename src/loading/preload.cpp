#include "loading/preload.h"

#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/ref.h"

namespace skiff {
namespace {

/// One preload. It is destroyed at a stop, which is how late completions know to do nothing.
struct PreloadItem final : RefCounted {
    struct HeldAsset {
        PreloadType type;
        int id;
    };

    LoadPriority loadPriority = LoadPriority::Steal;
    std::function<void()> loadComplete;
    /// Its own asset, then its attachments in the order they were asked for, whatever order they come in.
    std::vector<HeldAsset> held;
    int attachmentsToCome = 0;
    bool isLoaded = false;
    float releaseTime = 0;
};

struct State {
    bool isInitialized = false;
    IPreloadPools* pools = nullptr;
    /// In the order they were started.
    std::vector<Ref<PreloadItem>> waitUnloadList;
} state;

Ref<PreloadItem> MakeItem(std::function<void()> loadComplete, LoadPriority loadPriority) {
    const Ref<PreloadItem> item = MakeRef<PreloadItem>();
    item->loadComplete = std::move(loadComplete);
    item->loadPriority = loadPriority;
    return item;
}

void Finish(PreloadItem& item) {
    item.isLoaded = true;
    if (const auto loadComplete = std::exchange(item.loadComplete, nullptr)) loadComplete();
}

/// Each guid once; a timeline clip named by its bundle and asset as often as it is named.
std::vector<AttachedAsset> GatherAttachments(host::GameObject* prefab) {
    std::vector<AttachedAsset> distinct;
    if (!prefab || !SystemInfos::s_isAssetBundle) return distinct;
    for (AttachedAsset& asset : GetAttachedAssets(*prefab)) {
        if (asset.guidStrId != kAttachedByName &&
            std::ranges::count(distinct, asset.guidStrId, &AttachedAsset::guidStrId) > 0)
            continue;
        if (!asset.type) {
            Log::Error("[WebGLPreload] TryPreloadRGUITimeAssetAttach，暂不支持资源类型！{0}", asset.trackType);
            continue;
        }
        distinct.push_back(std::move(asset));
    }
    return distinct;
}

void LoadAttachments(const Ref<PreloadItem>& item, const std::vector<AttachedAsset>& attachments) {
    item->attachmentsToCome = static_cast<int>(attachments.size());
    if (attachments.empty()) return Finish(*item);
    for (const AttachedAsset& asset : attachments) {
        const std::size_t slot = item->held.size();
        item->held.push_back({*asset.type, 0});
        state.pools->LoadAsset(asset.bundleName, asset.assetName, *asset.type, item->loadPriority,
                               [item, slot](int id, host::GameObject*) {
                                   if (!item) return;
                                   item->held[slot].id = id;
                                   if (--item->attachmentsToCome == 0) Finish(*item);
                               });
    }
}

}  // namespace

void WebGLPreLoad::Initialize() {
    state.isInitialized = true;
}

void WebGLPreLoad::OnGameStop() {
    state.isInitialized = false;
    // The pools reset themselves, so nothing is given back.
    for (const Ref<PreloadItem>& item : std::exchange(state.waitUnloadList, {})) item->Destroy();
}

void WebGLPreLoad::Update() {
    for (auto index = std::ssize(state.waitUnloadList) - 1; index >= 0; --index) {
        const Ref<PreloadItem> item = state.waitUnloadList[index];
        if (!item->isLoaded || SRPTime::GetFrameTime() < item->releaseTime) continue;
        state.waitUnloadList.erase(state.waitUnloadList.begin() + index);
        for (const PreloadItem::HeldAsset& asset : item->held)
            if (asset.id > 0 && state.pools) state.pools->Release(asset.type, asset.id);
    }
}

void WebGLPreLoad::SetPools(IPreloadPools* pools) {
    state.pools = pools;
}
IPreloadPools* WebGLPreLoad::GetPools() {
    return state.pools;
}

void WebGLPreLoad::LoadAsset(std::string_view bundleName, std::string_view assetName, PreloadType type,
                             std::function<void()> loadComplete, LoadPriority loadPriority, int keepAliveTime,
                             bool isIncludeAttachAssets) {
    if (!state.isInitialized) return;
    const Ref<PreloadItem> item = MakeItem(std::move(loadComplete), loadPriority);
    state.waitUnloadList.push_back(item);
    if (!state.pools) return Finish(*item);
    item->held.push_back({type, 0});
    state.pools->LoadAsset(bundleName, assetName, type, loadPriority, [=](int id, host::GameObject* prefab) {
        if (!item) return;
        item->held.front().id = id;
        item->releaseTime = SRPTime::GetFrameTime() + static_cast<float>(keepAliveTime);
        LoadAttachments(item, GatherAttachments(isIncludeAttachAssets ? prefab : nullptr));
    });
}

void WebGLPreLoad::LoadAttachAsset(host::GameObject* prefab, std::function<void()> loadComplete,
                                   LoadPriority loadPriority, int keepAliveTime) {
    const std::vector<AttachedAsset> attachments =
        GatherAttachments(state.isInitialized && state.pools ? prefab : nullptr);
    if (attachments.empty()) {
        if (loadComplete) loadComplete();
        return;
    }
    const Ref<PreloadItem> item = MakeItem(std::move(loadComplete), loadPriority);
    item->releaseTime = SRPTime::GetFrameTime() + static_cast<float>(keepAliveTime);
    LoadAttachments(item, attachments);
    // Listed once its requests are out, so behind whatever its completion started, were they all answered at once.
    // A stop from inside that completion has forgotten everything already, and this goes with it.
    if (state.isInitialized) {
        state.waitUnloadList.push_back(item);
    } else {
        item->Destroy();
    }
}

}  // namespace skiff
