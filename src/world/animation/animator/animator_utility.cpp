/*
 * Turns string pool ids into text or name hashes and forwards each operation to the animator it is
 * given. Parameter and state ids go through one shared table of hashes, while a clip name is
 * passed on as text. The state operations first ask the animator whether it has the state, so an
 * unknown state changes nothing.
 */
#include "world/animation/animator/animator_utility.h"

#include <string>
#include <unordered_map>

#include "host/animation/controller.h"
#include "loading/string_pool.h"
#include "world/animation/animator/animator.h"

namespace skiff {
namespace {

// The key is the text rather than the id, so two ids with equal text share one entry, and an entry
// holds for as long as the table does.
struct UtilityState {
    /// Name text to hash; filled on first use and never emptied.
    std::unordered_map<std::string, int> stringIdDic;
};

UtilityState& State() {
    static UtilityState state;
    return state;
}

}  // namespace

int AnimatorUtility::StringToHash(std::string_view str) {
    // Over the bytes themselves, however long: hashing never goes through a buffer of fixed size.
    return host::StringToHash(str);
}

// Looks up before inserting, so a known text costs neither a string copy nor a second hash; the
// entry made on a miss owns its copy of the text.
int AnimatorUtility::GetShortNameHash(int stateNameStrId) {
    const std::string& text = StringPool::IdToLuaString(stateNameStrId);
    auto& known = State().stringIdDic;
    if (const auto found = known.find(text); found != known.end()) return found->second;
    return known.emplace(text, StringToHash(text)).first->second;
}

int AnimatorUtility::FindLayerOf(const RGUIAnimator& animator, int stateHash) {
    for (int layer = 0; layer < animator.GetLayerCount(); ++layer)
        if (animator.HasState(layer, stateHash)) return layer;
    return -1;
}

// `stateId` is a name hash here, not a pool id: callers convert it first, as `Play` does. With two
// layers, -1, 0 and 1 pass the range test, and the animator itself resolves -1.
bool AnimatorUtility::HasState(RGUIAnimator* animator, int layer, int stateId) {
    if (!animator || layer < -1 || layer >= animator->GetLayerCount()) return false;
    return animator->HasState(layer, stateId);
}

void AnimatorUtility::CrossFadeInFixedTime(RGUIAnimator* animator, int stateNameStrId, float fixedTransitionDuration) {
    if (!animator) return;
    const int hash = GetShortNameHash(stateNameStrId);
    // The layer found serves only as a test: a state that only layer 1 has still goes out with -1.
    if (FindLayerOf(*animator, hash) >= 0) animator->CrossFadeInFixedTime(hash, fixedTransitionDuration, -1);
}

float AnimatorUtility::GetAnimationClipLength(RGUIAnimator* animator, int clipNameStrId) {
    return animator ? animator->GetAnimationClipLength(StringPool::IdToLuaString(clipNameStrId)) : 0;
}

float AnimatorUtility::GetFloat(RGUIAnimator* animator, int nameStrId) {
    return animator ? animator->GetFloat(GetShortNameHash(nameStrId)) : 0;
}

bool AnimatorUtility::GetBool(RGUIAnimator* animator, int nameStrId) {
    return animator && animator->GetBool(GetShortNameHash(nameStrId));
}

int AnimatorUtility::GetInteger(RGUIAnimator* animator, int nameStrId) {
    return animator ? animator->GetInteger(GetShortNameHash(nameStrId)) : 0;
}

void AnimatorUtility::SetFloat(RGUIAnimator* animator, int nameStrId, float value) {
    if (animator) animator->SetFloat(GetShortNameHash(nameStrId), value);
}

void AnimatorUtility::SetBool(RGUIAnimator* animator, int nameStrId, bool value) {
    if (animator) animator->SetBool(GetShortNameHash(nameStrId), value);
}

void AnimatorUtility::SetInteger(RGUIAnimator* animator, int nameStrId, int value) {
    if (animator) animator->SetInteger(GetShortNameHash(nameStrId), value);
}

void AnimatorUtility::SetTrigger(RGUIAnimator* animator, int nameStrId) {
    if (animator) animator->SetTrigger(GetShortNameHash(nameStrId));
}

void AnimatorUtility::ResetTrigger(RGUIAnimator* animator, int nameStrId) {
    if (animator) animator->ResetTrigger(GetShortNameHash(nameStrId));
}

void AnimatorUtility::Play(RGUIAnimator* animator, int stateNameStrId, int layer, int value) {
    if (!animator) return;
    const int hash = GetShortNameHash(stateNameStrId);
    // One hash serves both the check and the call, so the id is converted once.
    if (HasState(animator, layer, hash)) animator->Play(hash, layer, static_cast<float>(value));
}

// The layer is picked by a state it contains, not by number. If layers 1 and 2 both have the
// state, only layer 1 changes; if none has it, no weight does.
void AnimatorUtility::SetLayerWeight(RGUIAnimator* animator, int stateNameStrId, float value) {
    if (!animator) return;
    const int layer = FindLayerOf(*animator, GetShortNameHash(stateNameStrId));
    if (layer >= 0) animator->SetLayerWeight(layer, value);
}

}  // namespace skiff
