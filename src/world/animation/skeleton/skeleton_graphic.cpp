/*
 * Loads a skeleton asset, animates it and turns each pose into a UI mesh. With asset bundles,
 * OnUpdate polls first for the asset and then for its textures, and UpdateVisibility builds the
 * skeleton and shows the graphic once both are in; without bundles, the skeleton is built at
 * awake. From then on OnUpdate advances the pose and OnLateUpdate writes the mesh, unless the
 * graphic is frozen. Disabling gives back only the textures, destroying gives back the asset, and
 * Release resets the rest for the next record.
 */
#include "world/animation/skeleton/skeleton_graphic.h"

#include "assets/skeleton/skeleton_pools.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/loop/time.h"
#include "object/runners.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "ui/canvas/canvas.h"

namespace skiff {

using host::skeletal::DoubleBufferedMesh;
using host::skeletal::Skeleton;
using host::skeletal::SkeletonMesh;

// Records

void RGUISkeletonGraphic::ReadInPool(int index) {
    const Item& item = RGUISkeletonGraphicComDataPool::GetItem(*this, index);
    SetColor(rguiData->colorPool[item.colorId]);
    // A record read over an earlier one must first give back the material held for that one.
    TryReleaseMaterial();
    if (item.materialId > 0) {
        material = MaterialDatas::GetSharedMaterial(item.materialId);
        // The id is noted only when a material was obtained, so each release matches a successful
        // get.
        if (material) heldMaterialId = item.materialId;
    }
    bundleName = rguiData->GetString(item.bundleNameStrId);
    assetName = rguiData->GetString(item.assetNameStrId);
    initialSkinName = rguiData->GetString(item.initialSkinNameStrId);
    startingAnimation = rguiData->GetString(item.startingAnimationStrId);
    host::skeletal::MeshSettings& settings = meshGenerator.settings;
    settings.useClipping = item.useClipping;
    settings.pmaVertexColors = item.pmaVertexColors;
    settings.tintBlack = item.tintBlack;
    settings.calculateTangents = item.calculateTangents;
    settings.addNormals = item.addNormals;
    settings.zSpacing = item.zSpacing;
    isSync = item.isSync;
    initialFlipX = item.initialFlipX;
    initialFlipY = item.initialFlipY;
    startingLoop = item.startingLoop;
    freeze = item.freeze;
    unscaledTime = item.unscaledTime;
    SetRaycastTarget(item.raycastTarget);
    maskable = item.maskable;
    maskStencilable = item.maskStencilable;
    timeScale = item.timeScale;
}

void RGUISkeletonGraphic::Release() {
    TryReleaseGraphicMesh();
    // The material came from the database, and goes back to it so that it can be recycled.
    TryReleaseMaterial();
    RGUIGraphic::Release();
    bundleName.clear();
    assetName.clear();
    initialSkinName.clear();
    startingAnimation.clear();
    animationName.clear();
    timeScale = 0;
    isSync = initialFlipX = initialFlipY = startingLoop = freeze = unscaledTime = false;
    loop = isSetAnimtion = isSetEmptyAnimtion = isTextureLoaded = isInitialized = false;
    mixDuration = 0;
    loadDataState = LoadState::None;
    skeletonDataAsset = nullptr;
    skeleton = nullptr;
    if (state) state->Destroy();
    state = nullptr;
    meshBuffers = nullptr;
    currentInstructions.Clear();
    meshGeometry.Clear();
    hasMeshTriangles = false;
    // The generator keeps its settings: every record sets them all, and a graphic made without one has no asset to
    // draw.
}

void RGUISkeletonGraphic::TryReleaseMaterial() {
    if (heldMaterialId == 0) return;
    material = nullptr;
    MaterialDatas::ReleaseSharedMaterial(std::exchange(heldMaterialId, 0));
}

// Life in the node tree

void RGUISkeletonGraphic::OnAwakeInNodeTree() {
    RGUIGraphic::OnAwakeInNodeTree();
    if (!SystemInfos::GetIsAssetBundle()) TryInitialize();
}

void RGUISkeletonGraphic::OnEnableInNodeTree() {
    RGUIGraphic::OnEnableInNodeTree();
    // Hides the graphic again after a disable, which gave the textures back, until they have been
    // loaded anew.
    UpdateVisibility();
    RGUIRunners::AddUpdate(this);
    RGUIRunners::AddLateUpdate(this, 0);
}

void RGUISkeletonGraphic::OnDisableInNodeTree() {
    // The asset and the skeleton stay, so the next enable waits for the textures alone and the
    // animation goes on from its last pose.
    TryReleaseAtlasTexture();
    RGUIRunners::RemoveUpdate(this);
    RGUIRunners::RemoveLateUpdate(this);
}

void RGUISkeletonGraphic::OnDestroyInNodeTree() {
    RGUIGraphic::OnDestroyInNodeTree();
    DestroyMeshs();
    TryReleaseSkeletonDataAsset();
}

// Loading

LoadPriority RGUISkeletonGraphic::GetLoadPriority() const {
    return isSync ? LoadPriority::UIRenderSync : LoadPriority::UIRawImage;
}

void RGUISkeletonGraphic::OnUpdate() {
    if (SystemInfos::GetIsAssetBundle()) {
        UpdateLoadSkeletonDataAsset();
        UpdateLoadAtlasTexture();
        // Only the asset is waited for. After a second enable the skeleton exists already, so its
        // animation advances even while the textures are still loading and the graphic is hidden.
        if (loadDataState != LoadState::Loaded) return;
    }
    if (!freeze) Update(unscaledTime ? host::Time::GetUnscaledDeltaTime() : SRPTime::GetDeltaTime());
}

void RGUISkeletonGraphic::UpdateLoadSkeletonDataAsset() {
    if (bundleName.empty() || assetName.empty()) return;
    SkeletonDataAssetPools& pools = SkeletonDataAssetPools::Instance();
    if (loadDataState == LoadState::None) {
        loadDataState = LoadState::Loading;
        pools.TryLoadSkeleton(bundleName, assetName, GetLoadPriority(), true);
    }
    // Not an else branch: an asset that the pool has ready is picked up in the same update that
    // asked for it.
    if (loadDataState == LoadState::Loading) {
        skeletonDataAsset = pools.TryGetSkeleton(bundleName, assetName);
        if (skeletonDataAsset) loadDataState = LoadState::Loaded;
    }
}

void RGUISkeletonGraphic::UpdateLoadAtlasTexture() {
    // Asked again on every update until the asset reports its textures as loaded.
    if (loadDataState != LoadState::Loaded || isTextureLoaded || !skeletonDataAsset) return;
    isTextureLoaded = skeletonDataAsset->TryGetOrLoadTexture(GetLoadPriority(), false);
    if (!isTextureLoaded) return;
    // Initialize sets the texture too, but it does not run again after a second enable, so the
    // renderer has to get it here.
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer()) renderer->SetTexture(GetMainTexture());
    UpdateVisibility();
}

