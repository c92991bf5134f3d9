#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "host/base/ordered_map.h"

namespace skiff {

/// `WebGLSceneProfile`: one row a scene ("{title}_scene.csv"): visits, time spent, the best average and 1%-low frame
/// rates of a visit, and the highest average and peak draw calls and triangles of a visit from the GL statistics. A
/// visit runs from the end of a scene's load to the start of the next.
class WebGLSceneProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLSceneProfile;
    static constexpr int kMaxFrameSaveCount = 216'000;

    struct SceneItem {
        bool isLoading = false;
        std::string name;
        float enterTime = 0;
    };
    struct GLRenderInfoItem {
        int dc = 0;
        int triangle = 0;
    };
    struct RecordItem {
        std::string sceneName;
        int enterCount = 0;
        float playTotalTime = 0;
        float avgFps = 0;
        float lowFps = 0;
        int avgDC = 0;
        int maxDC = 0;
        int avgTriangle = 0;
        int maxTriangle = 0;
    };
    /// A statistic of a visit over the lines that drew any of it: their integer mean and their largest value.
    struct Figure {
        int average = 0;
        int peak = 0;
    };

    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void Update() override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLSceneProfile"; }

    void OnLoadSceneBegin(std::string_view sceneName);
    void OnLoadSceneEnd(std::string_view sceneName);
    void RecordGLRenderInfo(int dc, int triangle);
    /// A frame of the current visit, as `Update` records the host's delta time.
    void RecordFrame(float dt);
    std::string BuildReport() const;
    int GetRingSize() const { return static_cast<int>(frameList.size()); }

private:
    void TryRecordScene();
    /// The current visit's frame rates; -1 where it has too few frames.
    float GetAverageFps() const;
    float GetLowFps(float fraction) const;
    Figure GetSceneDC() const;
    Figure GetSceneTriangle() const;
    void ClearFpsData();
    void ClearGLRenderData();

    bool isOpen = false;
    OrderedMap<std::string, RecordItem> recordDic;
    std::optional<SceneItem> sceneItem;
    int curFramePointer = 0;
    std::vector<float> frameList;
    float totalFrameCost = 0;
    std::vector<GLRenderInfoItem> glRenderInfoList;
};

}  // namespace skiff
