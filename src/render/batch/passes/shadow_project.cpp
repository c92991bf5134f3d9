/*
 * Casts shadows along a projector's beam in two steps. The caster step draws the camera's casters
 * from the projector into a one-channel texture and publishes it as a global; the receiver step
 * then draws the registered receivers' meshes once more with the projector's material. Both work
 * on one file-wide state: two beams, picked by the kind of camera, and a single registry of
 * receivers. The receivers' matrices are uploaded lazily, when a dirty flag says that the registry
 * has changed. For a camera the caster step has to come first, since it fills the texture that the
 * receiver step relies on.
 */
#include "render/batch/passes/shadow_project.h"

#include "core/logs.h"
#include "host/base/log.h"
#include "host/base/ordered_map.h"
#include "host/render/camera.h"
#include "host/scene/transform.h"
#include "render/batch/batch_render_target.h"
#include "render/batch/batch_textures.h"
#include "render/batch/bind_context.h"
#include "render/batch/buffer.h"
#include "render/batch/global_buffers.h"
#include "render/batch/passes/draw.h"
#include "render/batch/shaders.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/culling_utility.h"
#include "render/pipeline/render_textures.h"

namespace skiff {
namespace {

constexpr std::string_view kTextureName = "_ProjectionShadowTexture";
constexpr int kStride = RBatchCore::strideFloat4Count;
// Whole records only: with a buffer of 1024 rows and a stride of 4, for example, 256 receivers
// would fit.
constexpr int kMaxReceivers = RBatchCore::bufferFloat4Count / kStride;

const int shadowMaskID = host::PropertyToId("_ShadowMask");
const int shadowTextureID = host::PropertyToId(kTextureName);

struct ReceiveDrawItem {
    // Read once, when the receiver is added; a later change of layer is not seen until it is
    // removed and added again.
    int layer = 0;
    /// None for a receiver that the buffer had no room for.
    std::optional<int> batchBufferOffset;
    // Filled by the first successful query and then kept for as long as the receiver is
    // registered.
    std::optional<Bounds> bounds;
};

/// What one projector casts with.
struct Beam {
    bool isEnabled = false;
    // Borrowed, not owned: it has to be replaced or set to null before the projector is destroyed.
    const IShadowProjector* projector = nullptr;
    // Looked up in the `shadowReceive` material but used to draw with the projector's own, so the
    // two must number their passes alike.
    int shaderPassIndex = -1;
    RtDimensionSize rtDimensionSize = RtDimensionSize::Full;
    RBatchMaterial batchMaterial;
    Ref<RRenderTexture> shadowRt;
    /// The projector's view-projection of the last caster step.
    Matrix4x4 projectionMatrix;
};

struct State {
    bool isInitialize = false;
    Beam scene;
    Beam ui;
    // Keyed by address, so the same receiver cannot be in it twice. Its order of iteration decides
    // who gets a record when there are too many.
    OrderedMap<const IShadowReceiver*, ReceiveDrawItem> receiveDrawDic;
    bool isBatchBufferDirty = true;
    std::unique_ptr<RBatchBuffer> batchBuffer;
};
State state;

Beam& BeamOf(bool isInUI) {
    return isInUI ? state.ui : state.scene;
}

/// The beam that this camera draws, if any.
Beam* TryGetBeam(const RBatchPipelineContext& context) {
    // The scene is asked first, so a camera that counted as both would draw the scene's beam.
    if (context.IsSceneCamera()) return &state.scene;
    return context.isUIcamera ? &state.ui : nullptr;
}

void CreateShadowTexture(const RBatchPipelineContext& context, Beam& beam) {
    RenderTextures::Descriptor descriptor = RenderTextures::GetColorRtDescriptor(context, beam.rtDimensionSize, false);
    descriptor.colorFormat = host::RenderTextureFormat::R8;
    beam.shadowRt = RenderTextures::GetTemporary(descriptor);
    beam.shadowRt->SetName(kTextureName);
}

/// A receiver's record holds nothing but its local-to-world matrix.
void UpdateBuffers() {
    // The flag is cleared as it is read, so a frame without changes costs this one test. Matrices
    // are read nowhere else for the records, so a receiver that moved would keep its old one until
    // the registry changes.
    if (!std::exchange(state.isBatchBufferDirty, false)) return;
    if (!state.batchBuffer) state.batchBuffer = RBatchBuffers::CreateBuffer(RBatchCore::batchBufferID);
    const std::span<Vector4> rows = RBatchShaders::tempBufferData.AsSpan();
    int length = 0;
    for (auto& [node, item] : state.receiveDrawDic) {
        // An offset from the last layout may now belong to another receiver, so each is dropped
        // before a new one is given.
        item.batchBufferOffset.reset();
        // Going on, rather than leaving the loop, lets the receivers past the limit lose their old
        // offsets too.
        if (length == kMaxReceivers * kStride) continue;
        // The columns of the transposed matrix are the rows of the original, so the record holds
        // the matrix row by row.
        std::ranges::copy(node->GetLocalToWorldMatrix().Transpose().columns, rows.begin() + length);
        // The old length becomes this record's offset: with a stride of 4 the receivers get 0, 4,
        // 8 and so on.
        item.batchBufferOffset = std::exchange(length, length + kStride);
    }
    // The receivers' rows are the pass's own: they stay out of the count of the frame's uploads.
    if (length > 0) state.batchBuffer->UpdateData(rows, 0, length);
    if (std::ssize(state.receiveDrawDic) > kMaxReceivers) {
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[RBatchShaderProjectPass] only the first {0} receivers get shadows", kMaxReceivers));
    }
}

bool IsInView(RBatchPipelineContext& context, const IShadowReceiver& node, ReceiveDrawItem& item) {
    // The cheap tests go first, so that bounds are asked only of an active receiver on a layer the
    // camera sees. Layer 3, for instance, is bit 8 of the mask.
    if ((context.camera->GetCullingMask() & ShiftLeft(1, item.layer)) == 0 || !node.IsActive()) return false;
    // While the bounds are unknown the receiver is not drawn, and they are asked for again the
    // next time.
    if (!item.bounds) item.bounds = node.TryGetBounds();
    return item.bounds && CPUCullingUtility::TestPlanesAABB(Cameras::GetFrustumPlanes(context), item.bounds->center,
                                                            item.bounds->extents);
}

}  // namespace

void RBatchShadowProjectPass::Initialize() {
    state.isInitialize = true;
}

void RBatchShadowProjectPass::OnGameStop() {
    // The handles are needed for the release, so this comes before the state is replaced.
    for (Beam* beam : {&state.scene, &state.ui}) {
        RenderTextures::Release(beam->shadowRt);
        beam->batchMaterial.Clear();
    }
    const bool isSceneEnabled = state.scene.isEnabled, isUIEnabled = state.ui.isEnabled;
    // This also empties the registry and drops both projectors, so they must be given again after
    // a stop.
    state = {};
    state.scene.isEnabled = isSceneEnabled;
    state.ui.isEnabled = isUIEnabled;
}

void RBatchShadowProjectPass::SetIsEnabled(bool value, bool isInUI) {
    BeamOf(isInUI).isEnabled = value;
}

void RBatchShadowProjectPass::SetProjector(const IShadowProjector* projector, const RMaterial* shadowReceive,
                                           RtDimensionSize size, bool isInUI) {
    Beam& beam = BeamOf(isInUI);
    beam.projector = projector;
    beam.rtDimensionSize = size;
    beam.shaderPassIndex =
        IsAlive(shadowReceive) ? RBatchMaterials::GetPassNameIndex(*shadowReceive, PassNameId::RBatch_Forward) : -1;
    beam.batchMaterial.SetMaterial(projector ? projector->GetMaterial() : nullptr, nullptr, false);
}

void RBatchShadowProjectPass::AddSceneReceiveNode(const IShadowReceiver& node) {
    // Asked before the insertion below, which would create the entry. A duplicate is logged and
    // the first entry stays as it was.
    if (state.receiveDrawDic.contains(&node)) {
        return Log::Error("[RBatchShaderProjectPass] AddSceneReceiveNode, BigBug!!! 重复添加, 可能未正确移除: {0}",
                          node.GetName());
    }
    state.receiveDrawDic[&node].layer = node.GetLayer();
    state.isBatchBufferDirty = true;
}

void RBatchShadowProjectPass::RemoveSceneReceiveNode(const IShadowReceiver& node) {
    // This may make room for one that had none.
    if (std::ssize(state.receiveDrawDic) > kMaxReceivers) state.isBatchBufferDirty = true;
    // The other receivers keep their offsets, so a removal within the limit needs no upload; the
    // freed record is reused at the next rebuild.
    state.receiveDrawDic.erase(&node);
}

bool RBatchShadowProjectPass::IsCanDraw(const RBatchPipelineContext& context) {
    const Beam* beam = TryGetBeam(context);
    // Both drawing steps use the beam and its projector without further checks once this has
    // passed.
    return state.isInitialize && beam && beam->isEnabled && beam->projector;
}

void RBatchShadowProjectPass::DrawCasterShadow(RBatchPipelineContext& context) {
    if (!IsCanDraw(context)) return;
    Beam& beam = *TryGetBeam(context);
    if (!beam.shadowRt) CreateShadowTexture(context, beam);
    const host::Transform& pose = beam.projector->GetProjectorTransform();
    beam.projectionMatrix = CameraUtility::GetGpuPMatrix(beam.projector->GetProjectionMatrix(), true) *
                            Matrix4x4::View(pose.GetPosition(), pose.GetRotation());
    RBatchGlobalBuffers::SeProjectorMatrixVPRow0(beam.projectionMatrix);

    // The clear wipes the last frame's shadows even if no caster is drawn now.
    RBatchRenderTarget::PushColorRt(context, beam.shadowRt.Get(), RenderBufferAction::ColorOnlyStoreClearColor(),
                                    RenderBufferAction::DepthMemoryless());
    {
        const RBatchCommandScope cmd(context, "ShadowProjectPass (Caster)");
        // The camera has sent the global rows already, with the last frame's projector in them.
        RBatchGlobalBuffers::UpdateBuffer(*cmd);
        RBatchDrawPass::DrawRenderers(*cmd, RBatchDrawPass::DrawRangeType::All, PassNameId::RBatch_ShadowProjection,
                                      RenderingLayerMask::ShadowCaster, RBatchDrawPass::DrawFlag::LOD2);
        cmd->SetGlobalTexture(shadowTextureID, beam.shadowRt.Get());
    }
    RBatchRenderTarget::Pop(context);
}

void RBatchShadowProjectPass::DrawReceiveShadow(RBatchPipelineContext& context) {
    RBatchMaterial& material = state.scene.batchMaterial;
    // UI cameras are turned away here, which is why the scene's material can be taken above
    // without asking for the camera's beam.
    if (!context.IsSceneCamera() || !IsCanDraw(context) || !material.material) return;
    UpdateBuffers();
    // Has to come before the mask is looked up, as it brings the material's batch textures up to
    // date.
    RBatchTextures::UpdateSharedMaterialBatchTextures(material);
    const RTexture2D* mask =
        material.materialBatchTextures ? material.materialBatchTextures->GetTexture(shadowMaskID) : nullptr;
    // With records the matrix comes from the bound buffer, and the draw below passes a default
    // one; without them the draw carries the receiver's own matrix.
    const bool hasRecords = RBatchCore::batchBufferType != BatchBufferType::NoneBuffer;

    const RBatchCommandScope cmd(context, "ShadowProjectPass (Receive)");
    for (auto& [node, item] : state.receiveDrawDic) {
        const RMesh* mesh = node->GetMesh();
        if (!item.batchBufferOffset || !IsAlive(mesh) || !IsInView(context, *node, item)) continue;
        RBatchBindContext::BindBatchBuffer(*cmd, *state.batchBuffer, *item.batchBufferOffset, kStride);
        RBatchBindContext::BindMaterialBatchTexture(*cmd, material, state.scene.shaderPassIndex, shadowMaskID);
        RBatchBindContext::SetBufferOffset(*cmd, *item.batchBufferOffset, mask ? mask->textureIndex : 0, 0, 0);
        cmd->DrawMesh(*mesh, hasRecords ? Matrix4x4() : node->GetLocalToWorldMatrix(), *material.material, 0,
                      state.scene.shaderPassIndex);
    }
}

}  // namespace skiff