void RGUISkeletonGraphic::UpdateVisibility() {
    if (!SystemInfos::GetIsAssetBundle()) return;
    const bool isReady = loadDataState == LoadState::Loaded && isTextureLoaded;
    // The skeleton and its first mesh are made before the graphic is allowed to render.
    if (isReady) TryInitialize();
    SetIsForceRenderingOff(!isReady, ForceRenderingOffType::Default);
}

void RGUISkeletonGraphic::TryReleaseAtlasTexture() {
    if (loadDataState != LoadState::Loaded || !skeletonDataAsset) return;
    // The asset is told whether the textures had come in, and the cleared flag makes the next
    // enable ask for them again.
    skeletonDataAsset->ReleaseAtlasTexture(std::exchange(isTextureLoaded, false));
}

void RGUISkeletonGraphic::TryReleaseSkeletonDataAsset() {
    if (!SystemInfos::GetIsAssetBundle()) return;
    // The graphic's own reference goes first, then the pool's count is settled: a finished load is
    // released, while one still under way is cancelled.
    skeletonDataAsset = nullptr;
    SkeletonDataAssetPools& pools = SkeletonDataAssetPools::Instance();
    if (loadDataState == LoadState::Loaded) {
        pools.ReleaseSkeleton(bundleName, assetName);
    } else if (loadDataState == LoadState::Loading) {
        pools.TryCancleLoadSkeleton(bundleName, assetName);
    }
}

RTexture* RGUISkeletonGraphic::GetMainTexture() {
    if (!skeletonDataAsset || skeletonDataAsset->GetAtlasAssets().empty()) return nullptr;
    const RMaterial* pageMaterial = skeletonDataAsset->GetAtlasAssets().front()->GetMaterial();
    return pageMaterial ? pageMaterial->GetMainTexture() : nullptr;
}

// The skeleton

void RGUISkeletonGraphic::TryInitialize() {
    // The flag is set before the work, so this runs once between releases, even if Initialize
    // finds something missing and makes no skeleton. Later attempts need a direct call of
    // Initialize.
    if (std::exchange(isInitialized, true)) return;
    Initialize(false);
    // A step of no time still applies the animation, so the first mesh shows its opening pose.
    Update(0);
    UpdateMesh();
}

