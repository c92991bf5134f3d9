// The userdata behind objects, values, enums and types.

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

#include "host/base/prefetch.h"
#include "host/lua/runtime.h"

namespace skiff::lua::detail {
namespace {

/// Tells our userdata from any other without a look at the metatable, which scripts can replace. A stranger's bytes
/// would also have to hold, after it, the number of a class that has userdata: a few hundred of 2^32.
constexpr uint16_t kBoxMark = 0xB0C5;

/// The start of every userdata of ours. A value, or what keeps an object alive, follows it. Scripts make values by the
/// thousand in a frame, and the collector's work grows with their bytes, so a value's box holds no more than this:
/// one word, which leaves a vector's userdata 64 bytes, a line of the state's small blocks.
struct alignas(8) Box {
    uint16_t mark = kBoxMark;
    bool isObjectBox : 1 = false;
    /// Set once the userdata is finalized.
    bool isFinalized : 1 = false;
    /// A value's destructor, when it has one, follows the box.
    bool hasDestructor : 1 = false;
    /// From the box to a value.
    uint8_t valueOffset = 0;
    uint32_t typeNumber = 0;

    const TypeInfo& Type() const { return *TypeNumbered(typeNumber); }
};
static_assert(sizeof(Box) == 8);

/// What a call reads comes first, and what only a release reads last.
struct ObjectBox : Box {
    /// Null once the object is forgotten or the userdata is finalized.
    void* object;
    Ref<RefCounted> counted;
    std::shared_ptr<void> owner;
    const Pooled* pooled = nullptr;
    uint32_t generation = 0;
    /// Its place among the userdata that read ahead, or zero for none.
    uint32_t aheadSerial = 0;
    /// The lines are listed at the first call that finds the object alive, since a pushed object need not be whole yet.
    bool isReadAheadDue = false;
};

using Destructor = void (*)(void*);

/// What the box stands for, or null once that is gone.
void* ObjectOf(const Box& box) {
    if (box.isObjectBox) return static_cast<const ObjectBox&>(box).object;
    return box.isFinalized ? nullptr : const_cast<char*>(reinterpret_cast<const char*>(&box) + box.valueOffset);
}

Destructor& DestructorOf(Box& box) {
    return *reinterpret_cast<Destructor*>(&box + 1);
}

/// A userdata of ours with its class, or nothing.
struct FoundBox {
    Box* box = nullptr;
    const TypeInfo* type = nullptr;
};

/// The class comes with the box, since the check has it in hand and a call that reads the object needs it again after
/// stores that the compiler cannot tell from the class table.
FoundBox FindBox(lua_State* L, int index) {
    void* memory = lua_touserdata(L, index);
    if (!memory || lua_objlen(L, index) < sizeof(Box)) return {};
    auto* box = static_cast<Box*>(memory);
    const TypeInfo* type = box->mark == kBoxMark ? TypeNumbered(box->typeNumber) : nullptr;
    return type ? FoundBox{box, type} : FoundBox{};
}

Box* BoxAt(lua_State* L, int index) {
    return FindBox(L, index).box;
}

bool IsLive(const Box& box) {
    if (!box.isObjectBox) return !box.isFinalized;
    const auto& held = static_cast<const ObjectBox&>(box);
    if (!held.object) return false;
    const RefCounted* counted = held.counted.GetEvenIfDestroyed();
    return !(counted && counted->IsDestroyed()) && !(held.pooled && held.pooled->GetGeneration() != held.generation);
}

/// A script that walks many objects mostly takes their userdata in the order in which they were made, which lie at
/// a fixed distance from each other when nothing else was made in between. When the last three calls found it so,
/// the next box is fetched, with the userdata's head before it, so that the next call finds it in the cache. A wrong
/// guess costs a fetch, since nothing is read from there.
[[gnu::always_inline]] inline void GuessNextBox(const ObjectBox& box) {
    static const char* last = nullptr;
    static std::ptrdiff_t stride = 0;
    const auto* at = reinterpret_cast<const char*>(&box);
    const std::ptrdiff_t step = at - last;
    // Calls on one object over and over find it where the last left it.
    if (step == stride && step != 0) {
        const char* next = at + step;
        __builtin_prefetch(next - kCacheLineSize);
        __builtin_prefetch(next);
        __builtin_prefetch(next + kCacheLineSize);
    }
    stride = step;
    last = at;
}

/// What the userdata of classes that read ahead keep to fetch, by their serial numbers, in a ring that a script's
/// walk reads in order. A call fetches the lines of the calls that it expects next, since a call's own reads start too
/// late to gain much from a fetch at its start. The ring is ours, so it can be read for any serial, unlike a box
/// that may be gone; the serial on a slot tells whether it still holds that userdata's lines.
class AheadRing {
public:
    static constexpr uint32_t kSlotCount = uint32_t{1} << 15;

