#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "host/base/handle.h"
#include "host/base/prefetch.h"

namespace skiff {

/// `Storage` for a type that is known only by its size and constructor, so that one table can hold many kinds.
/// Chunks start on a cache line, so an object whose size is a multiple of one keeps its fields on the lines that its
/// layout chose: a type that is walked every frame says so with `alignas(kCacheLineSize)`.
class UntypedStorage {
public:
    using Constructor = Pooled* (*)(void* memory);

    UntypedStorage(std::size_t objectSize, Constructor construct) : objectSize(objectSize), construct(construct) {}
    UntypedStorage(const UntypedStorage&) = delete;
    UntypedStorage& operator=(const UntypedStorage&) = delete;
    ~UntypedStorage();

    /// The object released last, as it was left, or else a new one.
    Pooled* Acquire();
    /// Kills the object's handles. False, and nothing happens, if it was released already.
    bool Release(Pooled* object);

    /// Destroys every object, in use or not, and leaves new ones in their places, all released.
    void Renew();

    /// Calls `visit` with every object, in use or not, in the order of their making.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (std::size_t i = 0; i < createdCount; ++i) visit(At(i));
    }
    int GetCreatedCount() const { return static_cast<int>(createdCount); }
    /// Ends the frame for every storage: the pages that a burst of growth made resident ahead of its objects and that
    /// none of them reached go back to the system. Main thread, once a frame.
    static void EndFrame();
    int GetFreeCount() const { return static_cast<int>(released.size()); }
    int GetInUseCount() const { return GetCreatedCount() - GetFreeCount(); }
    Constructor GetConstructor() const { return construct; }

private:
    static constexpr std::size_t kObjectsPerChunk = 32;

    Pooled* Create();
    /// The next chunk, from the block of the run under way or a new one.
    std::byte* TakeChunk();
    void GiveBackSpareRun();
    /// The object made at that place, found in its chunk: thousands of objects of a kind live at once, and a list of
    /// them would be as long again as the list of those released.
    Pooled* At(std::size_t index) const {
        return reinterpret_cast<Pooled*>(chunks[index / kObjectsPerChunk] + index % kObjectsPerChunk * objectSize +
                                         pooledOffset);
    }

    std::size_t objectSize;
    Constructor construct;
    std::vector<std::byte*> chunks;
    /// The blocks that hold the chunks, each a run of one or more of them end to end.
    std::vector<std::byte*> runs;
    std::size_t runChunks = 0;
    /// Chunks of the last run that no object has reached yet.
    std::size_t spareChunks = 0;
    /// The frame in which the last run was taken, to tell a burst of growth from a chunk now and then.
    uint64_t runFrame = 0;
    bool isSparePopulated = false;
    std::size_t createdCount = 0;
    /// From the start of an object to its `Pooled`, the same for all of them.
    std::ptrdiff_t pooledOffset = 0;
    std::vector<Pooled*> released;
};

/// Owns every object of one pooled type, side by side in chunks that never move or shrink. Objects stay constructed
/// between uses and keep their buffers, so restoring defaults is up to whoever releases one.
/// It must outlive all handles: keep it out of the state that a stop resets.
template <class T>
class Storage : public UntypedStorage {
public:
    static_assert(alignof(T) <= kCacheLineSize);

    Storage() : UntypedStorage(sizeof(T), [](void* memory) -> Pooled* { return ::new (memory) T(); }) {}

    T* Acquire() { return static_cast<T*>(UntypedStorage::Acquire()); }
};

}  // namespace skiff
