/*
 * Binds the client to a Lua state and runs one script that checks itself with asserts, so an empty
 * result from RunLua means that they held; what the script left behind is then read from C++.
 */
#include "app/lua/binder.h"
#include "fixture.h"
#include "host/bundle/resources.h"
#include "loading/string_pool.h"
#include "support/script.h"

namespace skiff::test {
namespace {

using LoadingScripts = LoadingTest;

TEST_F(LoadingScripts, SteerTheQueuePassStringsAndLoadResources) {
    content.Write("builtin/notes/Hello.txt", "hello").Pack();
    host::Resources::SetFolder(content.GetBuiltinFolder());
    lua::State state;
    LuaBinder::Bind(state);
    EXPECT_EQ(RunLua(state, R"(
        WebGLLoadUtility.SetDoloadSpeedRatio(0.5)
        assert(WebGLLoadUtility.downloadingCount == 0)
        assert(StringPool.LuaStringToId("") == -1 and StringPool.LuaStringToId(nil) == -1)
        for i = 0, 2000 do assert(StringPool.LuaStringToId("text " .. i) == i % 2000) end

        local Resources = OrvelEngine.Resources
        assert(Resources.Load("notes/hello").text == "hello")
        assert(Resources.Load("notes/hello", typeof(OrvelEngine.TextAsset)).bytes == "hello")
        assert(Resources.Load("notes/hello", typeof(OrvelEngine.WebRequest)) == nil))"),
              "");
    // The ratio of 0.5 set by the script has brought the limit to 5.
    EXPECT_EQ(WebGLLoadUtility::GetLimitMaxDownloadCount(), 5);
    // Ids wrap after 2000 strings: "text 2000" got id 0 again and replaced "text 0".
    EXPECT_EQ(StringPool::IdToLuaString(0), "text 2000");
}

}  // namespace
}  // namespace skiff::test
