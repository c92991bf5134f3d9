#pragma once

#include "pack/content_folder.h"
#include "pack/error.h"
#include "pack/formats.h"

#include <functional>
#include <set>
#include <typeindex>

namespace skiff::pack {

/// The sections of the init config, by their number in the file.
enum class Section {
    StringPool = 0,
    AssetBundleManifest = 1,
    LzmaInfo = 2,
    Database = 3,
    StealDownload = 4,
    StealDownload1 = 5,
    LuaConfuse = 6,
    AliasAtlas = 7,
    StealLoad = 8,
    StealLoad1 = 9,
    UILod = 10,
    ShaderMetas = 11,
    MaterialDatas = 12,
    RGUIDatas = 13,
    RSceneDatas = 14,
    RSceneLogicDatas = 15,
    RGUITextures = 16,
    NativeDataBundles = 17,
    RGUILuaNativeDatas = 18,
    CdnBr = 19,
    RGUIAnimator = 20,
    LanguageDatas = 21,
    RawImageDatas = 22,
    AudioDatas = 23,
    StealDownload2 = 24,
    StealLoad2 = 25,
    RBatchShaders = 26,
    SdfFont = 27,
    RBatchTextureGroups = 28,
    RMeshLodDatas = 29,
    RBatchPipelineSettings = 30,
    RBatchVolumeSettings = 31,
    Count = 32,
};

/// What the records of a native-data bundle are. A bundle holds one kind only.
enum class NativeType {
    Mesh = 1,
    Texture,
    SpriteAtlas,
    GPUSkinAnimationClip,
    RAnimationClip,
    SkeletonData,
    MiscBundle
};

/// A file on the CDN, as tables list it.
struct PublishedFile {
    std::string md5;
    int size = 0;
};

/// The container that every start reads before the first script runs.
inline constexpr std::string_view kResidentContainer = "lzmas/initres_brotli";
inline constexpr std::string_view kMiscBundle = "misc/bundle";

/// A game while it is being packed: the stages (stages.cpp) read `content` and add to it; the last ones turn what was
/// added into files. Everything is kept in sorted or call order, so the same input gives the same bytes.
class Package {
public:
    explicit Package(ContentFolder folder);

    const ContentFolder content;
    /// "game.json"; missing if the folder has none.
    const Source game;

    /// May change each piece as it comes in, before sizes, digests and compression are made of it. Pieces are named
    /// "section/<number>", "host/<bundle>/<asset>", "native/<bundle>/<asset>", "resource/<name>" and "file/<name>".
    std::function<void(std::string_view piece, Bytes& bytes)> filter = [](std::string_view, Bytes&) {};

    /// The id of a text in the init config's string pool. Id 0 is the empty text.
    int StringId(std::string_view text) { return strings.Id(text); }
    /// Sets a section of the init config; each may be set once.
    void SetSection(Section section, Bytes bytes);

    /// Adds an asset to a host bundle, which is made on first use. `type` names the host::AssetType that reads it.
    void AddHostAsset(std::string_view bundle, std::string_view name, std::string_view type, Bytes bytes);
    /// Adds a record to a native-data bundle, which is made on first use.
    void AddNativeAsset(std::string_view bundle, std::string_view name, NativeType type, ByteSpan record);
    /// Adds a named record to the settings bundle that is read at start-up.
    void AddMiscRecord(std::string_view name, ByteSpan payload);
    /// Adds a resource that ships with the client and is loaded through host::Resources.
    void AddBuiltin(std::string_view name, std::string_view type, Bytes bytes);
    /// Makes an asset that lies in no bundle (a template of a UI data file) a valid target of references.
    void DeclareAsset(std::string_view bundle, std::string_view name);
    bool HasAsset(std::string_view bundle, std::string_view name) const;
    /// Whether the bundle holds native data, and so can hold no host asset.
    bool HoldsNativeData(std::string_view bundle) const { return nativeBundles.contains(std::string(bundle)); }
    /// The names of a bundle's assets, sorted.
    std::vector<std::string> AssetsOf(std::string_view bundle) const;

    /// The guid (a string id, 1 or more) under which the asset database lists an asset.
    int Guid(std::string_view bundle, std::string_view name);
    /// The same for a source text "<bundle>/<asset>". The asset may be added later; if it never is, that is reported
    /// against `reference`.
    int Guid(const Source& reference);

    /// Ships a bundle inside a container too. The bundle may be added later. Containers named "lzmas/uis_..." hold UI
    /// level-of-detail textures, and are fetched only by whoever manages those.
    void AddToContainer(std::string_view container, std::string_view bundle, const Source& origin = {});
    /// Puts "<name>_<md5>.txt" on the CDN: Lua parts, UI data files and whatever else has a table of its own.
    PublishedFile Publish(std::string_view name, Bytes bytes);
    /// Offers the string table of a UI data file for translation by the language packages.
    void AddUIStrings(int uiDataId, std::vector<std::string> texts) { uiStrings[uiDataId] = std::move(texts); }
    /// Adds a file to the output as it is; the path starts with "cdn/" or "builtin/".
    void AddFile(std::string_view path, Bytes bytes);

    /// Tells whoever packs of something in the content that is read but left unused; the packer goes on.
    void Note(std::string text) { notes.push_back(std::move(text)); }
    const std::vector<std::string>& GetNotes() const { return notes; }

    /// One default-constructed T per package, through which a stage hands its results to later ones.
    template <class T>
    T& Shared() {
        std::shared_ptr<void>& slot = shared[typeid(T)];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // What was gathered, for the closing stages.

    struct NativeBundle {
        NativeType type{};
        std::vector<std::pair<std::string, int>> offsets;
        ByteWriter records;
    };
    struct Reference {
        std::string target;
        Source origin;
    };
    using AssetName = std::pair<std::string, std::string>;

    StringTable strings;
    std::map<Section, Bytes> sections;
    std::map<std::string, std::vector<HostAsset>> hostBundles;
    std::map<std::string, NativeBundle> nativeBundles;
    std::map<std::string, std::vector<HostAsset>> builtins;
    std::map<std::string, std::vector<Reference>> containers;
    std::map<int, AssetName> guids;
    std::vector<Reference> assetReferences;
    std::map<int, std::vector<std::string>> uiStrings;
    /// Every "<name>_<md5>.txt", by name.
    std::map<std::string, PublishedFile> published;
    /// The output, by path.
    std::map<std::string, Bytes> files;

private:
    void AddAssetName(std::string_view bundle, std::string_view name);

    std::set<AssetName> assets;
    std::map<std::type_index, std::shared_ptr<void>> shared;
    std::vector<std::string> notes;
};

/// Splits a source text "<bundle>/<asset>" at its last slash.
Package::AssetName SplitAssetName(const Source& reference);

}  // namespace skiff::pack
