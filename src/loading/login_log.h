#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "host/base/enum_names.h"

namespace skiff {

/// `WebGLLoginLog`: what happens, and when, between the start of the application and the first game scene. It records
/// only while profiling has opened it. Main thread only.
class WebGLLoginLog {
public:
    SKIFF_MEMBER_ENUM(LogType, int, Step, Call, Download, WWW, Socket);
    using ReportCallback = std::function<void(bool isSucc, std::string_view info)>;

    struct LogItem {
        LogType logType = LogType::Step;
        std::string log;
        /// Seconds since the application started.
        float time = 0;
        /// Bytes and seconds of a download that has ended.
        int size = 0;
        float costTime = 0;
    };

    /// Test it before building a line that costs anything.
    static inline bool isOpenLog = false;
    static inline bool IsAllStepComplete = false;

    static void Open() { isOpenLog = true; }
    /// Closes the log for the rest of this run. What it holds can still be reported.
    static void TryCompleteLoginLog();
    static void OnGameStop();

    static void LogStep(std::string_view stepName);
    static void LogWWW(std::string_view url, int size);
    static void LogReqDownload(std::string_view url, int size);
    static void LogDownloadComplete(std::string_view url, int size);
    static void LogSocketMsg(std::string_view message);
    static void AddLog(LogItem item);

    static std::span<const LogItem> GetItems();
    static std::string GetSummaryLog();
    static std::string GetLogContent(std::span<const LogItem> items);
    /// Uploads the summary and every line to the report server.
    static void Report(ReportCallback callback);
    /// The same, adding this log's section to `builder`, which must last until the callback.
    static void GenerateReport(std::string& builder, ReportCallback callback);
};

}  // namespace skiff
