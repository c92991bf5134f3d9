/*
 * Runs WebSocket client connections over TCP or TLS with Beast. Connecting parses the address,
 * builds a connection for its scheme and posts its start to the socket thread; later calls are
 * posted there too, so the connection's state needs no lock. The start goes through lookup,
 * connect, the TLS handshake for wss, and the upgrade. Once open, a read loop gathers binary
 * messages while a timer watches for a close that the peer leaves unfinished. The client holds
 * only a weak reference; pending operations keep the connection alive.
 */
#include "host/socket/web_socket_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "host/base/format.h"
#include "host/base/text.h"
#include "host/http/request.h"
#include "host/socket/io_thread.h"

namespace skiff::host {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using asio::ip::tcp;
using Error = boost::system::error_code;
using Listener = WebSocketClient::Listener;

constexpr std::size_t kSegmentSize = 65536;
// Limits the wait for the peer's answer to our close, and is also the interval of WatchForClosing.
constexpr std::chrono::seconds kCloseTimeout(3);

struct Url {
    bool isSecure = false;
    /// The host and port as written.
    std::string authority;
    // Without the brackets of an IPv6 address, as the resolver and the certificate check take it.
    std::string host;
    std::string port;
    std::string target;
};

std::optional<Url> ParseUrl(std::string_view text) {
    const std::size_t schemeEnd = text.find("://");
    const std::string scheme = ToLower(text.substr(0, schemeEnd));
    // Authority and target go into the HTTP request as written, where a space or line break would
    // change its meaning. Taken as unsigned, bytes above 127 do not count as control characters.
    const bool hasSpaceOrControl = std::ranges::any_of(text, [](unsigned char c) { return c <= ' '; });
    if (schemeEnd == text.npos || (scheme != "ws" && scheme != "wss") || hasSpaceOrControl) return std::nullopt;
    text.remove_prefix(schemeEnd + 3);

    Url url{.isSecure = scheme == "wss", .authority = std::string(text.substr(0, text.find_first_of("/?")))};
    url.target = text.substr(url.authority.size());
    if (!url.target.starts_with('/')) url.target.insert(0, "/");

    // An IPv6 address has colons of its own, inside brackets.
    const std::size_t colon = url.authority.ends_with(']') ? text.npos : url.authority.rfind(':');
    url.host = url.authority.substr(0, colon);
    url.port = colon != text.npos ? url.authority.substr(colon + 1) : url.isSecure ? "443" : "80";
    if (url.host.starts_with('[') && url.host.ends_with(']')) url.host = url.host.substr(1, url.host.size() - 2);

    // A port that does not parse counts as 0 and is refused with the others out of range.
    const int port = ParseInt(url.port).value_or(0);
    return url.host.empty() || port < 1 || port > UINT16_MAX ? std::nullopt : std::optional(url);
}

}  // namespace

/// Used on the socket thread only.
class WebSocketClient::Connection : public std::enable_shared_from_this<Connection> {
public:
    virtual ~Connection() = default;
    virtual void Start() = 0;
    virtual void Send(ByteSpan message) = 0;
    virtual void Close(uint16_t code, const std::string& reason) = 0;
    virtual void Abort() = 0;
};

namespace {

struct PlainTransport {
    static constexpr bool kIsSecure = false;
    // The `false` leaves out support for message compression.
    websocket::stream<tcp::socket, false> stream{GetIoContext()};
};

struct SecureTransport {
    static constexpr bool kIsSecure = true;
    // Declared before the stream, which is built from it.
    asio::ssl::context context{asio::ssl::context::tls_client};
    websocket::stream<asio::ssl::stream<tcp::socket>, false> stream{GetIoContext(), context};
};

// The connection over either transport. Each handler captures `self` beside `this`, so the object
// lives as long as an operation is pending and goes when the last one ends.
template <class Transport>
class ConnectionOver final : public WebSocketClient::Connection, Transport {
public:
    ConnectionOver(Url url, std::shared_ptr<Listener> listener, std::size_t longestMessage)
        : url(std::move(url)), listener(std::move(listener)), longestMessage(longestMessage) {}

    void Start() override {
        resolver.async_resolve(url.host, url.port, tcp::resolver::numeric_service,
                               [this, self = shared_from_this()](Error error, tcp::resolver::results_type addresses) {
                                   if (!EndsConnecting(error)) ConnectTo(addresses);
                               });
    }

