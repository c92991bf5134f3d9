/*
 * Runs the scripts' profiler through bound functions, uploads the text it returns and merges
 * summaries into a list shared by all devices. A click or the check in Update() leads to
 * StopAndReport() and on to Report(), which chooses file and format by profileType. `state` tells
 * which toggle is on, while profileType keeps the kind last started and so is still right once
 * `state` is back to None. After a summary's own upload, MergeAllSummaryRecord() downloads the
 * shared files, merges them in allDevice and uploads the result. The bound functions may be empty,
 * so their uses test them first.
 */
#include "devtools/profiling/panels/lua_profile.h"

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "object/view_contracts.h"

namespace skiff {
namespace {

constexpr float kAutoCompleteCheckSeconds = 1;
// Tag, name and five integers; a row of the all-device summary has `reportTimes` behind them, at
// index 7.
constexpr int kRecordFieldCount = 7;
// A summary row whose tag starts with this puts its function on the ignore list during a merge.
constexpr std::string_view kIgnoreMark = "【ignore】";
constexpr std::string_view kSummaryHeader =
    "tag, name, costTime(ms), totalCostTime(ms), costMem(kb), totalCostMem(kb), totalCount\n";
constexpr std::string_view kMemoryHeader =
    "tag, name, costMem(kb), totalCostmem(kb), selfCostMem(kb), selfTotalCostmem(kb), totalCount\n";
constexpr std::string_view kAllSummaryHeader =
    "tag, name, costTime(ms), totalCostTime(ms), costMem, totalCostMem(ms), totalCount, reportTimes\n";

/// The all-device summary while it is merged, and the functions to leave out of it; shared by every merge of the
/// process and refilled from the server each time.
struct AllDevice {
    std::vector<WebGLLuaProfile::LuaRecordItem> recordList;
    StringSet ignoreSet;
    /// The ignore list in the order that it came: the downloaded lines, then each one ignored since.
    std::vector<std::string> ignoreLines;

