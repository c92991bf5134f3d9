#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "devtools/profiling/panels/panel_buttons.h"
#include "host/base/text.h"

namespace skiff {

/// `WebGLLuaProfile`: the panel that runs the game scripts' own Lua profiler. Three toggles below the panel's button
/// start and stop a CPU, memory or summary profile through four functions of the scripts, and upload what the scripts
/// give back ("{title}_luacpu{n}.json", "{title}_luamem.csv", "{title}_luasummary.csv"). A summary is also merged into
/// the all-device summary that the report server keeps per platform, with its list of functions to ignore. Before the
/// window binds the scripts' functions, the toggles only change their labels. Main thread only.
class WebGLLuaProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLLuaProfile;
    SKIFF_MEMBER_ENUM(State, int, None, CPUProfiling, SummaryProfiling, MemoryProfiling);
    SKIFF_MEMBER_ENUM(LuaProfileType, int, CPU, Summary, Memory);

    using StartProfileLuaAction = std::function<void(int kind)>;
    using StopProfileLuaAction = std::function<std::string()>;
    using GetProfileInfoAction = std::function<std::string()>;
    using CheckProfileIsNeedCompleteAction = std::function<bool()>;

    /// One row of the all-device summary.
    struct LuaRecordItem {
        std::string tag;
        std::string name;
        int costTime = 0;
        int totalCostTime = 0;
        int costMem = 0;
        int totalCostMem = 0;
        int totalCount = 0;
        int reportTimes = 0;
    };

    void SetIsAutoLuaProfile(bool isCpu, bool isSummary, bool isMemory);
    void SetLuaAction(StartProfileLuaAction start, StopProfileLuaAction stop, GetProfileInfoAction info,
                      CheckProfileIsNeedCompleteAction check);

    void SetView(host::GameObject* buttonTemplate, IText* consoleText, IButton* parentButton) override;
    void Start() override;
    void Stop(ReportCallback callback) override;
    void Update() override;
    void OnEnterGameScene() override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLLuaProfile"; }

    void OnClickCpuProfileBtn();
    void OnClickMemoryProfileBtn();
    void OnClickSummaryProfileBtn();

    State GetState() const { return state; }
    bool IsOpen() const { return isOpen; }

    /// Merges summary lines into the all-device summary on the report server and writes it and the ignore list back.
    static void MergeAllSummaryRecord(std::vector<std::string> lines, ReportCallback callback);
    /// A line of seven or more comma-separated fields whose numbers are integers. A row of the all-device summary takes
    /// `reportTimes` from an eighth field, which must then be an integer too; a row of the scripts' has none, and
    /// whatever follows its seventh field is passed over.
    static std::optional<LuaRecordItem> ParseRecord(std::string_view line, bool hasReportTimes = true);
    static const std::vector<LuaRecordItem>& GetAllRecords();
    static const StringSet& GetIgnoreSet();

private:
    struct Toggle;
    static const Toggle kToggles[];

    void FreeResources() override;
    void OnClickToggle(const Toggle& toggle);
    void TryStop(const Toggle& toggle);
    void StartProfile(LuaProfileType kind);
    void StopAndReport();
    void Report(std::string_view content, ReportCallback callback);
    void AnalyzeReport(std::string& builder) const;
    void SetConsole(std::string_view text) const;
    IButton*& ButtonOf(const Toggle& toggle);

    StartProfileLuaAction startProfileLuaAction;
    StopProfileLuaAction stopProfileLuaAction;
    GetProfileInfoAction getProfileInfoAction;
    CheckProfileIsNeedCompleteAction checkProfileIsNeedComplete;
    bool isAutoLuaCpuProfile = false;
    bool isAutoLuaMemProfile = false;
    bool isAutoLuaSummaryProfile = false;
    bool isOpen = false;
    State state = State::None;
    host::GameObject* btnPrefab = nullptr;
    IText* consoleText = nullptr;
    IButton* parentBtn = nullptr;
    IButton* cpuProfileBtn = nullptr;
    IButton* memoryProfileBtn = nullptr;
    IButton* summaryProfileBtn = nullptr;
    PanelButtons view;
    int fileCount = 0;
    float nextCheckAutoReportTime = 0;
    LuaProfileType profileType = LuaProfileType::CPU;
    int summaryCount = 0;
};

}  // namespace skiff
