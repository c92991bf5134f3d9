#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <optional>
#include "host/base/enum_names.h"
#include "host/math/vector.h"

namespace skiff {

class BasePipelineContext;
class RMaterial;
class RScene;
class RSceneRendererNode;

/// The parts of a scene that the drawing and streaming layers of the engine supply, by slot. A scene calls the part
/// in each slot at its place in every order (start, frame, activation, base assets, render hooks, release); an empty
/// slot is passed over. `RScenePartSlots::factories` is where each layer puts the maker of its part.
SKIFF_ENUM(RScenePartSlot, uint8_t, Skybox, Meshs, Materials, Effects, ReflectionProbes, Culling, HeightFog,
           CharacterLight, BatchDraw, Plants, Count);

/// One part of a scene object, made once with it and initialised for every scene that it shows. Every operation but
/// `Initialize` and `Release` does nothing unless the part overrides it.
class IRScenePart {
public:
    using Completion = std::function<void(bool isSucc)>;

    virtual ~IRScenePart() = default;

    /// The scene's data, node tree, lightmaps and other parts are there to be read.
    virtual void Initialize(RScene& scene) = 0;
    virtual void Release() = 0;
    /// Each frame; the culling's steps at most 200 units of its time-sliced pass.
    virtual void Update() {}
    virtual void SetActive(bool /*isActive*/) {}

    /// Its group of base assets, the reduced ones where there is a choice. False when the part has no such group;
    /// otherwise `done` runs once, perhaps before this returns.
    virtual bool StartLoadBaseAssets(Completion /*done*/) { return false; }
    /// The full-detail assets, once every base group has completed.
    virtual void LoadHdAssets() {}

    virtual void OnMonitorRenderBegin(const BasePipelineContext& /*context*/) {}
    virtual void OnCameraRenderBegin(const BasePipelineContext& /*context*/) {}

    // The culling and the effects measure from the focus.
    virtual void SetCenterPosition(Vector3 /*center*/) {}
    virtual void SetCullingDistanceFactor(float /*factor*/) {}
    virtual void SetCullEnable(bool /*enable*/, bool /*immediately*/) {}
    /// A culling pass that asks for the assets in view; meshes and materials then start those loads at once.
    virtual void StartCullingForLoad() {}
    /// The distance factor while the culling is on; nothing when it is off or the part is not a culling.
    virtual std::optional<float> GetEnabledCullingDistanceFactor() const { return std::nullopt; }

    /// Whether renderers of this material are left to a mesh renderer of their own, which a node without a host
    /// object lacks. Asked by the node tree as it makes the nodes, before this part initialises.
    virtual bool IsDrawnByMeshRenderer(const RMaterial& /*material*/) const { return false; }
    // The batch draw hears what changes under it.
    virtual void OnLightmapChange() {}
    virtual void OnRendererMatrixChange(RSceneRendererNode& /*node*/) {}
    /// Lets go of the renderers of the scene that is being left, before the next one initialises.
    virtual void ReleaseRenderers() {}
};

/// The makers of the parts. A slot without one stays empty in every scene.
struct RScenePartSlots {
    using Factory = std::unique_ptr<IRScenePart> (*)(bool isUIScene);
    static inline Factory factories[static_cast<int>(RScenePartSlot::Count)] = {};
};

}  // namespace skiff
