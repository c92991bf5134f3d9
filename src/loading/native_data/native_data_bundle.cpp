/*
 * Serves assets out of one bundle of native data, reading each on first request and keeping it by
 * name. A request goes from the asset's slot to the reader for its type, then to the record table,
 * which gives the offset and kind of the asset, and finally to the creating code. The slot
 * remembers success and failure alike, so neither is read twice. Unloading empties the slots and
 * frees the bytes, after which requests give null.
 */
#include "loading/native_data/native_data_bundle.h"

#include "assets/skeleton/skeleton_data_asset.h"
#include "assets/sprites/sprite_atlas.h"
#include "assets/sprites/textures.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "host/base/log.h"
#include "loading/native_data/native_data_bundles.h"
#include "render/objects/mesh_lod_datas.h"
#include "render/objects/mesh_record.h"
#include "render/objects/texture_object.h"
#include "world/animation/clips/animation_clip.h"
#include "world/animation/gpuskin/curve_clip.h"

namespace skiff {
namespace {

using AssetType = NativeDataBundles::AssetType;

// The buffer and names are views that last for the call of a reader. The offset counts from the
// start of the whole bundle's buffer.
struct RecordSource {
    ByteSpan buffer;
    int offset;
    std::string_view abName;
    std::string_view assetName;
    MemoryTag memoryTag;
};

// The object type is what a caller asks for, and the asset type is what the record must state for
// this reader to be used.
struct RecordReader {
    RObjectType objectType;
    AssetType assetType;
    /// Names the reader in messages.
    std::string_view operation;
    Ref<RObject> (*read)(const RecordSource& source);
};

Ref<RObject> LoadMesh(const RecordSource& source) {
    const RGUIMeshs::Result result =
        RGUIMeshs::CreateMesh(source.buffer, source.offset, source.abName, source.assetName, false, source.memoryTag);
    // The mesh is also registered under its index for the level-of-detail data, which a failed
    // creation must not touch.
    if (result.mesh) RMeshLodDatas::SetMesh(result.meshIndex, result.mesh.Get());
    return result.mesh;
}

Ref<RObject> LoadTexture(const RecordSource& source) {
    return RGUITextures::CreateTexture(source.buffer, source.offset, source.abName, source.assetName, source.memoryTag);
}

Ref<RObject> LoadAnimationClip(const RecordSource& source) {
    return RGUIAnimationClips::CreateAnimationClip(source.buffer, source.offset, source.abName, source.assetName);
}

Ref<RObject> LoadGPUSkinAnimationClip(const RecordSource& source) {
    return RGUIGPUSkinAnimationUtility::CreateAnimationClip(source.buffer, source.offset, source.abName,
                                                            source.assetName);
}

Ref<RObject> LoadSkeletonData(const RecordSource& source) {
    return RGUISkeletonDataAssets::CreateSkeletonData(source.buffer, source.offset, source.abName, source.assetName);
}

Ref<RObject> LoadSpriteAtlas(const RecordSource& source) {
    return RGUISpriteAtlass::CreateAtlas(source.buffer, source.offset, source.abName, source.assetName,
                                         source.memoryTag);
}

/// The kinds of object that are read from native data.
constexpr RecordReader kRecordReaders[] = {
    {RObjectType::Mesh, AssetType::Mesh, "LoadMesh", LoadMesh},
    {RObjectType::Texture, AssetType::Texture, "LoadTexture", LoadTexture},
    {RObjectType::SpriteAtlas, AssetType::SpriteAtlas, "LoadSpriteAtlas", LoadSpriteAtlas},
    {RObjectType::GPUSkinAnimationClip, AssetType::GPUSkinAnimationClip, "LoadGPUSkinAnimationClip",
     LoadGPUSkinAnimationClip},
    {RObjectType::AnimationClip, AssetType::RAnimationClip, "LoadRAnimationClip", LoadAnimationClip},
    {RObjectType::SkeletonData, AssetType::SkeletonData, "SkeletonData", LoadSkeletonData},
};

Ref<RObject> ReadRecord(const RecordReader& reader, ByteSpan buffer, std::string_view abName,
                        std::string_view assetName, MemoryTag memoryTag) {
    NativeDataBundles::Record record;
    // A name without a record gives null with no message here, as LoadAsset reports the failure.
    if (!NativeDataBundles::TryGetAssetBufferOffset(abName, assetName, record)) return nullptr;
    // The check comes before the reader runs, so that bytes of one kind are not parsed as another.
    if (record.assetType != reader.assetType) {
        WebGLLogs::LogError(
            WebGLLogType::Error,
            Format("[NativeDataBundle] {3}失败！BigBug!!! 文件类型不对，请检查增量打包相关：{0}, {1}, {2} ", abName,
                   assetName, record.assetType, reader.operation));
        return nullptr;
    }
    // Declared outside the guarded call, so that it is still null if the reader does not get as
    // far as a result.
    Ref<RObject> asset;
    RunGuarded([&] { asset = reader.read({buffer, record.offset, abName, assetName, memoryTag}); });
    return asset;
}

}  // namespace

NativeDataBundle::NativeDataBundle(std::string_view bundleName, WebGLNativeData nativeData)
    : bundleName(bundleName), nativeData(std::move(nativeData)) {
    // The member has to be named through `this`, because the parameter of the same name has been
    // moved from by now.
    if (!this->nativeData.IsVaild())
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[NativeDataBundle]BigBug!!! nativeData数据无效！{0}", bundleName));
}

void NativeDataBundle::GetAllAssetNames(std::vector<std::string>& assetNames) const {
    NativeDataBundles::GetAllAssetsName(bundleName, assetNames);
}

Ref<RObject> NativeDataBundle::LoadAsset(std::string_view assetName, RObjectType type, MemoryTag memoryTag) {
    if (!nativeData.IsVaild()) {
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[NativeDataBundle] LoadAsset失败，BigBug!!!, NativeDataBundle数据无效: {0}", bundleName));
        return nullptr;
    }
    AssetItem& item = ItemOf(assetName);
    // A loaded asset is found by its name alone, so the type plays no part in later requests.
    if (item.asset) return item.asset;
    const auto reader = std::ranges::find(kRecordReaders, type, &RecordReader::objectType);
    // A type without a reader gives null but does not mark the slot as failed. Asking for such a
    // type and then for a mesh under the same name still reads the mesh, whereas a mesh that
    // failed once is neither read nor logged again.
    if (item.hasFailed || reader == std::end(kRecordReaders)) return nullptr;

    item.asset = ReadRecord(*reader, GetNativeArray(), bundleName, assetName, memoryTag);
    item.hasFailed = !item.asset;
    if (item.hasFailed)
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[NativeDataBundle]LoadAsset, 加载资源失败:{0}, {1}, {2}, {3}", bundleName,
                                   assetName, type, SRPTime::frameCount));
    return item.asset;
}

