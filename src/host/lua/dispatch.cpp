// What runs when a script calls a member or touches a property.

#include <cmath>

#include "host/base/format.h"
#include "host/lua/runtime.h"

namespace skiff::lua::detail {
namespace {

/// LuaJIT's type number for its 64-bit integers, which its headers do not name.
constexpr int kCdataType = 10;

using Kind = State::MemberInfo::Kind;

/// An exact fit is preferred to one that truncates a number or turns it into a string.
enum class Fit { Exact, Converting };

// Absent and nil arguments are settled before the kind is looked at: only Optional accepts a
// missing one, while nil is refused only by Required.
bool Matches(lua_State* L, int index, const Expect& expect, Fit fit) {
    const int type = lua_type(L, index);
    if (type == LUA_TNONE) return expect.presence == Expect::Optional;
    if (type == LUA_TNIL) return expect.presence != Expect::Required;
    switch (expect.kind) {
        case Expect::Any: return true;
        case Expect::Boolean: return type == LUA_TBOOLEAN;
        case Expect::Integer:
            if (type != LUA_TNUMBER) return type == kCdataType;
            // In the Exact pass 2.0 fits an integer parameter and 2.5 does not; the Converting
            // pass lets 2.5 through as well.
            return fit == Fit::Converting || std::trunc(lua_tonumber(L, index)) == lua_tonumber(L, index);
        case Expect::Number: return type == LUA_TNUMBER;
        // The raw type is compared because lua_isstring is true for numbers too, which would hide
        // the difference between the two passes.
        case Expect::String: return type == LUA_TSTRING || (fit == Fit::Converting && type == LUA_TNUMBER);
        case Expect::Function: return type == LUA_TFUNCTION;
        case Expect::Table: return type == LUA_TTABLE;
        case Expect::Object: return TryObject(L, index, *expect.type);
        case Expect::Class: return ClassOfTable(L, index) || TryObject(L, index, typeInfoOf<TypeInfo>);
    }
    return false;
}

// The 1-based index of the first parameter with a default. With 3 parameters and 1 default it is
// 3; with no defaults it is 4, past the last parameter, so none counts as defaulted.
int FirstDefaulted(const Member::Form& form) {
    return form.overload.parameterCount - static_cast<int>(form.defaults.size()) + 1;
}

bool Accepts(lua_State* L, const Member::Form& form, Fit fit) {
    const Overload& overload = form.overload;
    // A form without parameter descriptions fits any call, so forms listed after it are not
    // reached in the same pass.
    if (!overload.parameters) return true;
    if (lua_gettop(L) > overload.parameterCount) return false;
    for (int index = 1; index <= overload.parameterCount; ++index) {
        const bool usesDefault = index >= FirstDefaulted(form) && lua_isnoneornil(L, index);
        if (!usesDefault && !Matches(L, index, overload.parameters[index - 1], fit)) return false;
    }
    return true;
}

// All forms are tried for an exact fit before any is tried with conversion, and within a pass the
// first in the list wins. Given forms taking an integer and a number, 2.5 picks the number form
// even if the integer one comes first. Given an integer and a string form, 2.5 fits neither
// exactly, so the earlier of the two takes it on the second pass.
[[gnu::noinline]] const Member::Form& ChooseForm(lua_State* L, const Member& member) {
    for (const Fit fit : {Fit::Exact, Fit::Converting}) {
        for (const Member::Form& form : member.forms) {
            if (Accepts(L, form, fit)) return form;
        }
    }
    const std::string fullName = member.FullName();
    const bool isConstructor = fullName.ends_with(".New");
    throw Error((isConstructor ? "invalid arguments to ctor method: " : "invalid arguments to method: ") + fullName);
}

[[gnu::noinline]] void FillDefaults(lua_State* L, const Member::Form& form) {
    int index = FirstDefaulted(form);
    // Nils pad the skipped optional parameters so that each default lands on its own index. With 3
    // parameters, 1 default and 1 argument given, index 2 gets nil and the default goes to index
    // 3.
    for (int gap = lua_gettop(L) + 1; gap < index; ++gap) {
        // Reading will complain of the argument that is missing.
        if (form.overload.parameters[gap - 1].presence != Expect::Optional) return;
        lua_pushnil(L);
    }
    for (const Reference& value : form.defaults) {
        if (lua_isnoneornil(L, index)) {
            value.Push(L);
            // For a missing argument the pushed value is already at its index. For an explicit nil
            // it sits above, and lua_replace moves it down into the slot.
            if (lua_gettop(L) > index) lua_replace(L, index);
        }
        ++index;
    }
}

// What few calls need is kept out of line, so that the plain call stays short.
int CallMember(lua_State* L) {
    // The closure holds only a bare pointer, so the Member must stay at its address for as long as
    // a script can call the function.
    const auto& member = *static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        // This path skips both the choice of a form and the filling of defaults.
        if (member.direct.invoke) return member.direct.invoke(L, member.direct);
        const Member::Form& form = member.forms.size() == 1 ? member.forms.front() : ChooseForm(L, member);
        if (!form.defaults.empty()) FillDefaults(L, form);
        return form.overload.invoke(L, form.overload);
    } catch (const std::exception&) {
        PushCurrentException(L, &member);
    }
    // lua_error does not return, so it is called once the handler has ended and the exception
    // object has been released. The message is already on the stack by then.
    return lua_error(L);
}

[[gnu::noinline]] int RaiseReadOnly(lua_State* L, const Member& member) {
    {
        // Gone before the error leaves this frame.
        const std::string fullName = member.FullName();
        luaL_where(L, 1);
        lua_pushfstring(L, "%s is read-only", fullName.c_str());
    }
    lua_concat(L, 2);
    return lua_error(L);
}

// Inside the property functions, so that a property costs one call of ours before its own.
[[gnu::always_inline]] inline int CallAccessor(lua_State* L, const Member& member, const Overload& accessor) {
    // An empty Overload stands for a missing accessor; ReadOnlyField, for one, passes `{}` as its
    // setter.
    if (!accessor.invoke) return RaiseReadOnly(L, member);
    try {
        return accessor.invoke(L, accessor);
    } catch (const std::exception&) {
        PushCurrentException(L, &member);
    }
    return lua_error(L);
}

/// Pushes what a table has under the key at index 2, and gives it if it is a property.
const Member* PushProperty(lua_State* L, int table) {
    lua_pushvalue(L, 2);
    lua_gettable(L, table);
    // The result is null for nil or a function, but the value stays on top of the stack, where
    // IndexScope goes on to examine it.
    return static_cast<const Member*>(lua_touserdata(L, -1));
}

// (object, property)
int GetProperty(lua_State* L) {
    const auto& property = *static_cast<const Member*>(lua_touserdata(L, 2));
    return CallAccessor(L, property, property.Getter());
}

// (object, value, key, property)
int SetProperty(lua_State* L) {
    // The object and value come first, so the setter finds them at 1 and 2 as in an ordinary
    // method call; the key serves only the error below.
    const auto* property = static_cast<const Member*>(lua_touserdata(L, 4));
    if (property) return CallAccessor(L, *property, property->setter);
    const TypeInfo* type = ClassOfObject(L, 1);
    return luaL_error(L, "%s has no property '%s'", type ? type->Name().c_str() : "?", lua_tostring(L, 3));
}

// The upvalues are the object and the overload.
int CallWithSelf(lua_State* L) {
    const auto& overload = *static_cast<const Overload*>(lua_touserdata(L, lua_upvalueindex(2)));
    lua_pushvalue(L, lua_upvalueindex(1));
    // Moves the object below the arguments: a call with (5) reaches the overload as (object, 5).
    lua_insert(L, 1);
    return overload.invoke(L, overload);
}

std::string DescribeBadArgument(const ArgumentError& error, const Member* member) {
    const std::string name = member ? member->FullName() : "?";
    const Kind kind = member ? member->kind : Kind::Function;
    // Worded like Lua's own error for indexing nil, since the object itself is what failed, not
    // the value being assigned.
    if (kind == Kind::Property && error.index == 1 && error.isDeadObject) {
        return Format("attempt to index {0} on a nil value", member->name);
    }
    if (kind == Kind::Property || kind == Kind::StaticProperty) {
        return Format("bad value for '{0}' ({1})", name, error.what());
    }
    // A negative index marks an element inside an array argument, which has no argument number to
    // report.
    if (error.index < 0) return Format("bad array element in a call of '{0}' ({1})", name, error.what());
    if (!member) return Format("bad argument #{0} ({1})", error.index, error.what());
    return Format("bad argument #{0} to '{1}' ({2})", error.index, name, error.what());
}

std::string DescribeCurrentException(lua_State* L, const Member* member) {
    try {
        // Rethrows the exception being handled in order to sort it by type, so this may only run
        // inside a catch block.
        throw;
    } catch (const ArgumentError& error) {
        return DescribeBadArgument(error, member);
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& exception) {
        const auto& wantsDetail = Runtime::Of(L).hooks.wantsExceptionDetail;
        // Without a hook the detail is included; a hook has to return false to leave it out.
        if (!member || (wantsDetail && !wantsDetail())) return exception.what();
        return Format("{0} ({1} in {2})", exception.what(), ReadableName(typeid(exception)), member->FullName());
    }
}

}  // namespace

