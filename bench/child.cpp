#include "child.h"

#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <span>
#include <vector>

#include "harness.h"
#include "host/base/log.h"

namespace skiff::bench {

namespace {

constexpr double kKiBPerMiB = 1024;

/// Waits for a measured process to end, and gives the most memory that it had resident. Throws unless it ended well.
double Reap(pid_t child, bool isAnswered) {
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("a measured process was lost");
    if (WIFSIGNALED(status))
        throw std::runtime_error(std::string("a measured process ended on ") + strsignal(WTERMSIG(status)));
    if (status != 0 || !isAnswered) throw std::runtime_error("a measured process failed; its log says why");
    return static_cast<double>(usage.ru_maxrss) / kKiBPerMiB;
}

/// Runs `work` in a forked process, which sends back the `count` values that it gives; gives their peak too.
double RunValuesInChild(const std::function<std::vector<double>()>& work, std::span<double> values) {
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) throw std::runtime_error("there is no pipe to a measured process");
    const auto bytes = static_cast<ssize_t>(values.size_bytes());
    const pid_t child = fork();
    if (child == 0) {
        std::vector<double> given;
        const auto measure = [&] {
            try {
                given = work();
            } catch (...) {
                // A game keeps its log off the terminal while it plays: a failure is told there.
                Log::SetEchoed(true);
                throw;
            }
        };
        const bool isDone = RunGuarded(measure) && given.size() == values.size() &&
                            write(answer[1], given.data(), values.size_bytes()) == bytes;
        _exit(isDone ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    close(answer[1]);
    const bool isRead = read(answer[0], values.data(), values.size_bytes()) == bytes;
    close(answer[0]);
    return Reap(child, isRead);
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

double RunProgramUntilMarked(const std::vector<std::string>& arguments, std::string_view mark) {
    constexpr size_t kReadSize = 4096;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("there is no pipe from a measured process");
    const double startedAt = ReadClock(Clock::Wall);
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_WRONLY);
        const bool isRedirected =
            nothing >= 0 && dup2(nothing, STDOUT_FILENO) >= 0 && dup2(output[1], STDERR_FILENO) >= 0;
        if (isRedirected) execv(argv.front(), argv.data());
        _exit(EXIT_FAILURE);
    }
    close(output[1]);

    // The mark may arrive split over reads, so what came is kept; the rest of the output is drained so that the
    // process never waits on a full pipe.
    std::string written;
    std::optional<double> markedAfter;
    std::array<char, kReadSize> chunk{};
    for (ssize_t size; (size = read(output[0], chunk.data(), chunk.size())) != 0;) {
        if (size < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (markedAfter) continue;
        written.append(chunk.data(), static_cast<size_t>(size));
        if (written.find(mark) != std::string::npos) markedAfter = ReadClock(Clock::Wall) - startedAt;
    }
    close(output[0]);
    Reap(child, markedAfter.has_value());
    return *markedAfter;
}

}  // namespace skiff::bench
