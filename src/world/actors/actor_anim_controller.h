#pragma once

#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/animation/clip.h"
#include "host/base/handle.h"
#include "host/base/ref.h"
#include "loading/load_types.h"
#include "object/data/data.h"
#include "object/data/data_pool.h"

namespace skiff {

namespace host {
class Animator;
class AnimatorOverrideController;
}  // namespace host

class RGUIActorRender;
class RGUIAnimator;
class RGUINode;

/// The shared override settings of one UI data file (its section `ActorAnimControllerSettingDataPool`): for each
/// setting, its slots, each a placeholder clip that the actor's controller carries and the real clip that stands in
/// for it once loaded. Every string id was checked against the file's pool when it was read.
class RGUIActorAnimControllerSettingDataPool final : public IRGUISectionData {
public:
    struct OverrideClipItem {
        template <class Fields>
        void Describe(Fields& f) {
            f.Int("clipBundle", clipBundleNameStrId);
            f.Int("clipAsset", clipAssetNameStrId);
            f.Int("override", overrideGuidStrId);
            f.Float("length", length);
        }

        /// The placeholder clip, in the file's own string pool.
        int clipBundleNameStrId = 0;
        int clipAssetNameStrId = 0;
        /// The real clip's guid, in the init config's string pool.
        int overrideGuidStrId = 0;
        /// The real clip's length in seconds.
        float length = 0;
    };
    struct ControllerSettingItem {
        template <class Fields>
        void Describe(Fields& f) {
            f.List("overrides", overrideClipItems);
        }

        std::vector<OverrideClipItem> overrideClipItems;
    };

    static constexpr std::string_view kTag = "RGUIActorAnimControllerSettingDataPool";

    template <class Fields>
    void Describe(Fields& f) {
        f.List("settings", settings, fields::Width::Int);
    }
    /// Throws ReadError for string ids outside the file's pool.
    void Check(const RGUIData& file) const;
    /// A section that did not end at its end: where it began, its size and how many settings it held.
    void ReportEnd(int offset, int size) const;

    /// Null outside the section.
    const ControllerSettingItem* GetItem(int index) const {
        return index >= 0 && index < std::ssize(settings) ? &settings[index] : nullptr;
    }
    int GetCount() const { return static_cast<int>(settings.size()); }

    std::vector<ControllerSettingItem> settings;
};

/// The real clips of one shared setting: which placeholders of the actors' override controller are overridden, which
/// still load, and how many controller components use it. A placeholder whose real clip is not in yet plays the clip
/// that arrived last (`defaultClip`), so an actor that reaches a new state does not fall back to the placeholder's
/// pose. When the last user leaves, every real clip goes back to its pool and every slot starts again.
class RGUIActorAnimControllerSetting {
public:
    SKIFF_MEMBER_ENUM(OverrideClipState, int, None, Loading, Override);

    struct OverrideClipItem {
        Ref<host::AnimationClip> clip;
        std::string overrideBundleName;
        std::string overrideAssetName;
        float length = 0;
    };

    /// Takes the placeholders from the clip pool (one reference each, held for the game) and the real clips' names
    /// from the asset database; a slot whose guid the database does not know is left out.
    RGUIActorAnimControllerSetting(const RGUIData& rguiData, int id);

    void TryInitialize();
    void IncRef();
    void DecRef();
    void TryActiveClip(host::AnimationClip* clip);
    bool TryGetOrLoadClip(int slot);
    void TryUpdateCheckClipLoad();
    void ReleaseAllClips();
    void TryChangePriority(LoadPriority priority);
    void SetLoadPriority(LoadPriority priority);
    LoadPriority GetLoadPriority() const { return loadPriority; }

    bool IsActiveClip(const host::AnimationClip* clip) const;
    bool IsHaveDefaultClip() const { return overrideClipItems.empty() || defaultClip; }
    bool IsAllOVerrided() const { return overridedCount >= std::ssize(overrideClipItems); }
    host::AnimationClip* GetActiveClipInName(std::string_view name) const;
    float GetAnimationClipLength(const host::AnimationClip* clip);

    bool IsInitialized() const { return isInitialized; }
    int GetRefCount() const { return refCount; }
    int GetSlotCount() const { return static_cast<int>(overrideClipItems.size()); }
    OverrideClipState GetSlotState(int slot) const {
        return slot >= 0 && slot < std::ssize(overrideClipStates) ? overrideClipStates[slot] : OverrideClipState::None;
    }
    host::AnimationClip* GetDefaultClip() const { return defaultClip.Get(); }
    host::AnimatorOverrideController* GetSourceController() const;
    std::span<const OverrideClipItem> GetOverrideClipItems() const { return overrideClipItems; }

private:
    friend class RGUIActorAnimControllerSettings;

    /// Points the placeholder of `slot` at `clip`; null gives the placeholder back.
    void Override(int slot, host::AnimationClip* clip);
    int SlotOf(const host::AnimationClip* clip) const;

