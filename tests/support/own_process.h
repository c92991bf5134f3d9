#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/temp_folder.h"

namespace skiff::test {

/// Runs `body` in a process of its own, this program started afresh with only the calling test, for behaviour that
/// only the first use of something in a process shows: a library that reads its settings once, a device that nothing
/// has opened yet. The calling test fails with the body's failures, whatever tests ran before it in this process.
/// Ends the other process, with its failures on the error stream, which is all that the calling process reads. It ends
/// in the middle of its test, whose fixture still holds what it made, so no leak check runs; only the temporary
/// folders, which would outlive it, are removed.
[[noreturn]] inline void ExitWithTheFailures() {
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
    }
    TempFolder::RemoveLive();
    std::fflush(nullptr);
    std::_Exit(result.Failed() ? 1 : 0);
}

template <class Body>
void InAProcessOfItsOwn(Body body) {
    // The default style forks, and a fork keeps what this process already holds; this one starts the program again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            ExitWithTheFailures();
        },
        testing::ExitedWithCode(0), "")
        << "the failures above are the other process's";
}

}  // namespace skiff::test
