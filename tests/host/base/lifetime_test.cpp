#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "host/base/event.h"
#include "host/base/liveness.h"
#include "host/base/memory.h"
#include "host/base/ref.h"
#include "host/base/ref_blocks.h"
#include "host/base/storage.h"
#include "support/allocations.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

struct Link final : RefCounted {
    explicit Link(int& freed) : freed(freed) {}
    void FreeResources() override {
        ++freed;
        next = nullptr;
    }

    int& freed;
    Ref<Link> next;
};

TEST(Ref, DestroyFreesOnceBreaksCyclesAndLeavesReferencesFalse) {
    const int64_t reserved = host::Memory::GetReserved();
    int freed = 0;
    Ref<Link> first = MakeRef<Link>(freed);
    first->next = MakeRef<Link>(freed);
    first->next->next = first;

    Ref<Link> copy = first;
    first->Destroy();
    first->Destroy();
    EXPECT_EQ(freed, 2);
    EXPECT_TRUE(copy == nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_TRUE(copy == first);

    first = copy = nullptr;
    EXPECT_EQ(host::Memory::GetReserved(), reserved);
}

TEST(Ref, AnEmptyReferenceEqualsADestroyedOneWhileKeysStayByIdentity) {
    int freed = 0;
    Ref<Link> destroyed = MakeRef<Link>(freed);
    Ref<Link> alsoDestroyed = MakeRef<Link>(freed);
    const Ref<Link> live = MakeRef<Link>(freed);
    destroyed->Destroy();
    alsoDestroyed->Destroy();
    const Ref<Link> empty;

    EXPECT_TRUE(empty == destroyed);
    EXPECT_TRUE(destroyed == empty);
    EXPECT_TRUE(empty == destroyed.GetEvenIfDestroyed());
    EXPECT_FALSE(empty == live);
    EXPECT_FALSE(live == empty);
    EXPECT_FALSE(empty == live.Get());
    // Two destroyed objects are still two objects.
    EXPECT_FALSE(destroyed == alsoDestroyed);
    EXPECT_TRUE(destroyed == destroyed.GetEvenIfDestroyed());

    std::unordered_set<Ref<Link>> keys{destroyed, empty};
    EXPECT_EQ(keys.size(), 2U);
    EXPECT_EQ(keys.count(destroyed), 1U);
}

TEST(Ref, AnObjectThatOnlyHoldsItselfCanBeDestroyed) {
    int freed = 0;
    Link* link = nullptr;
    {
        const Ref<Link> held = MakeRef<Link>(freed);
        held->next = held;
        link = held.Get();
    }
    link->Destroy();
    EXPECT_EQ(freed, 1);
}

// A destroyed object is still reached through `->`, as its memory lasts; `Get` gives null.
TEST(Ref, ReachesADestroyedObjectThroughTheArrowOnly) {
    int freed = 0;
    const Ref<Link> link = MakeRef<Link>(freed);
    link->next = link;
    link->Destroy();
    EXPECT_FALSE(link);
    EXPECT_EQ(link.Get(), nullptr);
    EXPECT_EQ(link->next, nullptr);
    EXPECT_TRUE(link->IsDestroyed());
}

TEST(RefBlocks, KeepsBlocksOfOneSizeSideBySideInTheOrderMadeAndTakesBackTheLastGiven) {
    RefBlocks blocks;
    // Sizes of one grain share a class; other sizes made in between lie elsewhere.
    std::vector<std::byte*> small, large;
    for (int i = 0; i < 100; ++i) {
        small.push_back(static_cast<std::byte*>(blocks.New(i % 2 == 0 ? 17 : 32)));
        large.push_back(static_cast<std::byte*>(blocks.New(200)));
    }
    for (std::size_t i = 1; i < small.size(); ++i) {
        EXPECT_EQ(small[i] - small[i - 1], 32) << i;
        EXPECT_EQ(large[i] - large[i - 1], 208) << i;
    }
    EXPECT_EQ(blocks.PageCount(), 2);
    blocks.Delete(small[40], 17);
    blocks.Delete(small[7], 32);
    EXPECT_EQ(blocks.New(20), small[7]);
    EXPECT_EQ(blocks.New(32), small[40]);
    EXPECT_NE(blocks.New(32), small[40]);
    for (std::byte* block : small) blocks.Delete(block, 32);
    for (std::byte* block : large) blocks.Delete(block, 200);
}

TEST(RefBlocks, AnAlignedBlockLiesOnAMultipleOfItsAlignmentInItsClassOrOnTheHeap) {
    RefBlocks blocks;
    // Blocks of unaligned sizes share the classes in between, and the last two come from the C heap.
    const std::pair<std::size_t, std::size_t> cases[] = {{64, 64}, {192, 64},  {256, 64},
                                                         {32, 32}, {1024, 64}, {256, 256}};
    std::vector<std::pair<void*, std::size_t>> unaligned;
    for (const auto& [size, alignment] : cases) {
        std::vector<void*> aligned;
        for (int i = 0; i < 300; ++i) {
            unaligned.emplace_back(blocks.New(size - 8), size - 8);
            aligned.push_back(blocks.New(size, std::align_val_t(alignment)));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.back()) % alignment, 0) << size << " " << i;
        }
        for (void* block : aligned) blocks.Delete(block, size, std::align_val_t(alignment));
    }
    for (const auto& [block, size] : unaligned) blocks.Delete(block, size);
}

