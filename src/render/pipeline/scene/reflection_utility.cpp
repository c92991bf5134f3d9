/*
 * Builds the view and projection for rendering a mirror image, by putting a reflection across the
 * mirror plane in front of the camera's own view.
 */
#include "render/pipeline/scene/reflection_utility.h"

#include "host/render/camera.h"

namespace skiff {

Matrix4x4 ReflectionUtility::CaculateReflectMatrix(Vector3 normal, Vector3 positionWS) {
    const Vector4 plane(normal, -Dot(normal, positionWS));
    Matrix4x4 reflection;
    // With normal (0, 1, 0) at height 3, row 1 becomes (0, -1, 0, 6), so height 5 maps to 1.
    for (int row = 0; row < 3; ++row) reflection.SetRow(row, reflection.GetRow(row) - plane * (2 * normal[row]));
    return reflection;
}

void ReflectionUtility::GetMatrixs(const host::Camera& camera, Vector3 normal, Vector3 positionWS,
                                   float clipPlaneOffset, Matrix4x4& worldToCameraMatrix, Matrix4x4& projectionMatrix) {
    worldToCameraMatrix = camera.GetWorldToCameraMatrix() * CaculateReflectMatrix(normal, positionWS);
    const Vector4 clipPlane(normal, -Dot(normal, positionWS) - clipPlaneOffset);
    projectionMatrix = camera.CalculateObliqueMatrix(worldToCameraMatrix.Inverse().Transpose() * clipPlane);
}

}  // namespace skiff
