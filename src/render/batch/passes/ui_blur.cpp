/*
 * Blurs the active colour picture by alternating vertical and horizontal blits down a chain of
 * texture pairs and back up, then copies the result into a texture given from outside. The setters
 * only fill a file-wide state, which `Draw` reads. The first `Draw` creates the chain and
 * `OnGameStop` releases it, so its textures and number of levels are fixed in between. The
 * attribute flags hang on the same test as `Draw`, so the camera is asked for an intermediate
 * target only when the pass would run.
 */
#include "render/batch/passes/ui_blur.h"

#include <algorithm>
#include <array>

#include "host/base/format.h"
#include "render/batch/batch_render_target.h"
#include "render/objects/material_object.h"
#include "render/pipeline/features/blur.h"
#include "render/pipeline/render_textures.h"

namespace skiff {
namespace {

/// The globals that a level's two textures are bound under.
struct LevelIds {
    int ver = 0, hor = 0;
};

struct Level {
    LevelIds ids;
    Ref<RRenderTexture> verticalRT, horizontalRT;
};

struct State {
    bool isInitialize = false;
    bool isEnabled = false;
    bool isUseOverrideIntermediate = false;
    int offsetsID = 0;
    float gaussianMaxRadius = 0;
    int count = 0;
    // Belongs to whoever set it: a stop drops the reference without releasing the texture, unlike
    // those of the levels.
    Ref<RRenderTexture> destRt;
    RtDimensionSize rtSize = RtDimensionSize::Percent30;
    std::array<LevelIds, BlurNewK7::kMaxIterations> levelIds;
    /// None until it has run.
    std::optional<std::vector<Level>> m_Pyramid;
};
State state;

// Every level has the same size, so the blur widens by repeated passes and not by shrinking the
// picture.
std::vector<Level> CreatePyramid(Vector2Int size) {
    const RenderTextures::Descriptor descriptor{size.x, size.y,
                                                RenderTextures::GetRenderTextureFormat(ColorRtForamt::Default, false)};
    std::vector<Level> levels(state.count);
    // This sets the ids and the vertical texture; the horizontal one stays null until the next
    // loop.
    for (int i = 0; i < state.count; ++i) levels[i] = {state.levelIds[i], RenderTextures::GetTemporary(descriptor)};
    for (Level& level : levels) level.horizontalRT = RenderTextures::GetTemporary(descriptor);
    return levels;
}

/// The radius is in pixels of a picture 512 high, so that the blur looks the same at any size; across, it is scaled by
/// the height over the width.
std::pair<Vector4, Vector4> GetOffsets(float radius, Vector2Int size) {
    // With a radius of 4 and a picture of 800 by 400, the offsets are 0.0078125 down and
    // 0.00390625 across. Both come to 3.125 pixels, so the blur is equally wide in the two
    // directions.
    constexpr float kReferenceHeight = 512;
    // At least 1, so that an empty size cannot divide by zero.
    const auto width = static_cast<float>(std::max(size.x, 1)), height = static_cast<float>(std::max(size.y, 1));
    return {{0, radius / kReferenceHeight, 0, 0}, {radius * height / (kReferenceHeight * width), 0, 0, 0}};
}

void Record(RBatchCommandBuffer& cmd, std::span<const Level> levels, Vector2Int size) {
    for (const Level& level : levels) {
        cmd.SetGlobalTexture(level.ids.ver, level.verticalRT.Get());
        cmd.SetGlobalTexture(level.ids.hor, level.horizontalRT.Get());
    }
    // Taken before the first blit, which binds another target.
    RRenderTexture* source = RBatchRenderTarget::GetActiveColorRT();
    // On the way down the blit binds its destination itself; on the way up and into the destination each target is
    // bound first, to be drawn over whole without loading what it held.
    const auto blitTo = [&](RRenderTexture* destination, const Ref<RMaterial>& material, bool isBound) {
        // Each blit reads what the one before it wrote: the exchange hands over the old source and
        // makes this destination the next one.
        cmd.Blit(std::exchange(source, destination),
                 isBound ? RBatchRenderTarget::WrapperTarget(cmd, destination) : destination, material.Get());
    };
    const auto [vertical, horizontal] = GetOffsets(state.gaussianMaxRadius, size);
    // With no levels this is -1, the loop below does not run, and the picture is copied to the
    // destination without blur.
    const int last = static_cast<int>(levels.size()) - 1;
    // Down the levels, and up again.
    for (int step = 0; step <= 2 * last; ++step) {
        // With three levels, `last` is 2 and steps 0 to 4 visit levels 0, 1, 2, 1, 0; the deepest
        // is drawn once, and steps 3 and 4 count as going up.
        const Level& level = levels[std::min(step, 2 * last - step)];
        const bool isUp = step > last;
        // Both directions use one material, so this global alone tells them apart and must be
        // recorded before each blit.
        cmd.SetGlobalVector(state.offsetsID, vertical);
        blitTo(level.verticalRT.Get(), RMaterials::featureBlurMaterial, isUp);
        cmd.SetGlobalVector(state.offsetsID, horizontal);
        blitTo(level.horizontalRT.Get(), RMaterials::featureBlurMaterial, isUp);
    }
    RBatchPipelineUtility::SetDisplayConversion(cmd);
    blitTo(state.destRt.Get(), RMaterials::blitMaterial, true);
}

}  // namespace

void RBatchUIBlurPass::Initialize() {
    state.isInitialize = true;
    state.offsetsID = host::PropertyToId("_Offsets");
    // Ids are made for the highest number of levels, so a later change of the count needs no new
    // ones.
    for (int i = 0; i < BlurNewK7::kMaxIterations; ++i) {
        state.levelIds[i] = {host::PropertyToId(Format("UICamera_BlurMipV{0}", i)),
                             host::PropertyToId(Format("UICamera_BlurMipH{0}", i))};
    }
}

void RBatchUIBlurPass::OnGameStop() {
    state.isInitialize = state.isEnabled = state.isUseOverrideIntermediate = false;
    state.destRt = nullptr;
    // The exchange leaves no pyramid, so the next run builds one with the size and count of that
    // time. If the pass never ran, the fallback is an empty vector and nothing is released.
    for (Level& level : std::exchange(state.m_Pyramid, std::nullopt).value_or(std::vector<Level>())) {
        RenderTextures::Release(level.verticalRT);
        RenderTextures::Release(level.horizontalRT);
    }
}

void RBatchUIBlurPass::SetIsEnabled(bool value) {
    state.isEnabled = value;
}

void RBatchUIBlurPass::SetValueAll(float radius, int iterations) {
    state.gaussianMaxRadius = radius;
    // The upper limit is also the length of `levelIds`, which `CreatePyramid` indexes up to this
    // count.
    state.count = Clamp(iterations, 0, BlurNewK7::kMaxIterations);
}

void RBatchUIBlurPass::SetIsUseOverrideIntermediate(bool value) {
    state.isUseOverrideIntermediate = value;
}

void RBatchUIBlurPass::SetOverrideDestRt(RRenderTexture* texture, RtDimensionSize size) {
    state.destRt = texture;
    state.rtSize = size;
}

bool RBatchUIBlurPass::IsCanDraw(const RBatchPipelineContext& context) {
    return state.isInitialize && state.isEnabled && state.destRt && context.IsSceneCamera();
}

AttributeFlag RBatchUIBlurPass::GetAttributeFlag(const RBatchPipelineContext& context) {
    if (!IsCanDraw(context)) return AttributeFlag::None;
    return state.isUseOverrideIntermediate ? AttributeFlag::Intermediate | AttributeFlag::OverrideIntermediate
                                           : AttributeFlag::Intermediate;
}

void RBatchUIBlurPass::Draw(RBatchPipelineContext& context) {
    if (!IsCanDraw(context)) return;
    const Vector2Int size = RenderTextures::GetRenderTextureSize(state.rtSize);
    if (!state.m_Pyramid) state.m_Pyramid = CreatePyramid(size);
    // Puts back the number that the textures were made for, in case another was set since.
    state.count = static_cast<int>(state.m_Pyramid->size());
    // The scope is a temporary that ends with this statement, so recording is over before the
    // target is reverted.
    Record(*RBatchCommandScope(context, "UIBlurPass"), *state.m_Pyramid, size);
    // The blits left other targets bound, so the camera's must be restored for what follows.
    RBatchRenderTarget::RevertRenderTarget(context);
}

}  // namespace skiff
