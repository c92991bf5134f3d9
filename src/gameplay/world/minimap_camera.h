#pragma once

#include "host/gfx/texture.h"
#include "host/render/camera.h"
#include "host/scene/component.h"

namespace skiff {
struct SceneCameraItem;
}

namespace skiff::Vantrel {

/// Sits on a scene's minimap camera and converts between world positions and minimap coordinates. The map is centred:
/// the camera's view spans −0.5 to 0.5 on both axes, x then scaled by the texture's height over its width, and turned
/// by `snapEulerAnglesY` about world up. The camera itself is switched off, to render only when asked.
///
/// The scene engine puts one on the camera that its scene data marks, and takes it off a pooled camera whose next
/// record is not one (`InstallMinimapCameraHooks`).
class MinimapCamera final : public host::Behaviour {
public:
    static constexpr int kDefaultTextureSize = 512;

    /// The one made most recently; none once any minimap camera has gone.
    static MinimapCamera* GetInstance() { return instance; }

    host::Texture2D* GetMapTexture() const { return mapTexture.Get(); }
    void SetMapTexture(host::Texture2D* value) { mapTexture = value; }
    int GetMapTextureWidth() const { return mapTextureWidth; }
    void SetMapTextureWidth(int value) { mapTextureWidth = value; }
    int GetMapTextureHeight() const { return mapTextureHeight; }
    void SetMapTextureHeight(int value) { mapTextureHeight = value; }
    float GetSnapEulerAnglesY() const { return snapEulerAnglesY; }
    void SetSnapEulerAnglesY(float value) { snapEulerAnglesY = value; }
    host::Camera* GetMapCamera() const { return mapCamera; }

    /// Takes the camera's size and place again, and the object's yaw while no snap angle is set.
    void Refresh();
    Vector2 TransformWorldToUV(Vector3 position) const;
    /// The height of the answer is 0.
    Vector3 TransformUVToWorld(Vector2 uv) const;

protected:
    void Awake() override;
    void OnRemoved() override;

private:
    Vector3 GetViewCentre() const;

    static inline MinimapCamera* instance = nullptr;

    Ref<host::Texture2D> mapTexture;
    int mapTextureWidth = kDefaultTextureSize;
    int mapTextureHeight = kDefaultTextureSize;
    float snapEulerAnglesY = 0;
    host::Camera* mapCamera = nullptr;
    /// World x and z of the lower-left corner of the camera's view.
    Vector2 cameraOrigin;
    /// The camera's orthographic half-size.
    float cameraOrthSize = 0;
    float cameraOrthRadio = 1;
};

/// Lets the scene engine's camera nodes make, refresh and take away minimap cameras. Once, at start-up.
void InstallMinimapCameraHooks();

}  // namespace skiff::Vantrel
