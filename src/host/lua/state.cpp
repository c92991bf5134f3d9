#include "host/lua/state.h"

#include <algorithm>

#include "host/base/log.h"
#include "host/base/text.h"
#include "host/lua/file_source.h"
#include "host/lua/limits.h"
#include "host/lua/runtime.h"
#include "host/lua/small_blocks.h"
#include "host/lua/struct_module.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace skiff::lua {
namespace {

using detail::Runtime;

/// Its address is the registry key of the runtime.
char runtimeKey;

/// An error outside any protected call, after which Lua ends the process.
int Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    Log::Error("Lua: an error outside any protected call: {0}", message ? message : "(not a text)");
    return 0;
}

/// How far, in percent of what survived the last collection, the heap grows before the collector starts its next
/// cycle. Lua's own 200 lets the heap reach twice what it holds, which is garbage that a phone keeps resident;
/// at 150 a cycle comes a third sooner, for a little more collecting in each frame.
constexpr int kCollectorPause = 150;

lua_State* NewState(detail::SmallBlocks& memory) {
    lua_State* L = lua_newstate(detail::SmallBlocks::Allocate, &memory);
    if (!L) return nullptr;
    lua_atpanic(L, Panic);
    lua_gc(L, LUA_GCSETPAUSE, kCollectorPause);
    return L;
}

int KeepTraceback(lua_State* L) {
    lua_settop(L, 1);
    if (!lua_isstring(L, 1) && luaL_callmeta(L, 1, "__tostring")) lua_replace(L, 1);
    luaL_traceback(L, L, nullptr, 1);
    Runtime::Of(L).traceback = detail::ReadString(L, -1);
    lua_settop(L, 1);
    return 1;
}

int ReportFromLua(lua_State* L) {
    State::Of(L).Report({Read<std::string>(L, 1), std::string(Trim(detail::ReadString(L, 2)))});
    return 0;
}

enum class Loaded { Chunk, Missing, Broken };

/// Pushes the file's chunk, or the reason why there is none.
Loaded LoadFile(lua_State* L, std::string_view fileName) {
    FileSource* source = FileSource::Current();
    const std::optional<std::string_view> code = source ? source->ReadFile(fileName) : std::nullopt;
    if (!code) {
        detail::PushString(L, source ? source->FindFileError(fileName) : "\n\tno file source");
        return Loaded::Missing;
    }
    const std::string chunkName = Format("@{0}", fileName);
    return luaL_loadbuffer(L, code->data(), code->size(), chunkName.c_str()) == LUA_OK ? Loaded::Chunk : Loaded::Broken;
}

/// As LoadFile, with a reason that stands on its own.
bool LoadNamedFile(lua_State* L, std::string_view fileName) {
    const Loaded loaded = LoadFile(L, fileName);
    if (loaded == Loaded::Missing) {
        detail::PushString(L, Format("cannot open {0}:{1}", fileName, detail::ReadString(L, -1)));
        lua_replace(L, -2);
    }
    return loaded == Loaded::Chunk;
}

int SearchModule(lua_State* L) {
    std::string fileName = Read<std::string>(L, 1);
    if (!fileName.ends_with(".lua")) std::ranges::replace(fileName, '.', '/');
    if (LoadFile(L, fileName) == Loaded::Broken) {
        throw Error(Format("error loading module '{0}': {1}", fileName, detail::ReadString(L, -1)));
    }
    return 1;
}

