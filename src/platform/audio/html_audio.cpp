#include "platform/audio/html_audio.h"

#include "assets/audio_datas.h"
#include "host/base/log.h"
#include "loading/download/update_url.h"
#include "loading/string_pool.h"
#include "platform/audio/audio_records.h"

namespace skiff {
namespace {

struct State {
    std::unordered_map<int, WebGLHTMLAudio::Callback> playAudioCallbackDic;
    std::string audioRootUrl;
};

State& GetState() {
    static State state;
    return state;
}

}  // namespace

void WebGLHTMLAudio::Initialize() {
    GetState() = {};
}

const std::string& WebGLHTMLAudio::GetAudioRootUrl() {
    State& state = GetState();
    if (state.audioRootUrl.empty()) state.audioRootUrl = AudioRootUrl(WebGLUpdateUrl::GetUpdateUrl(), false);
    return state.audioRootUrl;
}

void WebGLHTMLAudio::PlayBgm(std::string_view path) {
    // A path without a file names no URL, and so does not fix the root while another update URL may still come.
    if (!AudioDatas::TryGetAudioCliptem(path)) return;
    PlayAudioBgm(AudioClipUrl(GetAudioRootUrl(), path));
}

void WebGLHTMLAudio::PlayBgmInId(int pathId) {
    PlayBgm(StringPool::GetString(pathId));
}

void WebGLHTMLAudio::StopBgm() {
    StopAudioBgm();
}

int WebGLHTMLAudio::PlayAudioClip(std::string_view path, bool, Callback) {
    if (!AudioDatas::TryGetAudioCliptem(path)) return kNoClip;
    // The URL is formed for a page player; none is connected, so nothing starts and the callback is not kept.
    (void)AudioClipUrl(GetAudioRootUrl(), path);
    return kNoClip;
}

int WebGLHTMLAudio::PlayAudioClipInId(int pathId, bool isLoop, Callback playEndCallback) {
    return PlayAudioClip(StringPool::GetString(pathId), isLoop, std::move(playEndCallback));
}

void WebGLHTMLAudio::StopAudioClip(int id) {
    Log::Info("[Editor] StopAudio: {0}", id);
}

void WebGLHTMLAudio::AddPlayEndCallback(int id, Callback callback) {
    GetState().playAudioCallbackDic[id] = std::move(callback);
}

void WebGLHTMLAudio::OnHTMLAudioClipPlayEnded(int id) {
    auto& callbacks = GetState().playAudioCallbackDic;
    const auto found = callbacks.find(id);
    if (found == callbacks.end()) return;
    Callback callback = std::move(found->second);
    callbacks.erase(found);
    if (callback) callback();
}

void WebGLHTMLAudio::PlayAudioBgm(std::string_view url) {
    Log::Info("[Editor] PlayBgm: {0}", url);
}

void WebGLHTMLAudio::StopAudioBgm() {
    Log::Info("[Editor] StopBgm");
}

}  // namespace skiff
