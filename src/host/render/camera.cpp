/*
 * Turns a camera's settings and its object's pose into matrices, and converts points between
 * world, viewport and screen space with them. The conversions go through `GetProjection`, which
 * calls `Project` only when something it depends on has changed. World and screen points meet in
 * viewport space, so each public conversion is one step or a chain of two. Enabled cameras also
 * register themselves in a list shared by the process, from which the main camera is picked.
 */
#include "host/render/camera.h"

#include <algorithm>

#include "host/loop/window.h"
#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

// A perspective matrix scales by the inverse tangent of half the angle, which has no finite value
// at 0 and shrinks to nothing at 180.
constexpr float kLeastFieldOfView = 1e-5f;
constexpr float kMostFieldOfView = 179;

// Not owned: `OnDisable` has to take a camera out before it goes away.
std::vector<Camera*> enabledCameras;

/// The line in view space that projects onto a viewport point, as two of its points.
std::pair<Vector3, Vector3> Unproject(const Matrix4x4& inverse, Vector3 viewportPoint) {
    const float x = viewportPoint.x * 2 - 1, y = viewportPoint.y * 2 - 1;
    // The far plane itself has too little precision left.
    return {inverse.MultiplyPoint({x, y, -1}), inverse.MultiplyPoint({x, y, 0})};
}

}  // namespace

std::span<Camera* const> Camera::GetAllCameras() {
    return enabledCameras;
}

Camera* Camera::GetMain() {
    const auto found = std::ranges::find(enabledCameras, "MainCamera", &Camera::GetTag);
    return found != enabledCameras.end() ? *found : nullptr;
}

void Camera::OnEnable() {
    enabledCameras.push_back(this);
}

void Camera::OnDisable() {
    std::erase(enabledCameras, this);
}

void Camera::CopyOnto(GameObject& copy) const {
    Camera* camera = copy.AddComponent<Camera>();
    camera->CopyFrom(*this);
    camera->SetEnabled(GetEnabled());
}

std::string_view Camera::GetTag() const {
    return GetGameObject() ? std::string_view(GetGameObject()->GetTag()) : "";
}

void Camera::SetTag(std::string_view tag) {
    if (GetGameObject()) GetGameObject()->SetTag(tag);
}

void Camera::SetFieldOfView(float value) {
    Edit().fieldOfView = Clamp(value, kLeastFieldOfView, kMostFieldOfView);
}

Vector2 Camera::GetTargetSize() const {
    const RenderTexture* target = GetTargetTexture();
    return (target ? Vector2Int{target->GetWidth(), target->GetHeight()} : Window::GetSize()).ToVector2();
}

void Camera::SetPixelRect(const Rect& value) {
    // Stored as fractions, so the rectangle scales with the target: 400 pixels of an 800 pixel
    // width become 0.5.
    Edit().rect = {value.GetMin() / GetTargetSize(), value.GetSize() / GetTargetSize()};
}

float Camera::GetAspect() const {
    return AspectOf(GetProjection().pixelRect);
}

// Takes the rectangle as an argument so that `Project` can use it while the projection is still
// being filled in. An empty rectangle gives 1 rather than a division by zero.
float Camera::AspectOf(const Rect& pixels) const {
    return settings.aspect.value_or(pixels.width > 0 && pixels.height > 0 ? pixels.width / pixels.height : 1);
}

const Camera::Projection& Camera::GetProjection() const {
    const Transform* pose = GetTransform();
    const uint32_t poseVersion = pose ? pose->GetWorldVersion() : 0;
    // The target's size is compared by value because a resized window does not touch the settings
    // version. The pose's address is compared too, as another transform could have the same
    // version.
    if (projected.settingsVersion != settingsVersion || projected.pose != pose ||
        projected.poseVersion != poseVersion || projected.targetSize != GetTargetSize()) {
        Project();
    }
    return projected;
}

