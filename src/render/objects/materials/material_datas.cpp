/*
 * Hands out materials by id, counts their users and recycles them, working from tables read out of
 * a binary database. ReadDataInBuffer fills the tables and Initialize binds each shader in them to
 * the bundle; after that a request takes a material from its shader's pool or makes one, then
 * writes the record's values onto it. A clone holds one reference on its source. What loses its
 * last user waits in a cleanup list until Update resets it and puts it in the pool. Everything but
 * the tables sits in one Run value, which OnGameStop swaps for an empty one.
 */
#include "render/objects/materials/material_datas.h"

#include <algorithm>
#include <map>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/gfx/material.h"
#include "loading/cache/asset_bundle.h"
#include "object/object_engine.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/shader_metas.h"

namespace skiff {
namespace {

using PropertyType = MaterialTable::PropertyType;
using Record = MaterialTable::MaterialDataItem;

// Update destroys a released material instead of keeping it once its shader's pool has this many.
constexpr std::size_t kMaxPooledPerShader = 1000;

/// A shader of the table, for this run.
struct BoundShader {
    // Null when the bundle had no material for this entry; the entry still takes its place, so
    // that positions match `table.shaders`.
    Ref<RShader> shader;
    /// Its material in the shader bundle.
    Ref<RMaterial> material;
    std::vector<int> textureNameIds;
    std::vector<Ref<RMaterial>> pool;
};

// Stays in the dictionary for as long as `refCount` is above zero. The count is the users of the
// shared material plus one for each clone, so a source outlives its clones. Every keyword clone
// stands in `clones` as well, which is why a stop destroys just that list.
struct SharedMaterialItem {
    Ref<RMaterial> material;
    int refCount = 0;
    std::vector<Ref<RMaterial>> clones;
    StringMap<Ref<RMaterial>> keywordClones;
};

struct CleanupMaterialItem {
    int materialId = 0;
    Ref<RMaterial> material;
};

/// What a stop resets.
struct Run {
    bool isInitialized = false;
    std::vector<BoundShader> shaders;
    std::map<int, SharedMaterialItem> sharedMaterialIdDic;
    /// From each clone to the id of its source.
    std::unordered_map<const RMaterial*, int> clonedSharedMatDic;
    // Released, but not yet reset. A new request for the same id does not look here: it takes
    // another material from the pool or makes one.
    std::vector<CleanupMaterialItem> cleanupList;
    std::unordered_map<int, std::vector<MaterialTextureReference>> materialAttachTextureDic;
    Ref<RMaterial> errorShaderMaterial;
    // Kept in step by hand with the sizes of all pools: up in Update, down in TakePooled.
    int poolMaterialCount = 0;
};

MaterialTable table;
Run run;

constexpr std::string_view kForeignReleaseMessage =
    "[MaterialData] ReleaseSharedMaterial BigBug!!! 释放的材质球不是通过MaterialData创建: {0}";

template <class... Args>
void LogOnce(std::string_view text, const Args&... args) {
    WebGLLogs::LogError(WebGLLogType::Error_One, Format(text, args...));
}

// Asked both when the tables are read and when a material is made. The answer may differ between
// the two, so code that sets names also checks that any were loaded.
bool IsNamingMaterials() {
    return RGUIEngine::isDebug || SystemInfos::GetIsDebugMode();
}

// The gate for ids from outside. Id 0 is refused because it means no material and its record's
// indices were not checked on reading. With 5 records, ids 1 to 4 are known.
const Record* FindRecord(int materialId) {
    const bool isKnown = run.isInitialized && materialId > 0 && materialId < std::ssize(table.matDatas);
    return isKnown ? &table.matDatas[materialId] : nullptr;
}

SharedMaterialItem* FindItem(int materialId) {
    const auto found = run.sharedMaterialIdDic.find(materialId);
    return found == run.sharedMaterialIdDic.end() ? nullptr : &found->second;
}

/// Null unless the material is itself a shared one.
SharedMaterialItem* FindItem(const RMaterial& material) {
    SharedMaterialItem* item = FindItem(material.materialId);
    // A clone carries the id of its source, so the id alone would take it for the shared material;
    // the pointer comparison tells them apart.
    return item && item->material.GetEvenIfDestroyed() == &material ? item : nullptr;
}

BoundShader BindShader(RGUIAssetBundle& bundle, int index) {
    // The bundle's materials are named after their shaders: "UI/Default" is looked up as
    // "ui_default.mat".
    const std::string assetName = Format("{0}.mat", ToLower(ReplaceAll(table.shaders[index].name, "/", "_")));
    const Ref<host::Material> hostMaterial = bundle.LoadAsset<host::Material>(assetName);
    if (!hostMaterial) {
        Log::Error("[MaterialDatas] Initialize失败， 找不到对应的材质球，{0}, {1}", index, assetName);
        return {};
    }

    // A host material without a shader is bound to the error shader, so `hostShader` is not null
    // below.
    host::Shader* hostShader = hostMaterial->GetShader() ? hostMaterial->GetShader() : &host::Shader::GetErrorShader();
    BoundShader bound{.shader = RShaders::GetOrCreateRShader(hostShader),
                      .material = RMaterials::GetOrCreateRMaterial(hostMaterial.Get()),
                      .textureNameIds = hostMaterial->GetTexturePropertyIds()};
    if (bound.shader->IsHiddenInternalInternalErrorShader()) {
        if (hostMaterial->GetName() != "Hidden_InternalErrorShader") {
            Log::Error("[MaterialDatas] 错误的Shader，将导致渲染错误!! {0}, {1}", index, assetName);
        }
    } else if (!ShaderMetas::GetShaderMetaItem(hostShader->GetName())) {
        Log::Error("[MaterialDatas] BigBug!!! 找不到对应的ShaderMeta，将导致严重问题!!!! {0}, {1}, {2}", index,
                   assetName, hostShader->GetName());
    }
    return bound;
}

void CheckMaterialsShaderVaild() {
    if (!RShaders::GetErrorShader()) {
        return Log::Error(
            "[MaterialDatas] CheckMaterialsShaderVaild，BigBug!!!! 不存在ErrorShader, "
            "请在Misc/Material手动创建一个ErrorShader材质球");
    }
    // The no-material record is reported too, though its shader index is the only one that reading left unchecked.
    for (std::size_t id = 0; id < table.matDatas.size(); ++id) {
        const int shaderIndex = table.matDatas[id].shaderIndex;
        if (shaderIndex < 0 || shaderIndex >= std::ssize(run.shaders) || run.shaders[shaderIndex].shader) continue;
        // Names may not have been loaded, in which case record 12 is reported as "Unknown-12".
        Log::Error("[MaterialDatas] CheckMaterialsShaderVaild，不存在Shader, 将导致渲染异常：{0}",
                   id < table.materialNames.size() ? table.materialNames[id] : Format("Unknown-{0}", id));
    }
}

/// A shader's defaults leave the scales and offsets alone, which the reset of its textures then sets.
void ApplyBlock(RMaterial& material, int blockIndex, bool withScaleOffsets = true) {
    for (const MaterialTable::PropertyItem& property : table.GetBlock(blockIndex)) {
        const int id = table.propertyNames[property.nameIndex].propertyId;
        if (property.type == PropertyType::Float) material.SetFloat(id, property.value);
        // Types past ScaleOffset are skipped before `float4Index` is used, since CheckIndices does
        // not check the index for them. The two conditions have to change together.
        if (property.type == PropertyType::Float || property.type > PropertyType::ScaleOffset) continue;
        if (property.type == PropertyType::ScaleOffset && !withScaleOffsets) continue;

        const Vector4& value = table.float4Pools[property.float4Index];
        if (property.type == PropertyType::Color) {
            material.SetColor(id, Color(value));
        } else if (property.type == PropertyType::Vector) {
            material.SetVector(id, value);
        } else {
            // One pooled vector holds both: {2, 2, 0.5, 0} gives a scale of (2, 2) and an offset
            // of (0.5, 0).
            material.SetTextureScale(id, {value.x, value.y});
            material.SetTextureOffset(id, {value.z, value.w});
        }
    }
}

void SetMaterialData(RMaterial& material, int materialId) {
    const Record& record = table.matDatas[materialId];
    // FindItem and TryGetMappingSharedMaterial find the way back from a material to its record
    // through this id.
    material.materialId = materialId;
    material.SetRenderQueue(record.renderQueue);
    material.SetShaderKeywords(table.keywordsPools[record.keywordIndex]);
    ApplyBlock(material, record.propertiePoolIndex);
}

// Wipes what the previous id left behind. A record's block sets just the properties it lists, so
// without this a recycled material could show another id's colours or textures.
void ResetToShaderDefaults(RMaterial& material, int shaderIndex) {
    ApplyBlock(material, table.shaders[shaderIndex].propertiePoolIndex, false);
    for (const int id : run.shaders[shaderIndex].textureNameIds) {
        material.SetTexture(id, nullptr);
        material.SetTextureScale(id, {1, 1});
        material.SetTextureOffset(id, {0, 0});
    }
}

/// Null when the pool is empty.
Ref<RMaterial> TakePooled(BoundShader& shader) {
    if (shader.pool.empty()) return nullptr;
    Ref<RMaterial> material = std::move(shader.pool.back());
    shader.pool.pop_back();
    --run.poolMaterialCount;
    return material;
}

/// Goes through the host materials, which also answer cubemaps.
void CopyTextures(const host::Material& source, host::Material& clone, std::span<const int> textureIds) {
    for (const int id : textureIds) {
        host::Texture* texture = source.GetTexture(id);
        // An empty slot is passed over, so the clone keeps the scale and offset that its record
        // gave it there.
        if (!texture) continue;
        clone.SetTexture(id, texture);
        clone.SetTextureScale(id, source.GetTextureScale(id));
        clone.SetTextureOffset(id, source.GetTextureOffset(id));
    }
}

}  // namespace

void MaterialDatas::ReadDataInBuffer(MemStream& stream, int offset, int /*size*/) {
    stream.position = offset;
    // The new tables are read in full before the stop, so the old ones stay in use until reading
    // has returned.
    MaterialTable fresh = MaterialTable::Read(stream, IsNamingMaterials() || SystemInfos::s_isInsideNetWork);
    // Materials that are still out would index the new tables by their old ids.
    OnGameStop();
    table = std::move(fresh);
}

void MaterialDatas::Initialize(RGUIAssetBundle& shaderBundle) {
    OnGameStop();
    run.isInitialized = true;
    // Pushed in table order, failures included, because a record's `shaderIndex` is used directly
    // as an index into `run.shaders`.
    for (int i = 0; i < std::ssize(table.shaders); ++i) run.shaders.push_back(BindShader(shaderBundle, i));
    RShaders::InitializeBuiltinShaders();
    RMaterials::InitializeBuiltinMaterials();
    if (SystemInfos::s_isInsideNetWork) CheckMaterialsShaderVaild();
}

void MaterialDatas::Update() {
    if (run.cleanupList.empty()) return;
    // Taken out of the list before any work is done on it, so an entry is handled once whichever
    // way the method returns.
    const auto [materialId, material] = std::move(run.cleanupList.back());
    run.cleanupList.pop_back();
    // The material was destroyed while it waited; the entry is dropped and nothing reaches the
    // pool.
    if (!material) return;

    material->ClearMaterialData();
    // The id stored with the entry leads to the right pool. It fits the current tables because new
    // ones are put in place only after a stop has emptied this list.
    const int shaderIndex = table.matDatas[materialId].shaderIndex;
    std::vector<Ref<RMaterial>>& pool = run.shaders[shaderIndex].pool;
    // Tested before the reset, which would be wasted on a material about to be destroyed.
    if (pool.size() >= kMaxPooledPerShader) return material->Destroy();
    ResetToShaderDefaults(*material, shaderIndex);
    pool.push_back(material);
    ++run.poolMaterialCount;
}

void MaterialDatas::OnGameStop() {
    // The state is emptied first, so any lookup made during the destruction finds nothing. It also
    // clears `isInitialized`: requests get null and releases are ignored until the next
    // Initialize.
    const Run ended = std::exchange(run, {});
    for (const auto& [id, item] : ended.sharedMaterialIdDic) {
        RObject::Destroy(item.material);
        for (const Ref<RMaterial>& clone : item.clones) RObject::Destroy(clone);
    }
    for (const CleanupMaterialItem& item : ended.cleanupList) RObject::Destroy(item.material);
    for (const BoundShader& shader : ended.shaders) {
        for (const Ref<RMaterial>& material : shader.pool) RObject::Destroy(material);
    }
}

RMaterial* MaterialDatas::GetSharedMaterial(int materialId, int references) {
    const Record* record = FindRecord(materialId);
    if (!record || references < 1) return nullptr;
    // Creates the entry with a count of 0 on first use, so the count has to be read before the
    // references are added to tell a new entry from a held one.
    SharedMaterialItem& item = run.sharedMaterialIdDic[materialId];
    const bool isHeld = item.refCount > 0;
    item.refCount += references;
    if (isHeld) {
        if (!item.material) LogOnce("[MaterialDatas] GetMaterial Error, BigBug!!!! 材质球被其他地方非法释放");
        return item.material.Get();
    }

    BoundShader& shader = run.shaders[record->shaderIndex];
    item.material = TakePooled(shader);
    if (!item.material) item.material = MakeRef<RMaterial>(shader.shader.Get());
    if (IsNamingMaterials() && !table.materialNames.empty()) {
        const bool hasName = materialId < std::ssize(table.materialNames);
        item.material->SetName(hasName ? Format("{0}(Shared)", table.materialNames[materialId]) : "Unknown(Shared)");
    }
    // Comes after the pool or the constructor has supplied the material, since both leave it
    // without this id's values.
    SetMaterialData(*item.material, materialId);
    return item.material.Get();
}

void MaterialDatas::ReleaseSharedMaterial(int materialId, int references) {
    if (!FindRecord(materialId) || references < 1) return;
    SharedMaterialItem* item = FindItem(materialId);
    if (!item) return LogOnce(kForeignReleaseMessage, materialId);
    // References past the last one taken are refused, as they would be one at a time once the item has gone.
    const int extra = references - item->refCount;
    item->refCount -= references;
    if (item->refCount > 0) return;
    if (extra > 0) LogOnce(kForeignReleaseMessage, materialId);

    // Queued before the entry is erased, as `item` is gone after that.
    run.cleanupList.push_back({materialId, item->material});
    // Clones are left only when somebody released too often.
    for (const Ref<RMaterial>& clone : item->clones) run.clonedSharedMatDic.erase(clone.GetEvenIfDestroyed());
    run.sharedMaterialIdDic.erase(materialId);
}

RMaterial* MaterialDatas::GetMiscSharedMaterial(std::string_view assetName) {
    const auto found = table.miscAbMaterials.find(assetName);
    if (found != table.miscAbMaterials.end()) return GetSharedMaterial(found->second);
    Log::Error("[MaterialDatas]GetMiscSharedMaterial失败，misc/material下不存在对应的材质(需小写+后缀)： {0}",
               assetName);
    return nullptr;
}

RMaterial* MaterialDatas::GetErrorShaderMaterial() {
    // The reference taken here is kept for the rest of the run, so later calls add none.
    if (!run.errorShaderMaterial) run.errorShaderMaterial = GetMiscSharedMaterial("errorshader.mat");
    return run.errorShaderMaterial.Get();
}

RMaterial* MaterialDatas::GetClonedMaterial(RMaterial* sharedMaterial) {
    if (!IsAlive(sharedMaterial)) return nullptr;
    // Asked before FindItem, which would not accept a clone and would have it logged as foreign.
    if (IsCloneMaterial(sharedMaterial)) return sharedMaterial;
    SharedMaterialItem* item = FindItem(*sharedMaterial);
    if (!item) {
        Log::Error("[MaterialData] GetCloneMaterial BigBug!!! 提供的材质球不是通过MaterialData创建, {0}",
                   sharedMaterial->GetName());
        return nullptr;
    }

    const int materialId = sharedMaterial->materialId;
    BoundShader& shader = run.shaders[table.matDatas[materialId].shaderIndex];
    Ref<RMaterial> clone = TakePooled(shader);
    const bool isRecycled = bool(clone);
    // A new clone is built from the source itself. A recycled one was reset to its shader's
    // defaults and has to be given the source's textures further down.
    if (!isRecycled) clone = MakeRef<RMaterial>(sharedMaterial);
    clone->isCloned = true;
    if (IsNamingMaterials() && !table.materialNames.empty()) {
        clone->SetName(
            ReplaceAll(sharedMaterial->GetName(), "(Shared)", Format("(Cloned){0}", clone->GetInstanceID())));
    }
    SetMaterialData(*clone, materialId);
    // Runs after SetMaterialData, so where the source has a texture its present scale and offset
    // replace those of the record.
    if (isRecycled) CopyTextures(*sharedMaterial->GetHostMaterial(), *clone->GetHostMaterial(), shader.textureNameIds);

    // Balanced by the ReleaseSharedMaterial call at the end of ReleaseClonedMaterial.
    ++item->refCount;
    item->clones.push_back(clone);
    run.clonedSharedMatDic.emplace(clone.Get(), materialId);
    return clone.Get();
}

void MaterialDatas::ReleaseClonedMaterial(RMaterial* clone) {
    // After a stop the clones are already destroyed, so late releases pass without a log entry.
    if (!run.isInitialized) return;
    if (!IsAlive(clone))
        return LogOnce("[MaterialData] ReleaseClonedMaterial BigBug!!! 克隆材质球已被其他地方非法释放");
    // Finds and removes in one step, so a second release of the same clone gets no entry and takes
    // the error path.
    const auto entry = run.clonedSharedMatDic.extract(clone);
    if (!entry) {
        Log::Error(
            "[MaterialData] ReleaseClonedMaterial BigBug!!！释放的材质球不是通过GetCloneMaterial创建或重复释放1");
        return clone->Destroy();
    }

    const int materialId = entry.mapped();
    run.cleanupList.push_back({materialId, clone});
    // The item exists here: ReleaseSharedMaterial forgets the remaining clones whenever it erases
    // an item. This has to come before the release below, which may erase it.
    std::erase(FindItem(materialId)->clones, clone);
    ReleaseSharedMaterial(materialId);
}

RMaterial* MaterialDatas::GetSharedKeywordClonedMaterial(int materialId, std::string_view keyword) {
    // The reference taken here is temporary. For an unused id the count goes to 1, to 2 with the
    // new clone and back to 1; on later calls it goes to 2 and back. Repeated calls therefore add
    // up to nothing, and the clone's own reference keeps the source.
    RMaterial* clone = GetSharedKeywordClonedMaterial(GetSharedMaterial(materialId), keyword);
    ReleaseSharedMaterial(materialId);
    return clone;
}

RMaterial* MaterialDatas::GetSharedKeywordClonedMaterial(RMaterial* sharedMaterial, std::string_view keyword) {
    if (!IsAlive(sharedMaterial)) return nullptr;
    if (IsCloneMaterial(sharedMaterial)) {
        Log::Error("[MaterialData] GetSharedKeywordClonedMaterial BigBug!!! 提供的材质球必须是共享材质球 {0}",
                   sharedMaterial->GetName());
        return nullptr;
    }
    SharedMaterialItem* item = FindItem(*sharedMaterial);
    if (item) {
        const auto found = item->keywordClones.find(keyword);
        if (found != item->keywordClones.end()) return found->second.Get();
    }

    RMaterial* clone = GetClonedMaterial(sharedMaterial);
    // Also covers a null `item`: GetClonedMaterial then finds no item either and returns null, so
    // the use of `item` below is sound.
    if (!clone) return nullptr;
    clone->EnableKeyword(keyword);
    item->keywordClones.emplace(keyword, clone);
    return clone;
}

bool MaterialDatas::IsCloneMaterial(const RMaterial* material) {
    // Compares the pointer without reading through it, so null or a destroyed material may be
    // passed.
    return run.clonedSharedMatDic.contains(material);
}

std::span<const Ref<RMaterial>> MaterialDatas::TryGetClonedMaterials(const RMaterial* sharedMaterial) {
    const SharedMaterialItem* item = sharedMaterial ? FindItem(*sharedMaterial) : nullptr;
    if (!item) return {};
    return item->clones;
}

std::optional<MaterialDatas::Mapping> MaterialDatas::TryGetMappingSharedMaterial(const RMaterial* material) {
    // Looks up by id without comparing pointers, so a clone leads to its source. The keyword index
    // is the record's, whatever keywords were enabled on the clone since.
    const SharedMaterialItem* item = IsAlive(material) ? FindItem(material->materialId) : nullptr;
    if (!item) return std::nullopt;
    return Mapping{item->material.Get(), material->materialId, table.matDatas[material->materialId].keywordIndex};
}

std::span<const MaterialTextureReference> MaterialDatas::GetSharedMaterialAttachTextures(int materialId) {
    const Record* record = FindRecord(materialId);
    if (!record || record->textureIndices.empty()) return {};
    std::vector<MaterialTextureReference>& references = run.materialAttachTextureDic[materialId];
    // Filled once: the record has textures, so the list is not empty afterwards and is not
    // assigned again. That keeps spans handed out earlier valid.
    if (references.empty()) references = table.GetTextureReferences(*record);
    return references;
}

const std::vector<std::string>* MaterialDatas::TryGetKeywordsInPool(int keywordIndex) {
    const bool isInPool = keywordIndex >= 0 && keywordIndex < std::ssize(table.keywordsPools);
    return isInPool ? &table.keywordsPools[keywordIndex] : nullptr;
}

bool MaterialDatas::IsCanKeywordCombined(int materialId) {
    // Reads the tables alone, so unlike FindRecord it answers before Initialize and accepts id 0.
    return materialId >= 0 && materialId < GetMaterialDataCount() && table.matDatas[materialId].isCanKeywordCombined;
}

int MaterialDatas::GetMaterialDataCount() {
    return static_cast<int>(table.matDatas.size());
}

int MaterialDatas::GetUsingMaterialCount() {
    // An id counts once however many references it has: one held 3 times with 2 clones adds 3.
    // Materials waiting for cleanup are left out.
    return static_cast<int>(run.sharedMaterialIdDic.size() + run.clonedSharedMatDic.size());
}

int MaterialDatas::GetMaterialPoolCount() {
    return run.poolMaterialCount;
}

}  // namespace skiff
