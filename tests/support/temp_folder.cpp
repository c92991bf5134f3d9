#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/base/files.h"
#include "host/base/format.h"

namespace skiff::test {
namespace {

/// A test that runs part of itself in a process of its own starts this program again; the folders of that process
/// carry the test's process's id, so that what it leaves fails the test.
std::string OwnPrefix() {
    const bool isTestsOwnProcess = !GTEST_FLAG_GET(internal_run_death_test).empty();
    return Format("skiff-{0}-", isTestsOwnProcess ? getppid() : getpid());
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
        if (entry.path().filename().string().starts_with(prefix)) own.insert(entry.path().string());
    }
    return own;
}

void TempFolder::RemoveLive() {
    for (const LiveFolder& live : std::exchange(GetLive(), {})) {
        if (live.maker == getpid()) host::RemoveFolder(live.path);
    }
}

}  // namespace skiff::test
