/*
 * Carries one TCP connection over Asio, from the name lookup through its addresses to single reads
 * and writes, and reports to a listener on the socket thread. The public object only forwards to a
 * shared connection, which pending handlers keep alive after the owner is gone. One mutex guards
 * the Asio objects and the listener, since callers may be on other threads. An empty listener
 * means not yet connected or already closed: nothing new starts and nothing is reported.
 */
#include "host/socket/tcp_socket.h"

#include <array>
#include <atomic>
#include <boost/asio/bind_allocator.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <mutex>

#include "host/socket/io_thread.h"

namespace skiff::host {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using Error = boost::system::error_code;

// How long after Close the socket still reads and drops what the peer sends before it is closed
// regardless.
constexpr std::chrono::seconds kLingerTime(3);

/// Room for the state of one operation at a time, so that steady traffic does not touch the heap.
struct OperationSlot {
    alignas(std::max_align_t) std::byte bytes[768];
    std::atomic<bool> isTaken = false;
};

// Gives an operation the slot's bytes if they are free and large enough, else heap memory. Asio
// rebinds allocators to its own types, so converted copies keep pointing at the same slot.
template <class T>
struct SlotAllocator {
    using value_type = T;

    explicit SlotAllocator(OperationSlot& slot) : slot(&slot) {}
    template <class U>
    SlotAllocator(const SlotAllocator<U>& other) : slot(other.slot) {}
    bool operator==(const SlotAllocator&) const = default;

    T* allocate(std::size_t count) {
        // The size is tested first, so a request that is too large goes to the heap without
        // claiming the slot. The exchange tests and claims in one step.
        const bool fits = count * sizeof(T) <= sizeof(slot->bytes) && !slot->isTaken.exchange(true);
        return static_cast<T*>(fits ? slot->bytes : ::operator new(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t) {
        // The address alone tells where the memory came from, so heap memory never frees the slot.
        static_cast<void*>(memory) == slot->bytes ? slot->isTaken.store(false) : ::operator delete(memory);
    }

    OperationSlot* slot;
};

std::string Describe(Error error) {
    // The peer's orderly end arrives as eof and becomes an empty text, which with a count of 0
    // tells the listener that the stream is over.
    return error && error != asio::error::eof ? error.message() : std::string();
}

}  // namespace

class TcpSocket::Connection : public std::enable_shared_from_this<Connection> {
public:
    void Connect(std::string_view host, int port, int bufferSize, std::shared_ptr<Listener> hearer) {
        const std::lock_guard lock(mutex);
        listener = std::move(hearer);
        receiveBufferSize = bufferSize;
        const bool isPort = port > 0 && port <= UINT16_MAX;
        // With numeric_service the resolver refuses "none", so a port such as 0 or 70000 ends in
        // OnResolveFailed by the same asynchronous way as an unknown host.
        resolver.async_resolve(host, isPort ? std::to_string(port) : "none", tcp::resolver::numeric_service,
                               [self = shared_from_this()](Error, const tcp::resolver::results_type& addresses) {
                                   // A failed or cancelled lookup has no addresses, so the error
                                   // itself need not be looked at.
                                   if (!addresses.empty()) {
                                       if (const auto hearer = self->GetListener()) hearer->OnResolved();
                                       return self->TryAddress(addresses, addresses.begin());
                                   }
                                   if (const auto hearer = self->GetListener()) hearer->OnResolveFailed();
                               });
    }

    void Send(std::span<const ByteSpan> pieces) {
        // Entries without a piece stay empty and add no bytes, so the whole array can go out in
        // one write.
        std::array<asio::const_buffer, kMaxPieces> buffers;
        for (std::size_t i = 0; i < std::min(pieces.size(), kMaxPieces); ++i) {
            buffers[i] = {pieces[i].data(), pieces[i].size()};
        }
        const std::lock_guard lock(mutex);
        if (listener) socket.async_write_some(buffers, Completion(sendSlot, &Listener::OnSent));
    }

    void Receive(std::span<uint8_t> buffer) {
        const std::lock_guard lock(mutex);
        if (!listener) return;
        // The buffer must have room: a read into nothing completes with 0 bytes and no error,
        // which looks like the end of the stream.
        socket.async_read_some(asio::buffer(buffer.data(), buffer.size()),
                               Completion(receiveSlot, &Listener::OnReceived));
    }

