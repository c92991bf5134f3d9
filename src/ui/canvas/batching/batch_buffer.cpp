#include "ui/canvas/batching/batch_buffer.h"

namespace skiff {
namespace {

constexpr int kClassCount = 13;

template <class T>
struct SizeClasses {
    /// Null above the largest class.
    std::vector<NativeArray<T>>* FindSpares(int count) {
        const auto index = std::ranges::lower_bound(sizes, count) - sizes.begin();
        return index < kClassCount ? &spares[index] : nullptr;
    }
    int RoundUp(int count) const { return count > sizes.back() ? count : *std::ranges::lower_bound(sizes, count); }

    std::array<int, kClassCount> sizes;
    std::array<std::vector<NativeArray<T>>, kClassCount> spares{};
};

std::tuple pools{SizeClasses<RGUIBatchVertex>{{30, 70, 130, 220, 380, 600, 900, 1050, 1200, 2000, 3000, 4000, 5000}},
                 SizeClasses<uint16_t>{{50, 100, 200, 300, 500, 700, 1000, 1300, 1600, 2000, 3000, 4000, 5000}}};

}  // namespace

void RGUIBatchBufferPool::OnGameStop() {
    std::apply([](auto&... pool) { ((pool.spares = {}), ...); }, pools);
}

template <class T>
bool RGUIBatchBufferPool::EnsureCapacity(RGUIBatchBuffer<T>& buffer, int count) {
    if (buffer.CanHold(count)) return false;
    Release(buffer);
    SizeClasses<T>& pool = std::get<SizeClasses<T>>(pools);
    if (auto* spares = pool.FindSpares(count); spares && !spares->empty()) {
        buffer.elements = std::move(spares->back());
        spares->pop_back();
    } else {
        buffer.elements =
            NativeMems::CreateNativeArray<T>(pool.RoundUp(count), Allocator::Persistent,
                                             NativeArrayOptions::UninitializedMemory, NativeMems::MemTag::UIBatchMesh);
        totalMeshMemory += buffer.elements.size() * sizeof(T);
    }
    return true;
}

template <class T>
void RGUIBatchBufferPool::Release(RGUIBatchBuffer<T>& buffer) {
    auto* spares = std::get<SizeClasses<T>>(pools).FindSpares(buffer.GetCapacity());
    if (spares && buffer.elements.IsCreated()) spares->push_back(std::move(buffer.elements));
    buffer = {};
}

template bool RGUIBatchBufferPool::EnsureCapacity(RGUIBatchVertexBuffer&, int);
template bool RGUIBatchBufferPool::EnsureCapacity(RGUIBatchIndexBuffer&, int);
template void RGUIBatchBufferPool::Release(RGUIBatchVertexBuffer&);
template void RGUIBatchBufferPool::Release(RGUIBatchIndexBuffer&);

}  // namespace skiff
