#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/native_mems.h"
#include "host/base/bytes.h"
#include "host/skeletal/animation_state.h"
#include "host/skeletal/atlas.h"
#include "loading/load_types.h"
#include "render/objects/render_object.h"

namespace skiff {

class RMaterial;

SKIFF_ENUM(SkeletonLoadState, uint8_t, None, Loading, Loaded);

/// One atlas of a skeleton: its text, and the shared material whose main texture is the page texture, loaded through
/// the texture pools. The material is held from the record's reading to the data asset's destroy.
class RGUISkeletonAtlasAsset {
public:
    using LoadState = SkeletonLoadState;

    RGUISkeletonAtlasAsset(int materialId, std::string atlasBundleName, std::string atlasAssetName,
                           std::string atlasFileText);
    RGUISkeletonAtlasAsset(const RGUISkeletonAtlasAsset&) = delete;
    RGUISkeletonAtlasAsset& operator=(const RGUISkeletonAtlasAsset&) = delete;

    /// Whether the page texture is in, and set on the material. Asks the texture pools for it until it is.
    bool TryGetOrLoadTexture(LoadPriority loadPriority);
    /// Gives the texture back, or withdraws its request.
    void TryReleaseTexture();
    /// Parsed on first use, with V flipped; null, logged, when the text or material is missing or does not parse, and
    /// tried again at the next call.
    const host::skeletal::Atlas* GetAtlas();
    /// Releases the texture and the material.
    void OnDestroy();

    int GetMaterialId() const { return materialId; }
    const std::string& GetAtlasBundleName() const { return atlasBundleName; }
    const std::string& GetAtlasAssetName() const { return atlasAssetName; }
    RMaterial* GetMaterial() const { return material; }
    LoadState GetLoadState() const { return loadState; }

private:
    int materialId = 0;
    std::string atlasBundleName;
    std::string atlasAssetName;
    std::string atlasFileText;
    /// One reference of the shared material, or null when the id names none.
    RMaterial* material = nullptr;
    std::unique_ptr<host::skeletal::Atlas> atlas;
    LoadState loadState = LoadState::None;
};

/// The runtime's page loader of one atlas: binds each page to the atlas's material, sized by the material's texture
/// when the text gives the page no size.
class RMaterialsTextureLoader {
public:
    explicit RMaterialsTextureLoader(const RGUISkeletonAtlasAsset& atlasAsset) : atlasAsset(&atlasAsset) {}

    void Load(host::skeletal::AtlasPage& page, std::string_view path) const;

private:
    const RGUISkeletonAtlasAsset* atlasAsset;
};

/// A skeleton of the UI as its asset bundle gives it: the binary skeleton, parsed when first wanted and then shared by
/// every graphic that shows it, its atlases and the mix table of its animations.
///
/// The atlas textures are counted by the graphics that hold them: each graphic whose `TryGetOrLoadTexture` came
/// true holds them until its `ReleaseAtlasTexture`, and the last one gives them back, so that one graphic's disable
/// does not take the texture from under another. The destroy gives back whatever is still held.
class RGUISkeletonDataAsset final : public RObject {
public:
    RGUISkeletonDataAsset() : RObject(RObjectType::SkeletonData) {}

    void Initialize(std::string_view abName, std::string_view assetName);

    /// Null, logged unless `quiet`, without skeleton bytes or when they do not parse; a failed parse is tried again
    /// at the next call.
    std::shared_ptr<const host::skeletal::SkeletonData> GetSkeletonData(bool quiet);
    /// The mix table, parsing the skeleton first when it is not yet. Null while the skeleton does not parse.
    std::shared_ptr<const host::skeletal::AnimationStateData> GetAnimationStateData();
    /// True when every page texture is in; an asset without atlases has all of them. Calls every atlas, so that all
    /// load side by side. `isHolder` says whether the caller holds them already; one that does not becomes a holder
    /// when this answers true.
    bool TryGetOrLoadTexture(LoadPriority loadPriority, bool isHolder);
    /// One holder lets the textures go; the last, or a caller that held none while nobody does, releases them.
    void ReleaseAtlasTexture(bool isHolder);
    /// Drops the parsed skeleton and mix table.
    void Clear();

    const std::string& GetBundleName() const { return abName; }
    const std::string& GetAssetName() const { return assetName; }
    const std::vector<std::unique_ptr<RGUISkeletonAtlasAsset>>& GetAtlasAssets() const { return atlasAssets; }
    int GetTextureHolderCount() const { return textureHolderCount; }

    float scale = 0.01f;
    float defaultMix = 0;
    std::vector<std::string> fromAnimation;
    std::vector<std::string> toAnimation;
    std::vector<float> duration;
    std::vector<std::unique_ptr<RGUISkeletonAtlasAsset>> atlasAssets;
    NativeArray<uint8_t> skeletonNativeDatas;

private:
    void OnDestroy() override;
    void ReleaseAllTextures();

    std::shared_ptr<const host::skeletal::SkeletonData> skeletonData;
    std::shared_ptr<host::skeletal::AnimationStateData> stateData;
    std::string abName;
    std::string assetName;
    int textureHolderCount = 0;
};

/// Reads the native records of skeleton data.
class RGUISkeletonDataAssets {
public:
    /// Null, logged, for a record that does not read.
    static Ref<RGUISkeletonDataAsset> CreateSkeletonData(ByteSpan nativeData, int offset, std::string_view abName,
                                                         std::string_view assetName);
};

}  // namespace skiff
