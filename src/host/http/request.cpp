#include "host/http/request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "host/base/files.h"
#include "host/base/log.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"

namespace skiff::host {
namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kRefusedText = "Failed to receive data";
constexpr std::string_view kLocalSchemes[] = {"file://", "jar:file://"};
constexpr long kMaxRedirects = 32;
constexpr long kMaxIdleConnections = 32;
constexpr long kReceiveBufferSize = 64 * 1024;
/// curl gives up connecting after five minutes unless told otherwise; our time-outs follow the host's clock instead.
constexpr long kConnectTimeoutSeconds = 24 * 60 * 60;
constexpr int kStatusOk = 200;
constexpr int kFirstErrorStatus = 400;
constexpr int kStatusNotFound = 404;
/// How long one step may keep serving sockets that are ready.
constexpr std::chrono::milliseconds kStepBudget(2);

template <auto Free>
struct Freer {
    void operator()(auto* handle) const { Free(handle); }
};

struct State {
    State() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
        Loop::On(FramePhase::Begin).Add<&Http::Step>();
    }

    CURLM* multi = nullptr;
    std::string caFile;
    /// Sent and not yet done, in the order they were sent.
    std::vector<HttpRequest*> running;
    std::vector<Ref<HttpRequest>> advancing;
};

State& GetState() {
    // Never destroyed: static requests cancel themselves while the process exits.
    static auto* const state = new State();
    return *state;
}

std::optional<std::string> GetLocalPath(std::string_view url) {
    for (const std::string_view scheme : kLocalSchemes) {
        if (url.starts_with(scheme)) return std::string(url.substr(scheme.size()));
    }
    return std::nullopt;
}

/// Asset names may hold blanks, which curl refuses; a NUL would cut the URL short.
std::string EscapeBlanksAndControls(std::string_view url) {
    std::string escaped;
    for (const char& c : url) {
        static_cast<unsigned char>(c) <= ' ' ? escaped += EscapeUrl({&c, 1}) : escaped += c;
    }
    return escaped;
}

bool IsAnySocketReady(std::chrono::milliseconds limit) {
    int readyCount = 0;
    curl_multi_wait(GetState().multi, nullptr, 0, static_cast<int>(limit.count()), &readyCount);
    return readyCount > 0;
}

}  // namespace

/// The curl side of a request, with everything that curl points into.
struct HttpRequest::Transfer {
    ~Transfer() {
        if (isSent && easy) curl_multi_remove_handle(GetState().multi, easy.get());
    }

    /// Made on first use: a request that a local file answers never needs one, and a streamed scene reads hundreds.
    CURL* Easy() {
        if (!easy) easy.reset(curl_easy_init());
        if (!easy) throw std::bad_alloc();
        return easy.get();
    }

    template <class Value>
    void Set(CURLoption option, Value value) {
        curl_easy_setopt(Easy(), option, value);
    }

    void SetBody(std::string content, const char* contentType) {
        hasBody = true;
        body = std::move(content);
        Set(CURLOPT_POSTFIELDS, body.c_str());
        Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        AddHeader(Format("Content-Type: {0}", contentType).c_str());
    }

