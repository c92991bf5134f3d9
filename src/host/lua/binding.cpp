// Builds the tables of modules and classes.

#include "host/lua/binding.h"

#include "host/base/format.h"
#include "host/base/text.h"
#include "host/lua/runtime.h"

namespace skiff::lua {
namespace detail {
namespace {

using Kind = State::MemberInfo::Kind;

/// Its address is the key under which the metatable of a class's table has the class.
char classKey;

// Scripts may put metamethods on any table that they can see, so registration reads and writes raw.
void GetRaw(lua_State* L, int table, std::string_view key) {
    // Pushing the key moves a relative index by one, so -1 becomes -2. The same shift would spoil
    // a pseudo-index, so `table` must be a real stack position.
    PushString(L, key);
    lua_rawget(L, table < 0 ? table - 1 : table);
}

/// Pops the value.
void SetRaw(lua_State* L, int table, std::string_view key) {
    // `lua_rawset` wants the key below the value, hence the swap. A negative `table` is counted
    // with the value already on the stack: -2 is the slot right under it.
    PushString(L, key);
    lua_insert(L, -2);
    lua_rawset(L, table < 0 ? table - 1 : table);
}

void PushSlot(lua_State* L, int slot) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot);
}

/// Pushes the metatable of the table on top of the stack, giving it one if need be.
void PushMetatable(lua_State* L) {
    // Pushes nothing when there is no metatable, so both ways out leave exactly one more value.
    if (lua_getmetatable(L, -1)) return;
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -3);
}

/// Pushes the statics of the table on top of the stack. Until it has any, a class inherits without a call.
void PushStatics(lua_State* L) {
    PushMetatable(L);
    GetRaw(L, -1, kStaticsField);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // Both closures carry the statics table as their upvalue. They replace the plain `__index`
        // to the base that `Inherit` may have set.
        for (const auto& [name, function] : {luaL_Reg{"__index", IndexScope}, luaL_Reg{"__newindex", AssignScope}}) {
            lua_pushvalue(L, -1);
            lua_pushcclosure(L, function, 1);
            SetRaw(L, -3, name);
        }
        lua_pushvalue(L, -1);
        SetRaw(L, -3, kStaticsField);
    }
    // Drops the metatable from under the statics, so the caller gets one value.
    lua_replace(L, -2);
}

void PushModule(lua_State* L, std::string_view path) {
    // Pushed as an ordinary value, because `GetRaw` and `SetRaw` cannot take a pseudo-index.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (path.empty()) return;
    for (const std::string_view name : Split(path, '.')) {
        GetRaw(L, -1, name);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            SetRaw(L, -3, name);
        } else if (!lua_istable(L, -1)) {
            // Takes off the value in the way and the module reached so far, so the stack is as the
            // caller left it when the error is thrown.
            lua_pop(L, 2);
            throw Error(Format("create table {0} fail", name));
        }
        // The child takes its parent's place: for `A.B` only the table of `B` remains in the end.
        lua_replace(L, -2);
    }
}

/// Pushes the module that holds the path's last name, and gives that name.
std::string_view PushParentModule(lua_State* L, std::string_view path) {
    // For `A.B.C` this pushes `A.B` and gives `C`. Without a dot, `npos + 1` wraps to 0, so the
    // whole path is the name and the globals are its module. The result is a view into `path`.
    const std::size_t dot = path.rfind('.');
    PushModule(L, dot == std::string_view::npos ? "" : path.substr(0, dot));
    return path.substr(dot + 1);
}

void CopyEntries(lua_State* L, int from, int to) {
    // `from` and `to` must be absolute indices, since the stack grows in the loop. The key is
    // doubled because `lua_rawset` uses one up and `lua_next` needs the other to go on. An entry
    // already in `to` under the same key is overwritten.
    for (lua_pushnil(L); lua_next(L, from);) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, to);
    }
}

