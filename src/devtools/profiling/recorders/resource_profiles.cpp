/*
 * Keeps three tables of resource use, for downloads, asset loads and template instances, and
 * uploads each as a CSV file. The download and load tables are lists with a dictionary from key to
 * row index, so that a completion finds the row its start made; events are put between those rows
 * as they happen. The instance table is a nested dictionary by bundle and asset. In all three, a
 * repeated key raises a count and does not add a row, and the rows stay after a report.
 */
#include "devtools/profiling/recorders/resource_profiles.h"

#include "core/game_engine_state.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "loading/download/update_url.h"
#include "object/entity.h"
#include "world/effects/srp_effect.h"

namespace skiff {
namespace {

constexpr std::string_view kLocalFilePrefix = "file://";
constexpr std::string_view kAbsent = "-";

std::string EventRowName(std::string_view eventName) {
    return Format("【Event】{0}", eventName);
}

}  // namespace

// Shared by the three recorders. `builder` is null for a plain stop; otherwise it must live until
// the upload answers, when a section under `title` is added whether or not the upload succeeded.
void UploadCsvReport(WebGLBaseProfile& profile, std::string_view suffix, std::string text, std::string* builder,
                     std::string_view title, WebGLBaseProfile::ReportCallback callback) {
    const Ref<WebGLBaseProfile> self(&profile);
    UploadProfileFile(ProfileFileName(suffix), text, "application/csv",
                      [self, builder, title = std::string(title), callback = std::move(callback)](
                          bool isSucc, std::string_view answer) {
                          // When the reference has gone empty, neither `builder` nor `callback` is
                          // touched, so the caller gets no answer.
                          if (!self) return;
                          if (builder) *builder += Format("\n{0}\n待完善\n", title);
                          if (callback) callback(isSucc, answer);
                      });
}

// Downloads.

void WebGLDownloadProfile::OnDownloadStart(std::string_view url, int waitFrameInQueue, LoadPriority loadPriority) {
    // Only the first request for a URL makes a row; later ones leave its request time, priority
    // and wait as they are. Local files are left out here and on completion.
    if (!isOpen || url.starts_with(kLocalFilePrefix) || downloadDic.contains(url)) return;
    DownloadItem& item = downloadList.emplace_back();
    item.name = WebGLUpdateUrl::GetRelativePath(url);
    item.loadPriority = loadPriority;
    item.waitFrameInQueue = waitFrameInQueue;
    item.reqDownloadTime = SRPTime::GetFrameTime();
    item.roleLevel = gameEngineState.roleLevel;
    // The row is already in the list, hence the `- 1`. An index is stored because it stays right
    // as the list grows.
    downloadDic.try_emplace(url, static_cast<int>(downloadList.size()) - 1);
}

void WebGLDownloadProfile::OnDownloadComplete(std::string_view url, int byteSize, bool isSyncLoadFornCacheSucc) {
    if (!isOpen || url.starts_with(kLocalFilePrefix)) return;
    const int* index = downloadDic.Find(url);
    if (!index) return;
    DownloadItem& item = downloadList[*index];
    // A request at 10.0 s that completes at 10.5 s costs 0.5 s. A second completion raises the
    // count to 2 and returns, so the cost, size and cache flag remain those of the first.
    if (++item.count > 1) return;
    item.costTime = SRPTime::GetFrameTime() - item.reqDownloadTime;
    item.size = byteSize;
    item.isSyncLoadFornCacheSucc = isSyncLoadFornCacheSucc;
}

void WebGLDownloadProfile::AddEventName(std::string_view eventName) {
    // Each event name is listed once. The name enters the set only after the other two tests pass,
    // so one that was turned away while closed can still be recorded later.
    if (!isOpen || !isInsertEvent || !eventSet.emplace(eventName).second) return;
    DownloadItem& item = downloadList.emplace_back();
    // The row takes its place in the same list, and so an index in the report, but gets no
    // dictionary entry: no completion can find it.
    item.recordType = RecordType::Event;
    item.name = EventRowName(eventName);
    item.reqDownloadTime = SRPTime::GetFrameTime();
}

std::string WebGLDownloadProfile::BuildReport() const {
    std::string text =
        "Index, Name, Time(s), CostTime(s), WaitFrameInQueue, LoadFormCache, Size(kb), Priority, RoleLevel, Count\n";
    // Both kinds of row share this format, so an event fills the columns it has no value for with
    // "-" and stays in line with the header.
    constexpr std::string_view kRow = "{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, Lv.{8}, {9}\n";
    for (size_t index = 0; index < downloadList.size(); ++index) {
        const DownloadItem& item = downloadList[index];
        const std::string time = Format("{0:.3f}", item.reqDownloadTime);
        if (item.recordType == RecordType::Event) {
            text += Format(kRow, index, item.name, time, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, item.roleLevel,
                           kAbsent);
        } else {
            text += Format(kRow, index, item.name, time, Format("{0:.3f}", item.costTime), item.waitFrameInQueue,
                           item.isSyncLoadFornCacheSucc, Format("{0:.1f}", static_cast<float>(item.size) / 1024),
                           item.loadPriority, item.roleLevel, item.count);
        }
    }
    return text;
}

void WebGLDownloadProfile::Stop(ReportCallback callback) {
    isOpen = false;
    // The text is built before the upload starts, so the file holds the rows up to this moment.
    UploadCsvReport(*this, "_download.csv", BuildReport(), nullptr, "", std::move(callback));
}

void WebGLDownloadProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    UploadCsvReport(*this, "_download.csv", BuildReport(), &builder, "【Download】", std::move(callback));
}

