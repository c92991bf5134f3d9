/*
 * Runs HTTP requests against a real server inside the test process, which can be told to misbehave
 * through faults. The fixture writes a file into a temporary folder, serves it and sets the host
 * clock to manual. Requests make progress as frames are stepped, so a test sends them, awaits a
 * condition over frames and then looks at the result, the error and the data. Other tests put
 * their own download handlers in the path of the data, or read local files through the same
 * request type.
 */
#include "host/http/request.h"

#include <gmock/gmock.h>

#include <set>

#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/gfx/texture.h"
#include "host/http/asset_handlers.h"
#include "host/loop/time.h"
#include "serve/server.h"
#include "support/frames.h"
#include "support/temp_folder.h"

namespace skiff::host {
namespace {

using serve::Fault;
using Kind = Fault::Kind;

class Requests : public testing::Test {
protected:
    Requests() {
        // Time now moves by Clock::Advance, so a slow machine cannot run a request into its
        // timeout.
        Clock::UseManual(0);
        folder.Write("cdn/file", content);
    }

    Ref<HttpRequest> GetFile() const { return HttpRequest::Get(server.GetUrl("/cdn/file")); }

    // Sends the request and steps frames until it is done. It must not be done straight after
    // Send, even when it is bound to fail. The same request is returned so that a check can follow
    // in one expression.
    static Ref<HttpRequest> Complete(Ref<HttpRequest> request) {
        request->Send();
        EXPECT_FALSE(request->IsDone());
        EXPECT_TRUE(test::AwaitFrames([&] { return request->IsDone(); }));
        return request;
    }

    // The body is 300,003 bytes long, and its end differs from the rest, so a lost or shifted tail
    // shows in a comparison.
    const std::string content = std::string(300'000, 'x') + "end";
    test::TempFolder folder;
    // The server takes its path from the folder, so it must be declared after it. Destruction runs
    // the other way round and ends the server while the folder still exists.
    serve::Server server{{.folder = folder.GetPath()}};
};

TEST_F(Requests, EachFaultOfTheServerHasItsResult) {
    // The number is the count of body bytes the request keeps, and failures keep theirs too: a
    // connection closed halfway leaves 300,003 / 2 = 150,001 bytes, and a 503 leaves its 4-byte
    // body. A length that differs from the announced one still counts as success. The redirect
    // limited to /cdn/ is followed once, while the last one leads back to itself until the request
    // gives up.
    const std::tuple<Fault, HttpResult, size_t> cases[] = {
        {{.kind = Kind::Reset}, HttpResult::ConnectionError, 0},
        {{.kind = Kind::CloseInBody}, HttpResult::ConnectionError, content.size() / 2},
        {{.status = 503, .body = "busy"}, HttpResult::ProtocolError, 4},
        {{.kind = Kind::ShortBody}, HttpResult::Success, content.size() - 1},
        {{.kind = Kind::OverlongBody, .byteCount = 7}, HttpResult::Success, content.size() + 7},
        {{.kind = Kind::Delay, .delay = std::chrono::milliseconds(20)}, HttpResult::Success, content.size()},
        {{.match = "/cdn/", .status = 302, .body = "/backup/file"}, HttpResult::Success, content.size()},
        {{.status = 302, .body = "/cdn/file"}, HttpResult::ConnectionError, 0},
    };
    for (const auto& [fault, result, size] : cases) {
        // Faults stay in the server until cleared, so the previous case would otherwise affect
        // this one.
        server.ClearFaults();
        server.AddFault(fault);
        const Ref<HttpRequest> request = Complete(GetFile());
        SCOPED_TRACE(request->GetError());
        EXPECT_EQ(request->GetResult(), result);
        EXPECT_EQ(request->GetData().size(), size);
        EXPECT_EQ(request->GetDownloadedBytes(), static_cast<int64_t>(size));
        EXPECT_EQ(request->GetError().empty(), result == HttpResult::Success);
    }
}

TEST_F(Requests, TheTimeoutCoversTheWholeRequestOnTheHostClock) {
    server.AddFault({.kind = Kind::StallInBody});
    const Ref<HttpRequest> limited = GetFile(), unlimited = GetFile();
    limited->SetTimeout(300);
    limited->Send();
    unlimited->Send();
    // Waits until about half the body has arrived and the server has stalled, so the timeout
    // strikes a request that was already receiving.
    ASSERT_TRUE(test::AwaitFrames([&] { return limited->GetDownloadProgress() > 0.49f; }));

    // The clock stands at 299 of the 300 allowed, and the next step takes it to 301. The request
    // without a timeout goes through the same stall and must outlast it.
    Clock::Advance(299);
    test::StepFrames();
    EXPECT_FALSE(limited->IsDone());
    Clock::Advance(2);
    test::StepFrames();
    EXPECT_EQ(limited->GetError(), "Request timeout");
    EXPECT_FALSE(unlimited->IsDone());
}

TEST_F(Requests, AbortingOrDroppingOneHangsUp) {
    server.AddFault({.kind = Kind::Hold});
    Ref<HttpRequest> aborted = GetFile(), dropped = GetFile();
    aborted->Send();
    dropped->Send();
    ASSERT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == 2; }));

