#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/containers/object_pool.h"
#include "devtools/profiling/base_profile.h"
#include "host/base/ordered_map.h"

namespace skiff {

/// `WebGLUIProfile`: how often each view is opened, how long it stays open in all, and the most UI draw calls a frame
/// while it was the front view ("{title}_ui.csv"). Lua names the views through the game events "OpenView NAME" and
/// "CloseView NAME". The list of open views and their items are shared by every recorder of the kind: views that were
/// open at a game stop stay in the list, behind those that the next recorder opens.
class WebGLUIProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLUIProfile;

    struct UIItem {
        std::string name;
        float openTime = 0;
        int dc = 0;

        void Clear() { *this = {}; }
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

    /// The open views of every recorder of the kind, the last opened last.
    static const std::vector<UIItem*>& GetOpenViewList() { return openViewList; }
    /// Gives every open view back to the pool, as a new process starts without them.
    static void ForgetOpenViews();

private:
    void OnOpenView(std::string_view viewName);
    void OnCloseView(std::string_view viewName);

    bool isOpen = false;
    OrderedMap<std::string, RecordItem> recordDic;
    OrderedMap<std::string, UIItem*> openUIDic;
    /// The items belong to the pool, so that the list never holds one of a dropped recorder's.
    static inline ObjectPool<UIItem> uiItemPool{&UIItem::Clear};
    static inline std::vector<UIItem*> openViewList;
};

}  // namespace skiff
