#pragma once

#include <memory>

#include <string>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/files.h"
#include "host/bundle/asset_type.h"
#include "host/scene/object.h"

namespace skiff::host {

/// How much of a frame polled loads may take.
SKIFF_ENUM(BackgroundPriority, int, Low, Normal, High);

/// A polled load. Those of all bundles are served in order, some in each frame. A new one is done, with no asset.
class AssetRequest final : public RefCounted {
public:
    bool IsDone() const { return !bundle; }
    /// Null until it is done, and if the load failed.
    const Ref<Object>& GetAsset() const { return asset; }

    static void SetPriority(BackgroundPriority priority);
    static BackgroundPriority GetPriority();

private:
    friend class AssetBundle;

    static void Enqueue(Ref<AssetRequest> request);
    static void ServeQueue();
    static void ServeAllOf(const AssetBundle& bundle);
    void Serve();

    Ref<AssetBundle> bundle;
    std::string name;
    const AssetType* type = nullptr;
    Ref<Object> asset;
};

/// A file of named, typed assets, held in memory. An asset is made on its first load, and every later load gives the
/// same object while that lives. Assets do not depend on their bundle once they are made.
///
/// Names are matched without regard to case, and may leave out the asset's folder and extension.
class AssetBundle final : public NamedObject {
public:
    // Null if the bytes are damaged or no bundle. Bytes after its end are ignored.
    static Ref<AssetBundle> LoadFromBytes(Bytes file);
    static Ref<AssetBundle> LoadFromMemory(ByteSpan file);
    static Ref<AssetBundle> LoadFromFile(const std::string& path);
    /// The bundle of `file`, read from the file at `copyPath` where that holds the same bytes, as one just written
    /// does: its pages then belong to the system's file cache, and a large asset such as a font is read from them as it
    /// would be from a cached file, where the heap would hold all of it. `file` is then freed. Otherwise, and with no
    /// path, as `LoadFromBytes`.
    static Ref<AssetBundle> LoadFromBytesOrCopy(Bytes file, const std::string& copyPath);

    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view name) const;

    /// Null if there is no such asset of that type, or if it is damaged, which is logged. A null type stands for any.
    Ref<Object> LoadAsset(std::string_view name, const AssetType* type = nullptr);
    std::vector<Ref<Object>> LoadAllAssets(const AssetType* type = nullptr);
    Ref<AssetRequest> LoadAssetAsync(std::string_view name, const AssetType* type = nullptr);
    template <class T>
    Ref<T> Load(std::string_view name) {
        return RefCast<T>(LoadAsset(name, &T::kAssetType));
    }

    /// Destroys the bundle, and with the flag every asset made from it. Without the flag, polled loads finish first.
    void Unload(bool unloadAllLoadedObjects);
    /// Lets go of the assets that nobody else holds. False if no asset is left in use.
    bool DropUnusedAssets();

    /// For a reader that would rather keep `part` of the file than copy it: an owner that keeps the file's bytes alive,
    /// also past the bundle. Null if `part` is too small a share of the file to be worth keeping the rest for.
    std::shared_ptr<const void> ShareFile(ByteSpan part) const;
    /// The file's mapping, or null when it was read or given.
    const MappedFile* GetMapping() const;

private:
    struct Entry {
        // Copies, so that finding an asset leaves a mapped file alone.
        std::string name;
        std::string type;
        ByteSpan bytes;
        Ref<Object> asset = nullptr;
        bool isBeingRead = false;
    };

    struct File;

    explicit AssetBundle(std::shared_ptr<const File> file);
    static Ref<AssetBundle> Load(std::shared_ptr<const File> file);
    void FreeResources() override;
    void ReadDirectory();
    Entry* Find(std::string_view name, const AssetType* type);
    Ref<Object> Read(Entry& entry, const AssetType* type);

    /// Shared with the assets that keep their bytes rather than copy them.
    std::shared_ptr<const File> file;
    std::vector<Entry> entries;
};

}  // namespace skiff::host
