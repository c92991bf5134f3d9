/*
 * Adds tinted, shifted copies to a graphic's finished mesh. A pooled record supplies the colour,
 * distance and alpha rule; ModifyMesh then chooses the offsets and leaves the work to AddCopies.
 * The mesh must already have room for the factor that TryGenerateModifyMeshCount announces.
 */
#include "ui/widgets/effects/shadow.h"

#include "core/logs.h"
#include "object/com_core.h"
#include "object/node.h"
#include "ui/canvas/graphic_mesh.h"

namespace skiff {

// Assigns the fields directly, because Change would drop the record index that has just been
// stored.
void RGUITintedCopies::TakeRecord(const ShadowItem& item, int index) {
    RGUIMeshEffect::ReadInPool(index);
    effectColor = RGUICore::ConvertColor(rguiData->colorPool[item.colorId]);
    effectDistance = item.effectDistance;
    useGraphicAlpha = item.useGraphicAlpha;
}

void RGUITintedCopies::Release() {
    RGUIMeshEffect::Release();
    effectColor = Color::Black();
    effectDistance = {};
    useGraphicAlpha = false;
}

void RGUITintedCopies::AddCopies(RGUIGraphicMesh& mesh, std::initializer_list<Vector2> offsets,
                                 std::string_view logName) const {
    const int vertexCount = mesh.vertexCount;
    const int indexCount = mesh.indexCount;
    const int needed = vertexCount * (static_cast<int>(offsets.size()) + 1);
    if (mesh.GetVertexCapacity() < needed) {
        WebGLLogs::LogError(WebGLLogType::Error_One, Format("[{0}]顶点数组容量异常，请检查，{1}, {2}, {3}", logName,
                                                            node->GetName(), mesh.GetVertexCapacity(), needed));
        return;
    }
    // Each turn appends the last block unchanged and then tints it where it stood, so the
    // untouched original moves on to the end. A quad with four offsets ends with copies in
    // vertices 0 to 15 and the original in 16 to 19.
    for (const Vector2 offset : offsets) {
        const int end = mesh.vertexCount;
        for (int index = end - vertexCount; index < end; ++index) {
            RGUIVertex vertex = mesh.GetVertex(index);
            mesh.WriteUIVertex(vertex.position, vertex.color, vertex.uv);
            vertex.position.x += offset.x;
            vertex.position.y += offset.y;
            vertex.color = effectColor.WithAlpha(useGraphicAlpha ? vertex.color.a * effectColor.a : effectColor.a);
            mesh.SetVertex(index, vertex);
        }
        // The first indexCount indices refer to the first block, so adding end points them at the
        // new one.
        for (int index = 0; index < indexCount; ++index) mesh.AddIndex(mesh.GetIndicesPtr()[index] + end);
    }
}

void RGUIShadow::ModifyMesh(RGUIGraphicMesh& mesh) {
    AddCopies(mesh, {GetEffectDistance()}, "RGUIShadow");
}

void RGUIOutline::ModifyMesh(RGUIGraphicMesh& mesh) {
    const Vector2 distance = GetEffectDistance();
    const Vector2 mirrored(distance.x, -distance.y);
    // A distance of (1, -1) gives (1, -1), (1, 1), (-1, -1) and (-1, 1).
    AddCopies(mesh, {distance, mirrored, -mirrored, -distance}, "RGUIOutline");
}

}  // namespace skiff