    uint32_t TakeSerial() {
        if (++lastSerial == 0) ++lastSerial;
        return lastSerial;
    }

    void Keep(uint32_t serial, const ReadAhead& lines) {
        if (!slots) {
            void* pages = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED) return;
            slots = static_cast<Slot*>(pages);
            thread_local const Unmap unmap{this};
        }
        slots[serial % kSlotCount] = {serial, lines};
    }

    /// Fetches for the call on `serial`, unless one before did, and for the call two on from it along the stride of
    /// the last calls: a call takes about as long as a trip to memory, so one call's warning may come too late.
    [[gnu::always_inline]] void Fetch(uint32_t serial) {
        // Calls on one object over and over find its lines where the first left them.
        if (!slots || serial == previous) return;
        if (serial != fetched[0] && serial != fetched[1]) FetchSlot(serial);
        const uint32_t step = serial - previous;
        if (step == stride) {
            if (fetched[1] != serial + step) FetchSlot(serial + step);
            fetched = {serial + step, serial + 2 * step};
            FetchSlot(fetched[1]);
            __builtin_prefetch(&slots[(fetched[1] + step) % kSlotCount]);
        } else {
            fetched = {};
        }
        stride = step;
        previous = serial;
    }

private:
    struct Slot {
        uint32_t serial;
        ReadAhead lines;
    };
    static constexpr std::size_t kBytes = kSlotCount * sizeof(Slot);
    /// Gives the pages back when the thread ends. It is apart from the ring, which then has nothing to destroy, so
    /// that a call reaching the ring does not first ask whether the thread's end has been seen to.
    struct Unmap {
        AheadRing* ring;
        ~Unmap() { munmap(std::exchange(ring->slots, nullptr), kBytes); }
    };

    [[gnu::always_inline]] void FetchSlot(uint32_t serial) const {
        const Slot& slot = slots[serial % kSlotCount];
        if (slot.serial == serial) slot.lines.Fetch();
    }

    /// Pages of their own, which stay zeros that take no memory until userdata are made.
    Slot* slots = nullptr;
    uint32_t lastSerial = 0;
    uint32_t previous = 0;
    uint32_t stride = 0;
    /// The serials whose lines were fetched ahead, of the next call and the one after.
    std::array<uint32_t, 2> fetched{};
};

constinit thread_local AheadRing aheadRing;
static_assert(std::is_trivially_destructible_v<AheadRing>);

/// Out of line, since a userdata needs it only once and every call on an object passes by.
[[gnu::noinline]] void KeepReadAhead(ObjectBox& held) {
    held.isReadAheadDue = false;
    ReadAhead lines;
    held.Type().listReadAhead(held.object, lines);
    aheadRing.Keep(held.aheadSerial, lines);
}

/// How many boxes scripts have of the shared objects whose addresses fall in each of many buckets. Pools reuse many
/// objects that no script was ever given, and forgetting one would look it up in a large table only to miss: a bucket
/// at zero says at once that there is nothing to forget. A bucket that fills up stays full, which costs only lookups.
class GivenObjects {
public:
    void Add(const RefCounted* object) {
        uint8_t& count = counts[BucketOf(object)];
        if (count != kFull) ++count;
    }
    void Remove(const RefCounted* object) {
        uint8_t& count = counts[BucketOf(object)];
        if (count != kFull && count != 0) --count;
    }
    bool MayHold(const RefCounted* object) const { return counts[BucketOf(object)] != 0; }

private:
    // Sixteen kilobytes, which stay in the cache of a frame that releases many objects.
    static constexpr std::size_t kBuckets = std::size_t{1} << 14;
    static constexpr uint8_t kFull = 255;
    // Shared objects are at least 16 bytes apart; the upper bits fold in the page, so neighbours spread out.
    static std::size_t BucketOf(const RefCounted* object) {
        const auto address = reinterpret_cast<std::uintptr_t>(object);
        return ((address >> 4) ^ (address >> 18)) & (kBuckets - 1);
    }

