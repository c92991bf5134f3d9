/*
 * Drives a capture of graphics commands through three supplied actions and turns the captured text
 * into a readable report. While open, frame and camera events pass through AddFrameTag as markers.
 * The captured data comes back through OnCaptureFrameDebugCmdData, which parses it into cmdIDs and
 * cmdParams1Dic and uploads the result of BuildReport. Command names must be set by
 * SetFrameDebugGLCmdNames before that, since ids are looked up in that list.
 */
#include "devtools/profiling/recorders/frame_debug_profile.h"

#include <array>

#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "host/base/text.h"
#include "render/pipeline/cameras.h"

namespace skiff {
namespace {

// Covers groups 0 to 4 of GetShaderName, where 0 reads as unknown.
constexpr int kShaderGroupCount = 5;
constexpr std::string_view kUseProgram = "_glUseProgram";
constexpr std::string_view kDrawElements = "_glDrawElements";

/// A command id as the page wrote it: a number that is not negative, or none.
std::optional<int> ParseCommandId(std::string_view entry) {
    const std::optional<int> id = ParseInt(Trim(entry));
    if (!id || *id < 0) return std::nullopt;
    return id;
}

}  // namespace

void WebGLFrameDebugProfile::SetFrameDebugAction(Action start, Action stop, TagAction addFrameTag) {
    startAction = std::move(start);
    stopAction = std::move(stop);
    addFrameTagAction = std::move(addFrameTag);
}

void WebGLFrameDebugProfile::Start() {
    isOpen = true;
    if (startAction) startAction();
}

void WebGLFrameDebugProfile::Stop(ReportCallback callback) {
    // Stored before stopAction runs, because the captured data is reported through this callback
    // and may arrive as a result of that action.
    reportCallback = std::move(callback);
    isOpen = false;
    if (stopAction) stopAction();
}

void WebGLFrameDebugProfile::Update() {
    if (isOpen && addFrameTagAction) addFrameTagAction(static_cast<int>(FrameTag::FrameStart));
}

void WebGLFrameDebugProfile::AddFrameTag(int tag) {
    if (isOpen && addFrameTagAction) addFrameTagAction(tag);
}

void WebGLFrameDebugProfile::OnCameraRenderBegin(host::Camera* camera) {
    if (!isOpen || !camera) return;
    switch (Cameras::GetCameraTag(camera)) {
        case CameraTag::MainCamera: return AddFrameTag(static_cast<int>(FrameTag::MainCamera));
        case CameraTag::UICamera: return AddFrameTag(static_cast<int>(FrameTag::UICamera));
        case CameraTag::UISceneCamera: return AddFrameTag(static_cast<int>(FrameTag::UISceneCamera));
        default: return AddFrameTag(static_cast<int>(FrameTag::DefaultCamera));
    }
}

void WebGLFrameDebugProfile::OnPipelineMonitorRenderEnd() {
    if (!isOpen) return;
    // The end tag has to go out before the capture stops, or BuildReport would find no end for the
    // frame and write no summary for it.
    AddFrameTag(static_cast<int>(FrameTag::MonitorRenderEnd));
    if (stopAction) stopAction();
}

void WebGLFrameDebugProfile::SetFrameDebugGLCmdNames(std::string_view glCmdNames) {
    cmdNames.clear();
    // A name's place in the list is its command id, so the order must be kept.
    for (std::string_view name : Split(glCmdNames, ' ')) cmdNames.emplace_back(name);
}

void WebGLFrameDebugProfile::OnCaptureFrameDebugCmdData(std::string_view frameCmdData) {
    AnalyzeFrameDebugData(frameCmdData);
    Report(reportCallback);
}

void WebGLFrameDebugProfile::Report(ReportCallback callback) {
    UploadProfileFile(ProfileFileName("_framedebug.txt"), BuildReport(), "application/txt",
                      Guarded([callback = std::move(callback)](bool isSucc, std::string_view text) {
                          if (callback) callback(isSucc, text);
                      }));
}

void WebGLFrameDebugProfile::AnalyzeFrameDebugData(std::string_view frameDebugData) {
    cmdParams1Dic.clear();
    cmdIDs.clear();
    const std::vector<std::string_view> entries = Split(frameDebugData, ';');
    // Parameters are keyed by position, not by id, since one command can recur with different
    // values. "7;12,3" gives ids 7 and 12, with "3" stored at position 1. An entry with more than
    // one comma keeps its id and loses its parameters.
    for (size_t position = 0; position < entries.size(); ++position) {
        std::string_view entry = entries[position];
        if (entry.find(',') != std::string_view::npos) {
            const std::vector<std::string_view> parts = Split(entry, ',');
            entry = parts[0];
            if (parts.size() == 2) cmdParams1Dic.try_emplace(static_cast<int>(position), parts[1]);
        }
        cmdIDs.emplace_back(entry);
    }
}

std::string_view WebGLFrameDebugProfile::GetShaderName(int shaderType) {
    switch (shaderType) {
        case 1: return "Shader/Scene";
        case 2: return "Shader/Role";
        case 3: return "Shader/Effect";
        case 4: return "Shader/UI";
        default: return "Shader/Unknown";
    }
}

std::string WebGLFrameDebugProfile::BuildReport() const {
    std::string detail;
    std::string summary = "【FrameDebug汇总分析】\n";
    std::array<int, kShaderGroupCount> counts{};
    int cmdCount = 0;
    // Stays -1 until a program is chosen, and is not reset at a frame start, so a program carries
    // over into the next frame.
    int program = -1;
    int frame = 1;
    int sinceDraw = 0;
    for (size_t position = 0; position < cmdIDs.size(); ++position) {
        const std::string& entry = cmdIDs[position];
        if (entry.empty()) continue;
        const std::optional<int> id = ParseCommandId(entry);
        // An entry without an id equals none of the tags and falls through to the command part.
        // The markers all end in continue, so they do not add to cmdCount.
        if (id == static_cast<int>(FrameTag::MonitorRenderBegin)) {
            detail += Format("########第{0}帧开始######## \n", frame);
            counts = {};
            cmdCount = 0;
            continue;
        }
        if (id == static_cast<int>(FrameTag::MainCamera)) {
            detail += "【MainCamera】\n";
            continue;
        }
        if (id == static_cast<int>(FrameTag::UICamera)) {
            detail += "【UICamera】\n";
            continue;
        }
        if (id == static_cast<int>(FrameTag::UISceneCamera)) {
            detail += "【UISceneCamera】\n";
            continue;
        }
        if (id == static_cast<int>(FrameTag::MonitorRenderEnd)) {
            detail += Format("########第{0}帧结束########  \n\n\n", frame);
            // A frame's totals are written only here, from counters cleared at its begin marker.
            summary += Format("第{0}帧, 指令总数:{1}\n", frame, cmdCount);
            for (int type = 0; type < kShaderGroupCount; ++type) {
                summary += Format("{0}:{1}     ", GetShaderName(type), counts[type]);
            }
            summary += "\n\n";
            ++frame;
            continue;
        }
        // An entry that is no command id the page could send names no command.
        const std::string_view name =
            id && *id < static_cast<int>(cmdNames.size()) ? std::string_view(cmdNames[*id]) : "UnknowCmdName";
        // position still matches the key from AnalyzeFrameDebugData, because empty entries are
        // stored there and skipped only in this loop.
        const auto found = cmdParams1Dic.find(static_cast<int>(position));
        const std::string_view param = found == cmdParams1Dic.end() ? std::string_view() : found->second;
        if (found != cmdParams1Dic.end() && name == kUseProgram) {
            // A parameter that is not a number leaves the program as it was.
            if (const std::optional<int> group = ParseInt(Trim(param))) program = *group;
        }
        // The program was updated just above, so a program switch is printed with the group it
        // selects.
        if (program >= 0 && (name == kUseProgram || name == kDrawElements)) {
            detail += Format("{0} {1}  {2}\n", name, GetShaderName(program), param);
        } else {
            detail += Format("{0} {1}\n", name, param);
        }
        ++cmdCount;
        if (name == kDrawElements) {
            // A draw credits its group with itself and each command since the previous draw: a
            // program switch, two other commands and a draw add 4. Groups outside 0 to 4 are
            // counted nowhere but in cmdCount, and so are commands that no draw follows.
            if (program >= 0 && program < kShaderGroupCount) counts[program] += sinceDraw + 1;
            sinceDraw = 0;
        } else {
            ++sinceDraw;
        }
    }
    // The summary comes first in the file although it is complete only after the last command,
    // hence the two strings.
    return summary + "\n\n" + detail;
}

}  // namespace skiff
