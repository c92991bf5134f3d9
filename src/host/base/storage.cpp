#include "host/base/storage.h"

#include <algorithm>

#include "host/base/memory.h"

namespace skiff {

UntypedStorage::~UntypedStorage() {
    ForEach([](Pooled* object) { object->~Pooled(); });
    for (std::byte* chunk : chunks) ::operator delete[](chunk, std::align_val_t(kCacheLineSize));
    host::Memory::AddReserved(-static_cast<int64_t>(chunks.size() * kObjectsPerChunk * objectSize));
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
        const std::size_t bytes = kObjectsPerChunk * objectSize;
        chunks.push_back(static_cast<std::byte*>(::operator new[](bytes, std::align_val_t(kCacheLineSize))));
        host::Memory::AddReserved(static_cast<int64_t>(bytes));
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

}  // namespace skiff
