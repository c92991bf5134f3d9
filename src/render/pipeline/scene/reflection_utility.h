#pragma once

#include "host/math/matrix.h"

namespace skiff {

namespace host {
class Camera;
}

/// For a mirror that passes through `positionWS` and has the unit `normal`.
class ReflectionUtility {
public:
    static Matrix4x4 CaculateReflectMatrix(Vector3 normal, Vector3 positionWS);
    /// The camera's view in the mirror, and a projection that cuts off what lies less than the offset in front of it.
    static void GetMatrixs(const host::Camera& camera, Vector3 normal, Vector3 positionWS, float clipPlaneOffset,
                           Matrix4x4& worldToCameraMatrix, Matrix4x4& projectionMatrix);
};

}  // namespace skiff
