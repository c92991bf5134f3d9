/*
 * Runs UtilApp's web requests against a local server that can be told to stall or hold an answer,
 * while the tests turn frames until the completion arrives. The clock is moved by hand, so a
 * timeout of a minute passes at once. Further tests cover textures made from Base64 or from the
 * host's cache, and the same calls made from Lua, including values that are kept from one Lua
 * state to the next.
 */
#include "core/util_app.h"

#include <gmock/gmock.h>

#include "app/lua/binder.h"
#include "core/string_utility.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/gfx/texture.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "loading/cache/shared_buffers.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"
#include "loading/login_log.h"
#include "serve/server.h"
#include "support/frames.h"
#include "support/game/host_page_cache.h"
#include "support/log_capture.h"
#include "support/script.h"
#include "support/temp_folder.h"

namespace skiff {
namespace {

using serve::Fault;

// Gives each test a folder, a server that serves it and a completion that stores its result.
// Members are built in the order they are declared, so the folder must stay above the server and
// the server above the address taken from it.
class AppRequests : public testing::Test {
protected:
    using Outcome = std::pair<bool, std::string>;
    static constexpr int kTimeout = 60;

    AppRequests() {
        // With a step of zero, time stands still however many frames a slow answer takes; only
        // Advance can make a request time out.
        host::Clock::UseManual(0);
        folder.Write("cdn/file", "你好");
    }

    Outcome Await() {
        EXPECT_TRUE(test::AwaitFrames([&] { return outcome.has_value(); }));
        // Empties the stored result, so the next Await waits for a new one. If no answer came, the
        // caller gets false and an empty text.
        return std::exchange(outcome, {}).value_or(Outcome());
    }

    test::LogCapture log;
    test::TempFolder folder;
    serve::Server server{{.folder = folder.GetPath()}};
    const std::string fileUrl = server.GetUrl("/cdn/file");
    std::optional<Outcome> outcome;
    // The text arrives as a view, so it is copied into a string that can be read after the call.
    const UtilApp::Completion note = [this](bool isSucc, std::string_view text) { outcome = Outcome(isSucc, text); };
};

TEST_F(AppRequests, CompleteWithTheAnswerOrTheReason) {
    UtilApp::RequestGet(fileUrl, note, kTimeout);
    EXPECT_EQ(Await(), Outcome(true, "你好"));
    UtilApp::RequestGet(fileUrl + "2", note, kTimeout);
    EXPECT_EQ(Await(), Outcome(false, "HTTP status 404"));
    WebGLLoginLog::Open();
    UtilApp::RequestPost(server.GetStepReportUrl(), "a\tb", note, kTimeout);
    EXPECT_EQ(Await(), Outcome(true, "ok"));
    // The tab is escaped on its way to the server, while the login log below shows the text as it
    // was passed in.
    EXPECT_EQ(server.GetRequests("/step-report").at(0).body, "a%09b");
    ASSERT_EQ(WebGLLoginLog::GetItems().size(), 1u);
    EXPECT_THAT(WebGLLoginLog::GetItems()[0].log, testing::HasSubstr("/step-report, a\tb"));
}

TEST_F(AppRequests, AFormWithoutACompletionLogsItsOutcome) {
    host::HttpForm form;
    form.AddBinaryData("file", AsBytes("report"), "r.txt");
    UtilApp::RequestPostWWWForm(server.GetProfileReportUrl(), form, kTimeout);
    UtilApp::RequestPostWWWForm(fileUrl, form, kTimeout);
    // With no completion given, the log is the only place where the outcome shows. The second post
    // goes to an address that serves a file and is expected to fail.
    EXPECT_TRUE(test::AwaitFrames([&] { return log.Has("RequestPost成功") && log.Has("result:ProtocolError"); }));
    EXPECT_EQ(server.GetUpload("r.txt"), "report");
}

TEST_F(AppRequests, ADownloadTouchesItsFileOnlyWhenItSucceeds) {
    // Neither folder exists yet; the download has to create both.
    const std::string path = folder / "new/folder/file";
    UtilApp::Download(fileUrl, path, note, kTimeout);
    EXPECT_EQ(Await(), Outcome(true, ""));
    // By now path is a file, so nothing can be created below it and the download fails on the
    // disk, not on the network.
    UtilApp::Download(fileUrl, path + "/below", note, kTimeout);
    EXPECT_EQ(Await(), Outcome(false, "Exception"));
    EXPECT_TRUE(log.Has("DownloadHelper Exception:"));

    server.AddFault({.kind = Fault::Kind::StallInBody});
    UtilApp::Download(fileUrl, path, note, kTimeout);
    host::Clock::Advance(kTimeout + 1);
    EXPECT_EQ(Await(), Outcome(false, "Request timeout"));
    // The file still holds the first download, although the last one broke off in the middle of
    // its body.
    EXPECT_EQ(host::ReadTextFile(path), "你好");
}

TEST_F(AppRequests, AnUploadNeedsItsFile) {
    EXPECT_FALSE(UtilApp::Upload(server.GetUrl("/json/a"), folder / "missing", note, kTimeout));
    EXPECT_TRUE(log.Has("Upload Exception:"));
    EXPECT_TRUE(UtilApp::Upload(server.GetUrl("/json/a"), folder / "cdn/file", note, kTimeout));
    EXPECT_EQ(Await(), Outcome(true, "ok"));
    EXPECT_EQ(server.GetUpload("a"), "你好");
}

TEST_F(AppRequests, StoppedRequestsHangUpAndNeverComplete) {
    server.AddFault({.kind = Fault::Kind::Hold});
    UtilApp::RequestGet(fileUrl, note, kTimeout);
    // Stopping earlier could catch the request before it reached the server, and the fall back to
    // zero would prove nothing.
    ASSERT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == 1; }));
    UtilApp::StopAllRequests();
    EXPECT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == 0; }));
    EXPECT_FALSE(outcome);
}

