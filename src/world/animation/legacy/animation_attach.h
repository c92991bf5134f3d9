#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/animation/clip.h"
#include "loading/load_types.h"
#include "object/data/data_pool.h"
#include "world/animation/clips/animation_clip.h"

namespace skiff {

class RGUIAnimation;
class RGUIGPUSkinAnimationPlayer;
class RGUIRenderer;

SKIFF_ENUM(AnimationAttachLoadState, uint8_t, None, Loading, Loaded);

/// On the root of a template: gives the legacy animations of linked nodes their clips at run time. It loads every
/// clip through the clip pools (the "anims/ui_anim" bundle at once, others at the normal priority), keeps the linked
/// renderers hidden until all are in, then adds the clips, shows the renderers and plays each animation from its
/// default clip; entries marked GPU-skin also play that state on a layer of the template's GPU-skin player. A later
/// enable plays again once everything is loaded. The clip references are given back at destroy.
class RGUIAnimationAttach final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::AnimationAttach;
    using LoadState = AnimationAttachLoadState;

    struct AnimationClipItem {
        template <class Fields>
        void Describe(Fields& f) {
            f.Guid("clip", guidStrId, true);
            f.ConfigStringId("name", nameStrId);
        }
        int guidStrId = 0;
        int nameStrId = 0;
    };
    struct AnimationAttachAnimationItem {
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("animation", animationLinkId);
            f.ConfigStringId("defaultName", defaultNameId);
            f.List("clips", clips, fields::Width::Byte);
            f.Links("renderers", rendererLinkIds, fields::Width::Byte);
            f.NonZero("isGPUSkin", isGPUSkin);
        }
        int16_t animationLinkId = -1;
        int defaultNameId = 0;
        std::vector<AnimationClipItem> clips;
        std::vector<int16_t> rendererLinkIds;
        bool isGPUSkin = false;
    };
    struct Item {
        static constexpr std::string_view kPoolName = "RGUIAnimationAttachComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.ListCount("animations", animations, fields::Width::Byte);
            f.Link("gpuSkinPlayer", gpuSkinAnimationPlayerLinID, fields::Width::Int);
            f.ListItems("animations", animations);
        }
        int gpuSkinAnimationPlayerLinID = -1;
        std::vector<AnimationAttachAnimationItem> animations;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnUpdate() override;

    LoadState GetLoadState() const { return allClipLoadState; }
    int GetLoadClipCount() const { return static_cast<int>(loadClipList.size()); }
    /// The priority that clip i of the load list is asked at.
    LoadPriority GetLoadPriority(int clip) const { return loadClipList[clip].loadPriority; }
    /// -1 for an animation without a GPU-skin layer.
    int GetLayerIndex(const RGUIAnimation* animation) const;

    struct InspectorInfo {
        struct Animation {
            /// Null for a component gone.
            RGUIAnimation* animation = nullptr;
            std::string defaultName;
            std::vector<AnimationClipItem> clips;
            /// Null for one gone.
            std::vector<RGUIRenderer*> renderers;
        };
        std::vector<Animation> animations;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    struct AnimationItem {
        Handle<RGUIAnimation> animation;
        int defaultNameId = 0;
        std::vector<AnimationClipItem> clips;
        std::vector<Handle<RGUIRenderer>> renderers;
        std::string defaultName;
        bool isGPUSkin = false;
    };
    struct LoadClipItem {
        std::string abName;
        std::string assetName;
        LoadState loadState = LoadState::None;
        LoadPriority loadPriority = LoadPriority::Normal;
        Ref<RGUIAnimationClip> rclip;
        Ref<host::AnimationClip> clip;
        std::string clipName;
        int inAnimationIndex = 0;
        bool isHostAnimation = false;
    };

    void Initialize();
    void AddClips();
    void PlayAll(bool isAfterLoading);
    void SetRenderersHidden(bool isHidden);

    int gpuskinLinkIDs = 0;
    std::vector<AnimationItem> animations;
    std::vector<LoadClipItem> loadClipList;
    LoadState allClipLoadState = LoadState::None;
    bool isInitialized = false;
    const std::vector<AnimationAttachAnimationItem>* animationDatas = nullptr;
    bool isGPUSkin = false;
    Handle<RGUIGPUSkinAnimationPlayer> animationPlayer;
    std::map<const RGUIAnimation*, int> animationLayerDic;
};
using RGUIAnimationAttachComDataPool = ComDataPool<RGUIAnimationAttach::Item>;

}  // namespace skiff
