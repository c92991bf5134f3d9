/*
 * Measures frame times and Lua time, and turns them into a CSV with a row per elapsed second and a
 * short text section. Each frame, StepFrame feeds the ring behind the average and low rates, then
 * the per-second counters that close a row in recordList. Lua time gathers in moduleCallDic
 * between BeginModuleCall and EndModuleCall and is collected once a frame by UpdateFps.
 * BuildReport also fills generateData, so it has to run before the section is written.
 */
#include "devtools/profiling/recorders/fps_profile.h"

#include <algorithm>

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/base/text.h"

namespace skiff {
namespace {

int64_t TicksToMilliseconds(int64_t ticks) {
    // Multiplies first to keep precision; the result is cut to whole milliseconds, so anything
    // shorter than one reads 0.
    return ticks * 1000 / ProfileStopwatch::kTicksPerSecond;
}

}  // namespace

std::string FormatRowEvents(const std::vector<std::string>* names) {
    std::string text;
    if (!names) return text;
    // A comma would open a new column: "a,b" and "c" give "a b;c;".
    for (const std::string& name : *names) text += ReplaceAll(name, ",", " ") + ";";
    return text;
}

void WebGLFpsProfile::Start() {
    isOpen = true;
    if (frameList.empty()) frameList.reserve(kMaxFrameSaveCount);
    startWatch.Start();
}

void WebGLFpsProfile::Stop(ReportCallback callback) {
    isOpen = false;
    Report(std::move(callback));
    startWatch.Stop();
}

void WebGLFpsProfile::Update() {
    if (!isOpen) return;
    StepFrame(SRPTime::GetDeltaTime(), SRPTime::GetFrameTime());
}

void WebGLFpsProfile::StepFrame(float dt, float now) {
    UpdateLowFps(dt);
    UpdateFps(dt, now);
}

void WebGLFpsProfile::UpdateLowFps(float dt) {
    if (curFramePointer >= kMaxFrameSaveCount) curFramePointer = 0;
    // Once the ring is full, the oldest frame is overwritten and its time leaves totalFrameCost,
    // which thus matches the ring without summing it again.
    if (curFramePointer < static_cast<int>(frameList.size())) {
        totalFrameCost -= frameList[curFramePointer];
        frameList[curFramePointer] = dt;
    } else {
        frameList.push_back(dt);
    }
    totalFrameCost += dt;
    ++curFramePointer;
}

void WebGLFpsProfile::UpdateFps(float dt, float now) {
    ++frameCounter;
    timer += dt;
    maxFrameTime = std::max(maxFrameTime, dt);

    // Taken and cleared before the returns below, so that each frame's Lua time stands alone even
    // when no row is closed.
    ModuleCallItem& lua = moduleCallDic[static_cast<int>(FPSModuleType::Lua)];
    maxLuaFrameTime = std::max(maxLuaFrameTime, lua.totalCostTime);
    lua.totalCostTime = 0;

    const int second = static_cast<int>(now);
    // The first whole second only sets the starting point. With now at 5.2 no row is written; the
    // first frame at 6 or later closes one, which also holds the frames counted before the start.
    // A jump from 6 to 9 gives one row, not three.
    if (lastCalcFpsTime < 1) {
        lastCalcFpsTime = second;
        return;
    }
    if (second <= lastCalcFpsTime) return;
    recordList.push_back(
        {second, static_cast<float>(frameCounter) / timer, maxFrameTime, static_cast<float>(maxLuaFrameTime)});
    timer = 0;
    frameCounter = 0;
    lastCalcFpsTime = second;
    maxFrameTime = 0;
    generateData.maxLuaFrameTime = std::max(generateData.maxLuaFrameTime, maxLuaFrameTime);
    maxLuaFrameTime = 0;
}

void WebGLFpsProfile::BeginModuleCall(FPSModuleType moduleType) {
    if (!isOpen) return;
    moduleCallDic[static_cast<int>(moduleType)].callTimeStamp = ElapsedTicks();
}

void WebGLFpsProfile::EndModuleCall(FPSModuleType moduleType) {
    if (!isOpen) return;
    ModuleCallItem& item = moduleCallDic[static_cast<int>(moduleType)];
    // Unsigned subtraction stays right when the 32-bit tick value wraps: from 0xFFFFFFF0 to 0x10
    // is 32 ticks. Several calls in one frame add up.
    const uint32_t spent = static_cast<uint32_t>(ElapsedTicks()) - static_cast<uint32_t>(item.callTimeStamp);
    item.totalCostTime = static_cast<int32_t>(static_cast<uint32_t>(item.totalCostTime) + spent);
}

void WebGLFpsProfile::AddEventName(std::string_view eventName) {
    if (!isOpen) return;
    eventDic[static_cast<int>(SRPTime::GetFrameTime())].emplace_back(eventName);
}

float AverageFpsOf(float total, size_t count) {
    if (total <= 0 || count == 0) return -1;
    return 1 / (total / static_cast<float>(count));
}

float LowFpsOf(std::span<const float> frames, float percent) {
    // percent is a fraction of at most 1, as a larger one would reach before the start of sorted.
    // For 250 frames, 0.01 gives 2; if those took 0.05 and 0.03 seconds, the result is 25.
    const int count = static_cast<int>(static_cast<float>(frames.size()) * percent);
    if (count < 1) return -1;
    // Works on a copy, because nth_element reorders and the ring must keep its order for
    // overwriting.
    std::vector<float> sorted(frames.begin(), frames.end());
    // Only the slowest frames matter, so they are found rather than everything sorted.
    std::nth_element(sorted.begin(), sorted.end() - count, sorted.end());
    float sum = 0;
    std::vector<float> slowest(sorted.end() - count, sorted.end());
    std::sort(slowest.begin(), slowest.end());
    for (float frame : slowest) sum += frame;
    return 1 / (sum / static_cast<float>(count));
}

float WebGLFpsProfile::GetAverageFps() const {
    return AverageFpsOf(totalFrameCost, frameList.size());
}

float WebGLFpsProfile::GetLowFps(float percent) const {
    return LowFpsOf(frameList, percent);
}

float WebGLFpsProfile::GetLuaAvgCost() const {
    if (recordList.empty()) return 0;
    int64_t sum = 0;
    // Averages the worst frame of each second, not all frames, in whole milliseconds: 3, 4 and 4
    // give 3.
    for (const RecordItem& record : recordList)
        sum += TicksToMilliseconds(static_cast<int64_t>(record.maxLuaFrameTime));
    return static_cast<float>(sum / static_cast<int64_t>(recordList.size()));
}

std::string WebGLFpsProfile::BuildReport() {
    std::string text = "AvgFPS, FrameTime(ms), LuaTime(ms), Event\n";
    for (size_t index = 0; index < recordList.size(); ++index) {
        const RecordItem& record = recordList[index];
        text += Format("{0:.1f},{1},{2},", record.avgFps, record.maxFrameTime * 1000,
                       TicksToMilliseconds(static_cast<int64_t>(record.maxLuaFrameTime)));
        const auto events = eventDic.find(record.time);
        text += FormatRowEvents(events == eventDic.end() ? nullptr : &events->second);
        // The totals go into the first row's last column, which works because they contain no
        // comma. Without rows, generateData keeps its earlier averages.
        if (index == 0) {
            generateData.avgFps = GetAverageFps();
            generateData.lowFps = GetLowFps(0.01f);
            generateData.luaAvgCost = GetLuaAvgCost();
            text += Format("Show{{AvgFps:{0} 1%Low:{1}}}", generateData.avgFps, generateData.lowFps);
        }
        text += '\n';
    }
    return text;
}

void WebGLFpsProfile::Report(ReportCallback callback) {
    Upload(BuildReport(), std::move(callback));
}

void WebGLFpsProfile::Upload(const std::string& text, ReportCallback callback) {
    UploadProfileFile(ProfileFileName("_fps_graph.csv"), text, "application/txt",
                      Guarded([callback = std::move(callback)](bool isSucc, std::string_view answer) {
                          if (callback) callback(isSucc, answer);
                      }));
}

void WebGLFpsProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    // The file sets the figures that the section shows; the section follows at once, as the upload answers later.
    Report(std::move(callback));
    builder += "\n【CPU性能】\n";
    builder += Format("平均帧率: {0:.1f}f,  1%Low：{1:.1f}f\n", generateData.avgFps, generateData.lowFps);
    builder += Format("Lua平均耗时: {0}ms,  最大耗时：{1}ms\n", generateData.luaAvgCost,
                      TicksToMilliseconds(generateData.maxLuaFrameTime));
}

}  // namespace skiff
