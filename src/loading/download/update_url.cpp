/*
 * Keeps a primary and a backup download address and decides which is current. `Init` begins on the
 * primary, `SwitchUpdateUrl` moves to the other after a failure, and `Update` probes from the
 * backup and returns through that same switch. A change of address goes through `SetCurUpdateUrl`
 * to `SetCDN`, which tells the hook. Separate flags, which `OnGameStop` leaves alone, record
 * whether tables read earlier still fit the asset version.
 */
#include "loading/download/update_url.h"

#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "loading/download/download_queue.h"
#include "loading/languages/languages.h"

namespace skiff {
namespace {

constexpr std::string_view kProbeFile = "game/SdkUse-NoDelete-DeleteWill-Crash-Crash-Crash.txt";
constexpr int kProbeInterval = 10;
constexpr int kProbeTries = 2;
constexpr int kProbeTimeout = 10;
/// A URL that was given up is not returned to for this long.
constexpr int kQuarantineSeconds = 10;

struct Address {
    std::string url;
    // Whole seconds of frame time at the last reported failure.
    int failTime = 0;
};

struct State {
    Address primary;
    Address backup;
    std::string curUpdateUrl;
    std::function<void(const std::string&)> setDataCDNFunc;
    bool isInit = false;
    std::string checkFileUrl;
    int lastUpadateTime = 0;

