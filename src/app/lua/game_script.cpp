#include "app/lua/game_script.h"

#include "app/lua/binder.h"
#include "app/lua/confuse.h"
#include "app/lua/enum_settings.h"
#include "app/lua/lua_call.h"
#include "app/lua/lua_log.h"
#include "app/lua/re_register.h"
#include "core/logs.h"
#include "devtools/profiling/profiles.h"
#include "host/base/log.h"
#include "host/loop/quit_watch.h"
#include "host/loop/time.h"
#include "host/lua/limits.h"
#include "host/lua/stack.h"
#include "loading/login_log.h"
#include "object/object_engine.h"
#include "ui/widgets/controls/click_feedback.h"

namespace skiff {
namespace {

std::string& FirstError() {
    static std::string first;
    return first;
}

/// A message gets its traceback the first time, and is then counted against the limits on Lua errors.
void ReportLuaError(const lua::Failure& failure) {
    const std::string& message = failure.message;
    if (FirstError().empty())
        FirstError() = message.empty() ? "an error without a message" : message.substr(0, message.find('\n'));
    if (failure.traceback.empty() || !WebGLLogs::IsCanThrowDetailLuaException(message)) {
        return WebGLLogs::LogLuaError(message, message, true);
    }
    const auto detailed = std::make_exception_ptr(lua::Error(message + "\n" + failure.traceback));
    RunGuarded([&] { WebGLLogs::ThrowLuaException(detailed, message); });
}

bool TakeExceptionDetail() {
    if (!WebGLLogs::IsCanThrowDetailLuaException()) return false;
    WebGLLogs::IncThrowDetailLuaExceptionCount();
    return true;
}

/// An empty userdata with the given metatable: the smallest thing that a row of a configuration table can be.
int CreateCfgUD(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_newuserdata(L, 0);
    lua_pushvalue(L, 1);
    lua_setmetatable(L, -2);
    return 1;
}

}  // namespace

GameScript::GameScript()
    : state({.rename = WebGLLuaConfuse::TryGetNewName,
             .onError = ReportLuaError,
             .wantsExceptionDetail = TakeExceptionDetail,
             .enumKey = EnumSettings::FindKey,
             .onUnknownEnum = EnumSettings::ReportMissingKey}) {
    LuaReRegister::Register(state);
    host::QuitWatch::SetInterrupt(
        this, [this] { lua::Interrupt(state); }, [this] { lua::EndInterrupt(state); });
}

GameScript::~GameScript() {
    host::QuitWatch::ForgetInterrupt(this);
}

const std::string& GameScript::GetFirstError() {
    return FirstError();
}

bool GameScript::StartGame() {
    WebGLLoginLog::LogStep("[GameRoot] StartGame Start");
    // Before any script runs, since only code compiled after it checks for an interrupt.
    lua::MakeInterruptible(state);
    // A window closed while a script holds the frame is seen from inside the script.
    lua::SetRunningCheck(&host::QuitWatch::LookWhileHeld);
    state.OpenExtensions();
    LuaLog::OpenLibs(state);
    state.SetGlobal("AddLuaBundle", state.GetGlobal("package.loaded"));
    lua_register(state.Raw(), "create_cfg_ud", CreateCfgUD);
    LuaBinder::Bind(state);
    LuaReRegister::Bind(state);
    state.SetGlobal("GAME_ASSETBUNDLE", true);
    state.SetGlobal("ORVEL_ANDROID", true);
    isStarted = true;

    Log::Info("lib/startup lua");
    const std::optional<lua::Failure> failure = state.DoFile("lib/startup.lua");
    gameUpdate = state.GetFunction("GameUpdate");
    if (failure) {
        Log::Error("{0}\n{1}", failure->message, failure->traceback);
        return false;
    }
    WebGLLoginLog::LogStep("[GameRoot] StartGame complete");
    for (const auto& [name, index] : GetEnumInfo<Entry>().GetEntries()) entries[index] = state.GetFunction(name, true);
    LuaCall::Initialize(state);
    if (RGUIEngine::isOpen) {
        // A copy, since the hook outlives this object. It does nothing once the state is closed.
        RGUIClickSound::OnClick = [playAudio = entries[ToUnderlying(Entry::PlayAudio)]](auto abName, auto assetName) {
            playAudio.Call(abName, assetName);
        };
    }
    return true;
}

void GameScript::Update() {
    if (!isStarted) return;
    // What Lua let go of since the last frame is released outside the Lua update's span.
    state.Collect();
    WebGLProfiles::OnLuaUpdateBegin();
    state.Update(host::Time::GetDeltaTime(), host::Time::GetUnscaledDeltaTime());
    state.Collect();
    gameUpdate.Call();
    WebGLProfiles::OnLuaUpdateEnd();
}

void GameScript::LateUpdate() {
    if (isStarted) state.LateUpdate();
}

void GameScript::FixedUpdate() {
    if (isStarted) state.FixedUpdate(host::Time::GetFixedDeltaTime());
}

Vector4 GameScript::GetLuaMemoryInfo() {
    return lua::Callback<Vector4>{entries[ToUnderlying(Entry::GetLuaMemoryInfo)]}();
}

}  // namespace skiff
