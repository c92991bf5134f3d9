#pragma once

#include "host/gfx/render_state.h"

namespace skiff {

class RMaterial;

/// How one draw uses the stencil buffer. Each level of nested masks owns one bit; `depth` counts the masks above.
struct StencilSettings {
    static constexpr int kAllChannels = 15;
    static constexpr int kAllBits = 255;

    /// Sets the mask's own bit where all those above are set.
    static StencilSettings Mask(int depth, bool isShown);
    /// Clears that bit again.
    static StencilSettings Unmask(int depth);
    /// Draws only inside all masks above.
    static StencilSettings Masked(int depth);

    bool operator==(const StencilSettings&) const = default;

    int stencilId = 0;
    host::StencilOp operation = host::StencilOp::Keep;
    host::CompareFunction compareFunction = host::CompareFunction::Always;
    int colorMask = kAllChannels;
    int readMask = kAllBits;
    int writeMask = kAllBits;
};

/// Shares one copy of a material among all who want it with the same stencil settings, so that they can share batches.
class RGUIStencilMaterial {
public:
    /// Counts one more user of the variant. Gives `baseMat` itself when it is null, when the settings do nothing, and,
    /// with a warning, when its shader lacks the stencil properties.
    static RMaterial* Add(RMaterial* baseMat, const StencilSettings& settings);
    /// The last user's call destroys the variant. Any other material is ignored.
    static void Remove(const RMaterial* customMat);
    static void ClearAll();
};

}  // namespace skiff
