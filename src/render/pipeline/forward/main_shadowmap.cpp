/*
 * Draws the main light's shadow casters into a tiled depth atlas and publishes what receivers need
 * to sample it. For each camera it handles, Execute first works out whether shadows apply, which
 * also fills in the atlas size and the cascade slices; it then obtains a texture of that size,
 * draws one tile per cascade and sets the receiver constants. If shadows do not apply, the
 * keywords are switched off and the texture is released. The light setup has to run earlier in the
 * same step, since the main light's index comes from it.
 */
#include "render/pipeline/forward/main_shadowmap.h"

#include "core/system_infos.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/settings/settings.h"
#include "render/pipeline/shader_names.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

using host::KeywordId;
using host::PropertyId;
using host::PropertyToId;

constexpr int kAtlasDepthBits = 16;
// Tile i sits in column i % 2 and row i / 2, so cascade 3 lands in column 1, row 1.
constexpr int kTilesPerRow = 2;
/// Texels around a tile that keep the cleared depth, so that filtering does not reach into its neighbour.
constexpr float kTileBorder = 4;
// The split settings are percentages, while the cascade computation is given ratios: 25 becomes
// 0.25.
constexpr float kPercent = 0.01f;

struct ConstantBuffer {
    PropertyId atlas = PropertyToId("_MainLightShadowmapTexture");
    PropertyId worldToShadow = PropertyToId("_MainLightWorldToShadow");
    PropertyId shadowParams = PropertyToId("_MainLightShadowParams");
    PropertyId splitSpheres[MainShadowmap::kMaxCascades] = {
        PropertyToId("_CascadeShadowSplitSpheres0"), PropertyToId("_CascadeShadowSplitSpheres1"),
        PropertyToId("_CascadeShadowSplitSpheres2"), PropertyToId("_CascadeShadowSplitSpheres3")};
    PropertyId splitSphereRadii = PropertyToId("_CascadeShadowSplitSphereRadii");
    PropertyId shadowOffsets[4] = {PropertyToId("_MainLightShadowOffset0"), PropertyToId("_MainLightShadowOffset1"),
                                   PropertyToId("_MainLightShadowOffset2"), PropertyToId("_MainLightShadowOffset3")};
    PropertyId shadowmapSize = PropertyToId("_MainLightShadowmapSize");
    // Named for the receivers of screen-space shadows; the pipeline gives it no value of its own.
    PropertyId screenShadowIntensity = PropertyToId("_ScreenShadowIntensity");
    PropertyId shadowBias = PropertyToId("_ShadowBias");
    PropertyId lightDirection = PropertyToId("_LightDirection");

    KeywordId shadows = PropertyToId(ShaderKeywordStrings::MainLightShadows);
    KeywordId cascades = PropertyToId(ShaderKeywordStrings::MainLightShadowCascades);
    KeywordId screen = PropertyToId(ShaderKeywordStrings::MainLightShadowScreen);
    KeywordId soft = PropertyToId(ShaderKeywordStrings::SoftShadows);
};
const ConstantBuffer ids;

// For an orthographic projection, 2 / projection(0, 0) is the width of the cascade's box, and
// dividing by the resolution gives the world size of a texel. An entry of 0.1 and 1000 texels give
// 20 / 1000 = 0.02. Scaling by it lets the bias grow with coarser cascades, and the minus sign
// turns positive settings into negative offsets.
Vector4 GetShadowBias(const PipelineShadowSetting& setting, const ShadowSliceData& slice) {
    const float texel = 2 / slice.cascade.projection(0, 0) / static_cast<float>(slice.resolution);
    return {-setting.shadowDepthBias * texel, -setting.shadowNormalBias * texel, 0, 0};
}

// The border is taken off all four sides: a 1024 tile with a border of 4 gives a square of 1016,
// starting 4 texels in.
Rect GetTile(const ShadowSliceData& slice, float border) {
    const float side = static_cast<float>(slice.resolution) - 2 * border;
    return {static_cast<float>(slice.offsetX) + border, static_cast<float>(slice.offsetY) + border, side, side};
}

}  // namespace

