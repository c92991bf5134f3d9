#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "render/pipeline/types.h"
#include "scene/environment.h"
#include "scene/lightmap.h"
#include "scene/main_light.h"
#include "scene/nodes/scene_node_tree.h"
#include "scene/scene_part.h"

namespace skiff {

class BasePipelineContext;
class RTransform;

/// One loaded scene: it builds its parts from an `RSceneData` under a root, steps them each frame, loads the base
/// assets that it needs before it may be shown and then the full-detail ones, switches them on and off as a whole,
/// forwards the render hooks, and tears everything down again. A scene holder keeps two and alternates between them,
/// so `Initialize` and `Release` run many times on one object; the parts are made once, with it.
///
/// The environment, node tree, lightmaps and main light are its own; the other parts sit in slots
/// (`RScenePartSlot`), each called at its place in every order below, and an empty slot is passed over.
///
///     Initialize  environment, node tree, lightmap, Skybox, Meshs, Materials, Effects, ReflectionProbes, Culling,
///                 HeightFog, CharacterLight, main light, BatchDraw; then Plants
///     Update      node tree, lightmap, Skybox, CharacterLight, Meshs, Materials, Effects, ReflectionProbes,
///                 Culling, Plants
///     SetActive   environment, HeightFog, lightmap, Skybox, CharacterLight, ReflectionProbes, main light, Effects
///     base assets lightmap, Meshs, Materials, Skybox, CharacterLight; full detail: Materials, Skybox, lightmap
///     hooks       monitor: BatchDraw; camera: CharacterLight, HeightFog, BatchDraw
///     Release     as Initialize, Plants last
class RScene {
public:
    using Completion = std::function<void(bool isSucc)>;

    explicit RScene(bool isUIScene);
    RScene(const RScene&) = delete;
    RScene& operator=(const RScene&) = delete;
    ~RScene();

    void Initialize(RTransform& root, const RSceneDataRef& sceneData, std::string_view sceneName);
    void Release();
    void Update();
    /// Runs `complete` once every base-asset group has reported, with false if one failed; perhaps before it returns.
    void StartLoadBaseAssets(Completion complete);
    void SetActive(bool isActive);
    /// Lets go of the renderers, before the next scene of the holder initialises.
    void ReleaseRenderers();

    bool IsInitialized() const { return isInitialized; }
    bool IsUIScene() const { return isUIScene; }
    const std::string& GetSceneName() const { return sceneName; }
    const RSceneDataRef& GetSceneData() const { return sceneData; }
    RSceneNodeTree& GetNodeTree() { return nodeTree; }
    RSceneLightmap& GetLightmap() { return sceneLightmap; }
    RSceneEnvironment& GetEnvironment() { return environment; }
    RSceneLight& GetSceneLight() { return sceneLight; }
    IRScenePart* GetPart(RScenePartSlot slot) const { return parts[static_cast<size_t>(slot)].get(); }

    RSceneNodeTree::TreeNode* GetLinkNode(std::string_view name) const;
    RTransform* GetLinkTransform(std::string_view name) const;
    void SetLinkTransformActive(std::string_view name, bool isActive);
    host::ReflectionProbe* GetReflectionProbe() const;
    host::Component* GetMinimapCamera() const { return nodeTree.GetMinimapCamera(); }
    host::Light* GetHeroLight() const { return nodeTree.GetHeroLight(); }
    Vector3 GetShadowLightRotation() const { return shadowLightRotation; }
    Vector2 TransformWorldToMinimapUV(Vector3 position) const { return nodeTree.TransformWorldToMinimapUV(position); }
    Vector3 TransformMinimapUVToWorld(Vector2 uv) const { return nodeTree.TransformMinimapUVToWorld(uv); }

    /// A new focus moves the culling centre there and starts a culling pass for loading.
    void SetFocusTransform(RTransform* focus);
    RTransform* GetFocusTransform() const { return focusTransform; }
    void StartCullingForLoad();
    /// The culling centre and distance factor; the factor is 9999 while nothing culls.
    Vector4 GetShaderCullingParam() const;
    void SetCullingDistanceFactor(float factor);
    void SetCullEnable(bool enable, bool immediately);

    void OnMonitorRenderBegin(const BasePipelineContext& context);
    void OnCameraRenderBegin(const BasePipelineContext& context);
    AttributeFlag GetAttributeFlag(const BasePipelineContext& context) const;

    /// Base-asset groups still loading.
    int GetWaitLoadAssetsCount() const { return waitLoadAssetsCount; }

private:
    void OnLoadBaseAssetsComlete(bool isSucc, const Completion& complete, std::string_view label, int round);
    void LoadHdAssets();
    void SetCullingCenter(Vector3 center);
    template <class Call>
    void ForSlots(std::initializer_list<RScenePartSlot> slots, Call&& call);

    const bool isUIScene;
    bool isInitialized = false;
    std::string sceneName;
    RSceneDataRef sceneData;
    RSceneEnvironment environment;
    RSceneNodeTree nodeTree;
    RSceneLightmap sceneLightmap;
    RSceneLight sceneLight;
    std::array<std::unique_ptr<IRScenePart>, static_cast<size_t>(RScenePartSlot::Count)> parts;
    RTransform* focusTransform = nullptr;
    Vector3 cullingCenter;
    int waitLoadAssetsCount = 0;
    bool isLoadBaseAssetsFailed = false;
    /// Moves on with each release, so that a group that reports after it is ignored.
    int round = 0;
    Vector3 shadowLightRotation;
};

}  // namespace skiff