    void Send(ByteSpan message) override {
        // Beast allows one message write at a time and needs the bytes to stay in place, so the
        // caller waits for OnSent before it sends again or frees them.
        stream.async_write(asio::buffer(message.data(), message.size()),
                           [this, self = shared_from_this()](Error error, std::size_t) {
                               // The read that met the peer's close reports it.
                               if (error && stream.reason()) return;
                               listener->OnSent(error ? error.message() : "");
                           });
    }

    void Close(uint16_t code, const std::string& reason) override {
        // Silences EndReceiving and the closing watch, so that OnClosed comes once, from the
        // handler below.
        isClosing = true;
        // Bounds the closing handshake; there is no idle limit, and no pings are sent.
        stream.set_option(websocket::stream_base::timeout{kCloseTimeout, websocket::stream_base::none(), false});
        stream.async_close({static_cast<websocket::close_code>(code), reason},
                           [this, self = shared_from_this(), code, reason](Error) {
                               // Reports the code and reason given to Close, whether the peer
                               // answered, failed or ran out of time.
                               listener->OnClosed(code, reason);
                               Abort();
                           });
    }

    void Abort() override {
        // Keeps a connect that is cut off here from being reported as failed.
        isAborted = true;
        resolver.cancel();
        closeWatch.cancel();
        Error ignored;
        GetSocket().close(ignored);
    }

private:
    using Transport::stream;

    tcp::socket& GetSocket() { return boost::beast::get_lowest_layer(stream); }

    // Tells whether connecting must stop, and reports a failure unless it was aborted. The flag
    // counts even without an error, because a step's success may already be queued when Abort
    // runs.
    bool EndsConnecting(Error error) {
        if (error && !isAborted) listener->OnConnectFailed(error.message());
        return error || isAborted;
    }

    void ConnectTo(const tcp::resolver::results_type& addresses) {
        // Tries the addresses in turn and fails only when none of them connects.
        asio::async_connect(GetSocket(), addresses, [this, self = shared_from_this()](Error error, tcp::endpoint) {
            if (EndsConnecting(error)) return;
            if constexpr (Transport::kIsSecure) {
                Secure();
            } else {
                Upgrade();
            }
        });
    }

    void Secure() {
        Error error;
        // A CA file, when one is set, is used in place of the system's default paths. `this->` is
        // needed because the member comes from a base that depends on the template parameter.
        caFile.empty() ? this->context.set_default_verify_paths(error) : this->context.load_verify_file(caFile, error);
        if (EndsConnecting(error)) return;

        auto& tls = stream.next_layer();
        // Must be set before the handshake, which then fails if the certificate chain or the host
        // name does not check out.
        tls.set_verify_mode(asio::ssl::verify_peer);
        tls.set_verify_callback(asio::ssl::host_name_verification(url.host));
        // A server is told the name that is wanted of it, but never an address.
        asio::ip::make_address(url.host, error);
        // The error here only means that the host is a name and not an address, so it is not
        // reported.
        if (error) SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str());

        tls.async_handshake(asio::ssl::stream_base::client, [this, self = shared_from_this()](Error failure) {
            if (!EndsConnecting(failure)) Upgrade();
        });
    }

    void Upgrade() {
        // Applies to what is sent: each message is binary and, without automatic fragmenting, goes
        // out as one frame.
        stream.binary(true);
        stream.auto_fragment(false);
        // A longer message ends the read with message_too_big, which EndReceiving puts into words.
        stream.read_message_max(longestMessage);
        stream.async_handshake(url.authority, url.target, [this, self = shared_from_this()](Error error) {
            if (EndsConnecting(error)) return;
            // Called before the first read starts, so no message can be heard ahead of it.
            listener->OnOpened();
            ReceiveSegment();
            WatchForClosing();
        });
    }

    // The stream closes by itself when it refuses what came (a message over the limit, a broken frame) or when the peer
    // closes, and then waits for the peer to hang up, for as long as that takes, before the read ends and says why. A
    // peer that is still there one to two close time-outs later is cut off at our end of the socket, which ends that
    // wait as if it had hung up.
    void WatchForClosing() {
        closeWatch.expires_after(kCloseTimeout);
        closeWatch.async_wait([this, self = shared_from_this()](Error error) {
            if (error || isAborted || isClosing) return;
            // The first tick that finds the stream closing only notes it and waits once more. With
            // ticks at 3, 6 and 9 seconds, a close that begins at 4 is noted at 6 and cut off at
            // 9.
            if (stream.is_open() || !std::exchange(isSeenClosing, true)) return WatchForClosing();
            GetSocket().shutdown(tcp::socket::shutdown_receive, error);
        });
    }

