#include "assets/load_packages.h"

#include "core/streams/mem_stream.h"
#include "host/base/ref.h"
#include "host/base/text.h"
#include "loading/download/download_queue.h"
#include "loading/string_pool.h"
#include "scene/index/scene_datas.h"

namespace skiff {
namespace {

/// Cut out of a package's scene entry wherever it stands, leaving the name the index knows the scene by.
constexpr std::string_view kScenePath = "scenes/map/";

struct AssetLoadItem {
    LoadPackages::AssetType type;
    std::string name;
    bool isLoaded = false;
};

/// It is destroyed with its table, which is how late downloads know to do nothing.
struct PackageLoadItem final : RefCounted {
    bool IsLoaded() const { return loadedCoun == loadList.size(); }

    std::vector<AssetLoadItem> loadList;
    std::vector<std::function<void()>> completes;
    std::size_t loadedCoun = 0;
};

StringMap<Ref<PackageLoadItem>> packageLoadDic;

/// An entry counts once, however often it was started.
void OnLoadAssetComplete(const Ref<PackageLoadItem>& package, std::size_t index) {
    if (!package || std::exchange(package->loadList[index].isLoaded, true)) return;
    ++package->loadedCoun;
    if (!package->IsLoaded()) return;
    for (const auto& complete : std::exchange(package->completes, {})) {
        if (package && complete) complete();
    }
}

void DropPackages() {
    for (const auto& [name, package] : std::exchange(packageLoadDic, {})) package->Destroy();
}

}  // namespace

void LoadPackages::ReadSetting(MemStream& stream) {
    // The table read is the whole table, also after a damaged one that left what it had read and no flag.
    isInitialized = false;
    DropPackages();
    for (int packagesLeft = stream.ReadCount(2 * sizeof(int)); packagesLeft > 0; --packagesLeft) {
        const std::string_view name = StringPool::GetString(stream.ReadInt());
        const auto package = MakeRef<PackageLoadItem>();
        for (int left = stream.ReadCount(1 + sizeof(int)); left > 0; --left) {
            const auto type = static_cast<AssetType>(stream.ReadByte());
            package->loadList.push_back({type, std::string(StringPool::GetString(stream.ReadInt()))});
        }
        packageLoadDic.emplace(name, package);
    }
    isInitialized = true;
}

void LoadPackages::OnGameStop() {
    if (!isInitialized) return;
    isInitialized = false;
    DropPackages();
}

void LoadPackages::LoadPackage(std::string_view name, std::function<void()> complete, LoadPriority loadPriority) {
    const auto found = packageLoadDic.find(name);
    if (found == packageLoadDic.end() || found->second->IsLoaded()) {
        if (complete) complete();
        return;
    }

    const Ref<PackageLoadItem> package = found->second;
    package->completes.push_back(std::move(complete));
    for (std::size_t index = 0; package && index < package->loadList.size(); ++index) {
        const AssetLoadItem& entry = package->loadList[index];
        if (entry.type == AssetType::NativeDataBundle && !entry.isLoaded) {
            const auto onDownloaded = [package, index](ILoadItem*, RGUIAssetBundle*, LoadResult) {
                OnLoadAssetComplete(package, index);
            };
            WebGLLoadUtility::DownloadAssetBundle(entry.name, onDownloaded, loadPriority, LoadRequester::LoadPackages);
        } else if (entry.type == AssetType::SceneData && !entry.isLoaded) {
            RSceneDatas::DownloadSceneData(
                ReplaceAll(entry.name, kScenePath, ""), loadPriority,
                [package, index](bool, const RSceneDataRef&) { OnLoadAssetComplete(package, index); });
        } else {
            OnLoadAssetComplete(package, index);
        }
    }
}

}  // namespace skiff
