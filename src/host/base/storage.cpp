#include "host/base/storage.h"

#include "host/base/memory.h"

namespace skiff {
namespace {

constexpr std::size_t kObjectsPerChunk = 32;

}  // namespace

UntypedStorage::~UntypedStorage() {
    for (Pooled* object : created) object->~Pooled();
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
    for (Pooled* object : created) object->EndUse();
    for (Pooled* object : created) {
        const uint32_t generation = object->generation;
        void* memory = dynamic_cast<void*>(object);
        object->~Pooled();
        construct(memory)->generation = generation;
    }
    released.assign(created.rbegin(), created.rend());
}

Pooled* UntypedStorage::Create() {
    if (created.size() == chunks.size() * kObjectsPerChunk) {
        const std::size_t bytes = kObjectsPerChunk * objectSize;
        chunks.push_back(static_cast<std::byte*>(::operator new[](bytes, std::align_val_t(kCacheLineSize))));
        host::Memory::AddReserved(static_cast<int64_t>(bytes));
    }
    created.push_back(construct(chunks.back() + created.size() % kObjectsPerChunk * objectSize));
    released.reserve(created.capacity());
    return created.back();
}

}  // namespace skiff
