/*
 * Linking pairs each probe record with a host probe, the first enable turns the pairs into a load
 * list, and updates poll the texture pool until the whole list has come. Disabling only stops the
 * polling, so the next enable goes on from there.
 */
#include "render/components/reflection_probe_attach.h"

#include "assets/sprites/texture_pools.h"
#include "core/system_infos.h"
#include "host/scene/game_object.h"
#include "loading/database.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/objects/texture_object.h"

namespace skiff {

void RGUIReflectionProbeAttach::OnLinkInNodeTree() {
    for (const ReflectionProbeAttachItem::Probe& probe : probes) {
        const RGUINode* linked = node->GetLinkEntityNode(probe.reflectionProbeLinkId);
        const host::GameObject* object = linked ? linked->GetGameObject() : nullptr;
        // A link that fails still adds a null entry, because `TryInitialize` pairs `linkedProbes`
        // with `probes` by index.
        linkedProbes.emplace_back(object ? object->GetComponent<host::ReflectionProbe>() : nullptr);
    }
}

void RGUIReflectionProbeAttach::OnEnableInNodeTree() {
    TryInitialize();
    RGUIRunners::AddUpdate(this);
}

void RGUIReflectionProbeAttach::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIReflectionProbeAttach::TryInitialize() {
    // The flag is set even where no asset bundles are used. The list then stays empty, and the
    // first update finds nothing missing and counts as loaded.
    if (std::exchange(isInitialized, true) || !SystemInfos::GetIsAssetBundle()) return;
    loadProbeList.clear();
    for (std::size_t i = 0; i < linkedProbes.size(); ++i) {
        // A guid without a path is left out, so the list can be shorter than `probes`; each entry
        // therefore carries its own probe.
        if (const auto path = WebGLDatabase::GuidToPath(probes[i].guidStrId))
            loadProbeList.push_back({std::string(path->abName), std::string(path->assetName), linkedProbes[i], {}});
    }
}

void RGUIReflectionProbeAttach::OnUpdate() {
    if (allProbeLoadState == LoadState::Loaded) return;
    allProbeLoadState = LoadState::Loading;
    bool isAllLoaded = true;
    for (LoadItem& item : loadProbeList) {
        // A texture that has come is not asked for again, so its entry answers for one
        // `ReleaseTexture`.
        if (item.loadState == LoadState::Loaded) continue;
        item.loadState = LoadState::Loading;
        item.texture = TexturePools::Instance().TryGetOrLoadTexture(item.abName, item.assetName, LoadPriority::Sync,
                                                                    true, MemoryTag::Default);
        if (item.texture) {
            item.loadState = LoadState::Loaded;
        } else {
            isAllLoaded = false;
        }
    }
    // With two of three textures here, no probe gets its picture yet; the next update asks for the
    // third.
    if (!isAllLoaded) return;
    allProbeLoadState = LoadState::Loaded;
    for (const LoadItem& item : loadProbeList) {
        // Each texture is set by now, but a probe whose link failed is null and is passed over.
        if (item.reflectionProbe) item.reflectionProbe->customBakedTexture = item.texture->GetHostTexture();
    }
}

void RGUIReflectionProbeAttach::OnDestroyInNodeTree() {
    // The list stays for the inspector until the component is released; the pictures in it are given back once.
    if (!std::exchange(isInitialized, false)) return;
    for (const LoadItem& item : loadProbeList) {
        if (item.loadState == LoadState::Loaded) TexturePools::Instance().ReleaseTexture(item.abName, item.assetName);
    }
}

void RGUIReflectionProbeAttach::Release() {
    probes = {};
    // `OnLinkInNodeTree` appends, so entries left here would shift the pairing with `probes` at
    // the next use.
    linkedProbes.clear();
    loadProbeList.clear();
    isInitialized = false;
    allProbeLoadState = LoadState::None;
}

}  // namespace skiff
