#pragma once

#include "world/animation/gpuskin/anim_controller.h"

namespace skiff {

/// The GPU-skin clock, in seconds. When the batch pipeline can draw it is the frame time (real time since start,
/// read once a frame), which the batch frame hands the shaders as their time; otherwise the game time, which the
/// forward frame hands them. Every start time of a state or of the skin parameters is on it.
class GPUSkinUtil {
public:
    static float Time();
};

/// One state of a layer's chain. Pooled in `GPUSkinPool`.
struct RGUIGPUSkinAnimStateData {
    void Init(const RGUIAnimatorClipData& clipData, float stateSpeed);
    /// Only the state that fades into the newest one moves on.
    void Update();
    bool IsStateEnd() const;
    void CrossFadeInFixedTime(RGUIGPUSkinAnimStateData& target, float duration);
    /// Back to the pool: every field but the speed is zeroed.
    void Clear();

    float setStateTime = 0;
    /// Kept 0.
    float passTime = 0;
    /// When it ends if nothing else happens; once it fades away, the fade's end.
    float stateExitTime = 0;
    const RGUIAnimatorClipData* animClipData = nullptr;
    RGUIGPUSkinAnimStateData* dest = nullptr;
    RGUIGPUSkinAnimStateData* parent = nullptr;
    float crossFadeTime = 0;
    /// Of the fade into `dest`, 0 to 1.
    float blendProgress = 0;
    float speed = 1;
};

/// A layer's chain of states, oldest first: the one playing is the last, and those before it are fading out. A
/// completed fade drops every state before its target; one whose fade a newer one overtook keeps its progress.
class RGUIGPUSkinAnimState {
public:
    RGUIGPUSkinAnimStateData* rootAnimStateData() const { return root; }
    RGUIGPUSkinAnimStateData* currentAnimStateData() const { return current; }
    bool isNone() const { return root == nullptr; }
    /// No fade runs, so the chain stands as it is until a state is played or the chain is dropped.
    bool IsSettled() const { return !root || !root->dest; }

    void SetLayerController(RGUIGPUSkinAnimLayerController* controller) { animLayerController = controller; }
    void SetAnimData(int stateLayer, const RGUIAnimatorClipData& clipData, float speed);
    /// Replaces the chain for Simple, for a duration of 0 and for a state of another texture group.
    void SetBlend(int destNameHash, float duration, GPUSkinAnimMode animMode, float speed);
    void Update();
    int GetStateDataCount() const;
    void RecycleAnimStataData();
    /// Drops the state and all before it.
    void RecycleParentState(RGUIGPUSkinAnimStateData* state);
    /// Forgets the layer's table and drops the chain; the layer number stays.
    void Clear();

    int layer = 0;

private:
    RGUIGPUSkinAnimLayerController* animLayerController = nullptr;
    RGUIGPUSkinAnimStateData* root = nullptr;
    RGUIGPUSkinAnimStateData* current = nullptr;
};

}  // namespace skiff
