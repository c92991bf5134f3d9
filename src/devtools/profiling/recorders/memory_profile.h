#pragma once

#include <map>
#include <string>
#include <vector>

#include "devtools/profiling/base_profile.h"

namespace skiff {

/// `WebGLMemoryProfile`: the memory figures once a second (the C heap in use, which stands in for a managed heap, the
/// runtime's reserved memory, tracked graphics memory and the Lua heap), tagged with the game events of that second,
/// and the shared buffers' log. It writes "{title}_memlog.txt" at once and the graph "{title}_mem_graph.csv" over
/// frames, 1001 lines a frame. Samples stay for the run, so each report writes them all again.
class WebGLMemoryProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLMemoryProfile;
    static constexpr int kLinesPerStep = 1001;

    struct MemItem {
        float managed = 0;
        float reserve = 0;
        float graphic = 0;
        float lua = 0;
        int time = 0;
    };
    struct GenerateData {
        float managed = 0;
        float reserve = 0;
        float graphic = 0;
        float lua = 0;
    };

    bool IsOpen() const { return isOpen; }
    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void Update() override;
    void AddEventName(std::string_view eventName) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLMemoryProfile"; }

    void AddMemoryLog(std::string_view text);
    /// One sample at the whole second `second`, unless that second has one.
    void Sample(int second, const MemItem& figures);
    const std::vector<MemItem>& GetSamples() const { return memList; }
    bool IsStepReporting() const { return isStepReporting; }

private:
    void Report(ReportCallback callback);
    void StepReport();
    /// The peaks of the run, for the combined report's analysis.
    void AnalyzeReport(std::string& builder) const;

    std::vector<MemItem> memList;
    std::map<int, std::vector<std::string>> eventDic;
    bool isOpen = false;
    int lastCalcMemTime = 0;
    std::vector<std::string> memLogList;
    bool isStepReporting = false;
    size_t stepReportCount = 0;
    std::string reportStringBuilder;
    ReportCallback reportCallback;
    GenerateData generateData;
};

}  // namespace skiff