    std::array<uint8_t, kBuckets> counts{};
};

thread_local GivenObjects givenObjects;

[[noreturn, gnu::noinline]] void RefuseObject(lua_State* L, int index, const TypeInfo& type) {
    throw ArgumentError(L, index, type.Name());
}

/// Gives the list room for `count` more, in steps that double it.
template <class List>
void MakeRoom(List& list, std::size_t count) {
    if (list.capacity() - list.size() < count) list.reserve(std::max(2 * list.capacity(), list.size() + count));
}

void Release(lua_State* L, ObjectBox& box) {
    Ref<RefCounted> counted = std::move(box.counted);
    std::shared_ptr<void> owner = std::move(box.owner);
    Runtime& runtime = Runtime::Of(L);
    if (counted.GetEvenIfDestroyed()) --runtime.boxesWithRefs;
    if (owner) --runtime.boxesWithOwners;
    if (!runtime.isCollectionDelayed) return;
    // The collector can run inside any push, where the caller does not expect a destructor.
    if (counted.GetEvenIfDestroyed()) runtime.collectedRefs.push_back(std::move(counted));
    if (owner) runtime.collectedOwners.push_back(std::move(owner));
}

int Finalize(lua_State* L) {
    Box* box = BoxAt(L, 1);
    if (!box) return 0;
    if (box->isObjectBox) {
        auto& held = static_cast<ObjectBox&>(*box);
        if (std::exchange(held.object, nullptr) && held.counted.GetEvenIfDestroyed()) {
            givenObjects.Remove(held.counted.GetEvenIfDestroyed());
        }
        Release(L, held);
    } else if (!box->isFinalized) {
        box->isFinalized = true;
        const Destructor destroy = box->hasDestructor ? DestructorOf(*box) : nullptr;
        if (destroy) destroy(reinterpret_cast<char*>(box) + box->valueOffset);
    }
    return 0;
}

/// Finalizers slow the collector down, so a class gets one only when an instance needs it.
void RequireFinalizer(lua_State* L, ClassTables& tables) {
    if (std::exchange(tables.hasFinalizer, true)) return;
    PushInstanceMetatable(L, tables);
    lua_pushcfunction(L, Finalize);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
}

void* PushUserdata(lua_State* L, ClassTables& tables, std::size_t size) {
    void* memory = lua_newuserdata(L, size);
    PushInstanceMetatable(L, tables);
    lua_setmetatable(L, -2);
    return memory;
}

/// Pushes what the state has for an address, or nil.
void PushKnownObject(lua_State* L, const Runtime& runtime, const void* address) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, runtime.objects);
    lua_pushlightuserdata(L, const_cast<void*>(address));
    lua_rawget(L, -2);
    lua_replace(L, -2);
}

/// A first member has the address of the object around it, so the address alone does not tell.
bool StandsFor(const Box& box, const ObjectView& view) {
    return IsLive(box) && (view.dynamicType || CastTo({&box.Type(), ObjectOf(box)}, *view.type));
}

int KeyOfEnum(const Runtime& runtime, const TypeInfo& type, ClassTables& tables) {
    const State::Hooks& hooks = runtime.hooks;
    if (!tables.enumKey) tables.enumKey = hooks.enumKey ? hooks.enumKey(type.Name()).value_or(0) : 0;
    // The key is looked up once, but every value that crosses without one is told of: each is a script that was
    // exported before its type was.
    if (tables.enumKey == 0 && !type.path && hooks.onUnknownEnum) hooks.onUnknownEnum(type.Name());
    return *tables.enumKey;
}

