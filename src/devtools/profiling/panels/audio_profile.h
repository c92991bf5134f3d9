#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "devtools/profiling/panels/panel_buttons.h"
#include "host/base/ref.h"

namespace skiff {
class IAudioHandler;

/// `WebGLAudioProfile`: the panel that looks for audio clips that fail, hang or crash the host's playback. It plays
/// the low-quality clips of the audio table one after another through the platform audio hook and, before each,
/// uploads the state of every clip ("audio_pz63.txt"), so that the file on the report server names the clip that was
/// playing when a crash ended the run; "continue" downloads that file and goes on after that clip. Main thread only.
class WebGLAudioProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLAudioProfiles;
    static constexpr std::string_view kResultsFile = "audio_pz63.txt";
    SKIFF_MEMBER_ENUM(TestingState, int, None, Downloading, WaitUpload, Uploading, ReadyPlay, WaitPlay, Playing);
    SKIFF_MEMBER_ENUM(AudioState, int, Unkonwn, PlayError, Playing, PlaySucc, PlaySuccButNoBegin, PlayCrash);

    struct AudioItem {
        std::string path;
        float length = 0;
        std::string md5;
        AudioState state = AudioState::Unkonwn;
        float maxFrameTime = 0;
    };

    void SetView(host::GameObject* buttonTemplate, IText* consoleText, IButton* parentButton) override;
    void OnGameStop() override;
    void Start() override;
    void Stop(ReportCallback callback) override;
    void Update() override;
    std::string_view GetProfileName() const override { return "WebGLAudioProfile"; }

    void OnClickTestingBtn();
    void OnClickCleanBtn();

    TestingState GetTestingState() const { return testingState; }
    int GetCurIndex() const { return curIndex; }
    const std::vector<AudioItem>& GetAudioItems() const { return audioItems; }
    /// The results file: the index under test, then "path#md5#0.0ms#State" for each clip.
    std::string FormatResults() const;
    /// Takes the states of a results file for the clips whose digest it names alike; false if its first line is not
    /// a whole number of at least -1.
    bool ReadResults(std::string_view text);

private:
    void FreeResources() override;
    void CreateView();
    void BuildAudioItems();
    void UpdateWaitUpload();
    void Upload();
    void Play();
    void StopClip();
    void NoteFrameTime(AudioItem& item) const;
    void SetConsole(std::string_view text) const;
    void DownloadResults();

    host::GameObject* btnPrefab = nullptr;
    IButton* parentBtn = nullptr;
    IText* consoleText = nullptr;
    IButton* cleanBtn = nullptr;
    IButton* testingBtn = nullptr;
    TestingState testingState = TestingState::None;
    PanelButtons view;
    bool isOpen = false;
    std::vector<AudioItem> audioItems;
    int curIndex = 0;
    float playBeginTime = 0;
    Ref<IAudioHandler> audioHandler;
    /// Each play's callbacks test this, so that those of a clip that was stopped or passed change nothing.
    int playSerial = 0;
};

}  // namespace skiff
