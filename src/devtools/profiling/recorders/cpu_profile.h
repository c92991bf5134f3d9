#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devtools/profiling/base_profile.h"

namespace skiff {

/// A stopwatch in microsecond ticks, from the clock that every other time comes from.
class ProfileStopwatch {
public:
    static constexpr int64_t kTicksPerSecond = 1'000'000;

    void Start();
    void Stop() { isRunning = false; }
    bool IsRunning() const { return isRunning; }
    int64_t GetElapsedTicks() const;

private:
    double startedAt = 0;
    bool isRunning = false;
};

/// `WebGLCpuProfile`: named spans of the frame, timed and written as a trace-event file ("{title}_cpuprofile.json")
/// that trace viewers show as a timeline. Spans of a millisecond or less are left out. The file is written over
/// frames, 1000 units of work each (11 a written event, 1 a skipped record), so that a long recording never stalls.
class WebGLCpuProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLCpuProfile;
    static constexpr int kStepBudget = 1000;
    static constexpr int kWrittenEventCost = 11;
    static constexpr int64_t kShortestWrittenMicroseconds = 1000;

    void Start() override;
    void Stop(ReportCallback callback) override;
    void Update() override;
    std::string_view GetProfileName() const override { return "WebGLCpuProfile"; }

    void Begin(std::string_view name);
    void End();

    bool IsOpen() const { return isOpen; }
    bool IsStepReporting() const { return isStepReporting; }
    int GetRecordCount() const { return static_cast<int>(recordNameIndexList.size()); }
    int GetRecordNameIndex(int record) const { return recordNameIndexList[record]; }
    /// Moves the stopwatch on, as if that many ticks had passed since `Start`: for tests of long recordings.
    void AddTicksForTest(int64_t ticks) { tickOffset += ticks; }

private:
    int64_t ElapsedTicks() const { return startWatch.GetElapsedTicks() + tickOffset; }
    void Finish();

    bool isOpen = false;
    bool isUseCompress = false;
    std::vector<int> callStacks;
    std::unordered_map<std::string, int> nameIndexDic;
    std::vector<std::string> namePool;
    std::vector<int> recordNameIndexList;
    std::vector<int32_t> recordCallTimeStampList;
    std::vector<int32_t> recordCostTimeList;
    ProfileStopwatch startWatch;
    int64_t tickOffset = 0;
    bool isStepReporting = false;
    int stepReportCount = 0;
    std::string reportStringBuilder;
    ReportCallback reportCallback;
};

/// One event line of the trace file, as the recorder writes it.
void AppendTraceEvent(std::string& out, std::string_view name, int64_t durationMicroseconds, int64_t startMicroseconds);

}  // namespace skiff