    void SetMultipartBody(const HttpForm& form) {
        hasBody = true;
        mime.reset(curl_mime_init(Easy()));
        for (const HttpForm::Field& field : form.GetFields()) {
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, field.name.c_str());
            curl_mime_data(part, field.content.data(), field.content.size());
            if (field.fileName.empty()) continue;
            curl_mime_filename(part, field.fileName.c_str());
            curl_mime_type(part, field.mimeType.c_str());
        }
        Set(CURLOPT_MIMEPOST, mime.get());
    }

    void AddHeader(const char* line) { headers.reset(curl_slist_append(headers.release(), line)); }

    void Start(HttpRequest& request) {
        // Without this, a large upload waits a round trip for the server's leave.
        AddHeader("Expect:");
        Set(CURLOPT_HTTPHEADER, headers.get());
        Set(CURLOPT_URL, EscapeBlanksAndControls(request.url).c_str());
        Set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
        Set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        Set(CURLOPT_FOLLOWLOCATION, 1L);
        Set(CURLOPT_MAXREDIRS, kMaxRedirects);
        Set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        Set(CURLOPT_NOSIGNAL, 1L);
        // Cancelling must not wait for a name lookup that is still running.
        Set(CURLOPT_QUICK_EXIT, 1L);
        Set(CURLOPT_USERAGENT, "Skiff");
        Set(CURLOPT_BUFFERSIZE, kReceiveBufferSize);
        Set(CURLOPT_SSL_VERIFYPEER, 1L);
        Set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!GetState().caFile.empty()) {
            Set(CURLOPT_CAINFO, GetState().caFile.c_str());
            Set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
        Set(CURLOPT_ERRORBUFFER, errorText);
        Set(CURLOPT_PRIVATE, this);
        Set(CURLOPT_WRITEFUNCTION, &OnBody);
        Set(CURLOPT_WRITEDATA, &request);
        if (curl_multi_add_handle(GetState().multi, Easy()) != CURLM_OK) outcome = CURLE_FAILED_INIT;
    }

    static size_t OnBody(char* data, size_t, size_t size, void* context) {
        auto& request = *static_cast<HttpRequest*>(context);
        if (request.downloadedBytes == 0) {
            curl_off_t length = -1;
            curl_easy_getinfo(request.transfer->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            request.contentLength = length;
        }
        return request.Receive(AsBytes({data, size})) ? size : CURL_WRITEFUNC_ERROR;
    }

    static void CollectOutcomes() {
        int waiting = 0;
        while (const CURLMsg* message = curl_multi_info_read(GetState().multi, &waiting)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            transfer->outcome = message->data.result;
        }
    }

    std::string body;
    std::unique_ptr<curl_slist, Freer<curl_slist_free_all>> headers;
    std::unique_ptr<curl_mime, Freer<curl_mime_free>> mime;
    char errorText[CURL_ERROR_SIZE] = {};
    // After what it points into, so that it goes first.
    std::unique_ptr<CURL, Freer<curl_easy_cleanup>> easy;

    bool hasBody = false;
    bool isSent = false;
    std::optional<std::string> localPath;
    std::optional<double> deadline;
    std::optional<CURLcode> outcome;
};

HttpRequest::HttpRequest(std::string_view url, Ref<DownloadHandler> handler)
    : url(url), handler(std::move(handler)), transfer(std::make_unique<Transfer>()) {}

HttpRequest::~HttpRequest() = default;

void HttpRequest::FreeResources() {
    Abort();
    handler = nullptr;
}

Ref<HttpRequest> HttpRequest::Get(std::string_view url) {
    return Get(url, MakeRef<BufferDownloadHandler>());
}

Ref<HttpRequest> HttpRequest::Get(std::string_view url, Ref<DownloadHandler> handler) {
    return new HttpRequest(url, std::move(handler));
}

Ref<HttpRequest> HttpRequest::Post(std::string_view url, std::string_view text) {
    Ref<HttpRequest> request = new HttpRequest(url, MakeRef<BufferDownloadHandler>());
    request->transfer->SetBody(EscapeUrl(text), kFormType);
    return request;
}

Ref<HttpRequest> HttpRequest::Post(std::string_view url, const HttpForm& form) {
    Ref<HttpRequest> request = new HttpRequest(url, MakeRef<BufferDownloadHandler>());
    form.HasFiles() ? request->transfer->SetMultipartBody(form)
                    : request->transfer->SetBody(form.ToUrlEncoded(), kFormType);
    return request;
}

