#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "devtools/profiling/base_profile.h"

namespace skiff {
namespace host {
class Camera;
}

/// `WebGLFrameDebugProfile`: one captured frame of GL commands from a page that watches them. The engine marks the
/// frame, its render pass and each camera with tags that the page puts into the command stream; the page returns the
/// stream and the recorder writes a readable dump with per-frame totals by shader group ("{title}_framedebug.txt").
/// Without a page, nothing arrives.
class WebGLFrameDebugProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLFrameDebugProfile;
    SKIFF_MEMBER_ENUM(FrameTag, int, FrameStart = 10000, MonitorRenderBegin = 1000, MainCamera = 1001, UICamera = 1002,
                      UISceneCamera = 1003, DefaultCamera = 1004, MonitorRenderEnd = 1005);

    using Action = std::function<void()>;
    using TagAction = std::function<void(int tag)>;

    void SetFrameDebugAction(Action startAction, Action stopAction, TagAction addFrameTagAction);
    void Start() override;
    void Stop(ReportCallback callback) override;
    void Update() override;
    std::string_view GetProfileName() const override { return "WebGLFrameDebugProfile"; }

    void OnPipelineMonitorRenderBegin() { AddFrameTag(static_cast<int>(FrameTag::MonitorRenderBegin)); }
    void OnPipelineMonitorRenderEnd();
    void OnCameraRenderBegin(host::Camera* camera);
    void AddFrameTag(int tag);
    void SetFrameDebugGLCmdNames(std::string_view glCmdNames);
    void OnCaptureFrameDebugCmdData(std::string_view frameCmdData);

    void AnalyzeFrameDebugData(std::string_view frameDebugData);
    /// The summary, two line breaks and the dump, as the file holds them.
    std::string BuildReport() const;
    /// Uploads them.
    void Report(ReportCallback callback);
    static std::string_view GetShaderName(int shaderType);

private:
    bool isOpen = false;
    Action startAction;
    Action stopAction;
    TagAction addFrameTagAction;
    ReportCallback reportCallback;
    std::vector<std::string> cmdNames;
    std::vector<std::string> cmdIDs;
    std::unordered_map<int, std::string> cmdParams1Dic;
};

}  // namespace skiff
