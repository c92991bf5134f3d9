/*
 * Turns the blended volume values into draws on the camera's picture. FXAA redraws the picture at
 * once, while bloom and the colour table leave textures and numbers in the UberData of the
 * PostState they share; the uber step then applies those in one draw, so it has to come after
 * them. The steps find the picture through the render target's active colour, which moves on with
 * each blit into an intermediate. The volume stack must already be blended for the camera when a
 * step is asked or run.
 */
#include "render/pipeline/post/posts.h"

#include "host/base/format.h"
#include "host/loop/time.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/pipeline_asset.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/post/bloom_pyramid.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

using host::PropertyId;
using host::PropertyToId;
using Levels = std::array<RenderTargetHandle, BloomPyramid::kMaxLevels>;

// A float, so that quotients such as 1 / kLutWidth keep their fraction. With a kSize of 32 the
// table is 1024 texels wide and 32 high.
constexpr float kLutSize = ColorLookup::kSize;
constexpr float kLutWidth = kLutSize * kLutSize;

// The prefix "_BloomMipUp" gives "_BloomMipUp0", "_BloomMipUp1" and so on. RenderPyramid indexes
// the names by level, so its level count must not exceed kMaxLevels.
Levels NameLevels(std::string_view prefix) {
    Levels levels;
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = RenderTargetHandle(Format("{0}{1}", prefix, i));
    return levels;
}

struct Ids {
    PropertyId edgeThresholdMin = PropertyToId("_EdgeThresholdMin");
    PropertyId edgeThreshold = PropertyToId("_EdgeThreshold");
    PropertyId subpixelBlend = PropertyToId("_SubpixelBlend");

    PropertyId bloomParams = PropertyToId("_Params");
    PropertyId mainTexLowMip = PropertyToId("_MainTexLowMip");
    Levels bloomMipUp = NameLevels("_BloomMipUp");
    Levels bloomMipDown = NameLevels("_BloomMipDown");
    PropertyId bloomTexture = PropertyToId("_Bloom_Texture");

    PropertyId colorLutTexture = PropertyToId("_ColorLutTexture");

    PropertyId mainTex = PropertyToId("_MainTex");
};
const Ids ids;

// Shared by the bloom levels and the drawn colour table. An 11-11-10 float format holds values
// above 1, but no alpha and no negative values.
host::RenderTextureFormat GetWideFormat() {
    return RenderTextures::GetRenderTextureFormat(ColorRtForamt::RGB111110Float, false);
}

/// Draws the camera's picture through the material into the next intermediate.
void BlitToNextImtermediate(PipelineContext& context, RenderTarget& renderTarget, host::CommandBuffer& commands,
                            host::Material* material) {
    // Must be read before the next intermediate is taken: that call makes the new texture the
    // active colour, and the blit would then read its own target.
    const host::RenderTargetId source = renderTarget.GetActiveColorRT();
    commands.Blit(source,
                  ToTargetId(renderTarget.NextIntermediateColorRT(context, RenderBufferAction::ColorOnlyStore())),
                  material);
}

// Post exposure is not written here. Render passes it on in `lutParams`, so it goes on following
// the volumes after the table has been drawn.
void SetGrading(host::Material& material, host::VolumeStack& stack) {
    const auto set = [&](std::string_view name, const Vector4& value) {
        material.SetVector(PropertyToId(name), value);
    };
    set("_Lut_Params", {kLutSize, 0.5f / kLutWidth, 0.5f / kLutSize, kLutSize / (kLutSize - 1)});

    // A grade that is off keeps the values it last wrote; its keyword tells the shader to ignore them.
    const auto& balance = stack.Get<WhiteBalance>();
    // Written for both outcomes, because the shared material keeps its keywords between calls and
    // would otherwise go on with an earlier grade.
    material.SetKeyword(PropertyToId("_WHITE_BALANCE"), balance.IsActive());
    if (balance.IsActive())
        set("_ColorBalance", Vector4(ColorLutPost::GetColorBalance(balance.temperature.Get(), balance.tint.Get())));

    const auto& adjustments = stack.Get<ColorAdjustments>();
    // The settings become plain factors: a hue shift of 90 gives 0.25, a saturation of -100 gives
    // 0, a contrast of 50 gives 1.5. The colour filter has an effect only while another adjustment
    // is set, since it does not make the component active.
    material.SetKeyword(PropertyToId("_COLOR_ADJUSTMENT"), adjustments.IsActive());
    if (adjustments.IsActive()) {
        set("_HueSatCon", {adjustments.hueShift.Get() / 360, adjustments.saturation.Get() / 100 + 1,
                           adjustments.contrast.Get() / 100 + 1, 0});
        set("_ColorFilter", adjustments.colorFilter.Get().Linear().ToVector4());
    }

    const auto& tone = stack.Get<Tonemapping>();
    const bool isNeutral = tone.mode.Get() == TonemappingMode::Neutral;
    material.SetKeyword(PropertyToId("_TONEMAP_NEUTRAL"), isNeutral);
    if (!isNeutral) return;
    set("_TonemapParams1", {tone.factorA.Get(), tone.factorB.Get(), tone.factorC.Get(), tone.factorD.Get()});
    set("_TonemapParams2", {tone.factorE.Get(), tone.factorF.Get(), tone.whiteLevel.Get(), tone.whiteClip.Get()});
}

