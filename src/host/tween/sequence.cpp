/*
 * Builds a timeline of child tweens and callbacks, and plays it by seeking each child to its own
 * local time. The building methods end in Add, which keeps entries sorted by start and stretches
 * the duration. During play, Show turns loop changes into runs to either end, RunTo picks the
 * direction, and RunForward or RunBack brings the entries up to date. Entries cannot be added once
 * the sequence has begun, so callbacks cannot disturb the loops over them.
 */
#include <algorithm>
#include <ranges>

#include "host/base/log.h"
#include "host/tween/internal.h"
#include "host/tween/tween.h"

namespace skiff::host {

Sequence* Sequence::Append(Tween& tween) {
    return InsertAt(state.duration, tween);
}

Sequence* Sequence::Join(Tween& tween) {
    return InsertAt(lastStart, tween);
}

Sequence* Sequence::Insert(float at, Tween& tween) {
    return InsertAt(ToTweenSeconds(at), tween);
}

Sequence* Sequence::AppendInterval(float seconds) {
    if (!IsOpen()) return this;
    // A Join after an interval therefore starts where the interval starts, not where it ends.
    lastStart = state.duration;
    state.duration += ToTweenSeconds(seconds);
    return this;
}

Sequence* Sequence::AppendCallback(Callback callback) {
    if (IsOpen() && callback) Add({state.duration, {}, std::move(callback)}, 0);
    return this;
}

Sequence* Sequence::InsertCallback(float at, Callback callback) {
    if (IsOpen() && callback) Add({ToTweenSeconds(at), {}, std::move(callback)}, 0);
    return this;
}

Sequence* Sequence::InsertAt(double at, Tween& tween) {
    if (!IsOpen() || &tween == this || !tween.IsInUse() || tween.state.hasBegun || tween.state.isNested) return this;
    // An endless child would make the duration infinite.
    if (tween.state.loops == kEndless) tween.state.loops = 1;
    tween.state.isNested = true;
    lastStart = at;
    // Seek knows nothing of the delay, so it goes into the start. Inserted at 2 with delay 0.5 and
    // two loops of 1 second, a child runs from 2.5 to 4.5, while lastStart stays 2.
    Add({at + tween.state.delay, &tween, {}}, tween.GetTotalDuration());
    return this;
}

void Sequence::Add(Entry entry, double length) {
    state.duration = std::max(state.duration, entry.start + length);
    // The upper bound places an entry after those with the same start, so they run in the order
    // they were added.
    const auto place = std::ranges::upper_bound(entries, entry.start, {}, &Entry::start);
    entries.insert(place, std::move(entry));
}

void Sequence::Show(Moment moment) {
    // A step that crosses into another loop first plays the rest of the one that it leaves.
    if (moment.loop != shown.loop) {
        // From loop 0 to 1, a Restart sequence runs to its end and then silently back to 0. A Yoyo
        // one runs to its end and stays there, since its way back begins at that point.
        const bool leavesAtEnd = (moment.loop > shown.loop) != shown.isOnWayBack;
        RunTo(leavesAtEnd ? 1 : 0, moment.withCallbacks);
        const bool entersAtEnd = (moment.loop > shown.loop) == moment.isOnWayBack;
        if (entersAtEnd != leavesAtEnd) RunTo(entersAtEnd ? 1 : 0, false);
    }
    shown = moment;
    RunTo(ApplyEase(moment.progress), moment.withCallbacks);
}

void Sequence::RunTo(float progress, bool withCallbacks) {
    const double time = progress * state.duration;
    // A silent run to 0 counts as going back even if the time was 0 already, so that entries at
    // time 0 are marked as not passed.
    const bool isGoingBack = time < std::exchange(shownTime, time) || (progress <= 0 && !withCallbacks);
    isGoingBack ? RunBack(time, withCallbacks) : RunForward(time, withCallbacks);
}

void Sequence::RunForward(double time, bool withCallbacks) {
    for (Entry& entry : entries) {
        if (entry.start > time || !Survives()) return;
        if (entry.tween && !entry.tween->IsComplete()) {
            const double length = entry.tween->GetTotalDuration();
            // Passing the exact length makes the child complete, where the subtraction could round
            // to just below it.
            entry.tween->Seek(time >= entry.start + length ? length : time - entry.start, withCallbacks);
        }
        if (!std::exchange(entry.isPassed, true) && entry.callback && withCallbacks) RunGuarded(entry.callback);
    }
}

void Sequence::RunBack(double time, bool withCallbacks) {
    // Later entries are undone first, so where several tweens write one value, the earliest has
    // the last word.
    for (Entry& entry : std::views::reverse(entries)) {
        if (!Survives()) return;
        if (!entry.isPassed) continue;
        entry.isPassed = time > entry.start;
        if (entry.tween && (!entry.isPassed || time < entry.start + entry.tween->GetTotalDuration())) {
            // A child whose start is no longer passed gets a time of 0 or less, which Seek clamps
            // to its start, without callbacks.
            entry.tween->Seek(time - entry.start, withCallbacks && entry.isPassed);
        }
    }
}

void Sequence::KillChildren(bool withCallbacks) {
    for (const Entry& entry : entries) {
        if (entry.tween) withCallbacks ? entry.tween->Kill() : entry.tween->Drop();
    }
}

void Sequence::Reset() {
    Tween::Reset();
    entries.clear();
    lastStart = shownTime = 0;
    shown = {};
}

}  // namespace skiff::host
