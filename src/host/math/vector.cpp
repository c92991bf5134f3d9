/*
 * Writes vectors of two to four floats as text, components in order, between round brackets.
 */
#include "host/math/vector.h"

#include "host/base/format.h"

namespace skiff {

std::string ToText(Vector2 v) {
    return Format("({0}, {1})", v.x, v.y);
}

std::string ToText(Vector3 v) {
    return Format("({0}, {1}, {2})", v.x, v.y, v.z);
}

std::string ToText(Vector4 v) {
    return Format("({0}, {1}, {2}, {3})", v.x, v.y, v.z, v.w);
}

}  // namespace skiff