TEST(UtilApp, Base64GivesATextureUnlessTheTextIsNotBase64) {
    const std::string png = StringUtil::ToBase64Str(AsText(host::EncodePng(host::Image(3, 2))));
    EXPECT_EQ(UtilApp::Base64StringToTexture(png, 8, 8)->GetWidth(), 3);
    EXPECT_EQ(UtilApp::Base64StringToTexture("data:image/png;base64," + png, 8, 8)->GetWidth(), 3);
    // Valid Base64 whose bytes are not an image: the texture keeps the size passed in. A real
    // image brings its own size, which is why the two above are 3 wide and not 8.
    EXPECT_EQ(UtilApp::Base64StringToTexture("AAAA", 8, 8)->GetWidth(), 8);
    EXPECT_FALSE(UtilApp::Base64StringToTexture("not Base64!", 8, 8));
}

TEST(UtilApp, AnAvatarComesOnlyFromTheHostCache) {
    test::HostPageCache cache;
    WebGLSharedBuffers::Initialize();
    WebGLLoadUtility::SetWebGlLoadInterface(&cache);

    int calls = 0;
    const auto load = [&] { return UtilApp::LoadHeadRawImage("url", [&] { ++calls; }); };
    EXPECT_FALSE(load());
    // Bytes that are no image still give a texture, one pixel wide, whereas an empty cache gives
    // none.
    cache.file = {1, 2, 3};
    EXPECT_EQ(load()->GetWidth(), 1);
    cache.file = host::EncodePng(host::Image(3, 2));
    EXPECT_EQ(load()->GetWidth(), 3);
    EXPECT_EQ(calls, 1);
}

TEST_F(AppRequests, AreReachableFromLua) {
    lua::State state;
    LuaBinder::Bind(state);
    ASSERT_EQ(test::RunLua(state, Format("base = '{0}'", server.GetUrl()) + R"(
        UtilApp.RequestGet(base .. '/silent')
        UtilApp.RequestPost(base .. '/silent', 'text', 5)
        local form = OrvelEngine.WebForm.New()
        form:AddBinaryData('file', 'a\0b', 'name')
        UtilApp.RequestPostWWWForm(base .. '/profile/report', form, function(ok, text)
            Scheduler.Delay(function() posted = tostring(ok) .. text end)
        end)
        request = OrvelEngine.WebRequest.Get(base .. '/cdn/file')
        request:Send()
    )"),
              "");
    EXPECT_TRUE(test::AwaitFrames([&] {
        // Waits for both chains: the request object is polled, while posted is set by a task that
        // the form's completion schedules. The text joins tostring(true) and the server's "ok".
        return test::EvalLua(state, "request.isDone and posted") == "trueok" && server.CountRequests("/silent") == 2;
    }));
    // The length is given because the zero byte in the middle would otherwise end the text after
    // "a".
    EXPECT_EQ(server.GetUpload("name"), std::string("a\0b", 3));
    // Counts characters, not bytes: the two Chinese characters take six bytes.
    EXPECT_EQ(test::EvalLua(state, "StringUtil.GetCharacterCount(request.text)"), "2");
    EXPECT_EQ(test::EvalLua(state, "MD5.GetMD5FromString('abc')"), "2555380112");
    EXPECT_THAT(test::RunLua(state, "Scheduler.Delay()"),
                testing::HasSubstr("invalid arguments to method: Vantrel.Scheduler.Delay"));
}

TEST_F(AppRequests, FromLuaARequestWithoutATimeOutGivesUpAfterAMinute) {
    lua::State state;
    LuaBinder::Bind(state);
    server.AddFault({.kind = Fault::Kind::Hold});
    ASSERT_EQ(test::RunLua(state, Format("url = '{0}'", fileUrl) + R"(
        UtilApp.RequestGet(url)
        UtilApp.RequestGet(url, function(ok, text) answer = tostring(ok) .. ' ' .. text end)
    )"),
              "");
    ASSERT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == 2; }));
    // 59 seconds have passed, one short of the limit, and the frames that follow give an early
    // timeout the chance to show.
    host::Clock::Advance(kTimeout - 1);
    test::StepFrames(3);
    EXPECT_EQ(server.GetHeldCount(), 2);
    EXPECT_EQ(test::EvalLua(state, "answer"), "nil");

    // At 61 seconds both requests give up, the one without a completion as well.
    host::Clock::Advance(2);
    EXPECT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == 0; }));
    EXPECT_EQ(test::EvalLua(state, "answer"), "false Request timeout");
}

TEST(UtilApp, PlainCachedValuesOutliveTheirLuaState) {
    for (const char* script : {"UtilApp.CacheData('n', 1) UtilApp.CacheData('n', 2) UtilApp.CacheData('t', {})",
                               "assert(UtilApp.GetCacheData('n') == 2 and not UtilApp.GetCacheData('t') and not "
                               "UtilApp.GetCacheData('x'))"}) {
        // Each script gets a state of its own, which is gone before the next one starts. The
        // second finds the number last stored under 'n', but not the table, which belonged to the
        // first state.
        lua::State state;
        LuaBinder::Bind(state);
        EXPECT_EQ(test::RunLua(state, script), "");
    }
}

}  // namespace
}  // namespace skiff
