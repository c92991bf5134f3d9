/*
 * Builds one combined report from all recorders as a chain of asynchronous steps over a single
 * file-wide state. A click or the timer asks for the battery level; the answer fills the end
 * figures, writes the opening lines and asks the first recorder. Each recorder's answer starts the
 * next one, and the last starts the upload, whose answer frees the state for another run. Every
 * answer holds the run token and gives up once a game stop has destroyed it.
 */
#include "devtools/profiling/generate_reports.h"

#include <cmath>

#include "core/game_engine_state.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/loop/time.h"
#include "object/view_contracts.h"

namespace skiff {
namespace {

constexpr std::string_view kIdleLabel = "生成分析报告";

// `generateIndex` is the next recorder to ask. `isGenerating` spans from the click to the upload's
// answer, and `nextAutoGenerateTime` stays 0 until automatic runs are scheduled.
struct Reports {
    IButton* generateBtn = nullptr;
    IText* consoleText = nullptr;
    std::vector<Ref<WebGLBaseProfile>> generateProfileList;
    int generateIndex = 0;
    std::string reportSb;
    bool isGenerating = false;
    WebGLGenerateReports::GenerateData generateData;
    int nextAutoGenerateTime = 0;
    int autoGenerateCounts = 0;
    /// Each run's answers test this, so that a game stop in the middle of a run ends it for good.
    Ref<RefCounted> run;
};
Reports reports;

// Carries no data: being alive or destroyed is all it tells.
struct RunToken final : RefCounted {};

/// The token of the runs since the last game stop; a destroyed one tests false in the answers that hold it.
Ref<RefCounted> CurrentRun() {
    if (!reports.run) reports.run = MakeRef<RunToken>();
    return reports.run;
}

void SetButtonText(std::string_view text) {
    if (reports.generateBtn) reports.generateBtn->SetButtonText(text);
}

void SetConsoleText(std::string_view text) {
    if (reports.consoleText) reports.consoleText->SetText(text);
}

int WholeSecondsOfFrameTime() {
    return static_cast<int>(SRPTime::GetFrameTime());
}

void StepReport();

void StepReportComplete() {
    const Ref<RefCounted> run = CurrentRun();
    // The upload's result is not looked at, so the run ends and the button is freed on failure as
    // well.
    UploadProfileFile(ProfileFileName("_reports.txt"), reports.reportSb, "application/txt",
                      [run](bool, std::string_view) {
                          if (!run) return;
                          SetConsoleText("分析完成");
                          reports.isGenerating = false;
                          SetButtonText(kIdleLabel);
                      });
}

void StepReport() {
    const Ref<WebGLBaseProfile> profile = reports.generateProfileList[reports.generateIndex];
    SetConsoleText(Format("正在分析: {0},{1}/{2}", profile->GetProfileName(), reports.generateIndex + 1,
                          reports.generateProfileList.size()));
    // Must advance before the call below: a recorder may answer at once, and its answer reads the
    // index to choose the next step. With three recorders, answers at index 1 and 2 go on and the
    // one at 3 completes.
    ++reports.generateIndex;
    const Ref<RefCounted> run = CurrentRun();
    // A failed section does not end the run. Recorders that answer at once make these steps nest
    // on the stack.
    profile->GenerateReport(reports.reportSb, [run](bool, std::string_view) {
        if (!run) return;
        if (reports.generateIndex < static_cast<int>(reports.generateProfileList.size())) return StepReport();
        StepReportComplete();
    });
}

void StartReport() {
    reports.reportSb.clear();
    reports.generateIndex = 0;
    reports.generateProfileList.clear();
    // Walks the kinds from the highest value down, so the last kind's section comes first in the
    // report.
    for (int type = WebGLProfiles::kProfileCount - 1; type >= 0; --type) {
        reports.generateProfileList.emplace_back(&WebGLProfiles::GetProfile(static_cast<WebGLProfileType>(type)));
    }
    reports.reportSb += WebGLGenerateReports::FormatBaseInfo(reports.generateData);
    StepReport();
}

}  // namespace

std::string GetLocalLongTimeString() {
    const host::LocalTime now = host::Clock::GetLocalTime();
    return fmt::format("{:02}:{:02}:{:02}", now.hour, now.minute, now.second);
}

std::string WebGLGenerateReports::FormatBaseInfo(const GenerateData& data) {
    // 100 s to 1900 s gives 30 minutes; a battery going from 80 to 74 then gives a drop of 6 and a
    // rate of 0.2. The printed minutes are cut to whole ones, while the rate uses the exact
    // figure. A battery charged meanwhile gives negative values.
    const float minutes = (data.endTime - data.startTime) / 60;
    const int drop = data.startBattery - data.endBattery;
    const float rate = static_cast<float>(drop) / minutes;
    std::string text = Format("游戏在线时长:{0}min, {1}-{2} , 等级:Lv.{3} - Lv.{4}\n", static_cast<int>(minutes),
                              data.startTimeStr, data.endTimeStr, data.startRoleLevel, data.endRoleLevel);
    text += Format("功耗:{0:.1f}格电，{1:.1f}格电/分钟\n", static_cast<float>(drop), rate);
    return text;
}

void WebGLGenerateReports::SetView(IButton* generateBtn, IText* text) {
    reports.generateBtn = generateBtn;
    reports.consoleText = text;
    if (!generateBtn) return;
    generateBtn->AddClickListener(&OnClickGenerateReporstBtn);
    generateBtn->SetButtonText(kIdleLabel);
}

void WebGLGenerateReports::OnEnterGameScene() {
    // All start figures are taken when the battery answer arrives, so they describe the same
    // moment. Entering again overwrites them and moves the next automatic run, but keeps the count
    // of runs already made.
    WebGLProfiles::GetSystemBatteryAsync([run = CurrentRun()](int level) {
        if (!run) return;
        GenerateData& data = reports.generateData;
        data.startTimeStr = GetLocalLongTimeString();
        data.startTime = SRPTime::GetFrameTime();
        data.startBattery = level;
        data.startRoleLevel = gameEngineState.roleLevel;
        if (SystemInfos::s_isInsideNetWork && SystemInfos::s_isAssetBundle) {
            reports.nextAutoGenerateTime = WholeSecondsOfFrameTime() + kAutoGenerateTimeInterval;
        }
    });
}

void WebGLGenerateReports::Update() {
    // 0 means nothing is scheduled, as in builds that fail the test in `OnEnterGameScene`.
    if (reports.nextAutoGenerateTime < 1) return;
    if (SRPTime::GetFrameTime() < static_cast<float>(reports.nextAutoGenerateTime)) return;
    if (reports.autoGenerateCounts >= kAutoGenerateMaxCount) return;
    ++reports.autoGenerateCounts;
    // Counts from now, not from the missed mark: at 700.8 s the next run is due at 1300 s.
    reports.nextAutoGenerateTime = WholeSecondsOfFrameTime() + kAutoGenerateTimeInterval;
    OnClickGenerateReporstBtn();
}

void WebGLGenerateReports::OnClickGenerateReporstBtn() {
    // Taken at the click, not at the battery's answer, so that a second click meanwhile starts no second run.
    if (reports.isGenerating) return;
    reports.isGenerating = true;
    // The end figures must be complete before `StartReport`, which formats them into the opening
    // lines straight away.
    WebGLProfiles::GetSystemBatteryAsync([run = CurrentRun()](int level) {
        if (!run) return;
        GenerateData& data = reports.generateData;
        data.endTimeStr = GetLocalLongTimeString();
        data.endTime = SRPTime::GetFrameTime();
        data.endBattery = level;
        data.endRoleLevel = gameEngineState.roleLevel;
        SetButtonText("正在分析...");
        StartReport();
    });
}

void WebGLGenerateReports::OnGameStop() {
    // Comes before the reset, because pending answers hold references of their own: dropping ours
    // would leave the token alive and let them write into the fresh state. The next `CurrentRun`
    // makes a new token.
    if (reports.run) reports.run->Destroy();
    IButton* const button = reports.generateBtn;
    IText* const text = reports.consoleText;
    reports = {};
    // The window's view outlives a restart; only the run's state starts again.
    reports.generateBtn = button;
    reports.consoleText = text;
}

bool WebGLGenerateReports::IsGenerating() {
    return reports.isGenerating;
}

const WebGLGenerateReports::GenerateData& WebGLGenerateReports::GetGenerateData() {
    return reports.generateData;
}

int WebGLGenerateReports::GetAutoGenerateCounts() {
    return reports.autoGenerateCounts;
}

}  // namespace skiff
