/*
 * Supplies the memory behind native arrays and keeps count of it. Persistent blocks come from the
 * heap, from an anonymous mapping of their own or from host::FilledPages, while temporary ones
 * come from frame memory and are neither counted nor freed here. A block's source is not recorded:
 * freeing works it out again from the address and byte size, so a block must be given back with
 * the size it currently has. Allocate, Reallocate and Free pass signed changes to the same totals,
 * and to the per-tag table for blocks entered while isDebug was set.
 */
#include "core/native_mems.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/type_name.h"
#include "host/base/filled_pages.h"
#include "host/base/log.h"
#include "host/base/memory.h"
#include "host/base/ordered_map.h"

namespace skiff {
namespace {

using MemTag = NativeMems::MemTag;

constexpr auto kTagCount = static_cast<size_t>(MemTag::Max);
constexpr int kBytesPerKilobyte = 1024;

struct TagTracking {
    std::array<int, kTagCount> tagTotalCounts{};
    std::array<int64_t, kTagCount> tagTotalSizes{};
    OrderedMap<const void*, MemTag> memTagDic;

    // Both numbers are signed changes: an allocation adds 1 and its bytes, a free subtracts them,
    // and a resize passes 0 with the difference in bytes.
    void Add(MemTag tag, int count, int64_t bytes) {
        tagTotalCounts.at(static_cast<size_t>(tag)) += count;
        tagTotalSizes.at(static_cast<size_t>(tag)) += bytes;
    }
};

TagTracking& GetTracking() {
    // Never destroyed: static arrays are disposed while the process exits.
    static auto* const tracking = new TagTracking();
    return *tracking;
}

// Blocks this large get mappings of their own, which take memory only where they are written and give it back to the
// system when they are freed. Carved from the heap, such a block would keep its pages resident after it is freed,
// until the heap is next trimmed.
constexpr std::size_t kLeastMappedBlock = 1 << 20;

bool IsMapped(std::size_t bytes) {
    return bytes >= kLeastMappedBlock;
}

void* AllocateBlock(std::size_t bytes) {
    // Zero bytes also go this way, and operator new still returns a non-null block for them, so an
    // array of length 0 counts as created.
    if (!IsMapped(bytes)) return ::operator new(bytes);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void FreeBlock(void* block, std::size_t bytes) {
    // This test must come first, because the size alone would send a block from FilledPages to
    // operator delete or munmap.
    if (host::FilledPages::Holds(block)) return host::FilledPages::Give(block, bytes);
    if (!IsMapped(bytes)) return ::operator delete(block);
    munmap(block, bytes);
}

void AddToTotals(int count, int64_t bytes) {
    NativeMems::totalCount += count;
    NativeMems::totalSize += bytes;
    host::Memory::AddReserved(bytes);
}

}  // namespace

// Only the variable's presence counts, so a value of "0" switches tracking on too.
bool NativeMems::isDebug = std::getenv("SKIFF_DEBUG_NATIVE_MEMORY") != nullptr;

void* NativeMems::Allocate(int length, size_t elementSize, Allocator allocator, NativeArrayOptions options,
                           MemTag memTag) {
    if (length < 0) throw std::length_error(Format("a native array cannot have {0} elements", length));
    // Widening before the multiplication keeps it out of int range: 600,000,000 elements of 4
    // bytes make 2,400,000,000 bytes.
    const size_t bytes = static_cast<size_t>(length) * elementSize;
    const bool isPersistent = allocator == Allocator::Persistent;
    void* block = isPersistent && options == NativeArrayOptions::FilledWhole ? host::FilledPages::Take(bytes) : nullptr;
    // A null block here means that FilledPages was not asked or gave nothing, so the ordinary
    // sources serve as the fallback.
    if (!block) block = isPersistent ? AllocateBlock(bytes) : host::Memory::AllocateForFrame(bytes);
    // A new mapping is zeroed already, and stays untouched until it is written.
    if (options == NativeArrayOptions::ClearMemory && !(isPersistent && IsMapped(bytes))) std::memset(block, 0, bytes);
    if (!isPersistent) return block;

    AddToTotals(1, static_cast<int64_t>(bytes));
    if (isDebug) {
        GetTracking().Add(memTag, 1, static_cast<int64_t>(bytes));
        GetTracking().memTagDic[block] = memTag;
    }
    return block;
}

void NativeMems::Free(void* block, size_t bytes, Allocator allocator) {
    if (allocator != Allocator::Persistent) return;
    TagTracking& tracking = GetTracking();
    // The table decides, not isDebug. Blocks entered before the flag was cleared are still
    // subtracted, and blocks made before it was set never push a tag's totals below zero.
    if (const MemTag* tag = tracking.memTagDic.empty() ? nullptr : tracking.memTagDic.Find(block)) {
        tracking.Add(*tag, -1, -static_cast<int64_t>(bytes));
        tracking.memTagDic.erase(block);
    }
    AddToTotals(-1, -static_cast<int64_t>(bytes));
    FreeBlock(block, bytes);
}

void* NativeMems::Reallocate(void* block, size_t oldLength, int length, size_t elementSize) {
    if (length < 0) throw std::length_error(Format("a native array cannot have {0} elements", length));
    const size_t oldBytes = oldLength * elementSize;
    const size_t bytes = static_cast<size_t>(length) * elementSize;
    void* moved = nullptr;
    // Only a block that has its own mapping before and after can be remapped. Growing from 800,000
    // to 2,000,000 bytes crosses the 1,048,576 limit, so it takes the copying branch and copies
    // 800,000 bytes.
    if (IsMapped(oldBytes) && IsMapped(bytes) && !host::FilledPages::Holds(block)) {
        moved = mremap(block, oldBytes, bytes, MREMAP_MAYMOVE);
        // Throwing before any bookkeeping leaves the old block, the totals and the caller's handle
        // as they were.
        if (moved == MAP_FAILED) throw std::bad_alloc();
    } else {
        moved = AllocateBlock(bytes);
        std::memcpy(moved, block, std::min(oldBytes, bytes));
        FreeBlock(block, oldBytes);
    }

    const auto change = static_cast<int64_t>(bytes) - static_cast<int64_t>(oldBytes);
    AddToTotals(0, change);
    TagTracking& tracking = GetTracking();
    // The old address may be freed by now and serves only as a key.
    if (const MemTag* found = tracking.memTagDic.empty() ? nullptr : tracking.memTagDic.Find(block)) {
        // The tag is copied out because erasing the entry ends the life of what found points to.
        // Erasing before inserting also works when the block did not move.
        const MemTag tag = *found;
        tracking.Add(tag, 0, change);
        tracking.memTagDic.erase(block);
        tracking.memTagDic[moved] = tag;
    }
    return moved;
}

// Only reports. The caller then assigns the new array, which disposes of the block the handle
// held.
void NativeMems::LogOverwrite(MemTag memTag, const std::type_info& type, int length) {
    Log::Error("[NativeMem] CreateNativeArray，BigBug!!! 严重内存泄漏: [{0}], {1}, {2}", memTag, GetTypeName(type),
               length);
}

void NativeMems::DebugMemInfo() {
    if (!isDebug) return Log::Error("[NativeMem] 无法分析，请先开启开启NativeMem的Debug设置！");

    // A copy, since a log listener may make or dispose of arrays.
    const TagTracking tracking = GetTracking();
    std::array<bool, kTagCount> isReported{};
    for (const auto& [block, tag] : tracking.memTagDic) {
        const auto index = static_cast<size_t>(tag);
        // The table has one entry per block but the totals are per tag, so the first block of a
        // tag prints its line and the rest are skipped. Tags without a tracked live block print
        // nothing.
        if (std::exchange(isReported[index], true)) continue;
        Log::Error("[NativeMem] [{0}], count={1}, size={2}kb", tag, tracking.tagTotalCounts[index],
                   tracking.tagTotalSizes[index] / kBytesPerKilobyte);
    }
}

}  // namespace skiff
