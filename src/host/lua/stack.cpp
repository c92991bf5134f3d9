// Plain values on the stack, and protected calls. Objects are in objects.cpp.

#include "host/lua/stack.h"

#include <charconv>

#include "host/base/bytes.h"
#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/lua/runtime.h"

namespace skiff::lua {
namespace {

/// Up to here a Lua number holds every integer.
constexpr int64_t kMaxExactInteger = int64_t{1} << 53;
/// Calls between Lua and C++ may nest this deep; Lua alone would let them overflow the C stack.
constexpr int kMaxCallDepth = 180;
// Asked of Lua before the handler and the function are pushed, which take two of these slots; the
// rest is for the arguments and whatever their pushes need in passing.
constexpr int kRoomForArguments = 32;

std::string DescribeValue(lua_State* L, int index) {
    const TypeInfo* type = detail::ClassOfObject(L, index);
    if (!type) return luaL_typename(L, index);
    return detail::IsDeadObject(L, index) ? "a destroyed " + type->Name() : type->Name();
}

// Both halves fit a Lua number exactly: 2^53 + 1 goes over as 2097152 and 1. The function is
// pushed first because `lua_call` looks for it below its arguments.
void PushWideInteger(lua_State* L, uint64_t bits, bool isSigned) {
    detail::PushPreludeFunction(L, "Join64");
    lua_pushnumber(L, static_cast<uint32_t>(bits >> 32));
    lua_pushnumber(L, static_cast<uint32_t>(bits));
    lua_pushboolean(L, isSigned);
    lua_call(L, 3, 1);
}

// The value is copied before anything else is pushed, since a negative `index` would then point
// elsewhere. The low half on top tells whether the split worked; without a number there, the
// result is empty.
std::optional<uint64_t> WideIntegerAt(lua_State* L, int index) {
    lua_pushvalue(L, index);
    detail::PushPreludeFunction(L, "Split64");
    lua_insert(L, -2);
    lua_call(L, 1, 2);
    std::optional<uint64_t> bits;
    if (lua_isnumber(L, -1)) {
        bits = static_cast<uint64_t>(lua_tonumber(L, -2)) << 32 | static_cast<uint64_t>(lua_tonumber(L, -1));
    }
    lua_pop(L, 2);
    return bits;
}

template <class Integer>
std::optional<uint64_t> ParseWhole(std::string_view text) {
    // The whole text must be digits in range: "12x", an empty text or one too large gives nothing.
    // A negative value keeps its two's complement bits, so "-1" comes out with all 64 set.
    Integer value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    return error == std::errc() && end == text.end() ? std::optional<uint64_t>(value) : std::nullopt;
}

}  // namespace

// The value is described here, while it is still on the stack, giving for example "number
// expected, got nil".
ArgumentError::ArgumentError(lua_State* L, int index, std::string_view expected)
    : Error(Format("{0} expected, got {1}", expected, DescribeValue(L, index))),
      index(index),
      isDeadObject(detail::IsDeadObject(L, index)) {}

namespace detail {

// Compares the type as it is, without Lua's conversions, so the string "1" does not pass for a
// number.
int CheckType(lua_State* L, int index, int luaType) {
    if (lua_type(L, index) != luaType) throw ArgumentError(L, index, lua_typename(L, luaType));
    return index;
}

bool ReadBool(lua_State* L, int index) {
    return lua_toboolean(L, CheckType(L, index, LUA_TBOOLEAN));
}

// Strings that Lua can convert pass too, so "0" is a valid zero while nil throws.
void CheckNumber(lua_State* L, int index) {
    if (!lua_isnumber(L, index)) throw ArgumentError(L, index, "number");
}

int ReadInt(lua_State* L, int index) {
    return ToInt32(ReadNumber(L, index));
}

uint64_t ReadInteger64(lua_State* L, int index) {
    std::optional<uint64_t> bits;
    if (lua_type(L, index) == LUA_TNUMBER) {
        const double value = lua_tonumber(L, index);
        // From 2^63 up to 2^64 a value fits only the unsigned type, so it is converted as such.
        bits = value >= 0x1p63 && value < 0x1p64 ? static_cast<uint64_t>(value) : ToInt64(value);
    } else if (lua_type(L, index) == LUA_TSTRING) {
        const std::string_view text = ReadString(L, index);
        // Only the signed parse takes a minus, and only the unsigned one reaches above 2^63 - 1.
        bits = text.starts_with('-') ? ParseWhole<int64_t>(text) : ParseWhole<uint64_t>(text);
    } else if (!lua_isnoneornil(L, index)) {
        bits = WideIntegerAt(L, index);
    }
    if (!bits) throw ArgumentError(L, index, "integer");
    return *bits;
}

// The view points into the string that Lua owns, so it must not outlive that string. A number at
// `index` is turned into a string in place on the stack.
std::string_view ReadString(lua_State* L, int index) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (!text) throw ArgumentError(L, index, "string");
    return {text, length};
}

std::optional<std::string_view> ReadOptionalString(lua_State* L, int index) {
    std::size_t length = 0;
    if (const char* text = lua_tolstring(L, index, &length)) return std::string_view(text, length);
    if (lua_isnoneornil(L, index)) return std::nullopt;
    throw ArgumentError(L, index, "string");
}

void PushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
}

