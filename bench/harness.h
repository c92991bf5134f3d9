#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::bench {

/// What we took, and the least that any program would have to, in the same unit.
struct Figure {
    double ours;
    double floor;
    std::string unit = "ms";
    /// Anything else worth printing, such as a count of allocations.
    std::string remark;
};

/// One row of the table. Define one at namespace scope; it is measured in a process of its own.
///
///     const Row row("lua_call", [] { return Figure{…}; });
struct Row {
    Row(std::string_view name, std::function<Figure()> measure);
    static std::vector<const Row*>& GetAll();

    std::string_view name;
    std::function<Figure()> measure;
};

/// What a sample is timed by. Wall time counts everything, waits for other processes included. A thread's processor
/// time leaves out the spells in which a busy machine gave the thread no processor: for work that never waits and runs
/// on the calling thread alone, that is what it cost, and a long sample is then not taxed more than a short one.
enum class Clock { Wall, Thread };

double Median(std::vector<double> samples);
/// The median wall time of `runs` calls, after one more that warms the caches.
double MedianMilliseconds(int runs, const std::function<void()>& work);
/// The same for ours and the floor, which take turns, so that a busy spell of a shared machine weighs on both alike.
Figure MedianMillisecondsInTurns(int runs, const std::function<void()>& ours, const std::function<void()>& floor,
                                 Clock clock = Clock::Wall);
/// The same for work that times itself: each call gives its own milliseconds, such as those of a process of its own
/// from its start to the moment that it reached what is measured.
Figure MedianOfTimedInTurns(int runs, const std::function<double()>& ours, const std::function<double()>& floor);
/// The median time of one call of each, taking turns in `blocks` blocks of `callsPerBlock` calls, so that the two meet
/// the same spells of a shared machine while each keeps its own work in the caches for a block. The first call of a
/// block warms them, and is not counted.
Figure MedianInBlocks(int blocks, int callsPerBlock, const std::function<void()>& ours,
                      const std::function<void()>& floor, Clock clock);
/// The same for ours when what is measured is only a phase of each call: `ours` times that phase itself (by
/// `ReadClock(clock)`) and gives its milliseconds.
Figure MedianOfPhaseInBlocks(int blocks, int callsPerBlock, const std::function<double()>& ours,
                             const std::function<void()>& floor, Clock clock);
/// The clock's reading now, in milliseconds from an arbitrary start.
double ReadClock(Clock clock);

std::string SourcePath(std::string_view relative);
std::string BuildPath(std::string_view relative);

}  // namespace skiff::bench
