#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace skiff {

/// The primary and backup CDN addresses, which of them downloads use now, and the asset version of this login.
class WebGLUpdateUrl {
public:
    /// The hook is told the CDN address whenever the current URL changes. The backup may be empty.
    static void Init(std::string_view updateUrl1, std::string_view updateUrl2,
                     std::function<void(const std::string& cdn)> setDataCDNFunc);
    /// While on the backup, probes the primary every ten seconds and returns to it when it answers.
    static void Update();
    static void OnGameStop();

    static const std::string& GetUpdateUrl();
    static const std::string& GetUpdateUrl1();
    static const std::string& GetUpdateUrl2();
    static void SetCurUpdateUrl(std::string_view updateUrl);
    static void SetCDN(std::string_view updateUrl);
    /// Moves to the other URL if `failUrl` belongs to the current one, unless the other failed in the last ten seconds.
    static void SwitchUpdateUrl(std::string_view failUrl, bool forceSwitch);

    static std::string GetRelativePath(std::string_view url);
    /// Where the part after the update URL begins; -1 for a URL under neither.
    static int GetRelativePathIndex(std::string_view url);

    static void SetAssetVersion(std::string_view version);
    static const std::string& GetAssetVersion();
    /// False if the tables of an earlier start in this process are still right, and need not be read again.
    static bool IsAssetVersionChange();
    /// Says whether the tables now hold the whole init config of the current version.
    static void SetIsInitConfigRead(bool isRead);
};

}  // namespace skiff
