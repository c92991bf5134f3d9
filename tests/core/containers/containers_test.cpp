/*
 * Exercises skiff's pooled lists, linked lists, object pools, stacks, name set and singleton
 * through their public calls, comparing returned values, addresses, log lines and allocation
 * counts. Much of the state involved is static and keyed by element type: RListPool hands out
 * lists whose blocks come from RListMemPool, and linked lists of one type pass nodes to each
 * other. Tests that compare absolute counters or addresses therefore depend on what ran earlier in
 * the process, and a new test can disturb them by using the same element type. Bad indices and
 * nulls are expected to be ignored or answered with a default value, in some cases with a log
 * line.
 */
#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <string>

#include "core/containers/linked_list.h"
#include "core/containers/list.h"
#include "core/containers/name_set.h"
#include "core/containers/small_list.h"
#include "core/containers/text_processing_stack.h"
#include "core/singleton.h"
#include "support/allocations.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

using testing::ElementsAre;

template <class List>
std::vector<int> Values(const List& list) {
    std::vector<int> values;
    for (const int value : list) values.push_back(value);
    return values;
}

// Positive requests round up to 4, 8, 16 and so on up to 65536; zero and negative ones get an
// empty span. The requests for 1 and 4 fall in one class and follow each other's release, so four
// blocks end up pooled, not five. 65537 gets a block of exactly that length, which is logged once
// and not kept.
TEST(RListMemPool, RoundsUpToItsSizeClassesAndDropsOversizedBlocks) {
    test::LogCapture log;
    using Pool = RListMemPool<int>;
    for (const auto& [capacity, length] :
         {std::pair{-3, 0}, {0, 0}, {1, 4}, {4, 4}, {5, 8}, {9, 16}, {65536, 65536}, {65537, 65537}}) {
        const std::span<int> block = Pool::Get(capacity);
        EXPECT_EQ(std::ssize(block), length);
        Pool::Release(block);
    }
    EXPECT_EQ(log.Count("RList超过长度65535，放弃内存池优化，代码设计超出预期，请检查：int, 65537, 17"), 1);
    EXPECT_EQ(Pool::counters.totalCountUsing, 0);
    EXPECT_EQ(Pool::counters.totalSizeUsing, 0);
    // The counters are static, so these exact figures hold only if nothing earlier in the process
    // left blocks pooled.
    EXPECT_EQ(Pool::counters.totalCountInPool, 4);
    EXPECT_EQ(managedMemTotals.totalSizeInPool, (4 + 8 + 16 + 65536) * 4);
}

TEST(RList, GrowsByDoublingAndIsBoundedByItsBlock) {
    RList<int> list;
    for (int i = 1; i <= 5; ++i) list.Add(i);
    EXPECT_THAT(Values(list), ElementsAre(1, 2, 3, 4, 5));
    EXPECT_EQ(list.GetCapacity(), 8);

    // The bound is the block, not Count: with five elements and a capacity of 8, index 7 takes the
    // write, while -1 and 8 are ignored and read back as 0. Writing past the elements does not
    // raise Count.
    for (const int index : {-1, 7, 8}) list.Set(index, 9);
    EXPECT_THAT((std::array{list[-1], list[7], list[8], list.Count()}), ElementsAre(0, 9, 0, 5));
    // Only the slots in use, 0 to 4, are reset, so the 9 in slot 7 survives.
    list.Clear(true);
    EXPECT_THAT((std::array{list[0], list[7]}), ElementsAre(0, 9));

    list.Release();
    EXPECT_EQ(list.GetCapacity(), 0);
    list.Add(6);
    EXPECT_THAT(Values(list), ElementsAre(6));
}

