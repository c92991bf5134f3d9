/*
 * Keeps cache statistics for each bundle while recording is open and turns them into a CSV report.
 * A cache event stamps the frame time, the matching unload adds the time since that stamp to the
 * bundle's total, and a report adds the period still running. Stop closes recording before it
 * uploads, while GenerateReport leaves it open and passes the shared text builder on. Entries
 * outlive both, so a later recording adds to the same counts.
 */
#include "devtools/profiling/recorders/bundle_profile.h"

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/format.h"
#include "host/loop/time.h"

namespace skiff {

void WebGLABProfile::OnCacheAssetBundle(std::string_view bundleName, int size) {
    if (!isOpen) return;
    auto [entry, isNew] = abDic.try_emplace(bundleName);
    ABItem& item = entry->second;
    // The size comes from the first caching only; later ones change just the count, the stamp and
    // the flag.
    if (isNew) {
        item.bundleName = bundleName;
        item.size = size;
    }
    ++item.loadCount;
    item.cacheTimeStamp = SRPTime::GetFrameTime();
    item.active = true;
}

void WebGLABProfile::OnUnloadAssetBundle(std::string_view bundleName) {
    if (!isOpen) return;
    ABItem* item = abDic.Find(bundleName);
    // A bundle that is not cached now has no period to end.
    if (!item || !item->active) return;
    item->totalExistTime += SRPTime::GetFrameTime() - item->cacheTimeStamp;
    item->cacheTimeStamp = -1;
    item->active = false;
}

std::string WebGLABProfile::BuildReport(float now) const {
    std::string text = "Name, LoadCount, UseCount, Mem(kb), ExistTime(s), Active\n";
    for (const auto& [name, item] : abDic) {
        const float existTime = item.totalExistTime + (item.active ? now - item.cacheTimeStamp : 0);
        // The time column is an average per caching: 30 s in total over 3 loads is written as
        // 10.0.
        const float average = item.loadCount > 0 ? existTime / static_cast<float>(item.loadCount) : 0;
        text += Format("{0}, {1}, {2}, {3:.1f}, {4:.1f}, {5}\n", item.bundleName, item.loadCount, item.useCount,
                       static_cast<float>(item.size) / 1024, average, item.active);
    }
    return text;
}

void WebGLABProfile::Stop(ReportCallback callback) {
    isOpen = false;
    UploadCsvReport(*this, "_ab.csv", BuildReport(host::Time::GetRealtimeSinceStartup()), nullptr, "",
                    std::move(callback));
}

void WebGLABProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    UploadCsvReport(*this, "_ab.csv", BuildReport(host::Time::GetRealtimeSinceStartup()), &builder,
                    "【Res-AssetBundle】", std::move(callback));
}

}  // namespace skiff