TEST(RefBlocks, LiveBlocksNeverOverlapAcrossPagesSizesAndThreads) {
    RefBlocks blocks;
    // Each thread fills its blocks with its own byte and checks them before giving them back; the largest class spills
    // over several pages, and the sizes past it come from the C heap.
    const auto churn = [&blocks](unsigned char mark) {
        std::vector<std::pair<void*, std::size_t>> live;
        for (int round = 0; round < 20; ++round) {
            for (const std::size_t size : {1, 16, 48, 300, 512, 513, 4096}) {
                for (int i = 0; i < 40; ++i) {
                    void* block = blocks.New(size);
                    std::memset(block, mark, size);
                    live.emplace_back(block, size);
                }
            }
            for (std::size_t i = round % 2; i < live.size(); i += 2) {
                const auto* bytes = static_cast<const unsigned char*>(live[i].first);
                for (std::size_t at = 0; at < live[i].second; ++at) ASSERT_EQ(bytes[at], mark);
                blocks.Delete(live[i].first, live[i].second);
                live[i].first = nullptr;
            }
            std::erase_if(live, [](const auto& entry) { return !entry.first; });
        }
        for (const auto& [block, size] : live) blocks.Delete(block, size);
    };
    std::thread other(churn, 0xA5);
    churn(0x5A);
    other.join();
}

TEST(Liveness, ATokenDiesWithItsRunAndStaysDeadAcrossTheNext) {
    std::optional<Liveness> running(std::in_place);
    EXPECT_FALSE(running->GetToken());
    running->Begin();
    const Liveness::Token first = running->GetToken();
    EXPECT_TRUE(first);

    running->Begin();
    const Liveness::Token second = running->GetToken();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);

    // A run taken over by another owner goes on; the one that was there ends.
    Liveness other;
    other.Begin();
    const Liveness::Token ofOther = other.GetToken();
    other = std::move(*running);
    EXPECT_FALSE(ofOther);
    EXPECT_TRUE(second);

    running.reset();
    EXPECT_TRUE(second);
    other.End();
    EXPECT_FALSE(second);
    EXPECT_FALSE(other);

    // A token outlives its owner.
    running.emplace().Begin();
    const Liveness::Token orphan = running->GetToken();
    running.reset();
    EXPECT_FALSE(orphan);
}

TEST(Handle, NeverReachesTheNextUserOfItsObject) {
    struct Item : Pooled {};
    Storage<Item> storage;
    Item* item = storage.Acquire();
    const Handle<Item> handle = item;
    for (int i = 0; i < 100; ++i) storage.Acquire();
    EXPECT_EQ(handle.Get(), item);

    EXPECT_TRUE(storage.Release(item));
    EXPECT_FALSE(storage.Release(item));
    const Handle<Item> madeTooLate = item;
    ASSERT_EQ(storage.Acquire(), item);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(madeTooLate);
    EXPECT_TRUE(Handle<Item>(item));
}

TEST(Storage, KeepsAnObjectOfACacheLineTypeOnWholeLines) {
    struct alignas(kCacheLineSize) Item : Pooled {
        char bytes[100];
    };
    Storage<Item> storage;
    // More than one chunk.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(storage.Acquire()) % kCacheLineSize, 0u) << i;
    }
}

TEST(Storage, VisitsEveryObjectInTheOrderOfItsMakingAndRenewsThemAllAsReleased) {
    struct Named {
        virtual ~Named() = default;
        std::string name = "first";
    };
    // Its pooled part lies after another base.
    struct Item : Named, Pooled {
        int uses = 0;
    };
    Storage<Item> storage;
    std::vector<Item*> made;
    // Three chunks.
    for (int i = 0; i < 70; ++i) made.push_back(storage.Acquire());
    EXPECT_TRUE(storage.Release(made[5]));
    std::vector<Pooled*> visited;
    storage.ForEach([&](Pooled* object) { visited.push_back(object); });
    EXPECT_TRUE(std::ranges::equal(visited, made, [](Pooled* a, Item* b) { return a == b; }));

    made[3]->uses = 7;
    const Handle<Item> handle = made[3];
    storage.Renew();
    EXPECT_FALSE(handle);
    EXPECT_EQ(storage.GetFreeCount(), 70);
    EXPECT_EQ(made[3]->uses, 0);
    EXPECT_EQ(storage.Acquire(), made[0]);
}