TEST(RList, ClearingKeepsTheBlockAndThePoolKeepsNothingAlive) {
    const auto shared = std::make_shared<int>();
    {
        RList<std::shared_ptr<int>> list;
        for (int i = 0; i < 5; ++i) list.Add(shared);
        list.Set(7, shared);

        // Emptying keeps the block as it is unless asked to reset what was in use; the block is the list's still.
        list.Clear(false);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list[4], shared);
        // One owner outside, five added and one set: 1 + 5 + 1. The block outgrown at the fifth
        // Add must have let go of its four copies, or this would be 11.
        EXPECT_EQ(shared.use_count(), 7);
        for (int i = 0; i < 3; ++i) list.Add(shared);
        list.Clear(true);
        // Count was 3 at the second Clear, so slots 0 to 2 were reset while 3 and 7 still hold
        // their references.
        EXPECT_THAT((std::array{list[0] == nullptr, list[3] == shared, list[7] == shared}),
                    ElementsAre(true, true, true));
    }
    // Returning the block to the pool has to reset even the slots beyond Count, or slots 3 and 7
    // would keep the object alive.
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(RListPool, AListComesBackWithoutItsBlockAndGrowsToWhatTheNextUserAsks) {
    // An element type of its own, so that no other test has left blocks or lists in these pools.
    using Pool = RListMemPool<int16_t>;
    RList<int16_t>* list = RListPool<int16_t>::Get(5);
    EXPECT_EQ(list->GetCapacity(), 8);
    list->Add(7);
    // Kept for comparing addresses; the list gives the block up on Release.
    const int16_t* block = list->GetUnsafeArray().data();
    RListPool<int16_t>::Release(list);
    // The last figure is 8 * 4 = 32: the counter charges four per element here, although int16_t
    // is two bytes wide.
    EXPECT_EQ(Pool::counters, (RListMemCounters{0, 0, 1, 8 * 4}));

    // The block waits in its size class for any user of that class; the list waits without one.
    const std::span<int16_t> again = Pool::Get(6);
    EXPECT_EQ(again.data(), block);
    EXPECT_EQ(again[0], 7) << "a block goes back as it was left";
    Pool::Release(again);
    RList<int16_t>* empty = RListPool<int16_t>::Get(0);
    EXPECT_EQ(empty, list);
    EXPECT_THAT((std::array{empty->Count(), empty->GetCapacity()}), ElementsAre(0, 0));
    RListPool<int16_t>::Release(empty);
    // The same list object returns, but its capacity follows the new request, 10 rounded up to 16,
    // and not the 8 it had before.
    RList<int16_t>* grown = RListPool<int16_t>::Get(10);
    EXPECT_EQ(grown, list);
    EXPECT_EQ(grown->GetCapacity(), 16);
    RListPool<int16_t>::Release(grown);
}

// Toggles random values in the list and in a std::list, so a value is held at most once and both
// must agree in content and order after every step. Values below 16 keep the list short in the
// first half; 200 possible values let it grow far longer in the second.
TEST(RLinkedList, AgreesWithAPlainListOnBothSidesOfTheLookupThreshold) {
    RLinkedList<int> list;
    std::list<int> model;
    std::mt19937 random(1);
    for (int step = 0; step < 4000; ++step) {
        // Emptying both at intervals makes the list grow from nothing again, so lookups are also
        // checked after a Clear.
        if (step % 500 == 0) {
            list.Clear();
            model.clear();
        }
        // A fixed seed and a plain remainder give the same sequence with any standard library, so
        // a failure can be repeated.
        const int value = static_cast<int>(random() % (step < 2000 ? 16 : 200));
        // The model drops the value here, before the list is asked, so ContainsValue must still
        // answer for the state of the previous step.
        const bool wasHeld = model.remove(value) > 0;
        ASSERT_EQ(list.ContainsValue(value), wasHeld);
        if (wasHeld) {
            list.RemoveValue(value);
        } else {
            list.AddLast(value);
            model.push_back(value);
        }
        ASSERT_EQ(Values(list), Values(model));
        ASSERT_EQ(list.Count(), std::ssize(model));
    }
}

