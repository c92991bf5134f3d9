#pragma once

#include <string_view>

#include "host/base/ref.h"
#include "loading/load_types.h"
#include "loading/native_data/native_data.h"

namespace skiff {

/// Fetches a URL's bytes: from the host's cache, a packaged or cached file, or the network, with retries, fail-over
/// and the CDN's Brotli variants. What is downloaded goes into the disk cache.
class WebGLNativeDataLoad {
public:
    using AllocatorType = skiff::AllocatorType;

    static void Initialize();
    /// Loads under way are never answered.
    static void Clear();

    /// Requests for one URL share a transfer, and each gets its own bytes. `byteSize` is the expected size, or 0 if it
    /// is unknown; `tryCount` counts the retries after the first attempt. A hit in the host's cache completes at once.
    /// `holder` is kept until the completion has run or been dropped, so that a completion may point at what it
    /// answers without a reference of its own.
    static void RequestGetNativeData(std::string_view url, std::string_view abName, int byteSize,
                                     AllocatorType allocatorType, NativeDataCompletion complete, int tryCount = 16,
                                     int timeout = 30, bool isTryUseSyncLoadFromWxCache = false,
                                     LoadPriority loadPriority = LoadPriority::StealLow,
                                     Ref<RefCounted> holder = nullptr);
};

}  // namespace skiff
