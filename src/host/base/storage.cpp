#include "host/base/storage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/base/memory.h"
#include "host/base/process.h"

namespace skiff {
namespace {

/// A burst takes at most this many chunks in one block: for the largest records, about 200 KB.
constexpr std::size_t kMostChunksInARun = 16;

uint64_t frameSerial = 1;

/// Storages whose last run has pages made resident that no object has reached yet.
std::vector<UntypedStorage*>& GetPopulatedStorages() {
    static auto* const storages = new std::vector<UntypedStorage*>();
    return *storages;
}

std::uintptr_t PageSize() {
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

UntypedStorage::~UntypedStorage() {
    if (isSparePopulated) std::erase(GetPopulatedStorages(), this);
    ForEach([](Pooled* object) { object->~Pooled(); });
    for (std::byte* run : runs) ::operator delete[](run, std::align_val_t(kCacheLineSize));
    host::Memory::AddReserved(-static_cast<int64_t>((chunks.size() + spareChunks) * kObjectsPerChunk * objectSize));
}

Pooled* UntypedStorage::Acquire() {
    if (released.empty()) return Create();
    Pooled* object = released.back();
    released.pop_back();
    object->BeginUse();
    return object;
}

bool UntypedStorage::Release(Pooled* object) {
    if (!object->IsInUse()) return false;
    object->EndUse();
    released.push_back(object);
    return true;
}

void UntypedStorage::Renew() {
    ForEach([](Pooled* object) { object->EndUse(); });
    ForEach([this](Pooled* object) {
        const uint32_t generation = object->generation;
        void* memory = dynamic_cast<void*>(object);
        object->~Pooled();
        construct(memory)->generation = generation;
    });
    released.clear();
    for (std::size_t i = createdCount; i > 0; --i) released.push_back(At(i - 1));
}

Pooled* UntypedStorage::Create() {
    if (createdCount == chunks.size() * kObjectsPerChunk) {
        chunks.push_back(TakeChunk());
        // Room for every object to come back, so that a release never allocates. The room doubles rather than grows
        // by a chunk, since a view's open makes hundreds of chunks in one frame, and each new list was a new block of
        // the heap's fresh pages, none of which a release had yet written.
        const std::size_t room = chunks.size() * kObjectsPerChunk;
        if (released.capacity() < room) released.reserve(std::max(room, 2 * released.capacity()));
    }
    std::byte* memory = chunks.back() + createdCount % kObjectsPerChunk * objectSize;
    Pooled* object = construct(memory);
    pooledOffset = reinterpret_cast<std::byte*>(object) - memory;
    ++createdCount;
    return object;
}

std::byte* UntypedStorage::TakeChunk() {
    const std::size_t bytes = kObjectsPerChunk * objectSize;
    if (spareChunks == 0) {
        // A view's open makes thousands of objects of a kind in one frame, each chunk of them on pages that the heap
        // has never handed out. Such a burst takes its chunks in runs that double, and makes each run resident in one
        // call, which costs the system less than a fault on every page. A chunk now and then is taken alone.
        const bool isBurst = host::IsMainThread() && runFrame == frameSerial;
        runChunks = isBurst ? std::min(2 * runChunks, kMostChunksInARun) : 1;
        runFrame = frameSerial;
        runs.push_back(static_cast<std::byte*>(::operator new[](runChunks* bytes, std::align_val_t(kCacheLineSize))));
        host::Memory::AddReserved(static_cast<int64_t>(runChunks * bytes));
        spareChunks = runChunks;
        if (runChunks > 1) {
            const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(runs.back());
            const std::uintptr_t first = (start + PageSize() - 1) & ~(PageSize() - 1);
            const std::uintptr_t end = (start + runChunks * bytes) & ~(PageSize() - 1);
            // A system without it faults the pages in as they are written, as before.
            if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
            if (!isSparePopulated) GetPopulatedStorages().push_back(this);
            isSparePopulated = true;
        }
    }
    return runs.back() + (runChunks - spareChunks--) * bytes;
}

void UntypedStorage::GiveBackSpareRun() {
    isSparePopulated = false;
    // The pages after the last object made; what lies there is made as it is taken, so it may read as zeros.
    const std::size_t bytes = kObjectsPerChunk * objectSize;
    std::byte* const end = runs.back() + runChunks * bytes;
    std::byte* const next = chunks.back() + ((createdCount - 1) % kObjectsPerChunk + 1) * objectSize;
    if (next < end) {
        host::Memory::GiveBackPages({reinterpret_cast<uint8_t*>(next), static_cast<std::size_t>(end - next)});
    }
}

void UntypedStorage::EndFrame() {
    ++frameSerial;
    for (UntypedStorage* storage : GetPopulatedStorages()) storage->GiveBackSpareRun();
    GetPopulatedStorages().clear();
}

}  // namespace skiff