/// Values that no key leaves room for are told apart by their type's address instead.
void PushEnumId(lua_State* L, const TypeInfo& type, int key, int64_t value) {
    if (key != 0 && value >= 0 && value < State::kEnumKeyInterval) {
        lua_pushinteger(L, key + value);
    } else {
        const int64_t id[] = {reinterpret_cast<intptr_t>(&type), value};
        lua_pushlstring(L, reinterpret_cast<const char*>(id), sizeof id);
    }
}

int EnumToInt(lua_State* L) {
    const auto& type = *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    PushSigned64(L, ReadEnum(L, 1, type));
    return 1;
}

void AddEnumMethods(lua_State* L, const TypeInfo& type, const ClassTables& tables) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, tables.table);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(&type));
    lua_pushcclosure(L, Guarded<EnumToInt>, 1);
    lua_setfield(L, -2, "ToInt");
    lua_pop(L, 1);
}

}  // namespace

const TypeInfo* ClassOfObject(lua_State* L, int index) {
    const Box* box = BoxAt(L, index);
    return box ? &box->Type() : nullptr;
}

bool IsDeadObject(lua_State* L, int index) {
    const Box* box = BoxAt(L, index);
    return box && !IsLive(*box);
}

void* TryObject(lua_State* L, int index, const TypeInfo& type) {
    const auto [box, boxType] = FindBox(L, index);
    if (!box) return nullptr;
    if (!box->isObjectBox) return IsLive(*box) ? CastTo({boxType, ObjectOf(*box)}, type) : nullptr;
    auto& held = static_cast<ObjectBox&>(*box);
    if (held.aheadSerial != 0) aheadRing.Fetch(held.aheadSerial);
    GuessNextBox(held);
    if (!IsLive(held)) return nullptr;
    if (held.isReadAheadDue) [[unlikely]]
        KeepReadAhead(held);
    return CastTo({boxType, held.object}, type);
}

[[gnu::flatten]] void* ReadObject(lua_State* L, int index, const TypeInfo& type) {
    void* object = TryObject(L, index, type);
    if (!object) RefuseObject(L, index, type);
    return object;
}

void* ReadObjectOrNil(lua_State* L, int index, const TypeInfo& type) {
    return lua_isnil(L, index) ? nullptr : ReadObject(L, index, type);
}

std::shared_ptr<void> ReadSharedOwner(lua_State* L, int index) {
    const Box* box = BoxAt(L, index);
    if (box && box->isObjectBox) {
        if (const auto& owner = static_cast<const ObjectBox*>(box)->owner) return owner;
    }
    throw ArgumentError(L, index, "a shared object");
}

