#pragma once

#include "ui/canvas/graphic_mesh.h"

namespace skiff {

/// The position is in world space, and its w says what to sample: 0 for white, 1 to 3 for a texture slot, plus 10 when
/// the texture holds only alpha. The colour's alpha includes the canvas groups'.
using RGUIBatchVertex = RGUIVertex;

/// The vertices or indices of one batch. They stay from one build to the next, so that only changes are written.
template <class T>
struct RGUIBatchBuffer {
    int GetCapacity() const { return elements.Length(); }
    bool CanHold(int count) const { return elements.IsCreated() && GetCapacity() >= count; }
    std::span<const T> GetWritten() const { return elements.AsSpan().first(count); }

    NativeArray<T> elements;
    int count = 0;
};

using RGUIBatchVertexBuffer = RGUIBatchBuffer<RGUIBatchVertex>;
using RGUIBatchIndexBuffer = RGUIBatchBuffer<uint16_t>;

/// Keeps spare buffers by size class. One above the largest class has the exact size, and is freed when it comes back.
class RGUIBatchBufferPool {
public:
    /// The bytes of every buffer that was ever made.
    static inline int64_t totalMeshMemory = 0;

    /// Starts the run with no spare buffers.
    static void Initialize();
    /// Frees the spare buffers, once for each `Initialize`.
    static void OnGameStop();

    /// Says that a build is about to make its batches. The buffers of the exact size that it makes come one after
    /// another and are written whole as they come, so they are laid end to end, in huge pages where they fill them.
    static void BeginBuild();
    static void EndBuild();

    /// Exchanges the buffer for a larger one, with nothing in it, if it cannot hold `count`. True if it did.
    template <class T>
    static bool EnsureCapacity(RGUIBatchBuffer<T>& buffer, int count);
    /// Leaves it without memory.
    template <class T>
    static void Release(RGUIBatchBuffer<T>& buffer);
};

}  // namespace skiff
