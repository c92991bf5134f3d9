#pragma once

#include <memory>
#include <string>

#include "assets/skeleton/skeleton_data_asset.h"
#include "host/skeletal/mesh_generator.h"
#include "object/data/data_pool.h"
#include "ui/canvas/graphic.h"
#include "world/animation/skeleton/skeleton_state.h"

namespace skiff {

/// A 2D skeleton drawn as a UI graphic. It loads its skeleton data asset and the atlas textures through the pools,
/// poses the skeleton every frame with the runtime's animation state and writes the generated mesh into a graphic mesh
/// of its own, which its canvas renderer batches like any other graphic. It stays hidden until the asset and its
/// textures are in; requests of `SetAnimation` and `SetEmptyAnimation` made before then wait for the skeleton.
class RGUISkeletonGraphic final : public RGUIGraphic {
public:
    static constexpr ComType kComType = ComType::SkeletonGraphic;
    using LoadState = SkeletonLoadState;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUISkeletonGraphicComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.ColorId("color", colorId, fields::kWhite);
            f.Material("material", materialId, fields::Width::Short);
            f.AssetPath("skeleton", bundleNameStrId, assetNameStrId, fields::AssetCheck::Exists);
            f.StringId("initialSkinName", initialSkinNameStrId);
            f.StringId("startingAnimation", startingAnimationStrId);
            f.Bool("isSync", isSync);
            f.Bool("useClipping", useClipping, true);
            f.Bool("pmaVertexColors", pmaVertexColors, true);
            f.Bool("tintBlack", tintBlack);
            f.Bool("calculateTangents", calculateTangents);
            f.Bool("addNormals", addNormals);
            f.Bool("initialFlipX", initialFlipX);
            f.Bool("initialFlipY", initialFlipY);
            f.Bool("startingLoop", startingLoop, true);
            f.Bool("freeze", freeze);
            f.Bool("unscaledTime", unscaledTime);
            f.Bool("isStaticSkeleton", isStaticSkeleton);
            f.Bool("raycastTarget", raycastTarget);
            f.Bool("maskable", maskable, true);
            f.Bool("maskStencilable", maskStencilable, true);
            f.Float("zSpacing", zSpacing);
            f.Float("timeScale", timeScale, 1);
        }

        uint16_t colorId = 0;
        int16_t materialId = 0;
        int bundleNameStrId = -1;
        int assetNameStrId = -1;
        int initialSkinNameStrId = -1;
        int startingAnimationStrId = -1;
        bool isSync = false;
        bool useClipping = false;
        bool pmaVertexColors = false;
        bool tintBlack = false;
        bool calculateTangents = false;
        bool addNormals = false;
        bool initialFlipX = false;
        bool initialFlipY = false;
        bool startingLoop = false;
        bool freeze = false;
        bool unscaledTime = false;
        bool isStaticSkeleton = false;
        bool raycastTarget = false;
        bool maskable = false;
        bool maskStencilable = false;
        float zSpacing = 0;
        float timeScale = 0;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    bool UpdateMesh() override;
    void UpdateMaterial() override { RGUIGraphic::UpdateMaterial(); }
    /// The texture of the first atlas page's material; null without one.
    RTexture* GetMainTexture() override;
    void TryCreateGraphicMesh(int vertCount) override;
    void TryReleaseGraphicMesh() override;
    /// Poses the skeleton `deltaTime` × `timeScale` further on.
    virtual void Update(float deltaTime);

    bool IsValid() const { return skeleton != nullptr; }
    /// Null until the skeleton is made.
    RGUISkeletonAnimationState* GetAnimationState() const { return state.Get(); }
    float GetTimeScale() const { return timeScale; }
    void SetTimeScale(float value) { timeScale = value; }
    /// Plays the animation on track 0 now, or once the skeleton is made.
    void SetAnimation(std::string_view name, bool loop);
    /// Mixes track 0 out to the set-up pose now, or once the skeleton is made.
    void SetEmptyAnimation(float mixDuration);
    /// Makes the skeleton from the loaded asset; with `overwrite`, even if there is one.
    void Initialize(bool overwrite);
    /// Drops the skeleton and empties the canvas renderer.
    void Clear();

    struct InspectorInfo {
        std::string bundleName;
        std::string assetName;
        std::string atlasBundleName;
        std::string atlasAssetName;
        bool isSync = false;
        std::string startingAnimation;
        std::string animationName;
    };
    void GetInspectorInfo(InspectorInfo& info) const;

    const host::skeletal::Skeleton* GetSkeleton() const { return skeleton.get(); }
    LoadState GetLoadDataState() const { return loadDataState; }
    bool IsTextureLoaded() const { return isTextureLoaded; }
    const std::string& GetAnimationName() const { return animationName; }

private:
    LoadPriority GetLoadPriority() const;
    void UpdateLoadSkeletonDataAsset();
    void UpdateLoadAtlasTexture();
    void UpdateVisibility();
    void TryInitialize();
    void TryPlayAnimation();
    void TryStopAnimation();
    bool UpdateDynamicMesh();
    void TryReleaseAtlasTexture();
    void TryReleaseSkeletonDataAsset();
    void TryReleaseMaterial();
    void DestroyMeshs();

    std::string bundleName;
    std::string assetName;
    std::string initialSkinName;
    std::string startingAnimation;
    bool isSync = false;
    bool initialFlipX = false;
    bool initialFlipY = false;
    bool startingLoop = false;
    bool freeze = false;
    bool unscaledTime = false;
    float timeScale = 0;

    /// Holds one reference of the pool from the load until the destroy, which gives it back; the load state stays
    /// until the release. The pool may destroy it first at a stop, and then it tests false.
    Ref<RGUISkeletonDataAsset> skeletonDataAsset;
    std::string animationName;
    bool loop = false;
    float mixDuration = 0;
    bool isSetAnimtion = false;
    bool isSetEmptyAnimtion = false;
    LoadState loadDataState = LoadState::None;
    bool isTextureLoaded = false;
    bool isInitialized = false;
    /// The shared material of the record, held from the read to the release.
    int heldMaterialId = 0;

    std::unique_ptr<host::skeletal::Skeleton> skeleton;
    Ref<RGUISkeletonAnimationState> state;
    host::skeletal::MeshGenerator meshGenerator;
    host::skeletal::MeshInstruction currentInstructions;
    std::unique_ptr<host::skeletal::DoubleBufferedMesh> meshBuffers;
    /// The mesh that the canvas renderer draws, and the geometry whose triangles it holds.
    std::unique_ptr<RGUIGraphicMeshSafe> ownMesh;
    host::skeletal::MeshInstruction meshGeometry;
    bool hasMeshTriangles = false;
};
using RGUISkeletonGraphicComDataPool = ComDataPool<RGUISkeletonGraphic::Item>;

/// Carries the fade speed of a skeleton's ghost trail, which the inspector shows; it does nothing of its own.
class RGUISkeletonGhostRenderer final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::SkeletonGhostRenderer;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUISkeletonGhostRendererComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Float("fadeSpeed", fadeSpeed, 10);
        }
        float fadeSpeed = 10;
    };

    void ReadInPool(int index) override;
    float GetInspectorInfo() const { return fadeSpeed; }

    float fadeSpeed = 10;
    Color32 black{0, 0, 0, 0};
};
using RGUISkeletonGhostRendererComDataPool = ComDataPool<RGUISkeletonGhostRenderer::Item>;

}  // namespace skiff
