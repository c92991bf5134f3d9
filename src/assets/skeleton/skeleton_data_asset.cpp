/*
 * Builds skeleton data assets from native records and parses them on demand. `CreateSkeletonData`
 * only copies out strings, atlas texts and skeleton bytes; `GetSkeletonData` later parses the
 * atlases first, because attachments look up their regions there, then the skeleton, then fills
 * the mix table. Textures take a separate path: `TryGetOrLoadTexture` is called again until each
 * atlas has its texture on its shared material, and a holder count on the data asset decides when
 * they go back.
 */
#include "assets/skeleton/skeleton_data_asset.h"

#include <filesystem>

#include "assets/sprites/texture_pools.h"
#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "host/gfx/material.h"
#include "loading/string_pool.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/texture_object.h"

namespace skiff {

using host::skeletal::AnimationStateData;
using host::skeletal::Atlas;
using host::skeletal::AtlasPage;
using host::skeletal::AtlasRegion;
using host::skeletal::SkeletonData;

// Atlas assets

RGUISkeletonAtlasAsset::RGUISkeletonAtlasAsset(int materialId, std::string atlasBundleName, std::string atlasAssetName,
                                               std::string atlasFileText)
    : materialId(materialId),
      atlasBundleName(std::move(atlasBundleName)),
      atlasAssetName(std::move(atlasAssetName)),
      atlasFileText(std::move(atlasFileText)),
      material(MaterialDatas::GetSharedMaterial(materialId)) {}

bool RGUISkeletonAtlasAsset::TryGetOrLoadTexture(LoadPriority loadPriority) {
    if (!material) {
        WebGLLogs::LogError(WebGLLogType::Error_One, Format("龙骨材质异常，materialId: {0} atlas: {1}, {2}", materialId,
                                                            atlasBundleName, atlasAssetName));
        return false;
    }
    // Once the state is Loaded the pool is not asked again, so the one successful `TryGetTexture`
    // is matched by the one `ReleaseTexture` in `TryReleaseTexture`. A texture that the pool
    // already has is taken in this same call.
    if (loadState != LoadState::Loaded) {
        loadState = LoadState::Loading;
        TexturePools& textures = TexturePools::Instance();
        textures.TryLoadTexture(atlasBundleName, atlasAssetName, loadPriority, true, MemoryTag::Default);
        if (RTexture* texture = textures.TryGetTexture(atlasBundleName, atlasAssetName)) {
            loadState = LoadState::Loaded;
            material->SetMainTexture(texture);
        }
    }
    return loadState == LoadState::Loaded;
}

// The state picks the way back: a loaded texture is released, a pending request is cancelled, and
// None does nothing. Ending in None makes a second call harmless, as when `OnDestroy` follows an
// ordinary release.
void RGUISkeletonAtlasAsset::TryReleaseTexture() {
    if (loadState == LoadState::Loaded) {
        TexturePools::Instance().ReleaseTexture(atlasBundleName, atlasAssetName);
    } else if (loadState == LoadState::Loading) {
        TexturePools::Instance().TryCancleLoadTexture(atlasBundleName, atlasAssetName);
    }
    loadState = LoadState::None;
}

const Atlas* RGUISkeletonAtlasAsset::GetAtlas() {
    if (atlasFileText.empty()) {
        Log::Error("[RGUISkeletonAtlasAsset] Atlas file not set for atlas asset ");
        return nullptr;
    }
    // This check comes before the cached atlas, so after `OnDestroy` has dropped the material this
    // gives null even though the parsed atlas is still in memory.
    if (!material) {
        Log::Error("[RGUISkeletonAtlasAsset] Materials not set for atlas asset ");
        return nullptr;
    }
    if (atlas) return atlas.get();
    try {
        // The lambda keeps its own copy of the loader, which points back at this object; the class
        // is not copyable, so that pointer stays with the one atlas asset.
        atlas = std::make_unique<Atlas>(
            atlasFileText, [loader = RMaterialsTextureLoader(*this)](AtlasPage& page, std::string_view path) {
                loader.Load(page, path);
            });
    } catch (const std::exception& failure) {
        Log::Error("[RGUISkeletonAtlasAsset] Error reading atlas file for atlas asset \n{0}\n", failure.what());
        return nullptr;
    }
    return atlas.get();
}

// Every page gets the same material whatever its path says; the path only serves the error
// message.
void RMaterialsTextureLoader::Load(AtlasPage& page, std::string_view path) const {
    RMaterial* const material = atlasAsset->GetMaterial();
    if (!material) {
        Log::Error("[RMaterialsTextureLoader] Material with texture name \"{0}\" not found for atlas asset ",
                   std::filesystem::path(path).stem().string());
        return;
    }
    page.renderer = material->GetHostMaterial();
    // If either side is zero, both are replaced: a page given as 0 x 512 on a 1024 x 1024 texture
    // becomes 1024 x 1024. Without a main texture the page keeps what the text gave, and
    // `GetAtlas` keeps its first good parse, so a text without sizes needs the texture on the
    // material before that parse.
    if (page.width != 0 && page.height != 0) return;
    if (const RTexture* texture = material->GetMainTexture()) {
        page.width = texture->GetWidth();
        page.height = texture->GetHeight();
    }
}

void RGUISkeletonAtlasAsset::OnDestroy() {
    TryReleaseTexture();
    // The exchange clears the pointer before the release, so a second call cannot give the same
    // material reference back twice.
    if (std::exchange(material, nullptr)) MaterialDatas::ReleaseSharedMaterial(materialId);
}

// Data assets

void RGUISkeletonDataAsset::Initialize(std::string_view abName, std::string_view assetName) {
    this->abName = abName;
    this->assetName = assetName;
}

std::shared_ptr<const SkeletonData> RGUISkeletonDataAsset::GetSkeletonData(bool quiet) {
    // The bytes are checked before the cached skeleton, so once they are gone the next call also
    // drops what was parsed. Graphics that hold the shared pointers keep theirs.
    if (!skeletonNativeDatas.IsCreated() || skeletonNativeDatas.Length() == 0) {
        if (!quiet) Log::Error("Skeleton JSON file not set for SkeletonData asset: {0} # {1}", abName, assetName);
        Clear();
        return nullptr;
    }
    if (skeletonData) return skeletonData;

    std::vector<const Atlas*> atlases;
    for (const auto& atlasAsset : atlasAssets)
        if (const Atlas* atlas = atlasAsset->GetAtlas()) atlases.push_back(atlas);
    // Without atlases the attachments draw with their own coordinates over the whole texture.
    host::skeletal::AttachmentLoader loader;
    if (!atlases.empty()) {
        // Atlases are searched in record order, so the first one wins when two have a region of
        // the same name. The capture by reference is enough because `atlases` outlives the parse
        // below.
        loader = [&atlases](std::string_view regionName) -> const AtlasRegion* {
            for (const Atlas* atlas : atlases)
                if (const AtlasRegion* region = atlas->FindRegion(regionName)) return region;
            return nullptr;
        };
    }
    try {
        skeletonData = host::skeletal::ParseSkeleton(skeletonNativeDatas.AsSpan(), scale, loader);
    } catch (const std::exception& failure) {
        if (!quiet)
            Log::Error("Error reading skeleton JSON file for SkeletonData asset: {0} # {1} message:{2}\n", abName,
                       assetName, failure.what());
        return nullptr;
    }
    auto mixes = std::make_shared<AnimationStateData>(skeletonData);
    mixes->SetDefaultMix(defaultMix);
    // The shortest of the three lists sets the end: with 3 names on each side and 2 durations,
    // only the first 2 pairs are set. Pairs with an empty name on either side are skipped and stay
    // on the default mix.
    for (std::size_t i = 0; i < fromAnimation.size() && i < toAnimation.size() && i < duration.size(); ++i)
        if (!fromAnimation[i].empty() && !toAnimation[i].empty())
            mixes->SetMix(fromAnimation[i], toAnimation[i], duration[i]);
    stateData = std::move(mixes);
    return skeletonData;
}

std::shared_ptr<const AnimationStateData> RGUISkeletonDataAsset::GetAnimationStateData() {
    // The parse fills `stateData` as well, so its result is not needed here; after a failed parse
    // `stateData` is still null.
    if (!stateData) GetSkeletonData(false);
    return stateData;
}

bool RGUISkeletonDataAsset::TryGetOrLoadTexture(LoadPriority loadPriority, bool isHolder) {
    bool isLoaded = true;
    // The call stands left of `&&` on purpose: the other way round, the first texture still
    // loading would stop the later atlases from being asked.
    for (const auto& atlasAsset : atlasAssets) isLoaded = atlasAsset->TryGetOrLoadTexture(loadPriority) && isLoaded;
    if (isLoaded && !isHolder) ++textureHolderCount;
    return isLoaded;
}

void RGUISkeletonDataAsset::ReleaseAtlasTexture(bool isHolder) {
    // With two holders the first release takes the count from 2 to 1 and the textures stay; the
    // second takes it to 0 and they go. A caller that never became a holder leaves the count
    // alone, but at 0 it still withdraws the requests that are pending.
    if (isHolder && textureHolderCount > 0) --textureHolderCount;
    if (textureHolderCount == 0) ReleaseAllTextures();
}

void RGUISkeletonDataAsset::ReleaseAllTextures() {
    for (const auto& atlasAsset : atlasAssets) atlasAsset->TryReleaseTexture();
}

void RGUISkeletonDataAsset::Clear() {
    skeletonData = nullptr;
    stateData = nullptr;
}

void RGUISkeletonDataAsset::OnDestroy() {
    // The parsed skeleton and atlases stay with the memory, as skeletons that still hold the skeleton point into the
    // atlases' regions.
    textureHolderCount = 0;
    for (const auto& atlasAsset : atlasAssets) atlasAsset->OnDestroy();
    fromAnimation.clear();
    toAnimation.clear();
    duration.clear();
    NativeMems::DisposeNativeArray(skeletonNativeDatas);
}

// Records

Ref<RGUISkeletonDataAsset> RGUISkeletonDataAssets::CreateSkeletonData(ByteSpan nativeData, int offset,
                                                                      std::string_view abName,
                                                                      std::string_view assetName) {
    auto asset = MakeRef<RGUISkeletonDataAsset>();
    try {
        MemStream stream(nativeData);
        stream.SetPosition(offset);
        asset->Initialize(abName, assetName);
        asset->scale = stream.ReadFloat();
        asset->defaultMix = stream.ReadFloat();
        const int mixCount = stream.ReadByte();
        if (mixCount > 0) {
            // All the from names come first, then all the to names, then all the durations. With 2
            // mixes the order is from, from, to, to, duration, duration.
            for (int i = 0; i < mixCount; ++i)
                asset->fromAnimation.emplace_back(StringPool::GetString(stream.ReadInt(), false));
            for (int i = 0; i < mixCount; ++i)
                asset->toAnimation.emplace_back(StringPool::GetString(stream.ReadInt(), false));
            asset->duration = stream.ReadArray<float>(mixCount);
        }
        const int atlasCount = stream.ReadByte();
        for (int i = 0; i < atlasCount; ++i) {
            // Each field is read in its own statement because C++ does not fix the order in which
            // arguments are evaluated; reads placed inside the constructor call could take the
            // fields in the wrong order.
            const int materialId = stream.ReadUShort();
            std::string bundle(StringPool::GetString(stream.ReadInt(), false));
            std::string name(StringPool::GetString(stream.ReadInt(), false));
            std::string text = stream.ReadString(stream.ReadCount());
            asset->atlasAssets.push_back(std::make_unique<RGUISkeletonAtlasAsset>(materialId, std::move(bundle),
                                                                                  std::move(name), std::move(text)));
        }
        const int skeletonLength = stream.ReadCount();
        const ByteSpan skeletonBytes = stream.ReadSpan(skeletonLength);
        // The array needs no clearing, as the copy below fills all of its `skeletonLength` bytes.
        // The asset needs its own copy because it parses them long after this call, when
        // `nativeData` may be gone.
        NativeMems::CreateNativeArray(asset->skeletonNativeDatas, skeletonLength, Allocator::Persistent,
                                      NativeArrayOptions::UninitializedMemory, NativeMems::MemTag::NativeData);
        std::ranges::copy(skeletonBytes, asset->skeletonNativeDatas.begin());
        return asset;
    } catch (const std::exception& failure) {
        Log::Error("[RGUISkeletonDataAssets] CreateSkeletonData BigBug!!!，反序列化失败: {0}, {1}, {2}, ", abName,
                   assetName, failure.what());
        // What was taken before the failure goes back.
        asset->Destroy();
        return nullptr;
    }
}

}  // namespace skiff