Ref<RRenderTexture> ShadowUtils::GetTemporaryShadowTexture(int width, int height, int bits) {
    // Every OpenGL ES 3 device can compare and filter depth.
    Ref<RRenderTexture> atlas = RenderTextures::GetTemporary(width, height, bits, host::RenderTextureFormat::Shadowmap);
    atlas->SetName("ShadowMap");
    atlas->SetFilterMode(host::FilterMode::Bilinear);
    atlas->SetWrapMode(host::TextureWrapMode::Clamp);
    return atlas;
}

// Starts from the shorter side and halves until enough square tiles fit. An atlas of 2048 x 2048
// with four tiles goes from 2048, which fits one, to 1024, which fits four; 2048 x 1024 with two
// tiles stays at 1024. The search stops at 1 even if the tiles still do not fit.
int ShadowUtils::GetMaxTileResolutionInAtlas(int atlasWidth, int atlasHeight, int tileCount) {
    int resolution = std::min(atlasWidth, atlasHeight);
    while (resolution > 1 && atlasWidth / resolution * atlasHeight / resolution < tileCount) resolution /= 2;
    return resolution;
}

// Halving and then adding one half maps clip space from -1..1 to 0..1 on all three axes: -1
// becomes 0 and 1 becomes 1. The result covers a whole texture until ApplySliceTransform narrows
// it to a tile.
Matrix4x4 ShadowUtils::GetShadowTransform(const Matrix4x4& projection, const Matrix4x4& view) {
    const Vector3 half = Vector3::One() / 2;
    return Matrix4x4::TRS(half, {}, half) * (projection * view);
}

// Scales and shifts the coordinates into the slice's tile and leaves the depth scale at 1. For a
// 1024 tile at (1024, 1024) in a 2048 atlas, a coordinate of 0.5 becomes 0.5 * 0.5 + 0.5 = 0.75.
// It multiplies onto the stored matrix, so it may be applied only once per slice, after the
// offsets and resolution are set.
void ShadowUtils::ApplySliceTransform(ShadowSliceData& slice, int atlasWidth, int atlasHeight) {
    const Vector2 atlas = Vector2Int{atlasWidth, atlasHeight}.ToVector2();
    const Rect tile = GetTile(slice, 0);
    slice.shadowTransform =
        Matrix4x4::TRS(Vector3(tile.GetMin() / atlas), {}, Vector3(tile.GetSize() / atlas, 1)) * slice.shadowTransform;
}

AttributeFlag MainShadowmap::GetAttributeFlag(const PipelineContext& context) const {
    const PipelineShadowSetting& setting = context.shadowSetting;
    // Decided from the settings and the kind of camera alone, because the flags are gathered
    // before any camera has been culled and its main light is known.
    const bool needsDepth = setting.isSupportShadow && setting.useScreenShadow && !context.isUIcamera;
    return needsDepth ? AttributeFlag::Intermediate | AttributeFlag::DepthMap : AttributeFlag{};
}

void MainShadowmap::Execute(ProcessStep processStep, PipelineContext& context) {
    if (processStep == ProcessStep::PipelineDispose) RenderTextures::Release(shadowmap);
    if (processStep != ProcessStep::CamerRender || !(context.isMainCamera || context.isEditModeCamera)) return;
    // This call also fills in the atlas size, the cascade count and the slices that the lines
    // below rely on.
    if (!CalcShadowIsOpening(context)) {
        isUseScreenShadow = false;
        return ClearShadowState(context);
    }

    isUseScreenShadow = context.shadowSetting.useScreenShadow;
    // A changed setting gives the atlas a new size, so the old texture goes back first. The next
    // check counts on the release having emptied the reference.
    if (shadowmap && (shadowmap->GetWidth() != shadowmapWidth || shadowmap->GetHeight() != shadowmapHeight))
        RenderTextures::Release(shadowmap);
    if (!shadowmap)
        shadowmap = ShadowUtils::GetTemporaryShadowTexture(shadowmapWidth, shadowmapHeight, kAtlasDepthBits);
    renderTarget.PushColorRt(context, ToTargetId(shadowmap), RenderBufferAction::ColorLoadStoreClearAll());
    RenderCSM(context);
    renderTarget.Pop(context);
    // Drawing the cascades left the light's view and projection set; the passes that follow need
    // the camera's.
    RenderPipelineUtil::RestoreCameraMatrices(context, *CommandScope(context));
}

