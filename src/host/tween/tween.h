#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "host/base/event.h"
#include "host/base/handle.h"
#include "host/tween/ease.h"

namespace skiff::host {

/// `Incremental` starts each loop where the last one ended.
SKIFF_ENUM(LoopType, int, Restart, Yoyo, Incremental);
/// The components of a vector or colour that a tween writes. It leaves the others as it finds them at each step.
SKIFF_FLAGS(TweenAxes, uint8_t, X = 1, Y = 2, Z = 4, W = 8, All = 15);

/// What a group of tweens is found by: an object, which is never dereferenced, a number or a name.
/// The default matches nothing.
using TweenKey = std::variant<std::monostate, const void*, int64_t, std::string>;

class Sequence;

/// Something that plays over time, made by `Tweens`. It starts in the next animation step, so settings chain:
///
///     fade = Tweens::To(get, set, 1.0f, 0.3f)->SetEase(Ease::Linear)->OnComplete(done);
///
/// Each step writes the value, then calls the update callback, then completes. A completed tween is killed and
/// recycled, so keep a `Handle<Tween>`. Callbacks may create and kill tweens, their own included.
class Tween : public Pooled {
public:
    using Callback = std::function<void()>;
    static constexpr int kEndless = -1;

    Tween* SetEase(Ease ease);
    /// A function like `EvaluateEase`.
    Tween* SetEaseFunction(std::function<float(float)> function);
    Tween* SetDelay(float seconds);
    Tween* SetLoops(int count, LoopType type = LoopType::Restart);
    Tween* SetTarget(TweenKey target);
    Tween* SetId(TweenKey id);
    /// When off, a completed tween stays, paused, and can be played again.
    Tween* SetAutoKill(bool isOn);
    /// Ignores the game's time scale.
    Tween* SetUnscaledTime(bool isOn);
    Tween* SetTimeScale(float scale);
    /// Ties the tween to what it writes into. Once a condition fails, the tween is killed without any callback.
    Tween* KeepWhile(std::function<bool()> condition);

    // Each replaces the callback given before. An empty function is allowed.
    Tween* OnStart(Callback callback) { return Replace(onStart, std::move(callback)); }
    Tween* OnUpdate(Callback callback) { return Replace(onUpdate, std::move(callback)); }
    /// Once for a step in which a loop ended.
    Tween* OnLoopComplete(Callback callback) { return Replace(onLoopComplete, std::move(callback)); }
    Tween* OnComplete(Callback callback) { return Replace(onComplete, std::move(callback)); }
    Tween* OnKill(Callback callback) { return Replace(onKill, std::move(callback)); }

    // A tween inside a sequence is played by it, and ignores all of these but `Kill`.
    void Play();
    void Pause() { state.isPlaying = false; }
    void PlayForward();
    /// Runs back to the start, and pauses there.
    void PlayBackwards();
    void Restart();
    /// Goes to the start and pauses.
    void Rewind();
    /// Goes to a time, counted over all loops and after the delay.
    void Goto(float seconds, bool andPlay = false);
    /// Jumps to the end, with the callbacks. An endless tween has none, and stays as it is.
    void Complete();
    void Kill(bool complete = false);

    bool IsPlaying() const { return IsInUse() && state.isPlaying; }
    bool IsComplete() const { return state.isComplete; }
    bool IsBackwards() const { return state.isBackwards; }
    /// Of one loop.
    float GetDuration() const { return static_cast<float>(state.duration); }
    float GetElapsed() const { return static_cast<float>(state.position); }
    const TweenKey& GetTarget() const { return state.target; }

protected:
    /// Where a time falls among the loops.
    struct Moment {
        double loop = 0;
        /// From 0 to 1, already reversed for the way back of a yoyo.
        float progress = 0;
        bool isOnWayBack = false;
        bool withCallbacks = true;
    };

    /// Runs before the first `Show`.
    virtual void Begin() {}
    virtual void Show(Moment moment) = 0;
    /// Lets go of what the tween holds, before it is used again.
    virtual void Reset();
    virtual void KillChildren(bool /*withCallbacks*/) {}

