#include "platform/report.h"

#include "app/game_root.h"
#include "core/util_app.h"
#include "host/base/log.h"
#include "platform/android/android_class.h"
#include "platform/android/tools.h"
#include "platform/platform_device.h"
#include "platform/query_reply.h"

namespace skiff {
namespace {

constexpr int kRecordKind = 12;
constexpr std::string_view kGameCode = "pz63";
constexpr std::string_view kRegion = "cn";
constexpr std::string_view kUnused = "-";
constexpr int kTimeoutSeconds = 60;

std::shared_ptr<const JsonObject> queryTab;

const JsonElement* Find(auto... path) {
    const JsonObject* reply = ReportMgr::QueryTab();
    return reply ? reply->GetValue(path...) : nullptr;
}

}  // namespace

void ReportMgr::Step(int stepId) {
    const std::string url = GetReportUrl();
    if (url.empty()) return Log::Error("[ReportMgr] url为空，请补上！！！");

    const std::string line = Format(
        "{0}\t{1}\t{2}\t{3}\t{4}\t{5}\t{6}\t{7}\t{8}\t{9}\t{10}\t{11}\t{12}\t{13}\t{14}\t{15}\t{16}", kRecordKind,
        kGameCode, kRegion, GetAgentID(), kUnused, StrToInt32(WebGLChannelAgent::GetChannelID()), kUnused, kUnused,
        kUnused, kUnused, stepId, WebGLDevice::GetDeviceSystem(), WebGLDevice::GetDeviceModel(), OrNeutral(GetDeviceID),
        GetPackageVersion(), GetAssetVersion(), GetReportPlatName());
    UtilApp::RequestPost(url, line, kTimeoutSeconds);
}

const JsonObject* ReportMgr::QueryTab() {
    if (!queryTab) queryTab = GameRoot::GetQueryContentTab();
    return queryTab.get();
}

void ReportMgr::ForgetQueryTab() {
    queryTab.reset();
}

std::string ReportMgr::GetReportUrl() {
    const JsonElement* preferred = Find("param_list", "report_url2");
    return UrlOf(preferred ? preferred : Find("param_list", "report_url"));
}

std::string ReportMgr::GetAgentID() {
    return TextOf(Find("param_list", "agent_id"));
}

std::string ReportMgr::GetPackageVersion() {
    return TextOf(Find("version_info", "package_info", "version"));
}

std::string ReportMgr::GetAssetVersion() {
    return TextOf(Find("version_info", "assets_info", "version"));
}

std::string ReportMgr::GetDeviceID() {
    return DeviceTool::GetDeviceID();
}

int ReportMgr::StrToInt32(std::string_view str) {
    int number = 0;
    str.copy(reinterpret_cast<char*>(&number), sizeof number);
    return number;
}

}  // namespace skiff