void MainShadowmap::ClearShadowState(PipelineContext& context) {
    const CommandScope commands(context, "ClearShadowState");
    for (const KeywordId keyword : {ids.shadows, ids.cascades, ids.soft, ids.screen})
        commands->SetKeyword(keyword, false);
    RenderTextures::Release(shadowmap);
}

// Tells whether this camera gets shadows and, if so, prepares the sizes and slices for them. The
// test for a negative index has to come before the light is looked up.
bool MainShadowmap::CalcShadowIsOpening(const PipelineContext& context) {
    const PipelineShadowSetting& setting = context.shadowSetting;
    if (!setting.isSupportShadow || context.cameraRenderIndex > 0 || context.mainLightIndex < 0) return false;
    const host::Light& light = *context.visibleLights[context.mainLightIndex].light;
    if (light.shadows == host::LightShadows::None) return false;

    cascadeCount = setting.GetCascadesCount();
    shadowmapWidth = setting.GetShadowmapResoulution();
    // Two cascades lie side by side and need only half the height: a width of 2048 gives 2048 x
    // 1024 with tiles of 1024. One or four cascades use a square.
    shadowmapHeight = cascadeCount == 2 ? shadowmapWidth / 2 : shadowmapWidth;
    return ExtractDirectionalLightMatrix(
        context, light, ShadowUtils::GetMaxTileResolutionInAtlas(shadowmapWidth, shadowmapHeight, cascadeCount));
}

bool MainShadowmap::ExtractDirectionalLightMatrix(const PipelineContext& context, const host::Light& light,
                                                  int shadowResolution) {
    // The cascades beyond the count keep what an earlier frame gave them.
    const PipelineShadowSetting& setting = context.shadowSetting;
    for (int i = 0; i < cascadeCount; ++i) {
        const std::optional<host::ShadowCascade> cascade = host::ComputeDirectionalCascade(
            context.cullingResults, context.mainLightIndex, *context.camera,
            {.index = i,
             .count = cascadeCount,
             .splitRatios = Vector3(setting.csSplit1, setting.csSplit2, setting.csSplit3) * kPercent,
             .shadowDistance = setting.shadowDistance,
             .resolution = shadowResolution,
             .nearPlaneOffset = light.shadowNearPlane});
        // One cascade that cannot be computed turns shadows off altogether, rather than leaving a
        // gap between the others.
        if (!cascade) return false;
        // With a resolution of 1024, cascades 0 to 3 start at (0, 0), (1024, 0), (0, 1024) and
        // (1024, 1024).
        slicesDatas[i] = {*cascade, ShadowUtils::GetShadowTransform(cascade->projection, cascade->view),
                          i % kTilesPerRow * shadowResolution, i / kTilesPerRow * shadowResolution, shadowResolution};
        ShadowUtils::ApplySliceTransform(slicesDatas[i], shadowmapWidth, shadowmapHeight);
    }
    return true;
}