    float ApplyEase(float progress) const;
    LoopType GetLoopType() const { return state.loopType; }

private:
    friend class Sequence;
    friend class Tweens;

    struct State {
        double duration = 0;
        double position = 0;
        double delay = 0;
        double waited = 0;
        int loops = 1;
        LoopType loopType = LoopType::Restart;
        Ease ease = Ease::Unset;
        std::shared_ptr<std::function<float(float)>> easeFunction;
        float timeScale = 1;
        bool isPlaying = true;
        bool isBackwards = false;
        bool hasBegun = false;
        bool isComplete = false;
        bool isAutoKill = true;
        bool isUnscaled = false;
        bool isNested = false;
        TweenKey target;
        TweenKey id;
        std::vector<std::function<bool()>> conditions;
    };

    Tween* Replace(Event<>& slot, Callback callback);
    void Advance();
    void Seek(double position, bool withCallbacks = true);
    /// False if the tween did not survive its start.
    bool BeginOnce(bool withCallbacks);
    Moment MomentAt(double position, bool isAtEnd) const;
    double GetTotalDuration() const;
    /// False if the tween is dead, or dies now of a failed condition.
    bool Survives();
    void Drop();

    State state;
    Event<> onStart, onUpdate, onLoopComplete, onComplete, onKill;
};

struct TweenOptions {
    TweenAxes axes = TweenAxes::All;
    bool snapping = false;
    bool isRelative = false;
    bool isReversed = false;
};

/// The value that a `Tweener` moves.
class TweenChannel {
public:
    virtual ~TweenChannel() = default;
    /// Reads the start value.
    virtual void Begin(const TweenOptions& options) = 0;
    /// `amount` is 0 at the start value and 1 at the end value, and may lie outside them.
    virtual void Write(double amount, const TweenOptions& options) = 0;
};

/// A tween of one value. Its own settings go first in a chain.
class Tweener final : public Tween {
public:
    /// Rounds to whole numbers.
    Tweener* SetSnapping(bool isOn);
    Tweener* SetAxes(TweenAxes axes);
    /// The end value is an offset from the start value.
    Tweener* SetRelative(bool isOn);
    /// Goes from the end value to the start value.
    Tweener* SetReversed(bool isOn);

private:
    friend class Tweens;

    void Begin() override { channel->Begin(options); }
    void Show(Moment moment) override;
    void Reset() override;

    std::unique_ptr<TweenChannel> channel;
    TweenOptions options;
};

/// Plays other tweens on one timeline, linearly unless it is given an ease. They die with it.
/// Only a tween that has not begun and is in no sequence can be added, and only before this one begins or is itself
/// added to one; others are ignored. Give it its delay and loops first. An endless one plays once.
class Sequence final : public Tween {
public:
    Sequence* Append(Tween& tween);
    /// Starts together with the tween added last.
    Sequence* Join(Tween& tween);
    Sequence* Insert(float at, Tween& tween);
    Sequence* AppendInterval(float seconds);
    Sequence* AppendCallback(Callback callback);
    /// Called each time that the sequence passes this time going forward.
    Sequence* InsertCallback(float at, Callback callback);

private:
    struct Entry {
        double start = 0;
        Handle<Tween> tween;
        Callback callback;
        bool isPassed = false;
    };

    void Show(Moment moment) override;
    void Reset() override;
    void KillChildren(bool withCallbacks) override;

    /// A sequence inside another is closed too, so that no sequence can come to contain itself.
    bool IsOpen() const { return IsInUse() && !state.hasBegun && !state.isNested; }
    Sequence* InsertAt(double at, Tween& tween);
    void Add(Entry entry, double length);
    void RunTo(float progress, bool withCallbacks);
    void RunForward(double time, bool withCallbacks);
    void RunBack(double time, bool withCallbacks);

    /// In order of their start.
    std::vector<Entry> entries;
    double lastStart = 0;
    Moment shown;
    double shownTime = 0;
};

}  // namespace skiff::host
