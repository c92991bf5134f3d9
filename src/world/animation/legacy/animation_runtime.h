#pragma once

#include <map>
#include <string>

#include "host/base/ref.h"
#include "world/animation/clips/animation_clip.h"

namespace skiff {

class RGUIAnimationClipRuntime;
class RGUICom;
class RGUITargetNodes;

/// The in-house legacy player: clips by name, of which one plays at a time on the nodes below its component, advanced
/// every frame. It holds a reference to its default clip only; whoever adds clips keeps theirs. Pooled by the
/// registry, so a view opened again takes one back.
class RGUIAnimationRuntime {
public:
    /// Holds the default clip when it is loaded already; no load starts.
    void Initialize(RGUICom* owner, std::string_view abName, std::string_view assetName, int mode, bool autoPlay);
    void Awake();
    /// The default clip, else the first added, from its first frame at once. Nothing without either.
    void Play();
    /// The clip added under the name; its first values come with the next update.
    void Play(std::string_view name);
    void Update(float deltaTime);
    /// The first name stays.
    void AddClip(Ref<RGUIAnimationClip> clip, std::string_view clipName);
    void Clear();

    bool IsPlaying() const { return isPlaying; }

private:
    void PlayClip(const Ref<RGUIAnimationClip>& clip);

    RGUIAnimationClipRuntime* rguiClip = nullptr;
    bool isPlaying = false;
    std::map<std::string, Ref<RGUIAnimationClip>, std::less<>> clipDict;
    Ref<RGUIAnimationClip> defaultClip;
    Ref<RGUIAnimationClip> firstClip;
    bool isAutoPlay = false;
    int wrapMode = 0;
    std::string defaultAbName;
    std::string defalutAssetName;
    RGUICom* animation = nullptr;
    RGUITargetNodes* targetNodes = nullptr;
};

}  // namespace skiff