    aborted->Abort();
    // This was the last reference, so dropping it has to end the request just as Abort does.
    dropped = nullptr;
    EXPECT_EQ(aborted->GetResult(), HttpResult::ConnectionError);
    // The host's count falls at once, whereas the server needs some time to notice the closed
    // connections, so its count is awaited.
    EXPECT_EQ(Http::GetRunningCount(), 0);
    EXPECT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == 0; }));
}

TEST_F(Requests, ManyRunAtOnceOverReusedConnections) {
    constexpr int kAtOnce = 24;
    server.AddFault({.kind = Kind::Hold});
    for (int round = 0; round < 2; ++round) {
        // The references are kept until the round is over, because a dropped request hangs up.
        std::vector<Ref<HttpRequest>> requests;
        for (int i = 0; i < kAtOnce; ++i) requests.emplace_back(GetFile())->Send();
        // No answer is released before all 24 requests have reached the server, which proves that
        // they run at the same time.
        ASSERT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == kAtOnce; }));
        server.ReleaseHeld();
        ASSERT_TRUE(test::AwaitFrames([] { return Http::GetRunningCount() == 0; }));
        // EXPECT_TRUE around the comparison keeps a failure from printing two texts of 300,003
        // bytes.
        for (const auto& request : requests) EXPECT_TRUE(AsText(request->GetData()) == content);
    }
    std::set<int> connections;
    for (const serve::LoggedRequest& request : server.GetRequests()) connections.insert(request.connection);
    // Two rounds make 48 requests over 24 distinct connections, so the second round opened none of
    // its own.
    EXPECT_EQ(std::ssize(connections), kAtOnce);
    EXPECT_EQ(server.GetPeakConcurrency(), kAtOnce);
}