void NativeDataBundle::Unload(bool unloadAllLoadedObjects) {
    if (!nativeData.IsVaild())
        return WebGLLogs::LogError(WebGLLogType::Error_One,
                                   Format("[NativeDataBundle]BigBug!!! 该AB无效或者已经被释放！{0}", bundleName));
    // Without this flag the bundle just lets go of its references, and assets that are held
    // elsewhere live on.
    if (unloadAllLoadedObjects) {
        if (firstAsset && firstAsset->second.asset) firstAsset->second.asset->Destroy();
        for (auto& [assetName, item] : otherAssets)
            if (item.asset) item.asset->Destroy();
    }
    // Dropping the slots also forgets past failures.
    firstAsset.reset();
    otherAssets.clear();
    nativeData.Dispose();
}

// The first name asked for gets a slot inside the bundle, and later names go to otherAssets.
// Requests for a, b and a again put a in firstAsset and b in otherAssets, and the third finds the
// first slot. A new name gets an empty slot, even if no such asset exists.
NativeDataBundle::AssetItem& NativeDataBundle::ItemOf(std::string_view assetName) {
    if (!firstAsset) return firstAsset.emplace(assetName, AssetItem()).second;
    if (firstAsset->first == assetName) return firstAsset->second;
    return otherAssets[assetName];
}

}  // namespace skiff
