/*
 * Carries values between C++ and Lua through the state's stack, and keeps functions, tables and
 * objects alive by registry slots. Copies of a reference share one anchor, and the last to go
 * frees the slot. Each anchor also shares the runtime's link, whose null `L` marks a closed state,
 * so leftover references turn empty. Numbers, booleans and strings are held in C++ and need no
 * slot.
 */
#include "host/lua/reference.h"

#include "host/base/numeric.h"
#include "host/lua/runtime.h"

namespace skiff::lua {

struct Reference::Anchor {
    Anchor(lua_State* L, int index) : link(detail::Runtime::Of(L).link), identity(lua_topointer(L, index)) {
        // `luaL_ref` pops what it stores, so it is given a copy and the caller's stack stays as it
        // was.
        lua_pushvalue(L, index);
        slot = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Anchor() {
        // Closing the state took its registry along, so there is then no slot to free.
        if (link->L) luaL_unref(link->L, LUA_REGISTRYINDEX, slot);
    }

    std::shared_ptr<detail::Link> link;
    const void* identity;
    int slot;
};

Reference::Reference(lua_State* L, int index) {
    if (!lua_isnoneornil(L, index)) anchor = std::make_shared<Anchor>(L, index);
}

const void* Reference::Identity() const {
    return Thread() ? anchor->identity : nullptr;
}

lua_State* Reference::Thread() const {
    return anchor ? anchor->link->L : nullptr;
}

void Reference::Push(lua_State* L) const {
    lua_State* const own = Thread();
    // A coroutine's `L` differs from the main thread kept in the link, so it is matched through
    // its runtime. A slot number means nothing in another state's registry.
    if (own && (own == L || own == detail::Runtime::Of(L).L)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, anchor->slot);
    } else {
        lua_pushnil(L);
    }
}

Value Function::CallWith(std::initializer_list<Value> args) const {
    ProtectedCall call(*this);
    if (!call) return {};
    for (const Value& argument : args) argument.Push(call.L);
    return call.Run() ? Value(call.L, -1) : Value();
}

Value Table::Get(const Value& key) const {
    lua_State* const L = Thread();
    if (!L) return {};
    Push(L);
    key.Push(L);
    lua_rawget(L, -2);
    Value value(L, -1);
    // `lua_rawget` put the value in the key's place, so the value and the table are left to pop.
    lua_pop(L, 2);
    return value;
}

void Table::Set(const Value& key, const Value& value) const {
    lua_State* const L = Thread();
    // Lua raises an error for a nil or NaN key, and no protected call surrounds this one.
    // `AsNumber` gives 0 for other kinds, so they pass.
    if (!L || key.IsNil() || std::isnan(key.AsNumber())) return;
    Push(L);
    key.Push(L);
    value.Push(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int Table::Length() const {
    lua_State* const L = Thread();
    if (!L) return 0;
    Push(L);
    const int length = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    return length;
}

Value::Value(const Reference& value) {
    lua_State* const L = value.Thread();
    if (!L) return;
    value.Push(L);
    *this = Value(L, -1);
    lua_pop(L, 1);
}

Value::Value(lua_State* L, int index) {
    switch (const int type = lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: break;
        case LUA_TBOOLEAN: *this = Value(lua_toboolean(L, index) != 0); break;
        case LUA_TNUMBER: *this = Value(lua_tonumber(L, index)); break;
        // A string of digits stays a string: for "12", `AsNumber` gives 0.
        case LUA_TSTRING: *this = Value(detail::ReadString(L, index)); break;
        default:
            kind = type == LUA_TFUNCTION ? Kind::Function : type == LUA_TTABLE ? Kind::Table : Kind::Other;
            reference = Reference(L, index);
    }
}

int Value::AsInt() const {
    return ToInt32(AsNumber());
}

void Value::Push(lua_State* L) const {
    switch (kind) {
        case Kind::Boolean: return lua_pushboolean(L, AsBool());
        case Kind::Number: return lua_pushnumber(L, number);
        case Kind::String: return detail::PushString(L, text);
        // Nil comes here too: its reference is empty, which pushes nil.
        default: return reference.Push(L);
    }
}

}  // namespace skiff::lua
