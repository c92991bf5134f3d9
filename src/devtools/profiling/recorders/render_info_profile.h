#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devtools/profiling/base_profile.h"

namespace skiff {

/// `WebGLGLRenderInfoProfile`: the statistics line that a page sends at its own pace (buffer uploads, draw calls,
/// triangles and GL commands, also by shader group), turned into per-frame figures and written as four graph files.
/// Without a page, nothing arrives.
class WebGLGLRenderInfoProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLGLRenderInfoProfile;
    SKIFF_MEMBER_ENUM(GLShaderType, int, Other, Scene, Role, Effect, UI, MaxCount);
    static constexpr int kGroupCount = static_cast<int>(GLShaderType::MaxCount);
    /// Fields of a statistics line.
    static constexpr int kFieldCount = 17;
    using Groups = std::array<int, kGroupCount>;
    using GroupTotals = std::array<int64_t, kGroupCount>;

    struct RenderInfo {
        int64_t glBufferDataSize = 0;
        int64_t glBufferSubDataSize = 0;
        int dcCount = 0;
        int triangleCount = 0;
        int glCmdCount = 0;
        Groups shaderDcAvgCounts{};
        Groups shaderTriangleAvgCounts{};
        Groups shaderGLCmdCounts{};
        int time = 0;
    };
    struct GenerateData {
        int avgBD = 0;
        int avgSBD = 0;
        int avgTriangle = 0;
        int avgDc = 0;
        int avgGLCmd = 0;
        Groups avgShaderDcCounts{};
        Groups avgShaderTriangleCounts{};
        Groups avgGLCmdCounts{};
    };
    using Action = std::function<void()>;

    void SetProfileGLRenderInfoAction(Action openProfileAction, Action stopProfileAction);
    void Start() override;
    void Stop(ReportCallback callback) override;
    void AddEventName(std::string_view eventName) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLGLRenderInfoProfile"; }

    /// A statistics line, "|" between its 17 whole numbers. A line that is short or not numbers is dropped.
    void RecordInfo(std::string_view inforStr);

    const std::vector<RenderInfo>& GetRecords() const { return renderInfoList; }
    const GenerateData& GetGenerateData() const { return generateData; }
    /// The four graph files, by suffix, in the order they are uploaded.
    std::vector<std::pair<std::string_view, std::string>> BuildReports();
    // Each uploads one of them as the records stand.
    void ReportGLRenderInfo(ReportCallback callback);
    void ReportDcs(ReportCallback callback);
    void ReportTriangles(ReportCallback callback);
    void ReportGLCmdCounts(ReportCallback callback);
    /// The averages of the last files made, as lines of the combined report.
    void AnalyzeReport(std::string& builder) const;

private:
    void UploadGraph(size_t index, ReportCallback callback);
    /// The four uploads from `next` on, each once the one before has answered.
    void ReportChain(size_t next, bool lastSucc, std::string lastText, ReportCallback callback);
    std::string RowEvents(int time) const;

    bool isOpen = false;
    std::map<int, std::vector<std::string>> eventDic;
    std::vector<RenderInfo> renderInfoList;
    int64_t totalGLBufferDataSize = 0;
    int64_t totalGLBufferSubDataSize = 0;
    int64_t totalDcCount = 0;
    int64_t totalTriangle = 0;
    int64_t totalGLCmdCount = 0;
    GroupTotals totalShaderDcCounts{};
    GroupTotals totalShaderTriangleCounts{};
    GroupTotals totalShaderGLCmdCounts{};
    int lastFrameCount = 0;
    Action openProfileAction;
    Action stopProfileAction;
    GenerateData generateData;
};

}  // namespace skiff
