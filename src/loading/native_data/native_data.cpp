/*
 * Holds bytes from one of several sources behind a single view, and gives them back in the way
 * their source needs. Each setter first disposes what was held, then records the size and, for
 * downloads, the origin. Disposal uses both to undo the same counts, so neither may change in
 * between.
 */
#include "loading/native_data/native_data.h"

#include "host/base/log.h"
#include "host/base/memory.h"
#include "loading/download/download_handlers.h"
#include "render/objects/memory_tracker.h"

namespace skiff {

NativeArray<uint8_t> AllocateBytes(int size, NativeMems::MemTag memTag) {
    return NativeMems::CreateNativeArray<uint8_t>(size, Allocator::Persistent, NativeArrayOptions::UninitializedMemory,
                                                  memTag);
}

WebGLNativeData::WebGLNativeData(NativeArray<uint8_t> array)
    : byteSize(array.Length()), nativeArray(std::move(array)) {}

WebGLNativeData& WebGLNativeData::operator=(WebGLNativeData&& other) noexcept {
    if (this != &other) {
        // What this value held must be given back under its own origin and size, before both are
        // overwritten.
        if (!IsEmpty()) Dispose();
        byteSize = std::exchange(other.byteSize, 0);
        origin = std::exchange(other.origin, Origin::Own);
        nativeArray = std::move(other.nativeArray);
        downloadBody = std::exchange(other.downloadBody, {});
        mappedFile = std::move(other.mappedFile);
    }
    return *this;
}

WebGLNativeData WebGLNativeData::Copy(ByteSpan bytes) {
    NativeArray<uint8_t> array = AllocateBytes(static_cast<int>(bytes.size()), NativeMems::MemTag::NativeData);
    std::copy(bytes.begin(), bytes.end(), array.begin());
    return WebGLNativeData(std::move(array));
}

ByteSpan WebGLNativeData::GetNativeArray() const {
    if (origin == Origin::MappedDownload) return mappedFile->GetBytes();
    // A pooled buffer may be longer than the download in it, so the view is cut to the bytes that
    // count.
    return origin == Origin::Download ? ByteSpan(downloadBody) : nativeArray.AsSpan().first(byteSize);
}

void WebGLNativeData::SetNativeArrary(NativeArray<uint8_t> array, int length) {
    if (length > array.Length())
        Log::Error("[WebGLNativeData] SetNativeArrary, BigBug!!!, 长度超出: {0} > {1}", length, array.Length());
    Dispose();
    // A length beyond the array is logged and cut: 50 for an array of 40 gives 40.
    byteSize = std::clamp(length, 0, array.Length());
    nativeArray = std::move(array);
}

void WebGLNativeData::SetWWW(Bytes body) {
    Dispose();
    byteSize = static_cast<int>(body.size());
    downloadBody = std::move(body);
    // Dispose takes the same amount off again for this origin.
    host::Memory::AddReserved(byteSize);
    CountDownload(Origin::Download);
}

void WebGLNativeData::SetWWW(NativeArray<uint8_t> pooledBuffer, int length) {
    // This resets the origin and settles the clamped size, so the counting has to follow it.
    SetNativeArrary(std::move(pooledBuffer), length);
    CountDownload(Origin::PooledDownload);
}

void WebGLNativeData::SetWWW(std::unique_ptr<host::MappedFile> file) {
    Dispose();
    if (!file) return;
    byteSize = static_cast<int>(file->GetBytes().size());
    mappedFile = std::move(file);
    CountDownload(Origin::MappedDownload);
}

void WebGLNativeData::CountDownload(Origin downloadOrigin) {
    origin = downloadOrigin;
    RMemoryTracker::IncCounter(RMemoryTracker::GroupType::WWW);
    RMemoryTracker::IncNativeMem(RMemoryTracker::GroupType::WWW, byteSize);
}

void WebGLNativeData::Dispose() {
    if (origin != Origin::Own) {
        RMemoryTracker::DecCounter(RMemoryTracker::GroupType::WWW);
        RMemoryTracker::DecNativeMem(RMemoryTracker::GroupType::WWW, byteSize);
    }
    if (origin == Origin::Download) host::Memory::AddReserved(-byteSize);
    // A pooled buffer is moved back to the download handlers before the general release below,
    // which then has no buffer of theirs to free.
    if (origin == Origin::PooledDownload) WebGLDownloadHandlers::ReleaseBuffer(std::move(nativeArray));
    NativeMems::DisposeNativeArray(nativeArray);
    // A new value also gives up the capacity, which IsEmpty looks at.
    downloadBody = Bytes();
    mappedFile.reset();
    byteSize = 0;
    origin = Origin::Own;
}

}  // namespace skiff
