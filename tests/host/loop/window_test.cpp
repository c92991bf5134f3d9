/*
 * Opens a headless window and checks, through the window's own function lookup, that its context
 * is a real OpenGL ES 3 one, then that one size change reaches a resize listener exactly once.
 */
#include "host/loop/window.h"

#include <gmock/gmock.h>

#include "support/frames.h"

namespace skiff::host {
namespace {

TEST(Window, OpensHeadlessWithARealContextAndReportsResizes) {
    ASSERT_TRUE(Window::Open({.size = {320, 200}, .isHeadless = true}));
    constexpr unsigned kGlVersion = 0x1F02;
    const auto getString = reinterpret_cast<const char* (*)(unsigned)>(Window::GetGlFunction("glGetString"));
    EXPECT_THAT(getString(kGlVersion), testing::StartsWith("OpenGL ES 3"));

    std::vector<Vector2Int> sizes;
    Window::OnResize().Add([&](Vector2Int size) { sizes.push_back(size); });
    Window::SetSize({640, 480});
    // Two frames are stepped so that a second, repeated report would show up in the list too.
    test::StepFrames(2);
    EXPECT_THAT(sizes, testing::ElementsAre(Vector2Int{640, 480}));
}

}  // namespace
}  // namespace skiff::host
