#pragma once

#include <cstddef>

#include "host/lua/state.h"

// What keeps a script from holding the process: a heap of its own size, and a way to stop one that never returns.
namespace skiff::lua {

/// Lua's heap grows no further than this, so that a script that runs the memory out fails with "not enough memory",
/// as with any error, before the process does. At first 2 GiB, or half the process's address space if that is less.
void SetHeapLimit(State& state, std::size_t bytes);
std::size_t GetHeapBytes(const State& state);

/// Lets `Interrupt` stop loops that the compiler has turned into machine code as well, which otherwise look at
/// nothing: their code then checks a flag at each new line, and a timer raises it ten times a second. One state of the
/// process at a time; false for another.
bool MakeInterruptible(State& state);
/// Safe in a signal handler and from another thread: from now on, whatever the state runs fails with "interrupted" at
/// its next line, until `EndInterrupt`, so that a script that never returns gives its thread back.
void Interrupt(State& state);
void EndInterrupt(State& state);
/// Called on the interruptible state's thread, from inside its scripts, about ten times a second of their running:
/// a look at what that thread cannot reach while a script holds it. One for the process; null for none.
void SetRunningCheck(void (*check)());

namespace detail {
std::size_t DefaultHeapLimit();
/// For a state that closes.
void ForgetInterruptible(const State& state);
}  // namespace detail

}  // namespace skiff::lua
