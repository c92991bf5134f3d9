#pragma once

#include <functional>
#include <string>
#include <string_view>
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
/// Runs a program, its standard output thrown away, and gives the wall milliseconds from just before it was started
/// until it first wrote `mark` to its standard error. It is then left to end as it will, untimed; it must end well and
/// must have written the mark.
double RunProgramUntilMarked(const std::vector<std::string>& arguments, std::string_view mark);

}  // namespace skiff::bench
