/*
 * Connects the scene's drawing parts and the plant-related host components with the code that
 * creates them by slot or by name. `Register` stores one factory function for each drawing slot
 * and registers the component types under their names. The parts themselves are made later, when a
 * factory is called.
 */
#include "scene/draw/scene_draw.h"

#include "assets/host_components.h"
#include "render/pipeline/scene/markers.h"
#include "scene/draw/batch_draw.h"
#include "scene/draw/brush_plants.h"
#include "scene/draw/character_light.h"
#include "scene/draw/height_fog.h"
#include "scene/draw/plants_instance.h"
#include "scene/draw/skybox.h"
#include "scene/scene_part.h"

namespace skiff {
namespace {

// Passes `isUIScene` on to a part that can be built from a bool, such as the plants, and drops it
// for the others, so both kinds fit one factory signature.
template <class Part>
std::unique_ptr<IRScenePart> Make(bool isUIScene) {
    if constexpr (std::is_constructible_v<Part, bool>) {
        return std::make_unique<Part>(isUIScene);
    } else {
        return std::make_unique<Part>();
    }
}

// Overwrites the slot, so registering again replaces the factory and adds nothing.
void SetPart(RScenePartSlot slot, RScenePartSlots::Factory make) {
    RScenePartSlots::factories[static_cast<int>(slot)] = make;
}

}  // namespace

void RSceneDraw::Register() {
    SetPart(RScenePartSlot::Skybox, Make<RSceneSkybox>);
    SetPart(RScenePartSlot::HeightFog, Make<RSceneHeightFog>);
    SetPart(RScenePartSlot::CharacterLight, Make<RSceneCharacterLight>);
    SetPart(RScenePartSlot::BatchDraw, Make<RSceneBatchDraw>);
    SetPart(RScenePartSlot::Plants, Make<RScenePlantsInstance>);
    HostComponents::Register<PlantsRenderer>("PlantsRenderer");
    HostComponents::Register<BillboardAutoBatch>("BillboardAutoBatch");
    HostComponents::Register<BillboardDynamicBatchStop>("BillboardDynamicBatchStop");
    HostComponents::Register<ShadowProjector>("ShadowProjector");
    HostComponents::Register<RotateThis>("RotateThis");
    HostComponents::Register<SceneBatchRenderer>("SceneBatchRenderer");
    HostComponents::Register<SceneStaticBatchRenderer>("SceneStaticBatchRenderer");
    HostComponents::Register<ToonEdgeMeshNormalMount>("ToonEdgeMeshNormalMount");
    HostComponents::Register<ToonEdgeToolMount>("ToonEdgeToolMount");
    HostComponents::Register<SceneOptimize>("SceneOptimize");
}

}  // namespace skiff
