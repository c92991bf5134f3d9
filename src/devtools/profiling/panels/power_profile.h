#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "devtools/profiling/panels/panel_buttons.h"

namespace skiff {

/// `WebGLPowerProfile`: the panel for measuring battery drain and drawing cost on a device. Its twelve buttons below
/// the panel's own switch parts of the engine's work off or change them (scene drawing, pixel ratio, main-camera
/// scale, override and overdraw materials, the Lua collector), keep the download queue busy with background downloads,
/// and run battery tests, each from a click to the next (or an hour), uploaded together as "{title}_power.csv". The
/// switches keep their effect while the panel is closed. Main thread only.
class WebGLPowerProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLPowerProfile;
    SKIFF_MEMBER_ENUM(TestingState, int, None, Testing, Uploading, UploadFail, UploadSucc);
    /// Downloads in flight that the load keeps, and so also the most it starts in one frame.
    static constexpr int kMaxDownloadingCount = 21;
    /// A running test stops and reports itself after this many seconds, while the panel is open.
    static constexpr int kTestingReportTime = 3600;

    struct RecordItem {
        std::string desc;
        float startTime = 0;
        float endTime = 0;
        std::string startTimeStr;
        std::string endTimeStr;
        int64_t startPower = 0;
        int64_t endPower = 0;
    };

    void SetView(host::GameObject* buttonTemplate, IText* consoleText, IButton* parentButton) override;
    void Start() override;
    void Stop(ReportCallback callback) override;
    void Update() override;
    std::string_view GetProfileName() const override { return "WebGLPowerProfile"; }
    bool IsOpen() const { return isOpen; }

    void OnClickSceneVisibilityBtn();
    void OnClickEffectVisibilityBtn();
    void OnClickRoleVisibilityBtn();
    void OnClickUIVisibilityBtn();
    void OnClickPixelRationBtn();
    void OnClickCameraScaleBtn();
    void OnClickOverrideMaterialBtn();
    void OnClickOverdrawMaterialBtn();
    void OnClickLuaGCBtn();
    void OnClickDownloadBtn();
    void OnClickLoadBtn();
    void OnClickTestingBtn();

    TestingState GetTestingState() const { return testingState; }
    float GetPixelRatioScale() const { return pixelRatioScale; }
    float GetCameraScale() const { return cameraScale; }
    const std::vector<RecordItem>& GetRecords() const { return recordList; }
    int GetDownloadingCount() const { return downloadingCount; }
    int GetTotalDownloadCount() const { return totalDownloadCount; }

    /// The report's text: its header and one line for each test.
    static std::string FormatReport(const std::vector<RecordItem>& records);

private:
    void FreeResources() override;
    void CreateView();
    /// Each turn on takes a reference on each material, and each turn off gives it back.
    void UseOverrideMaterials(bool isOn);
    void UseOverdrawMaterial(bool isOn);
    void InternalDownloadAb();
    void StopAndRepot(ReportCallback callback);
    void Report(ReportCallback callback);
    void SetConsole(std::string_view text) const;

    host::GameObject* btnPrefab = nullptr;
    IText* consoleText = nullptr;
    IButton* parentBtn = nullptr;
    IButton* sceneVisibiltiyBtn = nullptr;
    IButton* effectVisibiltiyBtn = nullptr;
    IButton* roleVisibiltiyBtn = nullptr;
    IButton* uiVisibiltiyBtn = nullptr;
    bool sceneVisible = true;
    bool effectVisible = true;
    bool roleVisible = true;
    bool uiVisible = true;
    IButton* pixelRatioBtn = nullptr;
    float defaultPixelRatio = 1;
    float pixelRatioScale = 1;
    int pixelRatioScaleDir = -1;
    IButton* cameraScaleBtn = nullptr;
    float cameraScale = 1;
    int cameraScaleDir = -1;
    IButton* overrideMaterialBtn = nullptr;
    bool isUseOverrideMaterial = false;
    /// The references that the switches hold on the opaque and transparent, and the overdraw material; 0 for none.
    std::array<int, 2> overrideMaterialIds{};
    IButton* overdrawMaterialBtn = nullptr;
    bool isUseOverdrawMaterial = false;
    int overdrawMaterialId = 0;
    IButton* luaGCBtn = nullptr;
    bool isLuaGC = true;
    IButton* startDownloadBtn = nullptr;
    bool isDownloading = false;
    std::vector<std::string> downloadABNameList;
    int downloadIndex = 0;
    int downloadingCount = 0;
    int totalDownloadCount = 0;
    /// 64 bits: the load goes round the whole table again and again, and soon passes 2 GiB.
    int64_t totalDownloadSize = 0;
    IButton* startLoadBtn = nullptr;
    bool isLoading = false;
    IButton* testingBtn = nullptr;
    TestingState testingState = TestingState::None;
    PanelButtons view;
    bool isOpen = false;
    std::vector<RecordItem> recordList;
    std::string consoleSb;
};

/// Steps a scale between 0.1 and 1 and back by `step`, turning at the first value past either bound.
void StepPowerScale(float& scale, int& direction, float step, bool isLowerTestedFirst);

}  // namespace skiff