/// From a chromaticity to the responses of the long, medium and short cones, by the CAT02 matrix.
Vector3 ToConeSpace(float x, float y) {
    // XYZ at a luminance of 1, so y must not be 0. Daylight at x = 0.31271 has a y of about 0.3291
    // and gives roughly (0.950, 1, 1.088).
    const Vector3 xyz{x / y, 1, (1 - x - y) / y};
    return {Dot(xyz, {0.7328f, 0.4296f, -0.1624f}), Dot(xyz, {-0.7036f, 1.6975f, 0.0061f}),
            Dot(xyz, {0.0030f, 0.0136f, 0.9834f})};
}

/// The y of the daylight that has this x.
float GetDaylightY(float x) {
    return -3 * x * x + 2.87f * x - 0.275f;
}

}  // namespace

bool FXAAPost::IsOpening(const PipelineContext& context) {
    return context.postProcessing.IsOpenPostComponent(context, PostProcessingFlag::FXAA) &&
           state.stack.Get<FXAA>().IsActive();
}

void FXAAPost::Render(PipelineContext& context) {
    // Other cameras keep their active picture, as no new intermediate is taken for them.
    if (!context.isMainCamera) return;
    const auto& fxaa = state.stack.Get<FXAA>();
    CommandScope commands(context, "PostPosing FXAA");
    commands->SetGlobalFloat(ids.edgeThresholdMin, fxaa.edgeThresholdMin.Get());
    commands->SetGlobalFloat(ids.edgeThreshold, fxaa.edgeThreshold.Get());
    commands->SetGlobalFloat(ids.subpixelBlend, fxaa.subpixelBlend.Get());
    BlitToNextImtermediate(context, state.renderTarget, *commands, context.resources.featureMaterials.fxaa.Get());
}

bool BloomPost::IsOpening(const PipelineContext& context) {
    if (context.postProcessing.IsOpenPostComponent(context, PostProcessingFlag::Bloom))
        return state.stack.Get<Bloom>().IsActive();
    // Another kind of camera going without must not undo the main camera's throttle.
    if (context.isMainCamera) passTime = context.setting->resetFrameTime;
    return false;
}

void BloomPost::Render(PipelineContext& context) {
    Ref<RRenderTexture>& result = context.isMainCamera ? mainPostRT : postRT;
    // Other cameras render their bloom on every call. The short circuit also keeps their frames
    // out of `passTime`, which belongs to the main camera.
    const bool isDue = !context.isMainCamera ||
                       BloomPyramid::IsDue(passTime, host::Time::GetDeltaTime(), context.postProcessing.bloomFrameRate);
    if (isDue || !result) RenderPyramid(context, result);
    // Needed on throttled frames too: once Clear has switched bloom off, this call brings the kept
    // result back.
    ApplyToUber(result.Get());
}

