/*
 * Resolves the paths of clip curves to transforms below a root and writes sampled poses onto them.
 * Each path found gets one index into parallel arrays of paths, transforms and rest poses, and
 * each clip a table from its curves to those indexes. Bind comes first; SampleAndApply then runs
 * the whole step from lookup to writing.
 */
#include "host/animation/pose_binding.h"

#include <algorithm>

#include "host/animation/avatar.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"

namespace skiff::host {

void PoseBinding::Bind(Transform* newRoot, const Avatar* newAvatar) {
    Clear();
    root = newRoot;
    avatar = newAvatar;
}

// The scratch arrays may keep old content, since SampleAndApply assigns them anew before use.
void PoseBinding::Clear() {
    root = nullptr;
    avatar = nullptr;
    paths.clear();
    targets.clear();
    restPoses.clear();
    restEulers.clear();
    tables.clear();
}

// The key is the path as the clip spells it, before the avatar renames it; an empty renamed path
// means the root itself. A path that leads nowhere is not stored, so the arrays stay parallel.
int PoseBinding::FindOrAdd(std::string_view path) {
    const auto known = std::ranges::find(paths, path);
    if (known != paths.end()) return static_cast<int>(known - paths.begin());
    Transform* found = nullptr;
    if (Transform* base = root.Get()) {
        const std::string_view renamed = avatar ? avatar->Resolve(path) : path;
        found = renamed.empty() ? base : base->Find(renamed);
    }
    if (!found) return -1;
    paths.emplace_back(path);
    targets.emplace_back(found);
    TransformPose& rest = restPoses.emplace_back();
    rest.position = found->GetLocalPosition();
    rest.rotation = found->GetLocalRotation();
    rest.scale = found->GetLocalScale();
    rest.isActive = found->GetGameObject() && found->GetGameObject()->GetActiveSelf();
    restEulers.push_back(found->GetLocalEulerAngles());
    return static_cast<int>(targets.size()) - 1;
}

std::span<const int> PoseBinding::TargetsOf(const AnimationClip& clip) {
    for (const ClipTable& table : tables)
        if (table.clip.GetEvenIfDestroyed() == &clip) return table.targets;
    ClipTable& table = tables.emplace_back();
    table.clip = const_cast<AnimationClip*>(&clip);
    // FindOrAdd leaves tables alone, so the reference to the new entry stays valid through the
    // loop.
    for (const ClipCurve& curve : clip.GetCurves()) table.targets.push_back(FindOrAdd(curve.path));
    return table.targets;
}

void PoseBinding::Apply(std::span<const TransformPose> poses) const {
    const std::size_t count = std::min(poses.size(), targets.size());
    for (std::size_t i = 0; i < count; ++i) {
        Transform* transform = targets[i].Get();
        const TransformPose& pose = poses[i];
        if (!transform || pose.driven == PoseParts::None) continue;
        if (HasAny(pose.driven, PoseParts::Position)) transform->SetLocalPosition(pose.position);
        if (HasAny(pose.driven, PoseParts::Rotation)) transform->SetLocalRotation(pose.rotation);
        if (HasAny(pose.driven, PoseParts::Scale)) transform->SetLocalScale(pose.scale);
        if (HasAny(pose.driven, PoseParts::Active)) {
            GameObject* object = transform->GetGameObject();
            if (object && object->GetActiveSelf() != pose.isActive) object->SetActive(pose.isActive);
        }
    }
}

void PoseBinding::SampleAndApply(const AnimationClip& clip, float time) {
    // Must come before the copies below: the first use of a clip can add transforms, which
    // lengthens the rest arrays.
    const std::span<const int> clipTargets = TargetsOf(clip);
    scratchPoses.assign(restPoses.begin(), restPoses.end());
    scratchEulers.assign(restEulers.begin(), restEulers.end());
    SampleClip(clip, time, clipTargets, scratchPoses, scratchEulers);
    Apply(scratchPoses);
}

}  // namespace skiff::host