TEST(RLinkedList, WalkSurvivesChanges) {
    RLinkedList<int> list;
    // A refused LoopBegin opens no walk, so the one below can still start.
    EXPECT_FALSE(list.LoopBegin());
    for (const int value : {1, 2, 3}) list.AddLast(value);

    ASSERT_TRUE(list.LoopBegin());
    list.Remove(list.LoopNext());
    // 2 was next in line, so the walk has to move on to 3 when it is removed.
    list.RemoveValue(2);
    list.AddLast(4);
    // A walk is already open, and the refused second one must not disturb its position.
    EXPECT_FALSE(list.LoopBegin());
    EXPECT_EQ(list.LoopNext()->Value, 3);
    EXPECT_EQ(list.LoopNext()->Value, 4);
    // 4 was the last node when it was handed out, so a node appended after that is not visited,
    // whereas 4 itself, added while 3 was still ahead, was.
    list.AddLast(5);
    EXPECT_EQ(list.LoopNext(), nullptr);
    list.LoopEnd();

    ASSERT_TRUE(list.LoopBegin());
    list.Clear();
    EXPECT_EQ(list.LoopNext(), nullptr);
}

TEST(RLinkedList, ClearedNodesComeBackBlankToTheNextListOfTheirType) {
    RLinkedList<int> list, other;
    auto* first = list.AddLast(1);
    auto* last = list.AddLast(2);
    list.Clear();
    // Reading the nodes after Clear relies on their being pooled and not freed.
    for (const auto* node : {first, last}) {
        EXPECT_EQ(node->Next, nullptr);
        EXPECT_EQ(node->Previous, nullptr);
        EXPECT_EQ(node->linkedList, nullptr);
    }
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Count(), 0);
    // Nodes come back in reverse order of their return: Clear gave back first and then last, so
    // last is reused first.
    EXPECT_EQ(other.AddLast(3), last);
    EXPECT_EQ(other.AddLast(4), first);
}

TEST(RLinkedList, RefusesNullsAndNodesItDoesNotHold) {
    test::LogCapture log;
    int item = 0;
    RLinkedList<int*> list, other;
    EXPECT_EQ(list.AddLast(nullptr), nullptr);
    auto* node = other.AddLast(&item);
    list.Remove(node);
    EXPECT_EQ(other.Count(), 1);
    other.Remove(node);
    // The node belongs to no list after the first Remove, so this call only logs. The text after
    // the colon follows the node: the list type while it is held, nothing once it is removed.
    other.Remove(node);
    EXPECT_EQ(other.Count(), 0);
    EXPECT_THAT(log.GetLines(), ElementsAre("[RLinkedList] AddLast失败！Value为null",
                                            "[RLinkedList] Remove失败！该节点未在链表中 : RLinkedList<int*>",
                                            "[RLinkedList] Remove失败！该节点未在链表中 : "));
}

TEST(ObjectPool, NeverHandsOneObjectToTwoUsers) {
    test::LogCapture log;
    ObjectPool<std::string> pool([](std::string& text) { text += '!'; });
    std::string* first = pool.Get();
    std::string* second = pool.Get();
    // The duplicates are caught both right after the first release and with another object in
    // between. The release action must not run for them, which the single '!' below confirms.
    for (std::string* text : {first, first, second, first}) pool.Release(text);
    EXPECT_EQ(log.Count("already released to pool"), 2);
    // Counts objects currently handed out, not objects ever made.
    EXPECT_EQ(pool.GetNewCount(), 0);

    EXPECT_EQ(pool.Get(), second);
    // Clear remakes what is pooled and leaves alone what is in use: second keeps its '!', while
    // the next object handed out is blank.
    pool.Clear();
    EXPECT_EQ(*second, "!");
    EXPECT_EQ(*pool.Get(), "");
    EXPECT_THAT(pool.Get(), testing::Not(testing::AnyOf(first, second)));
}