Ref<HttpRequest> HttpRequest::Put(std::string_view url, ByteSpan body) {
    Ref<HttpRequest> request = new HttpRequest(url, MakeRef<BufferDownloadHandler>());
    request->transfer->SetBody(std::string(AsText(body)), "application/octet-stream");
    request->transfer->Set(CURLOPT_CUSTOMREQUEST, "PUT");
    // curl would otherwise follow a redirect with the method kept and the body dropped, and store an empty file.
    request->transfer->Set(CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    return request;
}

void HttpRequest::Send() {
    if (!transfer || std::exchange(transfer->isSent, true)) return;
    if (timeout > 0) transfer->deadline = Clock::Now() + timeout;
    if (isLocalAllowed && !transfer->hasBody) transfer->localPath = GetLocalPath(url);
    if (!transfer->localPath) transfer->Start(*this);
    GetState().running.push_back(this);
}

void HttpRequest::Abort() {
    if (!IsDone()) Finish(HttpResult::ConnectionError, "Request aborted");
}

float HttpRequest::GetDownloadProgress() const {
    if (IsDone()) return 1;
    return contentLength > 0 ? static_cast<float>(downloadedBytes) / static_cast<float>(contentLength) : 0;
}

bool HttpRequest::Receive(ByteSpan data) {
    if (data.empty()) return true;
    const bool isFirst = downloadedBytes == 0;
    downloadedBytes += std::ssize(data);
    if (!handler) return true;

    // An exception must not unwind through curl.
    bool isAccepted = false;
    RunGuarded([&] {
        if (isFirst && contentLength >= 0) handler->ReceiveContentLength(contentLength);
        isAccepted = handler->ReceiveData(data);
    });
    return isAccepted;
}

void HttpRequest::Advance(double now) {
    if (transfer->localPath) {
        ReadLocalFile();
    } else if (transfer->outcome) {
        ConcludeTransfer();
    } else if (transfer->deadline && now >= *transfer->deadline) {
        Finish(HttpResult::ConnectionError, "Request timeout");
    }
}

void HttpRequest::ReadLocalFile() {
    // The file goes straight into the handler's room when it has some, and else through a buffer of our own.
    Bytes content;
    bool isInPlace = false;
    const auto prepare = [&](int64_t length) {
        contentLength = length;
        std::span<uint8_t> room;
        if (handler && length > 0) RunGuarded([&] { room = handler->ReceiveInPlace(length); });
        isInPlace = std::ssize(room) == length && length > 0;
        if (isInPlace) return room;
        content.resize(static_cast<std::size_t>(length));
        return std::span(content);
    };
    const bool isRead = ReadFileInPlace(*transfer->localPath, prepare);
    responseCode = isRead ? kStatusOk : kStatusNotFound;
    if (!isRead) return Finish(HttpResult::ProtocolError, Format("Cannot read the file: {0}", std::strerror(errno)));
    if (isInPlace) downloadedBytes = contentLength;
    isInPlace || Receive(content) ? Succeed() : Finish(HttpResult::DataProcessingError, kRefusedText);
}

void HttpRequest::ConcludeTransfer() {
    long status = 0;
    curl_easy_getinfo(transfer->easy.get(), CURLINFO_RESPONSE_CODE, &status);
    responseCode = static_cast<int>(status);

    const CURLcode code = *transfer->outcome;
    if (responseCode >= kFirstErrorStatus) {
        Finish(HttpResult::ProtocolError, Format("HTTP status {0}", responseCode));
    } else if (code == CURLE_WRITE_ERROR) {
        Finish(HttpResult::DataProcessingError, kRefusedText);
    } else if (code != CURLE_OK) {
        Finish(HttpResult::ConnectionError, transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(code));
    } else {
        Succeed();
    }
}

void HttpRequest::Succeed() {
    std::string failure = kRefusedText;
    RunGuarded([&] { failure = handler ? handler->CompleteContent() : std::string(); });
    Finish(failure.empty() ? HttpResult::Success : HttpResult::DataProcessingError, failure);
}

void HttpRequest::Finish(HttpResult outcome, std::string reason) {
    result = outcome;
    error = std::move(reason);
    transfer.reset();
    std::erase(GetState().running, this);
}

std::string Http::GetCaFile() {
    return GetState().caFile;
}

void Http::SetCaFile(std::string_view path) {
    GetState().caFile = path;
}

void Http::Step() {
    State& state = GetState();
    if (state.running.empty()) return;

    const auto budgetEnd = std::chrono::steady_clock::now() + kStepBudget;
    int unfinishedCount = 0;
    do {
        curl_multi_perform(state.multi, &unfinishedCount);
    } while (unfinishedCount > 0 && std::chrono::steady_clock::now() < budgetEnd && IsAnySocketReady({}));
    HttpRequest::Transfer::CollectOutcomes();

    // Finishing takes a request out of `running`.
    state.advancing.assign(state.running.begin(), state.running.end());
    const double now = Clock::Now();
    for (const Ref<HttpRequest>& request : state.advancing) {
        if (!request->IsDone()) request->Advance(now);
    }
    state.advancing.clear();
}

int Http::GetRunningCount() {
    return static_cast<int>(GetState().running.size());
}

void Http::WaitForActivity(std::chrono::milliseconds limit) {
    if (GetRunningCount() > 0) IsAnySocketReady(limit);
}

}  // namespace skiff::host
