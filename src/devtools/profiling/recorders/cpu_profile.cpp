/*
 * Records nested named spans into parallel arrays and later writes them as trace-event JSON in
 * slices. Begin appends one record and pushes its index on a stack; End pops that index and fills
 * in the cost. Stop arms the step writer, which repeated Update calls drive through the records
 * until Finish uploads the text. The records are cleared only when the upload reports success, so
 * after a failure they remain for the next Stop.
 */
#include "devtools/profiling/recorders/cpu_profile.h"

#include <fmt/format.h>

#include "devtools/profiling/profiles.h"
#include "host/loop/time.h"

namespace skiff {

void ProfileStopwatch::Start() {
    startedAt = host::Clock::Now();
    isRunning = true;
}

int64_t ProfileStopwatch::GetElapsedTicks() const {
    // A stopped watch reads zero, not the time it had reached.
    if (!isRunning) return 0;
    return static_cast<int64_t>((host::Clock::Now() - startedAt) * kTicksPerSecond);
}

void AppendTraceEvent(std::string& out, std::string_view name, int64_t durationMicroseconds,
                      int64_t startMicroseconds) {
    fmt::format_to(std::back_inserter(out),
                   R"({{"name": "{}", "ph": "X", "dur": {}, "ts": {}, "pid": 1}},)"
                   "\n",
                   name, durationMicroseconds, startMicroseconds);
}

void WebGLCpuProfile::Start() {
    isOpen = true;
    isUseCompress = false;
    startWatch = {};
    tickOffset = 0;
    startWatch.Start();
}

void WebGLCpuProfile::Begin(std::string_view name) {
    if (!isOpen) return;
    auto found = nameIndexDic.find(std::string(name));
    if (found == nameIndexDic.end()) {
        // The index is the pool's size before the name is added, so map and pool must grow
        // together.
        found = nameIndexDic.emplace(std::string(name), static_cast<int>(namePool.size())).first;
        namePool.emplace_back(name);
    }
    // Pushed before the arrays grow, so this is the place the new record is about to take.
    callStacks.push_back(static_cast<int>(recordNameIndexList.size()));
    recordNameIndexList.push_back(found->second);
    // Begin ticks keep their low 32 bits, so they wrap after 2^32 microseconds; durations stay right.
    recordCallTimeStampList.push_back(static_cast<int32_t>(static_cast<uint32_t>(ElapsedTicks())));
    recordCostTimeList.push_back(0);
}

void WebGLCpuProfile::End() {
    if (!isOpen || callStacks.empty()) return;
    const int record = callStacks.back();
    callStacks.pop_back();
    const uint32_t now = static_cast<uint32_t>(ElapsedTicks());
    // Unsigned subtraction holds across a wrap: a begin at 4294967290 and an end at 4 give 10.
    recordCostTimeList[record] = static_cast<int32_t>(now - static_cast<uint32_t>(recordCallTimeStampList[record]));
}

void WebGLCpuProfile::Stop(ReportCallback callback) {
    isOpen = false;
    reportStringBuilder = "{\n\"traceEvents\": [\n";
    reportCallback = std::move(callback);
    stepReportCount = 0;
    isStepReporting = true;
    // Spans still open keep their cost of 0 and so fall below the shortest written length.
    callStacks.clear();
    startWatch.Stop();
    // With nothing recorded the writing loop would never reach its end, so the empty file goes at once.
    if (recordNameIndexList.empty()) Finish();
}

void WebGLCpuProfile::Update() {
    if (!isStepReporting) return;
    const int count = static_cast<int>(recordNameIndexList.size());
    int budget = kStepBudget;
    while (budget > 0 && stepReportCount < count) {
        const int record = stepReportCount++;
        const int64_t duration =
            static_cast<int64_t>(recordCostTimeList[record]) * 1'000'000 / ProfileStopwatch::kTicksPerSecond;
        if (duration <= kShortestWrittenMicroseconds) {
            budget -= 1;
        } else {
            const int64_t start =
                static_cast<int64_t>(recordCallTimeStampList[record]) * 1'000'000 / ProfileStopwatch::kTicksPerSecond;
            AppendTraceEvent(reportStringBuilder, namePool[recordNameIndexList[record]], duration, start);
            // The budget may end below zero: a call that meets only long spans writes 91 events,
            // as 1000 - 91 * 11 = -1.
            budget -= kWrittenEventCost;
        }
        // The end must be caught here, because a later call would find no record left and never
        // enter the loop.
        if (stepReportCount == count) return Finish();
    }
}

void WebGLCpuProfile::Finish() {
    isStepReporting = false;
    // JSON allows no comma after the last event. If no event was written, the text ends in the
    // opening bracket and stays as it is.
    if (reportStringBuilder.ends_with(",\n")) reportStringBuilder.resize(reportStringBuilder.size() - 2);
    reportStringBuilder += "]}";
    UploadProfileFile(ProfileFileName("_cpuprofile.json"), reportStringBuilder, "application/json",
                      Guarded([this](bool isSucc, std::string_view text) {
                          if (isSucc) {
                              recordNameIndexList.clear();
                              recordCallTimeStampList.clear();
                              recordCostTimeList.clear();
                          }
                          if (auto callback = std::exchange(reportCallback, {})) callback(isSucc, text);
                      }));
}

}  // namespace skiff
