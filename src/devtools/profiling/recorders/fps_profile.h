#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "devtools/profiling/recorders/cpu_profile.h"

namespace skiff {

/// `WebGLFpsProfile`: once a second, the average frame rate, the longest frame and the longest per-frame Lua time of
/// that second; and a ring of the last 216,000 frame times (an hour at 60 frames a second) for the average and the
/// 1% low. Lua time is what the hub brackets with `BeginModuleCall` and `EndModuleCall` for `Lua`: the Lua step and
/// the delivery of server messages. Its report is "{title}_fps_graph.csv" and the 【CPU性能】 section.
class WebGLFpsProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLFpsProfile;
    static constexpr int kMaxFrameSaveCount = 216'000;

    SKIFF_MEMBER_ENUM(FPSModuleType, int, Lua, MaxCount);

    struct RecordItem {
        int time = 0;
        float avgFps = 0;
        float maxFrameTime = 0;
        /// Stopwatch ticks.
        float maxLuaFrameTime = 0;
    };
    struct ModuleCallItem {
        int32_t callTimeStamp = 0;
        int32_t totalCostTime = 0;
    };
    struct GenerateData {
        float avgFps = 0;
        float lowFps = 0;
        float luaAvgCost = 0;
        /// Ticks: the longest per-frame Lua time of the whole recording.
        int32_t maxLuaFrameTime = 0;
    };

    void Start() override;
    void Stop(ReportCallback callback) override;
    void Update() override;
    void AddEventName(std::string_view eventName) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLFpsProfile"; }

    void BeginModuleCall(FPSModuleType moduleType);
    void EndModuleCall(FPSModuleType moduleType);

    float GetAverageFps() const;
    float GetLowFps(float percent) const;
    float GetLuaAvgCost() const;

    /// One frame of `dt` seconds, the frame time base reading `now`: what `Update` does with the clocks' values.
    void StepFrame(float dt, float now);
    const std::vector<RecordItem>& GetRecords() const { return recordList; }
    int GetRingSize() const { return static_cast<int>(frameList.size()); }
    const GenerateData& GetGenerateData() const { return generateData; }
    std::string BuildReport();
    /// Moves the stopwatch on, for tests of Lua time.
    void AddTicksForTest(int64_t ticks) { tickOffset += ticks; }

private:
    int32_t ElapsedTicks() const {
        return static_cast<int32_t>(static_cast<uint32_t>(startWatch.GetElapsedTicks() + tickOffset));
    }
    void UpdateLowFps(float dt);
    void UpdateFps(float dt, float now);
    void Report(ReportCallback callback);
    void Upload(const std::string& text, ReportCallback callback);

    bool isOpen = false;
    std::map<int, std::vector<std::string>> eventDic;
    float timer = 0;
    int frameCounter = 0;
    int lastCalcFpsTime = 0;
    float maxFrameTime = 0;
    std::vector<RecordItem> recordList;
    int curFramePointer = 0;
    std::vector<float> frameList;
    float totalFrameCost = 0;
    std::array<ModuleCallItem, static_cast<int>(FPSModuleType::MaxCount)> moduleCallDic{};
    ProfileStopwatch startWatch;
    int64_t tickOffset = 0;
    int32_t maxLuaFrameTime = 0;
    GenerateData generateData;
};

/// The frame rate of the slowest `percent` of the frames, or −1 with too few of them.
float LowFpsOf(std::span<const float> frames, float percent);
/// The average frame rate of the frames that add up to `total`, or −1 with none.
float AverageFpsOf(float total, size_t count);

/// The event names of one second, as the graph files close a row: "name;" each, with "," made a blank.
std::string FormatRowEvents(const std::vector<std::string>* names);

}  // namespace skiff
