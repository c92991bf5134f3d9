/*
 * Collects log messages as records, uploads them as one text file, then folds them into a summary
 * CSV shared between devices. OnLogCallback queues records in newRecordList. A report is a chain
 * of answers: ReportLog uploads the text, MergeAllSummaryRecord downloads the ignore list and
 * summary, and MergeAndUpload joins and uploads them. The chain carries reportedCount, the number
 * of records it began with, so records arriving between its steps stay queued. Records leave the
 * queue only once the summary upload has succeeded.
 */
#include "devtools/profiling/recorders/error_log_profile.h"

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/text.h"

namespace skiff {
namespace {

constexpr std::string_view kTraceMark = "stack traceback:";
constexpr std::string_view kConsoleMark = "[Console.JS]";
constexpr std::string_view kIgnoreMark = "【ignore】";
constexpr std::string_view kLineBreakMark = "【换行】";

std::string SummaryFileName(std::string_view kind) {
    return Format("alldevice_errorlog_{0}_{1}.csv", kind, WebGLProfiles::GetPlatformName());
}

std::string UploadName(std::string_view kind) {
    return Format("alldevice_errorlog_{0}_{1}_{2}.csv", kind, WebGLProfiles::GetPlatformName(),
                  WebGLProfiles::GetReportGameId());
}

std::string TrimStart(std::string_view text) {
    // Text of nothing but whitespace gives an empty string; without the npos test substr would
    // throw, since npos lies past the end.
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    return std::string(first == std::string_view::npos ? std::string_view() : text.substr(first));
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    return Split(text, '\n');
}

WebGLErrorLogProfile::LogType FromLevel(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return WebGLErrorLogProfile::LogType::Warning;
        case LogLevel::Exception: return WebGLErrorLogProfile::LogType::Exception;
        case LogLevel::Error: return WebGLErrorLogProfile::LogType::Error;
        // Other levels become Log, which OnLogCallback drops.
        default: return WebGLErrorLogProfile::LogType::Log;
    }
}

}  // namespace

// Each break character is replaced on its own, so "\r\n" becomes two marks. A record must stay on
// one line, because ParseSummary splits the file at line breaks.
std::string WebGLErrorLogProfile::ToStoredForm(std::string_view text) {
    return ReplaceAll(ReplaceAll(text, "\n", kLineBreakMark), "\r", kLineBreakMark);
}

std::vector<WebGLErrorLogProfile::LogReportData> WebGLErrorLogProfile::ParseSummary(std::string_view text) {
    std::vector<LogReportData> records;
    const std::vector<std::string_view> lines = SplitLines(text);
    for (size_t index = 1; index < lines.size(); ++index) {
        const std::vector<std::string_view> fields = Split(lines[index], ',');
        // Also drops the empty piece after the file's last line break. A line of exactly three
        // fields is kept, with reportTimes at 0.
        if (fields.size() <= 2) continue;
        LogReportData& record = records.emplace_back();
        record.timeStr = fields[0];
        record.logMsg = fields[1];
        record.stackTrace = fields[2];
        // A count that is not a number reads 0; the line stays, so that the rewritten file loses nothing.
        if (fields.size() >= 4) record.reportTimes = ParseInt(Trim(fields[3])).value_or(0);
    }
    return records;
}

WebGLErrorLogProfile::~WebGLErrorLogProfile() {
    FreeResources();
}

void WebGLErrorLogProfile::FreeResources() {
    // The flag pairs each Remove with one Add, so Stop followed by the destructor removes the
    // handler once.
    if (isListening) Log::OnMessage().Remove<&WebGLErrorLogProfile::OnHostLog>(this);
    isListening = false;
}

void WebGLErrorLogProfile::OnHostLog(LogLevel level, std::string_view text) {
    OnLogCallback(text, "", FromLevel(level));
}

void WebGLErrorLogProfile::Start() {
    isOpen = true;
    if (!isListening) Log::OnMessage().Add<&WebGLErrorLogProfile::OnHostLog>(this);
    isListening = true;
}

void WebGLErrorLogProfile::Stop(ReportCallback callback) {
    FreeResources();
    ReportLog(std::move(callback));
}

