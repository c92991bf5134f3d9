#include "ui/canvas/batching/batch_renderer.h"

#include <deque>

#include "host/base/log.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/engine_layers.h"
#include "object/node_objects.h"
#include "object/object_engine.h"
#include "render/batch/shaders.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/converter.h"
#include "render/objects/gl/gl_engine.h"
#include "render/objects/gl/uploads.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/property_id.h"
#include "ui/canvas/render_manager.h"

namespace skiff {
namespace {

constexpr host::VertexAttributeDescriptor attributeDesc[] = {
    {host::VertexAttribute::Position, host::VertexFormat::Float32, 4},
    {host::VertexAttribute::Color, host::VertexFormat::Float32, 4},
    {host::VertexAttribute::TexCoord0, host::VertexFormat::Float32, 4}};
/// Large enough that no camera culls a batch, so the bounds need never be worked out.
constexpr Bounds kMeshBounds = Bounds::FromCenterSize({}, {2000, 2000, 2000});
// By how much the mesh's buffers may be too large before they are made anew.
constexpr int kVertexSlack = 256;
constexpr int kIndexSlack = 1024;

/// The whole of a batch's buffer, written or not, as a mesh borrows it.
template <class T>
std::span<uint8_t> MemoryOf(RGUIBatchBuffer<T>& buffer) {
    return {reinterpret_cast<uint8_t*>(buffer.elements.data()), buffer.elements.size() * sizeof(T)};
}

/// Whether the mesh may borrow `memory` in place of `data`, its own copy of the part that `written` bytes of the batch
/// fill. What the batch has not written, no index reaches; the mesh keeps what the device has there.
bool ReadyToLend(ByteSpan data, std::span<uint8_t> memory, std::size_t written) {
    // Within its slack the mesh may have more than the buffer can stand for.
    if (data.size() < std::max<std::size_t>(written, 1) || data.data() == memory.data() || data.size() > memory.size())
        return false;
    std::ranges::copy(data.subspan(written), memory.begin() + static_cast<std::ptrdiff_t>(written));
    return true;
}

struct State {
    Ref<host::GameObject> batchRendererRoot;
    /// First back, first out.
    std::deque<std::unique_ptr<RGUIBatchRenderer>> rendererPool;
    /// What the last batch to use each slot had there, in this pass.
    RGUIBatchLook::Textures lastTextures;
    /// Scratch: a mesh renderer copies what it is given.
    host::PropertyBlock propertyBlock;
};

State state;

/// Added to a sample, it makes an alpha-only texture white.
Vector4 GetTextureSampleAdd(const RGUIBatchLook& look) {
    return look.usingA8Texture ? Vector4(1, 1, 1, 0) : Vector4();
}

const host::PropertyBlock& FillPropertyBlock(const RGUIBatchLook& look) {
    host::PropertyBlock& block = state.propertyBlock;
    block.Clear();
    for (int slot = 0; slot < RGUIBatchLook::kSlotCount; ++slot) {
        if (look.textures[slot])
            block.SetTexture(RGUIPropertyID::UIMainTexs[slot], look.textures[slot]->GetHostTexture());
    }
    block.SetVector(RGUIPropertyID::UITextureSampleAdd, GetTextureSampleAdd(look));
    block.SetVector(RGUIPropertyID::UIClipRect, look.clipRect);
    return block;
}

}  // namespace

bool RGUIBatchLook::operator==(const RGUIBatchLook& other) const {
    return material == other.material && textures == other.textures && usingA8Texture == other.usingA8Texture &&
           useClip == other.useClip && clipRect.Equals(other.clipRect);
}

RGUIBatchRenderer::RGUIBatchRenderer(host::Transform* parent) : mesh(MakeRef<RMesh>()) {
    const RGUINode* node = RGUIGameObjects::CreateMeshRendererNode("r", parent);
    layer = RGameLayers::GetUI();
    node->GetGameObject()->SetLayer(layer);
    meshRenderer = node->GetCom<RGUIMeshRenderer>();
    meshRenderer->SetReceiveShadows(false);
    meshRenderer->SetShadowCastingMode(host::ShadowCastingMode::Off);
    meshRenderer->SetLightProbeUsage(host::LightProbeUsage::Off);
    meshRenderer->batchData.SetUIBatchRenderer(true);
    meshRenderer->batchData.SetLayer(layer);

    mesh->SetBounds(kMeshBounds);
    mesh->MarkDynamic();
    mesh->UploadMeshData(false, MemoryTag::Default);
    node->GetCom<RGUIMeshFilter>()->SetSharedMesh(mesh.Get());
}

RGUIBatchRenderer::~RGUIBatchRenderer() {
    RObject::Destroy(mesh);
}

RGUIMeshRenderer* RGUIBatchRenderer::GetMeshRenderer() const {
    return meshRenderer && mesh && !meshRenderer->CheckRendererIsNull() ? meshRenderer.Get() : nullptr;
}

const RMesh* RGUIBatchRenderer::GetMesh() const {
    return mesh.Get();
}

void RGUIBatchRenderer::SetName(std::string_view name) {
    if (host::GameObject* object = meshRenderer->GetGameObject()) object->SetName(name);
}

// Materials

void RGUIBatchRenderer::SetMaterial(const RGUIBatchLook& look) {
    if (!look.material) return;
    if (RGUICore::IsBatchDrawing()) return SetMaterialInBatchDraw(look);
    if (look.material == RGUICore::defaultRGUIMaterial) {
        meshRenderer->SetSharedMaterial(UseDefaultMaterial(look));
        // A block left from another material that the batch had before would cover the copy's textures and clip.
        meshRenderer->SetPropertyBlock(nullptr);
    } else {
        meshRenderer->SetSharedMaterial(look.useClip ? RGUIRenderManager::GetRenderMaterial(*look.material)
                                                     : look.material.Get());
        // The copy of the default material keeps what its last batch used there, which later batches may take up.
        meshRenderer->SetPropertyBlock(&FillPropertyBlock(look));
    }
}

RMaterial* RGUIBatchRenderer::UseDefaultMaterial(const RGUIBatchLook& look) {
    // The default is replaced once, when the downloaded shaders arrive.
    if (!rguiMaterial || rguiMaterial->GetShader() != look.material->GetShader()) {
        RObject::Destroy(std::exchange(rguiMaterial, RGUIRenderManager::GetRguiCloneMaterial()));
        materialTextures = {};
        lastClipRect.reset();
    }
    useTextures = look.textures;
    for (int slot = 0; slot < RGUIBatchLook::kSlotCount; ++slot) SetSlot(slot, useTextures[slot]);
    if (!lastClipRect || *lastClipRect != look.clipRect) {
        rguiMaterial->SetVector(RGUIPropertyID::UIClipRect, look.clipRect);
        lastClipRect = look.clipRect;
    }
    return rguiMaterial.Get();
}

void RGUIBatchRenderer::SetSlot(int slot, const Ref<RTexture>& texture) {
    if (!texture || texture == materialTextures[slot]) return;
    materialTextures[slot] = texture;
    rguiMaterial->SetTexture(RGUIPropertyID::UIMainTexs[slot], texture.Get());
}

// A slot that this batch leaves unused takes what the batch before had there, which saves binding a texture.
void RGUIBatchRenderer::UpdateTextures() {
    if (!rguiMaterial) return;
    for (int slot = 0; slot < RGUIBatchLook::kSlotCount; ++slot) {
        if (useTextures[slot]) state.lastTextures[slot] = useTextures[slot];
        SetSlot(slot, state.lastTextures[slot]);
    }
}

void RGUIBatchRenderer::ForgetLastTextures() {
    state.lastTextures = {};
}

void RGUIBatchRenderer::SetMaterialInBatchDraw(const RGUIBatchLook& look) {
    if (!rbatchMaterial || rbatchMaterial->GetShader() != look.material->GetShader()) {
        RGUIRenderManager::ReleaseRBatchRenderMaterial(rbatchMaterial);
        rbatchMaterial = RGUIRenderManager::GetRBatchRenderMaterial(*look.material);
    }
    const bool isDefault = look.material == RGUICore::defaultRGUIMaterial;
    if (!isDefault) RBatchShaders::SyncMaterialData(*look.material, *rbatchMaterial);
    for (int slot = 0; slot < RGUIBatchLook::kSlotCount; ++slot) {
        if (look.textures[slot])
            rbatchMaterial->SetTexture(RGUIPropertyID::UIMainTexs[slot], look.textures[slot].Get());
    }
    if (rbatchMaterial->HasVector(RGUIPropertyID::UITextureSampleAdd)) {
        rbatchMaterial->SetVector(RGUIPropertyID::UITextureSampleAdd, GetTextureSampleAdd(look));
    }
    rbatchMaterial->SetVector(RGUIPropertyID::UIClipRect, look.clipRect);
    meshRenderer->SetSharedMaterial(rbatchMaterial.Get());

    RBatchMaterial& batchMaterial = meshRenderer->batchData.batchMaterial;
    if (!isDefault && batchMaterial.materialBatchTextures && look.textures[0])
        batchMaterial.SetTexture(RGUIPropertyID::UIMainTex, dynamic_cast<RTexture2D*>(look.textures[0].Get()));
    bootLook = batchMaterial.GetBatchForwardIndex() < 0 ? std::optional(look) : std::nullopt;
}

// The mesh

void RGUIBatchRenderer::SetMesh(RGUIBatchVertexBuffer& vertexBuffer, int vertexDataStart,
                                RGUIBatchIndexBuffer& indexBuffer, CanvasRendererFlag flag) {
    const int capacity = vertexBuffer.GetCapacity();
    const bool isNewLayout = capacity > mesh->GetVertexCount() || capacity + kVertexSlack < mesh->GetVertexCount();
    host::Mesh* own = mesh->GetHostMesh();
    // Sized anew for vertices that have all just been written, the mesh can read them where they are from the start,
    // and sends them to the device as it is sized.
    const bool isLentAnew = isNewLayout && vertexDataStart == 0 && own && own->IsReadable();
    if (isLentAnew)
        own->SetVertexBufferParams(capacity, attributeDesc, MemoryOf(vertexBuffer));
    else if (isNewLayout)
        mesh->SetVertexBufferParams(capacity, attributeDesc);

    const int indexCount = indexBuffer.count;
    const bool isNewIndexSize = indexCount > lastIndexCount || indexCount + kIndexSlack < lastIndexCount;
    // The indices are all written by now too: sized anew, the mesh reads them where they are and sends them as it is
    // sized, rather than making zeros, sending them and then copying the indices over them.
    const bool isIndexLentAnew = isNewIndexSize && own && own->IsReadable();
    if (isIndexLentAnew)
        own->SetIndexBufferParams(indexCount, host::IndexFormat::UInt16, MemoryOf(indexBuffer));
    else if (isNewIndexSize)
        mesh->SetIndexBufferParams(indexCount, host::IndexFormat::UInt16);
    const bool isIndexDirty = indexCount != lastIndexCount || HasAny(flag | rendererFlag, CanvasRendererFlag::Skeleton);
    if (isLentAnew)
        lastIsUseGLUpload = false;
    else if (vertexDataStart >= 0)
        UploadVertices(vertexBuffer, vertexDataStart, !isIndexDirty && !isNewLayout && RGLEngine::IsUseGL());
    if (isIndexDirty) {
        if (!isIndexLentAnew) mesh->SetIndexBufferData(indexBuffer.GetWritten());
        mesh->SetSubMesh(0, {.indexCount = indexCount}, RMesh::GetTrustedUpdateFlags());
    }
    lastIndexCount = indexCount;
    rendererFlag = flag;
}

void RGUIBatchRenderer::Borrow(RGUIBatchVertexBuffer& vertexBuffer, RGUIBatchIndexBuffer& indexBuffer) {
    host::Mesh* own = mesh ? mesh->GetHostMesh() : nullptr;
    if (!own || !own->IsReadable()) return;
    if (const std::span<uint8_t> memory = MemoryOf(vertexBuffer);
        ReadyToLend(own->GetVertexData(), memory, vertexBuffer.GetWritten().size_bytes()))
        own->BorrowVertexData(memory);
    if (const std::span<uint8_t> memory = MemoryOf(indexBuffer);
        ReadyToLend(own->GetIndexData(), memory, indexBuffer.GetWritten().size_bytes()))
        own->BorrowIndexData(memory);
}

void RGUIBatchRenderer::ReturnVertices() {
    if (host::Mesh* own = mesh ? mesh->GetHostMesh() : nullptr) own->ReturnVertexData();
}

void RGUIBatchRenderer::ReturnIndices() {
    if (host::Mesh* own = mesh ? mesh->GetHostMesh() : nullptr) own->ReturnIndexData();
}

void RGUIBatchRenderer::UploadVertices(const RGUIBatchVertexBuffer& vertexBuffer, int first, bool isGLUpload) {
    // What went straight to GL is missing from the host's copy, unless that is the batch's buffer.
    if (std::exchange(lastIsUseGLUpload, isGLUpload) && !isGLUpload) first = 0;
    const std::span<const RGUIBatchVertex> vertices = vertexBuffer.GetWritten().subspan(first);
    if (isGLUpload) {
        RGLUploads::UploadMeshVertexSubData(*mesh, 0, first * static_cast<int>(sizeof(RGUIBatchVertex)),
                                            BytesOf(vertices));
    } else {
        mesh->SetVertexBufferData(vertices, first);
    }
}

// Drawing

void RGUIBatchRenderer::SetCulling(bool value) {
    if (std::exchange(isCulling, value) != value)
        meshRenderer->SetForceRenderingOff(value, RendererVisibles::RenderingReason::FullScreenCulling);
}

void RGUIBatchRenderer::Render() {
    SetCulling(false);
    // Also outside debug mode, which may have been switched off since the renderer was put away.
    meshRenderer->node->SetGoActive(true);
}

void RGUIBatchRenderer::SetRenderOrder(int renderOrder) {
    if (std::exchange(lastSortingOrder, renderOrder) != renderOrder) meshRenderer->SetSortingOrder(renderOrder);
}

void RGUIBatchRenderer::SetLayer(int value) {
    if (std::exchange(layer, value) == value) return;
    meshRenderer->GetGameObject()->SetLayer(value);
    // The batch pipeline culls by its own copy.
    meshRenderer->batchData.SetLayer(value);
}

void RGUIBatchRenderer::OnRenderUpdate() {
    const bool coversScreen = (rendererFlag & (CanvasRendererFlag::FullScreen | CanvasRendererFlag::Moving)) ==
                              CanvasRendererFlag::FullScreen;
    if (std::exchange(isAddToFullScreenList, coversScreen) != coversScreen) {
        coversScreen ? RGUICanvasManager::AddFullScreenRenderer(this)
                     : RGUICanvasManager::RemoveFullScreenRenderer(this);
    }
    if (coversScreen) RGUICanvasManager::OnFullRendererRendererDraw();
    SetCulling(RGUICanvasManager::IsGlobalCulling());
    UpdateTextures();
    if (bootLook && bootLook->material && bootLook->material->GetShader() != rbatchMaterial->GetShader())
        SetMaterialInBatchDraw(RGUIBatchLook(*bootLook));
}

void RGUIBatchRenderer::Release() {
    if (std::exchange(isAddToFullScreenList, false)) RGUICanvasManager::RemoveFullScreenRenderer(this);
    ReturnVertices();
    ReturnIndices();
    if (GetMeshRenderer()) {
        SetCulling(true);
        meshRenderer->SetSharedMaterial(nullptr);
        meshRenderer->SetPropertyBlock(nullptr);
        if (RGUIEngine::isDebug) {
            if (!meshRenderer->GetGameObject())
                Log::Error("BigBug: {0}对象已经释放，需要排查！！！", meshRenderer->node->GetName());
            meshRenderer->node->SetGoActive(false);
        }
    }
    RGUIRenderManager::ReleaseRguiCloneMaterial(std::exchange(rguiMaterial, nullptr));
    RGUIRenderManager::ReleaseRBatchRenderMaterial(std::exchange(rbatchMaterial, nullptr));
    bootLook.reset();
    materialTextures = useTextures = {};
}

// The pool

void RGUIBatchRendererPool::Initialize() {
    state.batchRendererRoot = RGUIGameObjects::CreateRguiEngineRoot("UIRenderRoot")->GetGameObject();
    state.batchRendererRoot->MakePersistent();
}

void RGUIBatchRendererPool::OnGameStop() {
    RGUIGameObjects::DestroyImmediate(state.batchRendererRoot.Get());
    state = {};
}

RGUIBatchRendererPool::Lease RGUIBatchRendererPool::Get() {
    while (!state.rendererPool.empty()) {
        std::unique_ptr<RGUIBatchRenderer> renderer = std::move(state.rendererPool.front());
        state.rendererPool.pop_front();
        if (renderer->GetMeshRenderer()) return Lease(renderer.release());
    }
    // A script can destroy any object, this root included.
    if (!state.batchRendererRoot) Initialize();
    return Lease(new RGUIBatchRenderer(state.batchRendererRoot->GetTransform()));
}

int RGUIBatchRendererPool::GetPooledCount() {
    return static_cast<int>(state.rendererPool.size());
}

void RGUIBatchRendererPool::Releaser::operator()(RGUIBatchRenderer* renderer) const {
    renderer->Release();
    state.rendererPool.emplace_back(renderer);
}

}  // namespace skiff