    void Close() {
        // The listener may own this socket, so it goes after the lock.
        std::shared_ptr<Listener> released;
        const std::lock_guard lock(mutex);
        released = std::move(listener);
        // A repeated Close, or one before Connect, ends here, so the destructor may follow an
        // explicit Close.
        if (!released) return;

        Error ignored;
        resolver.cancel();
        if (!isConnected) return void(socket.close(ignored));

        // Closing with unread bytes would reset the connection and lose what the peer has yet to read.
        socket.cancel(ignored);
        // Ends only the sending half: the peer gets what was written and then the end of the
        // stream. The cancel before it ends a pending Receive, which would otherwise compete with
        // the discarding read.
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        lingerTimer.expires_after(kLingerTime);
        // Runs when the time is up or when DiscardUntilEnd cancels the timer; the socket is to be
        // closed either way, so the error does not matter.
        lingerTimer.async_wait([self = shared_from_this()](Error) {
            const std::lock_guard lock(self->mutex);
            Error ignored;
            self->socket.close(ignored);
        });
        DiscardUntilEnd();
    }

private:
    using Report = void (Listener::*)(std::size_t, std::string_view);

    /// The end of a send or a receive. It holds the listener, and with it the bytes, for as long as they are in use.
    struct Transferred {
        void operator()(Error error, std::size_t count) const {
            // The connection's own listener is only tested, to keep quiet after Close; the call
            // goes to the one held since the operation began.
            if (self->GetListener()) (*hearer.*report)(count, Describe(error));
        }

        std::shared_ptr<Connection> self;
        std::shared_ptr<Listener> hearer;
        Report report;
    };

    // Call with the mutex held, since it copies `listener`.
    asio::allocator_binder<Transferred, SlotAllocator<void*>> Completion(OperationSlot& slot, Report report) {
        return asio::bind_allocator(SlotAllocator<void*>(slot), Transferred{shared_from_this(), listener, report});
    }

    // Returns a copy so that the listener is called without the lock; it may then call Send or
    // Close from inside a callback without locking the mutex twice.
    std::shared_ptr<Listener> GetListener() {
        const std::lock_guard lock(mutex);
        return listener;
    }

    void TryAddress(const tcp::resolver::results_type& addresses, tcp::resolver::results_type::iterator address) {
        const std::lock_guard lock(mutex);
        if (!listener) return;
        Error ignored;
        // An address whose family gets no socket here is passed over.
        for (Error error;; ++address) {
            // A socket left open by the previous attempt could not be opened again, perhaps for
            // another address family.
            socket.close(ignored);
            socket.open(address->endpoint().protocol(), error);
            if (!error) break;
            if (std::next(address) != addresses.end()) continue;
            // Heard on the socket thread, as the end of a connect would be, once the lock is let go.
            return asio::post(socket.get_executor(), [self = shared_from_this(), text = Describe(error)] {
                if (const auto hearer = self->GetListener()) hearer->OnConnectNotBegun(text);
            });
        }
        // Set between open and connect, because the window scaling that a large buffer needs is
        // agreed while connecting.
        socket.set_option(tcp::socket::receive_buffer_size(receiveBufferSize), ignored);
        socket.async_connect(address->endpoint(), [self = shared_from_this(), addresses, address](Error error) {
            // With addresses A and B, a failure of A is passed over in silence; only the error of
            // B, the last, reaches the listener.
            if (error && std::next(address) != addresses.end()) return self->TryAddress(addresses, std::next(address));
            // Set before the listener hears, so that a Close from inside OnConnected takes the
            // lingering way.
            self->isConnected = !error;
            if (const auto hearer = self->GetListener()) hearer->OnConnected(Describe(error));
        });
    }

    // Call with the mutex held. Each read starts the next until one fails, at the peer's end or at
    // the socket's close; cancelling the timer then closes the socket early.
    void DiscardUntilEnd() {
        socket.async_read_some(asio::buffer(discarded), [self = shared_from_this()](Error error, std::size_t) {
            const std::lock_guard lock(self->mutex);
            error ? void(self->lingerTimer.cancel()) : self->DiscardUntilEnd();
        });
    }

    /// Asio's objects may be used by one thread at a time.
    std::mutex mutex;
    tcp::resolver resolver{GetIoContext()};
    tcp::socket socket{GetIoContext()};
    asio::steady_timer lingerTimer{GetIoContext()};
    std::shared_ptr<Listener> listener;
    int receiveBufferSize = 0;
    // Atomic because the connect handler sets it without the lock.
    std::atomic<bool> isConnected = false;
    OperationSlot sendSlot;
    OperationSlot receiveSlot;
    std::array<uint8_t, 4096> discarded;
};

TcpSocket::TcpSocket() : connection(std::make_shared<Connection>()) {}

void TcpSocket::Connect(std::string_view host, int port, int receiveBufferSize, std::shared_ptr<Listener> listener) {
    connection->Connect(host, port, receiveBufferSize, std::move(listener));
}

void TcpSocket::Send(std::span<const ByteSpan> pieces) {
    connection->Send(pieces);
}

void TcpSocket::Receive(std::span<uint8_t> buffer) {
    connection->Receive(buffer);
}

void TcpSocket::Close() {
    // Letting go of the listener may destroy this socket and its pointer, so a copy keeps the
    // connection alive until Close returns.
    std::shared_ptr(connection)->Close();
}

}  // namespace skiff::host