// Everything that can be missing is checked before anything is replaced, so a failed call leaves
// the old state and skeleton in use.
void RGUISkeletonGraphic::Initialize(bool overwrite) {
    if ((skeleton && !overwrite) || !skeletonDataAsset || !GetMainTexture()) return;
    std::shared_ptr<const host::skeletal::SkeletonData> data = skeletonDataAsset->GetSkeletonData(false);
    if (!data) return;
    const auto& atlases = skeletonDataAsset->GetAtlasAssets();
    if (atlases.empty() || !atlases.front()->GetMaterial()) return;
    std::shared_ptr<const host::skeletal::AnimationStateData> mixes = skeletonDataAsset->GetAnimationStateData();
    if (!mixes) return;

    if (state) state->Destroy();
    state = MakeRef<RGUISkeletonAnimationState>(std::move(mixes));
    // Read before TryPlayAnimation clears the flag. An animation asked for during loading takes
    // the place of the starting animation, which would otherwise replace it on track 0.
    const bool wasAnimationAsked = isSetAnimtion;
    // Both calls need the new state to exist. At most one of them acts, because each kind of
    // request cancels the other.
    TryPlayAnimation();
    TryStopAnimation();

    skeleton = std::make_unique<Skeleton>(std::move(data));
    skeleton->SetFlipX(initialFlipX);
    skeleton->SetFlipY(initialFlipY);
    // Empties the buffers of the skeleton being replaced; the first time there are none.
    DestroyMeshs();
    meshBuffers = std::make_unique<DoubleBufferedMesh>();
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer()) renderer->SetTexture(GetMainTexture());
    // The skin is chosen before the first pose is applied; an empty name leaves the skeleton's own
    // choice.
    if (!initialSkinName.empty()) skeleton->SetSkin(initialSkinName);
    if (!wasAnimationAsked && !startingAnimation.empty()) {
        state->SetAnimation(0, startingAnimation, startingLoop);
        Update(0);
    }
}

void RGUISkeletonGraphic::Update(float deltaTime) {
    if (!skeleton) return;
    // For example, a time scale of 0.5 turns a frame of 0.02 s into a step of 0.01 s, and a scale
    // of 0 holds the pose.
    const float seconds = timeScale * deltaTime;
    skeleton->Update(seconds);
    // A listener may release this graphic, and with it the state, while the state tells of the step.
    const Ref<RGUISkeletonAnimationState> holder = state;
    holder->Get().Update(seconds);
    // Comparing the states also catches a listener that called Initialize with overwrite: the old
    // state must not be applied to the new skeleton.
    if (!skeleton || state != holder) return;
    holder->Get().Apply(*skeleton);
    // Has to follow Apply, which changes the bones' local values; the mesh is generated from the
    // world transforms worked out here.
    skeleton->UpdateWorldTransform();
}

void RGUISkeletonGraphic::SetAnimation(std::string_view name, bool loop) {
    animationName = name;
    this->loop = loop;
    isSetAnimtion = true;
    // The latest request wins, so an empty animation still waiting is dropped.
    isSetEmptyAnimtion = false;
    TryPlayAnimation();
}

void RGUISkeletonGraphic::SetEmptyAnimation(float mixDuration) {
    this->mixDuration = mixDuration;
    isSetEmptyAnimtion = true;
    isSetAnimtion = false;
    TryStopAnimation();
}

void RGUISkeletonGraphic::TryPlayAnimation() {
    // Without a state the flag stays set, and Initialize plays the animation once it has made one.
    if (!state || !isSetAnimtion) return;
    isSetAnimtion = isSetEmptyAnimtion = false;
    state->SetAnimation(0, animationName, loop);
}

void RGUISkeletonGraphic::TryStopAnimation() {
    if (!state || !isSetEmptyAnimtion) return;
    isSetAnimtion = isSetEmptyAnimtion = false;
    state->SetEmptyAnimation(0, mixDuration);
}

void RGUISkeletonGraphic::Clear() {
    // The animation state and isInitialized are kept, so neither loading nor enabling brings the
    // skeleton back; that takes a call of Initialize.
    skeleton = nullptr;
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer()) renderer->Clear();
}

// Meshes

void RGUISkeletonGraphic::OnLateUpdate() {
    // Done in the late update so that the mesh shows the pose OnUpdate set in this frame. A frozen
    // graphic keeps its last mesh.
    if (!freeze) UpdateDynamicMesh();
}

// The result is that of the skeleton's mesh; what the base class returns is not used.
bool RGUISkeletonGraphic::UpdateMesh() {
    RGUIGraphic::UpdateMesh();
    return UpdateDynamicMesh();
}