void PushSigned64(lua_State* L, int64_t value) {
    // Past 2^53 neighbouring integers share a double: 2^53 + 1 would arrive as 2^53.
    if (value < -kMaxExactInteger || value > kMaxExactInteger) return PushWideInteger(L, value, true);
    lua_pushnumber(L, static_cast<double>(value));
}

void PushUnsigned64(lua_State* L, uint64_t value) {
    if (value > uint64_t{kMaxExactInteger}) return PushWideInteger(L, value, false);
    lua_pushnumber(L, static_cast<double>(value));
}

void PushString(lua_State* L, std::string_view text) {
    // An empty view may carry a null pointer, so Lua is given a real one.
    lua_pushlstring(L, text.empty() ? "" : text.data(), text.size());
}

namespace {

/// As CallProtected, with the error handler already on the stack at `handler`, where it stays.
std::optional<Failure> CallWithHandler(lua_State* L, Runtime& runtime, int handler, int arguments, int results) {
    // Refusing still removes the function and its arguments, so the stack ends as after any other
    // failure, with the handler on top.
    if (runtime.callDepth >= kMaxCallDepth) {
        lua_pop(L, arguments + 1);
        return Failure{"C stack overflow"};
    }
    ++runtime.callDepth;
    const int status = lua_pcall(L, arguments, results, handler);
    --runtime.callDepth;
    if (status == LUA_OK) return std::nullopt;

    // The traceback is moved out, so that it cannot turn up again with a later failure that
    // records none.
    Failure failure{lua_isstring(L, -1) ? std::string(ReadString(L, -1)) : "error object is a " + DescribeValue(L, -1),
                    std::exchange(runtime.traceback, {})};
    lua_pop(L, 1);
    // The heap is at its limit, and much of what the call held is garbage now: collected at once, or the next thing
    // that the state makes fails as well, before the collector's next step could come.
    if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT, 0);
    return failure;
}

}  // namespace

std::optional<Failure> CallProtected(lua_State* L, int arguments, int results) {
    Runtime& runtime = Runtime::Of(L);
    // This is the function's own place: with it at 5 and two arguments above, the top is 7 and the
    // handler goes in at 5, moving the function to 6.
    const int handler = lua_gettop(L) - arguments;
    lua_rawgeti(L, LUA_REGISTRYINDEX, runtime.errorHandler);
    lua_insert(L, handler);
    std::optional<Failure> failure = CallWithHandler(L, runtime, handler, arguments, results);
    lua_remove(L, handler);
    return failure;
}

}  // namespace detail

ByteSpan Stack<ByteSpan>::Read(lua_State* L, int index) {
    return AsBytes(detail::ReadString(L, index));
}

void Stack<ByteSpan>::Push(lua_State* L, ByteSpan bytes) {
    detail::PushString(L, AsText(bytes));
}

Bytes Stack<Bytes>::Read(lua_State* L, int index) {
    const ByteSpan bytes = Stack<ByteSpan>::Read(L, index);
    return {bytes.begin(), bytes.end()};
}

Function Stack<Function>::Read(lua_State* L, int index) {
    // Only an explicit nil gives an empty function; an absent argument has another type and
    // throws.
    return lua_isnil(L, index) ? Function() : Function(L, detail::CheckType(L, index, LUA_TFUNCTION));
}

ListenerKey Stack<ListenerKey>::Read(lua_State* L, int index) {
    // The key is the function's identity, so two closures made from the same code differ. It does
    // not keep the function alive.
    return lua_topointer(L, detail::CheckType(L, index, LUA_TFUNCTION));
}

ProtectedCall::ProtectedCall(const Function& function)
    : L(function && lua_checkstack(function.Thread(), kRoomForArguments) ? function.Thread() : nullptr) {
    if (!L) return;
    // The error handler goes below the function at once, which spares moving the arguments for it later.
    top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, detail::Runtime::Of(L).errorHandler);
    function.Push(L);
}

ProtectedCall::~ProtectedCall() {
    // Drops whatever is left above the old top, be it handler, result or arguments that were never
    // used.
    if (L) lua_settop(L, top);
}

bool ProtectedCall::Run() {
    return !RunAndGetFailure();
}

std::optional<Failure> ProtectedCall::RunAndGetFailure() {
    const int handler = top + 1;
    std::optional<Failure> failure =
        detail::CallWithHandler(L, detail::Runtime::Of(L), handler, lua_gettop(L) - handler - 1, 1);
    if (failure) State::Of(L).Report(*failure);
    return failure;
}

void ProtectedCall::ReportBadResult(const ArgumentError& error) {
    State::Of(L).Report({Format("bad result of a callback ({0})", error.what())});
}

}  // namespace skiff::lua
