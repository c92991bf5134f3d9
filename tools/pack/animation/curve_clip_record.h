#pragma once

#include <array>
#include <variant>
#include <vector>

#include "host/base/bytes.h"
#include "host/math/curve.h"

namespace skiff::pack {

/// One bone of a curve clip as the packer writes it: ten channels (position x, y, z; rotation x, y, z, w; scale x,
/// y, z), each a curve or a constant.
struct CurveClipNode {
    using Channel = std::variant<float, AnimationCurve>;

    int nodeId = 0;
    /// -1 for a root.
    int parentId = -1;
    std::array<Channel, 10> channels{0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f};
};

struct CurveClipSource {
    bool isLooping = false;
    /// The wrap-mode code, which sampling does not use.
    uint8_t wrapMode = 0;
    float length = 0;
    float frameRate = 30;
    std::vector<CurveClipNode> nodes;
};

/// The native-data record of type 4. Equal keys are stored once and shared through their indices.
Bytes WriteCurveClipRecord(const CurveClipSource& clip);

}  // namespace skiff::pack