    // The set decides whether the name is new, so ignoreLines holds each name once, at the place
    // where it first came. Both must be changed together.
    void Ignore(const std::string& name) {
        if (ignoreSet.insert(name).second) ignoreLines.push_back(name);
    }
};
AllDevice allDevice;

// Names differ by direction: an upload carries the report game id at the end, while a download
// asks for the name without it.
std::string AllDeviceName(std::string_view kind, bool isUpload) {
    const std::string platform = WebGLProfiles::GetPlatformName();
    return isUpload ? Format("alldevice_lua_{0}_{1}_{2}.csv", kind, platform, WebGLProfiles::GetReportGameId())
                    : Format("alldevice_lua_{0}_{1}.csv", kind, platform);
}

/// The header, then every piece of the scripts' text split at line feeds, empty ones kept, each with its line feed.
std::string LinesFile(std::string_view header, const std::vector<std::string_view>& lines) {
    std::string file(header);
    for (std::string_view line : lines) file.append(line).push_back('\n');
    return file;
}

}  // namespace

/// One of the three toggles below the panel's button.
struct WebGLLuaProfile::Toggle {
    State state;
    LuaProfileType kind;
    std::string_view startLabel;
    std::string_view stopLabel;
};

// The order is fixed by the OnClick...ProfileBtn() methods, which use indexes 0 to 2. The entries
// live as long as the process, so the button handlers can hold references to them and
// OnClickToggle() can compare addresses.
const WebGLLuaProfile::Toggle WebGLLuaProfile::kToggles[] = {
    {State::CPUProfiling, LuaProfileType::CPU, "开始Cpu", "结束Cpu"},
    {State::MemoryProfiling, LuaProfileType::Memory, "开始Mem", "结束Mem"},
    {State::SummaryProfiling, LuaProfileType::Summary, "开始监测", "结束监测"},
};

// The flags are read only when Start() creates the buttons, so setting them later has no effect on
// a panel that is already built. If several are set, memory goes before CPU and CPU before
// summary.
void WebGLLuaProfile::SetIsAutoLuaProfile(bool isCpu, bool isSummary, bool isMemory) {
    isAutoLuaCpuProfile = isCpu;
    isAutoLuaSummaryProfile = isSummary;
    isAutoLuaMemProfile = isMemory;
}

void WebGLLuaProfile::SetLuaAction(StartProfileLuaAction start, StopProfileLuaAction stop, GetProfileInfoAction info,
                                   CheckProfileIsNeedCompleteAction check) {
    startProfileLuaAction = std::move(start);
    stopProfileLuaAction = std::move(stop);
    getProfileInfoAction = std::move(info);
    checkProfileIsNeedComplete = std::move(check);
}

void WebGLLuaProfile::SetView(host::GameObject* buttonTemplate, IText* console, IButton* parentButton) {
    btnPrefab = buttonTemplate;
    consoleText = console;
    parentBtn = parentButton;
}

// Returns the member itself by reference, so that Start() can store the new button through it. The
// default branch serves the summary toggle.
IButton*& WebGLLuaProfile::ButtonOf(const Toggle& toggle) {
    switch (toggle.state) {
        case State::CPUProfiling: return cpuProfileBtn;
        case State::MemoryProfiling: return memoryProfileBtn;
        default: return summaryProfileBtn;
    }
}

void WebGLLuaProfile::Start() {
    isOpen = true;
    // Returning here also keeps the auto start from toggling a profile again each time the panel
    // is reopened.
    if (view.IsCreated()) return view.SetActive(true);
    view.Begin(btnPrefab, parentBtn);
    for (const Toggle& toggle : kToggles) {
        ButtonOf(toggle) = view.Add(toggle.startLabel, Guarded([this, &toggle] { OnClickToggle(toggle); }));
    }
    view.End();
    if (isAutoLuaMemProfile) {
        OnClickMemoryProfileBtn();
    } else if (isAutoLuaCpuProfile) {
        OnClickCpuProfileBtn();
    } else if (isAutoLuaSummaryProfile) {
        OnClickSummaryProfileBtn();
    }
}

// Only the panel closes: a running profile is neither stopped nor uploaded and `state` stays, but
// Update() makes no checks until the panel is open again.
void WebGLLuaProfile::Stop(ReportCallback callback) {
    isOpen = false;
    view.SetActive(false);
    if (callback) callback(true, "");
}

void WebGLLuaProfile::FreeResources() {
    view.Forget();
}

void WebGLLuaProfile::OnClickCpuProfileBtn() {
    OnClickToggle(kToggles[0]);
}

void WebGLLuaProfile::OnClickMemoryProfileBtn() {
    OnClickToggle(kToggles[1]);
}

void WebGLLuaProfile::OnClickSummaryProfileBtn() {
    OnClickToggle(kToggles[2]);
}

void WebGLLuaProfile::OnClickToggle(const Toggle& toggle) {
    // Others are stopped first because Report() picks the file by profileType, which
    // StartProfile() overwrites. With CPU running, a click on memory uploads the CPU text, sets
    // `state` to None and then starts the memory profile below.
    for (const Toggle& other : kToggles) {
        if (&other != &toggle) TryStop(other);
    }
    if (state == toggle.state) {
        state = State::None;
        StopAndReport();
    } else if (state == State::None) {
        state = toggle.state;
        StartProfile(toggle.kind);
    }
    // The label follows the state reached, so a start and a stop share this line.
    SetLabel(ButtonOf(toggle), state == toggle.state ? toggle.stopLabel : toggle.startLabel);
}

void WebGLLuaProfile::TryStop(const Toggle& toggle) {
    if (state != toggle.state) return;
    state = State::None;
    SetLabel(ButtonOf(toggle), toggle.startLabel);
    StopAndReport();
}

// The kind is recorded even when no start function is bound. It is not reset on stop, since the
// report that follows still needs it.
void WebGLLuaProfile::StartProfile(LuaProfileType kind) {
    profileType = kind;
    if (startProfileLuaAction) startProfileLuaAction(static_cast<int>(kind));
}

void WebGLLuaProfile::SetConsole(std::string_view text) const {
    if (consoleText) consoleText->SetText(text);
}

void WebGLLuaProfile::StopAndReport() {
    if (!stopProfileLuaAction) return;
    const std::string content = stopProfileLuaAction();
    SetConsole("正在上传，请稍候...");
    Report(content, Guarded([this](bool isSucc, std::string_view reason) {
               SetConsole(isSucc ? std::string("上传成功") : Format("上传失败，原因：{0}", reason));
           }));
}

void WebGLLuaProfile::Report(std::string_view content, ReportCallback callback) {
    switch (profileType) {
        case LuaProfileType::CPU:
            // The counter gives every CPU report a name of its own, "_luacpu0.json", then
            // "_luacpu1.json"; the memory and summary files keep one fixed suffix. It advances
            // whether or not the upload succeeds.
            UploadProfileFile(ProfileFileName(Format("_luacpu{0}.json", fileCount++)), content, "application/json",
                              std::move(callback));
            return;
        case LuaProfileType::Summary: {
            const std::vector<std::string_view> lines = Split(content, '\n');
            summaryCount = static_cast<int>(lines.size());
            // `lines` only views `content`, which may be gone when the upload answers, so the
            // merge gets its own strings. LinesFile() below reads `lines`, not `kept`, and is not
            // disturbed by the move.
            std::vector<std::string> kept(lines.begin(), lines.end());
            UploadProfileFile(
                ProfileFileName("_luasummary.csv"), LinesFile(kSummaryHeader, lines), "application/csv",
                [kept = std::move(kept), callback = std::move(callback)](bool isSucc, std::string_view reason) mutable {
                    if (!isSucc) {
                        if (callback) callback(false, reason);
                        return;
                    }
                    MergeAllSummaryRecord(std::move(kept), std::move(callback));
                });
            return;
        }
        case LuaProfileType::Memory:
            UploadProfileFile(ProfileFileName("_luamem.csv"), LinesFile(kMemoryHeader, Split(content, '\n')),
                              "application/csv", std::move(callback));
            return;
    }
}

void WebGLLuaProfile::Update() {
    if (!isOpen || state == State::None || !checkProfileIsNeedComplete) return;
    const float now = SRPTime::GetFrameTime();
    if (now <= nextCheckAutoReportTime) return;
    // Limits how often the scripts are asked: a check at 12.5 puts the next one after 13.5.
    nextCheckAutoReportTime = now + kAutoCompleteCheckSeconds;
    if (!checkProfileIsNeedComplete()) return;
    // `state` and the toggle's label stay as they are, since the profile is restarted right after
    // its text has been handed over.
    StopAndReport();
    // The profile goes on as the kind it was: a restart as CPU would upload the next CPU text as this kind's file.
    if (startProfileLuaAction) startProfileLuaAction(static_cast<int>(profileType));
}

// Only a running summary is restarted on entering the scene. The text that the stop returns is
// dropped, so what was gathered before is not uploaded.
void WebGLLuaProfile::OnEnterGameScene() {
    if (state != State::SummaryProfiling || !stopProfileLuaAction) return;
    stopProfileLuaAction();
    if (startProfileLuaAction) startProfileLuaAction(static_cast<int>(profileType));
}

// Reports the current text without stopping the profile. `builder` is held by reference until the
// upload answers, so the caller must keep it alive until `callback` runs. With no profile running,
// the callback is told of success at once and `builder` stays untouched.
void WebGLLuaProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    if (state == State::None || !getProfileInfoAction) {
        if (callback) callback(true, "");
        return;
    }
    Report(getProfileInfoAction(),
           Guarded([this, &builder, callback = std::move(callback)](bool isSucc, std::string_view reason) {
               // Appended whether or not the upload succeeded; Report() has already set
               // summaryCount by then.
               AnalyzeReport(builder);
               if (callback) callback(isSucc, reason);
           }));
}