    // Segment by segment, so that memory follows the bytes that came and not the length that a frame declares.
    void ReceiveSegment() {
        stream.async_read_some(asio::buffer(segment),
                               [this, self = shared_from_this()](Error error, std::size_t count) {
                                   if (error) return EndReceiving(error);
                                   // Text messages are read to their end but neither kept nor
                                   // reported.
                                   if (stream.got_binary())
                                       received.insert(received.end(), segment.data(), segment.data() + count);
                                   // A binary message of 150000 bytes takes at least three reads
                                   // and is handed over once, whole. The exchange leaves
                                   // `received` empty for the next message.
                                   if (stream.is_message_done() && stream.got_binary())
                                       listener->OnBinaryMessage(std::exchange(received, {}));
                                   // The next read begins after the listener has returned, so a
                                   // slow listener holds back the reading.
                                   ReceiveSegment();
                               });
    }

    void EndReceiving(Error error) {
        // The handler in Close reports this ending itself.
        if (isClosing) return;
        const websocket::close_reason& why = stream.reason();
        if (why) {
            listener->OnClosed(why.code, {why.reason.data(), why.reason.size()});
        } else if (error == websocket::error::closed) {
            // The peer closed without giving a code; the protocol keeps this one for that case.
            listener->OnClosed(websocket::close_code::no_status, "");
        } else if (error == websocket::error::message_too_big) {
            listener->OnReceiveFailed(
                Format("a message longer than {0} bytes, the most that one may hold", longestMessage));
        } else {
            listener->OnReceiveFailed(error.message());
        }
        // Also cancels the watch, whose handler would otherwise keep the connection alive until
        // its next tick.
        Abort();
    }

    const Url url;
    const std::shared_ptr<Listener> listener;
    const std::size_t longestMessage;
    // Fetched during construction, and so on the thread that calls Connect.
    const std::string caFile = Http::GetCaFile();
    tcp::resolver resolver{GetIoContext()};
    std::array<uint8_t, kSegmentSize> segment;
    // The bytes so far of a binary message that is not yet complete.
    Bytes received;
    asio::steady_timer closeWatch{GetIoContext()};
    bool isSeenClosing = false;
    bool isClosing = false;
    bool isAborted = false;
};

// Queues the action behind whatever the socket thread has waiting. The weak pointer keeps a queued
// action from prolonging the connection's life; if it has ended by then, nothing happens.
template <class Action>
void RunOn(const std::weak_ptr<WebSocketClient::Connection>& connection, Action action) {
    asio::post(GetIoContext(), [connection, action] {
        if (const auto living = connection.lock()) action(*living);
    });
}

}  // namespace

WebSocketClient WebSocketClient::Connect(std::string_view text, std::shared_ptr<Listener> listener,
                                         std::size_t longestMessage) {
    const std::optional<Url> url = ParseUrl(text);
    if (!url) {
        // Posted so that the listener hears this failure on the socket thread too.
        asio::post(GetIoContext(), [listener] { listener->OnConnectFailed("not a ws:// or wss:// address"); });
        // A client without a connection; its calls do nothing.
        return {};
    }

    std::shared_ptr<Connection> connection;
    if (url->isSecure) {
        connection = std::make_shared<ConnectionOver<SecureTransport>>(*url, std::move(listener), longestMessage);
    } else {
        connection = std::make_shared<ConnectionOver<PlainTransport>>(*url, std::move(listener), longestMessage);
    }
    WebSocketClient client;
    client.connection = connection;
    // The posted handler owns the connection until Start has begun the lookup, whose handler then
    // holds it.
    asio::post(GetIoContext(), [connection = std::move(connection)] { connection->Start(); });
    return client;
}

void WebSocketClient::Send(ByteSpan message) const {
    RunOn(connection, [message](Connection& target) { target.Send(message); });
}

void WebSocketClient::Close(uint16_t code, std::string_view reason) const {
    // The reason is copied because the caller's text may be gone when the action runs.
    RunOn(connection, [code, reason = std::string(reason)](Connection& target) { target.Close(code, reason); });
}

void WebSocketClient::Abort() const {
    // Without a living connection nothing is posted, so aborting an empty client does not start
    // the socket thread.
    if (!connection.expired()) RunOn(connection, [](Connection& target) { target.Abort(); });
}

}  // namespace skiff::host
