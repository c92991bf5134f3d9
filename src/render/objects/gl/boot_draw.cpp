/*
 * Draws the UI during boot, while renderers are stripped of their host counterparts. Each `Render`
 * checks that booting still lasts, finds the UI root and camera, collects the renderers, records a
 * clear and one draw for each that can be shown, and executes the commands. Everything lives in
 * one `state`, which `OnGameStop` resets as a whole.
 */
#include "render/objects/gl/boot_draw.h"

#include "core/system_infos.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/node_tree.h"
#include "render/batch/batch_render_target.h"
#include "render/components/camera.h"
#include "render/components/mesh_filter.h"
#include "render/components/renderer.h"
#include "render/objects/converter.h"
#include "render/objects/render_engine.h"
#include "render/pipeline/cameras.h"

namespace skiff {
namespace {

struct State {
    bool isBooting = false;
    // Empty means that no root was set, which does not end booting. A handle whose node is
    // destroyed or inactive does end it.
    std::optional<Handle<RGUINode>> bootViewRootNode;

    bool isDrawAssetCreated = false;
    Ref<RMaterial> clearMaterial;
    Ref<RShader> bootUIShader;
    std::unique_ptr<RBatchCommandBuffer> cmd;

    // Plain pointers, collected afresh by each `Render` and meant only for the recording that
    // follows.
    std::vector<RGUIRenderer*> renderers;
    /// Commands read a material when they run, so each draw of a frame has one of its own.
    std::vector<Ref<RMaterial>> uiDrawMaterialPool;
    // Index of the next free pool material. A frame with 3 draws followed by one with 5 reuses 3
    // materials and adds 2.
    std::size_t usedMaterialCount = 0;
};

State state;

bool IsBootViewGone() {
    if (!state.bootViewRootNode) return false;
    const RGUINode* root = state.bootViewRootNode->Get();
    return !root || !root->IsActive();
}

RGUINode* FindNode(std::string_view path) {
    return RGUINodeTree::GetNodeInGo(host::GameObject::Find(path));
}

bool TryCreateDrawAssets() {
    // The flag is set before loading, so a failed load is not tried again each frame; the check
    // below then keeps `Render` from drawing.
    if (!std::exchange(state.isDrawAssetCreated, true)) {
        state.clearMaterial =
            MakeRef<RMaterial>(RResources::LoadShader("Shaders/BootClear", "REngine/BootClear").Get());
        state.bootUIShader = RResources::LoadShader("Shaders/BootUI", RShaders::bootUIShaderName);
        state.cmd = RBatchCommandBuffer::Create("Boot");
    }
    return state.clearMaterial && state.bootUIShader;
}

RMaterial& GetBootUIMaterial(const RMaterial& source) {
    if (state.usedMaterialCount == state.uiDrawMaterialPool.size()) {
        state.uiDrawMaterialPool.push_back(MakeRef<RMaterial>(state.bootUIShader.Get()));
    }
    RMaterial& material = *state.uiDrawMaterialPool[state.usedMaterialCount++];
    // The last frame's texture must not show through a source that has none.
    material.SetMainTexture(RTextures::GetWhiteTexture());
    // Runs after the white default, so that what the source does have wins.
    material.CopyMatchingPropertiesFromMaterial(&source);
    for (const int id : source.GetTexturePropertyNameIDs()) {
        if (RTexture* texture = source.GetTexture(id)) material.SetTexture(id, texture);
    }
    return material;
}

void Record(RBatchCommandBuffer& cmd, host::Camera& camera) {
    static const int projectionParamsId = RShader::PropertyToID("_ProjectionParams");
    static const int screenParamsId = RShader::PropertyToID("_ScreenParams");
    const Rect screen = camera.GetPixelRect();
    const float farPlane = camera.GetFarClipPlane();

    cmd.Clear();
    cmd.SetViewProjectionMatrices({}, {});
    cmd.SetViewport(screen);
    // The clear is a full-screen mesh drawn with default matrices. The camera's matrices must be
    // set after it and before the UI draws, as commands take effect in order.
    cmd.DrawMesh(RBatchPipelineUtility::GetFullscreenMesh(), {}, *state.clearMaterial);

    const Matrix4x4 view = camera.GetWorldToCameraMatrix();
    cmd.SetViewMatrix(view);
    cmd.SetViewProjectionMatrices(view, Cameras::GetCameraProjectionMatrix(camera));
    cmd.SetGlobalVector(projectionParamsId, {1, camera.GetNearClipPlane(), farPlane, 1 + 1 / farPlane});
    // For a screen of 1920 by 1080 the last two values are about 1.00052 and 1.00093.
    cmd.SetGlobalVector(screenParamsId, {screen.width, screen.height, 1 + 1 / screen.width, 1 + 1 / screen.height});
    for (RGUIRenderer* renderer : state.renderers) {
        const RMaterial* material = renderer->GetSharedMaterial();
        const RGUIMeshFilter* filter = renderer->GetMeshFilter();
        const RMesh* mesh = filter ? filter->GetSharedMesh() : nullptr;
        // Tested before `GetBootUIMaterial` is called, so a skipped renderer takes no material
        // from the pool.
        if (renderer->GetForceRenderingOff() || !material || !mesh) continue;
        cmd.DrawMesh(*mesh, renderer->GetTransform()->GetLocalToWorldMatrix(), GetBootUIMaterial(*material));
    }
}

}  // namespace

void REngineBootDraw::Initialize() {
    state.isBooting = true;
}

void REngineBootDraw::OnGameStop() {
    state = {};
}

void REngineBootDraw::SetBootViewRootNode(RGUINode* rootNode) {
    // Null goes back to having no root, so the boot view no longer counts as gone.
    state.bootViewRootNode.reset();
    if (rootNode) state.bootViewRootNode = rootNode;
}

bool REngineBootDraw::IsBooting() {
    // The old value is part of the condition, so asking can end booting for good: if the root is
    // inactive during one call, activating it again does not help. Only `Initialize` starts it
    // anew.
    state.isBooting =
        state.isBooting && SystemInfos::s_isAssetBundle && RGUIRenderer::IsStripped() && !IsBootViewGone();
    return state.isBooting;
}

void REngineBootDraw::Render() {
    if (!IsBooting()) return;
    const RGUINode* root = FindNode("UIRenderRoot/");
    const RGUINode* cameraNode = FindNode("GameRoot/UICamera");
    const RGUICamera* cameraCom = cameraNode ? cameraNode->GetCom<RGUICamera>() : nullptr;
    host::Camera* camera = cameraCom ? cameraCom->GetCamera() : nullptr;
    if (!root || !camera || !TryCreateDrawAssets()) return;

    // Reset once per frame, before recording. A reset between two draws would hand both the same
    // material, and the first would run with the second's values.
    state.usedMaterialCount = 0;
    state.renderers.clear();
    root->GetRenderersInChildrenNodes(state.renderers, false, false);
    Record(*state.cmd, *camera);
    state.cmd->Execute();
}

}  // namespace skiff
