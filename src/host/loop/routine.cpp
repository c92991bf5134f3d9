/*
 * Runs coroutines that pause on a `Wait` and go on in a later pass of the frame. `Routines::Start`
 * lists a routine and takes its first step at once; `Routines::Resume`, called twice a frame by
 * the loop, steps those whose wait is over and then sweeps out the ended ones. A step goes down
 * through nested children to the innermost one, and an exception comes back up through `Step`. The
 * list, the spare entries and the ids are shared without a lock, so all of this belongs to one
 * thread.
 */
#include "host/loop/routine.h"

#include <algorithm>
#include <list>

#include "host/base/log.h"
#include "host/base/ref_blocks.h"
#include "host/loop/time.h"

namespace skiff {
namespace {

// `isStopped` alone means that the entry awaits the sweep. With `isStepping` also set, the routine
// was stopped during its own step and its coroutine must outlive that step.
struct Started {
    RoutineId id;
    const void* owner;
    Routine routine;
    bool isStepping = false;
    bool isStopped = false;
};

/// Entries kept for the next starts. Past this, an ended routine's entry is freed.
constexpr std::size_t kMostSpareEntries = 256;

struct State {
    std::list<Started> started;  // entries stay where they are until the next sweep, whatever a routine does
    /// Ended entries, each with an empty routine, whose nodes the next starts take.
    std::list<Started> spare;
    // Ids start at 1 and rise in list order, which `Resume` relies on.
    uint64_t lastId = 0;
};
State state;

#ifndef __SANITIZE_ADDRESS__
RefBlocks& Frames() {
    // Never destroyed: a routine held by a static may end while the process exits.
    static auto& frames = *new RefBlocks();
    return frames;
}
#endif

// A coroutine cannot be destroyed while it runs, so one that is being stepped is only marked;
// `StepOnce` calls this again after the step to release it.
void Finish(Started& entry) {
    entry.isStopped = true;
    if (!entry.isStepping) entry.routine = {};
}

void StepOnce(Started& entry, bool isEndOfFrame) {
    // The second test keeps a routine that leads back to `Resume` from being resumed inside
    // itself.
    if (entry.isStopped || entry.isStepping) return;
    entry.isStepping = true;
    RunGuarded([&] { entry.routine.Step(isEndOfFrame); });
    entry.isStepping = false;
    if (entry.isStopped || entry.routine.IsDone()) Finish(entry);
}

}  // namespace

Wait::Wait(Kind kind, float until) : kind(kind), frame(host::Time::GetFrameCount()), until(until) {}

Wait Wait::NextFrame() {
    return Wait(Kind::NextFrame);
}

Wait Wait::EndOfFrame() {
    return Wait(Kind::EndOfFrame);
}

Wait Wait::Seconds(float scaledSeconds) {
    // The end is fixed when the wait is made: 0.5 asked at time 12.0 gives 12.5, and the first
    // ordinary pass at or past it goes on.
    return Wait(Kind::ScaledTime, host::Time::GetTime() + scaledSeconds);
}

Wait Wait::RealSeconds(float seconds) {
    return Wait(Kind::RealTime, host::Time::GetRealtimeSinceStartup() + seconds);
}

Wait Wait::Until(std::function<bool()> condition) {
    Wait wait(Kind::Condition);
    wait.condition = std::move(condition);
    return wait;
}

bool Wait::IsOver(bool isEndOfFrame) const {
    // This pass skips the frame check below, so a routine that asks for the frame's end during
    // Update goes on in the same frame.
    if (isEndOfFrame) return kind == Kind::EndOfFrame;
    // A wait made in this frame is never over in its ordinary pass, so even `Seconds(0)` lasts
    // until the next frame.
    if (frame == host::Time::GetFrameCount()) return false;
    switch (kind) {
        case Kind::NextFrame: return true;
        case Kind::EndOfFrame: return false;
        case Kind::ScaledTime: return !(host::Time::GetTime() < until);
        case Kind::RealTime: return !(host::Time::GetRealtimeSinceStartup() < until);
        case Kind::Condition: return condition();
    }
    return true;
}

void* Routine::promise_type::operator new(std::size_t size) {
#ifdef __SANITIZE_ADDRESS__
    // Each frame an allocation of its own, for the sanitizer to watch over.
    return ::operator new(size);
#else
    return Frames().New(size);
#endif
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) {
#ifdef __SANITIZE_ADDRESS__
    ::operator delete(frame, size);
#else
    Frames().Delete(frame, size);
#endif
}

Routine::~Routine() {
    if (!coroutine) return;
    // The child may refer to this routine's locals, so it goes first.
    coroutine.promise().child = {};
    coroutine.destroy();
}

bool Routine::Step(bool isEndOfFrame) {
    Advance(isEndOfFrame);
    RethrowFailure();
    return !IsDone();
}

void Routine::Advance(bool isEndOfFrame) {
    if (IsDone()) return;
    promise_type& promise = coroutine.promise();
    // While there is a child, the routine's own wait is not looked at. When the child ends, its
    // parent goes on in the same step, with no frame lost between them. The first step of a
    // routine has no wait to check and resumes directly.
    if (promise.child.coroutine) {
        promise.child.Advance(isEndOfFrame);
        if (!promise.child.IsDone()) return;
    } else if (std::exchange(promise.hasStarted, true) && !promise.wait.IsOver(isEndOfFrame)) {
        return;
    }
    coroutine.resume();
}

void Routine::RethrowFailure() {
    if (!coroutine) return;
    // Taken out as it is thrown, so a failure is reported once.
    if (const std::exception_ptr failure = std::exchange(coroutine.promise().failure, {})) {
        std::rethrow_exception(failure);
    }
}

RoutineId Routines::Start(const void* owner, Routine routine) {
    const RoutineId id{++state.lastId};
    if (state.spare.empty()) {
        // The code up to the first wait runs before the id is returned, so the caller may receive
        // the id of a routine that has already ended.
        StepOnce(state.started.emplace_back(id, owner, std::move(routine)), false);
        return id;
    }
    state.started.splice(state.started.end(), state.spare, state.spare.begin());
    Started& entry = state.started.back();
    // Replaces the flags too; the `isStopped` left from the node's earlier use would otherwise
    // keep the routine from its first step.
    entry = {id, owner, std::move(routine)};
    StepOnce(entry, false);
    return id;
}

void Routines::Stop(RoutineId id) {
    const auto entry = std::ranges::find(state.started, id, &Started::id);
    if (entry != state.started.end()) Finish(*entry);
}

void Routines::StopAll(const void* owner) {
    for (Started& entry : state.started) {
        if (entry.owner == owner) Finish(entry);
    }
}

bool Routines::IsRunning(RoutineId id) {
    const auto entry = std::ranges::find(state.started, id, &Started::id);
    return entry != state.started.end() && !entry->isStopped;
}

void Routines::Resume(bool isEndOfFrame) {
    // Routines started during this pass have had their first step already. If the last id is 7 and
    // a routine starts number 8, the loop breaks at 8; without this, end-of-frame routines that
    // start others could keep the pass going forever.
    const RoutineId newest{state.lastId};
    for (Started& entry : state.started) {
        if (entry.id > newest) break;
        StepOnce(entry, isEndOfFrame);
    }
    for (auto entry = state.started.begin(); entry != state.started.end();) {
        // Taken before the entry moves, since a spliced node's successor would be in the spare
        // list.
        const auto next = std::next(entry);
        if (entry->isStopped && !entry->isStepping) {
            if (state.spare.size() < kMostSpareEntries)
                state.spare.splice(state.spare.end(), state.started, entry);
            else
                state.started.erase(entry);
        }
        entry = next;
    }
}

}  // namespace skiff
