#pragma once

// The insides of a state, shared by the source files of this folder.

#include <array>
#include <deque>
#include <unordered_map>

#include "host/lua/binding.h"
#include "host/lua/guarded.h"

namespace skiff::lua {
namespace detail {

/// The names that members registered together share.
struct MemberScope {
    /// The table's path, as scripts reach it.
    std::string path;
    /// What messages call the table.
    std::string qualifiedName;
};

struct Member {
    using Kind = State::MemberInfo::Kind;
    struct Form {
        Overload overload;
        std::vector<Reference> defaults;
    };

    /// A property's getter. A function's form while it has only one and that one has no defaults, as most have: a
    /// call then needs no other field; empty otherwise.
    Overload direct;
    /// A property's setter; empty where it is read-only.
    Overload setter;
    /// A function's forms.
    std::vector<Form> forms;
    Kind kind = Kind::Function;
    /// The class of the object, for methods and properties.
    const TypeInfo* owner = nullptr;
    const MemberScope* scope = nullptr;
    /// As scripts see it.
    std::string name;
    /// As it was registered, where scripts see it by another name; else empty.
    std::string registeredName;

    const Overload& Getter() const { return direct; }
    /// For messages: the table's name and the member's own.
    std::string FullName() const;
    State::MemberInfo Info() const { return {scope->path, name, kind, owner}; }
};

/// The registry slots of one class's tables.
struct ClassTables {
    /// What scripts see: methods and static members. It inherits from its base's.
    int table = LUA_NOREF;
    /// Property name to `Member`. It inherits likewise.
    int properties = LUA_NOREF;
    int instanceMetatable = LUA_NOREF;
    bool hasFinalizer = false;
    bool isLinkedToBase = false;
    /// Registers the class on first use.
    void (*lazyBind)(State&) = nullptr;

    const EnumInfo* enumNames = nullptr;
    std::optional<int> enumKey;
};

/// What references hold on to in place of the state; `L` is null once that is closed.
struct Link {
    lua_State* L;
};

struct Runtime {
    static Runtime& Of(lua_State* L);

    State& state;
    State::Hooks hooks;
    lua_State* L = nullptr;
    /// What the state's allocator was given, which its coroutines share with it.
    const void* memory = nullptr;
    std::shared_ptr<Link> link;

    std::unordered_map<const TypeInfo*, ClassTables> classes;
    /// The classes last looked up, by where their type lies, so that pushing a value seldom hashes.
    struct RecentClass {
        const TypeInfo* type = nullptr;
        ClassTables* tables = nullptr;
    };
    std::array<RecentClass, 64> recentClasses{};
    std::deque<Member> members;
    std::deque<MemberScope> memberScopes;

    // Registry slots.
    int objects = LUA_NOREF;  // address to userdata, weak
    int enums = LUA_NOREF;    // id to userdata
    int errorHandler = LUA_NOREF;
    int prelude = LUA_NOREF;  // the table that the prelude returns

    bool isCollectionDelayed = true;
    std::vector<Ref<RefCounted>> collectedRefs;
    std::vector<std::shared_ptr<void>> collectedOwners;
    /// The userdata not yet finalized that hold each kind. The lists above always have room for all of them, so
    /// that a finalizer, which runs inside whatever allocation of Lua's set the collector off, never allocates.
    std::size_t boxesWithRefs = 0;
    std::size_t boxesWithOwners = 0;

    std::string traceback;
    int callDepth = 0;
};

/// The states that are open.
std::vector<Runtime*>& OpenRuntimes();

/// The class's tables, made empty on first use.
ClassTables& TablesOf(lua_State* L, Runtime& runtime, const TypeInfo& type);
/// The class that a table stands for, or null.
const TypeInfo* ClassOfTable(lua_State* L, int index);
/// The class of a bound object, dead or alive, or null for any other value.
const TypeInfo* ClassOfObject(lua_State* L, int index);
bool IsDeadObject(lua_State* L, int index);
/// Gives a new instance metatable its `__index`, `__newindex` and `__tostring`.
void SetInstanceMetamethods(lua_State* L, const ClassTables& tables);
/// The metatable of the class's instances is made when the class's first instance or metamethod needs it: a start
/// registers hundreds of classes that a play never makes an instance of, and each metatable's accessors are compiled
/// for their class alone.
[[gnu::noinline]] void MakeInstanceMetatable(lua_State* L, ClassTables& tables);
inline void PushInstanceMetatable(lua_State* L, ClassTables& tables) {
    if (tables.instanceMetatable == LUA_NOREF) [[unlikely]]
        MakeInstanceMetatable(L, tables);
    lua_rawgeti(L, LUA_REGISTRYINDEX, tables.instanceMetatable);
}
int ObjectToString(lua_State* L);

/// Pushes a function that calls the member, which must outlive the state.
void PushMemberFunction(lua_State* L, const Member& member);
/// The `__index` and `__newindex` of a table that has static properties or lazy classes.
int IndexScope(lua_State* L);
int AssignScope(lua_State* L);
// Fields of such a table's metatable.
constexpr const char* kStaticsField = "statics";
constexpr const char* kBaseField = "base";

/// Pushes one of the functions that the prelude returns.
void PushPreludeFunction(lua_State* L, const char* name);
extern const std::string_view kPrelude;
/// Registers what every state has: `typeof`, `IsNull`, and the classes of types and events.
void BindBuiltins(State& state);

/// Calls the function below `arguments` values. On success it leaves `results` values, on failure none.
std::optional<Failure> CallProtected(lua_State* L, int arguments, int results);

}  // namespace detail
}  // namespace skiff::lua
