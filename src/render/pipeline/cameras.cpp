/*
 * Keeps one static record of the frame's cameras. `SetCameras` sorts them by role as a frame
 * begins, and `SetCurrentCamera` then measures each one as its turn comes, with a separate copy
 * for the main camera and a size for the UI camera that outlast their turns. Values set by scripts
 * override the pipeline's settings. Cameras with a target of their own and the current frustum
 * planes are held here too.
 */
#include "render/pipeline/cameras.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/gfx/graphics.h"
#include "host/loop/window.h"
#include "host/render/camera.h"
#include "host/scene/transform.h"
#include "render/objects/texture_object.h"

namespace skiff {
namespace {

/// Assumed until a camera is current.
constexpr Vector2Int kDefaultSize{1334, 768};
// Resolutions are stored as percentages: a value of 50 becomes a scale of 0.5.
constexpr float kPercent = 0.01f;

// The projection is kept with the texture because the camera itself does not stay bound to it.
struct OwnTarget {
    Ref<RRenderTexture> texture;
    Matrix4x4 projection;
};

struct State {
    Ref<host::Camera> mainCamera;
    Ref<host::Camera> uiSceneCamera;
    /// Unlike the two above, it outlasts the frames that it misses.
    Ref<host::Camera> uiCamera;
    int activeCameraCount = 0;

    Vector2Int cameraSize = kDefaultSize;
    Vector2Int cameraPixelSize = kDefaultSize;
    Vector2Int mainCameraSize = kDefaultSize;
    Vector2Int mainCameraPixelSize = kDefaultSize;
    /// The screen's size when the registry was first used, until a UI camera has been current.
    std::optional<Vector2Int> uiCameraSize;
    Vector3 cameraPosition;
    Vector3 mainCameraPosition;
    float mainCameraFOV = 0;

    // Empty until a script sets it, so that an explicit false differs from no choice at all.
    std::optional<bool> isMainCameraUseHdr;
    std::optional<float> mainCameraScale;

    /// By tag, on mobile devices; zero is not known yet.
    std::array<Vector2Int, ToUnderlying(CameraTag::Max)> pixelSizes{};
    float oldPixelRatio = 0;

