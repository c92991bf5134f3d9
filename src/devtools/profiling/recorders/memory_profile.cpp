/*
 * Collects a row of memory figures per second, the events of that second and free log lines, then
 * writes them out. `Update` drives both halves: it samples while the recorder is open and moves a
 * running report on, open or not. `Report` uploads the log and sets up the graph text;
 * `StepReport` adds the rows in later updates and uploads the graph after the last one, and that
 * answer goes to the caller.
 */
#include "devtools/profiling/recorders/memory_profile.h"

#include <algorithm>

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/fps_profile.h"
#include "host/base/format.h"
#include "loading/cache/memory_pressure.h"
#include "loading/cache/shared_buffers.h"

namespace skiff {
namespace {

constexpr float kMiB = 1024 * 1024;

}  // namespace

void WebGLMemoryProfile::AddMemoryLog(std::string_view text) {
    if (isOpen) memLogList.emplace_back(text);
}

void WebGLMemoryProfile::AddEventName(std::string_view eventName) {
    if (!isOpen) return;
    // An event at 12.7 s goes under key 12, the time of that second's row. The rows look their
    // events up at report time, so one that comes after the sample still shows.
    eventDic[static_cast<int>(SRPTime::GetFrameTime())].emplace_back(eventName);
}

void WebGLMemoryProfile::Sample(int second, const MemItem& figures) {
    if (second == lastCalcMemTime) return;
    lastCalcMemTime = second;
    MemItem& item = memList.emplace_back(figures);
    item.time = second;
    generateData.managed = std::max(generateData.managed, item.managed);
    generateData.reserve = std::max(generateData.reserve, item.reserve);
    generateData.graphic = std::max(generateData.graphic, item.graphic);
    generateData.lua = std::max(generateData.lua, item.lua);
}

void WebGLMemoryProfile::Update() {
    if (isStepReporting) StepReport();
    if (!isOpen) return;
    const int second = static_cast<int>(SRPTime::GetFrameTime());
    // `Sample` makes the same test; making it here as well saves gathering the figures on every
    // frame.
    if (second == lastCalcMemTime) return;
    // The figures that the memory budget samples once a second.
    Sample(second, {static_cast<float>(WebGLMemory::GetManagedMem()) / kMiB,
                    static_cast<float>(WebGLMemory::GetNativeMem()) / kMiB,
                    static_cast<float>(WebGLMemory::GetGraphicMem()) / kMiB,
                    static_cast<float>(WebGLProfiles::GetLuaMem()) / 1024});
}

void WebGLMemoryProfile::Stop(ReportCallback callback) {
    // Runs before the recorder closes, because `AddMemoryLog` drops any text that arrives once
    // `isOpen` is false.
    WebGLSharedBuffers::TryCompleteLog();
    isOpen = false;
    Report(std::move(callback));
}

void WebGLMemoryProfile::Report(ReportCallback callback) {
    reportCallback = std::move(callback);
    isStepReporting = true;
    stepReportCount = 0;
    reportStringBuilder = "Managed,Reserve,Graphic,Lua,Event\n";
    std::string log;
    for (const std::string& entry : memLogList) log += entry + "\n";
    UploadProfileFile(ProfileFileName("_memlog.txt"), log, "application/txt", {});
}

void WebGLMemoryProfile::StepReport() {
    // With 2500 samples, three calls write 1001, 1001 and 498 rows, and the third one uploads.
    // With no samples, the first call uploads the header alone.
    for (int lines = 0; lines < kLinesPerStep && stepReportCount < memList.size(); ++lines) {
        const MemItem& item = memList[stepReportCount++];
        reportStringBuilder +=
            Format("{0:.1f},{1:.1f},{2:.1f},{3:.1f},", item.managed, item.reserve, item.graphic, item.lua);
        const auto events = eventDic.find(item.time);
        reportStringBuilder += FormatRowEvents(events == eventDic.end() ? nullptr : &events->second);
        reportStringBuilder += '\n';
    }
    if (stepReportCount < memList.size()) return;
    isStepReporting = false;
    // The text and the callback leave their members here, so a report begun while this upload is
    // pending cannot overwrite them.
    UploadProfileFile(ProfileFileName("_mem_graph.csv"), std::exchange(reportStringBuilder, {}), "application/txt",
                      Guarded([callback = std::exchange(reportCallback, {})](bool isSucc, std::string_view text) {
                          if (callback) callback(isSucc, text);
                      }));
}

void WebGLMemoryProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    // The caller must keep `builder` alive over the coming frames, since the peaks are added only
    // when the graph upload answers.
    Report([this, &builder, callback = std::move(callback)](bool isSucc, std::string_view text) {
        AnalyzeReport(builder);
        if (callback) callback(isSucc, text);
    });
}

void WebGLMemoryProfile::AnalyzeReport(std::string& builder) const {
    builder += Format("\n【Memory】\n内存峰值：Reserve:{0:.1f}, Managed:{1:.1f}, Graphic:{2:.1f}, Lua:{3:.1f}\n",
                      generateData.reserve, generateData.managed, generateData.graphic, generateData.lua);
}

}  // namespace skiff
