#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "host/base/ordered_map.h"

namespace skiff {

/// `WebGLUIProfile`: how often each view is opened, how long it stays open in all, and the most UI draw calls a frame
/// while it was the front view ("{title}_ui.csv"). Lua names the views through the game events "OpenView NAME" and
/// "CloseView NAME". The open views belong to the instance, so that a game stop leaves none behind for the next.
class WebGLUIProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLUIProfile;

    struct UIItem {
        std::string name;
        float openTime = 0;
        int dc = 0;
    };
    struct RecordItem {
        std::string name;
        int openCount = 0;
        float totalTime = 0;
        int dc = 0;
    };

    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void AddEventName(std::string_view eventName) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLUIProfile"; }

    /// The UI group's draw calls a frame, from the GL statistics.
    void RecordGLRenderInfo(int dc);
    std::string BuildReport() const;

private:
    void OnOpenView(std::string_view viewName);
    void OnCloseView(std::string_view viewName);

    bool isOpen = false;
    OrderedMap<std::string, RecordItem> recordDic;
    OrderedMap<std::string, UIItem> openUIDic;
    /// The open views, the last opened last; they live in `openUIDic`, whose entries never move.
    std::vector<UIItem*> openViewList;
};

}  // namespace skiff
