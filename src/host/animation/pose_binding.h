#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/animation/clip.h"

namespace skiff::host {

class Avatar;
class Transform;

/// The transforms that a player's clips drive, found once by path below its root, with their poses as they were when
/// found. Each clip gets a table from its curves to those transforms the first time it is played.
///
/// The binding holds a `Ref` to each transform, so one destroyed meanwhile is skipped, and to each clip it has a table
/// for. Poses are flat arrays, one entry per transform, that the player fills and hands back to `Apply`.
class PoseBinding {
public:
    /// Forgets every transform and table. `avatar`, when given, renames the paths before they are looked up.
    void Bind(Transform* root, const Avatar* avatar = nullptr);
    void Clear();
    bool IsBound() const { return root != nullptr; }

    /// The pose index of each curve of the clip, -1 where the path names nothing.
    std::span<const int> TargetsOf(const AnimationClip& clip);

    int GetTargetCount() const { return static_cast<int>(targets.size()); }
    /// The poses as bound, for a player to sample over.
    std::span<const TransformPose> GetRestPoses() const { return restPoses; }
    std::span<const Vector3> GetRestEulers() const { return restEulers; }

    /// Writes the parts that each pose drives onto its transform.
    void Apply(std::span<const TransformPose> poses) const;

    /// Samples a clip alone at `time` (already wrapped) and applies it: the single-clip players' whole step.
    void SampleAndApply(const AnimationClip& clip, float time);

private:
    struct ClipTable {
        Ref<AnimationClip> clip;
        std::vector<int> targets;
    };

    int FindOrAdd(std::string_view path);

    Ref<Transform> root;
    const Avatar* avatar = nullptr;
    std::vector<std::string> paths;
    std::vector<Ref<Transform>> targets;
    std::vector<TransformPose> restPoses;
    std::vector<Vector3> restEulers;
    std::vector<ClipTable> tables;
    // Scratch of SampleAndApply, kept so that a warm frame allocates nothing.
    std::vector<TransformPose> scratchPoses;
    std::vector<Vector3> scratchEulers;
};

}  // namespace skiff::host
