// skiff-bench [NAME…]: prints "name ours floor ratio" for the named rows, or for all of them.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "harness.h"
#include "host/base/log.h"
#include "host/base/process.h"

namespace {

using skiff::bench::Figure;
using skiff::bench::Row;

constexpr int kBadUsage = 2;

void Print(const Row& row) {
    const Figure figure = row.measure();
    // A row without a floor gives our figure alone, to be set beside those measured elsewhere.
    if (figure.floor <= 0) {
        std::puts(skiff::Format("{0:<14} {1:>10.4f} {2:>10} {3:>7}  {4}  {5}", row.name, figure.ours, "-", "-",
                                figure.unit, figure.remark)
                      .c_str());
        return;
    }
    std::puts(skiff::Format("{0:<14} {1:>10.4f} {2:>10.4f} {3:>7.2f}  {4}  {5}", row.name, figure.ours, figure.floor,
                            figure.ours / figure.floor, figure.unit, figure.remark)
                  .c_str());
}

/// The runtime's managers are static, so each row gets a fresh process.
bool MeasureApart(const Row* row) {
    const pid_t child = fork();
    if (child == 0) {
        skiff::Log::SetFilter(skiff::LogLevel::Exception);
        skiff::host::ExitProcess(skiff::RunGuarded([&] { Print(*row); }) ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    int status = 0;
    if (waitpid(child, &status, 0) == child && status == 0) return true;
    skiff::Log::Error("{0} could not be measured", row->name);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Frame figures are processor time: nothing is rasterised, and the driver keeps to the calling thread.
    setenv("GALLIUM_NOOP", "1", 0);
    setenv("GALLIUM_THREAD", "0", 0);

    std::vector<const Row*> all = Row::GetAll();
    std::ranges::sort(all, {}, &Row::name);
    std::vector<const Row*> chosen = argc > 1 ? std::vector<const Row*>() : all;
    for (const std::string_view name : std::span(argv + 1, argv + argc)) {
        const auto row = std::ranges::find(all, name, &Row::name);
        if (row == all.end()) {
            skiff::Log::Error("There is no row {0}. Without names, skiff-bench measures every row.", name);
            return kBadUsage;
        }
        chosen.push_back(*row);
    }
    return std::ranges::count_if(chosen, MeasureApart) == std::ssize(chosen) ? EXIT_SUCCESS : EXIT_FAILURE;
}
