/*
 * Copies the shells' stored fields to a new object's component, and reads the one field that needs
 * a lookup.
 */
#include "gameplay/ui/stored_shells.h"

#include "host/render/copy_settings.h"
#include "host/scene/game_object.h"

namespace skiff::Vantrel {

void QualityControlActive::CopyOnto(host::GameObject& copy) const {
    host::AddStoredCopy(*this, copy);
}

void LimitSceneEffects::CopyOnto(host::GameObject& copy) const {
    host::AddStoredCopy(*this, copy);
}

void UIPrefabPanel::CopyOnto(host::GameObject& copy) const {
    host::AddStoredCopy(*this, copy);
}

void TerrainBillBObjSC::Describe(host::FieldArchive& archive) {
    // The template names an object, not its renderer, so the renderer is looked up on it; an
    // object not found leaves null.
    archive.ObjectField("Render", [this](host::GameObject* found) {
        Render = found ? found->GetComponent<host::Renderer>() : nullptr;
    });
    SKIFF_VISIT_FIELDS(archive, Transf);
}

void TerrainBillBObjSC::CopyOnto(host::GameObject& copy) const {
    auto* made = copy.AddComponent<TerrainBillBObjSC>();
    // Both references go over unchanged, still naming what the original named.
    made->Render = Render;
    made->Transf = Transf;
}

}  // namespace skiff::Vantrel
