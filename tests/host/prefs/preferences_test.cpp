/*
 * Checks that preferences reach the disk, survive a process that quits or is killed, and stay with
 * the data folder they were set in. The fixture points the persistent folder at a fresh temporary
 * one before each test. Death tests do their writing in a child process, so what the parent reads
 * afterwards shows what the file holds.
 */
#include "host/prefs/preferences.h"

#include <sys/resource.h>

#include <csignal>

#include "host/base/files.h"
#include "host/base/log.h"
#include "host/loop/loop.h"
#include "host/prefs/folders.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace skiff::host {
namespace {

class PreferencesTest : public testing::Test {
protected:
    PreferencesTest() { Folders::SetPersistent(folder.GetPath()); }

    test::TempFolder folder;
    test::LogCapture log;
};

TEST_F(PreferencesTest, TypedValuesOutliveTheProcessThatQuit) {
    // The explicit length keeps the bytes after the embedded zero, which would otherwise end the
    // string.
    const std::string binary("a\0\xff\n", 4);
    // The child never calls Save, so NotifyQuit has to write the values; _exit then ends it
    // without running exit handlers.
    EXPECT_EXIT(
        {
            Preferences::SetInt("int", -7);
            Preferences::SetFloat("float", 1.5f);
            Preferences::SetString("文本", binary);
            Preferences::SetInt("gone", 1);
            Preferences::DeleteKey("gone");
            Application::NotifyQuit();
            _exit(0);
        },
        testing::ExitedWithCode(0), "");

    EXPECT_EQ(Preferences::GetInt("int", 0), -7);
    EXPECT_EQ(Preferences::GetFloat("float", 0), 1.5f);
    EXPECT_EQ(Preferences::GetString("文本", ""), binary);
    EXPECT_FALSE(Preferences::HasKey("gone"));
    // A key read as another type gives the default, with no conversion.
    EXPECT_EQ(Preferences::GetInt("文本", 3), 3);
    EXPECT_EQ(Preferences::GetString("int", "none"), "none");
}

TEST_F(PreferencesTest, AKillDuringASaveLeavesTheOldValues) {
    Preferences::SetString("key", "old");
    Preferences::Save();
    EXPECT_EXIT(
        {
            // The system ends the process as the file grows past the limit.
            const rlimit limit(4096, 4096);
            setrlimit(RLIMIT_FSIZE, &limit);
            Preferences::SetString("key", std::string(100'000, 'n'));
            Preferences::Save();
        },
        testing::KilledBySignal(SIGXFSZ), "");
    // The parent still has "old" in memory, so it must load again for the check to say something
    // about the file.
    Preferences::Load();
    EXPECT_EQ(Preferences::GetString("key", ""), "old");
}

// A client started again in the same process with another data folder reads that folder's values, not the last one's.
TEST_F(PreferencesTest, FollowTheDataFolderAndKeepEachFoldersChangesInItsOwnFile) {
    // A stored 0 must be told apart from a missing key, which would give the default of 60.
    Preferences::SetInt("volume", 0);
    const test::TempFolder other;
    Folders::SetPersistent(other.GetPath());
    EXPECT_EQ(Preferences::GetInt("volume", 60), 60);
    Preferences::SetInt("volume", 30);
    EXPECT_TRUE(FileExists(folder / "preferences")) << "the first folder's change is saved as the folder changes";
    Folders::SetPersistent(folder.GetPath());
    EXPECT_EQ(Preferences::GetInt("volume", 60), 0);
    Folders::SetPersistent(other.GetPath());
    EXPECT_EQ(Preferences::GetInt("volume", 60), 30);
}

TEST_F(PreferencesTest, ADamagedFileIsLoggedAndCountsAsEmpty) {
    Log::SetEchoed(false);
    Preferences::SetString("key", "value");
    Preferences::Save();
    const std::string whole = *ReadTextFile(Preferences::GetFilePath());
    for (size_t i = 0; i < whole.size(); ++i) {
        std::string flipped = whole;
        flipped[i] ^= 0x40;
        // Each position is tried with one flipped bit and with the file cut off before it. At i =
        // 0 the cut leaves an empty file, which counts as damaged too.
        for (const std::string& damaged : {flipped, whole.substr(0, i)}) {
            WriteTextFile(Preferences::GetFilePath(), damaged);
            log.Clear();
            Preferences::Load();
            EXPECT_FALSE(Preferences::HasKey("key")) << i;
            EXPECT_EQ(log.Count("is damaged"), 1) << i;
        }
    }
}

}  // namespace
}  // namespace skiff::host
