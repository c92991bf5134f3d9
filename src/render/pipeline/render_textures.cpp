/*
 * Hands out pooled render textures and shadows each with a record keyed by its instance id. The
 * `GetTemporary` overloads all end in the one that takes a descriptor, which adds or revives the
 * record; `ReleaseTemporary` stamps it with the frame time, and `Update` later drops it. The
 * records and both totals live in one `state`, which counts only between `Initialize` and
 * `Dispose`. The descriptor and format functions don't touch it: they turn a wanted colour format
 * into one that the device can draw into.
 */
#include "render/pipeline/render_textures.h"

#include <algorithm>
#include <optional>

#include "core/scheduling/frame_time.h"
#include "render/pipeline/cameras.h"

namespace skiff {
namespace {

using host::RenderTextureFormat;

constexpr float kLingerSeconds = 1;
// As a float this lies just under a hundredth, so a product with it can land just below a whole
// number.
constexpr float kPercent = 0.01f;

struct TempRendertextureItem {
    // An id and not a reference, so that a record never keeps its texture alive.
    int instanceId;
    /// As it was at the first take.
    int size;
    /// None while it is in use.
    std::optional<float> releaseTime;
};

struct State {
    bool isInitialize = false;
    /// There are a few dozen at most, oldest first.
    std::vector<TempRendertextureItem> tempRtDic;
    int totalRtCount = 0;
    int totalRtSize = 0;
};
State state;

// The pointer goes into the vector, so it holds only until a record is added or erased.
TempRendertextureItem* FindItem(const RRenderTexture& rt) {
    const auto found = std::ranges::find(state.tempRtDic, rt.GetInstanceID(), &TempRendertextureItem::instanceId);
    return found != state.tempRtDic.end() ? &*found : nullptr;
}

// A texture that the pool gives out again within its second still has its record, and only loses
// its release time. Released at 10.0 and taken at 10.5, it goes on counting as one texture, with
// its memory added once.
void TryIncRtSize(const RRenderTexture& rt) {
    if (!state.isInitialize) return;
    if (TempRendertextureItem* item = FindItem(rt)) return item->releaseTime.reset();
    state.tempRtDic.push_back({rt.GetInstanceID(), rt.GetGraphicMem(), std::nullopt});
    ++state.totalRtCount;
    state.totalRtSize = WrapAdd(state.totalRtSize, rt.GetGraphicMem());
}

// Formats that are not named here pass unchanged, whether or not they have alpha.
ColorRtForamt WithAlpha(ColorRtForamt format) {
    using enum ColorRtForamt;
    if (format == RGB565) return Default;
    return format == DefaultHDR || format == RGB111110Float ? ARGBHalf : format;
}

// This is a single step, and its result is not tested against the device again.
ColorRtForamt GetFallback(ColorRtForamt format) {
    using enum ColorRtForamt;
    switch (format) {
        case ARGBHalf:
        case RGB565: return Default;
        case RGB111110Float: return DefaultHDR;
        case RHalf: return RFloat;
        default: return format;
    }
}

}  // namespace

// A second call while running changes nothing, so the records of textures in use survive it.
// Otherwise the totals start again from zero.
void RenderTextures::Initialize() {
    if (!state.isInitialize) state = {.isInitialize = true, .tempRtDic = {}};
}

// The totals keep their last values until the next `Initialize`. Textures still in use lose their
// records, but can be given back as usual.
void RenderTextures::Dispose() {
    state.isInitialize = false;
    state.tempRtDic.clear();
}

// Drops one record at most in a call, so three that expire together take three calls to leave the
// totals. The wait must be exceeded: a texture released at 10.0 still counts at 11.0, and goes at
// the first update after that.
void RenderTextures::Update() {
    const auto expired = std::ranges::find_if(state.tempRtDic, [](const TempRendertextureItem& item) {
        return item.releaseTime && SRPTime::GetFrameTime() - *item.releaseTime > kLingerSeconds;
    });
    if (expired == state.tempRtDic.end()) return;
    --state.totalRtCount;
    // The size comes from the record, because the texture itself may be gone by now.
    state.totalRtSize = WrapSub(state.totalRtSize, expired->size);
    state.tempRtDic.erase(expired);
}

Ref<RRenderTexture> RenderTextures::GetTemporary(const Descriptor& descriptor) {
    Ref<RRenderTexture> rt = RRenderTexture::GetTemporary(descriptor);
    TryIncRtSize(*rt);
    return rt;
}

Ref<RRenderTexture> RenderTextures::GetTemporary(int width, int height, int depthBufferBits,
                                                 RenderTextureFormat colorFormat) {
    return GetTemporary({width, height, colorFormat, depthBufferBits});
}

Ref<RRenderTexture> RenderTextures::GetTemporary(int width, int height, int depthBufferBits, bool needAlpha) {
    // Alpha is settled by the choice of format here, hence the `false`. Where the device supports
    // neither choice, both end up as `Default`.
    return GetTemporary(width, height, depthBufferBits,
                        GetRenderTextureFormat(needAlpha ? ColorRtForamt::ARGBHalf : ColorRtForamt::RGB565, false));
}

Ref<RRenderTexture> RenderTextures::GetTemporary(RtDimensionSize rtDimensionSize, int depthBufferBits,
                                                 RenderTextureFormat colorFormat) {
    const Vector2Int size = GetRenderTextureSize(rtDimensionSize);
    return GetTemporary(size.x, size.y, depthBufferBits, colorFormat);
}

void RenderTextures::ReleaseTemporary(RRenderTexture* rt) {
    if (!IsAlive(rt)) return;
    // A texture taken while counting was off has no record, and simply goes back to the pool.
    if (TempRendertextureItem* item = FindItem(*rt)) item->releaseTime = SRPTime::GetFrameTime();
    RRenderTexture::ReleaseTemporary(rt);
}

RenderTextures::Descriptor RenderTextures::GetColorRtDescriptor(const BasePipelineContext& context, Vector2Int size,
                                                                bool needAlpha) {
    return {size.x, size.y, GetRenderTextureFormat(context.GetUseColorFormat(), needAlpha)};
}

RenderTextures::Descriptor RenderTextures::GetColorRtDescriptor(const BasePipelineContext& context,
                                                                RtDimensionSize size, bool needAlpha) {
    return GetColorRtDescriptor(context, GetRenderTextureSize(size), needAlpha);
}

RenderTextures::Descriptor RenderTextures::GetHDRColorRtDescriptor(const BasePipelineContext& context, Vector2Int size,
                                                                   bool needAlpha) {
    if (!Cameras::GetCameraIsUseHdr(context)) return GetColorRtDescriptor(context, size, needAlpha);
    return {size.x, size.y, GetRenderTextureFormat(context.GetUseHdrColorFormat(), needAlpha)};
}

RenderTextures::Descriptor RenderTextures::GetDepthRtDescriptor(Vector2Int size, int depthBufferBits) {
    return {size.x, size.y, RenderTextureFormat::Depth, depthBufferBits};
}

RenderTextures::Descriptor RenderTextures::GetGPUDepthRtDescriptor(Vector2Int size, int depthBufferBits) {
    return {size.x, size.y, RenderTextureFormat::RFloat, depthBufferBits, true};
}

RenderTextureFormat RenderTextures::GetRenderTextureFormat(ColorRtForamt colorFormat, bool isNeedAlpha) {
    // Alpha comes before the device test, so the fallback is that of the replaced format. With
    // alpha, `RGB111110Float` becomes `ARGBHalf`, and `Default` if that is unsupported; without
    // alpha its fallback is `DefaultHDR`.
    const ColorRtForamt wanted = isNeedAlpha ? WithAlpha(colorFormat) : colorFormat;
    return ToHostFormat(SupportsRenderTextureFormat(ToHostFormat(wanted)) ? wanted : GetFallback(wanted));
}

bool RenderTextures::SupportsRenderTextureFormat(RenderTextureFormat format) {
    // The host answers from what it learnt of the device at start-up.
    return host::IsFormatSupported(format);
}

Vector2Int RenderTextures::GetRenderTextureSize(RtDimensionSize rtDimensionSize) {
    // The enum's value is the percentage itself. Not every share loses a pixel to the rounding: 50
    // gives a factor of exactly 0.5, and 640 out of 1280.
    const Vector2 size = Cameras::GetCameraPixelSize().ToVector2() * (static_cast<float>(rtDimensionSize) * kPercent);
    return {ToInt32(size.x), ToInt32(size.y)};
}

int RenderTextures::GetDepthBit() {
    return host::GetGrantedDepthBits(ToUnderlying(DepthBit::DepthStencil32));
}

int RenderTextures::GetTotalRtCount() {
    return state.totalRtCount;
}

int RenderTextures::GetTotalRtSize() {
    return state.totalRtSize;
}

}  // namespace skiff
