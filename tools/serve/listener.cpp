/*
 * Accepts loopback connections and serves each on its own thread. The acceptor thread owns the
 * workers, and a worker owns its socket and thread, while Connection only borrows the socket.
 * Stopping works by shutting sockets down, which wakes blocked calls, then joining, and closing
 * last.
 */
#include "serve/listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <stdexcept>

#include "host/base/format.h"

namespace skiff::serve {
namespace {

// Keeps a lasting accept error, such as running out of descriptors, from spinning the loop.
constexpr std::chrono::milliseconds kAcceptRetryDelay(10);

void SwitchOn(int socket, int level, int option) {
    const int on = 1;
    setsockopt(socket, level, option, &on, sizeof(on));
}

}  // namespace

// Receives only when the buffer is used up: if 10 bytes arrive and 4 are asked for, the next 6
// come without a system call.
ssize_t Connection::Read(char* buffer, size_t size) {
    if (unread.empty()) {
        const ssize_t count = TEMP_FAILURE_RETRY(recv(socket, received, sizeof(received), 0));
        if (count <= 0) return count;
        unread = {received, static_cast<size_t>(count)};
    }
    const size_t count = unread.copy(buffer, size);
    unread.remove_prefix(count);
    return static_cast<ssize_t>(count);
}

bool Connection::Write(std::string_view bytes) {
    while (!isAbandoned && !bytes.empty()) {
        // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished
        // peer into an error instead of a SIGPIPE.
        const ssize_t count = TEMP_FAILURE_RETRY(send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL));
        if (count < 0) return false;
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return !isAbandoned;
}

bool Connection::WaitForHangUp(std::chrono::milliseconds limit) {
    pollfd watch{socket, POLLRDHUP, 0};
    // Only a timeout gives 0; an error counts as a hang-up. Waiting data does not end the wait, as
    // only POLLRDHUP is asked for.
    return TEMP_FAILURE_RETRY(poll(&watch, 1, static_cast<int>(limit.count()))) != 0;
}

void Connection::Reset() {
    Abandon();
    // Connecting to no address dissolves the connection with a reset, and leaves the descriptor to its owner.
    const sockaddr nowhere{.sa_family = AF_UNSPEC};
    if (connect(socket, &nowhere, sizeof(nowhere)) != 0) shutdown(socket, SHUT_RDWR);
}

Listener::Listener(int requestedPort, Serve serve)
    : serve(std::move(serve)), socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    SwitchOn(socket, SOL_SOCKET, SO_REUSEADDR);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(static_cast<uint16_t>(requestedPort))};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto* const name = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof(address);
    // getsockname fills in the port actually bound, which matters when 0 was requested.
    if (bind(socket, name, size) != 0 || listen(socket, SOMAXCONN) != 0 || getsockname(socket, name, &size) != 0) {
        // Taken before close, which may change errno. The destructor does not run when a
        // constructor throws, so the socket is closed here.
        const std::string reason = std::strerror(errno);
        close(socket);
        throw std::runtime_error(Format("cannot listen on port {0}: {1}", requestedPort, reason));
    }
    port = ntohs(address.sin_port);
    acceptor = std::thread(&Listener::AcceptAll, this);
}

Listener::~Listener() {
    // Set before the shutdown, so that the acceptor, once woken, sees it and leaves its loop.
    isStopping = true;
    shutdown(socket, SHUT_RDWR);
    acceptor.join();
    close(socket);
}

void Listener::AcceptAll() {
    // A list, because a worker's thread keeps a pointer to it and it must not move. Leaving this
    // function destroys the rest, which joins their threads.
    std::list<Worker> workers;
    for (int number = 1; !isStopping;) {
        const int accepted = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
        workers.remove_if([](const Worker& worker) { return worker.isDone.load(); });
        if (accepted < 0) {
            if (!isStopping) std::this_thread::sleep_for(kAcceptRetryDelay);
            continue;
        }
        SwitchOn(accepted, IPPROTO_TCP, TCP_NODELAY);
        workers.emplace_back(serve, accepted, number++);
    }
}

Listener::Worker::Worker(const Serve& serve, int socket, int number)
    : socket(socket), thread([this, &serve, number] {
          Connection connection(this->socket, number);
          serve(connection);
          // The peer sees the end now, although the descriptor stays open until the worker is
          // removed after a later accept.
          shutdown(this->socket, SHUT_RDWR);
          isDone = true;
      }) {}

Listener::Worker::~Worker() {
    // Wakes a thread blocked on the socket; closing waits for the join, so that the descriptor's
    // number cannot be reused under it.
    shutdown(socket, SHUT_RDWR);
    thread.join();
    close(socket);
}

}  // namespace skiff::serve
