#pragma once

// For the sources of this folder only: GLM is too heavy for the headers that everything includes.

#include <bit>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "host/math/matrix.h"

namespace skiff {

inline glm::vec3 ToGlm(Vector3 v) {
    return {v.x, v.y, v.z};
}

inline glm::quat ToGlm(Quaternion q) {
    return {q.w, q.x, q.y, q.z};
}

inline glm::mat4 ToGlm(const Matrix4x4& m) {
    return std::bit_cast<glm::mat4>(m);
}

inline Vector3 FromGlm(glm::vec3 v) {
    return {v.x, v.y, v.z};
}

inline Quaternion FromGlm(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}

inline Matrix4x4 FromGlm(const glm::mat4& m) {
    return std::bit_cast<Matrix4x4>(m);
}

}  // namespace skiff
