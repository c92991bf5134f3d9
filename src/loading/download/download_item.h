#pragma once

#include <string>
#include <vector>

#include "core/containers/first_inline_vector.h"
#include "core/containers/linked_list.h"
#include "loading/cache/asset_bundle.h"
#include "loading/download/download_queue.h"

// Between the download queue (download_queue.cpp), which decides when an item starts, and its attempts
// (download_attempts.cpp), which fetch it.
namespace skiff::download {

/// One bundle, from its first request until it completes or is cancelled.
struct LoadItem final : RefCounted {
    struct CallbackItem {
        WebGLLoadUtility::Completion callback;
        ILoadItem* loadItem = nullptr;
    };

    bool IsContainerMember() const { return !lzmaName.empty(); }
    std::string_view GetExtension() const { return isNativeData || IsContainerMember() ? ".txt" : ""; }
    /// Under the update URL of this moment.
    std::string GetUrl() const;
    /// The same in place of what `url` held, in its room.
    void WriteUrl(std::string& url) const;
    /// Takes over the room of an answered item's strings, which nothing else holds any more.
    void TakeRoomOf(LoadItem& retired);

    std::string bundleName;
    /// For a member of a container, the digest and size are the container's.
    std::string lzmaName;
    std::string md5;
    int size = 0;
    int timeout = 0;
    bool isNativeData = false;

    LoadPriority loadPriority = LoadPriority::Normal;
    LoadRequester loadRequesterFlag{};
    FirstInlineVector<CallbackItem> completeItems;
    /// Its place in the wait list of its priority; null while it runs.
    RLinkedListNode<Ref<LoadItem>>* waitNode = nullptr;
    /// The group whose slot it holds while it runs.
    LimitCountGroup limitCountGroup = LimitCountGroup::Max;
    /// The disk was asked during this wait. Only the item's own attempt writes its file, so the answer stays good.
    bool isDiskCacheMiss = false;

    /// The frame it was first asked for, and the URL under which the download recorder knows its attempt.
    int queuedFrame = 0;
    std::string profiledUrl;

    /// The URL of the attempt under way, for a retry's address switch.
    std::string attemptUrl;
    int retryCount = 0;
    int64_t lastDownloadedBytes = 0;
    bool skipDiskCache = false;
};

// The queue's side.

const std::string& GetIpAddress();
/// Null if the host cannot delete its cached files.
const std::function<void(const std::string&)>& GetDelDiskCacheFileAction();
bool IsHostCacheSyncLoadAllowed(const LoadItem& item);
/// Every started item gives its slot back exactly once.
void ReleaseSlot(const LoadItem& item);
void AddToWaitList(LoadItem& item);
/// Caches the bundle, if there is one, and answers the requesters.
void OnDownloadComplete(LoadItem& item, Ref<RGUIAssetBundle> bundle, LoadResult loadResult);

// The attempts' side.

/// Starts one attempt of an item that holds a slot. It ends in `OnDownloadComplete` or `AddToWaitList`.
void StartAttempt(const Ref<LoadItem>& item);
/// Cancels the attempts and direct requests under way.
void StopAttempts();

}  // namespace skiff::download
