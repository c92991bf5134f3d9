/*
 * Offers the host's time, application, screen, device and log functions to Lua scripts as
 * libraries under `OrvelEngine`. `BindLoop` is the entry point and registers all of them in the
 * state it is given. Nothing is stored here: each property names a host getter or a small lambda
 * that asks the host.
 */
#include "host/base/log.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/loop/window.h"
#include "host/lua/binding.h"
#include "host/prefs/device.h"
#include "host/prefs/folders.h"

namespace skiff {
namespace {

using host::Application;
using host::Device;
using host::Time;
using host::Window;

// Only `timeScale` and `fixedDeltaTime` are given a setter; the others pass a getter alone.
// `realtimeSinceStartup` goes straight to the clock, while its neighbours go through `Time`.
void BindTime(lua::State& state) {
    lua::Library(state, "OrvelEngine.Time")
        .StaticProperty<&Time::GetFrameCount>("frameCount")
        .StaticProperty<&Time::GetTime>("time")
        .StaticProperty<&Time::GetUnscaledTime>("unscaledTime")
        .StaticProperty<&Time::GetTimeSinceSceneLoad>("timeSinceSceneLoad")
        .StaticProperty<&host::Clock::Now>("realtimeSinceStartup")
        .StaticProperty<&Time::GetDeltaTime>("deltaTime")
        .StaticProperty<&Time::GetUnscaledDeltaTime>("unscaledDeltaTime")
        .StaticProperty<&Time::GetTimeScale, &Time::SetTimeScale>("timeScale")
        .StaticProperty<&Time::GetFixedDeltaTime, &Time::SetFixedDeltaTime>("fixedDeltaTime");
}

// Fields of `Device` are wrapped in lambdas, since they have no getter of their own to name; the
// device is asked when the lambda runs, not while binding. `targetFrameRate` is the one property
// here with a setter.
void BindApplication(lua::State& state) {
    lua::Library(state, "OrvelEngine.Application")
        .Function<&Application::Quit>("Quit")
        .StaticProperty<&Application::GetTargetFrameRate, &Application::SetTargetFrameRate>("targetFrameRate")
        .StaticProperty<&Application::IsFocused>("isFocused")
        .StaticProperty<&host::Folders::GetPersistent>("persistentDataPath")
        .StaticProperty<&host::Folders::GetPackaged>("streamingAssetsPath")
        .StaticProperty("platform", [] { return Device::Get().platformName; })
        .StaticProperty("version", [] { return Device::Get().applicationVersion; })
        .StaticProperty("isMobilePlatform", [] { return Device::Get().isMobile; })
        .StaticProperty("isEditor", [] { return Device::Get().isEditor; })
        .Event<&Log::OnMessage>("logMessageReceived");

    // Width and height are the two halves of one window size, each asked for separately, so a
    // script that reads both makes two calls.
    lua::Library(state, "OrvelEngine.Screen")
        .StaticProperty("width", [] { return Window::GetSize().x; })
        .StaticProperty("height", [] { return Window::GetSize().y; })
        .StaticProperty<&Device::GetSafeArea>("safeArea")
        .Function<&Window::SetScreenSleepAllowed>("SetSleepAllowed");

    lua::Library(state, "OrvelEngine.SystemInfo")
        .StaticProperty("deviceModel", [] { return Device::Get().model; })
        .StaticProperty("operatingSystem", [] { return Device::Get().operatingSystem; })
        .StaticProperty("processorType", [] { return Device::Get().processorType; })
        .StaticProperty("systemMemorySize", [] { return Device::Get().memoryMegabytes; });
}

// The host's `LogLevel` appears to scripts under the name `LogType`. The lambdas settle each log
// function on a single text argument.
void BindLog(lua::State& state) {
    lua::Enum<LogLevel>(state, "OrvelEngine.LogType");
    lua::Library(state, "OrvelEngine.Debug")
        .Function("Log", [](std::string_view text) { Log::Info(text); })
        .Function("LogWarning", [](std::string_view text) { Log::Warning(text); })
        .Function("LogError", [](std::string_view text) { Log::Error(text); });
}

}  // namespace

void BindLoop(lua::State& state) {
    BindTime(state);
    BindApplication(state);
    BindLog(state);
}

}  // namespace skiff
