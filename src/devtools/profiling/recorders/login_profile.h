#pragma once

#include <string>
#include <vector>

#include "devtools/profiling/base_profile.h"

namespace skiff {
namespace host {
class GameObject;
}

/// `WebGLLoginProfile`: the window's handle on the login-phase log, which it opens, uploads as
/// "{title}_login_alllog.txt" and adds to the combined report as 【Login】.
class WebGLLoginProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLLoginProfile;

    void OnGameStop() override;
    void Start() override;
    void Stop(ReportCallback callback) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLLoginProfile"; }

private:
    bool isOpen = false;
};

/// `WebGLAutomatedProfile`: the click-path recorder behind the UI's click hook. Nothing switches it on, so every
/// click passes through at once.
class WebGLAutomatedProfile {
public:
    struct RecordItem {
        std::string path;
        /// Seconds since `startRecordTime`.
        float time = 0;
    };

    static inline std::vector<RecordItem> recordList;
    static inline bool isOpen = false;
    static inline std::vector<host::GameObject*> viewList;
    static inline float startRecordTime = 0;
    static inline float startAutoTime = 0;

    /// While open, appends the clicked object's path and time, except for the profile window's own buttons and a
    /// repeat of the last record.
    static void TrackClick(host::GameObject* clickedObject);
    /// "name|sibling index" of each object from the root down, joined by "/"; empty for no object.
    static std::string GetTransformPath(const host::GameObject* object);
};

}  // namespace skiff
