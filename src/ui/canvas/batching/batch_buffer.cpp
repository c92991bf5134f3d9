/*
 * Hands out vertex and index buffers for UI batches and takes them back for reuse. EnsureCapacity
 * gives the old buffer up through Release, then takes a spare from the size class that fits the
 * request, or allocates one when that class has none. Each element type has its own classes and
 * queues in the shared pools. Requests above the largest class bypass the queues.
 */
#include "ui/canvas/batching/batch_buffer.h"

#include <algorithm>
#include <vector>

#include "host/base/filled_pages.h"

namespace skiff {
namespace {

constexpr int kClassCount = 13;

/// Spare buffers of one class, handed out in the order they came back. Once it has held its most, it no longer
/// allocates.
template <class T>
class SpareQueue {
public:
    // Taken slots stay in the vector as moved-from entries, so emptiness is judged by first and
    // not by items.empty(). Take needs a queue that is not empty.
    bool IsEmpty() const { return first == items.size(); }
    NativeArray<T> Take() {
        NativeArray<T> taken = std::move(items[first++]);
        if (IsEmpty()) Clear();
        return taken;
    }
    void Put(NativeArray<T> spare) {
        // Rather than grow, move the waiting ones down over the slots already taken.
        if (first > 0 && items.size() == items.capacity()) {
            // With 4 slots full and 3 taken, the one waiting buffer moves to slot 0 and the new
            // one goes into slot 1.
            items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(first));
            first = 0;
        }
        items.push_back(std::move(spare));
    }
    void Clear() {
        items.clear();
        first = 0;
    }

private:
    std::vector<NativeArray<T>> items;
    std::size_t first = 0;
};

template <class T>
struct SizeClasses {
    /// Null above the largest class.
    SpareQueue<T>* FindSpares(int count) {
        // Finds the first class that is at least count: 100 vertices give index 2 (130), as do
        // exactly 130, while 5001 gives 13, past the end.
        const auto index = std::ranges::lower_bound(sizes, count) - sizes.begin();
        return index < kClassCount ? &spares[index] : nullptr;
    }
    int RoundUp(int count) const { return count > sizes.back() ? count : *std::ranges::lower_bound(sizes, count); }

    std::array<int, kClassCount> sizes;
    std::array<SpareQueue<T>, kClassCount> spares{};
};

// Each list must stay ascending for the binary search, with its largest size last. The pools are
// looked up by type, so an element type may appear only once.
std::tuple pools{SizeClasses<RGUIBatchVertex>{{30, 70, 130, 220, 380, 600, 900, 1050, 1200, 2000, 3000, 4000, 5000}},
                 SizeClasses<uint16_t>{{50, 100, 200, 300, 500, 700, 1000, 1300, 1600, 2000, 3000, 4000, 5000}}};

bool isInitialized = false;

void ClearSpares() {
    std::apply([](auto&... pool) { (std::ranges::for_each(pool.spares, [](auto& spares) { spares.Clear(); }), ...); },
               pools);
}

}  // namespace

void RGUIBatchBufferPool::Initialize() {
    isInitialized = true;
    ClearSpares();
}

void RGUIBatchBufferPool::OnGameStop() {
    if (std::exchange(isInitialized, false)) ClearSpares();
}

void RGUIBatchBufferPool::BeginBuild() {
    host::FilledPages::BeginRun();
}

void RGUIBatchBufferPool::EndBuild() {
    host::FilledPages::EndRun();
}

template <class T>
bool RGUIBatchBufferPool::EnsureCapacity(RGUIBatchBuffer<T>& buffer, int count) {
    if (buffer.CanHold(count)) return false;
    // The old contents are not carried over, and count drops to 0, so the caller has to write
    // everything again.
    Release(buffer);
    SizeClasses<T>& pool = std::get<SizeClasses<T>>(pools);
    auto* spares = pool.FindSpares(count);
    if (spares && !spares->IsEmpty()) {
        buffer.elements = spares->Take();
    } else {
        // A build writes every element of an exact buffer; one of a size class may keep its end unwritten.
        const auto options = spares ? NativeArrayOptions::UninitializedMemory : NativeArrayOptions::FilledWhole;
        buffer.elements = NativeMems::CreateNativeArray<T>(pool.RoundUp(count), Allocator::Persistent, options,
                                                           NativeMems::MemTag::UIBatchMesh);
        totalMeshMemory += buffer.elements.size() * sizeof(T);
    }
    return true;
}

template <class T>
void RGUIBatchBufferPool::Release(RGUIBatchBuffer<T>& buffer) {
    // Pooled buffers are allocated at exactly a class size, so looking up the capacity leads back
    // to the class they came from.
    auto* spares = std::get<SizeClasses<T>>(pools).FindSpares(buffer.GetCapacity());
    if (spares && buffer.elements.IsCreated()) spares->Put(std::move(buffer.elements));
    buffer = {};
}

// The template bodies are visible only here, so another element type needs its own instantiations
// as well as its own pool.
template bool RGUIBatchBufferPool::EnsureCapacity(RGUIBatchVertexBuffer&, int);
template bool RGUIBatchBufferPool::EnsureCapacity(RGUIBatchIndexBuffer&, int);
template void RGUIBatchBufferPool::Release(RGUIBatchVertexBuffer&);
template void RGUIBatchBufferPool::Release(RGUIBatchIndexBuffer&);

}  // namespace skiff
