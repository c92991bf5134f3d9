#include "harness.h"

#include <algorithm>
#include <chrono>

namespace skiff::bench {

Row::Row(std::string_view name, std::function<Figure()> measure) : name(name), measure(std::move(measure)) {
    GetAll().push_back(this);
}

std::vector<const Row*>& Row::GetAll() {
    static std::vector<const Row*> rows;
    return rows;
}

double Median(std::vector<double> samples) {
    std::ranges::sort(samples);
    return samples.at(samples.size() / 2);
}

double MedianMilliseconds(int runs, const std::function<void()>& work) {
    work();
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(std::move(samples));
}

Figure MedianMillisecondsInTurns(int runs, const std::function<void()>& ours, const std::function<void()>& floor) {
    const auto time = [](const std::function<void()>& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    ours();
    floor();
    std::vector<double> oursSamples, floorSamples;
    for (int run = 0; run < runs; ++run) {
        oursSamples.push_back(time(ours));
        floorSamples.push_back(time(floor));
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