TEST_F(Requests, BodiesArriveInTheirEncoding) {
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end. The line break and the dashes resemble a multipart boundary, which the body must not be
    // cut at.
    const std::string binary("a\0\r\n--b", 7);
    HttpForm form;
    form.AddField("a b", "1&2");
    Complete(HttpRequest::Post(server.GetStepReportUrl(), "12\t你"));
    Complete(HttpRequest::Post(server.GetStepReportUrl(), form));
    // The form keeps its earlier field and gains a file. The server stores the file under the name
    // given here, and it is fetched back by that name below.
    form.AddBinaryData("file", AsBytes(binary), "my report.csv", "text/csv");
    Complete(HttpRequest::Post(server.GetProfileReportUrl() + "?game_id=1", form));
    Complete(HttpRequest::Put(server.GetUrl("/json/raw"), AsBytes(content)));

    const auto reports = server.GetRequests("/step-report");
    ASSERT_EQ(reports.size(), 2u);
    // A plain string is escaped byte by byte, so the tab becomes %09 and the character its three
    // UTF-8 bytes. In the form, a space becomes %20 and the ampersand inside the value %26, so it
    // does not separate fields.
    EXPECT_EQ(reports[0].body, "12%09%E4%BD%A0");
    EXPECT_EQ(reports[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(reports[1].body, "a%20b=1%262");
    EXPECT_EQ(Complete(HttpRequest::Get(server.GetUrl("/json/my report.csv")))->GetText(), binary);
    EXPECT_TRUE(server.GetUpload("raw") == content);
}

TEST_F(Requests, AHandlerCanRefuseTheBody) {
    struct Picky final : DownloadHandler {
        explicit Picky(std::function<bool()> onData) : onData(std::move(onData)) {}
        bool ReceiveData(ByteSpan) override { return onData(); }
        // A non-empty text returned at completion turns a fully received body into an error with
        // that text.
        std::string CompleteContent() override { return "not to my taste"; }
        std::function<bool()> onData;
    };
    // Returning false and throwing lead to the same error. The third handler accepts all the data
    // and refuses only at the end.
    const std::pair<std::function<bool()>, const char*> cases[] = {
        {[] { return false; }, "Failed to receive data"},
        {[]() -> bool { throw std::runtime_error("no"); }, "Failed to receive data"},
        {[] { return true; }, "not to my taste"}};
    for (const auto& [onData, error] : cases) {
        const Ref<HttpRequest> request = GetFile();
        request->SetDownloadHandler(MakeRef<Picky>(onData));
        EXPECT_EQ(Complete(request)->GetResult(), HttpResult::DataProcessingError);
        EXPECT_EQ(request->GetError(), error);
    }
}

TEST_F(Requests, ATextureIsMadeOnlyOfAnImage) {
    folder.Write("cdn/image", AsText(EncodePng(Image(3, 2))));
    for (const auto& [path, width] : {std::pair{"/cdn/image", 3}, {"/cdn/file", 0}}) {
        const auto handler = MakeRef<TextureDownloadHandler>();
        const Ref<HttpRequest> request = HttpRequest::Get(server.GetUrl(path));
        request->SetDownloadHandler(handler);
        EXPECT_TRUE(Complete(request)->IsSuccess());
        // A body that is no image leaves the request successful but the handler without a texture,
        // so the width counts as 0.
        EXPECT_EQ(handler->GetTexture() ? handler->GetTexture()->GetWidth() : 0, width);
    }
}

TEST_F(Requests, LocalFilesAreReadOnlyWhenAllowedAndNeverByRedirect) {
    // The name holds a real space and a literal %20, so the path must be used as it stands and not
    // be decoded. The three bytes before the text are the UTF-8 byte order mark, which GetText
    // leaves out.
    const std::string path = folder.Write("a b%20.txt", "\xEF\xBB\xBFsecret");
    server.AddFault({.status = 302, .body = "file://" + folder / "cdn/file"});
    // The division joins the folder and the name before the plus is applied. The server's address
    // is allowed local files and still fails, because its redirect leads to a file URL. A missing
    // file is a protocol error, while a forbidden file, another scheme and an empty address are
    // connection errors.
    const std::tuple<std::string, bool, HttpResult> cases[] = {
        {"file://" + path, true, HttpResult::Success},
        {"jar:file://" + path, true, HttpResult::Success},
        {"file://" + path + ".missing", true, HttpResult::ProtocolError},
        {"file://" + folder / "cdn/file", false, HttpResult::ConnectionError},
        {server.GetUrl("/cdn/file"), true, HttpResult::ConnectionError},
        {Format("gopher://127.0.0.1:{0}/", server.GetPort()), true, HttpResult::ConnectionError},
        {"", true, HttpResult::ConnectionError},
    };
    for (const auto& [url, isAllowed, result] : cases) {
        const Ref<HttpRequest> request = HttpRequest::Get(url);
        if (isAllowed) request->AllowLocalFiles();
        EXPECT_EQ(Complete(request)->GetResult(), result) << url;
        EXPECT_EQ(request->GetText(), result == HttpResult::Success ? "secret" : "") << url;
    }
}

TEST_F(Requests, ALocalFileGoesStraightIntoTheRoomAHandlerGivesForItsWholeLength) {
    struct Roomy final : DownloadHandler {
        // A negative number means room for exactly the announced length; other values are offered
        // as they are.
        explicit Roomy(int64_t offered) : offered(offered) {}
        std::span<uint8_t> ReceiveInPlace(int64_t length) override {
            room.resize(static_cast<size_t>(offered < 0 ? length : offered));
            // The caller writes through this span, so the room must not be resized until the file
            // has been read.
            return room;
        }
        bool ReceiveData(ByteSpan data) override {
            chunks.insert(chunks.end(), data.begin(), data.end());
            return true;
        }
        int64_t offered;
        Bytes room, chunks;
    };
    const std::string path = folder.Write("local", "abcdef");
    // Room of the whole length takes the file; none, or room of another length, leaves it to the chunks.
    for (const int64_t offered : {-1, 0, 3, 7}) {
        const auto handler = MakeRef<Roomy>(offered);
        const Ref<HttpRequest> request = HttpRequest::Get("file://" + path);
        request->AllowLocalFiles();
        request->SetDownloadHandler(handler);
        EXPECT_TRUE(Complete(request)->IsSuccess()) << offered;
        EXPECT_EQ(request->GetDownloadedBytes(), 6) << offered;
        // The file is 6 bytes long, so room for 0, 3 or 7 is not used and the text arrives in
        // chunks. The downloaded count is 6 either way.
        EXPECT_EQ(AsText(offered < 0 ? handler->room : handler->chunks), "abcdef") << offered;
        EXPECT_EQ(handler->chunks.empty(), offered < 0) << offered;
    }
    const Ref<HttpRequest> appended = HttpRequest::Get("file://" + path);
    appended->AllowLocalFiles();
    const auto buffered = MakeRef<BufferDownloadHandler>();
    // The handler already holds three bytes, so the file has to be placed behind them and not over
    // them.
    buffered->ReceiveData(AsBytes("123"));
    appended->SetDownloadHandler(buffered);
    EXPECT_TRUE(Complete(appended)->IsSuccess());
    EXPECT_EQ(AsText(buffered->GetData()), "123abcdef");
}

}  // namespace
}  // namespace skiff::host
