#pragma once

#include "host/base/enum_names.h"
#include "host/math/vector.h"

namespace skiff {

class RGUIRenderer;

/// Switches the post effect built into the effect shaders on and off for one renderer, and feeds its parameters. The
/// values go into the renderer's own property block when the forward renderer draws, and into the batch renderer's
/// rows of the renderer when batch drawing is on. `RBatchRendererData::isUsePostEffect` marks a renderer that uses
/// one, since batches break there.
///
/// Every operation takes the renderer first and does nothing for null.
class RGUIShaderPostEffect {
public:
    /// The set written is the whole value of "_PostEffectType".
    SKIFF_MEMBER_FLAGS(PostEffectType, int, None = 0, ClipRect = 1, NormalGray = 2, MultiColor = 4, Dissolve = 8,
                       Rim = 16);

    /// The properties that the effect shaders read, taken once for the process.
    struct ShaderIDs {
        /// int: the set of effects.
        int postEffectTypeID;
        /// vector: what the effects take; its meaning is the shader's.
        int postEffectParamID;
        /// texture: the noise that dissolving reads.
        int postEffectTexID;
        /// vector: x min, y min, x max, y max in screen pixels.
        int clipRectID;
    };
    static const ShaderIDs& GetIDs();

    static inline constexpr std::string_view kNoiseBundleName = "misc/textures/noisetex";
    static inline constexpr std::string_view kNoiseAssetName = "noisetex.png";

    /// `None` takes every property off the renderer's block, not only these.
    static void SetPostEffectType(RGUIRenderer* renderer, PostEffectType postEffectType);
    /// Writes the type it is given, none too: the renderer stays marked and keeps its block.
    static void EnablePostEffect(RGUIRenderer* renderer, PostEffectType postEffectType);
    /// Writes nothing to a renderer that has no post effect.
    static void DisablePostEffect(RGUIRenderer* renderer);
    static void SetClipRect(RGUIRenderer* renderer, const Vector4& clipRect);
    static void SetPostEffectParam(RGUIRenderer* renderer, const Vector4& postEffectParam);
    /// Binds the noise texture. Until it has loaded, each call asks for it again and binds none.
    static void UpdateUsePostEffectTextureTexture(RGUIRenderer* renderer);
};

}  // namespace skiff
