/*
 * Applies dissolve, fade, blink, gray, tint, alpha and texture changes to an actor's renderers,
 * and moves the timed ones on with each update. The holder keeps one slot per effect type, empty
 * until that effect is wanted. Effect objects reach the renderers back through the holder:
 * dissolve and blink share its post effect flag with gray and multi color, while fades work
 * through material blend state and property blocks. Progress is made in UpdateAllRenderEffects, so
 * nothing moves unless it is called. Release resets the renderers first, then gives the effect
 * objects back to their pools.
 */
#include "world/actors/actor_render_effects.h"

#include <cmath>

#include "host/loop/time.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/property_blocks.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"
#include "world/effects/shader_post_effect.h"

namespace skiff {
namespace {

using PostEffectType = RGUIShaderPostEffect::PostEffectType;

struct FadeIds {
    int srcBlend = RShader::PropertyToID("_SrcBlend");
    int dstBlend = RShader::PropertyToID("_DstBlend");
    int zWrite = RShader::PropertyToID("_ZWrite");
    int cullMode = RShader::PropertyToID("_CullMode");
    int mainColor = RShader::PropertyToID("_MainColor");
    int color = RShader::PropertyToID("_Color");
    int mainTex = RShader::PropertyToID("_MainTex");
};

const FadeIds& GetFadeIds() {
    // Built at the first call, so the property names are looked up once and not during static
    // initialization.
    static const FadeIds ids;
    return ids;
}

// Blend factors and modes as the shaders read them.
constexpr float kBlendSrcAlpha = 5;
constexpr float kBlendOneMinusSrcAlpha = 10;
constexpr float kCullBack = 2;

constexpr int kNormalGray = ToUnderlying(PostEffectType::NormalGray);
constexpr int kMultiColor = ToUnderlying(PostEffectType::MultiColor);
constexpr int kDissolve = ToUnderlying(PostEffectType::Dissolve);
constexpr int kRim = ToUnderlying(PostEffectType::Rim);

/// Takes the callback out before calling it: it may start the next fade.
void Invoke(std::function<void()>& callback) {
    if (auto call = std::exchange(callback, {})) call();
}

}  // namespace

// Dissolve

ObjectPool<RGUIActorRenderDissolveEffect>& RGUIActorRenderDissolveEffect::GetItemPool() {
    static ObjectPool<RGUIActorRenderDissolveEffect> pool([](RGUIActorRenderDissolveEffect& e) { e.Release(); });
    return pool;
}

// The step depends on the progress already made: from 0 to 0.2 takes about 20 steps of 0.01, while
// 0.6 to 0.8 takes about 5 of 0.04.
float RGUIActorRenderDissolveEffect::GetStep(float x) {
    if (x <= 0.2f) return 0.01f;
    if (x <= 0.4f) return 0.015f;
    if (x <= 0.6f) return 0.02f;
    if (x <= 0.8f) return 0.04f;
    return 0.02f;
}

void RGUIActorRenderDissolveEffect::Clear() {
    dissolveTexture = nullptr;
    isPlaying = false;
    postEffectParam = {};
}

void RGUIActorRenderDissolveEffect::SetTexture(RTexture* texture) {
    StopEffect();
    dissolveTexture = texture;
}

void RGUIActorRenderDissolveEffect::PlayEffect() {
    // Without a texture nothing is enabled, and a dissolve that is already playing is left to run
    // on.
    if (isPlaying || !dissolveTexture) return;
    isPlaying = true;
    effects->EnablePostEffect(kDissolve, true);
    effects->ForEachRenderer(
        [&](RGUIRenderer& renderer) { RGUIShaderPostEffect::SetPostEffectParam(&renderer, postEffectParam); });
}

void RGUIActorRenderDissolveEffect::UpdateEffect() {
    if (!isPlaying) return;
    // A step for each renderer in turn: the progress counts renderer updates, not seconds.
    effects->ForEachRenderer([&](RGUIRenderer& renderer) {
        // With three renderers, one update from 0 gives them 0.01, 0.02 and 0.03. At 1 the pushing
        // ends, but the effect still counts as playing until StopEffect.
        if (postEffectParam.x >= 1) return;
        postEffectParam.x = std::min(postEffectParam.x + GetStep(postEffectParam.x), 1.0f);
        RGUIShaderPostEffect::SetPostEffectParam(&renderer, postEffectParam);
    });
}

void RGUIActorRenderDissolveEffect::StopEffect() {
    if (!isPlaying) return;
    isPlaying = false;
    effects->DisablePostEffect(kDissolve, false);
}

// Fade

ObjectPool<RGUIActorRenderFadeEffect>& RGUIActorRenderFadeEffect::GetItemPool() {
    static ObjectPool<RGUIActorRenderFadeEffect> pool([](RGUIActorRenderFadeEffect& e) { e.Release(); });
    return pool;
}

void RGUIActorRenderFadeEffect::Clear() {
    isPlaying = false;
    fadeout = fadeoutTotal = fadein = fadeinTotal = -1;
    fadeoutCallback = nullptr;
    fadeinCallback = nullptr;
}

// Blends by alpha: at 0.25 a pixel is a quarter actor and three quarters background. Depth writing
// stays on.
void RGUIActorRenderFadeEffect::UseAlphaBlend() {
    const FadeIds& ids = GetFadeIds();
    effects->ForEachRenderer([&](RGUIRenderer& renderer) {
        RMaterial* material = renderer.GetMaterial();
        if (!material) return;
        material->SetFloat(ids.srcBlend, kBlendSrcAlpha);
        material->SetFloat(ids.dstBlend, kBlendOneMinusSrcAlpha);
        material->SetFloat(ids.zWrite, 1);
        material->SetFloat(ids.cullMode, kCullBack);
        // The clone draws only once it is put to use; otherwise the fade stays opaque.
        renderer.EnsureUseClonedMaterial();
    });
}

void RGUIActorRenderFadeEffect::SetAlpha(float alpha) {
    const FadeIds& ids = GetFadeIds();
    effects->ForEachRenderer([&](RGUIRenderer& renderer) {
        // Read from the shared material, because the new color goes to the renderer's property
        // block and the material itself is not changed.
        const RMaterial* material = renderer.GetSharedMaterial();
        if (!material) return;
        // _MainColor wins over _Color; a renderer whose material has neither keeps its look.
        const int id = material->HasColor(ids.mainColor) ? ids.mainColor
                       : material->HasColor(ids.color)   ? ids.color
                                                         : -1;
        if (id < 0) return;
        Color color = material->GetColor(id);
        // Replaces the material's own alpha and does not multiply it: a material at 0.5 that is
        // faded to 0.8 is drawn at 0.8.
        color.a = alpha;
        RGUIMaterialPropertyBlocks::SetPropertyBlockColor(&renderer, id, color);
    });
}

// The time must be 0 or more, since a negative total means that no fade is running.
void RGUIActorRenderFadeEffect::PlayEffect(bool isFadeIn, float fadeTime, std::function<void()> callback) {
    UseAlphaBlend();
    isPlaying = true;
    isFadeIn ? PlayFadeIn(fadeTime, std::move(callback)) : PlayFadeout(fadeTime, std::move(callback));
}

void RGUIActorRenderFadeEffect::PlayFadeIn(float time, std::function<void()> callback) {
    fadeinCallback = std::move(callback);
    fadein = fadeinTotal = time;
    // A fade-out cut short counts as finished: the actor goes to alpha 0 and the fade-out's
    // callback is called. The new fade's fields are set before that, because the callback may
    // itself start another fade.
    if (fadeoutTotal >= 0) {
        fadeout = fadeoutTotal = -1;
        SetAlpha(0);
        Invoke(fadeoutCallback);
    }
}

void RGUIActorRenderFadeEffect::PlayFadeout(float time, std::function<void()> callback) {
    fadeoutCallback = std::move(callback);
    fadeout = fadeoutTotal = time;
    // A fade-in cut short also gets its callback, but the alpha is left to the next update, which
    // starts the fade-out at 1.
    if (fadeinTotal >= 0) {
        fadein = fadeinTotal = -1;
        Invoke(fadeinCallback);
    }
}

// Moves one fade on by a frame and returns true when it ends, with both values back at -1. With
// 0.5 left of 2 seconds, a fade-out shows 0.25 and a fade-in 0.75. The alpha is set before the
// time is taken off, so the first update shows the starting value.
bool RGUIActorRenderFadeEffect::Step(float& left, float& total, bool isFadeIn) {
    // A fade of no length has no alpha to show: it only ends.
    if (total > 0) SetAlpha(isFadeIn ? 1 - left / total : left / total);
    left -= host::Time::GetDeltaTime();
    if (left > 0) return false;
    left = total = -1;
    return true;
}

void RGUIActorRenderFadeEffect::UpdateEffect() {
    if (!isPlaying) return;
    // A running fade is one whose total is set, so that one that lands on 0 or starts there still ends.
    const bool isFadingOut = fadeoutTotal >= 0;
    // isPlaying stays set after a stop, so the totals tell whether there is still a fade to run.
    if (!isFadingOut && fadeinTotal < 0) return;
    auto& callback = isFadingOut ? fadeoutCallback : fadeinCallback;
    const bool isDone = isFadingOut ? Step(fadeout, fadeoutTotal, false) : Step(fadein, fadeinTotal, true);
    if (!isDone) return;
    // Stopped before the callback, which may start another fade that must not be wiped.
    std::function<void()> done = std::exchange(callback, {});
    // StopEffect empties both callbacks, which is why this one had to be moved out before.
    StopEffect();
    // Only a fade-in ends with the overrides removed; after a fade-out that would bring the actor
    // back into view.
    if (!isFadingOut) effects->ShowWhole();
    if (done) done();
}

void RGUIActorRenderFadeEffect::StopEffect() {
    // The fade counts as playing until it is cleared; a stop only ends the running fades.
    if (!isPlaying) return;
    fadeout = fadeoutTotal = fadein = fadeinTotal = -1;
    fadeoutCallback = nullptr;
    fadeinCallback = nullptr;
}

// Blink

ObjectPool<RGUIActorRenderBlinkEffect>& RGUIActorRenderBlinkEffect::GetItemPool() {
    static ObjectPool<RGUIActorRenderBlinkEffect> pool([](RGUIActorRenderBlinkEffect& e) { e.Release(); });
    return pool;
}

void RGUIActorRenderBlinkEffect::Clear() {
    blinkTime = blinkHoldTime = blinkOutTime = blinkFadeInTotalTime = blinkFadeOutTotalTime = -1;
    isPlaying = false;
}

void RGUIActorRenderBlinkEffect::PlayEffect() {
    // A second call during a blink is ignored and does not lengthen it.
    if (isPlaying) return;
    isPlaying = true;
    // The first two stages start at 0, so UpdateEffect goes straight to the last one and the blink
    // lasts kBlinkOutTime.
    blinkTime = 0;
    blinkHoldTime = 0;
    blinkOutTime = kBlinkOutTime;
    blinkFadeInTotalTime = 0;
    blinkFadeOutTotalTime = kBlinkOutTime;
    effects->EnablePostEffect(kRim, true);
}

void RGUIActorRenderBlinkEffect::UpdateEffect() {
    if (!isPlaying) return;
    const float delta = host::Time::GetDeltaTime();
    // One stage counts down per update; time left over at the end of a stage is not carried into
    // the next.
    if (blinkTime > 0) {
        blinkTime -= delta;
    } else if (blinkHoldTime > 0) {
        blinkHoldTime -= delta;
    } else if (blinkOutTime > 0) {
        blinkOutTime -= delta;
        if (blinkOutTime <= 0) StopEffect();
    }
}

void RGUIActorRenderBlinkEffect::StopEffect() {
    if (!isPlaying) return;
    isPlaying = false;
    effects->DisablePostEffect(kRim, false);
}

// The holder

void RGUIActorRenderEffects::SetIsGray(bool value) {
    if (value == isGray) return;
    isGray = value;
    UpdateGray();
}

void RGUIActorRenderEffects::UpdateGray() {
    isGray ? EnablePostEffect(kNormalGray, true) : DisablePostEffect(kNormalGray, false);
}

void RGUIActorRenderEffects::SetIsMultiColor(bool value, Color color) {
    const Vector4 difference{color.r - multiColor.r, color.g - multiColor.g, color.b - multiColor.b,
                             color.a - multiColor.a};
    // The limit is on the squared distance: a change of 0.000001 in one channel gives 1e-12 and is
    // skipped, one of 0.001 gives 1e-6 and is applied.
    if (value == isMultiColor && SqrMagnitude(difference) < 1e-10f) return;
    isMultiColor = value;
    multiColor = color;
    UpdateMultiColor();
}

void RGUIActorRenderEffects::UpdateMultiColor() {
    if (!isMultiColor) return DisablePostEffect(kMultiColor, false);
    EnablePostEffect(kMultiColor, true);
    const Vector4 param{multiColor.r, multiColor.g, multiColor.b, multiColor.a};
    // Pushed even when the flag was already set, since EnablePostEffect then returns early and a
    // new color would not reach the renderers.
    ForEachRenderer([&](RGUIRenderer& renderer) { RGUIShaderPostEffect::SetPostEffectParam(&renderer, param); });
}

void RGUIActorRenderEffects::SetAlpha(float value) {
    if (value == alpha) return;
    alpha = value;
    // NaN fails the comparison and so takes the blending branch as well. The fade object only
    // lends its helpers here; no timed fade is started.
    if (!(value >= 1)) {
        auto& fade = GetOrCreateEffect<RGUIActorRenderFadeEffect>(EffectType::FadeEffect);
        fade.UseAlphaBlend();
        fade.SetAlpha(value);
    } else {
        ForEachRenderer([](RGUIRenderer& renderer) { RGUIMaterialPropertyBlocks::ClearPropertyBlock(&renderer); });
    }
}

// Ends the alpha override by clearing the whole property block, then puts the post effects back on
// top.
void RGUIActorRenderEffects::ShowWhole() {
    ForEachRenderer([&](RGUIRenderer& renderer) {
        RGUIMaterialPropertyBlocks::ClearPropertyBlock(&renderer);
        // Calls the shader helper directly, because the holder's own EnablePostEffect does nothing
        // when the flag has not changed.
        if (postEffectFlag != 0)
            RGUIShaderPostEffect::EnablePostEffect(&renderer, static_cast<PostEffectType>(postEffectFlag));
    });
    if (isMultiColor) UpdateMultiColor();
}

void RGUIActorRenderEffects::SetMainTexture(RTexture* texture) {
    ForEachRenderer([&](RGUIRenderer& renderer) {
        RGUIMaterialPropertyBlocks::SetPropertyBlockTexture(&renderer, GetFadeIds().mainTex, texture);
    });
}

void RGUIActorRenderEffects::ResetMainTexture() {
    ForEachRenderer([](RGUIRenderer& renderer) { RGUIMaterialPropertyBlocks::ClearPropertyBlock(&renderer); });
}

void RGUIActorRenderEffects::PlayDissolveEffect(RTexture* texture) {
    auto& dissolve = GetOrCreateEffect<RGUIActorRenderDissolveEffect>(EffectType::DissolveEffect);
    // Stopped first, because PlayEffect returns at once while a dissolve is playing.
    dissolve.StopEffect();
    dissolve.SetTexture(texture);
    dissolve.PlayEffect();
}

void RGUIActorRenderEffects::PlayFadeEffect(bool isFadeIn, float time, std::function<void()> callback) {
    GetOrCreateEffect<RGUIActorRenderFadeEffect>(EffectType::FadeEffect)
        .PlayEffect(isFadeIn, time, std::move(callback));
}

void RGUIActorRenderEffects::PlayBlinkEffect() {
    GetOrCreateEffect<RGUIActorRenderBlinkEffect>(EffectType::BlinkEffect).PlayEffect();
}

void RGUIActorRenderEffects::UpdateAllRenderEffects() {
    for (const auto& effect : effects) {
        if (effect) effect->UpdateEffect();
    }
}

void RGUIActorRenderEffects::StopAllRenderEffects() {
    for (const auto& effect : effects) {
        if (effect) effect->StopEffect();
    }
}

void RGUIActorRenderEffects::OnSharedMaterialChange() {
    if (isGray) UpdateGray();
    if (isMultiColor) UpdateMultiColor();
}

bool RGUIActorRenderEffects::IsDissolvePlaying() const {
    const auto& slot = effects[ToUnderlying(EffectType::DissolveEffect)];
    return slot && slot->IsPlaying();
}

void RGUIActorRenderEffects::EnablePostEffect(int flag, bool isOverrideFlag) {
    // With isOverrideFlag the new flag replaces the others instead of joining them: a blink
    // started on a gray actor leaves just kRim set.
    const int set = isOverrideFlag ? flag : postEffectFlag | flag;
    if (set == postEffectFlag) return;
    postEffectFlag = set;
    ForEachRenderer([&](RGUIRenderer& renderer) {
        RGUIShaderPostEffect::EnablePostEffect(&renderer, static_cast<PostEffectType>(set));
    });
}

void RGUIActorRenderEffects::DisablePostEffect(int flag, bool /*isResumeMaterial*/) {
    const int set = postEffectFlag & ~flag;
    // An effect whose bit was already replaced changes nothing here, so a blink that ends after
    // multi color took over leaves the tint alone.
    if (set == postEffectFlag) return;
    postEffectFlag = set;
    ForEachRenderer([&](RGUIRenderer& renderer) {
        RGUIShaderPostEffect::SetPostEffectType(&renderer, static_cast<PostEffectType>(set));
    });
}

void RGUIActorRenderEffects::TryReleaseEffect(EffectType type) {
    // The slot is emptied before the object goes back, so no pointer to a pooled object stays
    // behind. The casts below rely on each slot holding the class that matches its type.
    IRGUIActorRenderEffect* effect = std::exchange(effects[ToUnderlying(type)], nullptr);
    if (!effect) return;
    switch (type) {
        case EffectType::DissolveEffect:
            RGUIActorRenderDissolveEffect::GetItemPool().Release(static_cast<RGUIActorRenderDissolveEffect*>(effect));
            break;
        case EffectType::FadeEffect:
            RGUIActorRenderFadeEffect::GetItemPool().Release(static_cast<RGUIActorRenderFadeEffect*>(effect));
            break;
        case EffectType::BlinkEffect:
            RGUIActorRenderBlinkEffect::GetItemPool().Release(static_cast<RGUIActorRenderBlinkEffect*>(effect));
            break;
        case EffectType::Max: break;
    }
}

void RGUIActorRenderEffects::Clear() {
    // Goes through the setters so that the stored color and alpha return to their defaults too,
    // ready for the next use.
    SetIsMultiColor(false, Color::White());
    if (isGray) {
        isGray = false;
        UpdateGray();
    }
    SetAlpha(1);
    // Also drops bits set by dissolve and blink; the loop below takes the effects off the
    // renderers themselves.
    postEffectFlag = 0;
    ForEachRenderer([](RGUIRenderer& renderer) {
        RGUIMaterialPropertyBlocks::ClearPropertyBlock(&renderer);
        RGUIShaderPostEffect::DisablePostEffect(&renderer);
    });
    // These calls only reset fields and drop pending fade callbacks uncalled, so the renderers
    // have to be restored above.
    for (const auto& effect : effects) {
        if (effect) effect->Clear();
    }
}

void RGUIActorRenderEffects::Release() {
    Clear();
    for (const EffectType type : {EffectType::DissolveEffect, EffectType::FadeEffect, EffectType::BlinkEffect})
        TryReleaseEffect(type);
    // Let go last, since Clear still has renderers to restore.
    renderList = {};
}

}  // namespace skiff
