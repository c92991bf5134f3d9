#include "core/native_mems.h"

#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>

#include "host/base/filled_pages.h"
#include "host/base/format.h"
#include "host/base/memory.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

using MemTag = NativeMems::MemTag;

NativeArray<int> Create(int length, MemTag tag = MemTag::Lua, Allocator allocator = Allocator::Persistent) {
    return NativeMems::CreateNativeArray<int>(length, allocator, NativeArrayOptions::ClearMemory, tag);
}

TEST(NativeMems, CountsPersistentArraysWhileTheyLive) {
    test::LogCapture log;
    const int64_t reserved = host::Memory::GetReserved();
    NativeArray<int> array = Create(10);
    NativeArray<int> scratch = Create(5, MemTag::Unknown, Allocator::Temp);
    EXPECT_THAT(array.AsSpan(), testing::Each(0));
    EXPECT_EQ(NativeMems::totalCount, 1);
    EXPECT_EQ(host::Memory::GetReserved() - reserved, 40);
    // A frame's scratch array may be disposed early; it was never counted, so nothing is taken off.
    NativeMems::DisposeNativeArray(scratch);
    EXPECT_FALSE(scratch.IsCreated());
    EXPECT_EQ(NativeMems::totalCount, 1);
    EXPECT_EQ(NativeMems::totalSize, 40);

    NativeMems::CreateNativeArray(array, 3, Allocator::Persistent, NativeArrayOptions::UninitializedMemory,
                                  MemTag::Lzma);
    EXPECT_TRUE(log.Has("严重内存泄漏: [Lzma], int, 3"));
    // The handle is the old block's only owner, so the block goes rather than staying counted with nobody to free it.
    EXPECT_EQ(NativeMems::totalCount, 1);
    EXPECT_EQ(NativeMems::totalSize, 12);

    NativeMems::DisposeNativeArray(array);
    NativeMems::DisposeNativeArray(array);
    EXPECT_FALSE(array.IsCreated());
    EXPECT_THROW(Create(-1), std::length_error);
    EXPECT_EQ(NativeMems::totalCount, 0);
    EXPECT_EQ(NativeMems::totalSize, 0);
}

TEST(NativeMems, BlocksOfEverySizeComeClearedAndCounted) {
    constexpr int kLargeLength = 1 << 18;  // 1 MiB of ints, from where blocks get mappings of their own
    for (const int length : {10, kLargeLength - 1, kLargeLength, 3 * kLargeLength}) {
        NativeArray<int> array = Create(length);
        EXPECT_EQ(array[0], 0) << length;
        EXPECT_EQ(array[length - 1], 0) << length;
        EXPECT_EQ(std::ranges::count(array.AsSpan(), 0), length) << length;
        array[length - 1] = length;
        EXPECT_EQ(NativeMems::totalSize, int64_t{4} * length);
        NativeMems::DisposeNativeArray(array);
        EXPECT_EQ(NativeMems::totalCount, 0);
    }
}

/// Resident bytes of this process.
int64_t GetResidentBytes() {
    int64_t pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * 4096;
}

/// Bytes of a block in memory, whatever else the process holds or gives back meanwhile.
int64_t GetResidentBytes(std::span<const int> block) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(block.data()) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(block.data() + block.size());
    std::vector<unsigned char> pages((end - start + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(start), end - start, pages.data()) != 0) return -1;
    return std::ranges::count_if(pages, [](unsigned char flags) { return flags & 1; }) * static_cast<int64_t>(page);
}

TEST(NativeMems, ALargeBlockTakesMemoryWhereWrittenAndGivesItBack) {
    constexpr int kLength = 64 << 18;  // 64 MiB of ints
    const int64_t before = GetResidentBytes();
    NativeArray<int> array = NativeMems::CreateNativeArray<int>(kLength, Allocator::Persistent,
                                                                NativeArrayOptions::ClearMemory, MemTag::Unknown);
    EXPECT_LT(GetResidentBytes(array.AsSpan()), 8 << 20);
    std::ranges::fill(array.AsSpan(), 1);
    EXPECT_GT(GetResidentBytes(array.AsSpan()), 48 << 20);
    NativeMems::DisposeNativeArray(array);
    EXPECT_LT(GetResidentBytes() - before, 8 << 20);
}

TEST(NativeMems, ReportsOnlyWhatWasMadeWhileTracking) {
    test::LogCapture log;
    NativeMems::isDebug = false;
    NativeArray<int> untracked = Create(1000);
    NativeMems::DebugMemInfo();

    NativeMems::isDebug = true;
    const NativeArray<int> kept[] = {Create(500), Create(256, MemTag::UIMesh), Create(250)};
    Create(9, MemTag::Lzma);
    NativeMems::DisposeNativeArray(untracked);
    NativeMems::DebugMemInfo();
    EXPECT_THAT(log.GetLines(),
                testing::ElementsAre(testing::HasSubstr("无法分析"), "[NativeMem] [Lua], count=2, size=2kb",
                                     "[NativeMem] [UIMesh], count=1, size=1kb"));
}

