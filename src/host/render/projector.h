#pragma once

#include "host/gfx/material.h"
#include "host/render/copy_settings.h"

namespace skiff::host {

struct ProjectorSettings {
    bool orthographic = false;
    /// Half the height of an orthographic beam.
    float orthographicSize = 10;
    /// Vertical, in degrees.
    float fieldOfView = 60;
    float aspectRatio = 1;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100;
    int ignoreLayers = 0;
    Ref<Material> material;
};

/// A beam along its object's z axis that casts a material onto what it meets. It only describes the beam: a feature of
/// the pipeline does the drawing.
class Projector final : public Behaviour, public ProjectorSettings {
public:
    Matrix4x4 GetProjectionMatrix() const {
        if (!orthographic) return Matrix4x4::Perspective(fieldOfView, aspectRatio, nearClipPlane, farClipPlane);
        const float right = aspectRatio * orthographicSize;
        return Matrix4x4::Ortho(-right, right, -orthographicSize, orthographicSize, nearClipPlane, farClipPlane);
    }

private:
    void OnDestroy() override { material = nullptr; }
    void CopyOnto(GameObject& copy) const override { CopySettingsOnto<ProjectorSettings>(*this, copy); }
};

}  // namespace skiff::host
