#pragma once

#include "host/animation/animation.h"
#include "object/data/data_pool.h"
#include "world/animation/clips/animation_clip.h"

namespace skiff {

class RGUIAnimationRuntime;

/// A node's legacy clip player: named clips, one playing at a time, on the host's legacy animation of the node's scene
/// object or on the in-house runtime over UI clips. UI animations always run in-house; others do when
/// `RGUICore::isUseRAnimator` is on. The runtime is taken at `ReadInPool` and given back at `Release`, and steps in
/// the update phase while the component is enabled.
class RGUIAnimation final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::Animation;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIAnimationComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.AssetPath("clip", clipAbNameStrId, clipAssetNameStrId, fields::AssetCheck::Exists);
            f.Bool("playAutomatically", playAutomatically, true);
            f.Byte("cullingType", cullingType);
            f.Byte("wrapMode", wrapMode);
            f.Bool("isUIAnimation", isUIAnimation, true);
        }

        int clipAbNameStrId = -1;
        int clipAssetNameStrId = -1;
        bool playAutomatically = true;
        int cullingType = 0;
        int wrapMode = 0;
        bool isUIAnimation = true;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    host::Component* GetComponent() const override;

    /// The clip added under the name.
    void Play(std::string_view name);
    /// The default clip.
    void Play();
    /// To the in-house runtime.
    void AddClip(Ref<RGUIAnimationClip> clip, std::string_view clipName);
    /// To the host animation, whenever there is one.
    void AddClip(Ref<host::AnimationClip> clip, std::string_view clipName);
    host::AnimationClip* GetHostClip(std::string_view clipName) const;
    void SetHostClip(Ref<host::AnimationClip> clip);

    bool IsHostAnimation() const { return useHostAnimation; }
    RGUIAnimationRuntime* GetRuntime() const { return runtimeAnimation; }

private:
    RGUIAnimationRuntime* runtimeAnimation = nullptr;
    Ref<host::Animation> animation;
    /// The host clip of the record, held until release.
    host::Object* animationClip = nullptr;
    bool useHostAnimation = false;
};
using RGUIAnimationComDataPool = ComDataPool<RGUIAnimation::Item>;

}  // namespace skiff