/// Puts a class's table at a path. What a module of that name held so far moves into it.
void PlaceClass(lua_State* L, std::string_view path, const ClassTables& tables) {
    const int top = lua_gettop(L);
    const int module = top + 1, earlier = top + 2, table = top + 3;
    const std::string_view name = PushParentModule(L, path);
    GetRaw(L, module, name);
    PushSlot(L, tables.table);
    // Placing a class a second time at its path finds its own table there, and then there is
    // nothing to move.
    if (lua_istable(L, earlier) && !lua_rawequal(L, earlier, table)) {
        CopyEntries(L, earlier, table);
        // The statics sit in the metatable, which the copy above does not reach. Openers of lazy
        // classes are kept there, so without this step a class nested in the former module would
        // no longer be found.
        if (luaL_getmetafield(L, earlier, kStaticsField)) {
            const int earlierStatics = lua_gettop(L);
            lua_pushvalue(L, table);
            PushStatics(L);
            CopyEntries(L, earlierStatics, lua_gettop(L));
            lua_settop(L, table);
        }
    }
    SetRaw(L, module, name);
    lua_settop(L, top);
}

void CreateTables(lua_State* L, const TypeInfo& type, ClassTables& tables) {
    lua_newtable(L);
    PushMetatable(L);
    // This mark in the metatable is how `ClassOfTable` tells a class's table from a plain module
    // and finds its type.
    lua_pushlightuserdata(L, &classKey);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(&type));
    lua_rawset(L, -3);
    lua_pop(L, 1);
    tables.table = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    tables.properties = luaL_ref(L, LUA_REGISTRYINDEX);
}

void Inherit(lua_State* L, int slot, int baseSlot) {
    PushSlot(L, slot);
    PushMetatable(L);
    PushSlot(L, baseSlot);
    SetRaw(L, -2, kBaseField);
    GetRaw(L, -1, kStaticsField);
    // Without statics, lookups go straight to the base's table. With them, `__index` already holds
    // the closure from `PushStatics` and must stay; the base is recorded in the metatable in both
    // cases.
    if (lua_isnil(L, -1)) {
        PushSlot(L, baseSlot);
        SetRaw(L, -3, "__index");
    }
    lua_pop(L, 3);
}

bool IsMetamethod(std::string_view name) {
    return name.starts_with("__");
}

std::string VisibleName(const Runtime& runtime, std::string_view name) {
    // Lua looks metamethods up by their exact names, so a renamed `__add` would never be called.
    return runtime.hooks.rename && !IsMetamethod(name) ? runtime.hooks.rename(name) : std::string(name);
}

int InvokeRaw(lua_State* L, const Overload& overload) {
    if (overload.selfType) ReadObject(L, 1, *overload.selfType);
    // `AddRaw` erased this pointer's type; it has to be cast back to that same type before the
    // call.
    return reinterpret_cast<lua_CFunction>(overload.function)(L);
}

/// What a script gets for an event. It holds the owner's Lua value, so it dies with the owner.
struct EventProxy {
    Reference owner;
    const TypeInfo* ownerType;
    const EventAccess* access;
};

EventBase& EventAt(lua_State* L, int ownerIndex, const TypeInfo* ownerType, const EventAccess& access) {
    // A static event has no owner, so `locate` gets null and the stack is not read.
    return access.locate(ownerType ? ReadObject(L, ownerIndex, *ownerType) : nullptr);
}

void ChangeListeners(lua_State* L, int listener, EventBase& event, const EventAccess& access, EventUse use) {
    if (use == EventUse::Set && lua_isnil(L, listener)) return event.Clear();
    // `obj.event = obj.event + f` assigns what the addition gave back, which has made its change already.
    if (use == EventUse::Set && TryRead<EventProxy>(L, listener)) return;
    // Read before `Clear`, so that if reading the listener throws, the earlier listeners are still
    // in place.
    const ListenerKey key = Read<ListenerKey>(L, listener);
    if (use == EventUse::Set) event.Clear();
    if (use == EventUse::Remove) {
        event.Remove(key);
    } else {
        access.add(event, key, Function(L, listener));
    }
}

template <EventUse Use>
int InvokeEventRow(lua_State* L, const Overload& overload) {
    const auto& access = *static_cast<const EventAccess*>(overload.context);
    // With an owner the arguments are owner and listener; for a static event the listener comes
    // first.
    ChangeListeners(L, overload.selfType ? 2 : 1, EventAt(L, 1, overload.selfType, access), access, Use);
    return 0;
}

