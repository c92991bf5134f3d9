/*
 * Keeps one CPU table of four-float rows that the batch shaders read as globals, and copies it to
 * a GPU buffer for each camera. The `Set` calls change only the table; `UpdateBuffer` uploads it
 * and binds the buffer that took it. Once a frame `OnMonitorRender` restarts the buffer count and
 * refreshes the fog if it is marked dirty, then each camera writes its matrices and uploads. The
 * screen, rotation and culling rows come from `RBatchShaderConstants`, so they must be written
 * before a camera's upload to be part of it.
 */
#include "render/batch/global_buffers.h"

#include <vector>

#include "core/scheduling/frame_time.h"
#include "host/gfx/graphics.h"
#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/scene/transform.h"
#include "render/batch/bind_context.h"
#include "render/batch/buffer.h"
#include "render/batch/command_buffer.h"
#include "render/batch/shaders.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/forward/shader_constants.h"
#include "ui/canvas/render_manager.h"

namespace skiff {
namespace {

using host::PropertyToId;

struct State {
    bool isRenderSettingsDirty = true;
    /// Empty while the batch renderer is not running. A storage block may be read by fragments that the driver
    /// shades only after later commands have run, so in that form every upload of a frame after the first goes to a
    /// buffer of its own, which nothing writes again before the next frame. The other forms use only the first.
    std::vector<std::unique_ptr<RBatchBuffer>> globalBuffers;
    int uploadsThisFrame = 0;
    // Rows keep their values between uploads, so what is set once serves every later camera until
    // it is overwritten or `Release` zeroes it.
    std::array<Vector4, RBatchCore::bufferFloat4Count> globalBufferData{};
};
State state;

/// The buffer for the next upload of this frame.
RBatchBuffer& TakeGlobalBuffer() {
    const bool isOwnEach = RBatchCore::batchBufferType == BatchBufferType::StructBuffer;
    const std::size_t index = isOwnEach ? static_cast<std::size_t>(state.uploadsThisFrame++) : 0;
    // The index grows by one a call, so it is at most one past the end. With three uploads a
    // frame, the first frame adds buffers 1 and 2 to the one from `Initialize`, and the next frame
    // reuses all three.
    if (index == state.globalBuffers.size())
        state.globalBuffers.push_back(RBatchBuffers::CreateBuffer(RBatchCore::globalBufferID));
    return *state.globalBuffers[index];
}

}  // namespace

std::span<const RBatchGlobalBuffers::Property> RBatchGlobalBuffers::GetProperties() {
    // A place in this list is not a row number, since an entry marked `true` is a matrix and fills
    // four rows.
    static const Property properties[] = {
        {PropertyToId("custom_LightData")},
        {PropertyToId("_MainLightColor")},
        {PropertyToId("_MainLightDirection")},
        {PropertyToId("custom_FogParams")},
        {PropertyToId("custom_FogColor")},
        {PropertyToId("custom_Lightmap_HDR")},
        {PropertyToId("_FogHightColor")},
        {PropertyToId("_HightFogParam1")},
        {PropertyToId("_HightFogParam2")},
        {PropertyToId("_GlossyEnvironmentColor")},
        {PropertyToId("custom_SpecCube0_HDR")},
        {PropertyToId("_CharAmibentColor")},
        {PropertyToId("_CharReflectColor")},
        {PropertyToId("_CharParams0")},
        {PropertyToId("custom_CanvasInvScale")},
        {PropertyToId("custom_MatrixVP"), true},
        {PropertyToId("_WorldSpaceCameraPos")},
        {PropertyToId("custom_Time")},
        {PropertyToId("custom_ProjectionParams")},
        {PropertyToId("_SceneCullingParam")},
        {PropertyToId("custom_ScreenParams")},
        {PropertyToId("_CameraRotation"), true},
        {PropertyToId("_Time2")},
        {PropertyToId("custom_MatrixV"), true},
        {PropertyToId("custom_MatrixP"), true},
        {PropertyToId("custom_projector_MatrixVP"), true},
        {PropertyToId("weatherSkyMainTex_ST")},
        {PropertyToId("weatherSkyTopColor")},
        {PropertyToId("weatherSkyMidColor")},
        {PropertyToId("weatherSkyBodColor")},
        {PropertyToId("weatherSkyTopParam")},
    };
    return properties;
}

void RBatchGlobalBuffers::Initialize() {
    state.isRenderSettingsDirty = true;
    state.globalBuffers.clear();
    state.uploadsThisFrame = 0;
    // This first buffer also marks the renderer as running: the frame, camera and upload calls
    // return early while the list is empty.
    state.globalBuffers.push_back(RBatchBuffers::CreateBuffer(RBatchCore::globalBufferID));
    // The factors and exponents that decode a lightmap and a reflection cube.
    Set(LightmapHDR, Vector4(5, 1, 0, 0));
    Set(SpecCube0HDR, Vector4(1, 1, 0, 0));
}

void RBatchGlobalBuffers::Release() {
    state.globalBuffers.clear();
    state.globalBufferData.fill({});
}

Vector4 RBatchGlobalBuffers::GetRow(int index) {
    // Reads the CPU table, which may be newer than the last upload. `at` throws for an index out
    // of range.
    return state.globalBufferData.at(index);
}

void RBatchGlobalBuffers::Set(PropertyIndex index, const Vector4& value) {
    state.globalBufferData[index] = value;
}

void RBatchGlobalBuffers::Set(PropertyIndex index, const Matrix4x4& value) {
    // The columns of the transpose are the matrix's rows, so rows `index` to `index + 3` each hold
    // one matrix row, with the translation in the w of the first three.
    std::ranges::copy(value.Transpose().columns, state.globalBufferData.begin() + index);
}

void RBatchGlobalBuffers::SetRenderSettingsDirty() {
    state.isRenderSettingsDirty = true;
}

void RBatchGlobalBuffers::OnMonitorRender() {
    state.uploadsThisFrame = 0;
    // The emptiness test comes first, so a dirty mark made while nothing is running is not used up
    // and still takes effect after a start.
    if (state.globalBuffers.empty() || !std::exchange(state.isRenderSettingsDirty, false)) return;
    const host::FogSettings& fog = host::SceneLighting::Get().GetFog();
    Set(FogParams, fog.GetShaderParams());
    Set(FogColor, RBatchShaders::ToActiveColorSpace(fog.color));
}

void RBatchGlobalBuffers::OnCameraRenderBegin(BasePipelineContext& context) {
    if (state.globalBuffers.empty()) return;
    host::Camera& camera = *context.camera;
    const bool isIntermediate = HasAny(context.camerasAttributeFlag, AttributeFlag::Intermediate);
    const bool isIntoTexture = isIntermediate || context.isEditModeCamera || camera.GetTargetTexture();
    const Matrix4x4 view = camera.GetWorldToCameraMatrix();
    const Matrix4x4 projection =
        CameraUtility::GetGpuPMatrix(Cameras::GetCameraProjectionMatrix(camera), isIntoTexture);
    Set(MatrixV, view);
    Set(MatrixP, projection);
    Set(MatrixVP, projection * view);

    // Narrower than `isIntoTexture`: a camera that merely has a target texture of its own keeps 1
    // here.
    const float flip = isIntermediate && host::Graphics::GetCaps().uvStartsAtTop ? -1 : 1;
    const float farPlane = camera.GetFarClipPlane();
    // For a far plane of 1000, w is 1.001.
    Set(ProjectionParams, Vector4(flip, camera.GetNearClipPlane(), farPlane, 1 + 1 / farPlane));
    Set(WorldSpaceCameraPos, Vector4(camera.GetTransform()->GetPosition(), 0));
    // Comes last so that the rows set above are in this upload. The temporary scope lives until
    // the end of the statement, so its command buffer outlasts the call.
    UpdateBuffer(*RBatchCommandScope(context, "DynamicBuffer"));
}

void RBatchGlobalBuffers::UpdateBuffer(RBatchCommandBuffer& cmd) {
    if (state.globalBuffers.empty()) return;
    RBatchBuffer& buffer = TakeGlobalBuffer();
    RBatchBuffers::UpdateData(buffer, state.globalBufferData, 0, Max);
    // Bound anew after each upload, because the buffer may differ from the last one.
    RBatchBindContext::BindGlobalBuffer(cmd, buffer, 0, RBatchCore::bufferFloat4Count);
}

void RBatchShaderConstants::OnMonitorRender() {
    // The frame time, the clock that GPU-skinned states start on while the batch pipeline draws.
    const Vector4 time = ShaderConstants::GetTimeVector(SRPTime::GetFrameTime());
    RBatchGlobalBuffers::SetGlossyEnvironmentColor(ShaderConstants::GetGlossyEnvironmentColor().ToVector4());
    RBatchGlobalBuffers::SetTime(time);
    RBatchGlobalBuffers::SetTime2(time);
}

void RBatchShaderConstants::OnCameraRenderBegin(const BasePipelineContext& context) {
    const Vector2 size = context.camera->GetPixelRect().GetSize();
    // For 1920 by 1080, z is about 1.00052 and w about 1.00093.
    RBatchGlobalBuffers::SetScreenParams({size.x, size.y, 1 + 1 / size.x, 1 + 1 / size.y});
    RBatchGlobalBuffers::SetCameraRotations(Matrix4x4::Rotate(context.camera->GetTransform()->GetRotation()));
    RBatchGlobalBuffers::SetSceneCullingParma(GetSceneCullingParam());
    // Other cameras leave this row alone, so they upload the value of the last UI camera.
    if (context.isUIcamera)
        RBatchGlobalBuffers::SetCanvasInScale(static_cast<float>(RGUIRenderManager::GetCanvasInvScale()));
}

}  // namespace skiff
