/*
 * Sets up a projector from a pooled record, or from default values when there is none, and answers
 * for its matrix and material. Whether batch drawing is on at read time decides the path: either
 * the values stay in this component, or they are written to a host projector on the node. Later
 * queries follow from that choice, since a held host projector takes precedence over the stored
 * settings.
 */
#include "world/effects/projector.h"

#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "render/objects/converter.h"
#include "render/objects/materials/material_datas.h"

namespace skiff {

void RGUIProjector::Release() {
    // Must come before the fields are reset, because the reference is given back by id.
    if (sharedMaterial) MaterialDatas::ReleaseSharedMaterial(materialId);
    sharedMaterial = nullptr;
    material = nullptr;
    materialId = 0;
    projector = nullptr;
    settings = {};
}

void RGUIProjector::TakeHostProjector(bool isHostEnabled) {
    projector = GetGameObject()->GetOrAddComponent<host::Projector>();
    projector->SetEnabled(isHostEnabled);
}

void RGUIProjector::ApplyToHost(const ProjectorItem& item, host::Material* hostMaterial) {
    // Assigns just the settings base of the component, all values at once; the enabled switch is
    // set apart, in TakeHostProjector.
    static_cast<host::ProjectorSettings&>(*projector) = {
        .orthographic = item.orthographic,
        .orthographicSize = item.orthographicSize,
        .fieldOfView = item.fieldOfView,
        .aspectRatio = item.aspectRatio,
        .nearClipPlane = item.nearClipPlane,
        .farClipPlane = item.farClipPlane,
        .ignoreLayers = item.ignoreLayers,
        .material = hostMaterial,
    };
}

void RGUIProjector::NoneReadInPool() {
    if (RGUICore::IsBatchDrawing()) return;
    TakeHostProjector(true);
    ApplyToHost(settings, nullptr);
}

void RGUIProjector::ReadInPool(int index) {
    const ProjectorItem& item = RGUIProjectorComDataPool::GetItem(*this, index);
    if (item.materialId > 0) {
        sharedMaterial = MaterialDatas::GetSharedMaterial(item.materialId);
        // Stored only when a material was obtained, so the id always matches a held reference.
        if (sharedMaterial) materialId = item.materialId;
    }
    if (RGUICore::IsBatchDrawing()) {
        settings = item;
        material = sharedMaterial;
        return;
    }
    TakeHostProjector(isEnabled);
    ApplyToHost(item, RObjectConverter::ConverToHost(sharedMaterial.Get()));
}

RMaterial* RGUIProjector::GetMaterial() const {
    return material.Get();
}

Matrix4x4 RGUIProjector::GetProjectionMatrix() const {
    if (projector) return projector->GetProjectionMatrix();
    if (!settings.orthographic) {
        return Matrix4x4::Perspective(settings.fieldOfView, settings.aspectRatio, settings.nearClipPlane,
                                      settings.farClipPlane);
    }
    // The size is half the height: size 10 with aspect 2 spans -20 to 20 across and -10 to 10
    // upwards.
    const float right = settings.aspectRatio * settings.orthographicSize;
    return Matrix4x4::Ortho(-right, right, -settings.orthographicSize, settings.orthographicSize,
                            settings.nearClipPlane, settings.farClipPlane);
}

}  // namespace skiff