    // These survive a restart.
    std::string assetVersion;
    bool isAssetVersionChange = true;
    bool isInitConfigRead = false;
} state;

int WholeSeconds() {
    return static_cast<int>(SRPTime::GetFrameTime());
}

}  // namespace

void WebGLUpdateUrl::Init(std::string_view updateUrl1, std::string_view updateUrl2,
                          std::function<void(const std::string& cdn)> setDataCDNFunc) {
    state.primary.url = updateUrl1;
    state.backup.url = updateUrl2;
    state.setDataCDNFunc = std::move(setDataCDNFunc);
    // Comes after the hook is stored, so a changed address reaches the hook here and again just
    // below; the hook must bear repeats.
    SetCurUpdateUrl(updateUrl1);
    // The new hook must hear the address even if it was current already.
    SetCDN(updateUrl1);

    // Cuts before the first "game/": "x/game/Web" gives "x/". Without a match `find` gives npos,
    // the whole address remains, and a slash is added if it lacks one.
    const std::string_view base = updateUrl1.substr(0, updateUrl1.find("game/"));
    state.checkFileUrl = Format("{0}{1}{2}", base, base.empty() || base.ends_with('/') ? "" : "/", kProbeFile);
    state.isInit = true;
}

void WebGLUpdateUrl::Update() {
    if (!state.isInit || SRPTime::GetFrameTime() - kProbeInterval <= static_cast<float>(state.lastUpadateTime)) return;
    // Stamped even while on the primary, so a fresh switch to the backup waits out the running
    // interval before its first probe.
    state.lastUpadateTime = WholeSeconds();
    if (state.curUpdateUrl == state.primary.url) return;

    const auto onAnswer = [](bool isSucc, const std::string&) {
        // An earlier probe may have brought the primary back already.
        if (isSucc && state.curUpdateUrl != state.primary.url) SwitchUpdateUrl(state.backup.url, false);
    };
    WebGLLoadUtility::RequestGet(state.checkFileUrl, onAnswer, kProbeTries, kProbeTimeout);
}

void WebGLUpdateUrl::OnGameStop() {
    state.primary = {};
    state.backup = {};
    state.checkFileUrl.clear();
    // Dropped before the current URL is emptied, so the hook is not told an empty address.
    state.setDataCDNFunc = nullptr;
    SetCurUpdateUrl("");
    state.isInit = false;
}

const std::string& WebGLUpdateUrl::GetUpdateUrl() {
    return state.curUpdateUrl;
}
const std::string& WebGLUpdateUrl::GetUpdateUrl1() {
    return state.primary.url;
}
const std::string& WebGLUpdateUrl::GetUpdateUrl2() {
    return state.backup.url;
}

void WebGLUpdateUrl::SetCurUpdateUrl(std::string_view updateUrl) {
    if (updateUrl == state.curUpdateUrl) return;
    state.curUpdateUrl = updateUrl;
    SetCDN(state.curUpdateUrl);
}

void WebGLUpdateUrl::SetCDN(std::string_view updateUrl) {
    // The folder's "Web" prefix goes: "x/game/WebA" becomes "x/game/A".
    const std::string cdn = ReplaceAll(updateUrl, "game/Web", "game/");
    if (state.setDataCDNFunc) state.setDataCDNFunc(cdn);
    WebGLLogs::LogError(WebGLLogType::Error_One, Format("[WebGLUPdateUrl] SetCDN: url={0}, cdn={1}", updateUrl, cdn));
}

void WebGLUpdateUrl::SwitchUpdateUrl(std::string_view failUrl, bool forceSwitch) {
    // With no backup there is nowhere to go. A failure under an address that is no longer current,
    // such as a late answer, is ignored too.
    if (state.backup.url.empty() || failUrl.find(state.curUpdateUrl) == std::string_view::npos) return;
    const bool isOnPrimary = state.curUpdateUrl == state.primary.url;
    Address& failed = isOnPrimary ? state.primary : state.backup;
    const Address& other = isOnPrimary ? state.backup : state.primary;
    // Recorded even if the switch is then refused, which restarts this address's quarantine.
    failed.failTime = WholeSeconds();
    if (forceSwitch || failed.failTime > other.failTime + kQuarantineSeconds) SetCurUpdateUrl(other.url);
}

std::string WebGLUpdateUrl::GetRelativePath(std::string_view url) {
    // One address may be the start of the other, so the longer goes first.
    std::array<std::string_view, 2> addresses{state.primary.url, state.backup.url};
    if (addresses[0].size() < addresses[1].size()) std::swap(addresses[0], addresses[1]);
    std::string path(url);
    // Removes the address wherever it occurs, not only at the start.
    for (const std::string_view address : addresses)
        if (!address.empty()) path = ReplaceAll(path, address, "");
    if (path.starts_with('/')) path.erase(0, 1);
    return path;
}

int WebGLUpdateUrl::GetRelativePathIndex(std::string_view url) {
    std::size_t length = 0;
    // An empty address matches any URL but adds no length, so it cannot pass for a hit.
    for (const Address* address : {&state.primary, &state.backup})
        if (url.starts_with(address->url)) length = std::max(length, address->url.size());
    if (length == 0) return -1;
    // Skips every slash after the address: for "x/game" and "x/game//a" the result is 8. If
    // nothing follows, `find_first_not_of` gives npos and the URL's length is used.
    return static_cast<int>(std::min(url.find_first_not_of('/', length), url.size()));
}

void WebGLUpdateUrl::SetAssetVersion(std::string_view version) {
    if (version != state.assetVersion) {
        if (!state.assetVersion.empty())
            Log::Error("[WebGLUpdateUrl] 此次重新登陆资源版本发生变化:{0}=>{1}", state.assetVersion, version);
        state.assetVersion = version;
        state.isInitConfigRead = false;
    }
    // Only here can the flag fall, on a login with the same version after a full read. During the
    // start that reads the config it stays true.
    state.isAssetVersionChange = !state.isInitConfigRead;
}

const std::string& WebGLUpdateUrl::GetAssetVersion() {
    return state.assetVersion;
}

bool WebGLUpdateUrl::IsAssetVersionChange() {
    // With a language in use the tables are read again at each start.
    return state.isAssetVersionChange || WebGLLanguages::IsUseLang();
}

void WebGLUpdateUrl::SetIsInitConfigRead(bool isRead) {
    state.isInitConfigRead = isRead;
    if (!isRead) state.isAssetVersionChange = true;
}

}  // namespace skiff
