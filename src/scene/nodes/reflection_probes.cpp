/*
 * Loads the textures for a scene's reflection probes and hands them out together. Initialisation
 * pairs probe nodes with probe data and makes a pooled item for each pair that resolves. Updates
 * poll the pool until each item has a texture, then apply them all once and do nothing more.
 * Releasing gives back the references and items and puts the probes and the batch intensity back
 * to defaults.
 */
#include "scene/nodes/reflection_probes.h"

#include "assets/sprites/texture_pools.h"
#include "host/base/log.h"
#include "host/render/reflection_probe.h"
#include "loading/database.h"
#include "render/batch/global_buffers.h"
#include "render/objects/converter.h"
#include "render/objects/texture_object.h"
#include "scene/nodes/scene_node_tree.h"
#include "scene/scene_engine.h"
#include "scene/scene_object.h"

namespace skiff {

// Resets a pooled item completely, so a reused one does not begin as Loaded or keep an old
// texture.
RSceneReflectionProbes::RSceneReflectionProbes() : loadItemPool([](LoadItem& item) { item = {}; }) {}

RSceneReflectionProbes::~RSceneReflectionProbes() {
    Release();
}

void RSceneReflectionProbes::Initialize(RScene& scene) {
    Initialize(scene.GetSceneData(), scene.GetNodeTree());
}

void RSceneReflectionProbes::Initialize(const RSceneDataRef& data, const RSceneNodeTree& nodeTree) {
    const auto nodes = nodeTree.GetRefelctionProbeNodes();
    // Nodes and data are matched by position, and a surplus on either side is ignored. A probe
    // whose guid has no path gets no item, so `SetActive` does not touch it.
    for (size_t i = 0; i < nodes.size() && i < data->reflectionProbes.size(); ++i) {
        const auto path = WebGLDatabase::GuidToPath(data->reflectionProbes[i].guidStrId, true);
        if (!path) continue;
        LoadItem* item = loadItemPool.Get();
        item->abName = path->abName;
        item->assetName = path->assetName;
        item->reflectionProbe = nodes[i]->reflectionProbe;
        loadProbeList.push_back(item);
        isUseReflectionProbe = true;
    }
    SetActive(RSceneEngine::CheckSceneIsActive(*data));
}

void RSceneReflectionProbes::SetActive(bool isActive) {
    for (LoadItem* item : loadProbeList) {
        if (item->reflectionProbe) item->reflectionProbe->SetEnabled(isActive);
    }
}

void RSceneReflectionProbes::Update() {
    if (allProbeLoadState == LoadState::Loaded) return;
    allProbeLoadState = LoadState::Loading;
    size_t loaded = 0;
    for (LoadItem* item : loadProbeList) {
        // A loaded item is not asked for again, so it takes one reference only.
        if (item->loadState != LoadState::Loaded) {
            item->loadState = LoadState::Loading;
            item->texture = TexturePools::Instance().TryGetOrLoadTexture(item->abName, item->assetName,
                                                                         LoadPriority::Sync, true, MemoryTag::Default);
            if (item->texture) item->loadState = LoadState::Loaded;
        }
        loaded += item->loadState == LoadState::Loaded ? 1 : 0;
    }
    // With two of three textures here, no probe is changed yet. An empty list passes at once,
    // since 0 equals 0.
    if (loaded != loadProbeList.size()) return;
    allProbeLoadState = LoadState::Loaded;
    ApplyReflctionProbes();
}

void RSceneReflectionProbes::ApplyReflctionProbes() {
    for (LoadItem* item : loadProbeList) {
        if (!item->reflectionProbe) continue;
        if (!dynamic_cast<RCubemap*>(item->texture.Get())) {
            // A flat picture would be sampled as a cube: the probe keeps what it has.
            Log::Error("[RSceneReflectionProbes] ApplyReflctionProbes，不是cubemap: {0}, {1}", item->abName,
                       item->assetName);
            continue;
        }
        item->reflectionProbe->customBakedTexture = RObjectConverter::ConverToHost(item->texture.Get());
        // Each cube overwrites the one before, so the last valid one supplies both texture and
        // intensity: if the third of three is flat, the second's stay.
        specCubeTexture = item->texture;
        // Batch draws light with the scene's one cube, at the strength that forward draws give its probe.
        RBatchGlobalBuffers::SetSpecCube0Intensity(item->reflectionProbe->intensity);
    }
}

RTexture* RSceneReflectionProbes::GetSpecCubeTexture(const RSceneRendererNode*) const {
    return specCubeTexture.Get();
}

void RSceneReflectionProbes::Release() {
    for (LoadItem* item : std::exchange(loadProbeList, {})) {
        // Undoes a `SetActive(false)`, since the probe is no longer switched from here.
        if (item->reflectionProbe) item->reflectionProbe->SetEnabled(true);
        if (item->loadState == LoadState::Loaded)
            TexturePools::Instance().ReleaseTexture(item->abName, item->assetName);
        // Comes last for the item, because its reset clears the names that the texture release
        // needs.
        loadItemPool.Release(item);
    }
    // The intensity returns to 1 only if a cube was applied here; otherwise the buffer's value is
    // left alone.
    if (std::exchange(specCubeTexture, nullptr)) RBatchGlobalBuffers::SetSpecCube0Intensity(1);
    allProbeLoadState = LoadState::None;
    isUseReflectionProbe = false;
}

}  // namespace skiff
