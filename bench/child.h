#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skiff::bench {

/// What a process of its own came to. The functions below throw if it fails.
struct ChildResult {
    double value;
    /// The most memory that it had resident.
    double peakMiB;
};

ChildResult RunInChild(const std::function<double()>& work);
/// The same for work that comes to `count` figures.
std::vector<double> RunInChild(int count, const std::function<std::vector<double>()>& work);
/// Runs a shell command line.
ChildResult RunCommand(const std::string& command);

}  // namespace skiff::bench
