#include "child.h"

#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <span>
#include <vector>

#include "host/base/log.h"

namespace skiff::bench {

namespace {

/// Runs `work` in a forked process, which sends back the `count` values that it gives; gives their peak too.
double RunValuesInChild(const std::function<std::vector<double>()>& work, std::span<double> values) {
    constexpr double kKiBPerMiB = 1024;
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) throw std::runtime_error("there is no pipe to a measured process");
    const auto bytes = static_cast<ssize_t>(values.size_bytes());
    const pid_t child = fork();
    if (child == 0) {
        std::vector<double> given;
        const bool isDone = RunGuarded([&] { given = work(); }) && given.size() == values.size() &&
                            write(answer[1], given.data(), values.size_bytes()) == bytes;
        _exit(isDone ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    close(answer[1]);
    const bool isRead = read(answer[0], values.data(), values.size_bytes()) == bytes;
    close(answer[0]);

    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("a measured process was lost");
    if (WIFSIGNALED(status))
        throw std::runtime_error(std::string("a measured process ended on ") + strsignal(WTERMSIG(status)));
    if (status != 0 || !isRead) throw std::runtime_error("a measured process failed; its log says why");
    return static_cast<double>(usage.ru_maxrss) / kKiBPerMiB;
}

}  // namespace

ChildResult RunInChild(const std::function<double()>& work) {
    double value = 0;
    const double peakMiB = RunValuesInChild([&] { return std::vector{work()}; }, std::span(&value, 1));
    return {value, peakMiB};
}

std::vector<double> RunInChild(int count, const std::function<std::vector<double>()>& work) {
    std::vector<double> values(static_cast<size_t>(count));
    RunValuesInChild(work, values);
    return values;
}

ChildResult RunCommand(const std::string& command) {
    // The shell sends back no figures: its status alone tells how it went.
    const double peakMiB = RunValuesInChild(
        [&]() -> std::vector<double> { _exit(execl("/bin/sh", "sh", "-c", command.c_str(), nullptr)); }, {});
    return {0, peakMiB};
}

}  // namespace skiff::bench
