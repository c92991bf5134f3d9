#pragma once

#include <string>
#include <vector>

#include "host/animation/animator.h"
#include "object/data/data_pool.h"
#include "object/signal.h"
#include "world/animation/animator/animator_runtime.h"

namespace skiff {

/// A parameter and its current value, as `GetParameters` lists them. A trigger has no value.
struct AnimParameter {
    int Type = 0;
    int nameHash = 0;
    float floatValue = 0;
    int intValue = 0;
    bool boolValue = false;
};

/// One face for a node's animation, whichever engine drives it: the engine's own runtime, built on a controller of the
/// init config, or the host animator of the node's scene object. UI animators always run in-house; others do when
/// `RGUICore::isUseRAnimator` is on. Every operation goes to the runtime when there is one, else to the host animator,
/// else does nothing and reads 0.
///
/// The in-house runtime is the component's own, set up at `ReadInPool` and cleared at `Release`; it runs in the update
/// phase while the component is enabled, and a disable starts it afresh. On the host path the controller is obtained at
/// awake and given back at destroy; the host animator advances itself. Line-aligned, with the runtime from the second
/// line on, so that the update phase finds a one-layer runtime and its clip on the first four lines of the component
/// (which it asks for ahead) rather than at the end of a chain of addresses.
class alignas(kCacheLineSize) RGUIAnimator final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Animator;
    /// A controller id of this or more names the plain controller asset rather than a shared override controller.
    static constexpr int kRuntimeControllerId = 65535;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIAnimatorComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.AssetPath("controller", controllerAbNameStrId, controllerAssetNameStrId, fields::AssetCheck::Exists);
            f.Byte("updateMode", updateMode, 0, 2);
            f.Byte("cullingMode", cullingMode, 0, 2);
            f.UShort("controllerID", controllerID, kRuntimeControllerId);
            f.Bool("isUIAnimator", isUIAnimator, true);
            f.List("overrides", overrideItems, fields::Width::Byte);
        }

        int controllerAbNameStrId = -1;
        int controllerAssetNameStrId = -1;
        /// The host's: 0 normal, 1 with the physics step, 2 unscaled time.
        int updateMode = 0;
        /// 0 always animate, 1 cull transform updates, 2 cull completely.
        int cullingMode = 0;
        int controllerID = kRuntimeControllerId;
        bool isUIAnimator = true;
        std::vector<RGUIOverrideClipItem> overrideItems;
    };

    /// Where the actors' animation controller, on the same node, gives a clip's length as it plays it (override clips
    /// included). The actors fill it; empty, the clip's own length stands.
    using ActorClipLength = float (*)(RGUICom& actorAnimController, host::AnimationClip& clip);
    static inline ActorClipLength actorClipLengthHook = nullptr;

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;
    host::Component* GetComponent() const override;

    // Parameters, by name or by name hash.
    void SetBool(RGUIAnimatorKey name, bool value);
    bool GetBool(RGUIAnimatorKey name);
    void SetFloat(RGUIAnimatorKey name, float value);
    float GetFloat(RGUIAnimatorKey name);
    void SetInteger(RGUIAnimatorKey name, int value);
    int GetInteger(RGUIAnimatorKey name);
    void SetTrigger(RGUIAnimatorKey name);
    void ResetTrigger(RGUIAnimatorKey name);
    /// Emptied first.
    void GetParameters(std::vector<AnimParameter>& list);

    void SetLayerWeight(int layerIndex, float weight);
    float GetLayerWeight(int layerIndex) const;
    LayerRunStatus GetLayerStatus(int layerIndex) const;
    int GetLayerCount() const;
    bool HasState(int layerIndex, int shortNameHash) const;

    void CrossFade(RGUIAnimatorKey state, float normalizedTransitionDuration, int layer = -1);
    void CrossFadeInFixedTime(RGUIAnimatorKey state, float time, int layer = -1);
    /// Starts the state at once from its first frame; the time is not used.
    void Play(RGUIAnimatorKey state, int layer = -1, float normalizedTime = 0);
    float GetSpeed() const;
    void SetSpeed(float value);

    RGUIAnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;
    int GetCurrStateHashName(int layer) const { return GetCurrentAnimatorStateInfo(layer).shortNameHash; }
    std::string GetCurrStateName(int layer) const {
        return GetCurrentAnimatorStateInfo(layer).stateName.value_or(std::string());
    }
    float GetAnimationClipLength(std::string_view clipName) const;

    // Named events of the state actions. On the host path they are the framework's, through these slots, which the
    // gameplay layer fills.
    struct HostEventHooks {
        RGUISignalHandle* (*listenEvent)(host::Animator&, std::string_view, RGUISignal::Callback);
        void (*waitEvent)(host::Animator&, std::string_view, RGUISignal::Callback);
        RGUISignalHandle* (*setEventCallback)(host::Animator&, std::string_view, RGUISignal::Callback);
    };
    static inline HostEventHooks hostEventHooks{};
    RGUISignalHandle* ListenEvent(std::string_view evt, RGUISignal::Callback callback);
    void WaitEvent(std::string_view evt, RGUISignal::Callback callback);
    RGUISignalHandle* SetEventCallback(std::string_view evt, RGUISignal::Callback callback);

    int GetCullingMode() const { return animatorCullingMode; }
    /// The controller's asset, for the inspector.
    const std::string& GetAssetName() const { return assetName; }
    /// What the inspector names the animator by: its controller's asset.
    void GetInspectorInfo(std::string& outAssetName) const { outAssetName = assetName; }
    void SetCullingMode(int mode);
    bool IsHostAnimator() const { return useHostAnimator; }
    host::Animator* GetAnimator() const { return animator.Get(); }
    RGUIAnimatorRuntime* GetRuntime() const { return m_animatorRuntime; }
    static bool IsRuntimeAnimatorController(int controllerID) { return controllerID >= kRuntimeControllerId; }

private:
    // Next to the base's switch and node, which the update reads before it. `runtime` while it is set up, else null.
    RGUIAnimatorRuntime* m_animatorRuntime = nullptr;
    /// On the same line, as a GPU-skin player that samples bone nodes asks it of its animator every frame.
    int animatorCullingMode = 0;
    RGUIAnimatorRuntime runtime;
    std::string abName;
    std::string assetName;
    Ref<host::Animator> animator;
    int controllerID = 0;
    host::Object* runtimeAnimatorController = nullptr;
    /// Whether awake took a shared override controller, which destroy gives back.
    bool holdsOverrideController = false;
    bool useHostAnimator = false;
};
using RGUIAnimatorComDataPool = ComDataPool<RGUIAnimator::Item>;

}  // namespace skiff
