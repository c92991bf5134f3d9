/*
 * Routes audio calls to the adapter of the channel the game runs on. Start, update and stop go to
 * fixed lists of adapters whatever the channel is, while playing and stopping a clip ask
 * `WebGLChannelAgent` and take the first channel that matches. There are two routes, one for the
 * bridge and one for components, and they choose differently on some channels, so a handle has to
 * be stopped by the route that played it.
 */
#include "platform/audio/audio_hosts.h"

#include "platform/audio/html_audio.h"
#include "platform/audio/mini_game_audio.h"
#include "platform/audio/web_audio.h"
#include "platform/channel_agent.h"

namespace skiff {
namespace {

// Names the handle class of an adapter, so that `StopOwn` can be written once for all of them.
template <class Adapter>
struct ItemOf {
    using Type = typename Adapter::ClipItem;
};
// The Web Audio adapter hands out `AudioSourceItem`, so it needs its own entry; the general case
// would look for a nested `ClipItem`.
template <>
struct ItemOf<WebGLWebAudio> {
    using Type = AudioSourceItem;
};

/// The handle when it is of the adapter's own class, else none.
template <class Adapter>
void StopOwn(IAudioHandler* handle) {
    // The cast is checked at run time: a null handle or one from another adapter arrives as null,
    // never as a pointer of the wrong type.
    Adapter::StopAudioClip(dynamic_cast<typename ItemOf<Adapter>::Type*>(handle));
}

}  // namespace

void PlatformAudio::InitializeAdapters() {
    WebGLWXAudio::Initialize();
    WebGLJDAudio::Initialize();
    WebGLBiliGameAudio::Initialize();
    WebGLKwaiAudio::Initialize();
    WebGLMgcAudio::Initialize();
    WebGLWebAudio::Initialize();
}

// The ByteGame and Alipay adapters form a second group in all three phases. An adapter that moves
// between the groups has to move in initialise, update and stop together.
void PlatformAudio::InitializeLateAdapters() {
    WebGLByteGameAudio::Initialize();
    WebGLAlipayAudio::Initialize();
}

void PlatformAudio::UpdateAdapters() {
    WebGLWXAudio::Update();
    WebGLJDAudio::Update();
    WebGLBiliGameAudio::Update();
    WebGLKwaiAudio::Update();
    WebGLMgcAudio::Update();
    WebGLWebAudio::Update();
}

void PlatformAudio::UpdateLateAdapters() {
    WebGLByteGameAudio::Update();
    WebGLAlipayAudio::Update();
}

void PlatformAudio::StopAdapters() {
    WebGLWXAudio::OnGameStop();
    WebGLJDAudio::OnGameStop();
    WebGLBiliGameAudio::OnGameStop();
    WebGLKwaiAudio::OnGameStop();
    WebGLMgcAudio::OnGameStop();
    WebGLWebAudio::OnGameStop();
    // The HTML adapter takes part in the stop only; it is in neither the initialise nor the update
    // list.
    WebGLHTMLAudio::OnGameStop();
}

void PlatformAudio::StopLateAdapters() {
    WebGLByteGameAudio::OnGameStop();
    WebGLAlipayAudio::OnGameStop();
}

// Only Weixin receives the start callback; on other channels it is dropped without being called.
Ref<IAudioHandler> PlatformAudio::PlayFromBridge(std::string_view path, bool isLoop, Callback playEndCallback,
                                                 Callback playStartCallback) {
    using Agent = WebGLChannelAgent;
    if (Agent::IsWeixin()) {
        return WebGLWXAudio::PlayAudioClip(path, isLoop, std::move(playEndCallback), std::move(playStartCallback));
    }
    if (Agent::IsHwQuick()) return WebGLHWQuickAudio::PlayAudioClip(path, isLoop, std::move(playEndCallback));
    // No clip is played and no callback runs, so the caller has to cope with a null handle.
    if (Agent::IsByteGame()) return nullptr;
    // Every other channel uses the Web Audio player, even those with an adapter of their own, such
    // as JD and MGC.
    return WebGLWebAudio::PlayAudioClip(path, isLoop, std::move(playEndCallback));
}

void PlatformAudio::StopFromBridge(IAudioHandler* handle) {
    using Agent = WebGLChannelAgent;
    if (Agent::IsWeixin()) return StopOwn<WebGLWXAudio>(handle);
    if (Agent::IsMgc()) {
        // The clip player played it, so the clip player stops it; a stop through the MGC adapter would never reach it.
        if (dynamic_cast<AudioSourceItem*>(handle)) return StopOwn<WebGLWebAudio>(handle);
        // A handle that is not the clip player's own goes to the MGC adapter, which gets null if
        // it is not its own either.
        return StopOwn<WebGLMgcAudio>(handle);
    }
    if (Agent::IsHwQuick() || Agent::IsByteGame()) return;
    // Matches the last line of `PlayFromBridge`: JD, Kwai and the rest were played by Web Audio
    // there.
    StopOwn<WebGLWebAudio>(handle);
}

Ref<IAudioHandler> PlatformAudio::PlayForComponent(std::string_view path, bool isLoop, Callback playEndCallback) {
    using Agent = WebGLChannelAgent;
    // One local that each branch may move from, since only one branch is ever taken.
    Callback end = std::move(playEndCallback);
    if (Agent::IsWeixin()) return WebGLWXAudio::PlayAudioClip(path, isLoop, std::move(end));
    if (Agent::IsJD()) return WebGLJDAudio::PlayAudioClip(path, isLoop, std::move(end));
    if (Agent::IsBiliGame()) return WebGLBiliGameAudio::PlayAudioClip(path, isLoop, std::move(end));
    if (Agent::IsKwai()) return WebGLKwaiAudio::PlayAudioClip(path, isLoop, std::move(end));
    if (Agent::IsMgc()) return WebGLMgcAudio::PlayAudioClip(path, isLoop, std::move(end));
    if (Agent::IsHwQuick()) return WebGLHWQuickAudio::PlayAudioClip(path, isLoop, std::move(end));
    if (Agent::IsXIAOMI()) return WebGLXIAOMIAudio::PlayAudioClip(path, isLoop, std::move(end));
    if (Agent::IsOPPO()) return WebGLOPPOAudio::PlayAudioClip(path, isLoop, std::move(end));
    if (Agent::IsByteGame()) return WebGLByteGameAudio::PlayAudioClip(path, isLoop, std::move(end));
    if (Agent::IsAlipay()) return WebGLAlipayAudio::PlayAudioClip(path, isLoop, std::move(end));
    // Reached when none of the channels above matches, as in a plain web page.
    return WebGLWebAudio::PlayAudioClip(path, isLoop, std::move(end));
}

void PlatformAudio::StopForComponent(IAudioHandler* handle) {
    using Agent = WebGLChannelAgent;
    if (Agent::IsWeixin()) return StopOwn<WebGLWXAudio>(handle);
    if (Agent::IsJD()) return StopOwn<WebGLJDAudio>(handle);
    if (Agent::IsBiliGame()) return StopOwn<WebGLBiliGameAudio>(handle);
    if (Agent::IsKwai()) return StopOwn<WebGLKwaiAudio>(handle);
    // No test for `AudioSourceItem` as in `StopFromBridge`: on this route MGC clips are played by
    // the MGC adapter itself.
    if (Agent::IsMgc()) return StopOwn<WebGLMgcAudio>(handle);
    if (Agent::IsHwQuick()) return StopOwn<WebGLHWQuickAudio>(handle);
    if (Agent::IsXIAOMI() || Agent::IsOPPO()) return;
    if (Agent::IsByteGame()) return StopOwn<WebGLByteGameAudio>(handle);
    if (Agent::IsAlipay()) return StopOwn<WebGLAlipayAudio>(handle);
    StopOwn<WebGLWebAudio>(handle);
}

}  // namespace skiff
