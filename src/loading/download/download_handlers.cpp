/*
 * Keeps used download buffers in one pool per size class so that later downloads can reuse them.
 * `GetOrCreateHandler` picks a class for the expected size and gives a raw handler a pooled or new
 * buffer, the handler fills it as bytes arrive, and `TakeData` moves it out. `ReleaseBuffer` puts
 * a buffer back, and `Update` drops those that have waited too long. The pools, their statistics
 * and the flags share one global `state`, and buffers are accepted back only between `Initialize`
 * and `Clear`.
 */
#include "loading/download/download_handlers.h"

#include <deque>

#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "loading/cache/memory_pressure.h"
#include "loading/native_data/native_data.h"

namespace skiff {
namespace {

using ByteSizeType = WebGLDownloadHandlers::ByteSizeType;

struct SizeClass {
    int bufferSize;
    std::size_t maxCount;
    float idleSeconds;
};

/// By `ByteSizeType`.
constexpr SizeClass kSizeClasses[] = {{65536, 10, 240}, {131072, 8, 180}, {262144, 8, 120},
                                      {524288, 8, 60},  {1048576, 6, 30}, {1536000, 4, 15}};
// Six, which is also the position of `ByteSizeType::Unknown`, so a search that runs past the last
// class ends on `Unknown`.
constexpr int kSizeClassCount = std::size(kSizeClasses);

struct HanderBuffer {
    NativeArray<uint8_t> naitveArray;
    float lastReleaseTime = 0;
};

struct State {
    bool isInitialized = false;
    bool useDownloadBufferPool = false;
    /// Oldest first.
    std::array<std::deque<HanderBuffer>, kSizeClassCount> bufferPools;
    WebGLDownloadHandlers::Statistics statistics;
} state;

// The pool must not be empty. Both totals cover waiting buffers only, so they go down here whether
// the buffer is reused or dropped.
NativeArray<uint8_t> TakeOldest(std::deque<HanderBuffer>& pool) {
    NativeArray<uint8_t> buffer = std::move(pool.front().naitveArray);
    pool.pop_front();
    --state.statistics.totalPoolCount;
    state.statistics.totalPoolByteSize -= buffer.Length();
    return buffer;
}

NativeArray<uint8_t> TakeBuffer(int sizeClass) {
    const int size = kSizeClasses[sizeClass].bufferSize;
    if (state.bufferPools[sizeClass].empty()) return AllocateBytes(size, NativeMems::MemTag::DownloadHandler);
    ++state.statistics.reusePoolBufferCount;
    state.statistics.reusePoolBufferSize += size;
    return TakeOldest(state.bufferPools[sizeClass]);
}

}  // namespace

bool WebGLDownloadHandlerRaw::ReceiveData(ByteSpan data) {
    // Compares with the room left before copying. With 262000 of 262144 bytes filled, a chunk of
    // 144 fits, and one of 145 is refused with the count unchanged.
    if (std::ssize(data) > nativeArray.Length() - downloadedBytes) {
        Log::Error("[WebGLDownloadHandlerRaw] ReceiveData BigBug!!! {0}, {1}, {2}", downloadedBytes, data.size(),
                   nativeArray.Length());
        return false;
    }
    std::copy(data.begin(), data.end(), nativeArray.begin() + downloadedBytes);
    downloadedBytes += static_cast<int>(data.size());
    return true;
}

std::span<uint8_t> WebGLDownloadHandlerRaw::ReceiveInPlace(int64_t length) {
    if (length < 0 || length > nativeArray.Length() - downloadedBytes) return {};
    const std::span<uint8_t> room =
        nativeArray.AsSpan().subspan(static_cast<size_t>(downloadedBytes), static_cast<size_t>(length));
    // Counted before the caller has written anything, so `GetData` covers this room at once.
    downloadedBytes += static_cast<int>(length);
    return room;
}

WebGLNativeData WebGLDownloadHandlerRaw::TakeData() {
    WebGLNativeData data;
    data.SetWWW(std::move(nativeArray), std::exchange(downloadedBytes, 0));
    return data;
}

void WebGLDownloadHandlerRaw::FreeResources() {
    TakeData();
}

void WebGLDownloadHandlers::Initialize() {
    state.isInitialized = true;
    if (!SystemInfos::IsSupportThread() || SystemInfos::s_isInsideNetWork) state.useDownloadBufferPool = true;
    // Comes second so that the lowest memory class turns pooling off even where the line above
    // turned it on.
    if (WebGLMemory::memoryCapacity == MemoryCapacity::Lowest) state.useDownloadBufferPool = false;
}

void WebGLDownloadHandlers::Clear() {
    // Buffers still in use may come back after this, and `ReleaseBuffer` drops them while the flag
    // is off.
    state.isInitialized = false;
    state.statistics = {};
    for (auto& pool : state.bufferPools) pool.clear();
}

void WebGLDownloadHandlers::Update() {
    for (int sizeClass = 0; sizeClass < kSizeClassCount; ++sizeClass) {
        auto& pool = state.bufferPools[sizeClass];
        // Buffers join at the back, so the front one has waited longest and is the only one to
        // test. At most one per class goes in each call.
        if (!pool.empty() &&
            SRPTime::GetFrameTime() - pool.front().lastReleaseTime >= kSizeClasses[sizeClass].idleSeconds)
            TakeOldest(pool);
    }
}

Ref<host::DownloadHandler> WebGLDownloadHandlers::GetOrCreateHandler(int byteSize, bool isUseHandlerRaw) {
    const ByteSizeType type = GetByteSizeType(byteSize);
    if (!state.useDownloadBufferPool || !isUseHandlerRaw || type == ByteSizeType::Unknown)
        return MakeRef<host::BufferDownloadHandler>();
    return MakeRef<WebGLDownloadHandlerRaw>(TakeBuffer(static_cast<int>(type)));
}

WebGLNativeData WebGLDownloadHandlers::TakeData(host::DownloadHandler& handler) {
    if (auto* raw = dynamic_cast<WebGLDownloadHandlerRaw*>(&handler)) return raw->TakeData();
    WebGLNativeData data;
    // The reference cast throws `std::bad_cast` for a handler of neither kind.
    data.SetWWW(dynamic_cast<host::BufferDownloadHandler&>(handler).TakeData());
    return data;
}

void WebGLDownloadHandlers::ReleaseBuffer(NativeArray<uint8_t> buffer) {
    // Matches the exact length, so a buffer that was not allocated at a class size is never
    // pooled.
    const auto sizeClass = std::ranges::find(kSizeClasses, buffer.Length(), &SizeClass::bufferSize);
    if (!state.isInitialized || sizeClass == std::end(kSizeClasses)) return;
    auto& pool = state.bufferPools[sizeClass - kSizeClasses];
    if (pool.size() >= sizeClass->maxCount) return;
    ++state.statistics.totalPoolCount;
    state.statistics.totalPoolByteSize += buffer.Length();
    pool.push_back({std::move(buffer), SRPTime::GetFrameTime()});
}

// 10000 bytes give `Size256`, 300000 give `Size512`, and 1536001 run past the last class and give
// `Unknown`.
ByteSizeType WebGLDownloadHandlers::GetByteSizeType(int byteSize) {
    // Small downloads share the 256 KiB buffers, so that more of them find one waiting.
    int sizeClass = static_cast<int>(ByteSizeType::Size256);
    while (sizeClass < kSizeClassCount && byteSize > kSizeClasses[sizeClass].bufferSize) ++sizeClass;
    return static_cast<ByteSizeType>(sizeClass);
}

const WebGLDownloadHandlers::Statistics& WebGLDownloadHandlers::GetStatistics() {
    return state.statistics;
}

}  // namespace skiff
