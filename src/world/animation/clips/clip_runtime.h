#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/base/handle.h"
#include "host/base/prefetch.h"
#include "world/animation/clips/animation_clip.h"

namespace skiff {

class RGUINode;

/// The nodes that a player's curves drive, by the curves' path hashes. Handles, so that a node gone back to its pool
/// counts as none. Players own one each; their clip runtimes borrow it.
class RGUITargetNodes {
public:
    /// Null for a hash it lacks, or a node released since.
    RGUINode* Find(int pathHash) const;
    bool Contains(int pathHash) const;
    /// The first node of a hash stays.
    void Add(int pathHash, RGUINode* node);
    void Clear() { nodes.clear(); }
    int GetCount() const { return static_cast<int>(nodes.size()); }

    /// Finds each curve's node below `root` by path, from the last curve to the first, for hashes not yet known.
    /// Curves whose node is missing stay in the clip, and are skipped when it plays.
    void Search(const RGUIAnimationClip& clip, RGUINode& root);

private:
    std::vector<std::pair<int, Handle<RGUINode>>> nodes;
};

/// One player's time in a shared clip: it wraps the time by the clip's wrap mode (or its own override) over the
/// clip's span from its begin to its length, and writes each curve's value onto the node that the player found for
/// it. Allocates nothing per frame; a step of exactly 0 writes nothing. Line-aligned, so that a step reads one line.
class alignas(kCacheLineSize) RGUIAnimationClipRuntime {
public:
    void Initialize(Ref<RGUIAnimationClip> clip);
    /// Gives back the clip reference named by `abName` and `assetName`, when both are set.
    void Clear();
    void OnRest() { wrappedTime = 0, accumulateTime = 0; }

    /// The override when not 0, else the clip's.
    int GetWrapMode() const { return overrideWrapMode != 0 ? overrideWrapMode : clip ? clip->GetWrapMode() : 0; }
    /// The override when above 0, else the clip's end.
    float GetLength() const { return overrideLength > 0 ? overrideLength : clip ? clip->GetEndTime() : 0; }
    float GetBeginTime() const { return clip ? clip->GetBeginTime() : 0; }
    void SetOverrideWrapMode(int mode) { overrideWrapMode = mode; }
    void SetOverrideLength(float length) { overrideLength = length; }
    void SetTargetNodes(const RGUITargetNodes* nodes) { targetNodes = nodes; }
    void SetWrappedTime(float time) { wrappedTime = time; }
    float GetWrappedTime() const { return wrappedTime; }
    double GetAccumulateTime() const { return accumulateTime; }
    RGUIAnimationClip* GetClip() const { return clip.Get(); }
    std::string_view GetName() const;
    /// The clip's curves, in its order; none without a clip.
    std::span<const RGUIAnimationCurve> GetCurves() const {
        return clip ? std::span<const RGUIAnimationCurve>(clip->GetCurves()) : std::span<const RGUIAnimationCurve>();
    }

    // What a step reads comes first, on one cache line; the names, read only when the clip is given back, last.
    float speed = 1;
    int speedMultiplierHashName = 0;

    /// Moves by speed × multiplier × `deltaT`, wraps, and writes.
    void EvaluateAnimation(float deltaT, float speedMultiplier);
    /// Goes to a share of the length (its end for a clip played backwards from 0) and writes.
    void JumpToFrame(float normalizedTime);
    /// Writes every curve at the wrapped time. An unknown curve type ends the writing there.
    void UpdateCurves();

    // The writers of float curves, one for each component type that clips drive. Each finds its component on the node
    // (logging, and writing nothing, when the node lacks it), then writes the curve's value at the wrapped time onto
    // the property that the curve names; the other channels and coordinates are read back and kept.
    void EvaluateGameObject(RGUINode& node, const RGUIAnimationCurve& curve);
    void EvaluateRectTransform(RGUINode& node, const RGUIAnimationCurve& curve);
    void EvaluateImage(RGUINode& node, const RGUIAnimationCurve& curve);
    void EvaluateCanvasGroup(RGUINode& node, const RGUIAnimationCurve& curve);
    void EvaluateText(RGUINode& node, const RGUIAnimationCurve& curve);
    void EvaluateRawImage(RGUINode& node, const RGUIAnimationCurve& curve);
    void EvaluateFlippable(RGUINode& node, const RGUIAnimationCurve& curve);
    void EvaluateToggle(RGUINode& node, const RGUIAnimationCurve& curve);
    void EvaluateRectMask2D(RGUINode& node, const RGUIAnimationCurve& curve);
    /// Mesh renderers are not driven by clips, so nothing chooses this.
    void EvaluateMeshRenderer(RGUINode&, const RGUIAnimationCurve&) {}

private:
    void WriteFloat(RGUINode& node, const RGUIAnimationCurve& curve);
    void LogUnknownProperty(const RGUIAnimationCurve& curve, std::string_view writer, std::string_view component) const;
    void LogMissingComponent(const RGUIAnimationCurve& curve, std::string_view writer, std::string_view what) const;

    Ref<RGUIAnimationClip> clip;
    const RGUITargetNodes* targetNodes = nullptr;
    int overrideWrapMode = 0;
    float overrideLength = 0;
    float wrappedTime = 0;
    double accumulateTime = 0;

public:
    std::string abName;
    std::string assetName;
};

/// Wrap functions of the clip runtime, in the precision that its steps use.
float RepeatClip(float time, float length);
double RepeatClipD(double time, double length);
double RepeatClipD(double time, double begin, double end);
float PingPongClip(float time, float length);
float PingPongClip(float time, float begin, float end);

/// Whether a curve value stands for on: approximately 1.
bool IsCurveOn(float value);

}  // namespace skiff
