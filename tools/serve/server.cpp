/*
 * Answers the client's HTTP requests on loopback and, for tests, spoils chosen answers. The
 * listener hands each connection to Serve, which lets httplib parse one request after another from
 * it; httplib calls back Handle, which logs the request, takes a matching fault, has Route build
 * the real answer and only then has Inflict spoil it. The methods of Server work on the same Site
 * from the callers' threads, so the log, faults, patches, uploads and counters share one mutex. It
 * is not recursive, and waits and file reads are kept outside it.
 */
#include "serve/server.h"

#include <httplib.h>

#include <algorithm>
#include <mutex>

#include "host/base/files.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "serve/game_server.h"
#include "serve/launch_query.h"
#include "serve/listener.h"

namespace skiff::serve {
namespace {

using httplib::Request;
using httplib::Response;

constexpr int kOk = 200;
constexpr int kFirstRedirect = 300;
constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr size_t kMaxUploadSize = 256 << 20;
constexpr std::chrono::milliseconds kHoldPollInterval(1);
constexpr std::string_view kUploadsPath = "/json/";
constexpr const char* kBinaryType = "application/octet-stream";

/// httplib does the HTTP, but over our own sockets: faults need to get at the wire, and its listener has too short a
/// queue for a client that opens twenty connections at once.
class ConnectionStream final : public httplib::Stream {
public:
    explicit ConnectionStream(Connection& connection) : connection(connection) {}

    bool is_readable() const override { return true; }
    // Turns false once a fault has abandoned the connection, which also ends the loop in Serve.
    bool is_writable() const override { return !connection.IsAbandoned(); }
    ssize_t read(char* buffer, size_t size) override { return connection.Read(buffer, size); }
    ssize_t write(const char* bytes, size_t size) override {
        // Connection reports only success or failure, so a write counts as complete or as failed,
        // never as partial.
        return connection.Write({bytes, size}) ? static_cast<ssize_t>(size) : -1;
    }
    void get_remote_ip_and_port(std::string&, int&) const override {}
    void get_local_ip_and_port(std::string&, int&) const override {}
    // httplib only asks in order to refuse sockets that are too high for select(), which we do not use.
    socket_t socket() const override { return 0; }

private:
    Connection& connection;
};

/// The connection that this thread serves.
thread_local Connection* currentConnection = nullptr;

// An empty `part` is found at 0, which is how an empty match covers every request.
bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != text.npos;
}

// A path equal to the prefix gives an empty rest, not none. The result points into `path`, which
// must outlive it.
std::optional<std::string_view> After(std::string_view path, std::string_view prefix) {
    return path.starts_with(prefix) ? std::optional(path.substr(prefix.size())) : std::nullopt;
}

void Reply(Response& response, std::optional<std::string> body, const char* type) {
    response.status = body ? kOk : kNotFound;
    response.body = body ? std::move(*body) : "not found";
    // Moving the string out above leaves the optional engaged, so this test still tells the two
    // cases apart.
    response.set_header("Content-Type", body ? type : "text/plain");
}

// Writes to the connection directly, ahead of anything httplib would send. The header announces
// the full size: for a body of 7 bytes it says 7, and 3 follow.
void SendHalf(Connection& connection, const Response& response) {
    connection.Write(Format("HTTP/1.1 {0} \r\nContent-Length: {1}\r\n\r\n", response.status, response.body.size()));
    connection.Write(std::string_view(response.body).substr(0, response.body.size() / 2));
}

}  // namespace

class Server::Site : private httplib::Server {
public:
    // Inside this class a plain `Server` would mean the httplib base, hence the qualified name.
    explicit Site(serve::Server::Options settings) : options(std::move(settings)) {
        const Handler handle = [this](const Request& request, Response& response) { Handle(request, response); };
        // One handler takes every path, and Route tells them apart. httplib passes HEAD requests
        // to the Get handlers as well.
        Get(".*", handle).Post(".*", handle).Put(".*", handle).set_payload_max_length(kMaxUploadSize);
        // A client may connect before `port` is set below. Its request then waits for this lock in
        // Handle, so GetUrl does not see the port as 0.
        const std::lock_guard lock(mutex);
        listener.emplace(options.port, [this](Connection& connection) { Serve(connection); });
        port = listener->GetPort();
    }

    std::string GetUrl(std::string_view path) const { return Format("http://127.0.0.1:{0}{1}", port, path); }

    // Takes the lock itself, so it must not be called with the mutex held. Returns a copy, as a
    // later upload may replace the stored one.
    std::optional<std::string> FindUpload(std::string_view name) {
        const std::lock_guard lock(mutex);
        const auto upload = uploads.find(name);
        return upload == uploads.end() ? std::nullopt : std::optional(upload->second);
    }

    const serve::Server::Options options;
    const GameServer game;
    int port = 0;

