#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "host/base/ordered_map.h"
#include "loading/load_types.h"

namespace skiff {
namespace host {
class GameObject;
}

/// `WebGLDownloadProfile`: every URL downloaded, with its request time, cost, queue wait, cache use, size and
/// priority, and the hub's named events as rows of their own ("{title}_download.csv"). Only the first request of a
/// URL makes a row; nothing is ever cleared, so each report holds all since the recorder was made.
class WebGLDownloadProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLDownloadProfile;
    SKIFF_MEMBER_ENUM(RecordType, int, Download, Event);

    struct DownloadItem {
        RecordType recordType = RecordType::Download;
        std::string name;
        LoadPriority loadPriority = LoadPriority::Normal;
        int count = 0;
        int size = 0;
        int waitFrameInQueue = 0;
        float reqDownloadTime = 0;
        float costTime = 0;
        int roleLevel = 0;
        bool isSyncLoadFornCacheSucc = false;
    };

    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void AddEventName(std::string_view eventName) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLDownloadProfile"; }

    void OnDownloadStart(std::string_view url, int waitFrameInQueue, LoadPriority loadPriority);
    void OnDownloadComplete(std::string_view url, int byteSize, bool isSyncLoadFornCacheSucc);

    bool IsOpen() const { return isOpen; }
    std::string BuildReport() const;

private:
    bool isOpen = false;
    OrderedMap<std::string, int> downloadDic;
    std::vector<DownloadItem> downloadList;
    bool isInsertEvent = true;
    std::unordered_set<std::string> eventSet;
};

/// `WebGLLoadProfile`: every asset load, with the frames spent waiting for its bundle and for the load itself, and
/// the named events ("{title}_load.csv"). Only the first load of an asset makes a row.
class WebGLLoadProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLLoadProfile;
    SKIFF_MEMBER_ENUM(RecordType, int, LoadAsset, Event);

    struct LoadItem {
        RecordType recordType = RecordType::LoadAsset;
        std::string bundleName;
        std::string assetName;
        LoadPriority loadPriority = LoadPriority::Normal;
        bool isAsync = false;
        int waitDownloadFrame = 0;
        int waitLoadFrame = 0;
        int roleLevel = 0;
        int count = 0;
        float time = 0;
    };

    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void AddEventName(std::string_view eventName) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLLoadProfile"; }

    void OnLoadStart(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority, bool isAsync);
    void OnLoadComplete(std::string_view bundleName, std::string_view assetName, int waitDownloadFrame,
                        int waitLoadFrame);
    void ChangeLoadPriority(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority);

    bool IsOpen() const { return isOpen; }
    std::string BuildReport() const;

private:
    LoadItem* Find(std::string_view bundleName, std::string_view assetName);

    bool isOpen = false;
    /// Rows by bundle and asset name, as indices into `loadList`.
    OrderedMap<std::string, OrderedMap<std::string, int>> abAssetLoadDic;
    std::vector<LoadItem> loadList;
    bool isInsertEvent = true;
    std::unordered_set<std::string> eventSet;
};

/// `WebGLGoProfile`: every template instantiated, with its instance count and particle count ("{title}_go.csv").
class WebGLGoProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLGoProfile;

    struct GoItem {
        std::string bundleName;
        std::string assetName;
        int instantiateCount = 0;
        int frame = 0;
        int particleCount = 0;
        LoadPriority priority = LoadPriority::Normal;
    };

    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLGoProfile"; }

    void OnCreateGameObject(std::string_view bundleName, std::string_view assetName, host::GameObject* instance,
                            LoadPriority loadPriority);

    bool IsOpen() const { return isOpen; }
    std::string BuildReport() const;

private:
    bool isOpen = false;
    OrderedMap<std::string, OrderedMap<std::string, GoItem>> goItemDic;
};

/// Uploads a recorder's CSV and, for the combined report, follows it with the section "【title】" and "待完善".
void UploadCsvReport(WebGLBaseProfile& profile, std::string_view suffix, std::string text, std::string* builder,
                     std::string_view title, WebGLBaseProfile::ReportCallback callback);

}  // namespace skiff
