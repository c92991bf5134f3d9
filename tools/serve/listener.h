#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>

namespace skiff::serve {

/// An accepted socket with blocking reads and writes. When the listener stops, they fail at once.
class Connection {
public:
    Connection(int socket, int number) : socket(socket), number(number) {}

    /// Counts the listener's connections from 1.
    int GetNumber() const { return number; }
    int GetSocket() const { return socket; }

    /// The count of bytes read; 0 at the end, less on an error.
    ssize_t Read(char* buffer, size_t size);
    bool Write(std::string_view bytes);
    /// Waits for the peer to go, or the listener to stop. False when `limit` passed first.
    bool WaitForHangUp(std::chrono::milliseconds limit = std::chrono::milliseconds(-1));

    /// Nothing more is written; the socket closes once serving it ends.
    void Abandon() { isAbandoned = true; }
    bool IsAbandoned() const { return isAbandoned; }
    /// The same, and the peer sees a reset instead of an orderly end.
    void Reset();

private:
    int socket;
    int number;
    bool isAbandoned = false;
    /// Requests are parsed a byte at a time, so reads go through a buffer.
    char received[4096];
    std::string_view unread;
};

/// Accepts connections on loopback and gives each a thread. Destruction ends them all and waits for their threads.
class Listener {
public:
    using Serve = std::function<void(Connection&)>;

    /// Port 0 picks a free one. Throws std::runtime_error when the port cannot be had.
    Listener(int port, Serve serve);
    ~Listener();

    int GetPort() const { return port; }

private:
    struct Worker {
        Worker(const Serve& serve, int socket, int number);
        ~Worker();

        const int socket;
        std::atomic<bool> isDone = false;
        std::thread thread;
    };

    void AcceptAll();

    Serve serve;
    int socket;
    int port = 0;
    std::atomic<bool> isStopping = false;
    std::thread acceptor;
};

}  // namespace skiff::serve