    // Guards the fields from here to `releaseCount`. Those above are fixed once the constructor is
    // done and are read without it.
    std::mutex mutex;
    std::vector<std::string> queryPatches;
    // Oldest first. Spent faults stay in the list with `times` at 0 until ClearFaults.
    std::vector<Fault> faults;
    std::vector<LoggedRequest> requests;
    StringMap<std::string> uploads;
    int activeCount = 0;
    int peakCount = 0;
    // Raised under the same lock that notes `releaseCount`, so a test that sees 1 here and then
    // calls ReleaseHeld is sure to free that request, even if it has not begun to wait.
    int heldCount = 0;
    /// A held request goes on when this changes.
    int releaseCount = 0;

private:
    void Serve(Connection& connection) {
        // httplib gives the handler only the request and the response, so Record and Inflict find
        // the connection through this.
        currentConnection = &connection;
        ConnectionStream stream(connection);
        bool isClosed = false;
        // Each pass handles one request of a kept-alive connection. httplib sets `isClosed` when
        // the connection is not to be reused.
        while (!isClosed && !connection.IsAbandoned() && process_request(stream, false, isClosed, nullptr)) {
        }
    }

    void Handle(const Request& request, Response& response) {
        int releaseCountAtStart = 0;
        std::optional<Fault> fault;
        {
            const std::lock_guard lock(mutex);
            Record(request);
            peakCount = std::max(peakCount, ++activeCount);
            fault = TakeFault(request.target);
            if (fault && fault->kind == Fault::Kind::Hold) ++heldCount;
            releaseCountAtStart = releaseCount;
        }
        // Runs even when a fault follows, so an upload whose answer is spoiled is stored all the
        // same. A held launch query likewise keeps the answer built on arrival, without patches
        // added during the wait.
        Route(request, response);
        if (fault) Inflict(*fault, response, releaseCountAtStart);
        // Comes after the fault, so the status printed is the one the fault left.
        if (options.isLogPrinted) Log::Info("{0} {1} {2}", request.method, request.target, response.status);

        const std::lock_guard lock(mutex);
        --activeCount;
    }

    void Record(const Request& request) {
        if (options.isLogPrinted) return;
        requests.push_back({request.method, request.target, request.get_header_value("Content-Type"), request.body,
                            currentConnection->GetNumber()});
    }

    // Needs the mutex held, as it uses up the fault. With `times` at 2 it serves two matching
    // requests and is then skipped, which lets a later fault match; a negative count is never
    // lowered. The copy returned stays valid if the list is cleared.
    std::optional<Fault> TakeFault(std::string_view target) {
        for (Fault& fault : faults) {
            if (fault.times == 0 || !Contains(target, fault.match)) continue;
            if (fault.times > 0) --fault.times;
            return fault;
        }
        return std::nullopt;
    }

    // Compares the path without its query, whereas faults and the log use the whole target. The
    // order matters: PUT to an upload name is handled before other methods are refused, so that
    // only GET and HEAD reach the branches below.
    void Route(const Request& request, Response& response) {
        const std::string& path = request.path;
        const auto uploadName = After(path, kUploadsPath);
        if (request.method == "POST" && path == "/step-report") {
            Reply(response, "ok", "text/plain");
        } else if (request.method == "POST" && path == "/profile/report" && request.has_file("file")) {
            const httplib::MultipartFormData file = request.get_file_value("file");
            Store(file.filename, file.content, response);
        } else if (request.method == "PUT" && uploadName) {
            Store(*uploadName, request.body, response);
        } else if (request.method != "GET" && request.method != "HEAD") {
            response.status = kBadRequest;
        } else if (path == "/init-query.php") {
            Reply(response, AnswerQuery(), "application/json");
        } else if (uploadName) {
            // The profilers read this answer as a file that was never uploaded.
            Reply(response, FindUpload(*uploadName), kBinaryType);
            if (response.status == kNotFound) response.body = "Not Found";
        } else {
            // Both prefixes lead to the same files. Any other path leaves `name` empty and ends as
            // a 404.
            const auto name = path.starts_with("/cdn/") ? After(path, "/cdn/") : After(path, "/backup/");
            Reply(response, name ? ReadCdnFile(*name) : std::nullopt, kBinaryType);
        }
    }

    std::optional<std::string> ReadCdnFile(std::string_view name) const {
        const std::string root = options.folder + "/cdn";
        const std::string path = Format("{0}/{1}", root, name);
        // Checked on the joined path, since `name` comes from the request. A path outside the
        // folder reads nothing and becomes a 404.
        return host::IsInsideFolder(root, path) ? host::ReadTextFile(path) : std::nullopt;
    }

    std::string AnswerQuery() {
        // Read before the lock is taken, so that the disk does not hold up other requests. Without
        // the file, the version is empty.
        const std::string version(Trim(ReadCdnFile("version.txt").value_or("")));
        const std::lock_guard lock(mutex);
        return MakeLaunchReply({GetUrl("/cdn"), GetUrl("/backup"), GetUrl("/step-report"), version, game.GetPort()},
                               queryPatches);
    }

