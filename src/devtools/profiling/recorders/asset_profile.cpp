/*
 * Counts loads, uses and unloads per asset while recording and turns them into a CSV report.
 * Entries are keyed by bundle name, then asset name; a load creates an entry, while uses and
 * unloads only change one that exists. Memory, format and triangle count are taken at the first
 * load, and the time loaded is summed from periods between load and unload. `Stop` and
 * `GenerateReport` both upload the table built by `BuildReport`.
 */
#include "devtools/profiling/recorders/asset_profile.h"

#include "assets/sprites/sprite_atlas.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/format.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

constexpr std::string_view kAbsent = "-";

// Fills the type and its details from the object's runtime class. A null asset, or one of another
// class, fails every cast and stays `Unknown`.
void Describe(WebGLAssetProfile::AssetItem& item, const RObject* asset) {
    using Type = WebGLAssetProfile::AssetType;
    if (const auto* texture = dynamic_cast<const RTexture*>(asset)) {
        item.assetType = Type::Texture;
        item.param1 = static_cast<int>(texture->GetGraphicsFormat());
        item.formatName = Format("{0}", texture->GetGraphicsFormat());
    } else if (const auto* mesh = dynamic_cast<const RMesh*>(asset)) {
        item.assetType = Type::Mesh;
        // Three indices make one triangle, so 36 indices give 12.
        item.param1 = mesh->GetIndexCount(0) / 3;
    } else if (const auto* atlas = dynamic_cast<const RGUISpriteAtlas*>(asset)) {
        // An atlas is reported as a texture, with the format of its first texture standing for
        // all. If it has none, the format name stays empty.
        item.assetType = Type::Texture;
        if (const RTexture2D* first = atlas->GetTextureCount() > 0 ? atlas->GetTexture(0) : nullptr) {
            item.param1 = static_cast<int>(first->GetGraphicsFormat());
            item.formatName = Format("{0}", first->GetGraphicsFormat());
        }
        // Replaces the size that the caller passed to `OnLoadAsset`.
        item.mem = atlas->GetGraphicMem();
    }
}

}  // namespace

// Looks up without inserting, so asking about an unknown asset leaves no empty row in the report.
WebGLAssetProfile::AssetItem* WebGLAssetProfile::Find(std::string_view bundleName, std::string_view assetName) {
    auto* assets = abAssetsDic.Find(bundleName);
    return assets ? assets->Find(assetName) : nullptr;
}

void WebGLAssetProfile::OnLoadAsset(std::string_view bundleName, std::string_view assetName, const RObject* asset,
                                    int mem) {
    if (!isOpen) return;
    auto [entry, isNew] = abAssetsDic[bundleName].try_emplace(assetName);
    AssetItem& item = entry->second;
    // The descriptive fields are set once; a later load of the same asset ignores the `asset` and
    // `mem` it is given.
    if (isNew) {
        item.bundleName = bundleName;
        item.assetName = assetName;
        item.mem = mem;
        Describe(item, asset);
    }
    ++item.loadCount;
    item.timeStamp = SRPTime::GetFrameTime();
    item.active = true;
}

void WebGLAssetProfile::OnUseAsset(std::string_view bundleName, std::string_view assetName) {
    if (!isOpen) return;
    // Uses of an asset whose load wasn't recorded, such as one loaded before `Start`, aren't
    // counted.
    if (AssetItem* item = Find(bundleName, assetName)) ++item->useCount;
}

void WebGLAssetProfile::OnUnloadAsset(std::string_view bundleName, std::string_view assetName) {
    if (!isOpen) return;
    AssetItem* item = Find(bundleName, assetName);
    // An asset that is not loaded now has no period to end.
    if (!item || !item->active) return;
    // Loaded at 10 s and unloaded at 14 s, an asset gains 4 s here.
    item->totalExistTime += SRPTime::GetFrameTime() - item->timeStamp;
    item->timeStamp = -1;
    item->active = false;
}

// Changes nothing, so it can run repeatedly and in the middle of a recording.
std::string WebGLAssetProfile::BuildReport(float now) const {
    std::string text = "Name, AssetBundle, Mem(kb), Format, Triangle, LoadCount, ExistTime(s), UseCount, Active\n";
    for (const auto& [bundleName, assets] : abAssetsDic) {
        for (const auto& [assetName, item] : assets) {
            // A size of 1536 bytes prints as "1.5".
            const std::string mem = Format("{0:.1f}", static_cast<float>(item.mem) / 1024);
            // Columns that don't apply to the type keep the dash; an `Unknown` asset shows it in
            // all three, even if it has a size.
            std::string memory(kAbsent), format(kAbsent), triangles(kAbsent);
            if (item.assetType == AssetType::Texture) {
                memory = mem;
                format = item.formatName;
            } else if (item.assetType == AssetType::Mesh) {
                memory = mem;
                triangles = std::to_string(item.param1);
            }
            // An asset still loaded has its running period added for the report alone. With 4 s
            // summed, a second load at 20 s and `now` at 26 s, the total is 10 s, and the
            // ExistTime column shows the average over two loads, 5.0.
            const float existTime = item.totalExistTime + (item.active ? now - item.timeStamp : 0);
            const float average = item.loadCount > 0 ? existTime / static_cast<float>(item.loadCount) : 0;
            text += Format("{0}, {1}, {2}, {3}, {4}, {5}, {6:.1f}, {7}, {8}\n", item.assetName, item.bundleName, memory,
                           format, triangles, item.loadCount, average, item.useCount, item.active);
        }
    }
    return text;
}

// Recording ends before the table is built. The entries are kept, so a later `Start` goes on
// counting on top of them.
void WebGLAssetProfile::Stop(ReportCallback callback) {
    isOpen = false;
    UploadCsvReport(*this, "_asset.csv", BuildReport(SRPTime::GetFrameTime()), nullptr, "", std::move(callback));
}

// Unlike `Stop` this leaves recording on, and it passes on the shared `builder` with a heading for
// this section.
void WebGLAssetProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    UploadCsvReport(*this, "_asset.csv", BuildReport(SRPTime::GetFrameTime()), &builder, "【Res-Asset】",
                    std::move(callback));
}

}  // namespace skiff
