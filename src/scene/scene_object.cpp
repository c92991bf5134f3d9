/*
 * Runs one scene, made of a node tree, lightmaps, light, environment and a table of optional parts
 * that are reached by slot. A use begins with `Initialize`, goes on with `StartLoadBaseAssets` and
 * a steady `Update`, and ends with `Release`, after which the same object and its parts can be
 * initialized again. The focus sets the culling centre, which the culling part and the shader
 * parameter share. A round number, moved on by each release, lets late asset reports be told from
 * current ones.
 */
#include "scene/scene_object.h"

#include "core/scheduling/frame_time.h"
#include "host/base/format.h"
#include "host/render/reflection_probe.h"
#include "loading/string_pool.h"
#include "render/objects/shims/transform.h"
#include "scene/nodes/renderer_node.h"
#include "scene/scene_engine.h"

namespace skiff {
namespace {

using Slot = RScenePartSlot;

/// The factor that culls nothing, while no culling runs.
constexpr float kNoCullingFactor = 9999;

/// The order in which the parts start and, followed by the plants, are released.
constexpr Slot kInitializeOrder[] = {Slot::Skybox,           Slot::Meshs,   Slot::Materials, Slot::Effects,
                                     Slot::ReflectionProbes, Slot::Culling, Slot::HeightFog, Slot::CharacterLight};

/// A focus whose host object has gone counts as none.
bool IsAlive(RTransform* focus) {
    return focus && focus->GetHostTransform();
}

}  // namespace

RScene::RScene(bool isUIScene) : isUIScene(isUIScene) {
    // A slot without a factory stays empty for the life of the object, so code that fetches a part
    // has to allow for null.
    for (int slot = 0; slot < static_cast<int>(Slot::Count); ++slot) {
        if (const RScenePartSlots::Factory make = RScenePartSlots::factories[slot]) parts[slot] = make(isUIScene);
    }
}

RScene::~RScene() {
    Release();
}

// Calls the parts in the order listed and skips empty slots, so the order of a caller's list is
// the order of the work.
template <class Call>
void RScene::ForSlots(std::initializer_list<Slot> slots, Call&& call) {
    for (const Slot slot : slots) {
        if (IRScenePart* part = GetPart(slot)) call(*part);
    }
}

// Needs data that is not null, as it is written to at once. It does not undo an earlier use;
// `Release` has to come first.
void RScene::Initialize(RTransform& root, const RSceneDataRef& data, std::string_view name) {
    isInitialized = true;
    data->isUIScene = isUIScene;
    sceneData = data;
    sceneName = name;
    // Fetched early because the node tree and the lightmaps are handed it, though its own
    // `Initialize` runs only after the other parts and the light. It may be null.
    IRScenePart* batchDraw = GetPart(Slot::BatchDraw);
    environment.Initialize(data);
    nodeTree.Initialize(root, data, batchDraw);
    sceneLightmap.Initialize(data, batchDraw);
    // The parts receive the whole scene, so the data, node tree and lightmaps are set up before
    // them.
    for (const Slot slot : kInitializeOrder) {
        if (IRScenePart* part = GetPart(slot)) part->Initialize(*this);
    }
    sceneLight.Initialize(data, nodeTree);
    if (batchDraw) batchDraw->Initialize(*this);
    shadowLightRotation = data->GetFloat3(data->shadowLightRotationId);
    if (IRScenePart* plants = GetPart(Slot::Plants)) plants->Initialize(*this);
    if (data->rscenePlantsData) data->rscenePlantsData->OnSceneUse();
}

void RScene::Release() {
    // Makes a repeated release harmless, such as the destructor's after an explicit one.
    if (!isInitialized) return;
    isInitialized = false;
    // A load started in round 4 now finds 5, so its late reports are dropped even if the scene has
    // been initialized again by then.
    ++round;
    // The plants data is reached through the scene data, so it must be told before that reference
    // is dropped.
    if (sceneData && sceneData->rscenePlantsData) {
        sceneData->rscenePlantsData->OnSceneRelease();
        sceneData->rscenePlantsData->ReleaseGpuBuffers();
    }
    sceneData = nullptr;
    sceneName.clear();
    environment.Release();
    nodeTree.Release();
    sceneLightmap.Release();
    for (const Slot slot : kInitializeOrder) {
        if (IRScenePart* part = GetPart(slot)) part->Release();
    }
    sceneLight.Release();
    ForSlots({Slot::BatchDraw, Slot::Plants}, [](IRScenePart& part) { part.Release(); });
    focusTransform = nullptr;
    // The culling's centre went back to the origin with it.
    cullingCenter = Vector3();
    waitLoadAssetsCount = 0;
    isLoadBaseAssetsFailed = false;
}

void RScene::Update() {
    if (!isInitialized) return;
    // The focus is read before anything updates, so this frame's culling uses its present
    // position. Without a live focus the last centre stays in force.
    if (IsAlive(focusTransform)) {
        const Vector3 position = focusTransform->GetPosition();
        ForSlots({Slot::Effects}, [&](IRScenePart& part) { part.SetCenterPosition(position); });
        SetCullingCenter(position);
    }
    nodeTree.Update();
    sceneLightmap.Update();
    ForSlots({Slot::Skybox, Slot::CharacterLight, Slot::Meshs, Slot::Materials, Slot::Effects, Slot::ReflectionProbes,
              Slot::Culling, Slot::Plants},
             [](IRScenePart& part) { part.Update(); });
}

// Starts the lightmaps and each group whose part exists, then culls once around the focus.
// `complete` runs once, after the last report, and is not called if the scene is released first.
void RScene::StartLoadBaseAssets(Completion complete) {
    // Every group that starts is counted before the first of them can report, so the completion comes after the last.
    struct Group {
        Slot slot;
        std::string_view label;
    };
    static constexpr Group kGroups[] = {{Slot::Meshs, "sceneMesh"},
                                        {Slot::Materials, "sceneMatrial"},
                                        {Slot::Skybox, "skybox"},
                                        {Slot::CharacterLight, "characterProbeTex"}};
    // Starts at 1 for the lightmaps, which have no slot. With all four parts present the count is
    // 5; with only meshes and a skybox it is 3.
    int groups = 1;
    for (const Group& group : kGroups) groups += GetPart(group.slot) ? 1 : 0;
    waitLoadAssetsCount = groups;
    if (RSceneEngine::isLog) {
        RSceneEngine::DebugLog(
            Format("[Rscene] 开始加载场景基础资源， {0}, {1}", GetSceneName(), SRPTime::GetFrameCount()));
    }
    // Kept by value in each report, for comparison with the round at the time the report arrives.
    const int started = round;
    const auto report = [this, complete, started](std::string_view label) {
        return [this, complete, started, label](bool isSucc) {
            OnLoadBaseAssetsComlete(isSucc, complete, label, started);
        };
    };
    sceneLightmap.LoadLightmaps(true, report("lightmap"));
    for (const Group& group : kGroups) {
        // The round is read again for each group, so a release in the middle of the loop stops the
        // remaining ones from starting.
        IRScenePart* part = round == started ? GetPart(group.slot) : nullptr;
        // A part that turns out to have no such group counts as one that completed.
        if (part && !part->StartLoadBaseAssets(report(group.label)))
            OnLoadBaseAssetsComlete(true, complete, group.label, started);
    }
    // If every group answered inside its call, the completion has already run and may have
    // released the scene.
    if (round != started) return;
    // The focus may have moved since it was set, so the centre is taken afresh before culling.
    if (IsAlive(focusTransform)) SetCullingCenter(focusTransform->GetPosition());
    StartCullingForLoad();
}

void RScene::OnLoadBaseAssetsComlete(bool isSucc, const Completion& complete, std::string_view label, int started) {
    // Reports from an ended use must not touch the counter, which may already belong to the next
    // load.
    if (!isInitialized || started != round) return;
    // One failure marks the whole load as failed, but the count still runs down, so the completion
    // waits for the other groups.
    if (!isSucc) isLoadBaseAssetsFailed = true;
    --waitLoadAssetsCount;
    if (RSceneEngine::isLog) {
        RSceneEngine::DebugLog(Format("[Rscene] 加载场景基础资源完成， {0}，{1}, {2}, {3}, {4}", GetSceneName(), label,
                                      isSucc, waitLoadAssetsCount, SRPTime::GetFrameCount()));
    }
    if (waitLoadAssetsCount != 0) return;
    if (RSceneEngine::isLog) RSceneEngine::DebugLog(Format("[Rscene] 场景基础资源加完成 {0}", !isLoadBaseAssetsFailed));
    // Starts even when a base group failed, and before the completion, which may release the
    // scene.
    LoadHdAssets();
    if (complete) complete(!isLoadBaseAssetsFailed);
}

void RScene::LoadHdAssets() {
    ForSlots({Slot::Materials, Slot::Skybox}, [](IRScenePart& part) { part.LoadHdAssets(); });
    // Nobody waits for this second set of lightmaps, hence no callback.
    sceneLightmap.LoadLightmaps(false, nullptr);
}

// Meshes, materials, culling, batch drawing and plants are not told of the change.
void RScene::SetActive(bool isActive) {
    if (!isInitialized) return;
    environment.SetActive(isActive);
    ForSlots({Slot::HeightFog}, [&](IRScenePart& part) { part.SetActive(isActive); });
    sceneLightmap.SetActive(isActive);
    ForSlots({Slot::Skybox, Slot::CharacterLight, Slot::ReflectionProbes},
             [&](IRScenePart& part) { part.SetActive(isActive); });
    sceneLight.SetActive(isActive);
    ForSlots({Slot::Effects}, [&](IRScenePart& part) { part.SetActive(isActive); });
}

// Leaves `isInitialized` and the round as they are, so `Update` and pending load reports carry on.
void RScene::ReleaseRenderers() {
    // The scene runs on until the switch completes, and must not reach the nodes that the next one takes.
    ForSlots({Slot::BatchDraw, Slot::Meshs, Slot::Materials, Slot::Culling},
             [](IRScenePart& part) { part.ReleaseRenderers(); });
    nodeTree.ReleaseRenderers();
}

RSceneNodeTree::TreeNode* RScene::GetLinkNode(std::string_view name) const {
    if (!sceneData) return nullptr;
    for (const SceneLinkItem& link : sceneData->links) {
        // Names may repeat: if two links share a name with ids 3 and 7 and only 7 has a node, the
        // search passes over 3 and returns the node of 7.
        if (StringPool::GetString(link.nameStrId) != name) continue;
        if (RSceneNodeTree::TreeNode* node = nodeTree.GetLinkNode(link.linkId)) return node;
    }
    return nullptr;
}

RTransform* RScene::GetLinkTransform(std::string_view name) const {
    RSceneNodeTree::TreeNode* node = GetLinkNode(name);
    return node ? &node->GetTransform() : nullptr;
}

void RScene::SetLinkTransformActive(std::string_view name, bool isActive) {
    // An unknown name is passed on to the node tree as null.
    nodeTree.SetNodeIsActive(GetLinkNode(name), isActive);
}

host::ReflectionProbe* RScene::GetReflectionProbe() const {
    const auto probes = nodeTree.GetRefelctionProbeNodes();
    // Only the first probe counts when a scene has several.
    return probes.empty() ? nullptr : probes.front()->reflectionProbe;
}

void RScene::SetCullingCenter(Vector3 center) {
    // Kept here as well as in the culling part, because `GetShaderCullingParam` reads it from the
    // scene.
    cullingCenter = center;
    // The effects take the focus's place only in `Update`, just before they cull.
    ForSlots({Slot::Culling}, [&](IRScenePart& part) { part.SetCenterPosition(center); });
}

// Clearing the focus leaves the culling centre where it was, and setting the same one again does
// not cull anew, since `Update` follows its movement.
void RScene::SetFocusTransform(RTransform* focus) {
    if (!IsAlive(focus)) focus = nullptr;
    // Must be worked out before the member is overwritten, or no focus would ever count as new.
    const bool isNew = focus && focus != focusTransform;
    focusTransform = focus;
    if (RSceneEngine::isLog) {
        RSceneEngine::DebugLog(Format("[Rscene] SetFocusTransform，设置焦点: scene:{0}, target:{1} ",
                                      sceneData ? sceneData->sceneName : "null", focus ? focus->GetName() : "null"));
    }
    // A scene object between two uses takes its new focus as well: the shown one, before the first switch completes.
    if (!isNew) return;
    SetCullingCenter(focus->GetPosition());
    StartCullingForLoad();
}

void RScene::StartCullingForLoad() {
    ForSlots({Slot::Culling}, [](IRScenePart& part) { part.StartCullingForLoad(); });
    // Meshes and materials update right after the culling, rather than waiting for the next
    // `Update`.
    ForSlots({Slot::Meshs, Slot::Materials}, [](IRScenePart& part) { part.Update(); });
}

Vector4 RScene::GetShaderCullingParam() const {
    const IRScenePart* culling = GetPart(Slot::Culling);
    const std::optional<float> factor = culling ? culling->GetEnabledCullingDistanceFactor() : std::nullopt;
    // The centre goes in xyz and the factor in w: centre (10, 0, 5) with factor 1.5 gives (10, 0,
    // 5, 1.5), and with no culling part or no enabled factor (10, 0, 5, 9999).
    return {cullingCenter.x, cullingCenter.y, cullingCenter.z, factor.value_or(kNoCullingFactor)};
}

void RScene::SetCullingDistanceFactor(float factor) {
    ForSlots({Slot::Culling, Slot::Effects}, [&](IRScenePart& part) { part.SetCullingDistanceFactor(factor); });
}

void RScene::SetCullEnable(bool enable, bool immediately) {
    ForSlots({Slot::Culling}, [&](IRScenePart& part) { part.SetCullEnable(enable, immediately); });
}

void RScene::OnMonitorRenderBegin(const BasePipelineContext& context) {
    if (!isInitialized) return;
    ForSlots({Slot::BatchDraw}, [&](IRScenePart& part) { part.OnMonitorRenderBegin(context); });
}

void RScene::OnCameraRenderBegin(const BasePipelineContext& context) {
    if (!isInitialized) return;
    ForSlots({Slot::CharacterLight, Slot::HeightFog, Slot::BatchDraw},
             [&](IRScenePart& part) { part.OnCameraRenderBegin(context); });
}

AttributeFlag RScene::GetAttributeFlag(const BasePipelineContext&) const {
    // The scene adds no attributes, whatever the context.
    return AttributeFlag::None;
}

}  // namespace skiff