// Asset loads.

WebGLLoadProfile::LoadItem* WebGLLoadProfile::Find(std::string_view bundleName, std::string_view assetName) {
    // Looks up without adding entries, unlike the `[]` in `OnLoadStart`. The result points into
    // `loadList`, so use it before another row is appended.
    const auto* assets = abAssetLoadDic.Find(bundleName);
    const int* index = assets ? assets->Find(assetName) : nullptr;
    return index ? &loadList[*index] : nullptr;
}

void WebGLLoadProfile::OnLoadStart(std::string_view bundleName, std::string_view assetName, LoadPriority loadPriority,
                                   bool isAsync) {
    if (!isOpen) return;
    auto& assets = abAssetLoadDic[bundleName];
    if (assets.contains(assetName)) return;
    // The index is taken before the row is appended: with 3 rows in the list, the new one gets
    // index 3. The two lines must keep this order.
    assets.try_emplace(assetName, static_cast<int>(loadList.size()));
    LoadItem& item = loadList.emplace_back();
    item.bundleName = bundleName;
    item.assetName = assetName;
    item.loadPriority = loadPriority;
    item.isAsync = isAsync;
    item.roleLevel = gameEngineState.roleLevel;
    item.time = SRPTime::GetFrameTime();
}

void WebGLLoadProfile::OnLoadComplete(std::string_view bundleName, std::string_view assetName, int waitDownloadFrame,
                                      int waitLoadFrame) {
    if (!isOpen) return;
    LoadItem* item = Find(bundleName, assetName);
    // Each completion counts, but only the first sets the wait figures. A count of 0 therefore
    // marks a load that has not completed.
    if (!item || ++item->count > 1) return;
    item->waitDownloadFrame = waitDownloadFrame;
    item->waitLoadFrame = waitLoadFrame;
}

void WebGLLoadProfile::ChangeLoadPriority(std::string_view bundleName, std::string_view assetName,
                                          LoadPriority loadPriority) {
    if (!isOpen) return;
    LoadItem* item = Find(bundleName, assetName);
    // After the first completion the priority is frozen, so the report shows the one in force when
    // the asset arrived.
    if (item && item->count == 0) item->loadPriority = loadPriority;
}

