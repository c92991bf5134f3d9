#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host/base/enum_names.h"
#include "host/lua/state.h"
#include "host/math/vector.h"

namespace skiff {

/// The Lua side of one game run: the state, its start, its frame, and the functions of the scripts that the engine
/// calls. A function that the scripts lack is skipped, and gives zero or the empty text.
/// Destroying this closes the state, so never do that from inside a call from Lua.
class GameScript {
public:
    /// Only the base libraries are open until `StartGame`. A quit asked while a script holds the frame interrupts it.
    GameScript();
    ~GameScript();
    GameScript(const GameScript&) = delete;
    GameScript& operator=(const GameScript&) = delete;

    lua::State& GetState() { return state; }
    bool IsStarted() const { return isStarted; }

    /// Opens the libraries, binds the engine and runs the entry script. False if that raised an error: it is logged,
    /// no function is looked up, and the frames go on.
    bool StartGame();

    // The frame driver. Before the start these do nothing.
    void Update();
    void LateUpdate();
    void FixedUpdate();

    void GameStop() { Call(Entry::GameStop); }
    void GameFocus(bool hasFocus) { Call(Entry::GameFocus, hasFocus); }
    void GamePause(bool isPaused) { Call(Entry::GamePause, isPaused); }
    void ExecuteGm(std::string_view gm) { Call(Entry::ExecuteGm, gm); }
    double Collectgarbage(std::string_view param) { return Call(Entry::Collectgarbage, param).AsNumber(); }
    int GetMainRoleLevel() { return Call(Entry::GetMainRoleLevel).AsInt(); }
    std::string GetDebugTrackback() { return Call(Entry::GetDebugTrackback).AsString(); }
    void LuaConsoleGm(std::string_view text) { Call(Entry::SendInfoToLuaConsole, text); }
    void LuaWebGLRuntimeAnalyzeCallback(std::string_view analyzeType, std::string_view param1,
                                        std::string_view param2) {
        Call(Entry::WebGLRuntimeAnalyzeCallback, analyzeType, param1, param2);
    }
    std::string GetReportTitle() { return Call(Entry::GetLuaProfileName).AsString(); }
    void LuaFileChange(std::string_view codePath) { Call(Entry::OnLuaFileChange, codePath); }
    Vector4 GetLuaMemoryInfo();
    std::string GetLuaWrapCount() { return Call(Entry::GetWrapCallCount).AsString(); }
    std::string GetLuaTablePoolInfo() { return Call(Entry::GetLuaTablePoolInfo).AsString(); }
    void LuaPlayAudio(std::string_view bundleName, std::string_view assetName) {
        Call(Entry::PlayAudio, bundleName, assetName);
    }

    /// The first line of the first error that a script of this run raised, or the empty text.
    static const std::string& GetFirstError();

    static bool IsLua53() { return false; }
    /// Whether a bundle holds a file shows only when it is read.
    static bool IsLuaFileExist(std::string_view) { return true; }
    static int GetEditorTimeStamp() { return 0; }

    void SetLuaDelayGCEnable(bool value) { state.SetDelayedCollection(value); }

private:
    /// The global functions that are looked up after the entry script, by their names in Lua.
    SKIFF_MEMBER_ENUM(Entry, int, GameUpdate, GameStop, GameFocus, GamePause, ExecuteGm, CheckMemoryLeak,
                      Collectgarbage, GetMainRoleLevel, GetDebugTrackback, SendInfoToLuaConsole,
                      WebGLRuntimeAnalyzeCallback, GetAbMd5, GetAbSize, GetABExtension, GetLuaProfileName,
                      OnLuaFileChange, ApplicationQuit, OnPipelineMonitorRenderBegin, PlayAudio, GetLuaMemoryInfo,
                      GetWrapCallCount, GetLuaTablePoolInfo);
    static constexpr int kEntryCount = ToUnderlying(Entry::GetLuaTablePoolInfo) + 1;

    template <class... Args>
    lua::Value Call(Entry entry, const Args&... args) {
        return entries[ToUnderlying(entry)].Call(args...);
    }

    lua::State state;
    bool isStarted = false;
    std::array<lua::Function, kEntryCount> entries;
    /// The frame driver's own, which it has even if the entry script failed after defining it.
    lua::Function gameUpdate;
};

}  // namespace skiff
