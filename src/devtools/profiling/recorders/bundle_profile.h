#pragma once

#include <string>
#include <string_view>

#include "devtools/profiling/base_profile.h"
#include "host/base/ordered_map.h"

namespace skiff {

/// `WebGLABProfile`: every bundle that enters and leaves the bundle cache while it records: how often it was cached,
/// how large it is, how long it stayed on average and whether it is cached now ("{title}_ab.csv").
class WebGLABProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLABProfile;

    struct ABItem {
        std::string bundleName;
        int size = 0;
        int loadCount = 0;
        /// Nothing counts the uses of a bundle.
        int useCount = 0;
        float totalExistTime = 0;
        float cacheTimeStamp = -1;
        bool active = false;
    };

    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLABProfile"; }

    void OnCacheAssetBundle(std::string_view bundleName, int size);
    void OnUnloadAssetBundle(std::string_view bundleName);

    /// The report, with `now` as the real time since start-up.
    std::string BuildReport(float now) const;

private:
    OrderedMap<std::string, ABItem> abDic;
    bool isOpen = false;
};

}  // namespace skiff
