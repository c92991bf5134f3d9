#pragma once

#include "host/math/color.h"
#include "host/math/geometry.h"

namespace skiff {

/// One vertex of a graphic, in its node's space. The UI's graphics and the line renderer's ribbons are made of these,
/// so both can take their lists from the same pool.
struct RGUIVertex {
    Vector4 position;
    Color color;
    Vector4 uv;
};

}  // namespace skiff
