#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/base/files.h"
#include "host/base/format.h"

namespace skiff::test {
namespace {

/// A test that runs part of itself in a process of its own starts this program again; the folders of that process
/// carry the test's process's id, so that what it leaves fails the test.
pid_t GetOwner() {
    const bool isTestsOwnProcess = !GTEST_FLAG_GET(internal_run_death_test).empty();
    return isTestsOwnProcess ? getppid() : getpid();
}

std::string OwnPrefix() {
    return Format("skiff-{0}-", GetOwner());
}

/// When the process whose id the folders carry started, less a second. Ids come round again on a busy machine, and a
/// folder last written before then is one that an earlier process of the same id left when it was killed, not ours.
std::filesystem::file_time_type GetOwnerStart() {
    static const std::filesystem::file_time_type start = [] {
        long long bootSeconds = 0;
        std::ifstream system("/proc/stat");
        for (std::string key; system >> key;) {
            if (key == "btime") {
                system >> bootSeconds;
                break;
            }
        }
        // The start, in clock ticks after the boot, is the 22nd field; the 2nd, the name, is in parentheses.
        std::ifstream stat("/proc/" + std::to_string(GetOwner()) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 3; i < 22 && fields >> field; ++i) {
        }
        long long ticks = 0;
        fields >> ticks;
        if (!bootSeconds || !ticks) return std::filesystem::file_time_type::min();
        const auto started = std::chrono::sys_seconds(std::chrono::seconds(bootSeconds)) +
                             std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK)) - std::chrono::seconds(1);
        return std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(
            std::chrono::file_clock::from_sys(started));
    }();
    return start;
}

struct LiveFolder {
    std::string path;
    /// A process forked from this one holds a copy of the list, but the folders are still this one's to remove.
    pid_t maker = 0;
};

/// The live folders, in the order they were made. Few are alive at once, so a list serves.
std::vector<LiveFolder>& GetLive() {
    static std::vector<LiveFolder>& live = *new std::vector<LiveFolder>;
    return live;
}

}  // namespace

TempFolder::TempFolder() : path(testing::TempDir() + OwnPrefix() + "XXXXXX") {
    if (!mkdtemp(path.data())) throw std::runtime_error("cannot make " + path);
    GetLive().push_back({path, getpid()});
}

TempFolder::~TempFolder() {
    host::RemoveFolder(path);
    std::erase_if(GetLive(), [&](const LiveFolder& live) { return live.path == path; });
}

std::string TempFolder::Write(std::string_view relative, std::string_view content) const {
    std::string file = *this / relative;
    if (!host::WriteTextFile(file, content)) throw std::runtime_error("cannot write " + file);
    return file;
}

std::set<std::string> TempFolder::FindOwn() {
    const std::string prefix = OwnPrefix();
    std::set<std::string> own;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(testing::TempDir(), error)) {
        if (!entry.path().filename().string().starts_with(prefix)) continue;
        if (entry.last_write_time(error) < GetOwnerStart()) continue;
        own.insert(entry.path().string());
    }
    return own;
}

void TempFolder::RemoveLive() {
    for (const LiveFolder& live : std::exchange(GetLive(), {})) {
        if (live.maker == getpid()) host::RemoveFolder(live.path);
    }
}

}  // namespace skiff::test