int ScriptLoadFile(lua_State* L) {
    if (LoadNamedFile(L, detail::ReadString(L, 1))) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int ScriptDoFile(lua_State* L) {
    lua_settop(L, 1);
    if (!LoadNamedFile(L, detail::ReadString(L, 1))) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

/// Modules come from `package.preload` and the file source, never from the folders of the machine.
void RouteFileRequests(lua_State* L) {
    lua_getglobal(L, "package");
    lua_newtable(L);
    lua_getfield(L, -2, "loaders");
    lua_rawgeti(L, -1, 1);
    lua_rawseti(L, -3, 1);
    lua_pop(L, 1);
    lua_pushcfunction(L, Guarded<SearchModule>);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, "loaders");
    lua_pop(L, 1);
    lua_register(L, "loadfile", Guarded<ScriptLoadFile>);
    lua_register(L, "dofile", Guarded<ScriptDoFile>);
}

int NewTableSlot(lua_State* L, const char* weakMode) {
    lua_newtable(L);
    if (weakMode) {
        lua_newtable(L);
        lua_pushstring(L, weakMode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int RunPrelude(lua_State* L) {
    luaL_loadbuffer(L, detail::kPrelude.data(), detail::kPrelude.size(), "=runtime");
    lua_pushcfunction(L, Guarded<ReportFromLua>);
    lua_call(L, 1, 1);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

Failure PopFailure(lua_State* L) {
    Failure failure{Read<std::string>(L, -1)};
    lua_pop(L, 1);
    return failure;
}

void RunBeat(State& state, const char* name, std::initializer_list<float> arguments) {
    lua_State* const L = state.Raw();
    detail::PushPreludeFunction(L, name);
    for (const float argument : arguments) lua_pushnumber(L, argument);
    if (const auto failure = detail::CallProtected(L, static_cast<int>(arguments.size()), 0)) state.Report(*failure);
}

}  // namespace

namespace detail {

Runtime& Runtime::Of(lua_State* L) {
    // Nearly every call comes from the main thread of the only state. The rest come from its coroutines, which share
    // the state's allocator, and with it the block pool that each state is given as its own.
    for (Runtime* runtime : OpenRuntimes()) {
        if (runtime->L == L) return *runtime;
    }
    void* memory = nullptr;
    lua_getallocf(L, &memory);
    for (Runtime* runtime : OpenRuntimes()) {
        if (runtime->memory == memory) return *runtime;
    }
    lua_pushlightuserdata(L, &runtimeKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* runtime = static_cast<Runtime*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *runtime;
}

std::vector<Runtime*>& OpenRuntimes() {
    // Never destroyed: objects and states may still be torn down while the process exits.
    static auto& runtimes = *new std::vector<Runtime*>();
    return runtimes;
}

void PushPreludeFunction(lua_State* L, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, Runtime::Of(L).prelude);
    lua_getfield(L, -1, name);
    lua_replace(L, -2);
}

}  // namespace detail

State::State(Hooks hooks)
    : memory(std::make_unique<detail::SmallBlocks>()),
      runtime(new Runtime{*this, std::move(hooks), NewState(*memory)}) {
    lua_State* const L = runtime->L;
    if (!L) throw std::bad_alloc();
    runtime->link = std::make_shared<detail::Link>(detail::Link{L});
    runtime->memory = memory.get();
    memory->SetLimit(detail::DefaultHeapLimit());
    detail::OpenRuntimes().push_back(runtime.get());
    lua_pushlightuserdata(L, &runtimeKey);
    lua_pushlightuserdata(L, runtime.get());
    lua_rawset(L, LUA_REGISTRYINDEX);

    luaL_openlibs(L);
    RouteFileRequests(L);
    runtime->objects = NewTableSlot(L, "v");
    runtime->enums = NewTableSlot(L, nullptr);
    lua_pushcfunction(L, KeepTraceback);
    runtime->errorHandler = luaL_ref(L, LUA_REGISTRYINDEX);
    runtime->prelude = RunPrelude(L);
    detail::BindBuiltins(*this);
}

State::~State() {
    runtime->link->L = nullptr;
    runtime->isCollectionDelayed = true;
    std::erase(detail::OpenRuntimes(), runtime.get());
    detail::ForgetInterruptible(*this);
    lua_close(runtime->L);
    Collect();
}

State& State::Of(lua_State* L) {
    return Runtime::Of(L).state;
}

lua_State* State::Raw() const {
    return runtime->L;
}

std::optional<Failure> State::DoString(std::string_view code, std::string_view chunkName) {
    lua_State* const L = Raw();
    if (luaL_loadbuffer(L, code.data(), code.size(), Format("={0}", chunkName).c_str()) != LUA_OK) return PopFailure(L);
    return detail::CallProtected(L, 0, 0);
}

std::optional<Failure> State::DoFile(std::string_view fileName) {
    if (!LoadNamedFile(Raw(), fileName)) return PopFailure(Raw());
    return detail::CallProtected(Raw(), 0, 0);
}

void State::Report(const Failure& failure) {
    if (runtime->hooks.onError) return runtime->hooks.onError(failure);
    Log::Error("{0}\n{1}", failure.message, failure.traceback);
}

Value State::GetGlobal(std::string_view path) const {
    // Walked on the stack, since a reference to each table on the way would cost an allocation.
    lua_State* const L = Raw();
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (std::string_view rest = path;;) {
        const std::size_t dot = rest.find('.');
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return {};
        }
        detail::PushString(L, rest.substr(0, dot));
        lua_rawget(L, -2);
        lua_replace(L, -2);
        if (dot == rest.npos) break;
        rest.remove_prefix(dot + 1);
    }
    Value value(L, -1);
    lua_settop(L, top);
    return value;
}

void State::SetGlobal(std::string_view name, const Value& value) {
    Table(Raw(), LUA_GLOBALSINDEX).Set(name, value);
}

Function State::GetFunction(std::string_view path, bool logMissing) const {
    Function function = GetGlobal(path).AsFunction();
    if (!function && logMissing) Log::Info("Lua function {0} is not defined", path);
    return function;
}

void State::OpenExtensions() {
    lua_State* const L = Raw();
    const int top = lua_gettop(L);
    const auto open = [L](const char* name, lua_CFunction opener) {
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        lua_pushcfunction(L, opener);
        lua_pushstring(L, name);
        lua_call(L, 1, 1);
        lua_setfield(L, -2, name);
    };
    open("struct", OpenStruct);
    open("bit", luaopen_bit);

    lua_getfield(L, LUA_REGISTRYINDEX, "_PRELOAD");
    lua_pushcfunction(L, luaopen_mime_core);
    lua_setfield(L, -2, "mime.core");
    lua_settop(L, top);

    open("cjson", luaopen_cjson);
    open("cjson.safe", luaopen_cjson_safe);
    lua_settop(L, top);
}

void State::Update(float deltaTime, float unscaledDeltaTime) {
    RunBeat(*this, "Update", {deltaTime, unscaledDeltaTime});
}

void State::LateUpdate() {
    RunBeat(*this, "LateUpdate", {});
}

void State::FixedUpdate(float fixedDeltaTime) {
    RunBeat(*this, "FixedUpdate", {fixedDeltaTime});
}

void State::Collect() {
    // A destructor may run Lua, whose collector then adds to the list.
    const auto drain = [](auto& list) {
        while (!list.empty()) {
            const auto last = std::move(list.back());
            list.pop_back();
        }
    };
    drain(runtime->collectedRefs);
    drain(runtime->collectedOwners);
}

void State::SetDelayedCollection(bool enabled) {
    runtime->isCollectionDelayed = enabled;
}

std::vector<State::MemberInfo> State::Members() const {
    std::vector<MemberInfo> members;
    for (const detail::Member& member : runtime->members) members.push_back(member.Info());
    return members;
}

}  // namespace skiff::lua
