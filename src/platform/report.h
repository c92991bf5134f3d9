#pragma once

#include <string>
#include <string_view>

namespace skiff {

class JsonObject;

/// Tells the report server, which the launch query names, how far a start has come. Nothing is retried or read back.
class ReportMgr {
public:
    static void Initialize() {}
    static void OnGameStop() {}

    /// Posts one line of 17 fields with tabs between them.
    static void Step(int stepId);

    /// The first reply that this process read: it is kept across restarts. Null before there is one.
    static const JsonObject* QueryTab();
    /// For a process that starts another run, as if it were new.
    static void ForgetQueryTab();
    /// A "report_url2" hides "report_url", even when it is empty.
    static std::string GetReportUrl();
    static std::string GetAgentID();
    static std::string GetPackageVersion();
    static std::string GetAssetVersion();
    static std::string GetDeviceID();
    static std::string GetReportPlatName() { return "android_app"; }
    /// The text's first four bytes as a little-endian number.
    static int StrToInt32(std::string_view str);
};

}  // namespace skiff
