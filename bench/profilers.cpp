#include <fmt/format.h>

#include <chrono>

#include <string>

#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/cpu_profile.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/loop/time.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"

namespace skiff::bench {

/// The floor's flag. Like the hub's own, it is a variable that another file could set: one that only this file could
/// see is never set here, so the compiler would take its test out of the loop and leave the floor reading nothing.
bool closedHooksFloorFlag = false;

namespace {

constexpr int kHookRounds = 1'000'000;
// A loop of hooks takes about a millisecond: blocks of a few loops each keep ours and the floor in the same spells of a
// shared machine, while each has its code in the caches for a block.
constexpr int kHookBlocks = 40;
constexpr int kHookLoopsPerBlock = 6;
constexpr int kRuns = 15;
constexpr int kSpanCount = 100'000;
constexpr int64_t kSpanMicroseconds = 2000;

/// Keeps the compiler from taking a flag's load out of the loop, in ours and in the floor alike.
inline void Barrier() {
    asm volatile("" ::: "memory");
}

Figure MeasureClosedHooks() {
    WebGLProfiles::OnGameStop();
    int taken = 0;
    // Both loops run on this thread and never wait, so each is timed by its own processor time.
    Figure figure = MedianInBlocks(
        kHookBlocks, kHookLoopsPerBlock,
        [] {
            for (int round = 0; round < kHookRounds; ++round) {
                WebGLProfiles::OnCameraRenderBegin(nullptr);
                WebGLProfiles::OnEffectEnable(nullptr);
                WebGLProfiles::OnNetClientProcessReadBufferBegin();
                Barrier();
            }
        },
        [&] {
            for (int round = 0; round < kHookRounds; ++round) {
                if (closedHooksFloorFlag) ++taken;
                Barrier();
            }
        },
        Clock::Thread);
    figure.remark = Format("{0} hooks a round", 3);
    return figure;
}

/// Takes the trace file and answers nothing: the writing is what is measured.
class Sink final : public IWebGLLoad {
public:
    void UploadFile(std::string_view, std::string_view content, std::string_view, ReportCallback callback) override {
        size = content.size();
        // A successful answer clears the records, so each run writes the same number.
        if (callback) callback(true, "");
    }
    std::string GetReportTitle() override { return "bench"; }
    size_t size = 0;
};

Figure MeasureTraceReport() {
    Sink sink;
    WebGLLoadUtility::SetWebGlLoadInterface(&sink);
    host::Clock::UseManual(0);
    WebGLProfiles::OpenProfile();
    int frames = 0;
    std::vector<double> samples;
    for (int run = 0; run <= kRuns; ++run) {
        auto& cpu = WebGLProfiles::GetProfile<WebGLCpuProfile>();
        cpu.Start();
        for (int span = 0; span < kSpanCount; ++span) {
            cpu.Begin(span % 2 ? "GameRoot_Update" : "NetClient_Update");
            cpu.AddTicksForTest(kSpanMicroseconds);
            cpu.End();
        }
        const auto begin = std::chrono::steady_clock::now();
        cpu.Stop({});
        for (frames = 0; cpu.IsStepReporting(); ++frames) cpu.Update();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - begin;
        if (run > 0) samples.push_back(spent.count());
    }
    const double ours = Median(samples);
    const size_t oursSize = sink.size;
    size_t floorSize = 0;
    const double floor = MedianMilliseconds(kRuns, [&] {
        std::string out = "{\n\"traceEvents\": [\n";
        for (int span = 0; span < kSpanCount; ++span) {
            fmt::format_to(
                std::back_inserter(out), "{{\"name\": \"{}\", \"ph\": \"X\", \"dur\": {}, \"ts\": {}, \"pid\": 1}},\n",
                span % 2 ? "GameRoot_Update" : "NetClient_Update", kSpanMicroseconds, span * kSpanMicroseconds);
        }
        out += "]}";
        floorSize = out.size();
    });
    WebGLProfiles::OnGameStop();
    WebGLLoadUtility::SetWebGlLoadInterface(nullptr);
    return {ours, floor, "ms", Format("{0} frames, {1} bytes (floor {2})", frames, oursSize, floorSize)};
}

const Row closedHooks("profile_hooks_closed", MeasureClosedHooks);
const Row traceReport("cpu_trace_report", MeasureTraceReport);

}  // namespace
}  // namespace skiff::bench