TEST(ObjectPool, TakesEveryObjectBackWithoutAllocating) {
    ObjectPool<int> pool;
    std::vector<int*> taken(100);
    for (int*& element : taken) element = pool.Get();
    // Room for every returned object must already exist when it is handed out, so that Release
    // need not grow anything. The second pass checks that Clear does not give that room up.
    EXPECT_EQ(test::CountAllocations([&] {
                  for (int* element : taken) pool.Release(element);
              }),
              0);
    pool.Clear();
    for (int*& element : taken) element = pool.Get();
    EXPECT_EQ(test::CountAllocations([&] {
                  for (int* element : taken) pool.Release(element);
              }),
              0);
}

TEST(ObjectPool, MakesObjectsOfOneKindSideBySide) {
    // Objects that a frame walks one after another must not lie among everything else that was allocated meanwhile.
    using Item = std::array<double, 7>;
    ObjectPool<Item> pool;
    std::vector<std::uintptr_t> addresses;
    std::vector<std::unique_ptr<Item>> elsewhere;
    for (int i = 0; i < 200; ++i) {
        addresses.push_back(reinterpret_cast<std::uintptr_t>(pool.Get()));
        elsewhere.push_back(std::make_unique<Item>());
    }
    int adjacent = 0;
    for (std::size_t i = 1; i < addresses.size(); ++i) {
        // Neighbouring slots lie one object plus one alignment unit apart. There are 199 gaps, so
        // nine may fall on chunk borders; chunks that stayed at four objects would break 49 and
        // fail.
        if (addresses[i] - addresses[i - 1] == sizeof(Item) + alignof(Item)) ++adjacent;
    }
    // Only where one chunk ends and the next begins.
    EXPECT_GE(adjacent, 190);
}

/// Knows which of its kind are alive, and throws from its constructor once `allowed` runs out.
struct Fragile {
    /// Constructions left before they throw; negative for no limit.
    static inline int allowed = -1;
    // Counts destructor runs; being static, it must be reset by the test that reads it.
    static inline int unmade = 0;
    static inline std::set<const Fragile*> alive;

    // Throws before registering, and a constructor that throws gets no destructor call, so a
    // failed object appears in neither tally.
    Fragile() {
        if (allowed == 0) throw std::runtime_error("refused");
        if (allowed > 0) --allowed;
        alive.insert(this);
    }
    // Without copies or moves, the addresses in `alive` stay accurate.
    Fragile(const Fragile&) = delete;
    ~Fragile() {
        ++unmade;
        alive.erase(this);
    }
};

TEST(ObjectPool, KeepsToWhatItMadeWhenAConstructorThrows) {
    Fragile::unmade = 0;
    int made = 0;
    {
        ObjectPool<Fragile> pool;
        std::vector<Fragile*> taken;
        // Inside the first chunk of four, and as the one that would open the second.
        for (const int failing : {3, 5}) {
            while (made + 1 < failing) taken.push_back(pool.Get()), ++made;
            Fragile::allowed = 0;
            EXPECT_THROW(pool.Get(), std::runtime_error);
            Fragile::allowed = -1;
            EXPECT_EQ(pool.GetNewCount(), made);
        }
        taken.push_back(pool.Get()), ++made;
        for (Fragile* element : taken) pool.Release(element);

        // The second remake throws: its slot is never handed out, and the objects after it stay pooled.
        Fragile::allowed = 1;
        // Clear destroys and rebuilds one object at a time. Of five, the first is rebuilt and the
        // second is destroyed without a replacement, leaving four alive.
        EXPECT_THROW(pool.Clear(), std::runtime_error);
        Fragile::allowed = -1;
        ++made;
        ASSERT_EQ(pool.GetPooledCount(), 4);
        std::set<const Fragile*> handed;
        for (int i = 0; i < 4; ++i) handed.insert(pool.Get());
        EXPECT_EQ(handed, Fragile::alive);
        EXPECT_THAT(pool.Get(), testing::Not(testing::AnyOfArray(handed)));
        ++made;
    }
    // The pool's destructor also destroys objects still handed out. Seven were made in total: five
    // at first, one remade and one after that; two were destroyed by Clear and five here.
    EXPECT_THAT(Fragile::alive, testing::IsEmpty());
    EXPECT_EQ(Fragile::unmade, made);
}

