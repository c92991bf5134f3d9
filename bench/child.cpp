#include "child.h"

#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/base/log.h"

namespace skiff::bench {

ChildResult RunInChild(const std::function<double()>& work) {
    constexpr double kKiBPerMiB = 1024;
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0) throw std::runtime_error("there is no pipe to a measured process");
    double value = 0;
    const pid_t child = fork();
    if (child == 0) {
        const bool isDone = RunGuarded([&] { value = work(); }) && write(answer[1], &value, sizeof value) > 0;
        _exit(isDone ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    close(answer[1]);
    const bool isRead = read(answer[0], &value, sizeof value) >= 0;
    close(answer[0]);

    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) throw std::runtime_error("a measured process was lost");
    if (WIFSIGNALED(status))
        throw std::runtime_error(std::string("a measured process ended on ") + strsignal(WTERMSIG(status)));
    if (status != 0 || !isRead) throw std::runtime_error("a measured process failed; its log says why");
    return {value, static_cast<double>(usage.ru_maxrss) / kKiBPerMiB};
}

ChildResult RunCommand(const std::string& command) {
    return RunInChild([&]() -> double { _exit(execl("/bin/sh", "sh", "-c", command.c_str(), nullptr)); });
}

}  // namespace skiff::bench