bool RGUISkeletonGraphic::UpdateDynamicMesh() {
    // An asset that its pool destroyed at a stop has given back its pages.
    if (!skeleton || !meshBuffers || (SystemInfos::GetIsAssetBundle() && !skeletonDataAsset)) return false;
    // Set before each generation, so that a changed graphic color reaches the vertices with the
    // next mesh.
    skeleton->SetColor(graphicColor);
    DoubleBufferedMesh::Buffer& buffer = meshBuffers->GetNext();
    currentInstructions.Build(*skeleton);
    const RGUICanvas* canvas = node->GetCanvas();
    const float scale = canvas ? RGUICanvas::GetReferencePixelsPerUnit() : 1;
    SkeletonMesh& generated = buffer.mesh;
    meshGenerator.Generate(*skeleton, currentInstructions, generated, scale);

    // Noted before the next call, which may create the mesh. A mesh that is new holds no triangles
    // yet.
    const bool hadMesh = ownMesh != nullptr;
    TryCreateGraphicMesh(generated.GetVertexCount());
    RGUIGraphicMeshSafe& mesh = *ownMesh;
    mesh.SetVertexBufferData(generated.positions, generated.colors, generated.uvs, false, true);
    // A mesh kept from a larger pose holds that pose's vertices past the new ones.
    const int written = generated.GetVertexCount();
    if (written < mesh.GetVertexCapacity()) {
        RGUIVertex* vertices = mesh.GetVerticesPtr();
        // With a capacity of 120 and 90 vertices written, vertices 90 to 119 are reset, so nothing
        // of the larger pose remains in them.
        for (int i = written; i < mesh.GetVertexCapacity(); ++i) vertices[i].position = Vector4();
    }
    mesh.bounds = generated.HasBounds() ? Bounds::FromMinMax(generated.boundsMin, generated.boundsMax) : Bounds();
    // The triangles that the mesh holds serve as long as the geometry is the one they were made for. A clipped
    // mesh has triangles of its own every frame.
    const bool rebuildTriangles = !hadMesh || ownMesh.get() != graphicMesh || !hasMeshTriangles ||
                                  currentInstructions.hasActiveClipping ||
                                  !currentInstructions.HasEqualGeometry(meshGeometry);
    if (rebuildTriangles) {
        mesh.SetTriangles(generated.triangles);
        // Kept as the geometry that later frames compare with. While it stays equal and nothing is
        // clipped, only vertices and bounds are written.
        meshGeometry = currentInstructions;
        hasMeshTriangles = true;
    }
    graphicMesh = ownMesh.get();
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer()) {
        renderer->SetIsSkeleton(true);
        renderer->SetMesh(graphicMesh);
    }
    buffer.instruction = currentInstructions;
    return true;
}

void RGUISkeletonGraphic::TryCreateGraphicMesh(int vertCount) {
    // Capacity counts, not the number in use: a mesh made for 120 vertices serves a pose of 90,
    // while one of 130 needs a new mesh. Smaller poses never shrink it.
    if (ownMesh && ownMesh->GetVertexCapacity() >= vertCount) {
        graphicMesh = ownMesh.get();
        return;
    }
    // The renderer must let go of the old mesh before the assignment below could free it.
    TryReleaseGraphicMesh();
    ownMesh = std::make_unique<RGUIGraphicMeshSafe>(vertCount);
    graphicMesh = ownMesh.get();
    hasMeshTriangles = false;
}

void RGUISkeletonGraphic::TryReleaseGraphicMesh() {
    // A mesh that is not ownMesh belongs to the base class, which has to release it itself.
    if (graphicMesh && graphicMesh != ownMesh.get()) RGUIGraphic::TryReleaseGraphicMesh();
    // The renderer's pointer is cleared while the mesh still exists, as resetting ownMesh frees
    // it.
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer(); renderer && graphicMesh) renderer->SetMesh(nullptr);
    graphicMesh = nullptr;
    ownMesh = nullptr;
    hasMeshTriangles = false;
}

void RGUISkeletonGraphic::DestroyMeshs() {
    // Only empties the buffers; the object stays until Initialize replaces it or Release drops it.
    if (meshBuffers) meshBuffers->Clear();
}

void RGUISkeletonGraphic::GetInspectorInfo(InspectorInfo& info) const {
    info.bundleName = bundleName;
    info.assetName = assetName;
    // Asset and atlas may both be missing while loading or after the destroy, and the atlas names
    // are then empty. With several atlases, the first is reported.
    const bool hasAtlas = skeletonDataAsset && !skeletonDataAsset->GetAtlasAssets().empty();
    info.atlasBundleName = hasAtlas ? skeletonDataAsset->GetAtlasAssets().front()->GetAtlasBundleName() : "";
    info.atlasAssetName = hasAtlas ? skeletonDataAsset->GetAtlasAssets().front()->GetAtlasAssetName() : "";
    info.isSync = isSync;
    info.startingAnimation = startingAnimation;
    info.animationName = animationName;
}

// The ghost renderer

void RGUISkeletonGhostRenderer::ReadInPool(int index) {
    // The record sets the fade speed alone; the color member is left as it is.
    fadeSpeed = RGUISkeletonGhostRendererComDataPool::GetItem(*this, index).fadeSpeed;
}

}  // namespace skiff