void WebGLLuaProfile::AnalyzeReport(std::string& builder) const {
    builder.append("\n【LuaSummaryProfile】\n");
    // CPU and memory profiles get the heading alone.
    if (profileType == LuaProfileType::Summary) builder.append(Format("热点函数个数：{0}, ", summaryCount));
}

std::optional<WebGLLuaProfile::LuaRecordItem> WebGLLuaProfile::ParseRecord(std::string_view line, bool hasReportTimes) {
    const std::vector<std::string_view> fields = Split(line, ',');
    if (fields.size() < kRecordFieldCount) return std::nullopt;
    LuaRecordItem item{std::string(fields[0]), std::string(fields[1])};
    // The pointers stand in column order, so numbers[index] belongs to fields[2 + index].
    // "ui,Draw,3,12,0,4,2" gives costTime 3, totalCostTime 12, costMem 0, totalCostMem 4 and
    // totalCount 2; one field that is no integer rejects the whole row.
    int* numbers[] = {&item.costTime, &item.totalCostTime, &item.costMem, &item.totalCostMem, &item.totalCount};
    for (size_t index = 0; index < std::size(numbers); ++index) {
        const std::optional<int> number = ParseInt(fields[2 + index]);
        if (!number) return std::nullopt;
        *numbers[index] = *number;
    }
    // A row with just seven fields is still accepted and leaves reportTimes at 0.
    if (hasReportTimes && fields.size() > kRecordFieldCount) {
        const std::optional<int> times = ParseInt(fields[kRecordFieldCount]);
        if (!times) return std::nullopt;
        item.reportTimes = *times;
    }
    return item;
}

