/*
 * Drives a sound from its object's activation through one shared piece of window logic, which two
 * components use with themselves as the player. Activation notes the frame time and either starts
 * the clip or leaves the start to a later update; updates then open and close the window, and
 * deactivation stops whatever is held. The window keeps the only handle the component has, so each
 * start stores it and each stop drops it.
 */
#include "platform/audio/audio_source_com.h"

#include "core/scheduling/frame_time.h"
#include "host/scene/game_object.h"
#include "object/data/data.h"
#include "object/runners.h"
#include "platform/audio/audio_hosts.h"
#include "platform/bridge.h"

namespace skiff {

template <class Player>
void AudioSourceWindow::OnEnable(Player& player) {
    cgEnableTime = SRPTime::GetFrameTime();
    if (startTime > 0) {
        isPlaying = false;
        return;
    }
    isPlaying = true;
    // A handle still held is stopped before it is overwritten, since nothing else here could stop
    // that clip afterwards.
    if (clipItem) player.StopAudioClip(clipItem.Get());
    clipItem = player.PlayAudioClip(path, isLoop);
}

template <class Player>
void AudioSourceWindow::OnUpdate(Player& player) {
    const float elapsed = SRPTime::GetFrameTime() - cgEnableTime;
    // With a start of 2 and an end of 5, the first update at 2 or later but before 5 plays. A
    // frame that jumps from 1.9 to 5.1 plays nothing.
    if (!isPlaying && startTime > 0 && elapsed >= startTime && endTime > 0 && elapsed < endTime) {
        // Set whether or not a handle comes back, so a play that yields null is not tried again
        // every frame.
        isPlaying = true;
        clipItem = player.PlayAudioClip(path, isLoop);
    }
    if (isPlaying && endTime > 0 && elapsed >= endTime) {
        isPlaying = false;
        player.StopAudioClip(clipItem.Get());
        clipItem = nullptr;
    }
}

template <class Player>
void AudioSourceWindow::OnDisable(Player& player) {
    isPlaying = false;
    player.StopAudioClip(clipItem.Get());
    clipItem = nullptr;
}

void RGUIWebGLWXAudioSource::Release() {
    RGUICom::Release();
    // This drops the handle without stopping its clip; the stop belongs to the deactivation.
    window = {};
}

void RGUIWebGLWXAudioSource::ReadInPool(int index) {
    RGUICom::ReadInPool(index);
    const WebGLWXAudioSourceDataItem& item = RGUIWebGLWXAudioSourceComDataPool::GetItem(*this, index);
    window.path = rguiData->GetString(item.pathID);
    window.isLoop = item.isLoop;
    window.startTime = item.startTime;
    window.endTime = item.endTime;
}

void RGUIWebGLWXAudioSource::OnEnableInNodeTree() {
    window.OnEnable(*this);
    RGUIRunners::AddUpdate(this);
}

void RGUIWebGLWXAudioSource::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
    window.OnDisable(*this);
}

void RGUIWebGLWXAudioSource::OnUpdate() {
    window.OnUpdate(*this);
}

Ref<IAudioHandler> RGUIWebGLWXAudioSource::PlayAudioClip(const std::string& path, bool isLoop) {
    // An unset hook yields no handle, and the window still counts as playing.
    return WebGLBridge::PlayAudioClip ? WebGLBridge::PlayAudioClip(path, isLoop, {}, {}) : nullptr;
}

void RGUIWebGLWXAudioSource::StopAudioClip(IAudioHandler* handle) {
    if (WebGLBridge::StopAudioClip) WebGLBridge::StopAudioClip(handle);
}

Ref<IAudioHandler> WebGLWXAudioSource::PlayAudioClip(const std::string& path, bool isLoop) {
    return PlatformAudio::PlayForComponent(path, isLoop, {});
}

void WebGLWXAudioSource::StopAudioClip(IAudioHandler* handle) {
    PlatformAudio::StopForComponent(handle);
}

void WebGLWXAudioSource::Describe(host::FieldArchive& archive) {
    archive.Field("path", window.path);
    archive.Field("isLoop", window.isLoop);
    archive.Field("startTime", window.startTime);
    archive.Field("endTime", window.endTime);
}

void WebGLWXAudioSource::OnEnable() {
    window.OnEnable(*this);
}

void WebGLWXAudioSource::OnDisable() {
    window.OnDisable(*this);
}

void WebGLWXAudioSource::Update() {
    window.OnUpdate(*this);
}

void WebGLWXAudioSource::CopyOnto(host::GameObject& target) const {
    // Only the settings are copied. The handle, the playing flag and the activation time belong to
    // this component's own run.
    WebGLWXAudioSource* copy = target.AddComponent<WebGLWXAudioSource>();
    copy->window.path = window.path;
    copy->window.isLoop = window.isLoop;
    copy->window.startTime = window.startTime;
    copy->window.endTime = window.endTime;
    copy->SetEnabled(GetEnabled());
}

}  // namespace skiff
