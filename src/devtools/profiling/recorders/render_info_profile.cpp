/*
 * Turns the page's statistics lines into rows of per-frame figures and running totals, and writes
 * these as four graph files. `RecordInfo` needs a baseline frame before it can divide a line's
 * counts, so the first line after `Start` only sets that. The rows and totals live on over stops
 * and starts. The files go up one after another, each built afresh from the rows, and building
 * them also refreshes the averages that the combined report prints, so that text must come after
 * the uploads.
 */
#include "devtools/profiling/recorders/render_info_profile.h"

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/fps_profile.h"
#include "devtools/profiling/recorders/scene_profile.h"
#include "devtools/profiling/recorders/ui_profile.h"
#include "host/base/format.h"
#include "host/base/text.h"

namespace skiff {
namespace {

constexpr int64_t kMiB = 1'048'576;
constexpr int64_t kThousand = 1000;
// Fields 0 to 4 hold the overall figures; from 5 on, each of the groups 1 to 4 has three, which
// makes 5 + 4 * 3 = 17. Group 0 has no fields in the line, so its figures stay zero.
constexpr int kFirstGroupField = 5;
constexpr int kFieldsPerGroup = 3;

// The division truncates, and `count` must not be zero. `BuildReports` keeps to that by averaging
// only inside its row loop, where at least one row exists.
int Average(int64_t total, int64_t count) {
    return static_cast<int>(total / count);
}

}  // namespace

void WebGLGLRenderInfoProfile::SetProfileGLRenderInfoAction(Action open, Action stop) {
    openProfileAction = std::move(open);
    stopProfileAction = std::move(stop);
    // The page may register after `Start`; its open action then runs at once, as the one in
    // `Start` had nothing to call.
    if (isOpen && openProfileAction) openProfileAction();
}

void WebGLGLRenderInfoProfile::Start() {
    isOpen = true;
    // Zero means that no baseline is set. The next line is used up to set it, so the frames that
    // passed while the recorder was stopped never enter a division.
    lastFrameCount = 0;
    if (openProfileAction) openProfileAction();
}

void WebGLGLRenderInfoProfile::AddEventName(std::string_view eventName) {
    if (!isOpen) return;
    eventDic[static_cast<int>(SRPTime::GetFrameTime())].emplace_back(eventName);
}

void WebGLGLRenderInfoProfile::RecordInfo(std::string_view inforStr) {
    if (!isOpen) return;
    const int frame = SRPTime::GetFrameCount();
    if (lastFrameCount == 0) {
        lastFrameCount = frame;
        return;
    }
    const int frames = frame - lastFrameCount;
    // A second line in the same frame has a span of zero and is dropped, which keeps the divisions
    // below from dividing by zero.
    if (frames <= 0) return;
    const std::vector<std::string_view> parts = Split(inforStr, '|');
    std::array<int, kFieldCount> fields{};
    // Only a shorter line is refused; fields after the 17th are ignored.
    if (parts.size() < kFieldCount) return;
    for (int index = 0; index < kFieldCount; ++index) {
        const std::optional<int> value = ParseInt(Trim(parts[index]));
        if (!value) return;
        fields[index] = *value;
    }
    // Moves only after all fields have parsed, so a refused line leaves the baseline and the
    // totals as they were.
    lastFrameCount = frame;

    RenderInfo& info = renderInfoList.emplace_back();
    info.time = static_cast<int>(SRPTime::GetFrameTime());
    // The two buffer sizes stay sums over the whole span between lines, while the counts below
    // become per-frame figures. A draw call field of 6030 over 60 frames gives 100, the remainder
    // being lost.
    info.glBufferDataSize = fields[0];
    info.glBufferSubDataSize = fields[1];
    info.dcCount = fields[2] / frames;
    info.triangleCount = fields[3] / frames;
    info.glCmdCount = fields[4] / frames;
    for (int group = 1; group < kGroupCount; ++group) {
        // For group 3 this gives 5 + 2 * 3 = 11, so its draw calls are field 11, its triangles
        // field 12 and its commands field 13.
        const int first = kFirstGroupField + (group - 1) * kFieldsPerGroup;
        info.shaderDcAvgCounts[group] = fields[first] / frames;
        info.shaderTriangleAvgCounts[group] = fields[first + 1] / frames;
        info.shaderGLCmdCounts[group] = fields[first + 2] / frames;
    }

    // The totals add up the figures already divided by frames, so each row weighs the same in the
    // averages, however many frames it spans. They are 64-bit, as a long run of `int` figures
    // could overflow an `int`.
    totalGLBufferDataSize += info.glBufferDataSize;
    totalGLBufferSubDataSize += info.glBufferSubDataSize;
    totalDcCount += info.dcCount;
    totalTriangle += info.triangleCount;
    totalGLCmdCount += info.glCmdCount;
    for (int group = 0; group < kGroupCount; ++group) {
        totalShaderDcCounts[group] += info.shaderDcAvgCounts[group];
        totalShaderTriangleCounts[group] += info.shaderTriangleAvgCounts[group];
        totalShaderGLCmdCounts[group] += info.shaderGLCmdCounts[group];
    }
    // The scene and UI recorders get the figures of groups 1 and 4 from here only while this
    // recorder is open and a line has been accepted.
    WebGLProfiles::GetProfile<WebGLSceneProfile>().RecordGLRenderInfo(info.shaderDcAvgCounts[1],
                                                                      info.shaderTriangleAvgCounts[1]);
    WebGLProfiles::GetProfile<WebGLUIProfile>().RecordGLRenderInfo(info.shaderDcAvgCounts[4]);
}

std::string WebGLGLRenderInfoProfile::RowEvents(int time) const {
    const auto found = eventDic.find(time);
    return FormatRowEvents(found == eventDic.end() ? nullptr : &found->second);
}

// One pass over the rows fills all four texts. It also sets `generateData`; with no rows the texts
// are bare headers and the earlier averages stay.
std::vector<std::pair<std::string_view, std::string>> WebGLGLRenderInfoProfile::BuildReports() {
    std::string info = "glBufferDataSize(m),glBufferSubDataSize(m),dc,triangle(k),Event\n";
    std::string dcs = "all,scene,role,effect,ui,Event\n";
    std::string triangles = "all(k),scene(k),role(k),effect(k),ui(k),Event\n";
    std::string cmds = "all,scene,role,effect,ui,Event\n";
    const int64_t count = static_cast<int64_t>(renderInfoList.size());
    for (size_t index = 0; index < renderInfoList.size(); ++index) {
        const RenderInfo& row = renderInfoList[index];
        const std::string events = RowEvents(row.time);
        const Groups& dc = row.shaderDcAvgCounts;
        const Groups& tri = row.shaderTriangleAvgCounts;
        const Groups& cmd = row.shaderGLCmdCounts;
        // Whole-number division: a row that uploaded less than 1 MiB shows 0, and 2500 triangles
        // show as 2.
        info += Format("{0},{1},{2},{3},", row.glBufferDataSize / kMiB, row.glBufferSubDataSize / kMiB, row.dcCount,
                       row.triangleCount / kThousand) +
                events;
        dcs += Format("{0},{1},{2},{3},{4},", row.dcCount, dc[1], dc[2], dc[3], dc[4]) + events;
        triangles += Format("{0},{1},{2},{3},{4},", row.triangleCount / kThousand, tri[1] / kThousand,
                            tri[2] / kThousand, tri[3] / kThousand, tri[4] / kThousand) +
                     events;
        cmds += Format("{0},{1},{2},{3},{4},", row.glCmdCount, cmd[1], cmd[2], cmd[3], cmd[4]) + events;
        // The averages of the whole run go into the Event column of the first row only, after that
        // row's own events.
        if (index == 0) {
            GenerateData& data = generateData;
            // Divides by the rows first and by the unit second. A total of 10485760 bytes over 4
            // rows is 2621440 a row, shown as 2.
            data.avgBD = Average(totalGLBufferDataSize / count, kMiB);
            data.avgSBD = Average(totalGLBufferSubDataSize / count, kMiB);
            data.avgDc = Average(totalDcCount, count);
            data.avgTriangle = Average(totalTriangle / count, kThousand);
            data.avgGLCmd = Average(totalGLCmdCount, count);
            for (int group = 1; group < kGroupCount; ++group) {
                data.avgShaderDcCounts[group] = Average(totalShaderDcCounts[group], count);
                data.avgShaderTriangleCounts[group] = Average(totalShaderTriangleCounts[group] / count, kThousand);
                data.avgGLCmdCounts[group] = Average(totalShaderGLCmdCounts[group], count);
            }
            info += Format("Show{{avgBD:{0}m avgSBD:{1}m avgDC:{2} avgTri:{3}k glCmd:{4}}}", data.avgBD, data.avgSBD,
                           data.avgDc, data.avgTriangle, data.avgGLCmd);
            const Groups& d = data.avgShaderDcCounts;
            dcs += Format("Show{{avgDC all:{0} scene:{1} role:{2} effect:{3} ui:{4}}}", data.avgDc, d[1], d[2], d[3],
                          d[4]);
            const Groups& t = data.avgShaderTriangleCounts;
            triangles += Format("Show{{avgTriangle all:{0}k scene:{1}k role:{2}k effect:{3}k ui:{4}k}}",
                                data.avgTriangle, t[1], t[2], t[3], t[4]);
            const Groups& c = data.avgGLCmdCounts;
            cmds += Format("Show{{avgGLCmd all:{0} scene:{1} role:{2} effect:{3} ui:{4}}}", data.avgGLCmd, c[1], c[2],
                           c[3], c[4]);
        }
        info += '\n';
        dcs += '\n';
        triangles += '\n';
        cmds += '\n';
    }
    return {{"_glrenderinfo_graph.csv", std::move(info)},
            {"_dc_graph.csv", std::move(dcs)},
            {"_triangle_graph.csv", std::move(triangles)},
            {"_glcmd_graph.csv", std::move(cmds)}};
}

void WebGLGLRenderInfoProfile::UploadGraph(size_t index, ReportCallback callback) {
    // All four texts are built for each upload and one is kept, so a row that arrives between two
    // uploads shows in the later file only. `index` must match the order in which `BuildReports`
    // returns them.
    auto [suffix, content] = std::move(BuildReports()[index]);
    UploadProfileFile(ProfileFileName(suffix), content, "application/txt",
                      Guarded([callback = std::move(callback)](bool isSucc, std::string_view text) {
                          if (callback) callback(isSucc, text);
                      }));
}

void WebGLGLRenderInfoProfile::ReportGLRenderInfo(ReportCallback callback) {
    UploadGraph(0, std::move(callback));
}

void WebGLGLRenderInfoProfile::ReportDcs(ReportCallback callback) {
    UploadGraph(1, std::move(callback));
}

void WebGLGLRenderInfoProfile::ReportTriangles(ReportCallback callback) {
    UploadGraph(2, std::move(callback));
}

void WebGLGLRenderInfoProfile::ReportGLCmdCounts(ReportCallback callback) {
    UploadGraph(3, std::move(callback));
}

// Each step hands its upload a callback that calls this method again with `next + 1`. From 0, the
// calls go through 1, 2 and 3 to 4, where the caller gets the answer of the last upload; an
// earlier failure is not carried along.
void WebGLGLRenderInfoProfile::ReportChain(size_t next, bool lastSucc, std::string lastText, ReportCallback callback) {
    // Whatever one upload's answer, the next follows.
    ReportCallback then = [this, next, callback](bool isSucc, std::string_view text) {
        ReportChain(next + 1, isSucc, std::string(text), callback);
    };
    switch (next) {
        case 0: return ReportGLRenderInfo(std::move(then));
        case 1: return ReportDcs(std::move(then));
        case 2: return ReportTriangles(std::move(then));
        case 3: return ReportGLCmdCounts(std::move(then));
        default:
            if (callback) callback(lastSucc, lastText);
    }
}

void WebGLGLRenderInfoProfile::Stop(ReportCallback callback) {
    // Closed before the page's stop action runs, so a line that the page sends from within it is
    // not recorded.
    isOpen = false;
    if (stopProfileAction) stopProfileAction();
    ReportChain(0, true, "", std::move(callback));
}

void WebGLGLRenderInfoProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    // The analysis waits for the end of the chain, because the uploads are what compute the
    // averages. `builder` must live until then. Recording goes on, as `isOpen` is left alone.
    ReportChain(0, true, "", [this, &builder, callback = std::move(callback)](bool isSucc, std::string_view text) {
        AnalyzeReport(builder);
        if (callback) callback(isSucc, text);
    });
}