// With three levels, the picture goes into down 0, then through up 1 into down 1, and through up 2
// into down 2. On the way back, down 1 and down 2 make up 1, and down 0 and up 1 make the result.
// The levels are released at the end; the result stays with the caller.
void BloomPost::RenderPyramid(PipelineContext& context, Ref<RRenderTexture>& result) {
    using namespace BloomPyramid;
    // At either end of its range, the upsampling would drop all levels but one.
    constexpr float kLeastScatter = 0.05f, kScatterRange = 0.9f;
    // Checked before the old result is released, so a missing material leaves the last picture in
    // place.
    host::Material* material = context.TryGetSharedMaterial(context.resources.postShaders.bloom);
    if (!material) return;
    const auto& bloom = state.stack.Get<Bloom>();
    // A scatter of 0.7 becomes 0.05 + 0.9 * 0.7 = 0.68; the ends 0 and 1 become 0.05 and 0.95.
    material->SetVector(ids.bloomParams, GetParams(kLeastScatter + kScatterRange * bloom.scatter.Get(),
                                                   bloom.clamp.Get(), bloom.threshold.Get()));

    Vector2Int size = RenderTextures::GetRenderTextureSize(context.postProcessing.bloomPrefilterSize);
    const int levelCount = GetLevelCount(size, context.postProcessing.bloomPyramidSize);
    const host::RenderTextureFormat format = GetWideFormat();
    RenderTextures::Release(result);
    result = RenderTextures::GetTemporary(size.x, size.y, 0, format);

    const Levels &down = ids.bloomMipDown, &up = ids.bloomMipUp;
    const CommandScope commands(context, "PostPosing Bloom");
    // Captures `size` by reference: a level gets the size that holds when it is taken, so `size`
    // has to be stepped down first.
    const auto take = [&](const RenderTargetHandle& level) {
        commands->GetTemporaryRT(level.id, {size.x, size.y, format}, host::FilterMode::Bilinear);
    };
    take(down[0]);
    // A pyramid of one level has nothing to add up.
    commands->Blit(state.renderTarget.GetActiveColorRT(), levelCount > 1 ? down[0].Identifier() : ToTargetId(result),
                   material, kPrefilter);
    for (int i = 1; i < levelCount; ++i) {
        size = GetNextLevelSize(size);
        take(down[i]);
        take(up[i]);
        // Here up[i] is scratch space for the horizontal half of the blur. The way back overwrites
        // it, except at the smallest level.
        commands->Blit(down[i - 1].Identifier(), up[i].Identifier(), material, kBlurHorizontal);
        commands->Blit(up[i].Identifier(), down[i].Identifier(), material, kBlurVertical);
    }
    for (int i = levelCount - 2; i >= 0; --i) {
        // The smallest level has no upsampled version, so the first step takes it from the down
        // chain; later steps take what the step before has just written.
        commands->SetGlobalTexture(ids.mainTexLowMip, (i == levelCount - 2 ? down : up)[i + 1].Identifier());
        const host::RenderTargetId destination = RenderTarget::WrapperTarget(
            *commands, i > 0 ? up[i].Identifier() : ToTargetId(result), RenderBufferAction::ColorOnlyStore());
        commands->Blit(down[i].Identifier(), destination, material, kUpsample);
    }
    // The up chain starts at level 1: its level 0 is the result, which was never taken under that name.
    for (int i = 0; i < levelCount; ++i) commands->ReleaseTemporaryRT(down[i].id);
    for (int i = 1; i < levelCount; ++i) commands->ReleaseTemporaryRT(up[i].id);
}

// For a screen of ratio 2 and dirt of ratio 1, the scale is (1, 0.5) and the offset (0, 0.25): the
// full width of the dirt and the middle half of its height.
Vector4 BloomPost::GetDirtScaleOffset(float dirtRatio, float screenRatio) {
    const Vector2 scale = Min(Vector2(screenRatio / dirtRatio, dirtRatio / screenRatio), Vector2::One());
    return Vector4(scale, (1 - scale.x) / 2, (1 - scale.y) / 2);
}

void BloomPost::ApplyToUber(RRenderTexture* result) {
    const auto& bloom = state.stack.Get<Bloom>();
    // Black stands in for an absent dirt texture, so there is a size to divide by and a texture to
    // bind.
    host::Texture2D* dirt = bloom.dirtTexture.Get() ? bloom.dirtTexture.Get().Get() : host::Texture2D::GetBlack();
    const Vector2 dirtSize = Vector2Int{dirt->GetWidth(), dirt->GetHeight()}.ToVector2();
    const Vector2 screenSize = Cameras::GetCameraSize().ToVector2();
    UberData& uberData = state.uberData;
    uberData.SetBloom(bloom.intensity.Get(), bloom.tint.Get(), result);
    uberData.bloomDirtTexture = dirt;
    uberData.bloomDirtScaleOffset = GetDirtScaleOffset(dirtSize.x / dirtSize.y, screenSize.x / screenSize.y);
    uberData.bloomDirtIntensity = bloom.dirtIntensity.Get();
}

void BloomPost::OnPipelineDispose() {
    RenderTextures::Release(mainPostRT);
    RenderTextures::Release(postRT);
}

// Divides daylight's cone responses by those of the shifted white. With both settings at 0 the two
// whites are the same and the factors are (1, 1, 1).
Vector3 ColorLutPost::GetColorBalance(float temperature, float tint) {
    constexpr float kDaylightX = 0.31271f;
    // How far a unit of each setting moves the white point. Towards red, the daylight curve is the longer.
    constexpr float kStep = 0.05f / 65, kCoolStep = 2 * kStep;
    // A temperature of 65 gives 0.31271 - 0.05 = 0.26271, towards blue; -65 gives 0.31271 + 0.1 =
    // 0.41271, towards red.
    const float x = kDaylightX - temperature * (temperature < 0 ? kCoolStep : kStep);
    const Vector3 daylight = ToConeSpace(kDaylightX, GetDaylightY(kDaylightX));
    // Temperature moves the white along the daylight curve and tint moves it off the curve: a tint
    // of 65 raises y by 0.05.
    const Vector3 white = ToConeSpace(x, GetDaylightY(x) + tint * kStep);
    return {daylight.x / white.x, daylight.y / white.y, daylight.z / white.z};
}

