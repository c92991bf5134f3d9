/*
 * Draws what lies in a projector's beam again, with the projector's material. `SetProjector`
 * caches the beam's corners and its texture matrix in the projector's own space. Culling then
 * reads the pose, turns the corners into six world planes and stores the matrix that drawing
 * inverts. Drawing must therefore follow a culling, or it aims from an old pose.
 */
#include "render/pipeline/features/projection.h"

#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/shader_names.h"

namespace skiff {
namespace {

constexpr int kUpBit = 1, kRightBit = 2, kFarBit = 4;
/// Three corners of each side of the beam, in the order that makes its plane face inwards.
constexpr int kPlaneCorners[6][3] = {{0, 1, 4}, {3, 2, 7}, {2, 0, 6}, {1, 3, 5}, {0, 2, 1}, {4, 5, 6}};

Vector3 GetCorner(const host::Projector& projector, int index) {
    const float z = (index & kFarBit) != 0 ? projector.farClipPlane : projector.nearClipPlane;
    // The field of view is the full vertical angle, in degrees. At 90 degrees, aspect 2 and a far
    // plane of 10, corner 6 (right, down, far) is (20, -10, 10).
    const float halfHeight =
        projector.orthographic ? projector.orthographicSize : std::tan(projector.fieldOfView * kDeg2Rad / 2) * z;
    const float halfWidth = halfHeight * projector.aspectRatio;
    return {(index & kRightBit) != 0 ? halfWidth : -halfWidth, (index & kUpBit) != 0 ? halfHeight : -halfHeight, z};
}

Matrix4x4 GetTextureMatrix(const host::Projector& projector) {
    Matrix4x4 matrix = projector.GetProjectionMatrix();
    // Projector space looks down +z, so a perspective w is negative, and x and y must be too.
    const float scale = projector.orthographic ? 0.5f : -0.5f;
    // Half of w shifts the range -1 to 1 into 0 to 1 once divided. In perspective, a clip x of 10
    // with a w of -10 gives -5 - 5 = -10, and divided by w that is 1, the right edge.
    for (const int axis : {0, 1}) matrix.SetRow(axis, matrix.GetRow(axis) * scale + matrix.GetRow(3) * 0.5f);
    const float length = projector.farClipPlane - projector.nearClipPlane;
    // This share is complete without a division by w: with near 1 and far 11, a z of 6 gives 0.6 -
    // 0.1 = 0.5. The two planes must not coincide.
    matrix.SetRow(2, {0, 0, 1 / length, -projector.nearClipPlane / length});
    return matrix;
}

}  // namespace

host::PropertyId Projection::GetProjectionMatrixId() {
    static const host::PropertyId id = host::PropertyToId("_ProjectionMatrix");
    return id;
}

void Projection::SetProjector(host::Projector* value) {
    projector = value;
    // Null leaves the old corners and matrix in place; the drawing methods return before they use
    // them.
    if (!projector) return;
    for (int i = 0; i < std::ssize(verticesVS); ++i) verticesVS[i] = GetCorner(*projector, i);
    projectionMatrix = GetTextureMatrix(*projector);
}

host::CullingParameters Projection::GetCullingParameters(const PipelineContext& context) {
    const host::Transform& pose = *projector->GetTransform();
    // Stored before the planes are built, because `LocalToWorld` reads it. The scale of one keeps
    // the transform's own scale out of the beam.
    localToWorldMatrix = Matrix4x4::TRS(pose.GetPosition(), pose.GetRotation(), Vector3::One());
    auto parameters = host::CullingParameters::FromCamera(*context.camera);
    parameters.options = host::CullingOptions::None;
    std::ranges::transform(kPlaneCorners, parameters.planes.begin(), [&](const int(&corners)[3]) {
        const Vector3 a = LocalToWorld(verticesVS[corners[0]]), b = LocalToWorld(verticesVS[corners[1]]),
                      c = LocalToWorld(verticesVS[corners[2]]);
        // On the left side, corners 0, 1 and 4 give up cross forward, which points right, into the
        // beam.
        return Plane::FromNormalAndPoint(Normalized(Cross(b - a, c - a)), a);
    });
    return parameters;
}

void Projection::Execute(PassEvent, PipelineContext& context) {
    if (!projector || !projector->material) return;
    // Culled even when nothing is drawn: what lies in the beam counts as seen.
    cullingResults.Cull(GetCullingParameters(context));
    RenderInCullingResults(context, cullingResults);
    cullingResults.Clear();
}

void Projection::RenderInCullingResults(PipelineContext& context, const host::CullingResults& culled) {
    if (!projector || !projector->material) return;
    // Read from right to left: world to projector space, then to texture coordinates.
    projector->material->SetMatrix(GetProjectionMatrixId(), projectionMatrix * localToWorldMatrix.InverseAffine());
    if (!isDraw) return;
    RenderPipelineUtil::DrawRenderers(context,
                                      {.group = GetDrawGroup(),
                                       .passTags = ShaderTagIds::kColorPasses,
                                       .layerMask = ~projector->ignoreLayers,
                                       .hasPerObjectData = false,
                                       .overrideMaterial = projector->material.Get()},
                                      &culled);
}

}  // namespace skiff
