#include "core/util_app.h"

#include <gmock/gmock.h>

#include "host/base/files.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "serve/server.h"
#include "support/frames.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace skiff {
namespace {

using serve::Fault;

class AppRequests : public testing::Test {
protected:
    using Outcome = std::pair<bool, std::string>;
    static constexpr int kTimeout = 60;

    AppRequests() {
        host::Clock::UseManual(0);
        folder.Write("cdn/file", "你好");
    }

    Outcome Await() {
        EXPECT_TRUE(test::AwaitFrames([&] { return outcome.has_value(); }));
        return std::exchange(outcome, {}).value_or(Outcome());
    }

    test::LogCapture log;
    test::TempFolder folder;
    serve::Server server{{.folder = folder.GetPath()}};
    const std::string fileUrl = server.GetUrl("/cdn/file");
    std::optional<Outcome> outcome;
    const UtilApp::Completion note = [this](bool isSucc, std::string_view text) { outcome = Outcome(isSucc, text); };
};

TEST_F(AppRequests, CompleteWithTheAnswerOrTheReason) {
    UtilApp::RequestGet(fileUrl, note, kTimeout);
    EXPECT_EQ(Await(), Outcome(true, "你好"));
    UtilApp::RequestGet(fileUrl + "2", note, kTimeout);
    EXPECT_EQ(Await(), Outcome(false, "HTTP status 404"));
    UtilApp::RequestPost(server.GetStepReportUrl(), "a\tb", note, kTimeout);
    EXPECT_EQ(Await(), Outcome(true, "ok"));
    EXPECT_EQ(server.GetRequests("/step-report").at(0).body, "a%09b");
}

TEST_F(AppRequests, AFormWithoutACompletionLogsItsOutcome) {
    host::HttpForm form;
    form.AddBinaryData("file", AsBytes("report"), "r.txt");
    UtilApp::RequestPostWWWForm(server.GetProfileReportUrl(), form, kTimeout);
    UtilApp::RequestPostWWWForm(fileUrl, form, kTimeout);
    EXPECT_TRUE(test::AwaitFrames([&] { return log.Has("RequestPost成功") && log.Has("result:ProtocolError"); }));
    EXPECT_EQ(server.GetUpload("r.txt"), "report");
}

TEST_F(AppRequests, ADownloadTouchesItsFileOnlyWhenItSucceeds) {
    const std::string path = folder / "new/folder/file";
    UtilApp::Download(fileUrl, path, note, kTimeout);
    EXPECT_EQ(Await(), Outcome(true, ""));
    UtilApp::Download(fileUrl, path + "/below", note, kTimeout);
    EXPECT_EQ(Await(), Outcome(false, "Exception"));
    EXPECT_TRUE(log.Has("DownloadHelper Exception:"));

    server.AddFault({.kind = Fault::Kind::StallInBody});
    UtilApp::Download(fileUrl, path, note, kTimeout);
    host::Clock::Advance(kTimeout + 1);
    EXPECT_EQ(Await(), Outcome(false, "Request timeout"));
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
    ASSERT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == 1; }));
    UtilApp::StopAllRequests();
    EXPECT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == 0; }));
    EXPECT_FALSE(outcome);
}

}  // namespace
}  // namespace skiff