int GetEventProxy(lua_State* L, const Overload& overload) {
    const auto* access = static_cast<const EventAccess*>(overload.context);
    // The result is dropped, since the proxy keeps no pointer to the event and locates it again at
    // each use.
    EventAt(L, 1, overload.selfType, *access);
    Push(L, EventProxy{overload.selfType ? Reference(L, 1) : Reference(), overload.selfType, access});
    return 1;
}

int WriteBackEventProxy(lua_State* L, const Overload& overload) {
    // Accepts what `obj.event + f` gave back, whose change is already made, so there is nothing to
    // do. A bare `obj.event = f` ends in the error.
    if (!TryRead<EventProxy>(L, overload.selfType ? 2 : 1))
        throw Error("an event takes listeners only through + and -, not by assignment");
    return 0;
}

int AddAndGiveEventProxy(lua_State* L, const Overload& overload) {
    InvokeEventRow<EventUse::Add>(L, overload);
    return GetEventProxy(L, overload);
}

/// Puts the owner in the proxy's place, so that a dead owner is reported as the first argument.
template <EventUse Use>
int UseEventProxy(lua_State* L) {
    // Copied out, because its stack slot is about to be given to the owner.
    const EventProxy proxy = Read<EventProxy>(L, 1);
    // `RemoveAllListeners` takes no listener. The nil put second leads `ChangeListeners` to its
    // clearing branch, whatever extra arguments the script passed.
    if (Use == EventUse::Set) {
        lua_settop(L, 1);
        lua_pushnil(L);
    }
    proxy.owner.Push(L);
    lua_replace(L, 1);
    ChangeListeners(L, 2, EventAt(L, 1, proxy.ownerType, *proxy.access), *proxy.access, Use);
    return 0;
}

/// `event + f` and `event - f`, for scripts that write `obj.event = obj.event + f`: the change is made at once, and
/// the event given back.
template <EventUse Use>
int CombineEventProxy(lua_State* L) {
    // `UseEventProxy` overwrites the first slot, so the proxy is kept here and pushed anew as the
    // result.
    const EventProxy proxy = Read<EventProxy>(L, 1);
    lua_settop(L, 2);
    UseEventProxy<Use>(L);
    Push(L, proxy);
    return 1;
}

int EnumFromInt(lua_State* L) {
    const auto& type = *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    const EnumInfo& names = *TablesOf(L, Runtime::Of(L), type).enumNames;
    const auto value = Read<int64_t>(L, 1);
    // A flags enum takes any integer, since a combination such as 3 from 1 and 2 need not have a
    // name. Other enums accept named values alone.
    if (!names.IsFlags() && names.FindName(value).empty()) {
        throw Error(Format("{0} is not a value of {1}", value, type.Name()));
    }
    PushEnum(L, type, value, &names);
    return 1;
}

int OpenLazyClass(lua_State* L) {
    const auto& type = *static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    // `TablesOf` runs the pending bind on the first opening; later calls find it done and just
    // fetch the table.
    PushSlot(L, TablesOf(L, Runtime::Of(L), type).table);
    return 1;
}

int TypeOfValue(lua_State* L) {
    // Takes a class's own table first, then an instance, so both `typeof(C)` and `typeof(object)`
    // work.
    const TypeInfo* type = ClassOfTable(L, 1);
    if (!type) type = ClassOfObject(L, 1);
    if (!type) throw ArgumentError(L, 1, "class");
    PushType(L, Type(*type));
    return 1;
}

int IsNull(lua_State* L) {
    // True for a missing argument and for nil, and also for an object whose Lua value remains
    // though the object is dead.
    lua_pushboolean(L, lua_isnoneornil(L, 1) || IsDeadObject(L, 1));
    return 1;
}

void SettleOnlyForm(Member& member) {
    // `direct` is filled for a single form without defaults. A second overload or a default
    // empties it again, so this has to run after each change to the forms.
    const bool isPlain = member.forms.size() == 1 && member.forms.front().defaults.empty();
    member.direct = isPlain ? member.forms.front().overload : Overload{};
}

}  // namespace

std::string Member::FullName() const {
    // Joined by hand, since the formatter's parse of a pattern costs more than the join itself.
    std::string fullName = scope->qualifiedName;
    if (!fullName.empty()) fullName += '.';
    // `registeredName` is set when the rename hook changed the name, so the result shows the name
    // as it was registered.
    fullName += registeredName.empty() ? name : registeredName;
    return fullName;
}

