// The launch query, and the two steps that its reply decides: the application update and the asset version.

#include "app/loader.h"
#include "app/startup_keys.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/math/random.h"
#include "host/prefs/device.h"
#include "loading/cache/load_cache.h"
#include "loading/decode_utility.h"
#include "loading/download/cdn_br.h"
#include "loading/download/download_queue.h"
#include "loading/download/update_url.h"
#include "platform/android/tools.h"
#include "platform/channel_agent.h"
#include "platform/player_prefs.h"
#include "platform/query_reply.h"

namespace skiff {
namespace {

using Step = WebGLLoader::LoadStepType;

constexpr int kTries = 8;
constexpr int kQueryTimeout = 15;
constexpr int kVersionTimeout = 60;
// Bounds the random number in the version.txt address, which makes it unlikely that a copy cached
// under an earlier address is served.
constexpr int kCacheBusterLimit = 1'000'000;

// Paths are appended with a slash of their own, so one at the end would be doubled. Only a single
// slash is removed, and an empty address stays empty.
std::string UpdateUrlFormat(std::string url) {
    if (url.ends_with('/')) url.pop_back();
    return url;
}

/// What stands before the first "_"; empty when there is none.
std::string AssetVersionOf(std::string_view versionText) {
    // "123_abc" gives "123". A text that begins with "_" gives an empty version too, which the
    // callers treat as invalid.
    const size_t end = versionText.find('_');
    return std::string(end == versionText.npos ? "" : versionText.substr(0, end));
}

// An address block is reported ahead of a device block when the reply names both.
std::string DescribeBlock(const JsonObject& reply) {
    const std::string ip = TextOf(reply.GetValue("msg", "ip"));
    const std::string device = TextOf(reply.GetValue("msg", "device"));
    if (!ip.empty()) return Format("IP已被封禁：{0}", ip);
    return device.empty() ? "您的设备已被封禁" : Format("您的设备已被封禁,设备为:{0}", device);
}

/// The servers number their packages by the digits alone, so that 2.0 lies below 1.9.9.
int VersionNumberOf(std::string_view version) {
    // 1.9.9 becomes 199 and 2.0 becomes 20; likewise 1.10 becomes 110. Versions compare as
    // expected only while they have the same number of digits.
    const std::optional<int> number = ParseInt(ReplaceAll(version, ".", ""));
    if (!number) throw std::runtime_error(Format("\"{0}\" is not a version", version));
    return *number;
}

/// The JSON reader leaves the escapes in its strings, so they go between the quotes again as they are.
std::string MakeUpdateApkData(const JsonObject& reply) {
    const auto find = [&](std::string_view key) { return reply.GetValue("version_info", "package_info", key); };
    // Throws for a missing key, which CheckPkgVertion catches. An empty value passes. The name,
    // desc and msg fields are looked up without this check and may be missing.
    const auto require = [&](std::string_view key) {
        if (!find(key)) throw std::runtime_error(Format("package_info has no \"{0}\"", key));
        return TextOf(find(key));
    };
    // The size is written without quotes below, so it has to be a JSON number; a size sent as a
    // string throws.
    const auto* size = dynamic_cast<const JsonNumber*>(find("size"));
    if (!size) throw std::runtime_error("package_info has no number \"size\"");
    return Format(R"({{"ApkUrl":"{}","ApkMD5":"{}","ApkVersion":"{}","ApkName":"{}","ApkDesc":"{}","ApkSize":{},)"
                  R"("Msg":"{}","ClearCache":false}})",
                  require("url"), require("md5"), require("version"), TextOf(find("name")), TextOf(find("desc")),
                  ToInt32(size->Value), TextOf(find("msg")));
}

}  // namespace

void WebGLLoader::RequestQueryUrl(const std::string& queryUrl) {
    const bool hasPageAsked = WebGLPlayerPrefs::GetInt(startup_keys::kPageQueries, 0) == 1 &&
                              (WebGLChannelAgent::IsWeixin() || WebGLChannelAgent::IsAlipay());
    const std::string pageReply = hasPageAsked ? WebGLPlayerPrefs::GetString(startup_keys::kPageReply, "") : "";
    // Until the page's reply is there, this returns before the step is marked as started and
    // without sending a request of its own.
    if (hasPageAsked && pageReply.empty()) return;

    Log::Error("[WebGLLoader] RequestQueryUrl, Start {0}", queryUrl);
    OnLoadStepStart(Step::QueryUrl);
    if (hasPageAsked) {
        // The stored reply is removed before it is used, so it cannot be taken for the answer to a
        // later query.
        WebGLPlayerPrefs::DeleteKey(startup_keys::kPageReply);
        return OnQueryRequestCallback(queryUrl, true, pageReply);
    }
    WebGLPlayerPrefs::SetInt(startup_keys::kEngineQueries, 1);
    const auto onAnswer = [this, queryUrl](bool isSucc, const std::string& text) {
        OnQueryRequestCallback(queryUrl, isSucc, text);
    };
    WebGLLoadUtility::RequestGet(queryUrl, UnlessStopped(onAnswer), kTries, kQueryTimeout);
}

void WebGLLoader::OnQueryRequestCallback(const std::string& queryUrl, bool isSucc, const std::string& content) {
    if (!isSucc) {
        // A failed query moves on to the next address: with three, index 0 is followed by 1 and 2,
        // and a failure at 2 is final. The audit URL keeps the index at -1 and so has no
        // successor.
        if (curQueryUrlIndex >= 0 && curQueryUrlIndex + 1 < std::ssize(loadParams.queryUrls)) {
            return RequestQueryUrl(loadParams.queryUrls[++curQueryUrlIndex]);
        }
        Log::Error("[WebGLLoader] RequestQueryUrl Fail {0}", queryUrl);
        return OnLoadFail(Step::QueryUrl, "连接服务器失败");
    }

    // The text is stored first because CheckQueryDataIsValid parses the member, not an argument.
    queryContent = DecodeQueryContent(queryUrl, content);
    if (std::string reason; !CheckQueryDataIsValid(reason)) return OnLoadFail(Step::QueryUrl, reason);
    OnLoadStepSuccess(Step::QueryUrl);

    const PackageCheck package = CheckPkgVertion();
    if (package == PackageCheck::Refused) return OnLoadFail(Step::ApkUpdate, "执行换包失败");
    // The step also succeeds when an update has begun, but the return below then ends the launch
    // here, before any download is set up.
    OnLoadStepSuccess(Step::ApkUpdate);
    if (package == PackageCheck::Updating) return;

    // The update addresses must be set up before the version is settled, because LoadVersionTxt
    // builds its request from them.
    StartDownloads();
    SaveFallbackQueryUrl(queryContentTab->GetArrayValue("param_list", "fallback_url"));
    SettleAssetVersion(queryUrl);
}

std::string WebGLLoader::DecodeQueryContent(const std::string& queryUrl, const std::string& content) const {
    // Only the audit URL's reply is encoded: Base64 with the reply key outside, URL escapes
    // inside. Replies from the other addresses are used as they come.
    if (queryUrl != loadParams.auditQueryUrl) return content;
    return DecodeUtility::UrlDecode(DecodeUtility::DecodeBase64(content, loadParams.replyKey));
}

bool WebGLLoader::CheckQueryDataIsValid(std::string& invalidReason) {
    try {
        // The root has to be an object. Any other valid JSON gives null in the cast and is
        // reported like text that cannot be parsed.
        queryContentTab =
            std::dynamic_pointer_cast<const JsonObject>(std::shared_ptr(JsonConvert::AnalysisJson(queryContent)));
    } catch (const JsonAnalysisException&) {
        // Without this a reply parsed earlier would stay in place and be taken for the current
        // one.
        queryContentTab = nullptr;
    }

    if (!queryContentTab) {
        invalidReason = "Query解析失败";
    } else if (TextOf(queryContentTab->GetValue("ret")) == "login block") {
        // The block is checked before the update address, so that a refused player sees the reason
        // even if the reply carries no address.
        invalidReason = DescribeBlock(*queryContentTab);
    } else if (!queryContentTab->GetValue("param_list", "update_url")) {
        invalidReason = Format("更新url获取失败：{0}", queryContent);
    }
    // An empty reason means valid, so the caller has to pass an empty string and each failure
    // above has to set some text.
    return invalidReason.empty();
}

WebGLLoader::PackageCheck WebGLLoader::CheckPkgVertion() const {
    const JsonObject& reply = *queryContentTab;
    if (SwitchOf(reply, "update_package") != true) return PackageCheck::UpToDate;
    try {
        const int installed = VersionNumberOf(host::Device::Get().applicationVersion);
        // A switch that asks for the check with nothing to check against is the server's mistake, and is logged.
        if (!reply.GetValue("version_info", "package_info")) throw std::runtime_error("the reply has no package_info");
        const std::string offered = TextOf(reply.GetValue("version_info", "package_info", "version"));
        // A missing version counts as 0 and never leads to an update. With 199 installed, an offer
        // of 198 or 199 is up to date and 201 starts the update.
        if (installed >= (offered.empty() ? 0 : VersionNumberOf(offered))) return PackageCheck::UpToDate;
        return DeviceTool::UpdateApk(MakeUpdateApkData(reply)) ? PackageCheck::Updating : PackageCheck::Refused;
    } catch (const std::exception& error) {
        Log::Error("Upgrade APK Error!!!!：{0}", error.what());
        // A version or package entry that cannot be read does not stop the launch, which goes on
        // with the installed package. Only a false from UpdateApk counts as refused.
        return PackageCheck::UpToDate;
    }
}

void WebGLLoader::StartDownloads() {
    std::string url1 = UrlOf(queryContentTab->GetValue("param_list", "update_url"));
    std::string url2 = UrlOf(queryContentTab->GetValue("param_list", "update_url2"));
    if (!loadParams.overrideUpdateUrl.empty()) {
        Log::Error("[WebGLLoader] 注意! 当前正在使用OverrideUpdateUrl, {0}", loadParams.overrideUpdateUrl);
        url1 = loadParams.overrideUpdateUrl;
        // The second address is dropped as well, so a failure cannot switch from the override to
        // the server's own files.
        url2.clear();
    }
    WebGLUpdateUrl::Init(UpdateUrlFormat(url1), UpdateUrlFormat(url2), setDataCDNFunc);
    WebGLLoadCache::Initialize();
    WebGLCdnBr::SetIsUseCdnBr(WebGLChannelAgent::IsAlipay() || WebGLChannelAgent::IsByteGame() ||
                              WebGLChannelAgent::IsHwQuick());
    WebGLLoadUtility::Initialize(TextOf(queryContentTab->GetValue("param_list", "client_ip")));
}

void WebGLLoader::SaveFallbackQueryUrl(const JsonArray* urls) const {
    // The pointer is passed on unchecked, so the callback has to cope with null if the reply has
    // no such list.
    if (saveFallbackUrlCallback) saveFallbackUrlCallback(urls);
}

void WebGLLoader::SettleAssetVersion(const std::string& queryUrl) {
    const std::string version = TextOf(queryContentTab->GetValue("version_info", "assets_info", "version"));
    Log::Error("[WebGLLoader] RequestQueryUrl Complete, CDN1: {0} CDN2: {1}, version:{2}",
               WebGLUpdateUrl::GetUpdateUrl1(), WebGLUpdateUrl::GetUpdateUrl2(), version);
    // The reply knows nothing of what an override URL holds.
    if (version.empty() || !loadParams.overrideUpdateUrl.empty()) return LoadVersionTxt();

    assetVersion = AssetVersionOf(version);
    if (assetVersion.empty()) {
        Log::Error("[WebGLLoader] RequestQueryUrl Fail, version is Invalid {0}  {1}", queryUrl, version);
        // The bad version came with the reply, so the failure is charged to QueryUrl and
        // version.txt is not tried instead.
        return OnLoadFail(Step::QueryUrl, "version is Invalid: " + version);
    }
    Log::Info("[WebGLLoader] useVersion = {0}", assetVersion);
    UseAssetVersion();
}

void WebGLLoader::LoadVersionTxt() {
    // The copy on disk goes first, so that the version comes from the server and not from an
    // earlier run.
    WebGLLoadUtility::DelDiskCacheFile("version.txt");
    const std::string updateUrl = WebGLUpdateUrl::GetUpdateUrl();
    const std::string url = Format("{0}/version.txt?version={1}", updateUrl, Random::Range(1, kCacheBusterLimit));
    Log::Error("[WebGLLoader] LoadVersionTxt, Start {0}", url);
    OnLoadStepStart(Step::VersionTxt);

    const auto onAnswer = [this, updateUrl, url](bool isSucc, const std::string& text) {
        if (!isSucc) {
            // Starts over with the other address and a new random number. This ends once both
            // addresses have failed, as TrySwitchUpdateUrl then returns false.
            if (TrySwitchUpdateUrl(updateUrl)) return LoadVersionTxt();
            Log::Error("[WebGLLoader] LoadVersionTxt Fail {0}", url);
            return OnLoadFail(Step::VersionTxt);
        }
        // The progress callback is called only while the run is still loading.
        if (loadResult.isLoading) loadProgressCallback(Step::VersionTxt, 1);
        assetVersion = AssetVersionOf(text);
        if (assetVersion.empty()) {
            Log::Error("[WebGLLoader] LoadVersionTxt Fail, version is Invalid {0}  {1}", url, text);
            // An answer without a usable version fails the step at once; the other address is
            // tried only when the request itself fails.
            return OnLoadFail(Step::VersionTxt);
        }
        Log::Error("[WebGLLoader] LoadVersionTxt Succes, url = {0}, Version = {1} assetVersion = {2}", url, text,
                   assetVersion);
        UseAssetVersion();
    };
    WebGLLoadUtility::RequestGet(url, UnlessStopped(onAnswer), kTries, kVersionTimeout);
}

void WebGLLoader::UseAssetVersion() {
    // Both ways to a version, from the reply or from version.txt, end here. The version is set
    // before the step succeeds, so whatever follows that success finds it in place.
    WebGLUpdateUrl::SetAssetVersion(assetVersion);
    OnLoadStepSuccess(Step::VersionTxt);
}

}  // namespace skiff