void PushObject(lua_State* L, const ObjectView& view, const std::shared_ptr<void>* owner) {
    if ((view.counted && view.counted->IsDestroyed()) || (view.pooled && !view.pooled->IsInUse())) {
        return lua_pushnil(L);
    }
    Runtime& runtime = Runtime::Of(L);
    PushKnownObject(L, runtime, view.whole);
    auto* box = static_cast<ObjectBox*>(lua_touserdata(L, -1));
    if (!box || !StandsFor(*box, view)) {
        lua_pop(L, 1);
        // Allocating may run the collector, and that may drop the last other reference.
        Ref<RefCounted> counted = view.counted;
        TypedPointer target{view.type, view.object};
        if (view.dynamicType) target = MostDerived(target, view.whole, *view.dynamicType);
        ClassTables& tables = TablesOf(L, runtime, *target.type);
        const uint32_t typeNumber = NumberOf(*target.type);
        if (view.counted) {
            RequireFinalizer(L, tables);
            MakeRoom(runtime.collectedRefs, runtime.boxesWithRefs + 1);
        }
        box = new (PushUserdata(L, tables, sizeof(ObjectBox))) ObjectBox{};
        box->isObjectBox = true;
        box->typeNumber = typeNumber;
        box->object = target.object;
        box->counted = std::move(counted);
        box->pooled = view.pooled;
        box->generation = view.pooled ? view.pooled->GetGeneration() : 0;
        if (target.type->listReadAhead) {
            box->aheadSerial = aheadRing.TakeSerial();
            box->isReadAheadDue = true;
        }
        if (view.counted) {
            givenObjects.Add(view.counted);
            ++runtime.boxesWithRefs;
        }

        lua_rawgeti(L, LUA_REGISTRYINDEX, runtime.objects);
        lua_pushlightuserdata(L, view.whole);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    if (owner && !box->owner) {
        RequireFinalizer(L, TablesOf(L, runtime, box->Type()));
        MakeRoom(runtime.collectedOwners, runtime.boxesWithOwners + 1);
        box->owner = *owner;
        ++runtime.boxesWithOwners;
    }
}

bool MayScriptsHold(const RefCounted* object) {
    return givenObjects.MayHold(object);
}

void ForgetAddress(const void* address) {
    for (const Runtime* runtime : OpenRuntimes()) {
        lua_State* const L = runtime->L;
        PushKnownObject(L, *runtime, address);
        auto* box = static_cast<ObjectBox*>(lua_touserdata(L, -1));
        if (box && std::exchange(box->object, nullptr) && box->counted.GetEvenIfDestroyed()) {
            givenObjects.Remove(box->counted.GetEvenIfDestroyed());
        }
        lua_pop(L, 1);
    }
}

void* PushValue(lua_State* L, const TypeInfo& type, std::size_t size, std::size_t alignment, void (*destroy)(void*)) {
    const std::size_t head = sizeof(Box) + (destroy ? sizeof(Destructor) : 0);
    std::size_t room = size + (alignment > alignof(Box) ? alignment : 0);
    Runtime& runtime = Runtime::Of(L);
    ClassTables& tables = TablesOf(L, runtime, type);
    const uint32_t typeNumber = NumberOf(type);
    if (destroy) RequireFinalizer(L, tables);
    auto* box = static_cast<Box*>(PushUserdata(L, tables, head + room));
    void* value = reinterpret_cast<char*>(box) + head;
    std::align(alignment, size, value, room);
    new (box) Box{.valueOffset = static_cast<uint8_t>(static_cast<char*>(value) - reinterpret_cast<char*>(box)),
                  .typeNumber = typeNumber};
    if (destroy) DestructorOf(*box) = destroy;
    return value;
}

void ArmDestructor(lua_State* L) {
    static_cast<Box*>(lua_touserdata(L, -1))->hasDestructor = true;
}

int64_t ReadEnum(lua_State* L, int index, const TypeInfo& type) {
    return *static_cast<const int64_t*>(ReadObject(L, index, type));
}

void PushEnum(lua_State* L, const TypeInfo& type, int64_t value, const EnumInfo* names) {
    Runtime& runtime = Runtime::Of(L);
    ClassTables& tables = TablesOf(L, runtime, type);
    if (!tables.enumKey) AddEnumMethods(L, type, tables);
    tables.enumNames = names;
    const int key = KeyOfEnum(runtime, type, tables);

    lua_rawgeti(L, LUA_REGISTRYINDEX, runtime.enums);
    PushEnumId(L, type, key, value);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        new (PushValue(L, type, sizeof value, alignof(int64_t), nullptr)) int64_t(value);
        PushEnumId(L, type, key, value);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_replace(L, -2);
}

Type ReadType(lua_State* L, int index) {
    if (const TypeInfo* type = ClassOfTable(L, index)) return Type(*type);
    return Type(*static_cast<const TypeInfo*>(ReadObject(L, index, typeInfoOf<TypeInfo>)));
}

void PushType(lua_State* L, Type type) {
    Stack<const TypeInfo*>::Push(L, &type.Info());
}

int ObjectToString(lua_State* L) {
    const Box* box = BoxAt(L, 1);
    if (!box || !IsLive(*box)) {
        lua_pushliteral(L, "null");
    } else if (const EnumInfo* names = TablesOf(L, Runtime::Of(L), box->Type()).enumNames) {
        PushString(L, names->ToText(*static_cast<const int64_t*>(ObjectOf(*box))));
    } else {
        lua_pushfstring(L, "%s: %p", box->Type().Name().c_str(), ObjectOf(*box));
    }
    return 1;
}

}  // namespace skiff::lua::detail