void MakeInstanceMetatable(lua_State* L, ClassTables& tables) {
    lua_newtable(L);
    SetInstanceMetamethods(L, tables);
    tables.instanceMetatable = luaL_ref(L, LUA_REGISTRYINDEX);
}

ClassTables& TablesOf(lua_State* L, Runtime& runtime, const TypeInfo& type) {
    // A small cache indexed by the type's address. Dividing by the alignment drops low bits that
    // are the same for each type and would leave slots unused. Two types may share a slot; the
    // later one then takes it over.
    Runtime::RecentClass& recent =
        runtime.recentClasses[reinterpret_cast<uintptr_t>(&type) / alignof(TypeInfo) % runtime.recentClasses.size()];
    // A class with a pending bind must not take this shortcut, or the bind would not run.
    if (recent.type == &type && !recent.tables->lazyBind) return *recent.tables;
    ClassTables& tables = runtime.classes[&type];
    if (tables.table == LUA_NOREF) CreateTables(L, type, tables);
    if (type.base && !tables.isLinkedToBase) {
        // Set before the base is visited, so that coming back to this type from the base's bind
        // does not link it twice.
        tables.isLinkedToBase = true;
        // The base is linked and bound in turn, so the whole chain is ready before this class
        // inherits from it.
        const ClassTables& base = TablesOf(L, runtime, *type.base);
        Inherit(L, tables.table, base.table);
        Inherit(L, tables.properties, base.properties);
    }
    // Cleared before the call: the bind's own `Registrar` asks for these tables again and would
    // otherwise start the bind over without end.
    if (tables.lazyBind) std::exchange(tables.lazyBind, nullptr)(runtime.state);
    // The map's entries stay where they are as it grows.
    recent = {&type, &tables};
    return tables;
}

const TypeInfo* ClassOfTable(lua_State* L, int index) {
    // Neither failing test leaves anything on the stack, so the early return needs no clean-up.
    if (!lua_istable(L, index) || !lua_getmetatable(L, index)) return nullptr;
    lua_pushlightuserdata(L, &classKey);
    lua_rawget(L, -2);
    // A metatable without the mark gives nil here, and so a null type: the table is no class.
    const void* type = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 2);
    return static_cast<const TypeInfo*>(type);
}

Registrar::Registrar(State& state, std::string_view path)
    : L(state.Raw()), runtime(Runtime::Of(L)), path(path), qualifiedName(path), firstMember(runtime.members.size()) {
    PushModule(L, path);
    table = Reference(L, -1);
    lua_pop(L, 1);
}

Registrar::Registrar(State& state, std::string_view path, TypeInfo& type, const Derivation& derivation)
    : L(state.Raw()), runtime(Runtime::Of(L)), type(&type), path(path), qualifiedName(path) {
    // Comes before `TablesOf`, which reads the type's base to link the tables.
    Declare(type, path, derivation);
    const ClassTables& tables = TablesOf(L, runtime, type);
    // Counted after `TablesOf`, where a lazy base may have registered members of its own, so that
    // `MemberNamed` searches from this class's first member.
    firstMember = runtime.members.size();
    PlaceClass(L, path, tables);
    PushSlot(L, tables.table);
    table = Reference(L, -1);
    lua_pop(L, 1);
}

Member& Registrar::MemberNamed(std::string_view name, Kind kind) {
    std::string visibleName = VisibleName(runtime, name);
    const bool isCallable = kind == Kind::Function || kind == Kind::Method;
    // Gathers overloads: registering `Foo` twice as a method gives one member with two forms,
    // published once. Properties have no forms, so a function never joins one; it gets a new
    // member that takes over the name.
    for (std::size_t i = firstMember; isCallable && i < runtime.members.size(); ++i) {
        Member& member = runtime.members[i];
        if (member.name == visibleName && member.scope->path == path && !member.forms.empty()) return member;
    }
    // A start names thousands of members, and most of a class's share its names.
    if (!scope || scope->qualifiedName != qualifiedName)
        scope = &runtime.memberScopes.emplace_back(path, qualifiedName);
    // `Publish` gives Lua this member's address and `lastMember` keeps it, so members must not
    // move as the container grows.
    Member& member = runtime.members.emplace_back();
    member.kind = kind;
    member.owner = kind == Kind::Method || kind == Kind::Property ? type : nullptr;
    member.scope = scope;
    if (visibleName != name) member.registeredName = name;
    member.name = std::move(visibleName);
    Publish(member);
    return member;
}