TEST(UniqueStack, RefusesWhatItHolds) {
    test::LogCapture log;
    int a = 0, b = 0;
    UniqueStack<int*> stack;
    for (int* item : {&a, &b, &a, static_cast<int*>(nullptr)}) stack.Push(item);
    EXPECT_EQ(stack.Pop(), &b);
    // Pop must forget the item, or this push would be refused as a duplicate too.
    stack.Push(&b);
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(log.Count("重复回池"), 1);
}

struct SharedOnce : Singleton<SharedOnce> {
    SharedOnce() { ++made; }
    static inline int made = 0;
};

TEST(Singleton, MakesItsInstanceOnFirstUseAndKeepsIt) {
    // Nothing else may touch the instance beforehand, as the test expects it not to exist yet.
    EXPECT_EQ(SharedOnce::made, 0);
    SharedOnce& first = SharedOnce::Instance();
    EXPECT_EQ(SharedOnce::made, 1);
    EXPECT_EQ(&SharedOnce::Instance(), &first);
    EXPECT_EQ(SharedOnce::made, 1);
}

TEST(Pools, HandOutEmptyContainersAndAllocateNothingOnceWarm) {
    int leftOver = 0;
    const auto churn = [&] {
        RList<int>* array = RListPool<int>::Get(0);
        const auto linked = RLinkedListPool<int>::Borrow();
        const auto list = ListPool<int>::Borrow();
        const auto stack = StackPool<int>::Borrow();
        // Sums the sizes on arrival, so a container handed out with old contents on the second run
        // shows up at the end.
        leftOver += array->Count() + linked->Count() + static_cast<int>(list->size() + stack->size());
        for (int i = 0; i < 300; ++i) {
            array->Add(i);
            linked->AddLast(i);
            // Hits a held value each time (0, 1, 3, 4, 6 and so on), so 100 nodes are recycled
            // during the run and 200 remain.
            if (i % 3 == 0) linked->RemoveValue(i / 2);
            list->push_back(i);
            stack->push(i);
        }
        // The array must be returned by hand; the borrowed ones go back when they leave scope.
        RListPool<int>::Release(array);
    };
    EXPECT_GT(test::CountAllocations(churn), 0);
    EXPECT_EQ(test::CountAllocations(churn), 0);
    EXPECT_EQ(leftOver, 0);
}

TEST(NameSet, FindsWhatItWasGivenAcrossGrowthAndNothingElse) {
    // Lengths around a short string's own room and around a chunk, and enough names to fill several chunks and grow
    // the table many times.
    std::vector<std::string> names = {"",
                                      "a",
                                      std::string(15, 'b'),
                                      std::string(16, 'b'),
                                      std::string(8191, 'c'),
                                      std::string(8192, 'c'),
                                      std::string(9000, 'c')};
    for (int i = 0; i < 3000; ++i) names.push_back("scenes/mesh/stream/m" + std::to_string(i));
    NameSet set;
    // The empty name is a real member, so an empty set must not seem to hold it.
    EXPECT_FALSE(set.Contains(""));
    // The second round repeats everything on a set that has been cleared, so leftovers of the
    // first would show.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : names) EXPECT_TRUE(set.Insert(name)) << name.size();
        for (const std::string& name : names) {
            EXPECT_FALSE(set.Insert(name)) << name.size();
            EXPECT_TRUE(set.Contains(name)) << name.size();
            EXPECT_FALSE(set.Contains(name + "x")) << name.size();
        }
        EXPECT_FALSE(set.Contains("scenes/mesh/stream/m"));
        EXPECT_EQ(set.Size(), names.size());
        set.Clear();
        for (const std::string& name : names) EXPECT_FALSE(set.Contains(name)) << name.size();
        EXPECT_EQ(set.Size(), 0u);
    }
    // Once a chunk and the table have room, a name costs no block of its own.
    EXPECT_TRUE(set.Insert("first"));
    // Skips the seven names of special length and takes twenty short generated ones.
    const std::span<const std::string> more(names.begin() + 7, names.begin() + 27);
    EXPECT_EQ(test::CountAllocations([&] {
                  for (const std::string& name : more) set.Insert(name);
              }),
              0);
    for (const std::string& name : more) EXPECT_TRUE(set.Contains(name));
}

