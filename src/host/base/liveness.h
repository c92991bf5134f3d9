#pragma once

#include <utility>

#include "host/base/ref.h"

namespace skiff {

/// `Liveness`: a run of something that callbacks may outlive, such as a pool between its start and its stop. The owner
/// begins a run and ends it; a callback holds a `Token` of the run it was made in, which tests false once that run has
/// ended, whether or not another has begun since, and even after the owner is gone. Main thread only.
///
///     running.Begin();
///     Request(name, [this, alive = running.GetToken()] { if (alive) Take(name); });
///     running.End();  // the request's answer, if it still comes, does nothing
class Liveness {
    struct Run final : RefCounted {};

public:
    /// A run, as a callback holds it.
    class Token {
    public:
        Token() = default;
        /// True while the run lasts.
        explicit operator bool() const { return static_cast<bool>(run); }

    private:
        friend class Liveness;
        explicit Token(Ref<Run> run) : run(std::move(run)) {}

        Ref<Run> run;
    };

    Liveness() = default;
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;
    /// Takes the other's run over; this one's own run ends.
    Liveness(Liveness&& other) noexcept : run(std::exchange(other.run, nullptr)) {}
    Liveness& operator=(Liveness&& other) noexcept {
        if (this != &other) {
            End();
            run = std::exchange(other.run, nullptr);
        }
        return *this;
    }
    ~Liveness() { End(); }

    /// Ends the run under way, if there is one, and begins another.
    void Begin() {
        End();
        run = MakeRef<Run>();
    }
    void End() {
        if (run) run->Destroy();
        run = nullptr;
    }
    explicit operator bool() const { return static_cast<bool>(run); }
    /// A token of the run under way; one that never tests true if there is none.
    Token GetToken() const { return Token(run); }

private:
    Ref<Run> run;
};

}  // namespace skiff
