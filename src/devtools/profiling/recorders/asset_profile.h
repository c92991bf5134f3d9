#pragma once

#include <string>
#include <string_view>

#include "devtools/profiling/base_profile.h"
#include "host/base/ordered_map.h"

namespace skiff {
class RObject;

/// `WebGLAssetProfile`: every render object that the engine's asset pools load, hand out and unload while it records:
/// memory, texture format or triangle count, load and use counts and the average time loaded ("{title}_asset.csv").
class WebGLAssetProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLAssetProfile;
    SKIFF_MEMBER_ENUM(AssetType, int, Unknown, Texture, Mesh);

    struct AssetItem {
        std::string bundleName;
        std::string assetName;
        int loadCount = 0;
        int useCount = 0;
        int mem = 0;
        float totalExistTime = 0;
        float timeStamp = -1;
        bool active = false;
        AssetType assetType = AssetType::Unknown;
        /// The graphics format of a texture, the triangle count of a mesh.
        int param1 = 0;
        std::string formatName;
    };

    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLAssetProfile"; }

    void OnLoadAsset(std::string_view bundleName, std::string_view assetName, const RObject* asset, int mem);
    void OnUseAsset(std::string_view bundleName, std::string_view assetName);
    void OnUnloadAsset(std::string_view bundleName, std::string_view assetName);

    std::string BuildReport(float now) const;

private:
    AssetItem* Find(std::string_view bundleName, std::string_view assetName);

    bool isOpen = false;
    OrderedMap<std::string, OrderedMap<std::string, AssetItem>> abAssetsDic;
};

}  // namespace skiff