void WebGLErrorLogProfile::ConsoleErrorLog(std::string_view errorLog) {
    if (isOpen) OnLogCallback(errorLog, kConsoleMark, LogType::Error);
}

void WebGLErrorLogProfile::OnLogCallback(std::string_view condition, std::string_view stackTrace, LogType type) {
    // Merging does not lower count, so the limit covers the recorder's whole life: a line is taken
    // at count 9,999 and dropped at 10,000.
    if (count > kMaxLineCount - 1) return;
    if (type != LogType::Error && type != LogType::Warning && type != LogType::Exception) return;
    LogReportData line;
    line.timeStr = SRPTime::GetLogerTimeStr();
    line.reportTimes = 1;
    // Commas separate the summary's fields, so they become full-width ones here; otherwise
    // ParseSummary would cut a message into extra fields.
    const std::string text = ReplaceAll(condition, ",", "，");
    if (!line.timeStr.empty() && text.starts_with(line.timeStr)) {
        line.logMsg = TrimStart(ReplaceAll(text, line.timeStr, ""));
    } else {
        line.logMsg = TrimStart(text);
        if (isUseStackTrace && !stackTrace.empty()) line.stackTrace = ReplaceAll(stackTrace, ",", "，");
    }
    // A traceback inside the message moves to stackTrace, ahead of any trace passed in:
    // "boom\nstack traceback:\nf" gives logMsg "boom" and stackTrace "\nf". Repeats are matched on
    // logMsg alone, so a trace left in it would keep equal errors apart.
    if (const size_t trace = line.logMsg.find(kTraceMark); trace != std::string::npos) {
        std::string after = line.logMsg.substr(trace + kTraceMark.size());
        line.logMsg = ReplaceAll(ReplaceAll(line.logMsg.substr(0, trace), "\n", ""), "\r", "");
        line.stackTrace = after + line.stackTrace;
    }
    newRecordList.push_back(std::move(line));
    ++count;
}

void WebGLErrorLogProfile::ReportLog(ReportCallback callback) {
    // With nothing new there is neither upload nor merge: the callback gets success within this
    // call, and summaryCount keeps the previous file's figure.
    if (newRecordList.empty()) {
        if (callback) callback(true, "");
        return;
    }
    std::string text;
    for (const LogReportData& line : newRecordList) {
        text += line.stackTrace.empty()
                    ? Format("{0} {1}\n", line.timeStr, line.logMsg)
                    : Format("{0} {1} stackTrace: {2}\n", line.timeStr, line.logMsg, line.stackTrace);
    }
    summaryCount = 0;
    for (size_t at = text.find("[Lua报错]"); at != std::string::npos; at = text.find("[Lua报错]", at + 1)) {
        ++summaryCount;
    }
    // Lines logged while the merge is under way wait for the next one.
    const int reportedCount = static_cast<int>(newRecordList.size());
    UploadProfileFile(ProfileFileName("_errorlog.txt"), text, "application/txt",
                      Guarded([this, reportedCount, callback](bool isSucc, std::string_view answer) mutable {
                          if (!isSucc) {
                              if (callback) callback(false, answer);
                              return;
                          }
                          MergeAllSummaryRecord(reportedCount, std::move(callback));
                      }));
}

void WebGLErrorLogProfile::MergeAllSummaryRecord(int reportedCount, ReportCallback callback) {
    // The ignore list is replaced as soon as its download answers, and the summary as soon as its own does: by what
    // came, or by nothing when the download failed.
    DownloadAllDeviceFiles(SummaryFileName("ignore"), SummaryFileName("summary"),
                           Guarded([this, reportedCount, callback](std::vector<std::string>, std::string_view summary) {
                               historyRecordList = ParseSummary(summary);
                               MergeAndUpload(reportedCount, callback);
                           }),
                           Guarded([this, callback](bool isSucc, std::string_view text) {
                               // This callback serves both downloads, and the text's prefix tells
                               // which list to empty. newRecordList is not touched, so its lines
                               // remain for a later report.
                               if (text.starts_with(kIgnoreDownloadFailure)) {
                                   ignoreSet.clear();
                                   ignoreLines.clear();
                               } else {
                                   historyRecordList.clear();
                               }
                               if (callback) callback(isSucc, text);
                           }),
                           Guarded([this](const std::vector<std::string>& ignoreNames) {
                               ignoreSet.clear();
                               ignoreLines.clear();
                               for (const std::string& name : ignoreNames) AddIgnored(name);
                           }));
}

