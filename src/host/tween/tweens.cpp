/*
 * Keeps the tweens it hands out and drives them once per frame. Create and CreateSequence take an
 * object from a pool and list it, Update advances the listed ones, and Recycle moves the killed
 * ones back to their pool. The commands that take a key all run through ForEach. An open BusyScope
 * makes Recycle return at once, so the list does not shrink under a walk.
 */
#include "host/tween/tweens.h"

#include <algorithm>
#include <deque>

#include "host/loop/loop.h"
#include "host/tween/internal.h"

namespace skiff::host {
namespace {

/// Unlike `Storage`, this takes an object back some time after its handles died.
template <class T>
struct TweenPool {
    T* Acquire() {
        if (idle.empty()) idle.push_back(&all.emplace_back());
        T* tween = idle.back();
        idle.pop_back();
        tween->BeginUse();
        return tween;
    }

    // A deque, because growing it at the end leaves existing elements where they are, and the raw
    // pointers in `idle` and in the tween lists depend on that.
    std::deque<T> all;
    std::vector<T*> idle;
};

}  // namespace

struct Tweens::State {
    State() { Loop::On(FramePhase::Animate).Add<&Tweens::Update>(); }

    TweenPool<Tweener> tweeners;
    TweenPool<Sequence> sequences;
    /// In the order they were made. Killed ones stay until they are recycled.
    std::vector<Tween*> tweens;
    std::vector<Tween*> killed;
    Event<Tween&, Transform&> onTransformTween;
};

Tweens::State& Tweens::GetState() {
    // Allocated and not deleted, so it outlives static destructors that may still reach for tweens
    // at exit.
    static State& state = *new State;
    return state;
}

Tweener* Tweens::Create(std::unique_ptr<TweenChannel> channel, float duration) {
    Tweener* tween = GetState().tweeners.Acquire();
    tween->channel = std::move(channel);
    tween->state.duration = ToTweenSeconds(duration);
    GetState().tweens.push_back(tween);
    return tween;
}

Sequence* Tweens::CreateSequence() {
    Sequence* sequence = GetState().sequences.Acquire();
    sequence->SetEase(Ease::Linear);
    GetState().tweens.push_back(sequence);
    return sequence;
}

Tween* Tweens::DelayedCall(float seconds, Tween::Callback callback) {
    return CreateSequence()->InsertCallback(seconds, std::move(callback));
}

Event<Tween&, Transform&>& Tweens::OnTransformTween() {
    return GetState().onTransformTween;
}

int Tweens::Kill(const TweenKey& key, bool complete) {
    return ForEach(&key, [complete](Tween& tween) { tween.Kill(complete); });
}

int Tweens::Complete(const TweenKey& key) {
    return ForEach(&key, &Tween::Complete);
}

int Tweens::Pause(const TweenKey& key) {
    return ForEach(&key, &Tween::Pause);
}

int Tweens::PlayForward(const TweenKey& key) {
    return ForEach(&key, &Tween::PlayForward);
}

int Tweens::PlayBackwards(const TweenKey& key) {
    return ForEach(&key, &Tween::PlayBackwards);
}

bool Tweens::IsTweening(const TweenKey& key) {
    return ForEach(&key, [](Tween&) {}) > 0;
}

int Tweens::KillAll(bool complete) {
    const int count = ForEach(nullptr, [complete](Tween& tween) { tween.Kill(complete); });
    Recycle();
    return count;
}

int Tweens::GetCount() {
    // The list may still hold killed tweens that await recycling, so its size alone would count
    // too many.
    return static_cast<int>(std::ranges::count_if(GetState().tweens, &Tween::IsInUse));
}

int Tweens::ForEach(const TweenKey* key, const std::function<void(Tween&)>& action) {
    // An empty key would equal the target or id of every tween that has none set.
    if (key && std::holds_alternative<std::monostate>(*key)) return 0;
    const BusyScope busy;
    const std::vector<Tween*>& tweens = GetState().tweens;
    int count = 0;
    // Tweens that the callbacks make are not visited.
    for (std::size_t i = 0, end = tweens.size(); i < end; ++i) {
        // Indexed afresh on each turn, since an action may create tweens and make the vector
        // reallocate.
        Tween& tween = *tweens[i];
        const bool isMeant = !key || tween.state.target == *key || tween.state.id == *key;
        // A nested tween is left to the sequence that contains it.
        if (!isMeant || tween.state.isNested || !tween.Survives()) continue;
        action(tween);
        ++count;
    }
    return count;
}

void Tweens::Update() {
    ForEach(nullptr, [](Tween& tween) { tween.Advance(); });
    Recycle();
}

void Tweens::Recycle() {
    if (BusyScope::IsOpen()) return;
    State& state = GetState();
    // The survivors keep their order, which is the order in which ForEach visits them.
    std::erase_if(state.tweens, [&](Tween* tween) {
        if (!tween->IsInUse()) state.killed.push_back(tween);
        return !tween->IsInUse();
    });

    // What a tween lets go of may make or kill tweens as it is destroyed.
    const BusyScope busy;
    for (Tween* tween : state.killed) {
        // Reset comes before the return to `idle`. Otherwise a tween created during the cleanup
        // could be handed this very object, half reset.
        tween->Reset();
        if (auto* sequence = dynamic_cast<Sequence*>(tween)) {
            state.sequences.idle.push_back(sequence);
        } else {
            state.tweeners.idle.push_back(static_cast<Tweener*>(tween));
        }
    }
    state.killed.clear();
}

}  // namespace skiff::host