TEST(NativeMems, TotalsPastTwoGibibytesStayTrue) {
    test::LogCapture log;
    NativeMems::isDebug = true;
    constexpr int kGibibyte = 1 << 30;
    // Blocks this large are mappings of their own, which take no memory until they are written.
    std::vector<NativeArray<uint8_t>> arrays;
    for (int i = 0; i < 3; ++i)
        arrays.push_back(NativeMems::CreateNativeArray<uint8_t>(
            kGibibyte, Allocator::Persistent, NativeArrayOptions::UninitializedMemory, MemTag::NativeData));
    EXPECT_EQ(NativeMems::totalCount, 3);
    EXPECT_EQ(NativeMems::totalSize, int64_t{3} * kGibibyte);
    NativeMems::DebugMemInfo();
    EXPECT_THAT(log.GetLines(), testing::ElementsAre("[NativeMem] [NativeData], count=3, size=3145728kb"));

    arrays.clear();
    NativeMems::isDebug = false;
    EXPECT_EQ(NativeMems::totalCount, 0);
    EXPECT_EQ(NativeMems::totalSize, 0);
}

TEST(NativeMems, AResizedArrayKeepsItsElementsAndItsTag) {
    test::LogCapture log;
    NativeMems::isDebug = true;
    constexpr int kLarge = 1 << 19;  // 2 MiB of ints, in a mapping of its own
    // Small to small, small to large, large to larger, large to small, and back to nothing; from the heap or its own
    // mapping, and from the filled pages, which a resized array leaves.
    for (const auto options : {NativeArrayOptions::UninitializedMemory, NativeArrayOptions::FilledWhole})
        for (const auto& [from, to] :
             {std::pair{4, 300}, {300, kLarge}, {kLarge, 3 * kLarge}, {3 * kLarge, 50}, {50, 0}}) {
            NativeArray<int> array =
                NativeMems::CreateNativeArray<int>(from, Allocator::Persistent, options, MemTag::Lzma);
            EXPECT_EQ(host::FilledPages::Holds(array.data()), options == NativeArrayOptions::FilledWhole);
            for (int i = 0; i < from; ++i) array[i] = i * 7;
            NativeMems::ResizeNativeArray(array, to);
            EXPECT_FALSE(host::FilledPages::Holds(array.data()));
            ASSERT_EQ(array.Length(), to);
            const int kept = std::min(from, to);
            for (int i = 0; i < kept; ++i) ASSERT_EQ(array[i], i * 7) << from << " to " << to << " at " << i;
            if (to > from) array[to - 1] = 1;
            EXPECT_EQ(NativeMems::totalSize, int64_t{4} * to);
            log.Clear();
            NativeMems::DebugMemInfo();
            EXPECT_THAT(log.GetLines(),
                        testing::ElementsAre(Format("[NativeMem] [Lzma], count=1, size={0}kb", 4 * to / 1024)))
                << from << " to " << to;
        }
    NativeMems::isDebug = false;
    EXPECT_EQ(NativeMems::totalCount, 0);
    NativeArray<int> scratch = Create(5, MemTag::Unknown, Allocator::Temp);
    EXPECT_THROW(NativeMems::ResizeNativeArray(scratch, 10), std::invalid_argument);
}

TEST(NativeArrayCombineBuffer, KeepsOffsetsAndContentAcrossGrowth) {
    NativeArrayCombineBuffer<int> buffer(36, 0);
    *buffer.GetRealPtr(buffer.Alloc(6) + 5) = 42;
    EXPECT_EQ(buffer.Alloc(3), 6);
    EXPECT_EQ(buffer.GetCapacity(), 10);
    EXPECT_EQ(buffer.Alloc(1), 9);
    EXPECT_EQ(buffer.GetCapacity(), 12);
    EXPECT_EQ(*buffer.GetRealPtr(5), 42);
    EXPECT_EQ(NativeMems::totalCount, 1);
    buffer.Clear();
    EXPECT_EQ(buffer.Alloc(2), 0);

    // Past a megabyte the block has a mapping of its own, and still keeps what was written.
    const int large = buffer.Alloc(1 << 18);
    *buffer.GetRealPtr(large + (1 << 18) - 1) = 7;
    buffer.Alloc(1 << 19);
    EXPECT_EQ(buffer.GetCapacity(), 2 + (1 << 18) + (1 << 19) + 2);
    EXPECT_EQ(*buffer.GetRealPtr(5), 42);
    EXPECT_EQ(*buffer.GetRealPtr(large + (1 << 18) - 1), 7);
    EXPECT_EQ(NativeMems::totalSize, int64_t{4} * buffer.GetCapacity());

    // The UI meshes' vertex buffer: sizes in bytes, an element more than they hold, and growth by the given step.
    struct Vertex {
        float lanes[12];
    };
    NativeArrayCombineBuffer<Vertex> vertices(2'097'152, 1'048'576);
    EXPECT_EQ(vertices.GetCapacity(), 43'691);
    EXPECT_EQ(vertices.Alloc(43'691), 0);
    EXPECT_EQ(vertices.GetCapacity(), 43'691 + 21'846);
}

}  // namespace
}  // namespace skiff
