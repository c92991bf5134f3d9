#pragma once

#include <array>

#include "host/math/matrix.h"
#include "render/pipeline/base_context.h"

namespace skiff {

class RRenderTexture;

/// Six planes that face inwards, each as its normal and its distance.
using FrustumPlanes = std::array<Vector4, 6>;

/// The cameras of the frame, by role, with the sizes they render at. Both render paths keep it up to date. A restart
/// resets nothing.
class Cameras {
public:
    static CameraTag GetCameraTag(const host::Camera* camera);
    /// The first enabled camera with the role.
    static host::Camera* GetCameraInTag(CameraTag cameraTag);

    /// As a frame begins.
    static void SetCameras(CameraList cameras);
    /// As a camera begins, once the context has been told of it.
    static void SetCurrentCamera(const BasePipelineContext& pipelineContext);
    static int GetActiveCameraCount();

    // The registered camera, or else whichever the host has.
    static host::Camera* GetMainCamera();
    static host::Camera* GetUiCamera();
    // Whether the latest frame had one.
    static bool IsMainCameraEnable();
    static bool IsUISceneCameraEnable();

    /// The size that the current camera renders at: its pixel size, scaled down by its resolution.
    static Vector2Int GetCameraSize();
    static Vector2Int GetCameraPixelSize();
    static Vector3 GetCameraCullingPosition();
    // As they were when that camera was last current.
    static Vector2Int GetMainCameraSize();
    static Vector2Int GetMainCameraPixelSize();
    static Vector2Int GetUiCameraSize();
    static Vector3 GetMainCameraPosition();
    static float GetMainCameraFOV();

    // Once set, these two override the settings for the rest of the run.
    static void SetMainCameraIsUseHdr(bool isHdr);
    static void SetMainCameraScale(float scale);
    static float GetMainCameraScale();
    static bool GetCameraIsUseHdr(const BasePipelineContext& pipelineContext);

    /// Gives a camera a target of its own in the batch pipeline; null takes it away.
    static void SetCameraRenderTarget(host::Camera* camera, RRenderTexture* rt);
    static RRenderTexture* TryGetCameraRenderTarget(host::Camera* camera);
    /// The projection that fitted its own target when that was set, or else the camera's present one.
    static Matrix4x4 GetCameraProjectionMatrix(host::Camera& camera);

    /// Of the current camera; they are worked out once, and last until the next camera asks.
    static const FrustumPlanes& GetFrustumPlanes(BasePipelineContext& pipelineContext);
};

class CameraUtility {
public:
    /// Logs, and leaves them alone, unless there are six.
    static void GetFrustumPlanes(const host::Camera& camera, std::span<Vector4> frustumPlanes);
    static Matrix4x4 GetGpuPMatrix(const Matrix4x4& projectionMatrix, bool renderIntoTexture);
};

}  // namespace skiff