void PushCurrentException(lua_State* L, const Member* member) {
    const std::string message = DescribeCurrentException(L, member);
    luaL_where(L, 1);
    PushString(L, message);
    lua_concat(L, 2);
}

void PushMemberFunction(lua_State* L, const Member& member) {
    lua_pushlightuserdata(L, const_cast<Member*>(&member));
    lua_pushcclosure(L, CallMember, 1);
}

// Expects the object on top of the stack and replaces it with the closure. The overload is copied
// into memory that Lua owns, so the caller's may go away; the userdata gets no metatable, so no
// destructor runs for the copy.
void CloseOverSelf(lua_State* L, Overload overload, const TypeInfo& selfType) {
    overload.selfType = &selfType;
    new (lua_newuserdata(L, sizeof overload)) Overload(overload);
    lua_pushcclosure(L, Guarded<CallWithSelf>, 2);
}

void SetInstanceMetamethods(lua_State* L, const ClassTables& tables) {
    PushPreludeFunction(L, "NewAccessors");
    lua_rawgeti(L, LUA_REGISTRYINDEX, tables.table);
    lua_rawgeti(L, LUA_REGISTRYINDEX, tables.properties);
    lua_pushcfunction(L, GetProperty);
    lua_pushcfunction(L, SetProperty);
    lua_call(L, 4, 2);
    // NewAccessors returns the `__index` function first and the `__newindex` function second. The
    // second is on top and is stored first, with the metatable at -3 and then at -2.
    lua_setfield(L, -3, "__newindex");
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, ObjectToString);
    lua_setfield(L, -2, "__tostring");
    // With this field set, getmetatable gives a script false, and setmetatable on the object
    // raises an error.
    lua_pushboolean(L, false);
    lua_setfield(L, -2, "__metatable");
}

