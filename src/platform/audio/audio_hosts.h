#pragma once

#include <functional>
#include <string_view>

#include "host/base/ref.h"

namespace skiff {

class IAudioHandler;

/// Which adapter serves a host kind, and the root's start, frame and stop steps for all of them. Every adapter runs on
/// every host; the host kind only decides where a play or a stop goes.
class PlatformAudio {
public:
    using Callback = std::function<void()>;

    /// The five full mini-game adapters and the clip player, before the GL command layer.
    static void InitializeAdapters();
    /// ByteGame and Alipay, after the disk cache.
    static void InitializeLateAdapters();
    static void UpdateAdapters();
    static void UpdateLateAdapters();
    /// The five, the clip player and the page adapter.
    static void StopAdapters();
    static void StopLateAdapters();

    /// The bridge's hooks. Weixin plays on its adapter, HwQuick on its shell, ByteGame nowhere, every other host on
    /// the clip player, without the start callback.
    static Ref<IAudioHandler> PlayFromBridge(std::string_view path, bool isLoop, Callback playEndCallback,
                                             Callback playStartCallback);
    /// A handle goes only to the adapter of its own class. On MGC a clip player's handle goes to the clip player,
    /// which played it.
    static void StopFromBridge(IAudioHandler* handle);

    /// The audio-source components' own table, by host kind: every adapter but the page's, and no stop on XIAOMI and
    /// OPPO.
    static Ref<IAudioHandler> PlayForComponent(std::string_view path, bool isLoop, Callback playEndCallback);
    static void StopForComponent(IAudioHandler* handle);
};

}  // namespace skiff
