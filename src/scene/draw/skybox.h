#pragma once

#include <string>
#include <vector>

#include "host/base/ref.h"
#include "render/batch/batch_materials.h"
#include "render/objects/material_object.h"
#include "render/pipeline/features.h"
#include "scene/draw/scene_draw.h"
#include "scene/scene_part.h"

namespace skiff {

class RAssetPools;
class RBatchCommandBuffer;
class RMaterial;
class RMesh;
class RObject;
class RSceneData;
class RTexture2D;

/// The dome that a scene's sky is drawn on: a private copy of the sky material, textured or a toon gradient of three
/// colours, with a band of height fog if the scene asks for one. Forward frames draw it as the override sky; batch
/// frames through `BatchDraw`, inside the scene's batch draw. It draws only while it has a mesh and, unless the sky is
/// a toon sky, a texture, and only while its scene is the active one.
///
/// The dome holds a copy of the sky material that the material database lends it until its release. Mesh and texture
/// belong to the sky, which holds their pool references.
class RBackgroundDome final : public ISkybox {
public:
    RBackgroundDome();
    RBackgroundDome(const RBackgroundDome&) = delete;
    RBackgroundDome& operator=(const RBackgroundDome&) = delete;
    /// A dome that goes leaves the override slot, where it may still stand.
    ~RBackgroundDome();

    void Initialize(const RSceneData& sceneData);
    void InitializeMaterial(RMaterial& material);
    void ChangeMesh(RMesh* value);
    void ChangeTexture(RTexture2D* value);
    bool Draw(PipelineContext& context) override;
    void BatchDraw(RBatchCommandBuffer& cmd);
    void SetActive(bool isActive);
    /// Leaves the dome in the override slot; a released dome draws nothing.
    void Release();

    RMaterial* GetMaterial() const { return material.Get(); }
    RMesh* GetMesh() const { return mesh; }
    RTexture2D* GetTexture() const { return texture; }
    bool IsActive() const { return isActive; }
    bool IsToonSky() const { return isToonSky; }

private:
    void TrySetOverrideSkybox();
    /// The batch shaders read the sky's values from the global buffer, which one dome at a time may fill.
    void PublishWeatherSky() const;
    bool HasWhatItDraws() const;

    const RSceneData* sceneData = nullptr;
    Ref<RMaterial> material;
    RMesh* mesh = nullptr;
    RTexture2D* texture = nullptr;
    bool isActive = false;
    bool isToonSky = false;
    int drawShaderPass = 0;
    RBatchMaterial batchMaterial;
};

/// A scene's sky: it loads the dome mesh and a reduced texture as one of the scene's base-asset groups, then the
/// full-resolution texture, which replaces the reduced one in place, and hands what arrives to its dome.
class RSceneSkybox final : public IRScenePart {
public:
    using LoadState = RSceneAssetLoadState;
    SKIFF_MEMBER_ENUM(SkyAssetType, uint8_t, SkyMesh, SkyTexture);

    struct LoadAssetItem {
        SkyAssetType assetType = SkyAssetType::SkyMesh;
        std::string abName, assetName;
        LoadState loadState = LoadState::None;
        RAssetPools* assetPools = nullptr;
        /// With one reference of the pool's, which `Release` gives back.
        RObject* asset = nullptr;
    };

    void Initialize(RScene& scene) override;
    void Release() override;
    void Update() override { UpdateLoadSkyAssets(); }
    void SetActive(bool isActive) override { backgroundDome.SetActive(isActive); }
    bool StartLoadBaseAssets(Completion done) override;
    void LoadHdAssets() override { LoadSkyboxAsset(false, nullptr); }

    /// The reduced set, or the full one, which may start only after the reduced one has loaded.
    void LoadSkyboxAsset(bool isUseLod, Completion loadCompleteCallback);
    /// Into the scene batch draw's buffer; an edit-mode camera sees it only while the debug switch says so.
    void BatchDraw(const BasePipelineContext& context, RBatchCommandBuffer& cmd);

    RBackgroundDome& GetDome() { return backgroundDome; }
    LoadState GetLoadState() const { return loadState; }
    const std::vector<LoadAssetItem>& GetLoadAssetList() const { return loadAssetList; }
    const std::vector<LoadAssetItem>& GetLoadLodAssetList() const { return loadLodAssetList; }

private:
    void UpdateLoadSkyAssets();
    void ApplySkyboxAssets(const std::vector<LoadAssetItem>& list);
    void ReleaseItems(std::vector<LoadAssetItem>& list);

    const RSceneData* sceneData = nullptr;
    bool isUseLod = false;
    LoadState loadState = LoadState::None;
    Completion loadCompleteCallback;
    RBackgroundDome backgroundDome;
    std::vector<LoadAssetItem> loadAssetList;
    std::vector<LoadAssetItem> loadLodAssetList;
};

}  // namespace skiff