void WebGLLoadProfile::AddEventName(std::string_view eventName) {
    if (!isOpen || !isInsertEvent || !eventSet.emplace(eventName).second) return;
    LoadItem& item = loadList.emplace_back();
    item.recordType = RecordType::Event;
    // The event text goes into the asset column, and the report prints "-" for the bundle.
    item.assetName = EventRowName(eventName);
    item.time = SRPTime::GetFrameTime();
}

std::string WebGLLoadProfile::BuildReport() const {
    std::string text =
        "Index, Name, AssetBundle, Time(s), WaitDownloadFrame, WaitLoadFrame, Async, Priority, RoleLevel, Count\n";
    constexpr std::string_view kRow = "{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, Lv.{8}, {9}\n";
    for (size_t index = 0; index < loadList.size(); ++index) {
        const LoadItem& item = loadList[index];
        const std::string time = Format("{0:.3f}", item.time);
        if (item.recordType == RecordType::Event) {
            text += Format(kRow, index, item.assetName, kAbsent, time, kAbsent, kAbsent, kAbsent, kAbsent,
                           item.roleLevel, kAbsent);
        } else {
            text += Format(kRow, index, item.assetName, item.bundleName, time, item.waitDownloadFrame,
                           item.waitLoadFrame, item.isAsync, item.loadPriority, item.roleLevel, item.count);
        }
    }
    return text;
}

void WebGLLoadProfile::Stop(ReportCallback callback) {
    isOpen = false;
    UploadCsvReport(*this, "_load.csv", BuildReport(), nullptr, "", std::move(callback));
}

void WebGLLoadProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    UploadCsvReport(*this, "_load.csv", BuildReport(), &builder, "【Load】", std::move(callback));
}

// Template instances.

void WebGLGoProfile::OnCreateGameObject(std::string_view bundleName, std::string_view assetName,
                                        host::GameObject* instance, LoadPriority loadPriority) {
    if (!isOpen) return;
    // An asset has one entry per bundle. The first instance fixes its names, priority and particle
    // count; each instance after that only raises the count and renews the frame.
    auto [entry, isNew] = goItemDic[bundleName].try_emplace(assetName);
    GoItem& item = entry->second;
    if (isNew) {
        item.bundleName = bundleName;
        item.assetName = assetName;
        item.priority = loadPriority;
        // The particles of an instance are the renderers that its effect component culls.
        const RGUIEntity* entity = RGUIEntity::Of(instance);
        const RGUISRPEffect* effect = entity ? entity->GetCom<RGUISRPEffect>() : nullptr;
        // An instance without an entity or without an effect component counts as 0 particles.
        item.particleCount = effect ? static_cast<int>(effect->GetCullingRendererList().size()) : 0;
    }
    ++item.instantiateCount;
    item.frame = SRPTime::GetFrameCount();
}

std::string WebGLGoProfile::BuildReport() const {
    std::string text = "Name, AssetBundle, InstantCount, Priority, ParticleCount, frame\n";
    // The rows come in the order of the dictionaries, not of creation; the last column is the
    // frame of the latest instance.
    for (const auto& [bundleName, assets] : goItemDic) {
        for (const auto& [assetName, item] : assets) {
            text += Format("{0}, {1}, {2}, {3}, {4}, {5}\n", item.assetName, item.bundleName, item.instantiateCount,
                           item.priority, item.particleCount, item.frame);
        }
    }
    return text;
}

void WebGLGoProfile::Stop(ReportCallback callback) {
    isOpen = false;
    UploadCsvReport(*this, "_go.csv", BuildReport(), nullptr, "", std::move(callback));
}

void WebGLGoProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    // Unlike `Stop`, this leaves `isOpen` alone, so instances go on being counted after the
    // combined report.
    UploadCsvReport(*this, "_go.csv", BuildReport(), &builder, "【Res-GameObject】", std::move(callback));
}

}  // namespace skiff
