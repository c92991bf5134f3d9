/*
 * Recolours or mirrors the vertices of a finished mesh in place, without adding any. The gradient
 * works out one colour for each vertex, either from its position in an area or from its corner
 * within a quad, and Paint blends that with the colour already there. Both effects read a pooled
 * record first, and need their node's rect transform when they measure by the rect.
 */
#include "ui/widgets/effects/ui_gradient.h"

#include "host/base/numeric.h"
#include "object/com_core.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

using ColorMode = RGUIUIGradient::ColorModeEnum;

Color CalculateColor(Color initial, Color gradient, ColorMode mode) {
    if (mode == ColorMode::Additive) return initial + gradient;
    return mode == ColorMode::Multiply ? initial * gradient : gradient;
}

/// There must be a vertex.
Rect ExtentOf(std::span<const RGUIVertex> vertices) {
    // Starting from the first vertex instead of zero keeps the origin out of the extent.
    Vector2 min(vertices[0].position.x, vertices[0].position.y);
    Vector2 max = min;
    for (const RGUIVertex& vertex : vertices) {
        const Vector2 point(vertex.position.x, vertex.position.y);
        min = Min(min, point);
        max = Max(max, point);
    }
    return Rect::MinMax(min.x, min.y, max.x, max.y);
}

}  // namespace

void RGUIUIGradient::ReadInPool(int index) {
    RGUIMeshEffect::ReadInPool(index);
    settings = RGUIUIGradientComDataPool::GetItem(*this, index);
    // Converted once here and once in each setter, so that ModifyMesh can use the stored colours
    // as they are.
    settings.vertex1 = RGUICore::ConvertColor(settings.vertex1);
    settings.vertex2 = RGUICore::ConvertColor(settings.vertex2);
}

void RGUIUIGradient::Release() {
    RGUIMeshEffect::Release();
    settings = {};
}

void RGUIUIGradient::SetColor1(Color color) {
    Change(settings.vertex1, RGUICore::ConvertColor(color));
}

void RGUIUIGradient::SetColor2(Color color) {
    Change(settings.vertex2, RGUICore::ConvertColor(color));
}

void RGUIUIGradient::ModifyMesh(RGUIGraphicMesh& mesh) {
    // ExtentOf reads the first vertex, so an empty mesh must not get that far.
    if (mesh.IsEmpty()) return;
    if (settings.gradientMode == GradientModeEnum::Local) {
        ModifyLocal(mesh);
    } else {
        ModifyGlobal(mesh);
    }
}

void RGUIUIGradient::ModifyGlobal(RGUIGraphicMesh& mesh) const {
    const Rect area = settings.gradientMode == GradientModeEnum::GlobalFullRect ? node->rectTransform->GetRect()
                                                                                : ExtentOf(mesh.GetVertices());
    const float length = IsVertical() ? area.height : area.width;
    for (int index = 0; index < mesh.vertexCount; ++index) {
        const Vector4 position = mesh.GetVertex(index).position;
        // Measured from the top or from the left, where vertex1 applies. With a top of 50 and a
        // height of 100, a vertex at y 25 has a share of 0.25.
        const float along = IsVertical() ? area.GetYMax() - position.y : position.x - area.GetXMin();
        // A flat area would divide by zero, so it takes vertex1 throughout. The clamp is for
        // vertices that lie outside the node's rect.
        const float share = length == 0 ? 0 : Clamp01(along / length);
        Paint(mesh, index, settings.vertex1 + (settings.vertex2 - settings.vertex1) * share);
    }
}

void RGUIUIGradient::ModifyLocal(RGUIGraphicMesh& mesh) const {
    for (int index = 0; index < mesh.vertexCount; ++index) {
        // A glyph's corners run clockwise from the upper left.
        const int corner = index % 4;
        // Corners 2 and 3 are the lower edge, 1 and 2 the right one. This relies on the vertices
        // coming in fours.
        const bool isFarSide = corner == 2 || corner == (IsVertical() ? 3 : 1);
        Paint(mesh, index, isFarSide ? settings.vertex2 : settings.vertex1);
    }
}

void RGUIUIGradient::Paint(RGUIGraphicMesh& mesh, int index, Color gradient) const {
    RGUIVertex vertex = mesh.GetVertex(index);
    const Color color = CalculateColor(vertex.color, gradient, settings.colorMode);
    // The vertex's own alpha is a factor in every mode, so a vertex with alpha 0 stays invisible
    // whatever the gradient.
    vertex.color = color.WithAlpha(vertex.color.a * color.a);
    mesh.SetVertex(index, vertex);
}

void RGUIUIFlippable::ReadInPool(int index) {
    RGUIMeshEffect::ReadInPool(index);
    settings = RGUIUIFlippableComDataPool::GetItem(*this, index);
}

void RGUIUIFlippable::Release() {
    RGUIMeshEffect::Release();
    settings = {};
}

void RGUIUIFlippable::ModifyMesh(RGUIGraphicMesh& mesh) {
    const Vector2 center = node->rectTransform->GetRect().GetCenter();
    for (int index = 0; index < mesh.vertexCount; ++index) {
        RGUIVertex vertex = mesh.GetVertex(index);
        // Mirrors about the centre of the rect, not of the mesh: with a centre of 10, x 4 goes to
        // 16, so a mesh at the left of its rect ends up at the right. The indices stay as they
        // are, so a flip on one axis reverses the triangles' winding.
        if (settings.horizontal) vertex.position.x = 2 * center.x - vertex.position.x;
        if (settings.veritical) vertex.position.y = 2 * center.y - vertex.position.y;
        vertex.position.w = 0;
        mesh.SetVertex(index, vertex);
    }
}

}  // namespace skiff
