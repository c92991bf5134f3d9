/*
 * Loads a scene's sky and draws it as a dome mesh, in the batch draw or as the forward renderer's
 * override sky. The reduced set, mesh and small texture, loads first; the full texture can follow
 * once that set has finished. Finished assets go to the dome, which offers itself as the shown sky
 * when it is complete and its scene is active. The material is the dome's own copy, while mesh and
 * texture belong to the pools until `Release` gives them back. The sky's values also fill global
 * rows that hold one sky at a time.
 */
#include "scene/draw/skybox.h"

#include "assets/mesh_pools.h"
#include "assets/sprites/texture_pools.h"
#include "core/logs.h"
#include "host/base/format.h"
#include "host/gfx/graphics.h"
#include "loading/database.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/batch/batch_textures.h"
#include "render/batch/bind_context.h"
#include "render/batch/command_buffer.h"
#include "render/batch/global_buffers.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/shader_names.h"
#include "scene/data/scene_data.h"
#include "scene/scene_engine.h"
#include "scene/scene_object.h"

namespace skiff {
namespace {

using host::PropertyId;
using host::PropertyToId;

constexpr std::string_view kForwardMaterial = "skyboxweather.mat";
constexpr std::string_view kBatchMaterial = "rbatchskyboxweather.mat";
constexpr std::string_view kToonKeyword = "ENABLE_TOON_COLOR";
/// So that no culling ever drops the dome, and no one has to move its bounds with the camera.
constexpr float kNeverCulledSize = 2e9f;

struct Ids {
    PropertyId mainTexST = PropertyToId("_MainTex_ST");
    PropertyId topColor = PropertyToId("_SkyTopColor");
    PropertyId midColor = PropertyToId("_SkyMidColor");
    PropertyId botColor = PropertyToId("_SkyBotColor");
    PropertyId skyColorCtr = PropertyToId("_SkyColorCtr");
    PropertyId skyboxTop = PropertyToId("_SkyboxTop");
    PropertyId skyboxBottom = PropertyToId("_SkyboxBottom");
};
const Ids& GetIds() {
    static const Ids ids;
    return ids;
}

// The global rows take plain vectors, so the conversion that a linear colour space needs is made
// here.
Vector4 ToActiveColorSpace(Color color) {
    return (host::Graphics::GetActiveColorSpace() == host::ColorSpace::Linear ? color.Linear() : color).ToVector4();
}

}  // namespace

RBackgroundDome::RBackgroundDome() = default;

// Both places hold a plain pointer to the shown dome, so it must leave them before it goes;
// another dome's entry is left alone.
RBackgroundDome::~RBackgroundDome() {
    if (Features::Instance().GetOVerrideSkybox() == this) Features::Instance().SetOverrideSkybox(nullptr);
    if (RBatchEngine::shownBatchSky == this) RBatchEngine::shownBatchSky = nullptr;
}

// Material and pass index are chosen by the same switch and must match. Without a material the
// dome stays incomplete, and `HasWhatItDraws` keeps it from being shown or drawn.
void RBackgroundDome::Initialize(const RSceneData& data) {
    sceneData = &data;
    isActive = RSceneEngine::CheckSceneIsActive(data);
    const bool isBatchSky = RBatchEngine::isUseRBachSkybox;
    RMaterial* base = MaterialDatas::GetMiscSharedMaterial(isBatchSky ? kBatchMaterial : kForwardMaterial);
    if (!base) return;
    // The copy comes from the database's pools, so that a scene switch makes no material, and it holds a reference of
    // its own on the sky material: the one that the lookup took goes back at once.
    material = MaterialDatas::GetClonedMaterial(base);
    MaterialDatas::ReleaseSharedMaterial(base->materialId);
    if (!material) return;
    batchMaterial.SetMaterial(material.Get(), nullptr, true);
    InitializeMaterial(*material);
    drawShaderPass = isBatchSky ? RBatchMaterials::GetPassNameIndex(*material, PassNameId::RBatch_Forward)
                                : material->FindPass("Forward");
}

void RBackgroundDome::InitializeMaterial(RMaterial& target) {
    const Ids& ids = GetIds();
    target.SetVector(ids.mainTexST, sceneData->GetFloat4(sceneData->skyboxMainTextureSTId));
    // Kept for later: it decides whether the dome can do without a texture and how the batch draw
    // sets its slice.
    isToonSky = sceneData->skyboxEnableToonSky != 0;
    if (isToonSky) {
        target.EnableKeyword(kToonKeyword);
        target.SetColor(ids.topColor, Color(sceneData->GetFloat4(sceneData->skyboxColorTopId)));
        target.SetColor(ids.midColor, Color(sceneData->GetFloat4(sceneData->skyboxColorMidId)));
        target.SetColor(ids.botColor, Color(sceneData->GetFloat4(sceneData->skyboxColorBotId)));
        target.SetVector(ids.skyColorCtr, {sceneData->skyboxSkyPos, 0, 0, 0});
    }
    if (sceneData->skyboxEnableHightFog != 0) {
        target.SetFloat(ids.skyboxTop, sceneData->skyboxHeightFogTop);
        target.SetFloat(ids.skyboxBottom, sceneData->skyboxHeightFogBottom);
        target.EnableKeyword(ShaderKeywordStrings::HeightFog);
    } else {
        target.DisableKeyword(ShaderKeywordStrings::HeightFog);
    }
    // A scene that is not shown, such as a UI scene that loads behind the main one, leaves the shown sky's rows be.
    if (isActive) PublishWeatherSky();
}

// Reads the values back from the material, so `InitializeMaterial` must have run first; what the
// scene did not set is published as the material has it. The parameter row holds the x of the
// colour control, the fog's top and bottom, and 0.
void RBackgroundDome::PublishWeatherSky() const {
    if (!material) return;
    const Ids& ids = GetIds();
    RBatchGlobalBuffers::SetWeatherSkyMainTexST(material->GetVector(ids.mainTexST));
    RBatchGlobalBuffers::SetWeatherSkyTopColor(ToActiveColorSpace(material->GetColor(ids.topColor)));
    RBatchGlobalBuffers::SetWeatherSkyMidColor(ToActiveColorSpace(material->GetColor(ids.midColor)));
    RBatchGlobalBuffers::SetWeatherSkyBodColor(ToActiveColorSpace(material->GetColor(ids.botColor)));
    RBatchGlobalBuffers::SetWeatherSkyParam({material->GetVector(ids.skyColorCtr).x, material->GetFloat(ids.skyboxTop),
                                             material->GetFloat(ids.skyboxBottom), 0});
}

void RBackgroundDome::ChangeMesh(RMesh* value) {
    mesh = value;
    // Comes after the assignment because it asks whether the dome is complete; a null mesh takes
    // this dome down as the batch sky.
    TrySetOverrideSkybox();
    if (mesh) mesh->SetBounds(Bounds::FromCenterSize({}, Vector3::One() * kNeverCulledSize));
}

void RBackgroundDome::ChangeTexture(RTexture2D* value) {
    texture = value;
    TrySetOverrideSkybox();
    if (material) material->SetMainTexture(texture);
}

bool RBackgroundDome::HasWhatItDraws() const {
    return material && mesh && (texture || isToonSky);
}

// For the batch renderer, a dome that no longer qualifies withdraws itself, but only if it is the
// one shown, so another scene's sky stays. For the forward renderer this only puts the dome up;
// `SetActive` and the destructor take it down.
void RBackgroundDome::TrySetOverrideSkybox() {
    const bool isShown = HasWhatItDraws() && isActive;
    if (!RBatchEngine::isUseRBachSkybox) {
        if (isShown) Features::Instance().SetOverrideSkybox(this);
    } else if (isShown) {
        RBatchEngine::shownBatchSky = this;
    } else if (RBatchEngine::shownBatchSky == this) {
        RBatchEngine::shownBatchSky = nullptr;
    }
}

// Returns false when nothing was drawn. `isActive` is not asked here, because the dome makes
// itself the override only while it is active.
bool RBackgroundDome::Draw(PipelineContext& context) {
    if (!HasWhatItDraws() || RBatchEngine::isUseRBachSkybox) return false;
    // Every pass of the sky's shader, as a plain mesh draw; only the batch draw picks its pass.
    CommandScope(context, "DrawSkybox")
        ->DrawMesh(mesh->GetHostMesh(), Matrix4x4::Identity(), material->GetHostMaterial());
    return true;
}

void RBackgroundDome::BatchDraw(RBatchCommandBuffer& cmd) {
    if (!RBatchEngine::isUseRBachSkybox || !HasWhatItDraws() || !isActive) return;
    // The textures are refreshed first because the slice is looked up through them.
    RBatchTextures::UpdateSharedMaterialBatchTextures(batchMaterial);
    if (isToonSky) {
        // The gradient tints the material's own texture; the offset says so, since the last draw left its own.
        RBatchBindContext::SetBufferOffset(cmd, 0, RBatchTextures::kNoSlice, 0, 0);
    } else {
        const MaterialBatchTextures* textures = batchMaterial.materialBatchTextures.get();
        const RBatchTextures::PropertyItem* mainTex = textures ? textures->Find(RBatchCore::mainTexID) : nullptr;
        // A texture that lies in no array has the slice -1, and the shader then samples the material's own.
        const int slice = mainTex ? RBatchTextures::GetTextureIndex(mainTex->texture.Get()) : 0;
        RBatchBindContext::BindMaterialBatchTexture(cmd, batchMaterial, drawShaderPass, RBatchCore::mainTexID);
        RBatchBindContext::SetBufferOffset(cmd, 0, slice, 0, 0);
    }
    cmd.DrawMesh(*mesh, Matrix4x4::Identity(), *material, 0, drawShaderPass);
}

// The forward override is cleared whoever set it, so at a scene switch the old scene must be
// switched off before the new one is switched on. Activation writes the global rows again, since
// another scene's sky may have filled them.
void RBackgroundDome::SetActive(bool value) {
    isActive = value;
    Features::Instance().SetOverrideSkybox(nullptr);
    if (isActive) PublishWeatherSky();
    TrySetOverrideSkybox();
}

// The exchange empties the member, so a second call gives no material back. Mesh and texture are
// just forgotten here, as `RSceneSkybox` holds the pools' references.
void RBackgroundDome::Release() {
    if (const Ref<RMaterial> previous = std::exchange(material, nullptr))
        MaterialDatas::ReleaseClonedMaterial(previous.Get());
    batchMaterial.Clear();
    mesh = nullptr;
    texture = nullptr;
    isActive = false;
    sceneData = nullptr;
    if (RBatchEngine::shownBatchSky == this) RBatchEngine::shownBatchSky = nullptr;
}

// Sets up the dome and lists what to load, without requesting it. The full list holds at most the
// full texture, the reduced list at most the reduced texture and the mesh, so the reduced list
// alone can complete a sky. A toon sky lists no texture.
void RSceneSkybox::Initialize(RScene& scene) {
    sceneData = scene.GetSceneData().Get();
    backgroundDome.Initialize(*sceneData);
    const auto item = [](SkyAssetType type, const WebGLDatabase::AssetPath& path) {
        RAssetPools& pools =
            type == SkyAssetType::SkyMesh ? MeshPools::Instance().pools : TexturePools::Instance().pools;
        return LoadAssetItem{type, std::string(path.abName), std::string(path.assetName), LoadState::None, &pools};
    };
    if (sceneData->skyboxEnableToonSky == 0) {
        if (const auto full = WebGLDatabase::GuidToPath(sceneData->skyboxTextureGuidStrId))
            loadAssetList.push_back(item(SkyAssetType::SkyTexture, *full));
        if (const auto reduced = WebGLDatabase::GuidToPath(sceneData->skyboxTextureGuidStrIdLod)) {
            loadLodAssetList.push_back(item(SkyAssetType::SkyTexture, *reduced));
        } else {
            WebGLLogs::Log(
                Format("[RSceneSkybox] Initialize，天空盒TextureLod纹理不存在，将导致转场景渲染效果不佳！{0}",
                       sceneData->sceneName));
        }
    }
    if (const auto dome = WebGLDatabase::GuidToPath(sceneData->skyboxMeshGuidStrId)) {
        loadLodAssetList.push_back(item(SkyAssetType::SkyMesh, *dome));
    } else {
        WebGLLogs::Log(
            Format("[RSceneSkybox] Initialize，天空盒Mesh不存在，将导致转场景渲染效果不佳！{0}", sceneData->sceneName));
    }
}

bool RSceneSkybox::StartLoadBaseAssets(Completion done) {
    LoadSkyboxAsset(true, std::move(done));
    return true;
}

// Starts one of the two sets. The full set is accepted only when the last load has finished; a
// refused request drops its callback uncalled. With an empty reduced set the callback runs at
// once, with true for a scene that has no sky and false for one whose sky lacks its assets.
void RSceneSkybox::LoadSkyboxAsset(bool useLod, Completion callback) {
    if (!sceneData) return;
    if (useLod) {
        isUseLod = true;
        if (loadLodAssetList.empty()) {
            // A scene without a sky has nothing to fetch; one that names a part of a sky and lacks its reduced set
            // must be exported again.
            const bool hasSky = sceneData->skyboxEnableToonSky != 0 || sceneData->skyboxMeshGuidStrId >= 1 ||
                                sceneData->skyboxTextureGuidStrId >= 1 || sceneData->skyboxTextureGuidStrIdLod >= 1;
            if (hasSky)
                WebGLLogs::Log(Format("[SceneSkybox] 资源需要重新提取, 否则将影响渲染效果! {0}", sceneData->sceneName));
            loadState = LoadState::LoadSucc;
            if (callback) callback(!hasSky);
            return;
        }
    } else {
        if (loadState != LoadState::LoadSucc) {
            WebGLLogs::Log(Format("[SceneSkybox] LoadSkyboxAsset失败，清晰图必须在LOD加载完成后才能启动, {0}, {1}",
                                  sceneData->sceneName, loadState));
            return;
        }
        isUseLod = false;
    }
    // Stored before the update, which may finish the set and call it within this same call.
    loadCompleteCallback = std::move(callback);
    loadState = LoadState::WaitLoad;
    UpdateLoadSkyAssets();
}

// One polling step, to be repeated until the set is finished; in other states it does nothing. An
// item reaches LoadSucc when its asset has come or its download has failed, so a failure does not
// hold up the completion.
void RSceneSkybox::UpdateLoadSkyAssets() {
    if (loadState != LoadState::WaitLoad && loadState != LoadState::Loading) return;
    loadState = LoadState::Loading;
    std::vector<LoadAssetItem>& list = isUseLod ? loadLodAssetList : loadAssetList;
    const LoadPriority priority = isUseLod ? LoadPriority::WxSync : LoadPriority::High;
    bool isAllDone = true;
    for (LoadAssetItem& item : list) {
        // `ReleaseItems` gives an asset back once, so a finished item must not be requested again.
        if (item.loadState == LoadState::LoadSucc) continue;
        // A request that retries starts a failed download over, so a failure is taken before the next request.
        const bool isFailed =
            item.loadState == LoadState::Loading && item.assetPools->IsLoadAssetFail(item.abName, item.assetName);
        item.loadState = LoadState::Loading;
        if (!isFailed) {
            item.asset =
                item.assetPools->TryGetOrLoadAsset(item.abName, item.assetName, priority, true, MemoryTag::Default);
        }
        if (item.asset || isFailed) {
            item.loadState = LoadState::LoadSucc;
        } else {
            isAllDone = false;
        }
    }
    // An empty full set never completes: a toon sky has nothing more to show.
    if (list.empty() || !isAllDone) return;
    // Set before the callback runs, because the callback may ask for the full set at once, and
    // that needs LoadSucc. The exchange empties the member before the call, so a callback stored
    // by such a request is not wiped.
    loadState = LoadState::LoadSucc;
    ApplySkyboxAssets(list);
    if (Completion done = std::exchange(loadCompleteCallback, {})) done(true);
}

void RSceneSkybox::ApplySkyboxAssets(const std::vector<LoadAssetItem>& list) {
    for (const LoadAssetItem& item : list) {
        // A failed item leaves the dome as it is, so that a full texture that never comes keeps the reduced one up.
        if (!item.asset) continue;
        if (item.assetType == SkyAssetType::SkyMesh) {
            backgroundDome.ChangeMesh(dynamic_cast<RMesh*>(item.asset));
        } else {
            backgroundDome.ChangeTexture(dynamic_cast<RTexture2D*>(item.asset));
        }
    }
}

void RSceneSkybox::BatchDraw(const BasePipelineContext& context, RBatchCommandBuffer& cmd) {
    if (context.isEditModeCamera && !RBatchDebug::isUseSkyboxInSceneView) return;
    backgroundDome.BatchDraw(cmd);
}

void RSceneSkybox::ReleaseItems(std::vector<LoadAssetItem>& list) {
    for (LoadAssetItem& item : list) {
        // Only what the pool handed out is given back; a failed load took no reference.
        if (std::exchange(item.asset, nullptr)) item.assetPools->ReleaseAsset(item.abName, item.assetName);
    }
    list.clear();
}

// The dome forgets its mesh and texture before the pools take them back. The reduced texture is
// held until here, even when the full one has replaced it. A pending completion is dropped without
// being called.
void RSceneSkybox::Release() {
    sceneData = nullptr;
    loadCompleteCallback = {};
    isUseLod = false;
    loadState = LoadState::None;
    backgroundDome.Release();
    ReleaseItems(loadAssetList);
    ReleaseItems(loadLodAssetList);
}

}  // namespace skiff
