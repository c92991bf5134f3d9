/*
 * Plays audio clips one at a time while a results file on the server is kept ahead of the
 * playback. Start() builds the buttons and the sorted clip list; a click sets testingState, and
 * Update() then drives it: WaitUpload picks a clip, ReadyPlay starts it, WaitPlay and Playing
 * watch the clock. Upload, download and player callbacks change the same testingState and curIndex
 * between updates. A clip must be uploaded as crashed before it is played, since nothing can be
 * written once the process is gone.
 */
#include "devtools/profiling/panels/audio_profile.h"

#include <algorithm>
#include <unordered_map>

#include "assets/audio_datas.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"
#include "loading/string_pool.h"
#include "object/view_contracts.h"
#include "platform/bridge.h"

namespace skiff {
namespace {

/// A clip that has not begun after this long is skipped as failed.
constexpr float kPlayTimeoutSeconds = 10;
/// A clip that plays is stopped after this long: that it began is what the test needs to know.
constexpr float kPlayingSeconds = 1;
// Clips whose path lacks this mark are stepped over without being played.
constexpr std::string_view kLowQualityMark = "_lowquality";
constexpr int kResultFieldCount = 4;

}  // namespace

void WebGLAudioProfile::SetView(host::GameObject* buttonTemplate, IText* console, IButton* parentButton) {
    btnPrefab = buttonTemplate;
    consoleText = console;
    parentBtn = parentButton;
}

void WebGLAudioProfile::SetConsole(std::string_view text) const {
    if (consoleText) consoleText->SetText(text);
}

// Reopening just shows the existing buttons, so the clip list and a test in progress are kept. The
// first start, or one after view.Forget(), builds both anew.
void WebGLAudioProfile::Start() {
    isOpen = true;
    if (view.IsCreated()) return view.SetActive(true);
    CreateView();
    BuildAudioItems();
}

// This freezes the test rather than cancelling it: Update() does nothing while isOpen is false,
// but a callback still on its way can change testingState.
void WebGLAudioProfile::Stop(ReportCallback callback) {
    isOpen = false;
    view.SetActive(false);
    if (callback) callback(true, "");
}

// After Forget() the next Start() goes through CreateView() again, which puts testingState back to
// None and so ends a wait in `Downloading`.
void WebGLAudioProfile::OnGameStop() {
    isOpen = false;
    view.Forget();
}

void WebGLAudioProfile::FreeResources() {
    view.Forget();
    audioHandler = nullptr;
}

void WebGLAudioProfile::CreateView() {
    view.Begin(btnPrefab, parentBtn);
    cleanBtn = view.Add("继续上一次的测试", Guarded([this] { OnClickCleanBtn(); }));
    testingBtn = view.Add("开启新的测试", Guarded([this] { OnClickTestingBtn(); }));
    view.End();
    testingState = TestingState::None;
}

void WebGLAudioProfile::BuildAudioItems() {
    audioItems.clear();
    const std::span<const AudioDatas::AudioCliptem> clips = AudioDatas::GetAudioClips();
    Log::Error("音频数量: {0}", clips.size());
    for (const AudioDatas::AudioCliptem& clip : clips) {
        if (clip.path.empty()) continue;
        audioItems.push_back({clip.path, clip.length, std::string(StringPool::GetString(clip.md5StrId))});
    }
    // The order of equal lengths is not kept, as the test never needed it to be.
    std::ranges::sort(audioItems, {}, &AudioItem::length);
}

void WebGLAudioProfile::OnClickTestingBtn() {
    // Clicks count only while idle, so that curIndex is not moved under a clip or an upload in
    // flight.
    if (testingState != TestingState::None) return;
    testingState = TestingState::WaitUpload;
    curIndex = 0;
}

// Nothing is cleaned, whatever the name says: this is the "continue" button, which takes index and
// states from the uploaded file.
void WebGLAudioProfile::OnClickCleanBtn() {
    if (testingState != TestingState::None) return;
    testingState = TestingState::Downloading;
    DownloadResults();
}

void WebGLAudioProfile::DownloadResults() {
    SetConsole("正在下载已收集的日志...");
    WebGLLoadUtility::GetWebGlLoadInterface().DownLoadFile(
        kResultsFile, Guarded([this](bool isSucc, std::string_view text) {
            // After a failure the panel waits in `Downloading` until the game run ends.
            if (!isSucc || !ReadResults(text)) return SetConsole("下载失败，如果不是首次收集，请检查！");
            const std::string message = Format("下载成功, 开始收集  curIndex: {0}", curIndex);
            SetConsole(message);
            Log::Error(message);
            testingState = TestingState::WaitUpload;
        }));
}

bool WebGLAudioProfile::ReadResults(std::string_view text) {
    const std::vector<std::string_view> lines = Split(text, '\n');
    const std::optional<int> index = ParseInt(lines.front());
    if (!index || *index < -1) return false;
    // The saved index is that of the clip under test at the time, so the run goes on one further:
    // "7" gives 8 and "-1" gives 0. An index past the list's end leads to one more upload and then
    // the finish.
    curIndex = *index + 1;
    struct Record {
        std::string_view md5;
        AudioState state;
    };
    // Paths and digests here are views into `text`, so the map must not outlive this call; the
    // items receive only the state.
    std::unordered_map<std::string_view, Record> records;
    for (size_t line = 1; line < lines.size(); ++line) {
        const std::vector<std::string_view> fields = Split(lines[line], '#');
        if (fields.size() < kResultFieldCount) continue;
        const std::optional<AudioState> state = ParseEnum<AudioState>(Trim(fields[3]));
        // A line with an unknown state is dropped, and try_emplace keeps the first of several
        // lines for one path. The frame time in fields[2] is not read back.
        if (state) records.try_emplace(fields[0], Record{fields[1], *state});
    }
    for (AudioItem& item : audioItems) {
        const auto found = records.find(item.path);
        // A different digest means the file under this path has changed, so the old outcome no
        // longer applies and the item's state stays as it was.
        if (found != records.end() && found->second.md5 == item.md5) item.state = found->second.state;
    }
    return true;
}

std::string WebGLAudioProfile::FormatResults() const {
    std::string text = Format("{0}\n", curIndex);
    for (const AudioItem& item : audioItems) {
        // maxFrameTime is scaled from seconds to milliseconds: 0.0334 is written as "33.4ms".
        text += Format("{0}#{1}#{2:.1f}ms#{3}\n", item.path, item.md5, item.maxFrameTime * 1000, item.state);
    }
    return text;
}

void WebGLAudioProfile::Update() {
    if (!isOpen) return;
    switch (testingState) {
        case TestingState::WaitUpload: return UpdateWaitUpload();
        case TestingState::ReadyPlay: return Play();
        case TestingState::WaitPlay: {
            AudioItem& item = audioItems[curIndex];
            NoteFrameTime(item);
            if (SRPTime::GetFrameTime() - playBeginTime <= kPlayTimeoutSeconds) return;
            const std::string message = Format("播放音频超时，跳过 {0}", item.path);
            SetConsole(message);
            Log::Error(message);
            testingState = TestingState::WaitUpload;
            item.state = AudioState::PlayError;
            StopClip();
            // Skipped, as the message says: a clip that hangs would hang again, and played again it would hold the
            // test for ever. It keeps its error, and the next clip is the one under test.
            ++curIndex;
            return;
        }
        case TestingState::Playing: {
            AudioItem& item = audioItems[curIndex];
            NoteFrameTime(item);
            if (SRPTime::GetFrameTime() - playBeginTime <= kPlayingSeconds) return;
            // curIndex stays put here. The item's state is Playing, which ranks above PlayError,
            // so UpdateWaitUpload() steps past it on the next update.
            testingState = TestingState::WaitUpload;
            const std::string message = Format("跳过音频 {0}", item.path);
            SetConsole(message);
            Log::Error(message);
            StopClip();
            return;
        }
        default: return;
    }
}

void WebGLAudioProfile::UpdateWaitUpload() {
    if (curIndex < static_cast<int>(audioItems.size())) {
        AudioItem& item = audioItems[curIndex];
        // This rests on the order of AudioState: Unkonwn and PlayError are still to be played,
        // while Playing and all after it count as an outcome. One clip is passed per update, so a
        // long run of skipped clips takes as many updates.
        if (item.path.find(kLowQualityMark) == std::string::npos || item.state > AudioState::PlayError) {
            ++curIndex;
            return;
        }
        // Marked as crashed in advance: if playing kills the process, the uploaded file already
        // says so. Otherwise onBegin, onEnd or the timeout overwrites it.
        item.state = AudioState::PlayCrash;
    }
    // Reached before each clip that is to be played, and once more past the last clip to upload
    // the final states.
    Upload();
}

void WebGLAudioProfile::Upload() {
    testingState = TestingState::Uploading;
    SetConsole("正在上传....");
    UploadProfileFile(kResultsFile, FormatResults(), "application/json",
                      Guarded([this](bool isSucc, std::string_view reason) {
                          SetConsole(isSucc ? std::string("上报成功") : Format("上报失败：{0}", reason));
                          if (isSucc && curIndex >= static_cast<int>(audioItems.size())) {
                              testingState = TestingState::None;
                              SetConsole("Test Finish");
                              return;
                          }
                          // A failed upload ends the test, as a crash in the next clip would
                          // otherwise leave no trace on the server.
                          testingState = isSucc ? TestingState::ReadyPlay : TestingState::None;
                      }));
}

void WebGLAudioProfile::NoteFrameTime(AudioItem& item) const {
    item.maxFrameTime = std::max(item.maxFrameTime, SRPTime::GetDeltaTime());
}

void WebGLAudioProfile::Play() {
    testingState = TestingState::WaitPlay;
    playBeginTime = SRPTime::GetFrameTime();
    // Copied because the callbacks use it later, when audioItems may have been rebuilt.
    const std::string path = audioItems[curIndex].path;
    SetConsole(Format("开始下载音频 {0}", path));
    Log::Error("PlayAudio {0}", path);
    const int serial = ++playSerial;
    // The serial ties a callback to this very play; the index test keeps audioItems[curIndex]
    // within a list that may have become shorter.
    const auto isCurrent = [this, serial] {
        return serial == playSerial && curIndex < static_cast<int>(audioItems.size());
    };
    auto onEnd = Guarded([this, isCurrent, path] {
        // The player may answer the panel's own stop with this; that clip keeps the state its stop left.
        if (!isCurrent()) return;
        Log::Error("PlayAudioEnd {0}", path);
        SetConsole(Format("播放音频结束 {0}  {1}/{2}", path, curIndex, audioItems.size()));
        AudioItem& item = audioItems[curIndex];
        // The state is PlayCrash when Play() runs and only onBegin turns it into Playing. An end
        // that still finds PlayCrash therefore came without a begin and gives PlaySuccButNoBegin.
        item.state = item.state == AudioState::Playing ? AudioState::PlaySucc : AudioState::PlaySuccButNoBegin;
        NoteFrameTime(item);
        testingState = TestingState::WaitUpload;
        ++curIndex;
    });
    auto onBegin = Guarded([this, isCurrent, path] {
        // A begin counts only while it is waited for; a repeated one must not restart the clock.
        if (!isCurrent() || testingState != TestingState::WaitPlay) return;
        Log::Error("PlayAudioBegin {0}", path);
        SetConsole(Format("正在播放音频 {0}  {1}/{2}", path, curIndex, audioItems.size()));
        testingState = TestingState::Playing;
        AudioItem& item = audioItems[curIndex];
        item.state = AudioState::Playing;
        // The clock restarts so that the playing time is measured from the begin, without the time
        // spent loading.
        playBeginTime = SRPTime::GetFrameTime();
        NoteFrameTime(item);
    });
    // With no hook bound nothing calls back, so the clip runs into the timeout in WaitPlay and
    // ends as PlayError.
    audioHandler = WebGLBridge::PlayAudioClip ? WebGLBridge::PlayAudioClip(path, false, onEnd, onBegin) : nullptr;
}

void WebGLAudioProfile::StopClip() {
    // The member is emptied before the hook runs, and the local reference holds the handler until
    // the call is over.
    const Ref<IAudioHandler> handler = std::exchange(audioHandler, nullptr);
    // What the stopped clip's player answers from now on, at once or later, is for a clip that is done with.
    ++playSerial;
    if (handler && WebGLBridge::StopAudioClip) WebGLBridge::StopAudioClip(handler.Get());
}

}  // namespace skiff
