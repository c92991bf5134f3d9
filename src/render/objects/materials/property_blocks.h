#pragma once

#include <functional>
#include <span>

#include "host/gfx/property_id.h"
#include "host/math/color.h"

namespace skiff {

class RGUICom;
class RGUIRenderer;
class RTexture;

/// Shader values of single renderers, which leave the shared material alone. They last until they are cleared. Without
/// the batch pipeline they lie in host property blocks, which reach the host renderers once a frame.
///
/// The instances of one effect template share a slot for each of its renderers. The renderer that is first to make a
/// shared write to a slot in a frame keeps its first value of each property for that frame.
class RGUIMaterialPropertyBlocks {
public:
    struct ShaderID {
        static inline const int srcBlend = host::PropertyToId("_SrcBlend");
        static inline const int dstBlend = host::PropertyToId("_DstBlend");
        static inline const int zwrite = host::PropertyToId("_ZWrite");
        static inline const int cullMode = host::PropertyToId("_CullMode");
        static inline const int zTest = host::PropertyToId("_ZTest");
        static inline const int stencilComp = host::PropertyToId("_StencilComp");
        static inline const int stencil = host::PropertyToId("_Stencil");
        static inline const int stencilOp = host::PropertyToId("_StencilOp");
        static inline const int stencilWriteMask = host::PropertyToId("_StencilWriteMask");
        static inline const int stencilReadMask = host::PropertyToId("_StencilReadMask");
        static inline const int stencilRea_ColorMaskdMask = host::PropertyToId("_StencilRea_ColorMaskdMask");
        static inline const int alphaMultiplier = host::PropertyToId("_AlphaMultiplier");
        static inline const int mainColor = host::PropertyToId("_MainColor");
        static inline const int color = host::PropertyToId("_Color");
        static inline const int mainTex = host::PropertyToId("_MainTex");
        static inline const int mainTex_ST = host::PropertyToId("_MainTex_ST");
    };

    /// Tells whether the particles that a renderer draws, if any, loop.
    using LoopTest = std::function<bool(const RGUIRenderer& renderer)>;

    static inline bool isUseSharedProperytBlock = true;

    // A null renderer is ignored, and so is a null texture. The batch pipeline has no per-renderer textures.
    static void SetPropertyBlockTexture(RGUIRenderer* renderer, int id, RTexture* texture, bool isShared = false);
    static void SetPropertyBlockColor(RGUIRenderer* renderer, int id, const Color& value, bool isShared = false);
    static void SetPropertyBlockVector(RGUIRenderer* renderer, int id, const Vector4& value, bool isShared = false);
    static void SetPropertyBlockFloat(RGUIRenderer* renderer, int id, float value, bool isShared = false);
    static void SetPropertyBlockInt(RGUIRenderer* renderer, int id, int value, bool isShared = false);
    static void ClearPropertyBlock(RGUIRenderer* renderer);

    /// `renderers` is the effect's culling list, which may hold nulls. A template shares only if all its particles
    /// loop.
    static void OnEffectAwake(const RGUICom& effect, std::span<RGUIRenderer* const> renderers,
                              const LoopTest& isLooping);
    static void OnEffectDestroy(const RGUICom& effect, std::span<RGUIRenderer* const> renderers);

    /// Hands the changed blocks to their renderers, and forgets the frame's shared values.
    static void OnPipelineMonitorRenderBegin();
    static void OnGameStop();
};

}  // namespace skiff
