/*
 * Passes the login recorder's calls on to the static `WebGLLoginLog` and turns UI clicks into path
 * records. The login half keeps no report text: the log's answer goes through a wrapped callback
 * to the caller. The click half works on static state, storing a click only while `isOpen` is set,
 * with its time counted from `startRecordTime`.
 */
#include "devtools/profiling/recorders/login_profile.h"

#include <vector>

#include "core/scheduling/frame_time.h"
#include "host/base/format.h"
#include "host/scene/game_object.h"
#include "loading/login_log.h"

namespace skiff {

void WebGLLoginProfile::OnGameStop() {
    WebGLLoginLog::OnGameStop();
}

void WebGLLoginProfile::Start() {
    isOpen = true;
    WebGLLoginLog::Open();
}

void WebGLLoginProfile::Stop(ReportCallback callback) {
    isOpen = false;
    WebGLLoginLog::Report(Guarded([callback = std::move(callback)](bool isSucc, std::string_view text) {
        if (callback) callback(isSucc, text);
    }));
}

void WebGLLoginProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    WebGLLoginLog::GenerateReport(builder,
                                  Guarded([callback = std::move(callback)](bool isSucc, std::string_view text) {
                                      if (callback) callback(isSucc, text);
                                  }));
}

void WebGLAutomatedProfile::TrackClick(host::GameObject* clickedObject) {
    if (!isOpen || !clickedObject) return;
    std::string path = GetTransformPath(clickedObject);
    if (path.find("ProfileWindow") != std::string::npos) return;
    const float time = SRPTime::GetFrameTime() - startRecordTime;
    // Path and time must both match exactly, so the same object clicked at a later frame time
    // makes a new record.
    if (!recordList.empty() && recordList.back().path == path && recordList.back().time == time) return;
    recordList.push_back({std::move(path), time});
}

std::string WebGLAutomatedProfile::GetTransformPath(const host::GameObject* object) {
    if (!object) return {};
    std::vector<std::string> parts;
    // Climbs from the object to the root, so the parts come leaf first and are joined in reverse.
    // A "Button" with sibling index 2 under a root "Canvas" with index 0 gives
    // "Canvas|0/Button|2".
    for (const host::Transform* transform = object->GetTransform(); transform; transform = transform->GetParent()) {
        parts.push_back(Format("{0}|{1}", transform->GetGameObject()->GetName(), transform->GetSiblingIndex()));
    }
    std::string path;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (!path.empty()) path += '/';
        path += *part;
    }
    return path;
}

}  // namespace skiff