TEST(RGUISmallList, ShiftsAcrossGrowthAndIgnoresBadIndices) {
    RGUISmallList<int> list;
    EXPECT_EQ(list.First() + list.Last() + list[0] + list.RemoveAt(0), 0);
    for (int i = 1; i <= 64; ++i) list.Add(i);
    list.AddStart(7);
    // The value comes first, then the index: 66 lies beyond the 65 elements, so the call is
    // ignored.
    list.Insert(9, 66);
    EXPECT_THAT((std::array{list.Count, list.First(), list.Last()}), ElementsAre(65, 7, 64));

    // Two elements equal 7, and only the first, at index 0, goes. The rest shift down, leaving the
    // other at index 6, and index 64, which held 64, reads 0.
    EXPECT_EQ(list.Remove(7), 7);
    EXPECT_EQ(list.Remove(99), 0);
    EXPECT_THAT((std::array{list.Count, list[6], list[64]}), ElementsAre(64, 7, 0));
    list.Clear();
    // Clear only sets the count back: the indexer still sees the old slot, while First respects
    // the count.
    EXPECT_THAT((std::array{list[0], list.First()}), ElementsAre(1, 0));
}

TEST(RGUISdfTextProcessingStack, LosesPushesWhenFullAndNeverPopsItsDefault) {
    RGUISdfTextProcessingStack<int> stack;
    stack.SetDefault(9);
    for (const int value : {1, 2, 3, 4}) stack.Add(value);
    // A copy has its own index but shares the slots, as the last expectation shows.
    auto saved = stack;
    // Remove steps down and returns the new top, not the value taken off. The slots hold 9, 1, 2,
    // 3 with 4 lost, giving 2, 1, 9 and then 9 again. Braced initializers evaluate left to right,
    // so the calls run in that order.
    EXPECT_THAT((std::array{stack.Remove(), stack.Remove(), stack.Remove(), stack.Remove()}), ElementsAre(2, 1, 9, 9));

    // Overwrites slot 1, where the copy then finds 5 in place of 1.
    stack.Add(5);
    EXPECT_THAT((std::array{saved.Remove(), saved.Remove()}), ElementsAre(2, 5));
}

TEST(RGUISdfTextProcessingStack, AStackOfNoSlotsTakesFourAtItsDefault) {
    RGUISdfTextProcessingStack<int> stack(0);
    stack.SetDefault(9);
    for (const int value : {1, 2, 3, 4}) stack.Add(value);
    EXPECT_THAT((std::array{stack.Remove(), stack.Remove(), stack.Remove()}), ElementsAre(2, 1, 9));
}

TEST(RGUISdfTextProcessingStack, WorksOverSlotsItIsGiven) {
    const std::shared_ptr<int[]> slots = std::make_shared<int[]>(3);
    RGUISdfTextProcessingStack<int> stack(slots, 3);
    EXPECT_EQ(stack.GetIndex(), 0);
    stack.SetDefault(9);
    // The default takes slot 0, so only two of three slots are left and the 3 is lost.
    for (const int value : {1, 2, 3}) stack.Add(value);
    EXPECT_THAT((std::array{slots[0], slots[1], slots[2]}), ElementsAre(9, 1, 2));
    EXPECT_THAT((std::array{stack.Remove(), stack.Remove(), stack.Remove()}), ElementsAre(1, 9, 9));
}

}  // namespace
}  // namespace skiff