// The upvalue of these two is the table's statics: name to property, or to the function that gives a lazy class.
int IndexScope(lua_State* L) {
    if (const Member* property = PushProperty(L, lua_upvalueindex(1))) {
        // A static getter has no object, so the table and key are cleared away and it sees no
        // arguments.
        lua_settop(L, 0);
        return CallAccessor(L, *property, property->Getter());
    }
    if (lua_isfunction(L, -1)) {
        lua_call(L, 0, 1);
    } else if (luaL_getmetafield(L, 1, kBaseField)) {
        // lua_gettable honours the base table's own metamethods, so the search can go on up from
        // there. If there is no base, luaL_getmetafield pushes nothing and the nil from the first
        // lookup is returned.
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
    }
    return 1;
}

int AssignScope(lua_State* L) {
    const Member* property = PushProperty(L, lua_upvalueindex(1));
    lua_settop(L, 3);
    if (!property) {
        luaL_checktype(L, 1, LUA_TTABLE);
        // A raw set stores the key without invoking `__newindex`, which would lead straight back
        // here.
        lua_rawset(L, 1);
        return 0;
    }
    // Moves the assigned value from index 3 to 1 and then drops the key, because a static setter
    // takes the value as its first parameter.
    lua_replace(L, 1);
    lua_settop(L, 1);
    return CallAccessor(L, *property, property->setter);
}

}  // namespace skiff::lua::detail
