#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "host/base/event.h"
#include "host/base/log.h"

namespace skiff {

/// `WebGLErrorLogProfile`: every error, warning and exception that the host logs, and every console error of a
/// page, as the device's log file ("{title}_errorlog.txt"). After each upload it merges its new lines into the
/// summary that the report server keeps for all devices of a platform, counting repeats, and moves the messages that a
/// maintainer marked "【ignore】" into the ignore list. Messages are compared in their stored form, in which line
/// breaks read "【换行】". At most 10,000 lines a recorder.
class WebGLErrorLogProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLErrorLogProfile;
    static constexpr int kMaxLineCount = 10'000;
    SKIFF_MEMBER_ENUM(LogType, int, Error, Assert, Warning, Log, Exception);

    struct LogReportData {
        std::string timeStr;
        std::string logMsg;
        std::string stackTrace;
        int reportTimes = 0;
    };

    ~WebGLErrorLogProfile() override;

    void Start() override;
    void Stop(ReportCallback callback) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLErrorLogProfile"; }

    void OnLogCallback(std::string_view condition, std::string_view stackTrace, LogType type);
    void ConsoleErrorLog(std::string_view errorLog);
    void SetUseStackTrace(bool value) { isUseStackTrace = value; }

    int GetCount() const { return count; }
    const std::vector<LogReportData>& GetNewRecords() const { return newRecordList; }
    const std::vector<LogReportData>& GetSummary() const { return historyRecordList; }
    const std::unordered_set<std::string>& GetIgnoreSet() const { return ignoreSet; }

    /// Lines of a summary file, past its header; lines of under three fields are skipped.
    static std::vector<LogReportData> ParseSummary(std::string_view text);
    /// The form in which a message is kept in the summary.
    static std::string ToStoredForm(std::string_view text);

private:
    void FreeResources() override;
    void OnHostLog(LogLevel level, std::string_view text);
    void ReportLog(ReportCallback callback);
    void MergeAllSummaryRecord(int reportedCount, ReportCallback callback);
    void MergeAndUpload(int reportedCount, ReportCallback callback);
    void AddIgnored(const std::string& message);
    /// The report's section: the lines recorded and the script errors among the last file's.
    void AnalyzeReport(std::string& builder) const;

    int count = 0;
    bool isUseStackTrace = true;
    int summaryCount = 0;
    std::vector<LogReportData> newRecordList;
    std::vector<LogReportData> historyRecordList;
    std::unordered_set<std::string> ignoreSet;
    /// The ignore list in the order that it came: the downloaded lines, then each one ignored since.
    std::vector<std::string> ignoreLines;
    bool isOpen = false;
    bool isListening = false;
};

}  // namespace skiff