void WebGLGLRenderInfoProfile::AnalyzeReport(std::string& builder) const {
    const GenerateData& d = generateData;
    builder += "\n【GLRenderInfo】\n";
    builder += Format("平均每秒显存分配: {0}M,  平均每秒显存数据更新: {1}M\n", d.avgBD, d.avgSBD);
    builder += Format("平均DC:{0}, 场景:{1}, 角色:{2}, 特效:{3}, UI:{4}\n", d.avgDc, d.avgShaderDcCounts[1],
                      d.avgShaderDcCounts[2], d.avgShaderDcCounts[3], d.avgShaderDcCounts[4]);
    builder +=
        Format("平均面数:{0}k, 场景:{1}k, 角色:{2}k, 特效:{3}k, UI:{4}k\n", d.avgTriangle, d.avgShaderTriangleCounts[1],
               d.avgShaderTriangleCounts[2], d.avgShaderTriangleCounts[3], d.avgShaderTriangleCounts[4]);
    builder += Format("平均GLCmd:{0}, 场景:{1}, 角色:{2}, 特效:{3}, UI:{4}\n", d.avgGLCmd, d.avgGLCmdCounts[1],
                      d.avgGLCmdCounts[2], d.avgGLCmdCounts[3], d.avgGLCmdCounts[4]);
}

}  // namespace skiff
