#include "host/lua/runtime.h"

namespace skiff::lua::detail {

// The part of the runtime that is simplest in Lua. It gets the function that reports errors, and returns the functions
// that C++ calls. It keeps its own copies of the library functions, which scripts may replace.
const std::string_view kPrelude = R"lua(
local report = ...
local ffi = require "ffi"
local error, ipairs, load, setmetatable, tonumber, tostring, type, xpcall =
      error, ipairs, load, setmetatable, tonumber, tostring, type, xpcall
local create, resume, running, status, yield =
      coroutine.create, coroutine.resume, coroutine.running, coroutine.status, coroutine.yield
local byte, format, match, traceback = string.byte, string.format, string.match, debug.traceback
local runtime = {}

local function ReportError(message)
    report(tostring(message), traceback("", 2))
end

-- The `__index` and `__newindex` of a class's instances. Written in Lua, their lookups are compiled away.
local function Accessors(class, properties, GetProperty, SetProperty)
    local function index(object, key)
        local property = properties[key]
        if property then return GetProperty(object, property) end
        return class[key]
    end
    return index, function(object, key, value) return SetProperty(object, value, key, properties[key]) end
end

-- The compiler takes the closures of one prototype for the same function only while there are few of them; past
-- that it reads their tables through their upvalues on every call. So each class gets a prototype of its own, and a
-- method call finds its tables as constants.
local accessorsCode = string.dump(Accessors)
function runtime.NewAccessors(...)
    return load(accessorsCode)(...)
end

-- 64-bit integers

local Int64, UInt64, istype = ffi.typeof "int64_t", ffi.typeof "uint64_t", ffi.istype
local kWord = 2 ^ 32

function runtime.Join64(high, low, isSigned)
    local bits = UInt64(high) * kWord + low
    return isSigned and Int64(bits) or bits
end

function runtime.Split64(value)
    if istype(Int64, value) or istype(UInt64, value) then
        value = UInt64(value)
        return tonumber(value / kWord), tonumber(value % kWord)
    end
end

local function IntegerLibrary(Type)
    local function new(value)
        if type(value) ~= "string" then return Type(value) end
        local sign, digits = match(value, "^(%-?)(%d+)$")
        if not digits then error("not a whole number: " .. value, 2) end
        local result = Type(0)
        for i = 1, #digits do result = result * 10 + (byte(digits, i) - byte "0") end
        return sign == "-" and -result or result
    end
    return { new = new, tostring = function(value) return (match(tostring(new(value)), "^%-?%d+")) end }
end

int64, uint64 = IntegerLibrary(Int64), IntegerLibrary(UInt64)

-- Delegates

-- An entry keeps its function and its table alive, so their addresses stay theirs while it lasts.
local boundFunctions = setmetatable({}, { __mode = "v" })

local function Delegate(f, self)
    if type(f) ~= "function" then error("function expected, got " .. type(f), 2) end
    if self == nil then return f end
    if type(self) ~= "table" then error("table expected, got " .. type(self), 2) end
    local key = format("%p %p", f, self)
    local bound = boundFunctions[key] or function(...) return f(self, ...) end
    boundFunctions[key] = bound
    return bound
end
runtime.Delegate = Delegate

-- Beats

local function NewBeat()
    -- The list is replaced, never changed, so listeners may add and remove while it is walked.
    local listeners, isListening = {}, {}
    local beat = {}

    function beat:Add(f, owner)
        f = Delegate(f, owner)
        if isListening[f] then return end
        local longer = {}
        for i, listener in ipairs(listeners) do longer[i] = listener end
        longer[#longer + 1] = f
        listeners, isListening[f] = longer, true
    end

    function beat:Remove(f, owner)
        f = Delegate(f, owner)
        local shorter = {}
        for _, listener in ipairs(listeners) do
            if listener ~= f then shorter[#shorter + 1] = listener end
        end
        listeners, isListening[f] = shorter, nil
    end

    return beat, function(...)
        for _, listener in ipairs(listeners) do
            if isListening[listener] then xpcall(listener, ReportError, ...) end
        end
    end
end

local FireUpdate
UpdateBeat, FireUpdate = NewBeat()
LateBeat, runtime.LateUpdate = NewBeat()
FixedBeat, runtime.FixedUpdate = NewBeat()

-- Routines

local routines = {}  -- in the order they were started
local waits = {}     -- by routine; absent once it has ended or was stopped

local function Resume(routine, ...)
    local succeeded, message = resume(routine, ...)
    if not succeeded then report(tostring(message), traceback(routine)) end
    if status(routine) == "dead" then waits[routine] = nil end
end

function StartRoutine(f, ...)
    local routine = create(f)
    routines[#routines + 1], waits[routine] = routine, { frames = 0, seconds = 0 }
    Resume(routine, ...)
    return routine
end

function StopRoutine(routine)
    waits[routine] = nil
end

local function Wait(frames, seconds)
    if type(frames) ~= "number" or type(seconds) ~= "number" then error("number expected", 3) end
    local wait = waits[running() or false]
    if wait then wait.frames, wait.seconds = frames, seconds end
    yield()
end

function WaitFrames(count) Wait(count or 1, 0) end
function WaitSeconds(seconds) Wait(0, seconds) end

local function StepRoutines(deltaTime)
    for i = 1, #routines do
        local routine = routines[i]
        local wait = waits[routine]
        if wait then
            wait.frames, wait.seconds = wait.frames - 1, wait.seconds - deltaTime
            if wait.frames <= 0 and wait.seconds <= 0 then Resume(routine) end
        end
    end
    local kept = 0
    for i = 1, #routines do
        local routine = routines[i]
        routines[i] = nil
        if waits[routine] then
            kept = kept + 1
            routines[kept] = routine
        end
    end
end

function runtime.Update(deltaTime, unscaledDeltaTime)
    StepRoutines(deltaTime)
    FireUpdate(deltaTime, unscaledDeltaTime)
end

return runtime
)lua";

}  // namespace skiff::lua::detail