    void Store(std::string_view name, const std::string& content, Response& response) {
        const std::lock_guard lock(mutex);
        // A second upload of the same name replaces the first.
        uploads[std::string(name)] = content;
        Reply(response, "ok", "text/plain");
    }

    void Inflict(const Fault& fault, Response& response, int releaseCountAtStart) {
        Connection& connection = *currentConnection;
        switch (fault.kind) {
            case Fault::Kind::Reply:
                response.status = fault.status;
                response.body = fault.body;
                // For statuses 300 to 399 the body doubles as the redirect's target.
                if (fault.status >= kFirstRedirect && fault.status < kBadRequest)
                    response.set_header("Location", fault.body);
                break;
            case Fault::Kind::Reset: connection.Reset(); break;
            case Fault::Kind::StallInBody: SendHalf(connection, response); [[fallthrough]];
            case Fault::Kind::Stall:
                connection.WaitForHangUp();
                // Keeps Serve from taking another request from this connection and makes the
                // stream report itself unwritable.
                connection.Abandon();
                break;
            case Fault::Kind::CloseInBody:
                SendHalf(connection, response);
                connection.Abandon();
                break;
            case Fault::Kind::ShortBody:
                // The minimum keeps the subtraction from wrapping: taking 5 bytes from a body of 3
                // leaves an empty one. httplib derives Content-Length from the body afterwards, so
                // the header agrees with the changed size.
                response.body.resize(response.body.size() - std::min(fault.byteCount, response.body.size()));
                break;
            case Fault::Kind::OverlongBody: response.body.append(fault.byteCount, '\0'); break;
            case Fault::Kind::Delay: connection.WaitForHangUp(fault.delay); break;
            case Fault::Kind::Hold: WaitForRelease(connection, releaseCountAtStart); break;
        }
    }

    // Polls because it has two things to watch, the client's hang-up and `releaseCount`. The wait
    // itself is done without the lock, or ReleaseHeld could not get in.
    void WaitForRelease(Connection& connection, int releaseCountAtStart) {
        while (true) {
            const bool isGone = connection.WaitForHangUp(kHoldPollInterval);
            const std::lock_guard lock(mutex);
            // Must come before the hang-up test: ReleaseHeld has already set `heldCount` to 0, and
            // a client that left at the same moment would take it to -1.
            if (releaseCount != releaseCountAtStart) return;
            if (isGone) {
                --heldCount;
                return;
            }
        }
    }

    // Last, so that its threads have ended before anything they use goes.
    std::optional<Listener> listener;
};

Server::Server(Options options) : site(std::make_unique<Site>(std::move(options))) {}

// Defined here because the unique_ptr needs the complete Site to destroy it.
Server::~Server() = default;

int Server::GetPort() const {
    return site->port;
}

const GameServer& Server::GetGame() const {
    return site->game;
}

std::string Server::GetUrl(std::string_view path) const {
    return site->GetUrl(path);
}

void Server::PatchQueryReply(std::string_view json) {
    // A bad patch should fail here, in the caller's thread.
    const std::string patch(json);
    MakeLaunchReply({}, {&patch, 1});
    const std::lock_guard lock(site->mutex);
    site->queryPatches.push_back(patch);
}

void Server::AddFault(Fault fault) {
    const std::lock_guard lock(site->mutex);
    site->faults.push_back(std::move(fault));
}

void Server::ClearFaults() {
    {
        // The faults go first, or a request arriving in between could still be caught by a Hold
        // and miss the release. The lock must end before ReleaseHeld, which takes it again.
        const std::lock_guard lock(site->mutex);
        site->faults.clear();
    }
    ReleaseHeld();
}

void Server::ReleaseHeld() {
    const std::lock_guard lock(site->mutex);
    // Requests compare this with the count noted on arrival, so those that arrive later are not
    // let go by it.
    ++site->releaseCount;
    site->heldCount = 0;
}

int Server::GetHeldCount() const {
    const std::lock_guard lock(site->mutex);
    return site->heldCount;
}

std::vector<LoggedRequest> Server::GetRequests(std::string_view match) const {
    const std::lock_guard lock(site->mutex);
    std::vector<LoggedRequest> matching;
    std::ranges::copy_if(site->requests, std::back_inserter(matching),
                         [&](const LoggedRequest& request) { return Contains(request.target, match); });
    return matching;
}

int Server::GetPeakConcurrency() const {
    const std::lock_guard lock(site->mutex);
    return site->peakCount;
}

void Server::ClearRequests() {
    const std::lock_guard lock(site->mutex);
    site->requests.clear();
    // Requests still being answered count towards the new peak: with 3 in progress it restarts at
    // 3, not at 0.
    site->peakCount = site->activeCount;
}

std::optional<std::string> Server::GetUpload(std::string_view fileName) const {
    return site->FindUpload(fileName);
}

}  // namespace skiff::serve
