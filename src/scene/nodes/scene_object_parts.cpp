/*
 * Ties each scene-part slot to a factory for the matching class, so that code that makes parts
 * through the slots needs no concrete part types.
 */
#include "scene/nodes/scene_object_parts.h"

#include <memory>

#include "scene/nodes/reflection_probes.h"
#include "scene/nodes/scene_culling.h"
#include "scene/nodes/scene_effects.h"
#include "scene/nodes/scene_materials.h"
#include "scene/nodes/scene_meshs.h"

namespace skiff {
namespace {

// The flag is ignored: UI scenes and other scenes get the same class.
template <class Part>
std::unique_ptr<IRScenePart> Make(bool /*isUIScene*/) {
    return std::make_unique<Part>();
}

}  // namespace

void RegisterSceneObjectParts() {
    using Slot = RScenePartSlot;
    constexpr std::pair<Slot, RScenePartSlots::Factory> kParts[] = {
        {Slot::Meshs, Make<RSceneMeshs>},     {Slot::Materials, Make<RSceneMaterials>},
        {Slot::Effects, Make<RSceneEffects>}, {Slot::ReflectionProbes, Make<RSceneReflectionProbes>},
        {Slot::Culling, Make<RSceneCulling>},
    };
    // Plain assignment, so calling this again at a later game start is harmless.
    for (const auto& [slot, make] : kParts) RScenePartSlots::factories[static_cast<int>(slot)] = make;
}

}  // namespace skiff
