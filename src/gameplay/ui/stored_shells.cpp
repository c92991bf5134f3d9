#include "gameplay/ui/stored_shells.h"

#include "host/scene/game_object.h"

namespace skiff::Vantrel {

void QualityControlActive::CopyOnto(host::GameObject& copy) const {
    auto* made = copy.AddComponent<QualityControlActive>();
    made->controls = controls;
    made->overrideLevel = overrideLevel;
    made->isBestFlagByArt = isBestFlagByArt;
}

void LimitSceneEffects::CopyOnto(host::GameObject& copy) const {
    auto* made = copy.AddComponent<LimitSceneEffects>();
    made->effects = effects;
    made->curLayer = curLayer;
}

void UIPrefabPanel::CopyOnto(host::GameObject& copy) const {
    copy.AddComponent<UIPrefabPanel>()->panel = panel;
}

void TerrainBillBObjSC::Describe(host::FieldArchive& archive) {
    archive.ObjectField("Render", [this](host::GameObject* found) {
        Render = found ? found->GetComponent<host::Renderer>() : nullptr;
    });
    SKIFF_VISIT_FIELDS(archive, Transf);
}

void TerrainBillBObjSC::CopyOnto(host::GameObject& copy) const {
    auto* made = copy.AddComponent<TerrainBillBObjSC>();
    made->Render = Render;
    made->Transf = Transf;
}

}  // namespace skiff::Vantrel
