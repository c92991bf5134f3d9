#pragma once

#include "render/objects/texture_object.h"
#include "render/pipeline/types.h"

namespace skiff {

class BasePipelineContext;

constexpr host::RenderTextureFormat ToHostFormat(ColorRtForamt format) {
    return static_cast<host::RenderTextureFormat>(format);
}

/// The one door to temporary render textures, which keeps count of them and their memory. A texture stays in the count
/// for a second after it is given back. Taking and giving back work whether or not the engine is running.
class RenderTextures {
public:
    using Descriptor = host::RenderTextureDescriptor;

    static void Initialize();
    static void Dispose();
    /// Once a frame.
    static void Update();

    static Ref<RRenderTexture> GetTemporary(const Descriptor& descriptor);
    static Ref<RRenderTexture> GetTemporary(int width, int height, int depthBufferBits,
                                            host::RenderTextureFormat colorFormat);
    static Ref<RRenderTexture> GetTemporary(int width, int height, int depthBufferBits, bool needAlpha = false);
    static Ref<RRenderTexture> GetTemporary(RtDimensionSize rtDimensionSize, int depthBufferBits,
                                            host::RenderTextureFormat colorFormat);
    /// Null and destroyed textures are ignored.
    static void ReleaseTemporary(RRenderTexture* rt);
    /// The same, and empties the reference, which would otherwise come back to life as somebody else's texture.
    static void Release(Ref<RRenderTexture>& rt) { ReleaseTemporary(std::exchange(rt, nullptr).Get()); }

    static Descriptor GetColorRtDescriptor(const BasePipelineContext& context, Vector2Int size, bool needAlpha);
    static Descriptor GetColorRtDescriptor(const BasePipelineContext& context, RtDimensionSize size, bool needAlpha);
    /// In the context's HDR format if the camera uses HDR.
    static Descriptor GetHDRColorRtDescriptor(const BasePipelineContext& context, Vector2Int size, bool needAlpha);
    static Descriptor GetDepthRtDescriptor(Vector2Int size, int depthBufferBits);
    /// One channel of floats that a compute kernel can write.
    static Descriptor GetGPUDepthRtDescriptor(Vector2Int size, int depthBufferBits);

    /// The format, one with alpha if that is needed, or the next best when the device cannot draw into it.
    static host::RenderTextureFormat GetRenderTextureFormat(ColorRtForamt colorFormat, bool isNeedAlpha);
    static bool SupportsRenderTextureFormat(host::RenderTextureFormat format);
    /// That share of the current camera's pixel size. The product is a truncated float: 80 percent of 1280 is 1023.
    static Vector2Int GetRenderTextureSize(RtDimensionSize rtDimensionSize);
    /// What the device gives when asked for 32 bits of depth.
    static int GetDepthBit();

    static int GetTotalRtCount();
    /// In bytes of graphics memory.
    static int GetTotalRtSize();
};

}  // namespace skiff
