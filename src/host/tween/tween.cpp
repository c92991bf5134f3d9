/*
 * Drives a tween through its life: settings, time, callbacks and death. Advance turns the frame
 * time into a position, and Seek, which all jumps share, begins the tween if needed, maps the
 * position to a loop and progress, calls Show and then the callbacks. Any callback may kill the
 * tween or send it elsewhere, so Survives is asked again before each further one. Kill ends a
 * tween with its callbacks and Drop without them.
 */
#include "host/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/loop/time.h"
#include "host/tween/internal.h"

namespace skiff::host {

Tween* Tween::SetEase(Ease ease) {
    state.ease = ease;
    // ApplyEase prefers a function to the named ease, so an old one must go for the new ease to
    // count.
    state.easeFunction = nullptr;
    return this;
}

Tween* Tween::SetEaseFunction(std::function<float(float)> function) {
    state.easeFunction = function ? std::make_shared<std::function<float(float)>>(std::move(function)) : nullptr;
    return this;
}

Tween* Tween::SetDelay(float seconds) {
    state.delay = ToTweenSeconds(seconds);
    return this;
}

Tween* Tween::SetLoops(int count, LoopType type) {
    // A sequence has already reckoned with the total duration of a nested tween, so its loops are
    // fixed.
    if (state.isNested) return this;
    state.loops = count < 0 ? kEndless : std::max(count, 1);
    state.loopType = type;
    return this;
}

Tween* Tween::SetTarget(TweenKey target) {
    state.target = std::move(target);
    return this;
}

Tween* Tween::SetId(TweenKey id) {
    state.id = std::move(id);
    return this;
}

Tween* Tween::SetAutoKill(bool isOn) {
    state.isAutoKill = isOn;
    return this;
}

Tween* Tween::SetUnscaledTime(bool isOn) {
    state.isUnscaled = isOn;
    return this;
}

Tween* Tween::SetTimeScale(float scale) {
    // The same clamping serves here: a negative or NaN scale becomes 0, at which Advance does
    // nothing.
    state.timeScale = static_cast<float>(ToTweenSeconds(scale));
    return this;
}

Tween* Tween::KeepWhile(std::function<bool()> condition) {
    state.conditions.push_back(std::move(condition));
    return this;
}

Tween* Tween::Replace(Event<>& slot, Callback callback) {
    slot.Clear();
    if (callback) slot.Add(std::move(callback));
    return this;
}

void Tween::Play() {
    // Played backwards, a tween at position 0 has nowhere to go; played forwards, the same holds
    // for a complete one.
    state.isPlaying = state.isBackwards ? state.position > 0 : !state.isComplete;
}

void Tween::PlayForward() {
    state.isBackwards = false;
    Play();
}

void Tween::PlayBackwards() {
    state.isBackwards = true;
    Play();
}

void Tween::Restart() {
    Rewind();
    PlayForward();
}

void Tween::Rewind() {
    if (state.isNested) return;
    // A tween that has not begun is already at its start, and seeking would make it read its start
    // value too early.
    if (state.hasBegun) Seek(0, false);
    state.waited = 0;
    state.isComplete = false;
    Pause();
}

void Tween::Goto(float seconds, bool andPlay) {
    if (state.isNested) return;
    // The delay counts as served, or a tween that plays on from here would wait first.
    state.waited = state.delay;
    // This comes before Seek, which pauses at the end and whose callbacks may change it.
    state.isPlaying = andPlay;
    Seek(ToTweenSeconds(seconds));
}

void Tween::Complete() {
    if (state.isNested || state.loops == kEndless || state.isComplete) return;
    state.waited = state.delay;
    Seek(GetTotalDuration());
}

void Tween::Kill(bool complete) {
    const BusyScope busy;
    if (complete) Complete();
    // Completing may already have killed the tween through auto-kill. Returning here keeps onKill
    // from running twice.
    if (!Survives()) return;
    // The tween is out of use before any kill callback runs, so a Kill from within one finds it
    // dead.
    EndUse();
    KillChildren(true);
    onKill.InvokeGuarded();
}

void Tween::Drop() {
    EndUse();
    KillChildren(false);
}

bool Tween::Survives() {
    if (IsInUse() && !std::ranges::all_of(state.conditions, [](const auto& holds) { return holds(); })) Drop();
    return IsInUse();
}

void Tween::Reset() {
    state = {};
    for (Event<>* callback : {&onStart, &onUpdate, &onLoopComplete, &onComplete, &onKill}) callback->Clear();
}

float Tween::ApplyEase(float progress) const {
    // A copy, since the function may replace itself.
    const auto function = state.easeFunction;
    return function ? (*function)(progress) : EvaluateEase(state.ease, progress);
}

double Tween::GetTotalDuration() const {
    return state.loops == kEndless ? kInfinity : state.duration * state.loops;
}

Tween::Moment Tween::MomentAt(double position, bool isAtEnd) const {
    Moment moment;
    if (isAtEnd) {
        // At the end the division would give the start of a loop that does not exist. With
        // duration 2 and 3 loops, position 6 would be loop 3 at 0 instead of loop 2 at 1.
        moment = {static_cast<double>(state.loops - 1), 1};
    } else if (state.duration > 0) {
        moment.loop = std::floor(position / state.duration);
        moment.progress = Clamp01(static_cast<float>(position / state.duration - moment.loop));
    } else {
        moment.progress = position > 0 ? 1 : 0;
    }
    // Odd loops run back in a yoyo. With duration 2, position 2.5 is loop 1 at 0.25, which becomes
    // 0.75.
    moment.isOnWayBack = state.loopType == LoopType::Yoyo && std::remainder(moment.loop, 2) != 0;
    if (moment.isOnWayBack) moment.progress = 1 - moment.progress;
    return moment;
}

void Tween::Advance() {
    if (!state.isPlaying) return;
    double step = (state.isUnscaled ? Time::GetUnscaledDeltaTime() : Time::GetDeltaTime()) * double{state.timeScale};
    // Also catches a NaN step.
    if (!(step > 0)) return;

    if (state.isBackwards) {
        // Seek pauses only at the end, so the stop at the start is made here, and beforehand, so
        // that a callback can set it playing again.
        if (state.position <= step) Pause();
        return Seek(state.position - step);
    }
    if (state.waited < state.delay) {
        state.waited += step;
        // What is left over after the delay is played at once. With delay 0.5, waited 0.4 and a
        // step of 0.3, the tween moves by 0.2.
        step = state.waited - state.delay;
        if (step < 0) return;
    }
    Seek(state.position + step);
}

void Tween::Seek(double position, bool withCallbacks) {
    const BusyScope busy;
    if (!Survives() || !BeginOnce(withCallbacks)) return;

    // A tween without duration is at its start or its end by the way it was sent there.
    const double total = GetTotalDuration();
    const bool isAtEnd = position >= total && (total > 0 || withCallbacks);
    const bool wasComplete = std::exchange(state.isComplete, isAtEnd);
    // Must be read before the position changes. It uses the old completeness, so a finished tween
    // counts as in its last loop.
    const double loopBefore = MomentAt(state.position, wasComplete).loop;
    state.position = Clamp(position, 0.0, total);
    // Pausing before Show and the callbacks lets one of them start the tween again without being
    // overruled.
    if (isAtEnd) Pause();

    Moment moment = MomentAt(state.position, isAtEnd);
    moment.withCallbacks = withCallbacks;
    // If Show fails, the tween is dropped, and the Survives checks below then skip its callbacks.
    if (!RunGuarded([&] { Show(moment); })) Drop();
    if (!withCallbacks) return;

    const bool completes = isAtEnd && !wasComplete;
    if (Survives()) onUpdate.InvokeGuarded();
    // The last loop keeps its index when it ends, so completion is tested separately. Running
    // backwards lowers the index and calls nothing.
    if ((completes || moment.loop > loopBefore) && Survives()) onLoopComplete.InvokeGuarded();
    if (!completes) return;
    if (Survives()) onComplete.InvokeGuarded();
    // The callback may have sent it off again.
    if (state.isComplete && !state.isPlaying && state.isAutoKill && !state.isNested) Kill();
}

bool Tween::BeginOnce(bool withCallbacks) {
    // The flag is set before Begin runs, so a Seek from inside Begin or onStart does not begin the
    // tween again.
    if (std::exchange(state.hasBegun, true)) return true;
    if (!RunGuarded([&] { Begin(); })) Drop();
    if (withCallbacks && Survives()) onStart.InvokeGuarded();
    return Survives();
}

Tweener* Tweener::SetSnapping(bool isOn) {
    options.snapping = isOn;
    return this;
}

Tweener* Tweener::SetAxes(TweenAxes axes) {
    options.axes = axes;
    return this;
}

Tweener* Tweener::SetRelative(bool isOn) {
    options.isRelative = isOn;
    return this;
}

Tweener* Tweener::SetReversed(bool isOn) {
    options.isReversed = isOn;
    return this;
}

void Tweener::Show(Moment moment) {
    // Each finished incremental loop adds a whole distance. From 0 to 10, linear, loop 2 at
    // progress 0.5 gives amount 2.5 and the value 25.
    const double amount = ApplyEase(moment.progress) + (GetLoopType() == LoopType::Incremental ? moment.loop : 0);
    channel->Write(options.isReversed ? 1 - amount : amount, options);
}

void Tweener::Reset() {
    Tween::Reset();
    // Destroys the getter and setter along with whatever they captured.
    channel.reset();
    options = {};
}

}  // namespace skiff::host