void MainShadowmap::RenderCSM(PipelineContext& context) {
    const host::VisibleLight& visible = context.visibleLights[context.mainLightIndex];
    visible.light->renderingLayerMask = static_cast<uint32_t>(context.shadowSetting.renderingLayerMask);
    for (const ShadowSliceData& slice : std::span(slicesDatas).first(cascadeCount)) {
        CommandScope commands(context, "Render Main Shadowmap");
        commands->SetGlobalVector(ids.shadowBias, GetShadowBias(context.shadowSetting, slice));
        commands->SetGlobalVector(ids.lightDirection, -visible.localToWorldMatrix.GetColumn(2));
        // The viewport spans the full tile, to agree with the matrix receivers use, and only the
        // scissor keeps the border free.
        commands->SetViewport(GetTile(slice, 0));
        commands->EnableScissorRect(GetTile(slice, kTileBorder));
        commands->SetViewProjectionMatrices(slice.cascade.view, slice.cascade.projection);
        // The recorded state has to be submitted before the casters are drawn, because that draw
        // is issued outside this command buffer and would otherwise use the previous tile's state.
        commands.Execute();
        host::DrawShadowCasters(context.cullingResults, context.mainLightIndex, slice.cascade.cullingSphere);
        commands->DisableScissorRect();
    }
    SetupMainLightShadowReceiverConstants(context, *visible.light);
}

void MainShadowmap::SetupMainLightShadowReceiverConstants(PipelineContext& context,
                                                          const host::Light& shadowLight) const {
    const CommandScope commands(context, "Render Receive");
    commands->SetKeyword(ids.shadows, !isUseScreenShadow);
    commands->SetKeyword(ids.screen, false);
    commands->SetKeyword(ids.cascades, cascadeCount > 1);

    // A point beyond the last cascade picks a matrix of zeros, and with it a depth that nothing is in front of.
    std::array<Matrix4x4, kMaxCascades + 1> mainLightShadowMatrices;
    mainLightShadowMatrices.fill(Matrix4x4::Zero());
    // Unused entries stay zero, and the extra one at the end serves points outside every cascade.
    for (int i = 0; i < cascadeCount; ++i) mainLightShadowMatrices[i] = slicesDatas[i].shadowTransform;
    commands->SetGlobalTexture(ids.atlas, ToTargetId(shadowmap));
    commands->SetGlobalMatrixArray(ids.worldToShadow, mainLightShadowMatrices);
    commands->SetGlobalVector(ids.shadowParams, {shadowLight.shadowStrength, 0, 0, 0});

    // A single cascade leaves nothing to choose between, so the spheres are sent only for two or
    // more.
    if (cascadeCount > 1) {
        Vector4 radii;
        for (int i = 0; i < kMaxCascades; ++i) {
            commands->SetGlobalVector(ids.splitSpheres[i], slicesDatas[i].cascade.cullingSphere);
            radii[i] = slicesDatas[i].cascade.cullingSphere.w;
        }
        // Radii are sent squared, so that they can be compared with squared distances without a
        // root: 10 becomes 100.
        commands->SetGlobalVector(ids.splitSphereRadii, radii * radii);
    }

    // Soft shadows need both the pipeline setting and the light's own choice.
    const bool isSoft = context.shadowSetting.isSupportSoftShadow && shadowLight.shadows == host::LightShadows::Soft;
    commands->SetKeyword(ids.soft, isSoft);
    if (!isSoft) return;
    const Vector2 size = Vector2Int{shadowmapWidth, shadowmapHeight}.ToVector2(), texel = Vector2::One() / size;
    // Texel size first, then the size in texels: a 2048 square gives (1/2048, 1/2048, 2048, 2048).
    commands->SetGlobalVector(ids.shadowmapSize, Vector4(texel, size.x, size.y));
    if (!SystemInfos::GetIsMobileDevice()) return;
    constexpr Vector2 kCorners[] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    // Mobile devices also get four sample offsets, half a texel towards each corner; at 2048 that
    // is about 0.000244 either way.
    for (std::size_t i = 0; i < std::size(kCorners); ++i)
        commands->SetGlobalVector(ids.shadowOffsets[i], Vector4(kCorners[i] * texel));
}

}  // namespace skiff
