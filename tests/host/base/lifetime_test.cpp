#include <gmock/gmock.h>

#include <optional>

#include "host/base/event.h"
#include "host/base/liveness.h"
#include "host/base/memory.h"
#include "host/base/ref.h"
#include "host/base/storage.h"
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