void Camera::Project() const {
    Projection& to = projected;
    to.pose = GetTransform();
    to.poseVersion = to.pose ? to.pose->GetWorldVersion() : 0;
    to.settingsVersion = settingsVersion;
    to.targetSize = GetTargetSize();

    const Vector2 size = to.targetSize;
    const auto toPixels = [&](Vector2 point) {
        return Vector2(Round(Clamp01(point.x) * size.x), Round(Clamp01(point.y) * size.y));
    };
    const Vector2 min = toPixels(settings.rect.GetMin());
    // Edges are rounded, not sizes, so two cameras that meet at 0.5 of a 101 pixel target share
    // one edge without a gap or overlap. A rectangle wholly off the target ends up with no size.
    to.pixelRect = {min, Max(toPixels(settings.rect.GetMax()) - min, Vector2())};

    const Quaternion rotation = to.pose ? to.pose->GetRotation() : Quaternion::Identity();
    to.poseForward = rotation * Vector3::Forward();
    if (settings.view) {
        to.worldToCamera = *settings.view;
    } else {
        to.worldToCamera = Matrix4x4::View(to.pose ? to.pose->GetPosition() : Vector3(), rotation);
    }
    to.cameraToWorld = to.worldToCamera.Inverse();

    const float aspect = AspectOf(to.pixelRect);
    if (settings.projection) {
        to.projection = *settings.projection;
    } else if (!settings.orthographic) {
        to.projection =
            Matrix4x4::Perspective(settings.fieldOfView, aspect, settings.nearClipPlane, settings.farClipPlane);
    } else {
        // A size of 5 at an aspect of 1.6 shows 16 by 10 units.
        const float top = settings.orthographicSize, right = top * aspect;
        to.projection = Matrix4x4::Ortho(-right, right, -top, top, settings.nearClipPlane, settings.farClipPlane);
    }
    to.inverseProjection = to.projection.Inverse();
}

Matrix4x4 Camera::CalculateObliqueMatrix(Vector4 clipPlane) const {
    // The plane is scaled so that the far plane still passes through the frustum's corner opposite it.
    Matrix4x4 projection = GetProjectionMatrix();
    const Vector4 corner = projection.Inverse() * Vector4(Sign(clipPlane.x), Sign(clipPlane.y), 1, 1);
    // Near-plane clipping tests the sum of rows 2 and 3, which this makes the scaled clip plane.
    // At the corner that sum is 2 and w is 1, so z is 1, still on the far plane.
    projection.SetRow(2, clipPlane * (2 / Dot(clipPlane, corner)) - projection.GetRow(3));
    return projection;
}

Vector3 Camera::WorldToViewportPoint(Vector3 point) const {
    const Projection& projection = GetProjection();
    const Vector3 inView = projection.worldToCamera.MultiplyPoint3x4(point);
    const Vector4 clip = projection.projection * Vector4(inView, 1);
    // In perspective, w is 0 for points in the plane of the camera itself, which have no
    // projection.
    if (clip.w == 0) return {};
    // View space looks along negative z, so the distance in front is `-inView.z`, negative for
    // points behind. A clip x of 1 with w of 2 gives (0.5 + 1) / 2 = 0.75.
    return Vector3((clip.XY() / clip.w + Vector2::One()) / 2, -inView.z);
}

Vector3 Camera::ViewportToWorldPoint(Vector3 point) const {
    const Projection& projection = GetProjection();
    const auto [first, second] = Unproject(projection.inverseProjection, point);
    // Finds where the line reaches the wanted depth. Both of its points lie close to the camera in
    // a usual perspective, so the factor often goes far beyond 1 and must not be clamped.
    const float along = first.z != second.z ? (-point.z - first.z) / (second.z - first.z) : 0;
    return projection.cameraToWorld.MultiplyPoint3x4(LerpUnclamped(first, second, along));
}

Vector3 Camera::ViewportToScreenPoint(Vector3 point) const {
    const Rect pixels = GetPixelRect();
    return Vector3(pixels.GetMin() + point.XY() * pixels.GetSize(), point.z);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 point) const {
    const Rect pixels = GetPixelRect();
    // At least one pixel is assumed each way, so an empty rectangle does not divide by zero.
    return Vector3((point.XY() - pixels.GetMin()) / Max(pixels.GetSize(), Vector2::One()), point.z);
}

Ray Camera::ViewportPointToRay(Vector3 point) const {
    const Projection& projection = GetProjection();
    const auto [first, second] = Unproject(projection.inverseProjection, point);
    const Matrix4x4& toWorld = projection.cameraToWorld;
    // The direction is transformed as a vector, so the camera's position does not enter into it.
    return {toWorld.MultiplyPoint3x4(first), Normalized(toWorld.MultiplyVector(second - first))};
}

}  // namespace skiff::host
