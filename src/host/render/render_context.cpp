/*
 * Runs the frame: it makes the pipeline from the active asset when needed, hands it the cameras
 * and a `RenderContext`, then draws the overlay and presents. The pipeline calls back into the
 * context to set up each camera, draw and submit. All of it shares one `State`, in which the
 * pipeline lives only as long as its asset stays active.
 */
#include "host/render/render_context.h"

#include <algorithm>

#include "host/base/log.h"
#include "host/gfx/graphics.h"
#include "host/loop/loop.h"

namespace skiff::host {
namespace {

struct State {
    bool isStarted = false;
    Ref<RenderPipelineAsset> asset;
    Ref<RenderPipeline> pipeline;
    std::vector<Ref<Camera>> cameras;
    Ref<Mesh> skyCube;
    Event<Camera&> onBeginCamera;
    Event<Camera&> onEndCamera;
};
State state;

// The names are looked up once, so that setting up a camera needs no lookups.
struct Ids {
    PropertyId cameraPosition = PropertyToId("_WorldSpaceCameraPos");
    PropertyId screenParams = PropertyToId("_ScreenParams");
    PropertyId projectionParams = PropertyToId("_ProjectionParams");
    PropertyId depthParams = PropertyToId("_ZBufferParams");
    PropertyId orthoParams = PropertyToId("_OrthoParams");
    PropertyId inverseProjection = PropertyToId("_CameraInvProjection");
};
const Ids ids;

/// Its faces look inwards.
Ref<Mesh> MakeSkyCube() {
    // The bits of a corner's index give its signs, x lowest: 5 is 101 in binary, so x and z are 1
    // and y is -1.
    const Vector3 corners[] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
    const int indices[] = {4, 6, 5, 5, 6, 7, 1, 3, 0, 0, 3, 2, 0, 2, 4, 4, 2, 6,
                           5, 7, 1, 1, 7, 3, 6, 2, 7, 7, 2, 3, 0, 4, 1, 1, 4, 5};
    const Ref<Mesh> cube = MakeRef<Mesh>();
    cube->SetVertices(corners);
    cube->SetIndices(indices);
    return cube;
}

/// Cameras of equal depth keep their order.
void GatherCameras() {
    for (Camera* camera : Camera::GetAllCameras()) {
        // Inserting after the last equal depth keeps the list sorted at every step: a second
        // camera of depth 0 goes between depths 0 and 1. The list must be empty at the start.
        state.cameras.emplace(std::ranges::upper_bound(state.cameras, camera->GetDepth(), {},
                                                       [](const Ref<Camera>& other) { return other->GetDepth(); }),
                              camera);
    }
}

}  // namespace

void RenderContext::SetupCameraProperties(const Camera& camera) {
    const Rect pixels = camera.GetPixelRect();
    // This comes first because the next call binds whatever the camera target now is.
    Graphics::SetCameraTarget(camera.GetTargetTexture(), pixels);
    Graphics::SetRenderTarget(RenderTargetId::CameraTarget());
    Graphics::SetViewProjectionMatrices(camera.GetWorldToCameraMatrix(), camera.GetProjectionMatrix());

    const float nearPlane = camera.GetNearClipPlane(), farPlane = camera.GetFarClipPlane(),
                ratio = farPlane / nearPlane;
    const float halfHeight = camera.GetOrthographicSize();
    ShaderGlobals& globals = ShaderGlobals::Get();
    globals.SetVector(ids.cameraPosition, Vector4(camera.GetCameraToWorldMatrix().GetPosition()));
    globals.SetVector(ids.screenParams, {pixels.width, pixels.height, 1 + 1 / pixels.width, 1 + 1 / pixels.height});
    globals.SetVector(ids.projectionParams, {1, nearPlane, farPlane, 1 / farPlane});
    // The distance of a depth sample d is 1 / (z * d + w), and 1 / (x * d + y) as a share of the far plane.
    globals.SetVector(ids.depthParams, {1 - ratio, ratio, (1 - ratio) / farPlane, ratio / farPlane});
    globals.SetVector(ids.orthoParams,
                      {halfHeight * camera.GetAspect(), halfHeight, 0, camera.GetOrthographic() ? 1.0f : 0.0f});
    globals.SetMatrix(ids.inverseProjection, camera.GetProjectionMatrix().Inverse());
}

void RenderContext::DrawSkybox() {
    Material* material = SceneLighting::Get().skybox.Get();
    if (!material) return;
    // Made on first use and kept for later frames.
    if (!state.skyCube) state.skyCube = MakeSkyCube();
    Graphics::DrawMesh(*state.skyCube, Matrix4x4::Identity(), *material, 0, 0);
}

void RenderContext::ExecuteCommandBuffer(const CommandBuffer& commands) {
    Graphics::ExecuteCommandBuffer(commands);
}

void RenderContext::Submit() {
    Graphics::ReleaseAllTemporaryRTs();
}

Event<Camera&>& RenderPipeline::OnBeginCamera() {
    return state.onBeginCamera;
}

Event<Camera&>& RenderPipeline::OnEndCamera() {
    return state.onEndCamera;
}

void Rendering::Start() {
    // The exchange lets repeated calls through without joining the loop twice.
    if (!std::exchange(state.isStarted, true)) Loop::On(FramePhase::Render).Add<&Rendering::RenderFrame>();
}

RenderPipelineAsset* Rendering::GetPipelineAsset() {
    return state.asset.Get();
}

void Rendering::SetPipelineAsset(RenderPipelineAsset* asset) {
    Start();
    // Compares with the asset as it was set, even if destroyed since. Otherwise clearing a
    // destroyed asset would look like no change, and its pipeline would live on.
    if (state.asset.GetEvenIfDestroyed() == asset) return;
    state.asset = asset;
    // The slot is emptied before the destruction, so code that runs during it finds no current
    // pipeline.
    if (const Ref<RenderPipeline> previous = std::exchange(state.pipeline, nullptr)) previous->Destroy();
}

RenderPipeline* Rendering::GetCurrentPipeline() {
    return state.pipeline.Get();
}

void Rendering::RenderFrame() {
    // The asset can be destroyed without `SetPipelineAsset` being called; this drops the pipeline
    // it left behind.
    if (!state.asset && state.pipeline) SetPipelineAsset(nullptr);
    // If the asset returns null, the frame is black and the next one asks again.
    if (state.asset && !state.pipeline) state.pipeline = state.asset->CreatePipeline();

    Graphics::SetRenderTarget({});
    // This reference keeps the pipeline object in memory even if its own `Render` switches the
    // asset and empties the slot.
    if (const Ref<RenderPipeline> pipeline = state.pipeline) {
        GatherCameras();
        RenderContext context;
        RunGuarded([&] { pipeline->Render(context, state.cameras); });
        // Lets go of the cameras and leaves the list empty, as the next `GatherCameras` needs it.
        state.cameras.clear();
    } else {
        Graphics::Clear(true, true, Color::Black());
    }
    // The pipeline may have left another target bound, so it is reset before the overlay draws.
    Graphics::SetRenderTarget({});
    Loop::On(FramePhase::Overlay).InvokeGuarded();
    Graphics::Present();
}

}  // namespace skiff::host
