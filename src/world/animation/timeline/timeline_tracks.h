#pragma once

#include <string_view>

#include "host/base/ref.h"
#include "host/timeline/timeline_asset.h"
#include "render/objects/texture_object.h"

namespace skiff {

class GPUSkinAnimationClip;

// The engine's own kinds of timeline track, each played by one behaviour per clip; their mixers do nothing:
// - "GPUSkinAnimTrack": a UI GPU-skin animation player at `bindGoPath` below the director shows `stateName`;
// - "GPUSkinReplaceAnimTrack": the GPU-skinned character bound to the track plays a baked clip in place of its own;
// - "RAnimationTrack": a cut-scene clip player at `bindGoPath` below the cut-scene's root samples `stateName`.
inline constexpr std::string_view kGPUSkinAnimTrack = "GPUSkinAnimTrack";
inline constexpr std::string_view kGPUSkinReplaceAnimTrack = "GPUSkinReplaceAnimTrack";
inline constexpr std::string_view kRAnimationTrack = "RAnimationTrack";

/// What a replace clip plays that its timeline does not carry: the baked texture and the curve clip, loaded apart
/// by the template's timeline attach and given to the clip before the graph is built.
struct GPUSkinReplaceClipAssets {
    Ref<RTexture> animTex;
    GPUSkinAnimationClip* animClip = nullptr;
};

class RGUITimelineTracks {
public:
    /// Registers the three kinds with the host timeline. Called at every engine start; a later call replaces.
    static void Register();
    static void OnGameStop();

    /// The loader of a clip's assets sets them, and forgets them before the clip's timeline may go.
    static void SetReplaceAssets(const host::TimelineClip& clip, GPUSkinReplaceClipAssets assets);
    static void ForgetReplaceAssets(const host::TimelineClip& clip);
    static const GPUSkinReplaceClipAssets* FindReplaceAssets(const host::TimelineClip& clip);
};

}  // namespace skiff