TEST(Storage, TakesRoomForItsReleasesInFewerStepsAsItGrowsAndReleasesWithoutTakingAny) {
    struct Item : Pooled {
        int value = 0;
    };
    constexpr int kChunks = 100;
    Storage<Item> storage;
    std::vector<Item*> made;
    made.reserve(kChunks * 32);
    const int64_t taken = test::CountAllocations([&] {
        for (int i = 0; i < kChunks * 32; ++i) made.push_back(storage.Acquire());
    });
    // A block for each run of chunks, and the lists of chunks and of room for releases a few times each: a list of
    // room for every chunk would make it over a hundred.
    EXPECT_GE(taken, 10);
    EXPECT_LT(taken, 40);
    EXPECT_EQ(test::CountAllocations([&] {
                  for (Item* item : made) EXPECT_TRUE(storage.Release(item));
              }),
              0);
    EXPECT_EQ(storage.GetFreeCount(), kChunks * 32);
}

TEST(Storage, TakesABurstsChunksInRunsMadeResidentAtOnceAndGivesBackWhatNoObjectReachedWhenTheFrameEnds) {
    struct Item : Pooled {
        int value = 7;
        char bytes[256 - sizeof(Pooled) - sizeof(int)];
    };
    static_assert(sizeof(Item) == 256);
    constexpr std::size_t kChunkBytes = 32 * sizeof(Item);
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The whole pages after an object to the end of its run of four chunks, and how many of them are resident.
    const auto pagesAfter = [&](const Item* object) {
        const std::uintptr_t runEnd = reinterpret_cast<std::uintptr_t>(object) + 4 * kChunkBytes;
        const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(object + 1) + pageSize - 1) & ~(pageSize - 1);
        const std::uintptr_t end = runEnd & ~(pageSize - 1);
        std::vector<unsigned char> pages((end - start) / pageSize);
        EXPECT_EQ(mincore(reinterpret_cast<void*>(start), end - start, pages.data()), 0);
        return std::pair{pages.size(), std::ranges::count_if(pages, [](unsigned char page) { return page & 1; })};
    };
    UntypedStorage::EndFrame();
    Storage<Item> storage;
    // In one frame: a run of one chunk, a run of two, and a run of four that the last object opens.
    std::vector<Item*> made;
    made.reserve(8 * 32);
    for (int i = 0; i < 3 * 32 + 1; ++i) made.push_back(storage.Acquire());
    EXPECT_EQ(made[32] + 32, made[64]);
    Item* const runStart = made[96];
    const auto [pages, resident] = pagesAfter(runStart);
    EXPECT_GE(pages, 6u);
    // A system without the call faults the pages in as they are written.
    void* const firstPage = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(runStart) & ~(pageSize - 1));
    if (madvise(firstPage, pageSize, MADV_POPULATE_WRITE) == 0) {
        EXPECT_EQ(resident, static_cast<std::ptrdiff_t>(pages));
    }

    // Nothing reached the rest of the run, so it goes back; the objects made there later are made as if it never had.
    UntypedStorage::EndFrame();
    EXPECT_EQ(pagesAfter(runStart).second, 0);
    EXPECT_EQ(runStart->value, 7);
    for (int i = 0; i < 4 * 32 - 1; ++i) made.push_back(storage.Acquire());
    EXPECT_EQ(made.back(), runStart + 4 * 32 - 1);
    EXPECT_TRUE(std::ranges::all_of(made, [](const Item* item) { return item->value == 7; }));

    // A chunk in a later frame is a block of its own.
    UntypedStorage::EndFrame();
    EXPECT_EQ(test::CountAllocations([&] { made.push_back(storage.Acquire()); }), 1);
}

TEST(Event, ListenersMayChangeAndFireItWhileItFires) {
    Event<int> event;
    std::string heard;
    ListenerKey first, second;
    first = event.Add([&, name = std::string(40, 'a')](int depth) {
        event.Remove(first);
        event.Remove(second);
        event.Add([&](int) { heard += 'd'; });
        event(depth + 1);
        heard += name.back();
    });
    second = event.Add([&](int) { heard += 'b'; });
    event.Add([&](int depth) { heard += std::to_string(depth); });

    event(0);
    EXPECT_EQ(heard, "1da0");
    EXPECT_EQ(event.GetCount(), 2);
}

TEST(Event, AListenerMayDestroyIt) {
    auto event = std::make_unique<Event<>>();
    int calls = 0;
    event->Add([&] {
        event.reset();
        ++calls;
    });
    event->Add([&] { ++calls; });
    event->Invoke();
    EXPECT_EQ(calls, 1);
}

TEST(Event, RemovesMembersByIdentityAndSurvivesExceptions) {
    struct Counter {
        void One() { total += 1; }
        void Ten() { total += 10; }
        int total = 0;
    } a, b;
    Event<> event;
    event.Add([] { throw std::runtime_error("broken listener"); });
    event.Add<&Counter::One>(&a);
    event.Add<&Counter::Ten>(&a);
    event.Add<&Counter::One>(&b);
    EXPECT_TRUE(event.Remove<&Counter::One>(&a));

    const test::LogCapture log;
    EXPECT_THROW(event(), std::runtime_error);
    event.InvokeGuarded();
    EXPECT_EQ(log.Count("broken listener"), 1);
    EXPECT_EQ(a.total, 10);
    EXPECT_EQ(b.total, 1);
}

}  // namespace
}  // namespace skiff
