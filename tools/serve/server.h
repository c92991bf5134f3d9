#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::serve {

class GameServer;

/// A way for the server to misbehave, for tests.
struct Fault {
    enum class Kind {
        /// Answers `status` with `body` in place of the real answer. For a redirect, `body` is the location.
        Reply,
        /// Resets the connection without an answer. A client may repeat such a request once by itself if the connection
        /// was a reused one.
        Reset,
        /// Never answers.
        Stall,
        /// Sends half of the body and then nothing more.
        StallInBody,
        /// Announces the whole body, sends half of it and closes.
        CloseInBody,
        /// A well-formed answer that lacks its last `byteCount` bytes.
        ShortBody,
        /// A well-formed answer with `byteCount` bytes too many.
        OverlongBody,
        /// The real answer, after `delay`.
        Delay,
        /// The real answer, once the test calls `ReleaseHeld` or `ClearFaults`.
        Hold,
    };

    static constexpr int kAlways = -1;

    Kind kind = Kind::Reply;
    /// Applies to requests whose path and query contain this text; empty matches all.
    std::string match;
    /// How many requests it applies to.
    int times = kAlways;
    int status = 500;
    std::string body;
    size_t byteCount = 1;
    std::chrono::milliseconds delay{};
};

/// A request as it arrived, whatever became of it.
struct LoggedRequest {
    std::string method;
    /// The path and query, as sent.
    std::string target;
    std::string contentType;
    /// As sent; empty for a multipart body, whose files are kept as uploads.
    std::string body;
    /// Counts the connections from 1, to show their reuse.
    int connection = 0;
};

/// The development peer of the client, on loopback. It serves from its own threads from construction to destruction,
/// and every member may be called from any thread.
///
///     GET  /init-query.php     the launch query
///     GET  /cdn/…, /backup/…   the files of OUT/cdn, as the primary and the backup update URL
///     POST /step-report        start-up step reports
///     POST /profile/report     report files, in the multipart field "file"
///     GET  /json/NAME          an uploaded report file; PUT stores one as well
class Server {
public:
    struct Options {
        /// The packer's output folder. Files are read when asked for, so it may be packed again meanwhile.
        std::string folder;
        /// 0 picks a free one.
        int port = 0;
        /// Prints each request instead of remembering it.
        bool isLogPrinted = false;
    };

    /// Throws std::runtime_error when the port cannot be had.
    explicit Server(Options options);
    ~Server();

    int GetPort() const;
    /// On a port of its own, which the launch query gives as `param_list.game_port`.
    const GameServer& GetGame() const;
    /// `path` starts with "/".
    std::string GetUrl(std::string_view path = {}) const;
    std::string GetQueryUrl() const { return GetUrl("/init-query.php"); }
    std::string GetUpdateUrl() const { return GetUrl("/cdn"); }
    std::string GetBackupUrl() const { return GetUrl("/backup"); }
    std::string GetStepReportUrl() const { return GetUrl("/step-report"); }
    std::string GetProfileReportUrl() const { return GetUrl("/profile/report"); }

    /// Changes the launch query's reply by a JSON merge patch, on top of earlier ones: members are added or replaced,
    /// and null removes one. Objects left empty are dropped, as the client rejects "{}".
    void PatchQueryReply(std::string_view json);

    /// A request suffers the oldest fault that matches it.
    void AddFault(Fault fault);
    /// Also releases the held requests.
    void ClearFaults();
    /// Lets the requests held at this moment go on.
    void ReleaseHeld();
    int GetHeldCount() const;

    /// The requests whose path and query contain `match`, oldest first.
    std::vector<LoggedRequest> GetRequests(std::string_view match = {}) const;
    int CountRequests(std::string_view match = {}) const { return static_cast<int>(GetRequests(match).size()); }
    /// The most requests that were being answered at one time.
    int GetPeakConcurrency() const;
    /// Forgets the requests and the peak.
    void ClearRequests();

    std::optional<std::string> GetUpload(std::string_view fileName) const;

private:
    class Site;
    std::unique_ptr<Site> site;
};

}  // namespace skiff::serve