void Registrar::Publish(Member& member) {
    const std::string& name = member.name;
    const Kind kind = member.kind;
    const int top = lua_gettop(L);
    const auto setOrClear = [&](bool isSet) {
        isSet ? lua_pushlightuserdata(L, &member) : lua_pushnil(L);
        SetRaw(L, -2, name);
    };

    // Lua looks for metamethods in an instance's metatable, not in the class's table, so those of
    // a class go there.
    if (type && IsMetamethod(name)) {
        PushInstanceMetatable(L, TablesOf(L, runtime, *type));
    } else {
        table.Push(L);
    }
    // A property writes nil here, which removes a function published earlier under the same name.
    // Left in place, the function would be found first and hide the property.
    kind == Kind::Function || kind == Kind::Method ? PushMemberFunction(L, member) : lua_pushnil(L);
    SetRaw(L, -2, name);
    if (kind == Kind::StaticProperty) {
        PushStatics(L);
        setOrClear(true);
    } else if (type) {
        PushSlot(L, TablesOf(L, runtime, *type).properties);
        // A function or method clears a property of that name on the class, so that the latest
        // registration wins.
        setOrClear(kind == Kind::Property);
    }
    lua_settop(L, top);
}

void Registrar::AddFunction(std::string_view name, Overload overload, bool takesSelf) {
    overload.selfType = takesSelf ? type : nullptr;
    lastMember = &MemberNamed(name, takesSelf ? Kind::Method : Kind::Function);
    lastMember->forms.push_back({overload});
    SettleOnlyForm(*lastMember);
}

void Registrar::AddRaw(std::string_view name, lua_CFunction function, bool takesSelf) {
    AddFunction(name, {InvokeRaw, reinterpret_cast<ErasedFunction>(function)}, takesSelf);
}

void Registrar::AddProperty(std::string_view name, Overload getter, Overload setter, bool takesSelf) {
    getter.selfType = setter.selfType = takesSelf ? type : nullptr;
    Member& member = MemberNamed(name, takesSelf ? Kind::Property : Kind::StaticProperty);
    // Getter and setter are kept outside `forms`, whose emptiness tells `MemberNamed` that this is
    // not a function.
    member.direct = getter;
    member.setter = setter;
}

void Registrar::AddEvent(std::string_view name, const EventAccess& access, EventUse use, bool takesSelf) {
    // The row keeps the address of `access`, which must therefore outlive the registered member.
    const auto row = [&](auto invoke) { return Overload{.invoke = invoke, .context = &access}; };
    switch (use) {
        case EventUse::Add: return AddFunction(name, row(InvokeEventRow<EventUse::Add>), takesSelf);
        case EventUse::AddAndGive: return AddFunction(name, row(AddAndGiveEventProxy), takesSelf);
        case EventUse::Set: return AddFunction(name, row(InvokeEventRow<EventUse::Set>), takesSelf);
        case EventUse::Remove: return AddFunction(name, row(InvokeEventRow<EventUse::Remove>), takesSelf);
        case EventUse::Property:
            return AddProperty(name, row(GetEventProxy), row(InvokeEventRow<EventUse::Set>), takesSelf);
        case EventUse::AddRemoveProperty:
            return AddProperty(name, row(GetEventProxy), row(WriteBackEventProxy), takesSelf);
    }
}

void Registrar::AddConstant(std::string_view name) {
    // Expects the constant on top of the stack and takes it off; the insert brings the table below
    // it, where `SetRaw` needs it.
    table.Push(L);
    lua_insert(L, -2);
    SetRaw(L, -2, VisibleName(runtime, name));
    lua_pop(L, 1);
}

void Registrar::AddDefaults(int count) {
    // Concerns the overload added last, so defaults have to follow their function directly.
    if (!lastMember || count > lastMember->forms.back().overload.parameterCount) {
        throw std::logic_error("more defaults than parameters in " + path);
    }
    // Reads the values in the order they were pushed: for two defaults, index -2 and then -1. They
    // stay on the stack until the pop below.
    for (int index = -count; index < 0; ++index) lastMember->forms.back().defaults.emplace_back(L, index);
    lua_pop(L, count);
    SettleOnlyForm(*lastMember);
}

