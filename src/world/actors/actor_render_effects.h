#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>

#include "core/containers/object_pool.h"
#include "host/math/color.h"
#include "host/math/vector.h"
#include "world/actors/actor_render.h"

namespace skiff {

class RTexture;
class RGUIActorRenderEffects;

/// One timed effect of an actor: a dissolve, a fade or a rim blink.
class IRGUIActorRenderEffect {
public:
    virtual ~IRGUIActorRenderEffect() = default;
    virtual void Initialize(RGUIActorRenderEffects* owner) { effects = owner; }
    virtual void Clear() = 0;
    virtual void StopEffect() = 0;
    virtual void UpdateEffect() = 0;
    virtual bool IsPlaying() const { return isPlaying; }
    virtual void Release() {
        Clear();
        effects = nullptr;
    }

protected:
    RGUIActorRenderEffects* effects = nullptr;
    bool isPlaying = false;
};

/// Eats the picture away over the shared noise texture, a step per renderer each frame, and holds it eaten.
class RGUIActorRenderDissolveEffect final : public IRGUIActorRenderEffect {
public:
    /// Shared by every actor; an effect comes back cleared and without its owner.
    static ObjectPool<RGUIActorRenderDissolveEffect>& GetItemPool();

    void Clear() override;
    void StopEffect() override;
    void UpdateEffect() override;
    /// Stops it; the texture only decides whether the next play starts.
    void SetTexture(RTexture* texture);
    void PlayEffect();
    float GetProgress() const { return postEffectParam.x; }

    /// The step taken from progress x.
    static float GetStep(float x);

private:
    Ref<RTexture> dissolveTexture;
    Vector4 postEffectParam;
};

/// Fades the actor's colour alpha in or out over a time; each can cut the other short.
class RGUIActorRenderFadeEffect final : public IRGUIActorRenderEffect {
public:
    static ObjectPool<RGUIActorRenderFadeEffect>& GetItemPool();

    void Clear() override;
    void StopEffect() override;
    void UpdateEffect() override;
    /// Puts alpha blending onto each renderer's own material, which it then draws with.
    void UseAlphaBlend();
    void SetAlpha(float alpha);
    void PlayEffect(bool isFadeIn, float fadeTime, std::function<void()> callback);

private:
    void PlayFadeIn(float time, std::function<void()> callback);
    void PlayFadeout(float time, std::function<void()> callback);
    /// One step of a running fade; true when it ended.
    bool Step(float& left, float& total, bool isFadeIn);

    float fadeout = -1;
    float fadeoutTotal = -1;
    float fadein = -1;
    float fadeinTotal = -1;
    std::function<void()> fadeoutCallback;
    std::function<void()> fadeinCallback;
};

/// A short rim flash, as when the actor is hit.
class RGUIActorRenderBlinkEffect final : public IRGUIActorRenderEffect {
public:
    static ObjectPool<RGUIActorRenderBlinkEffect>& GetItemPool();

    static constexpr float kBlinkOutTime = 0.15f;

    void Clear() override;
    void StopEffect() override;
    void UpdateEffect() override;
    void PlayEffect();

private:
    float blinkTime = -1;
    float blinkHoldTime = -1;
    float blinkOutTime = -1;
    float blinkFadeInTotalTime = -1;
    float blinkFadeOutTotalTime = -1;
};

/// The visual effects laid over an actor's renderers: grey, a tint, transparency, a replaced main texture, and the
/// timed effects. They work through the renderers' property blocks and the shader post effect, which carries one flag
/// at a time: the one enabled last.
class RGUIActorRenderEffects {
public:
    SKIFF_MEMBER_ENUM(EffectType, int, DissolveEffect, FadeEffect, BlinkEffect, Max);

    void Initialize(std::span<RGUIActorRender::RenderItem> list) { renderList = list; }
    std::span<RGUIActorRender::RenderItem> GetRendererList() const { return renderList; }

    void SetIsGray(bool value);
    bool GetIsGray() const { return isGray; }
    void SetIsMultiColor(bool value, Color color);
    void SetAlpha(float value);
    void SetMainTexture(RTexture* texture);
    void ResetMainTexture();
    void PlayDissolveEffect(RTexture* texture);
    void PlayFadeEffect(bool isFadeIn, float time, std::function<void()> callback);
    void PlayBlinkEffect();
    void UpdateAllRenderEffects();
    void StopAllRenderEffects();
    void OnSharedMaterialChange();
    /// After a fade-in: the fade's colour leaves the property blocks, so that the renderers show their materials' own
    /// colours, whatever materials they take later; the post effect and tint that are on stay.
    void ShowWhole();
    bool IsDissolvePlaying() const;
    void EnablePostEffect(int flag, bool isOverrideFlag);
    void DisablePostEffect(int flag, bool isResumeMaterial);
    int GetPostEffectFlag() const { return postEffectFlag; }
    void Clear();
    void Release();

    /// Each live renderer, in list order.
    template <class F>
    void ForEachRenderer(F&& apply) const {
        for (RGUIActorRender::RenderItem& item : renderList) {
            if (RGUIRenderer* renderer = item.renderer.Get()) apply(*renderer);
        }
    }

    template <class T>
    T& GetOrCreateEffect(EffectType type) {
        IRGUIActorRenderEffect*& slot = effects[ToUnderlying(type)];
        if (!slot) {
            slot = T::GetItemPool().Get();
            slot->Initialize(this);
        }
        return static_cast<T&>(*slot);
    }
    void TryReleaseEffect(EffectType type);

private:
    void UpdateGray();
    void UpdateMultiColor();

    std::span<RGUIActorRender::RenderItem> renderList;
    bool isGray = false;
    bool isMultiColor = false;
    Color multiColor = Color::White();
    float alpha = 1;
    int postEffectFlag = 0;
    /// From the pools of their kinds; back there at release.
    std::array<IRGUIActorRenderEffect*, 3> effects{};
};

}  // namespace skiff