    std::unordered_map<Ref<host::Camera>, OwnTarget> ownTargets;
    FrustumPlanes frustumPlanes;
};
State state;

/// A mobile device keeps the first size of each role until its pixel ratio changes.
Vector2Int MeasureCamera(const BasePipelineContext& pipelineContext) {
    const Vector2Int size{pipelineContext.camera->GetPixelWidth(), pipelineContext.camera->GetPixelHeight()};
    if (!SystemInfos::GetIsMobileDevice()) return size;

    Vector2Int& cached = state.pixelSizes[ToUnderlying(pipelineContext.cameraTag)];
    // Both must differ: a new ratio with an unchanged size is left pending, and a new size with
    // the old ratio is ignored. If 1334x768 was kept at ratio 2, then 2001x1152 at ratio 3 clears
    // every role's size.
    if (state.oldPixelRatio != SystemInfos::GetDevicePixelRatio() && cached != size) {
        state.oldPixelRatio = SystemInfos::GetDevicePixelRatio();
        state.pixelSizes = {};
    }
    // `cached` still refers to its slot, which a reset has just zeroed. The axes are filled
    // separately, so one that measured zero is tried again next time.
    if (cached.x == 0) cached.x = size.x;
    if (cached.y == 0) cached.y = size.y;
    return cached;
}

float GetRenderScale(const BasePipelineContext& pipelineContext) {
    // A script's scale beats the settings, but for the main camera alone. Cameras that are neither
    // UI nor edit mode share the main camera's resolution.
    if (pipelineContext.isMainCamera && state.mainCameraScale) return *state.mainCameraScale;
    const RtDimensionSize resolution = pipelineContext.isUIcamera ? pipelineContext.GetUseUICameraResolution()
                                       : pipelineContext.isEditModeCamera
                                           ? RtDimensionSize::Full
                                           : pipelineContext.GetUseMainCameraResolution();
    return static_cast<float>(resolution) * kPercent;
}

/// Scripts choose the scale, so it may be anything.
int ScaleDown(int pixels, float scale) {
    const auto whole = static_cast<float>(pixels);
    // The result stays between 1 and the full size: 1334 at 0.5 gives 667, at 2 it stays 1334, and
    // at 0 or below it becomes 1.
    return std::max(ToInt32(std::min(whole, scale * whole)), 1);
}

/// A window resized before any UI camera renders leaves the UI at the size it first had.
Vector2Int FixUiCameraSize() {
    if (!state.uiCameraSize) state.uiCameraSize = host::Window::GetSize();
    return *state.uiCameraSize;
}

}  // namespace

// A null or dead camera counts as untagged, and so does any tag but these three.
CameraTag Cameras::GetCameraTag(const host::Camera* camera) {
    const std::string_view tag = IsAlive(camera) ? camera->GetTag() : "";
    if (tag == "MainCamera") return CameraTag::MainCamera;
    if (tag == "UICamera") return CameraTag::UICamera;
    return tag == "UISceneCamera" ? CameraTag::UISceneCamera : CameraTag::Untagged;
}

host::Camera* Cameras::GetCameraInTag(CameraTag cameraTag) {
    const std::span<host::Camera* const> allCameras = host::Camera::GetAllCameras();
    const auto found = std::ranges::find(allCameras, cameraTag, GetCameraTag);
    return found != allCameras.end() ? *found : nullptr;
}

void Cameras::SetCameras(CameraList cameras) {
    // Called for its side effect: it fixes the fallback UI size at the first frame, before any
    // camera is current.
    FixUiCameraSize();
    // Cleared so that the two enable checks speak for this frame only.
    state.mainCamera = state.uiSceneCamera = nullptr;
    state.cameraSize = kDefaultSize;
    state.activeCameraCount = static_cast<int>(cameras.size());
    int mainCameraCount = 0;
    for (const Ref<host::Camera>& camera : cameras) {
        switch (GetCameraTag(camera.Get())) {
            case CameraTag::MainCamera:
                // With several main cameras the last in the list wins, which is the one with the
                // greatest depth.
                state.mainCamera = camera;
                ++mainCameraCount;
                break;
            case CameraTag::UICamera: state.uiCamera = camera; break;
            case CameraTag::UISceneCamera: state.uiSceneCamera = camera; break;
            default: break;
        }
    }
    if (mainCameraCount > 1) Log::Info("[Camers] SetCameras, 管线不支持多个MainCamera");
}

// Reads the context's camera, tag and role flags, so `SetCamera` must come first.
void Cameras::SetCurrentCamera(const BasePipelineContext& pipelineContext) {
    const float scale = GetRenderScale(pipelineContext);
    state.cameraPixelSize = MeasureCamera(pipelineContext);
    state.cameraSize = {ScaleDown(state.cameraPixelSize.x, scale), ScaleDown(state.cameraPixelSize.y, scale)};
    state.cameraPosition = pipelineContext.camera->GetTransform()->GetPosition();
    // The next camera overwrites the shared fields, so the main camera's values are copied. When a
    // UI camera follows, `GetCameraSize` changes and `GetMainCameraSize` does not.
    if (pipelineContext.isMainCamera) {
        state.mainCameraPixelSize = state.cameraPixelSize;
        state.mainCameraSize = state.cameraSize;
        state.mainCameraPosition = state.cameraPosition;
        state.mainCameraFOV = pipelineContext.camera->GetFieldOfView();
    }
    if (pipelineContext.isUIcamera) state.uiCameraSize = state.cameraSize;
}

int Cameras::GetActiveCameraCount() {
    return state.activeCameraCount;
}

host::Camera* Cameras::GetMainCamera() {
    return state.mainCamera ? state.mainCamera.Get() : host::Camera::GetMain();
}

host::Camera* Cameras::GetUiCamera() {
    return state.uiCamera ? state.uiCamera.Get() : GetCameraInTag(CameraTag::UICamera);
}

bool Cameras::IsMainCameraEnable() {
    return state.mainCamera != nullptr;
}

bool Cameras::IsUISceneCameraEnable() {
    return state.uiSceneCamera != nullptr;
}

Vector2Int Cameras::GetCameraSize() {
    return state.cameraSize;
}

Vector2Int Cameras::GetCameraPixelSize() {
    return state.cameraPixelSize;
}

Vector3 Cameras::GetCameraCullingPosition() {
    return state.cameraPosition;
}

Vector2Int Cameras::GetMainCameraSize() {
    return state.mainCameraSize;
}

Vector2Int Cameras::GetMainCameraPixelSize() {
    return state.mainCameraPixelSize;
}

Vector2Int Cameras::GetUiCameraSize() {
    return FixUiCameraSize();
}

Vector3 Cameras::GetMainCameraPosition() {
    return state.mainCameraPosition;
}

float Cameras::GetMainCameraFOV() {
    return state.mainCameraFOV;
}

void Cameras::SetMainCameraIsUseHdr(bool isHdr) {
    state.isMainCameraUseHdr = isHdr;
}

void Cameras::SetMainCameraScale(float scale) {
    state.mainCameraScale = scale;
}

float Cameras::GetMainCameraScale() {
    // Reports only what a script has set: it gives 1 even if the settings render the main camera
    // at a lower resolution.
    return state.mainCameraScale.value_or(1);
}

bool Cameras::GetCameraIsUseHdr(const BasePipelineContext& pipelineContext) {
    // A camera that needs HDR gets it even if a script has turned it off for the main camera.
    if (HasAny(pipelineContext.curCameraAtrributeFlag, AttributeFlag::HDR)) return true;
    if (pipelineContext.isMainCamera && state.isMainCameraUseHdr) return *state.isMainCameraUseHdr;
    return pipelineContext.GetIsUseHdr();
}

void Cameras::SetCameraRenderTarget(host::Camera* camera, RRenderTexture* rt) {
    if (!IsAlive(camera)) return;
    // Drops this camera's old entry, and at the same time entries whose camera reference has
    // become empty.
    std::erase_if(state.ownTargets, [&](const auto& entry) { return !entry.first || entry.first == camera; });
    if (!IsAlive(rt)) return;
    // The host fits the projection to the target, but only the batch pipeline is to draw there.
    camera->SetTargetTexture(rt->GetHostRenderTexture());
    // The projection must be read while the target is bound; after the next line the camera no
    // longer fits it to the texture.
    state.ownTargets[camera] = {rt, camera->GetProjectionMatrix()};
    camera->SetTargetTexture(nullptr);
}

RRenderTexture* Cameras::TryGetCameraRenderTarget(host::Camera* camera) {
    const auto found = state.ownTargets.find(camera);
    if (found == state.ownTargets.end()) return nullptr;
    RRenderTexture* texture = found->second.texture.Get();
    // With the entry gone, `GetCameraProjectionMatrix` goes back to the camera's present
    // projection.
    if (!texture) state.ownTargets.erase(found);
    return texture;
}

Matrix4x4 Cameras::GetCameraProjectionMatrix(host::Camera& camera) {
    const auto found = state.ownTargets.find(&camera);
    return found != state.ownTargets.end() ? found->second.projection : camera.GetProjectionMatrix();
}

const FrustumPlanes& Cameras::GetFrustumPlanes(BasePipelineContext& pipelineContext) {
    // The flag lives in the context and `OnCameraRenderBegin` clears it, so each camera gets fresh
    // planes. The storage is shared: a caller that needs them beyond this camera must copy them.
    if (!HasAny(pipelineContext.calcedFlag, CameraCalcedFlag::FrustumPlanes)) {
        CameraUtility::GetFrustumPlanes(*pipelineContext.camera, state.frustumPlanes);
        pipelineContext.calcedFlag |= CameraCalcedFlag::FrustumPlanes;
    }
    return state.frustumPlanes;
}

void CameraUtility::GetFrustumPlanes(const host::Camera& camera, std::span<Vector4> frustumPlanes) {
    const Frustum frustum = camera.GetFrustum();
    if (frustumPlanes.size() != frustum.size())
        return Log::Error("[CameraUtility] GetFrustumPlanes, frustumPlanes参数不对，长度必须为6");
    // The distance goes into w, as the culling tests expect. Normal (0, 1, 0) with distance 3 puts
    // a point at height -2 inside, since -2 + 3 = 1.
    std::ranges::transform(frustum, frustumPlanes.begin(),
                           [](const Plane& plane) { return Vector4(plane.normal, plane.distance); });
}

Matrix4x4 CameraUtility::GetGpuPMatrix(const Matrix4x4& projectionMatrix, bool renderIntoTexture) {
    return host::Graphics::GetGpuProjectionMatrix(projectionMatrix, renderIntoTexture);
}

}  // namespace skiff