void Registrar::SetQualifiedName(std::string_view name) {
    // Changes the names that `FullName` gives to members added from here on; the path that
    // overloads are matched by stays the same.
    qualifiedName = name;
}

void RegisterEnum(State& state, std::string_view path, TypeInfo& type, const EnumInfo& names) {
    lua_State* const L = state.Raw();
    Runtime& runtime = Runtime::Of(L);
    Declare(type, path, {});
    ClassTables& tables = TablesOf(L, runtime, type);
    // Kept as a pointer that `EnumFromInt` follows at each call, so `names` must live as long as
    // the runtime is used.
    tables.enumNames = &names;
    PlaceClass(L, path, tables);

    PushSlot(L, tables.table);
    for (const auto& [name, value] : names.GetEntries()) {
        PushEnum(L, type, value, &names);
        SetRaw(L, -2, VisibleName(runtime, name));
    }
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, Guarded<EnumFromInt>, 1);
    SetRaw(L, -2, "FromInt");
    lua_pop(L, 1);
}

void RegisterLazy(State& state, std::string_view path, TypeInfo& type, const Derivation& derivation,
                  void (*bind)(State&)) {
    lua_State* const L = state.Raw();
    Declare(type, path, derivation);
    // Only noted here. The class's tables are made and the bind run when `TablesOf` is first asked
    // for the type.
    Runtime::Of(L).classes[&type].lazyBind = bind;

    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, &type);
    lua_pushcclosure(L, Guarded<OpenLazyClass>, 1);
    PushModule(L, "package.preload");
    lua_pushvalue(L, top + 1);
    // `require` looks in `package.preload`, so requiring the path opens the class too.
    SetRaw(L, -2, path);
    const std::string_view name = PushParentModule(L, path);
    // The opener goes into the statics and the module's own field stays nil, because Lua consults
    // `__index` for absent fields alone. Once `PlaceClass` fills the field, reading the class no
    // longer passes through the metatable.
    PushStatics(L);
    lua_pushvalue(L, top + 1);
    SetRaw(L, -2, name);
    lua_settop(L, top);
}

void BindBuiltins(State& state) {
    // The empty path stands for the globals, so scripts call both functions without a module.
    Library(state, "").RawFunction("typeof", TypeOfValue).RawFunction("IsNull", IsNull);
    Class<TypeInfo>(state, "System.Type").Property<&TypeInfo::Name>("FullName").Method<&TypeInfo::Name>("__tostring");
    Class<EventProxy>(state, "OrvelEngine.Events.Event")
        .RawMethod("AddListener", UseEventProxy<EventUse::Add>)
        .RawMethod("RemoveListener", UseEventProxy<EventUse::Remove>)
        .RawMethod("RemoveAllListeners", UseEventProxy<EventUse::Set>)
        .RawMethod("__add", CombineEventProxy<EventUse::Add>)
        .RawMethod("__sub", CombineEventProxy<EventUse::Remove>);
}

}  // namespace detail

void NameOnlyClass(State& state, std::string_view path) {
    lua_State* const L = state.Raw();
    detail::PushModule(L, path);
    // A class already at the path is kept. Otherwise the plain table found or just made there is
    // replaced by the class's table, and `PlaceClass` moves its entries over.
    const bool isTaken = detail::ClassOfTable(L, -1);
    lua_pop(L, 1);
    if (isTaken) return;
    TypeInfo& type = detail::NameOnlyType(path);
    detail::Declare(type, path, {});
    detail::PlaceClass(L, path, detail::TablesOf(L, detail::Runtime::Of(L), type));
}

void Delegates(State& state, std::string_view module, std::initializer_list<std::string_view> names) {
    lua_State* const L = state.Raw();
    detail::PushModule(L, module);
    for (const std::string_view name : names) {
        // Each name gets the prelude's `Delegate` function pushed anew, since `SetRaw` takes it
        // off the stack.
        detail::PushPreludeFunction(L, "Delegate");
        detail::SetRaw(L, -2, detail::VisibleName(detail::Runtime::Of(L), name));
    }
    lua_pop(L, 1);
}

}  // namespace skiff::lua
