/*
 * Lets gmock print the math types through their `ToText` and match vectors by distance instead of
 * exact equality.
 */
#pragma once

#include <gmock/gmock.h>

#include <ostream>

#include "host/math/color.h"
#include "host/math/quaternion.h"
#include "host/math/rect.h"

namespace skiff {

// Only classes qualify, so numbers and enums keep the stream operators they have.
template <class T>
concept HasText = std::is_class_v<T> && requires(const T& value) {
    ToText(value);
};

/// Makes failed expectations print values instead of bytes.
template <HasText T>
std::ostream& operator<<(std::ostream& out, const T& value) {
    return out << ToText(value);
}

namespace test {

/// `EXPECT_THAT(vector, IsNear(Vector3(1, 2, 3)))`
template <FloatVector V>
auto IsNear(V expected, float tolerance = 1e-3f) {
    return testing::ResultOf(
        "distance to " + ToText(expected), [expected](V actual) { return Distance(actual, expected); },
        testing::Le(tolerance));
}

}  // namespace test
}  // namespace skiff