bool ColorLutPost::IsOpening(const PipelineContext& context) {
    host::VolumeStack& stack = state.stack;
    return context.postProcessing.IsOpenPostComponent(context, PostProcessingFlag::ColorLut) &&
           (stack.Get<ColorLookup>().IsActive() || stack.Get<WhiteBalance>().IsActive() ||
            stack.Get<ColorAdjustments>().IsActive() || stack.Get<Tonemapping>().IsActive());
}

void ColorLutPost::Render(PipelineContext& context) {
    const auto& lookup = state.stack.Get<ColorLookup>();
    const bool isUserLut = lookup.IsActive();
    // The profile's own table wins, and the grading values then have no effect.
    if (!isUserLut) RenderProcedureLut(context);
    if (!isUserLut && !procedureColorLutTexture) return;

    // Another camera may have bound the other kind of table since the last frame.
    CommandScope(context, "PostPosing ColorLut")
        ->SetGlobalTexture(ids.colorLutTexture, isUserLut ? host::RenderTargetId(lookup.texture.Get())
                                                          : host::RenderTargetId(procedureColorLutTexture));
    UberData& uberData = state.uberData;
    uberData.colorLutIsActed = true;
    uberData.isUserColorLut = isUserLut;
    // With a kSize of 32 the first three are 1/1024, 1/32 and 31. `isUserColorLut` tells which
    // meaning the last one has: a contribution is passed as it is, while an exposure of 1 becomes
    // a factor of 2.
    uberData.lutParams = {
        1 / kLutWidth, 1 / kLutSize, kLutSize - 1,
        isUserLut ? lookup.contribution.Get() : std::exp2(state.stack.Get<ColorAdjustments>().postExposure.Get())};
}

void ColorLutPost::RenderProcedureLut(PipelineContext& context) {
    host::Material* material = context.TryGetSharedMaterial(context.resources.postShaders.colorLut);
    if (!material) return;
    // The table is drawn once, but its material follows the volumes every frame.
    SetGrading(*material, state.stack);
    if (procedureColorLutTexture) return;
    procedureColorLutTexture = host::RenderTexture::GetTemporary(
        {ColorLookup::kSize * ColorLookup::kSize, ColorLookup::kSize, GetWideFormat()});
    procedureColorLutTexture->SetName("ProcedureColorLutTexture");
    CommandScope(context, "PostPosing ColorLut")->Blit({}, procedureColorLutTexture, material);
    // The blit leaves the table bound as the render target, so the camera's own target is bound
    // again for what follows.
    state.renderTarget.RevertRenderTarget(context);
}

// Emptying the reference is also what lets a later Render draw a new table, from the values of
// that time.
void ColorLutPost::OnPipelineDispose() {
    host::RenderTexture::ReleaseTemporary(std::exchange(procedureColorLutTexture, nullptr).Get());
}

void UberPost::Render(PipelineContext& context) {
    if (!state.uberData.IsActive()) return;
    if (HasAny(context.nextCamerasAttributeFlag, AttributeFlag::Intermediate)) {
        const CommandScope commands(context, "UberPost");
        host::Material* material = SetupRender(context, *commands);
        // The passes after this one find the picture it read as "_MainTex".
        commands->SetGlobalTexture(ids.mainTex, state.renderTarget.GetActiveColorRT());
        BlitToNextImtermediate(context, state.renderTarget, *commands, material);
    } else {
        // The blit is registered first, as TryFinalBlit does nothing without one. If there is no
        // picture to read yet, it stays registered for the render target to run or drop later.
        state.renderTarget.SetFinalBlit(this);
        state.renderTarget.TryFinalBlit(context);
    }
}

// The render target calls this back with the picture to show. The uber data is read at that
// moment, not when the blit was registered.
void UberPost::BlitToBackBuffer(PipelineContext& context, const host::RenderTargetId& colorRT) {
    const CommandScope commands(context, "UberPost");
    RenderPipelineUtil::BlitToBackBuffer(context, *commands, colorRT, SetupRender(context, *commands));
}

host::Material* UberPost::SetupRender(PipelineContext& context, host::CommandBuffer& commands) {
    host::Material* material = context.TryGetSharedMaterial(context.resources.postShaders.uber);
    // Falls back to the final blit's material, with no uber values set on it.
    if (!material) return context.TryGetSharedMaterial(context.resources.builtinShaders.finalBlit);
    state.uberData.ApplyTo(*material);
    if (state.uberData.bloomIsActed)
        commands.SetGlobalTexture(ids.bloomTexture, ToTargetId(state.uberData.bloomTexture));
    return material;
}

}  // namespace skiff