void WebGLLuaProfile::MergeAllSummaryRecord(std::vector<std::string> lines, ReportCallback callback) {
    if (lines.empty()) {
        if (callback) callback(true, "");
        return;
    }
    DownloadAllDeviceFiles(
        AllDeviceName("ignore", false), AllDeviceName("summary", false),
        [lines = std::move(lines), callback](const std::vector<std::string>&, std::string_view summary) {
            std::vector<LuaRecordItem>& records = allDevice.recordList;
            records.clear();
            const std::vector<std::string_view> summaryLines = Split(summary, '\n');
            // Starts at 1 to pass over the header row.
            for (size_t index = 1; index < summaryLines.size(); ++index) {
                if (std::optional<LuaRecordItem> item = ParseRecord(summaryLines[index])) {
                    records.push_back(std::move(*item));
                }
            }

            for (const std::string& line : lines) {
                std::optional<LuaRecordItem> item = ParseRecord(line, false);
                if (!item) continue;
                // Each incoming line stands for one report; a matching record adds one to its own
                // count instead of taking this value.
                item->reportTimes = 1;
                const auto match = std::ranges::find_if(records, [&](const LuaRecordItem& record) {
                    return record.tag == item->tag && record.name == item->name;
                });
                if (match == records.end()) {
                    records.push_back(std::move(*item));
                    continue;
                }
                // Costs are merged as maxima, not sums. A record with costTime 5, totalCount 10
                // and reportTimes 3 that meets a line with costTime 8 and totalCount 4 becomes 8,
                // 10 and 4.
                for (int LuaRecordItem::*field :
                     {&LuaRecordItem::costTime, &LuaRecordItem::totalCostTime, &LuaRecordItem::costMem,
                      &LuaRecordItem::totalCostMem, &LuaRecordItem::totalCount}) {
                    (*match).*field = std::max((*match).*field, (*item).*field);
                }
                ++match->reportTimes;
            }
            // Walks backwards so that erasing a row does not shift those still to be visited.
            for (size_t index = records.size(); index-- > 0;) {
                const LuaRecordItem& record = records[index];
                if (allDevice.ignoreSet.contains(record.name)) {
                    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
                } else if (record.tag.starts_with(kIgnoreMark)) {
                    // The name must be taken before the erase, after which `record` no longer
                    // refers to this row.
                    allDevice.Ignore(record.name);
                    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
                }
            }

            std::string summaryFile(kAllSummaryHeader);
            for (const LuaRecordItem& record : records) {
                summaryFile.append(Format("{0},{1},{2},{3},{4},{5},{6},{7}\n", record.tag, record.name, record.costTime,
                                          record.totalCostTime, record.costMem, record.totalCostMem, record.totalCount,
                                          record.reportTimes));
            }
            // The caller's callback hangs on this upload alone; the ignore list below is sent with
            // an empty callback, so its outcome is not reported.
            UploadProfileFile(AllDeviceName("summary", true), summaryFile, "application/csv",
                              [callback](bool isSucc, std::string_view reason) {
                                  if (!callback) return;
                                  if (isSucc) return callback(true, reason);
                                  callback(false, "合并汇总记录失败，" + std::string(reason));
                              });
            std::string ignoreFile = "ignoreFunction\n";
            for (const std::string& name : allDevice.ignoreLines) ignoreFile.append(name).push_back('\n');
            UploadProfileFile(AllDeviceName("ignore", true), ignoreFile, "application/csv", {});
        },
        callback,
        // The ignore list is the process's as soon as it is in, whatever becomes of the summary's download.
        [](const std::vector<std::string>& ignoreNames) {
            allDevice.ignoreSet.clear();
            allDevice.ignoreLines.clear();
            for (const std::string& name : ignoreNames) allDevice.Ignore(name);
        });
}

// The reference is to the process-wide list, which is empty before the first merge and refilled by
// later ones, so its elements must not be held across a merge.
const std::vector<WebGLLuaProfile::LuaRecordItem>& WebGLLuaProfile::GetAllRecords() {
    return allDevice.recordList;
}

const StringSet& WebGLLuaProfile::GetIgnoreSet() {
    return allDevice.ignoreSet;
}

}  // namespace skiff
