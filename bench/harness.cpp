/*
 * Times our work and a floor by a chosen clock and reduces the samples of each side to a median.
 * The variants build on two loops, one that alternates single calls and one that alternates
 * blocks; the others wrap plain work in Time and pass it on. Rows enter a shared list as they are
 * constructed.
 */
#include "harness.h"

#include <time.h>

#include <algorithm>
#include <chrono>

namespace skiff::bench {

namespace {

/// How long `work` took by `clock`, in milliseconds.
double Time(Clock clock, const std::function<void()>& work) {
    const double start = ReadClock(clock);
    work();
    return ReadClock(clock) - start;
}

}  // namespace

double ReadClock(Clock clock) {
    if (clock == Clock::Thread) {
        // This clock counts the calling thread only, so both readings of a stretch must come from
        // the same thread. 2 s and 500,000 ns give 2000.5.
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Row::Row(std::string_view name, std::function<Figure()> measure) : name(name), measure(std::move(measure)) {
    // The list keeps this address, so a row must stay where it was constructed.
    GetAll().push_back(this);
}

std::vector<const Row*>& Row::GetAll() {
    // Made on first use, so it exists for whichever file's row is constructed first.
    static std::vector<const Row*> rows;
    return rows;
}

double Median(std::vector<double> samples) {
    std::ranges::sort(samples);
    // An even count gives the upper of the middle two: index 2 of 4. With no samples, `at` throws.
    return samples.at(samples.size() / 2);
}

double MedianMilliseconds(int runs, const std::function<void()>& work) {
    work();
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) samples.push_back(Time(Clock::Wall, work));
    return Median(std::move(samples));
}

Figure MedianMillisecondsInTurns(int runs, const std::function<void()>& ours, const std::function<void()>& floor,
                                 Clock clock) {
    return MedianOfTimedInTurns(
        runs, [&] { return Time(clock, ours); }, [&] { return Time(clock, floor); });
}

Figure MedianOfTimedInTurns(int runs, const std::function<double()>& ours, const std::function<double()>& floor) {
    ours();
    floor();
    std::vector<double> oursSamples, floorSamples;
    for (int run = 0; run < runs; ++run) {
        oursSamples.push_back(ours());
        floorSamples.push_back(floor());
    }
    return {Median(std::move(oursSamples)), Median(std::move(floorSamples))};
}

Figure MedianInBlocks(int blocks, int callsPerBlock, const std::function<void()>& ours,
                      const std::function<void()>& floor, Clock clock) {
    return MedianOfPhaseInBlocks(
        blocks, callsPerBlock, [&] { return Time(clock, ours); }, floor, clock);
}

Figure MedianOfPhaseInBlocks(int blocks, int callsPerBlock, const std::function<double()>& ours,
                             const std::function<void()>& floor, Clock clock) {
    std::vector<double> oursSamples, floorSamples;
    for (int block = 0; block < blocks; ++block) {
        ours();
        // Counts from 1 because the call above was the first: 21 calls give 20 samples, and a
        // single call per block would give none.
        for (int call = 1; call < callsPerBlock; ++call) oursSamples.push_back(ours());
        floor();
        for (int call = 1; call < callsPerBlock; ++call) floorSamples.push_back(Time(clock, floor));
    }
    return {Median(std::move(oursSamples)), Median(std::move(floorSamples))};
}

std::string SourcePath(std::string_view relative) {
    return std::string(SKIFF_SOURCE_DIR "/").append(relative);
}

std::string BuildPath(std::string_view relative) {
    return std::string(SKIFF_BINARY_DIR "/").append(relative);
}

}  // namespace skiff::bench
