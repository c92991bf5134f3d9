#pragma once

#include <optional>
#include <span>
#include <vector>

#include "host/gfx/render_texture.h"
#include "host/math/geometry.h"
#include "host/math/rect.h"
#include "host/scene/component.h"

namespace skiff::host {

SKIFF_ENUM(CameraClearFlags, int, Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4);

/// A view of the scene from its object's pose, whose scale it ignores. The pipeline is given the enabled cameras of
/// active objects each frame. Screen points are pixels from the bottom left of the target, viewport points run from 0
/// to 1 across the camera's rectangle, and the z of either is the distance in front of the camera.
class Camera final : public Behaviour {
public:
    /// What a copy of the camera takes over.
    struct Settings {
        CameraClearFlags clearFlags = CameraClearFlags::Skybox;
        Color backgroundColor = Color32(49, 77, 121, 0).ToColor();
        int cullingMask = -1;
        float depth = 0;
        float fieldOfView = 60;
        float nearClipPlane = 0.3f;
        float farClipPlane = 1000;
        bool orthographic = false;
        float orthographicSize = 5;
        bool allowHDR = true;
        Rect rect{0, 0, 1, 1};
        std::optional<float> aspect;
        std::optional<Matrix4x4> view;
        std::optional<Matrix4x4> projection;
        Ref<RenderTexture> targetTexture;
    };

    /// In the order they were enabled. Enabling or disabling one invalidates the span.
    static std::span<Camera* const> GetAllCameras();
    /// The first of them whose object is tagged "MainCamera".
    static Camera* GetMain();

    /// Its object's tag.
    std::string_view GetTag() const;
    void SetTag(std::string_view tag);
    void CopyFrom(const Camera& other) { Edit() = other.settings; }

    CameraClearFlags GetClearFlags() const { return settings.clearFlags; }
    void SetClearFlags(CameraClearFlags value) { Edit().clearFlags = value; }
    Color GetBackgroundColor() const { return settings.backgroundColor; }
    void SetBackgroundColor(Color value) { Edit().backgroundColor = value; }
    int GetCullingMask() const { return settings.cullingMask; }
    void SetCullingMask(int value) { Edit().cullingMask = value; }
    /// Cameras are rendered from the lowest depth up.
    float GetDepth() const { return settings.depth; }
    void SetDepth(float value) { Edit().depth = std::isnan(value) ? 0 : value; }
    bool GetAllowHDR() const { return settings.allowHDR; }
    void SetAllowHDR(bool value) { Edit().allowHDR = value; }
    /// Null draws to the screen.
    RenderTexture* GetTargetTexture() const { return settings.targetTexture.Get(); }
    void SetTargetTexture(RenderTexture* value) { Edit().targetTexture = value; }

    /// Vertical, in degrees, and kept between 0 and 179.
    float GetFieldOfView() const { return settings.fieldOfView; }
    void SetFieldOfView(float value);
    float GetNearClipPlane() const { return settings.nearClipPlane; }
    void SetNearClipPlane(float value) { Edit().nearClipPlane = value; }
    float GetFarClipPlane() const { return settings.farClipPlane; }
    void SetFarClipPlane(float value) { Edit().farClipPlane = value; }
    bool GetOrthographic() const { return settings.orthographic; }
    void SetOrthographic(bool value) { Edit().orthographic = value; }
    /// Half the height of an orthographic view.
    float GetOrthographicSize() const { return settings.orthographicSize; }
    void SetOrthographicSize(float value) { Edit().orthographicSize = value; }

    /// The part of the target that it draws to, from 0 to 1.
    Rect GetRect() const { return settings.rect; }
    void SetRect(const Rect& value) { Edit().rect = value; }
    /// The same in whole pixels, cut to the target.
    Rect GetPixelRect() const { return GetProjection().pixelRect; }
    void SetPixelRect(const Rect& value);
    int GetPixelWidth() const { return ToInt32(GetPixelRect().width); }
    int GetPixelHeight() const { return ToInt32(GetPixelRect().height); }

    // Each of these three follows the camera until it is set, and again once it is reset.
    float GetAspect() const;
    void SetAspect(float value) { Edit().aspect = value; }
    void ResetAspect() { Edit().aspect.reset(); }
    Matrix4x4 GetWorldToCameraMatrix() const { return GetProjection().worldToCamera; }
    void SetWorldToCameraMatrix(const Matrix4x4& value) { Edit().view = value; }
    void ResetWorldToCameraMatrix() { Edit().view.reset(); }
    Matrix4x4 GetProjectionMatrix() const { return GetProjection().projection; }
    void SetProjectionMatrix(const Matrix4x4& value) { Edit().projection = value; }
    void ResetProjectionMatrix() { Edit().projection.reset(); }

    Matrix4x4 GetCameraToWorldMatrix() const { return GetProjection().cameraToWorld; }
    Frustum GetFrustum() const { return CalculateFrustum(GetProjectionMatrix() * GetWorldToCameraMatrix()); }
    /// The projection with its near plane moved onto `clipPlane`, which is in view space.
    Matrix4x4 CalculateObliqueMatrix(Vector4 clipPlane) const;

    Vector3 WorldToViewportPoint(Vector3 point) const;
    Vector3 ViewportToWorldPoint(Vector3 point) const;
    Vector3 ViewportToScreenPoint(Vector3 point) const;
    Vector3 ScreenToViewportPoint(Vector3 point) const;
    Vector3 WorldToScreenPoint(Vector3 point) const { return ViewportToScreenPoint(WorldToViewportPoint(point)); }
    Vector3 ScreenToWorldPoint(Vector3 point) const { return ViewportToWorldPoint(ScreenToViewportPoint(point)); }
    /// Its object's forward axis, which the view looks along unless a view matrix is set.
    Vector3 GetPoseForward() const { return GetProjection().poseForward; }
    /// Rays start on the near plane; z is ignored.
    Ray ViewportPointToRay(Vector3 point) const;
    Ray ScreenPointToRay(Vector3 point) const { return ViewportPointToRay(ScreenToViewportPoint(point)); }

private:
    /// What projecting through the camera takes. A camera projects many points a frame (name tags, picking, culling)
    /// while it stands still, so this is worked out again only once its pose, its settings or its target's size
    /// change.
    struct Projection {
        const Transform* pose = nullptr;
        uint32_t poseVersion = 0;
        uint32_t settingsVersion = 0;
        Vector2 targetSize;
        Rect pixelRect;
        Vector3 poseForward;
        Matrix4x4 worldToCamera;
        Matrix4x4 cameraToWorld;
        Matrix4x4 projection;
        Matrix4x4 inverseProjection;
    };

    /// Every change of the settings goes through here, so that the projection knows to be worked out again.
    Settings& Edit() {
        ++settingsVersion;
        return settings;
    }
    const Projection& GetProjection() const;
    void Project() const;
    float AspectOf(const Rect& pixels) const;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { Edit().targetTexture = nullptr; }
    void CopyOnto(GameObject& copy) const override;
    Vector2 GetTargetSize() const;

    Settings settings;
    /// Starts ahead of the projection's, which is so worked out at first use.
    uint32_t settingsVersion = 1;
    mutable Projection projected;
};

}  // namespace skiff::host
