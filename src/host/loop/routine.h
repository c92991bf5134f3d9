#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace skiff {

/// What a routine waits for. Every wait lasts at least until the routine's next turn.
///
///     co_await Wait::NextFrame();
///     co_await Wait::Until([&] { return request->IsDone(); });
class [[nodiscard]] Wait {
public:
    static Wait NextFrame();
    /// After this frame is drawn, before it is shown.
    static Wait EndOfFrame();
    static Wait Seconds(float scaledSeconds);
    static Wait RealSeconds(float seconds);
    /// Asked once a frame. Capture by reference: the routine's locals outlive the wait, and g++ 12 destroys by-value
    /// captures twice inside a `co_await` expression.
    static Wait Until(std::function<bool()> condition);

private:
    friend class Routine;
    enum class Kind : uint8_t { NextFrame, EndOfFrame, ScaledTime, RealTime, Condition };

    explicit Wait(Kind kind, float until = 0);
    bool IsOver(bool isEndOfFrame) const;

    Kind kind;
    int frame;
    float until;
    std::function<bool()> condition;
};

/// A function that is resumed frame by frame. It owns its suspended call: dropping it runs the locals' destructors.
/// Nothing runs until the first `Step`; usually `Behaviour::StartRoutine` or `Routines::Start` does the stepping.
/// `co_await` on another routine runs it to its end, starting at once.
///
/// Take parameters by value, and do not write one as a lambda with captures: those die at the first wait.
class [[nodiscard]] Routine {
public:
    struct promise_type;

    Routine() = default;
    Routine(Routine&& other) noexcept : coroutine(std::exchange(other.coroutine, {})) {}
    Routine& operator=(Routine other) noexcept {
        std::swap(coroutine, other.coroutine);
        return *this;
    }
    ~Routine();

    bool IsDone() const { return !coroutine || coroutine.done(); }
    /// Runs on to the next wait, if the present one is over. False once it has ended. Passes on what it throws.
    bool Step(bool isEndOfFrame = false);

private:
    explicit Routine(std::coroutine_handle<promise_type> coroutine) : coroutine(coroutine) {}
    void Advance(bool isEndOfFrame);
    void RethrowFailure();

    std::coroutine_handle<promise_type> coroutine;
};

struct Routine::promise_type {
    struct AwaitChild {
        bool await_ready() { return promise.child.IsDone(); }
        void await_suspend(std::coroutine_handle<>) {}
        void await_resume() { std::exchange(promise.child, {}).RethrowFailure(); }

        promise_type& promise;
    };

    /// Frames come from blocks of their size that earlier routines gave back: a download or a tween starts one each.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size);

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }

    std::suspend_always await_transform(Wait&& next) {
        wait = std::move(next);
        return {};
    }
    AwaitChild await_transform(Routine&& next) {
        child = std::move(next);
        child.Advance(false);
        return {*this};
    }

    bool hasStarted = false;
    Wait wait = Wait::NextFrame();
    Routine child;
    std::exception_ptr failure;
};

/// Names a started routine, and is never given to another. The default names none.
enum class RoutineId : uint64_t { None };

/// The started routines, which the frame loop resumes in the order they were started.
/// An exception ends the one that threw it, with a log line.
class Routines {
public:
    /// Runs the first step at once. `owner` is only a key for `StopAll`.
    static RoutineId Start(const void* owner, Routine routine);
    /// A routine may stop itself: it runs on to its next wait, and no further.
    static void Stop(RoutineId id);
    static void StopAll(const void* owner);
    static bool IsRunning(RoutineId id);

    static void Resume(bool isEndOfFrame);
};

}  // namespace skiff
