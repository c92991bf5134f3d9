#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace skiff {

/// The audio adapter of a plain web page, which plays clips with the page's own audio elements: it forms the URL of a
/// clip file and hands it to the page, and the page reports a clip's end by its integer id. No page player is
/// connected in this build, so the page operations only log and a sound play gives -1. Main thread only.
class WebGLHTMLAudio {
public:
    using Callback = std::function<void()>;
    static constexpr int kNoClip = -1;

    static void Initialize();
    static void OnGameStop() {}
    static void SetVolume(float, bool) {}

    static std::string_view GetAudioQualityPath(std::string_view path) { return path; }
    static const std::string& GetAudioRootUrl();

    static void PlayBgm(std::string_view path);
    static void PlayBgmInId(int pathId);
    static void StopBgm();
    static int PlayAudioClip(std::string_view path, bool isLoop, Callback playEndCallback);
    static int PlayAudioClipInId(int pathId, bool isLoop, Callback playEndCallback);
    static void StopAudioClip(int id);
    /// The page's report: calls the id's callback once.
    static void OnHTMLAudioClipPlayEnded(int id);

    /// Where a page player would enter the callback of a clip that it started.
    static void AddPlayEndCallback(int id, Callback callback);

private:
    static void PlayAudioBgm(std::string_view url);
    static void StopAudioBgm();
};

}  // namespace skiff
