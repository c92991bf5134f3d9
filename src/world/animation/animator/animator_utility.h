#pragma once

#include <string_view>

namespace skiff {

class RGUIAnimator;

/// How scripts drive animators with ids of their own string pool in place of names: an id becomes a name hash once,
/// and is remembered by its text. With no animator every operation does nothing and reads 0.
class AnimatorUtility {
public:
    static bool IsUseLuaStringPool() { return true; }
    /// CRC-32 of the UTF-8 bytes, as a signed number; the empty text is 0.
    static int StringToHash(std::string_view str);

    /// Layer -1 tests layer 0; below -1 or past the last layer, false.
    static bool HasState(RGUIAnimator* animator, int layer, int stateId);
    /// On layer -1, when some layer has the state.
    static void CrossFadeInFixedTime(RGUIAnimator* animator, int stateNameStrId, float fixedTransitionDuration);
    /// The clip's name is the id's text, not hashed.
    static float GetAnimationClipLength(RGUIAnimator* animator, int clipNameStrId);
    static float GetFloat(RGUIAnimator* animator, int nameStrId);
    static bool GetBool(RGUIAnimator* animator, int nameStrId);
    static int GetInteger(RGUIAnimator* animator, int nameStrId);
    static void SetFloat(RGUIAnimator* animator, int nameStrId, float value);
    static void SetBool(RGUIAnimator* animator, int nameStrId, bool value);
    static void SetInteger(RGUIAnimator* animator, int nameStrId, int value);
    static void SetTrigger(RGUIAnimator* animator, int nameStrId);
    static void ResetTrigger(RGUIAnimator* animator, int nameStrId);
    /// When `HasState` holds; the value is the time that the play does not use.
    static void Play(RGUIAnimator* animator, int stateNameStrId, int layer, int value);
    /// Sets the weight of the first layer that has the state.
    static void SetLayerWeight(RGUIAnimator* animator, int stateNameStrId, float value);

private:
    static int GetShortNameHash(int stateNameStrId);
    /// The first layer that has the state, or -1.
    static int FindLayerOf(const RGUIAnimator& animator, int stateHash);
};

}  // namespace skiff
