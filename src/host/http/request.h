#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/base/enum_names.h"
#include "host/http/download_handler.h"
#include "host/http/form.h"

namespace skiff::host {

/// `ConnectionError`: no whole answer (bad URL, refused, reset, cut short, timed out, aborted, bad certificate).
/// `ProtocolError`: a status of 400 or more. `DataProcessingError`: the handler refused the body.
SKIFF_ENUM(HttpResult, int, InProgress, Success, ConnectionError, ProtocolError, DataProcessingError);

/// One HTTP or HTTPS request. It proceeds a little in each frame and never blocks; `Destroy`, or dropping the last
/// reference, cancels it. The handler is shared, so it may outlive the request. Main thread only.
///
///     Ref<HttpRequest> request = HttpRequest::Get(url);
///     request->SetTimeout(15);
///     request->Send();
///     co_await Wait::Until([&] { return request->IsDone(); });
class HttpRequest final : public RefCounted {
public:
    static Ref<HttpRequest> Get(std::string_view url);
    /// The same, received by `handler` in place of a buffer of its own; null discards the body.
    static Ref<HttpRequest> Get(std::string_view url, Ref<DownloadHandler> handler);
    /// The text is URL-escaped and sent as a form body.
    static Ref<HttpRequest> Post(std::string_view url, std::string_view text);
    static Ref<HttpRequest> Post(std::string_view url, const HttpForm& form);
    static Ref<HttpRequest> Put(std::string_view url, ByteSpan body);

    // Settings count only before `Send`.

    /// Limits the whole request, in seconds of the host's real-time clock. 0 or less, the default, is no limit.
    void SetTimeout(int seconds) { timeout = seconds; }
    int GetTimeout() const { return timeout; }
    /// Null discards the body.
    void SetDownloadHandler(Ref<DownloadHandler> value) { handler = std::move(value); }
    DownloadHandler* GetDownloadHandler() const { return handler.Get(); }
    /// Lets a GET of "file://" or "jar:file://" and an ordinary path read that file. Never allow it for a URL that a
    /// server supplied. Redirects are limited to HTTP and HTTPS either way.
    void AllowLocalFiles() { isLocalAllowed = true; }

    /// Starts the request, once. It is never done before the next step, even when it cannot start.
    void Send();
    /// Ends an unfinished request at once with `ConnectionError`.
    void Abort();

    const std::string& GetUrl() const { return url; }
    bool IsDone() const { return result != HttpResult::InProgress; }
    bool IsSuccess() const { return result == HttpResult::Success; }
    HttpResult GetResult() const { return result; }
    /// Empty unless the request failed.
    const std::string& GetError() const { return error; }
    /// The status once the request is done; 0 when none came.
    int GetResponseCode() const { return responseCode; }
    /// Body bytes received so far.
    int64_t GetDownloadedBytes() const { return downloadedBytes; }
    /// From 0 to 1; 0 until the end when the length is not known.
    float GetDownloadProgress() const;

    /// The handler's bytes and text; empty without a handler.
    ByteSpan GetData() const { return handler ? handler->GetData() : ByteSpan(); }
    std::string GetText() const { return handler ? handler->GetText() : std::string(); }

private:
    friend class Http;
    struct Transfer;

    HttpRequest(std::string_view url, Ref<DownloadHandler> handler);
    ~HttpRequest() override;
    void FreeResources() override;

    bool Receive(ByteSpan data);
    void Advance(double now);
    void ReadLocalFile();
    void ConcludeTransfer();
    void Succeed();
    void Finish(HttpResult outcome, std::string reason);

    std::string url;
    int timeout = 0;
    bool isLocalAllowed = false;
    Ref<DownloadHandler> handler;
    /// Null once the request is done.
    std::unique_ptr<Transfer> transfer;

    HttpResult result = HttpResult::InProgress;
    std::string error;
    int responseCode = 0;
    int64_t contentLength = -1;
    int64_t downloadedBytes = 0;
};

/// What all requests share: the connections, which are reused, and the trusted certificates.
class Http {
public:
    /// Trusts the certificates of this PEM file instead of the system's, in requests sent from now on.
    static void SetCaFile(std::string_view path);
    static std::string GetCaFile();

    /// Moves every running request on as far as it can go without waiting. The frame loop calls it as a frame begins.
    static void Step();
    static int GetRunningCount();
    /// Sleeps until a running request can move on, or for `limit`. For loops that have nothing else to do, and for
    /// tests whose clock would otherwise race ahead of the network.
    static void WaitForActivity(std::chrono::milliseconds limit);
};

}  // namespace skiff::host
