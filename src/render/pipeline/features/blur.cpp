/*
 * Blurs the camera's active colour into a destination texture by alternating vertical and
 * horizontal passes over a row of texture pairs. A destination must be set before a run does
 * anything. The textures are taken on the first such run and reused until `Releasetextures`, so a
 * changed iteration count or texture size waits for that, while a new radius counts from the next
 * run.
 */
#include "render/pipeline/features/blur.h"

#include "host/base/format.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/render_target.h"
#include "render/pipeline/render_textures.h"
#include "render/pipeline/settings/pipeline_resources.h"

namespace skiff {

std::pair<Vector4, Vector4> BlurNewK7::GetOffsets(float radius, Vector2Int size) {
    // The radius is in pixels of a picture this high, so that the blur looks the same at any resolution.
    constexpr float kReferenceHeight = 512;
    // A side of zero counts as 1. With radius 2 and a size of 1024 by 512 the aspect is 2, which
    // gives 2 / 512 vertically and 1 / 512 horizontally: two pixels of that picture either way.
    const float aspect = static_cast<float>(std::max(size.x, 1)) / static_cast<float>(std::max(size.y, 1));
    return {{0, radius / kReferenceHeight, 0, 0}, {radius / aspect / kReferenceHeight, 0, 0, 0}};
}

BlurNewK7::BlurNewK7(std::string_view tag)
    : label(Format("{0}BlurNewFeature", tag)), rtHandle(Format("{0}_GrabK7Cache", tag)) {
    // The tag keeps blurs with different tags from overwriting each other's global textures: "Hud"
    // gives "Hud_BlurMipV0" and "Hud_BlurMipH0" for the first level.
    for (int i = 0; i < kMaxIterations; ++i) {
        m_Pyramid[i].ver = host::PropertyToId(Format("{0}_BlurMipV{1}", tag, i));
        m_Pyramid[i].hor = host::PropertyToId(Format("{0}_BlurMipH{1}", tag, i));
    }
}

void BlurNewK7::SetValueAll(float radius, int iteration) {
    gaussianMaxRadius = radius;
    // The upper bound keeps the spans taken from `m_Pyramid` within the array.
    count = Clamp(iteration, 0, kMaxIterations);
}

void BlurNewK7::SetOverrideDestRt(const host::RenderTargetId& destination, RtDimensionSize size) {
    overrideDestRt = destination;
    overrideRtSize = size;
}

AttributeFlag BlurNewK7::GetAttributeFlag(PipelineContext&) {
    constexpr AttributeFlag kAlways = AttributeFlag::Intermediate | AttributeFlag::SingleInPassEvent;
    return isUseOverrideIntermediate ? kAlways | AttributeFlag::OverrideIntermediate : kAlways;
}

void BlurNewK7::TakeTextures(Vector2Int size) {
    const RenderTextures::Descriptor descriptor{size.x, size.y,
                                                RenderTextures::GetRenderTextureFormat(ColorRtForamt::Default, false)};
    takenCount = count;
    // Every level gets the same size; nothing shrinks from one level to the next.
    for (Level& level : std::span(m_Pyramid).first(count)) {
        level.verticalRT = RenderTextures::GetTemporary(descriptor);
        level.horizontalRT = RenderTextures::GetTemporary(descriptor);
    }
}

void BlurNewK7::Releasetextures() {
    // With no count, the next run takes textures again, by the iteration count and size set at
    // that time.
    takenCount.reset();
    for (Level& level : m_Pyramid) {
        RenderTextures::Release(level.verticalRT);
        RenderTextures::Release(level.horizontalRT);
    }
}

void BlurNewK7::Execute(PassEvent, PipelineContext& context) {
    static const host::PropertyId offsetsID = host::PropertyToId("_Offsets");
    if (overrideDestRt == host::RenderTargetId()) return;
    const Vector2Int size = RenderTextures::GetRenderTextureSize(overrideRtSize);
    if (!takenCount) TakeTextures(size);

    RenderTarget& renderTarget = *RenderTarget::Instance();
    host::Material* material = context.resources.featureMaterials.blur.Get();
    const auto [vertical, horizontal] = GetOffsets(gaussianMaxRadius, size);
    host::RenderTargetId source = renderTarget.GetActiveColorRT();
    CommandScope commands(context, label);
    // Every level is published before the first pass, so that a pass may read any of them.
    for (const Level& level : std::span(m_Pyramid).first(*takenCount)) {
        commands->SetGlobalTexture(level.ver, ToTargetId(level.verticalRT));
        commands->SetGlobalTexture(level.hor, ToTargetId(level.horizontalRT));
    }
    // Down the levels, and up again.
    for (int step = 0; step < 2 * *takenCount - 1; ++step) {
        const Level& level = m_Pyramid[std::min(step, 2 * (*takenCount - 1) - step)];
        const host::RenderTargetId halfDone = ToTargetId(level.verticalRT), done = ToTargetId(level.horizontalRT);
        // Recorded between the blits, so that each blit sees the offsets of its own direction.
        commands->SetGlobalVector(offsetsID, vertical);
        commands->Blit(source, halfDone, material);
        commands->SetGlobalVector(offsetsID, horizontal);
        commands->Blit(halfDone, done, material);
        source = done;
    }
    commands->Blit(source, overrideDestRt, context.TryGetSharedMaterial(context.resources.builtinShaders.blit));
    // The blits have to be submitted before the camera's target is set back, as they draw into
    // other textures.
    commands.Execute();
    renderTarget.RevertRenderTarget(context);
}

}  // namespace skiff
