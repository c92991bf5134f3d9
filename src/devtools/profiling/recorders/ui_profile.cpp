/*
 * Turns the open and close events of views into one total per view name and writes those as csv
 * rows. An open takes an item from the shared pool and notes the frame time; the matching close
 * adds the stay to the view's record and gives the item back. Draw calls reported in between go to
 * the last view in the shared open list. The current stay of a view that is still open is not yet
 * in the report.
 */
#include "devtools/profiling/recorders/ui_profile.h"

#include <algorithm>
#include <utility>

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/format.h"

namespace skiff {
namespace {

constexpr std::string_view kOpenView = "OpenView ";
constexpr std::string_view kCloseView = "CloseView ";

}  // namespace

void WebGLUIProfile::AddEventName(std::string_view eventName) {
    if (eventName.starts_with(kOpenView)) return OnOpenView(eventName.substr(kOpenView.size()));
    if (eventName.starts_with(kCloseView)) return OnCloseView(eventName.substr(kCloseView.size()));
}

void WebGLUIProfile::OnOpenView(std::string_view viewName) {
    // A view that is already open keeps its first item and time, so a repeated open event neither
    // counts nor restarts the stay.
    auto [entry, isNew] = openUIDic.try_emplace(viewName);
    if (!isNew) return;
    UIItem* item = uiItemPool.Get();
    item->name = viewName;
    item->openTime = SRPTime::GetFrameTime();
    entry->second = item;
    openViewList.push_back(item);
}

void WebGLUIProfile::OnCloseView(std::string_view viewName) {
    const auto open = openUIDic.find(viewName);
    if (open == openUIDic.end()) return;
    UIItem* const item = open->second;
    // The item leaves the shared list before it returns to the pool, as RecordGLRenderInfo writes
    // through that list's last pointer.
    std::erase(openViewList, item);
    auto [entry, isNew] = recordDic.try_emplace(viewName);
    RecordItem& record = entry->second;
    if (isNew) record.name = viewName;
    ++record.openCount;
    record.totalTime += SRPTime::GetFrameTime() - item->openTime;
    record.dc = std::max(record.dc, item->dc);
    openUIDic.erase(open);
    uiItemPool.Release(item);
}

void WebGLUIProfile::ForgetOpenViews() {
    for (UIItem* item : std::exchange(openViewList, {})) uiItemPool.Release(item);
}

void WebGLUIProfile::RecordGLRenderInfo(int dc) {
    // isOpen gates only the draw calls; the open and close handlers do not test it.
    if (!isOpen || openViewList.empty()) return;
    openViewList.back()->dc = std::max(openViewList.back()->dc, dc);
}

std::string WebGLUIProfile::BuildReport() const {
    std::string text = "name, openCount, totalTime(s), dc\n";
    for (const auto& [name, record] : recordDic) {
        // The cast drops the fraction, so a total of 12.9 seconds is written as 12.
        text +=
            Format("{0},{1},{2},{3}\n", record.name, record.openCount, static_cast<int>(record.totalTime), record.dc);
    }
    return text;
}

void WebGLUIProfile::Stop(ReportCallback callback) {
    isOpen = false;
    UploadCsvReport(*this, "_ui.csv", BuildReport(), nullptr, "", std::move(callback));
}

void WebGLUIProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    UploadCsvReport(*this, "_ui.csv", BuildReport(), &builder, "【UI】", std::move(callback));
}

}  // namespace skiff
