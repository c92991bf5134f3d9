/*
 * Keeps one mesh in step with a line's settings, the camera that looks at it and its own
 * transform. Setters and transform checks only raise isVertexDirty; the work waits for the next
 * camera to begin rendering, so many changes cost one rebuild. That rebuild runs the mesh builder
 * and copies its output into the mesh, which the node's filter has held since awake.
 */
#include "render/components/line_renderer.h"

#include "host/base/log.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/runners.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/mesh.h"
#include "render/pipeline/base_context.h"

namespace skiff {
namespace {

// The order and sizes have to match the vertex that the builder writes, position, color and then
// texture coordinates, because the vertices are uploaded as they lie in memory.
constexpr host::VertexAttributeDescriptor attributeDesc[] = {
    {host::VertexAttribute::Position, host::VertexFormat::Float32, 4},
    {host::VertexAttribute::Color, host::VertexFormat::Float32, 4},
    {host::VertexAttribute::TexCoord0, host::VertexFormat::Float32, 4},
};

}  // namespace

void RGUILineRenderer::OnAwakeInNodeTree() {
    builder.TakeLists();
    if (!mesh) mesh = MakeRef<RMesh>();
    if (auto* filter = GetCom<RGUIMeshFilter>()) {
        filter->SetSharedMesh(mesh.Get());
        mesh->MarkDynamic();
    }
    if (auto* renderer = GetCom<RGUIMeshRenderer>()) {
        renderer->SetSortingLayerID(settings.sortingLayerID);
        renderer->SetSortingOrder(settings.sortingOrder);
    }
}

void RGUILineRenderer::OnEnableInNodeTree() {
    RGUIRunners::AddCameraRenderBeginUpdate(this);
    RGUIRunners::AddCameraRenderEndUpdate(this);
    // Reading settings from the pool does not mark the line, so enabling it does.
    SetDirty();
}

void RGUILineRenderer::OnDisableInNodeTree() {
    RGUIRunners::RemoveCameraRenderBeginUpdate(this);
    RGUIRunners::RemoveCameraRenderEndUpdate(this);
}

void RGUILineRenderer::Release() {
    // Everything back to nothing: no points and no width, though the points stay in world space.
    settings = {};
    // The default settings hold two points, so resetting them is not enough to empty the line.
    settings.line.positions.clear();
    settings.line.widthMultiplier = 0;
    builder = {};
    // The builder is empty by now, so this clears the mesh but keeps the object for the next use.
    UpdateMeshData();
    renderCamera = nullptr;
    isVertexDirty = isCameraChange = false;
}

void RGUILineRenderer::OnCameraRenderBegin(BasePipelineContext& pipelineContext) {
    host::Camera* camera = pipelineContext.camera.Get();
    if (camera && (camera->GetCullingMask() & ShiftLeft(1, GetGameObject()->GetLayer()))) CheckMaterixChange(*camera);
    // This does not depend on the layer test: a dirty line is rebuilt when any camera begins, and
    // it faces the remembered renderCamera, which may be another one.
    if (std::exchange(isVertexDirty, false)) Build3DLine();
}

void RGUILineRenderer::CheckMaterixChange(host::Camera& camera) {
    // Two cameras that both see the line take turns here, so it is rebuilt for each of them.
    if (renderCamera != &camera) {
        renderCamera = &camera;
        isVertexDirty = true;
    } else if (camera.GetTransform()->GetHasChanged()) {
        // Other lines have yet to see the camera's flag, so it stays until the camera has rendered.
        isVertexDirty = isCameraChange = true;
    } else if (GetTransform()->GetHasChanged()) {
        GetTransform()->SetHasChanged(false);
        isVertexDirty = true;
    }
}

void RGUILineRenderer::OnCameraRenderEnd(host::Camera* camera) {
    // Only a line that has acted on the flag lowers it, and only for the camera it was raised by.
    if (!isCameraChange || !renderCamera || renderCamera != camera) return;
    camera->GetTransform()->SetHasChanged(false);
    isCameraChange = false;
}

void RGUILineRenderer::Build3DLine() {
    if (renderCamera) {
        Matrix4x4 toCamera = renderCamera->GetWorldToCameraMatrix();
        if (renderCamera->GetOrthographic())
            toCamera = Matrix4x4::Translate({0, 0, renderCamera->GetNearClipPlane()}) * toCamera;
        // The vertices end up in the node's local space. That is why a move of the node calls for
        // a rebuild, although the points themselves are in world space.
        builder.Build(settings.line, toCamera,
                      GetTransform()->GetWorldToLocalMatrix() * renderCamera->GetCameraToWorldMatrix());
    } else {
        builder.Clear();
    }
    UpdateMeshData();
}

void RGUILineRenderer::UpdateMeshData() {
    if (!mesh) return;
    const int indexCount = static_cast<int>(builder.GetIndices().size());
    if (indexCount == 0) {
        // Without this an emptied line would go on showing its last ribbon.
        if (mesh->GetVertexCount() > 0) mesh->Clear();
        return;
    }
    mesh->SetVertexBufferParams(static_cast<int>(builder.GetVertices().size()), attributeDesc);
    mesh->SetVertexBufferData(builder.GetVertices());
    mesh->SetIndexBufferParams(indexCount, host::IndexFormat::UInt32);
    mesh->SetIndexBufferData(builder.GetIndices());
    mesh->SetSubMesh(0, {.indexCount = indexCount}, RMesh::GetTrustedUpdateFlags());
    mesh->SetBounds(builder.GetBounds());
}

void RGUILineRenderer::SetPositionsCount(int count) {
    if (count > kMaxPositionCount) throw std::length_error(Format("a line has at most {0} points", kMaxPositionCount));
    // The old points are all dropped, even when the count stays the same, and a negative count
    // gives none. A count that throws has changed nothing.
    settings.line.positions.assign(std::max(count, 0), {});
    SetDirty();
}

Vector3 RGUILineRenderer::GetPosition(int index) const {
    return index >= 0 && index < GetPositionCount() ? settings.line.positions[index] : Vector3();
}

void RGUILineRenderer::SetPosition(int index, Vector3 position) {
    if (index < 0 || index >= GetPositionCount()) {
        return Log::Error("LineRenderer.SetPosition index out of bounds!, {0}", GetTransform()->GetName());
    }
    settings.line.positions[index] = position;
    SetDirty();
}

}  // namespace skiff