void WebGLErrorLogProfile::AddIgnored(const std::string& message) {
    // The set answers lookups and rejects duplicates, while the vector keeps the order for the
    // file; the two must change together.
    if (ignoreSet.insert(message).second) ignoreLines.push_back(message);
}

void WebGLErrorLogProfile::MergeAndUpload(int reportedCount, ReportCallback callback) {
    // Another merge may have removed lines since this chain began.
    reportedCount = std::min(reportedCount, static_cast<int>(newRecordList.size()));
    for (int index = 0; index < reportedCount; ++index) {
        // A copy, because the queued line must survive until the summary upload succeeds.
        LogReportData line = newRecordList[index];
        line.logMsg = ToStoredForm(line.logMsg);
        line.stackTrace = ToStoredForm(line.stackTrace);
        // A match keeps the stored record's time and trace. New records join the list being
        // searched, so repeats within one batch meet too: with A at 3 in the summary, new lines A,
        // B, B give A 4 and B 2.
        bool isMatched = false;
        for (LogReportData& record : historyRecordList) {
            if (record.logMsg != line.logMsg) continue;
            ++record.reportTimes;
            isMatched = true;
        }
        if (!isMatched) historyRecordList.push_back(std::move(line));
    }
    // Runs from the back, so an erase shifts only elements already visited. AddIgnored must come
    // before the erase, as record refers into the vector; earlier records with the same message
    // then fall under the first branch.
    for (size_t index = historyRecordList.size(); index-- > 0;) {
        const LogReportData& record = historyRecordList[index];
        if (ignoreSet.contains(record.logMsg)) {
            historyRecordList.erase(historyRecordList.begin() + static_cast<std::ptrdiff_t>(index));
        } else if (record.timeStr.starts_with(kIgnoreMark)) {
            AddIgnored(record.logMsg);
            historyRecordList.erase(historyRecordList.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }

    // The header is needed even with no records, as ParseSummary skips the first line unread. The
    // columns follow the order it reads.
    std::string summary = "time,message,stacktrace,reportTimes\n";
    for (const LogReportData& record : historyRecordList) {
        summary += Format("{0},{1},{2},{3}\n", record.timeStr, ToStoredForm(record.logMsg),
                          ToStoredForm(record.stackTrace), record.reportTimes);
    }
    std::string ignore = "ignoreMessage\n";
    for (const std::string& message : ignoreLines) ignore += message + "\n";

    UploadProfileFile(UploadName("summary"), summary, "application/csv",
                      Guarded([this, reportedCount, callback](bool isSucc, std::string_view text) {
                          if (!isSucc) {
                              if (callback) callback(false, "合并汇总记录失败，" + std::string(text));
                              return;
                          }
                          // Only the lines that went into this merge leave; later ones wait for the next.
                          const int merged = std::min(reportedCount, static_cast<int>(newRecordList.size()));
                          // Erasing from the front fits OnLogCallback, which appends at the back.
                          newRecordList.erase(newRecordList.begin(), newRecordList.begin() + merged);
                          if (callback) callback(true, text);
                      }));
    UploadProfileFile(UploadName("ignore"), ignore, "application/csv", {});
}

void WebGLErrorLogProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    // builder is held by reference and filled when ReportLog answers, possibly after this function
    // has returned, so it must outlive the whole chain. The section is written on failure too.
    ReportLog([this, &builder, callback = std::move(callback)](bool isSucc, std::string_view text) {
        AnalyzeReport(builder);
        if (callback) callback(isSucc, text);
    });
}

void WebGLErrorLogProfile::AnalyzeReport(std::string& builder) const {
    // count spans the whole recording, summaryCount just the latest file built.
    builder += Format("\n【ErrorLog】\n日志数: {0},  Lua报错：{1}, \n", count, summaryCount);
}

}  // namespace skiff