    Handle<RGUINode> debugNode;
    Ref<host::AnimatorOverrideController> sourceController;
    std::vector<OverrideClipItem> overrideClipItems;
    std::vector<int> loadedOverrideSlotList;
    std::vector<int> loadingSlotList;
    int refCount = 0;
    Ref<host::AnimationClip> defaultClip;
    std::vector<OverrideClipState> overrideClipStates;
    std::unordered_map<const host::AnimationClip*, int> clipIndexDic;
    bool isInitialized = false;
    int overridedCount = 0;
    LoadPriority loadPriority = LoadPriority::ActorAnimationClip;
    int dataID = 0;
    int lastCheckFrameCount = -1;
};

/// One setting per UI data file and setting id, for the game's run.
class RGUIActorAnimControllerSettings {
public:
    /// How far apart the keys of two files lie; a larger id wraps into the next file's keys, as it always has.
    static constexpr int kDataIdStride = 100000;

    /// Registers the section reader and the animator's hooks; the object engine calls it at start.
    static void Initialize();
    /// Null when the file has no section or no such setting. Every call points the setting at `animator`'s override
    /// controller, if it has one.
    static RGUIActorAnimControllerSetting* GetSetting(const RGUIData* rguiData, int rguiDataId, int id,
                                                      host::Animator* animator);
    static void OnGameStop();
    static int GetSettingCount() { return static_cast<int>(lookup.size()); }

private:
    static inline std::unordered_map<int, std::unique_ptr<RGUIActorAnimControllerSetting>> lookup;
};

struct ActorAnimControllerItem {
    static constexpr std::string_view kPoolName = "RGUIActorAnimControllerComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Link("animator", animatorLinkId, fields::Width::Short, ".");
        f.UShort("settingId", settingId);
    }

    int16_t animatorLinkId = -1;
    uint16_t settingId = 0;
};
using RGUIActorAnimControllerComDataPool = ComDataPool<ActorAnimControllerItem>;

/// Ties an actor's host animator to its shared setting: real clips load as the animator reaches their placeholders,
/// the actor stays hidden (`Anim`) until it has a real clip to show, scripts may wait for named clips, and the
/// animator's culling follows where the actor is shown. With the engine's own animator, or outside bundles, it only
/// chooses the culling mode.
class RGUIActorAnimController final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ActorAnimController;

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    /// `clipNameStr` lists placeholder names, split on ","; names that match no placeholder are skipped. Ignored, and
    /// never called back, unless the controller runs with a setting that still has a slot to load; otherwise called
    /// back once every named clip is in, at once when none is to be waited for.
    void PreActiveClip(std::string_view clipNameStr, bool isForceRenderingOff, std::function<void()> preActiveAction);
    float GetAnimationClipLength(const host::AnimationClip* clip);
    void SetLoadPriority(LoadPriority priority);
    void SetIsMainRole(bool value) { isMainRole = value; }
    void SetIsInUI(bool value) { isInUI = value; }
    void SetAnimatorIsAlwaysAnimate(bool value) { isAlwaysAnimate = value; }
    void Clear();
    /// A state that a layer of the host animator entered or left.
    void OnStateChange(int layerIndex);

    RGUIActorAnimControllerSetting* GetSetting() const { return setting; }
    RGUIAnimator* GetAnimator() const;

    struct InspectorInfo {
        /// The host animator, when the engine animator wraps one.
        host::Animator* animator = nullptr;
        const RGUIActorAnimControllerSetting* setting = nullptr;
    };
    void GetInspectorInfo(InspectorInfo& info) const;
    bool IsInitialized() const { return isInitialized; }
    bool GetIsInUI() const { return isInUI; }
    bool GetIsMainRole() const { return isMainRole; }
    bool GetIsAlwaysAnimate() const { return isAlwaysAnimate; }

private:
    void TryInitialize();
    void TryDestroy();
    void UpdateRenderingOff();
    /// Works the pre-activation lists, then calls back once both are done.
    void UpdatePreActive();
    bool WorkPreActiveList(std::vector<Ref<host::AnimationClip>>* list);
    void ActivateClips(int layer, bool withNext);
    host::Animator* GetHostAnimator() const;

    int animatorLinkId = -1;
    Handle<RGUIAnimator> animator;
    int settingId = 0;
    RGUIActorAnimControllerSetting* setting = nullptr;
    bool isInitialized = false;
    int orignalCullingMode = 0;
    Handle<RGUIActorRender> actorRender;
    bool isMainRole = false;
    bool isInUI = false;
    bool isAlwaysAnimate = false;
    bool isNeedUpdateAnimatorClipInfo = false;
    std::function<void()> preActiveAction;
    // Made on first use.
    std::unique_ptr<std::vector<Ref<host::AnimationClip>>> preActiveClipActiveList;
    std::unique_ptr<std::vector<Ref<host::AnimationClip>>> onlyPreActiveClipList;
};

/// Host animators and their actors' controllers, for the state changes that the host animator reports.
class ActorAnimControllers {
public:
    static void AddController(RGUIActorAnimController* controller);
    static void RemoveController(RGUIActorAnimController* controller);
    static void OnStateEnter(host::Animator& animator, int layerIndex);
    static void OnStateExit(host::Animator& animator, int layerIndex);
    static void OnGameStop() { controllerDic.clear(); }

private:
    static inline std::unordered_map<const host::Animator*, Handle<RGUIActorAnimController>> controllerDic;
};

}  // namespace skiff
