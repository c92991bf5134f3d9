/*
 * Gathers timed lines in memory while the log is open, then totals them and uploads them as one
 * text file. The `Log` functions test whether recording is on and end in `AddLog`, which stores
 * without a test. Completing the log stops recording but keeps the lines for a report;
 * `OnGameStop` discards them.
 */
#include "loading/login_log.h"

#include <vector>

#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/base/text.h"
#include "host/loop/time.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"

namespace skiff {
namespace {

constexpr int kKilobyte = 1024;
constexpr int kMegabyte = 1024 * 1024;

struct State {
    std::vector<WebGLLoginLog::LogItem> allLogList;
    /// When each URL was first asked for.
    StringMap<float> downloadLogDic;
} state;

// Once the steps are complete, `Open` alone does not resume recording; `OnGameStop` must clear the
// second flag first.
bool IsRecording() {
    return WebGLLoginLog::isOpenLog && !WebGLLoginLog::IsAllStepComplete;
}

/// The time is the pattern's first argument.
template <class... Args>
void Record(WebGLLoginLog::LogType logType, std::string_view pattern, const Args&... args) {
    if (!IsRecording()) return;
    // Read once, so the time in the text and the time in the item agree. The caller's own
    // arguments therefore start at {1}.
    const float now = host::Time::GetRealtimeSinceStartup();
    WebGLLoginLog::AddLog({logType, Format(pattern, now, args...), now});
}

}  // namespace

void WebGLLoginLog::TryCompleteLoginLog() {
    // A call before the log was opened must not mark the run as complete.
    if (!IsRecording()) return;
    isOpenLog = false;
    IsAllStepComplete = true;
}

void WebGLLoginLog::OnGameStop() {
    isOpenLog = false;
    IsAllStepComplete = false;
    state = {};
}

void WebGLLoginLog::LogStep(std::string_view stepName) {
    Record(LogType::Step, "【Step {0}】{1}", stepName);
}

void WebGLLoginLog::LogWWW(std::string_view url, int size) {
    // Whole kilobytes, rounded down: 1500 bytes show as 1kb, 800 as 0kb.
    Record(LogType::WWW, "【WWW {0}】{1}, size={2}kb", url, size / kKilobyte);
}

void WebGLLoginLog::LogReqDownload(std::string_view url, int size) {
    // Tested here as well, because `back()` below relies on `Record` having just added an item.
    if (!IsRecording()) return;
    Record(LogType::Download, "【ReqDownload {0}】{1}, size={2}kb", url, size / kKilobyte);
    // A repeated request keeps the first time. Asked for at 2 s and again at 5 s, a file that ends
    // at 6 s took 4 s.
    state.downloadLogDic.emplace(url, state.allLogList.back().time);
}

void WebGLLoginLog::LogDownloadComplete(std::string_view url, int size) {
    if (!IsRecording()) return;
    const float now = host::Time::GetRealtimeSinceStartup();
    const auto request = state.downloadLogDic.find(url);
    // A download whose request was not recorded, such as one begun before the log was opened,
    // counts as 0 seconds.
    const float elapsed = request == state.downloadLogDic.end() ? 0 : now - request->second;
    const std::string line =
        Format("【DownloadEnd {0}】{1}, size={2}kb, time={3}", now, url, size / kKilobyte, elapsed);
    // The item keeps bytes, not kilobytes, so that the summary does not add up rounded sizes.
    AddLog({LogType::Download, line, now, size, elapsed});
}

void WebGLLoginLog::LogSocketMsg(std::string_view message) {
    Record(LogType::Socket, "【Socket {0}】{1}", message);
}

void WebGLLoginLog::AddLog(LogItem item) {
    state.allLogList.push_back(std::move(item));
}

// The span points into the list, so adding a line may invalidate it.
std::span<const WebGLLoginLog::LogItem> WebGLLoginLog::GetItems() {
    return state.allLogList;
}

std::string WebGLLoginLog::GetSummaryLog() {
    struct Total {
        int count = 0;
        // Wider than an item's size, since the sum of many downloads may pass 2 GB.
        int64_t size = 0;
        float time = 0;
    };
    const auto total = [](LogType logType) {
        Total sum;
        for (const LogItem& item : state.allLogList) {
            if (item.logType == logType) sum = {sum.count + 1, sum.size + item.size, sum.time + item.costTime};
        }
        return sum;
    };
    const Total downloads = total(LogType::Download);
    return Format("下载总数:{0}, 总大小:{1}M, 总时间:{2}\n", downloads.count, downloads.size / kMegabyte,
                  downloads.time) +
           Format("WWW总数:{0}\n", total(LogType::WWW).count) + Format("CPU耗时:{0}\n", total(LogType::Call).time);
}

// Every line ends with a line break, the last one too.
std::string WebGLLoginLog::GetLogContent(std::span<const LogItem> items) {
    std::string content;
    for (const LogItem& item : items) content.append(item.log).append("\n");
    return content;
}

void WebGLLoginLog::Report(ReportCallback callback) {
    IWebGLLoad& server = WebGLLoadUtility::GetWebGlLoadInterface();
    server.UploadFile(Format("{0}_login_alllog.txt", WebGLProfiles::GetTitle()),
                      GetSummaryLog() + GetLogContent(GetItems()), "application/txt", std::move(callback));
}

void WebGLLoginLog::GenerateReport(std::string& builder, ReportCallback callback) {
    Report([&builder, callback = std::move(callback)](bool isSucc, std::string_view info) {
        builder += "\n【Login】\n待完善\n";
        // Called after the section has been added, whether or not the upload succeeded. It may be
        // empty.
        if (callback) callback(isSucc, info);
    });
}

}  // namespace skiff
