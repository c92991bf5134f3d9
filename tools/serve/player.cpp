/*
 * Carries bodies, each with a four-byte length in front, over one connection, either raw or
 * wrapped in WebSocket frames. Receive cuts bodies out of `stream`, a buffer that ReadMore fills
 * with raw bytes and ReadWebSocketFrame with unmasked payloads, so a body may span several reads
 * or frames and one frame may hold several bodies. The first four bytes of the connection settle
 * which of the two is used. Everything sent, including the pongs that the receiving thread writes,
 * goes through Write and its lock.
 */
#include "serve/player.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>

#include "host/base/bytes.h"
#include "host/base/format.h"
#include "host/base/text.h"

namespace skiff::serve {
namespace {

constexpr std::size_t kLengthSize = sizeof(uint32_t);
constexpr std::size_t kReadSize = 4096;
constexpr std::size_t kMaxRequestSize = 8192;

// RFC 6455.
constexpr std::string_view kAcceptSalt = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
enum Opcode : uint8_t { kContinuation = 0, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };
constexpr uint8_t kFinalBit = 0x80, kMaskedBit = 0x80, kOpcodeBits = 0x0F;
constexpr uint8_t kLength16 = 126, kLength64 = 127;
constexpr std::size_t kMaskSize = 4;

// The bytes 01 02 give 1 << 8 | 2 = 258. Going through uint8_t keeps bytes from 0x80 up from being
// sign-extended.
uint64_t ReadBigEndian(std::string_view bytes) {
    uint64_t value = 0;
    for (const uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

// Writes the low `size` bytes, highest first: 258 in two bytes is shifted by 8, then by 0, giving
// 01 02.
void AppendBigEndian(std::string& out, uint64_t value, int size) {
    while (size-- > 0) out += static_cast<char>(value >> 8 * size);
}

std::string MakeAcceptKey(std::string_view request) {
    constexpr std::string_view kHeader = "\r\nsec-websocket-key:";
    // The lower-cased copy serves only to find the offset; the key itself is case-sensitive and is
    // cut from the original. The leading line break keeps the name from matching in the middle of
    // a line.
    const std::size_t at = ToLower(request).find(kHeader);
    if (at == request.npos) return {};
    request.remove_prefix(at + kHeader.size());
    const std::string salted = std::string(Trim(request.substr(0, request.find('\r')))).append(kAcceptSalt);

    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(AsBytes(salted).data(), salted.size(), digest);
    // Base64 turns the 20 digest bytes into 28 characters, and EVP_EncodeBlock adds a NUL, so 29
    // of these 40 bytes are used. The returned count leaves out the NUL.
    uint8_t encoded[2 * SHA_DIGEST_LENGTH];
    return std::string(AsText({encoded, static_cast<std::size_t>(EVP_EncodeBlock(encoded, digest, sizeof(digest)))}));
}

}  // namespace

std::string Player::Frame(std::string_view body) {
    const auto length = static_cast<uint32_t>(body.size());
    return std::string(reinterpret_cast<const char*>(&length), kLengthSize).append(body);
}

std::optional<std::string> Player::Receive() {
    // As a length, "GET " would be half a gigabyte.
    if (!std::exchange(hasBegun, true)) {
        // When these four bytes are not "GET ", they stay in `stream` as the length of the first
        // body.
        if (!ReadExactly(stream, kLengthSize) || (stream == "GET " && !AcceptWebSocket())) return std::nullopt;
    }
    for (;;) {
        const std::string_view unread = std::string_view(stream).substr(streamStart);
        uint32_t length = 0;
        // With fewer than four bytes, `length` stays 0 and the next test fails too. A real length
        // of 0 passes it and yields an empty body, which is not the same as none.
        if (unread.size() >= kLengthSize) std::memcpy(&length, unread.data(), kLengthSize);
        if (unread.size() >= kLengthSize + length) {
            // Only the start moves here, so many small bodies from one read cost a single erase:
            // three bodies of 10 bytes take it to 14, 28 and 42.
            streamStart += kLengthSize + length;
            return std::string(unread.substr(kLengthSize, length));
        }
        // Drops the bodies already returned and moves the incomplete rest to the front. `unread`
        // points into `stream` and must not be used after this.
        stream.erase(0, std::exchange(streamStart, 0));
        if (!(isWebSocket ? ReadWebSocketFrame() : ReadMore())) return std::nullopt;
    }
}

bool Player::SendBytes(std::string_view bytes) {
    return isWebSocket ? WriteWebSocketFrame(kBinary, bytes) : Write(bytes);
}

// Never takes more than `count` bytes off the connection, and succeeds without reading when it is
// 0. The string grows as bytes arrive, not by the announced length.
bool Player::ReadExactly(std::string& into, std::size_t count) {
    for (char piece[kReadSize]; count > 0;) {
        const ssize_t got = connection.Read(piece, std::min(count, sizeof(piece)));
        if (got <= 0) return false;
        into.append(piece, got);
        count -= got;
    }
    return true;
}

bool Player::ReadMore() {
    char piece[kReadSize];
    const ssize_t got = connection.Read(piece, sizeof(piece));
    if (got > 0) stream.append(piece, got);
    return got > 0;
}

bool Player::AcceptWebSocket() {
    std::string request = std::exchange(stream, {});
    while (!request.ends_with("\r\n\r\n")) {
        // Read byte by byte, because anything read past the blank line would belong to the first
        // frame and be lost with `request`.
        if (request.size() > kMaxRequestSize || !ReadExactly(request, 1)) return false;
    }
    const std::string key = MakeAcceptKey(request);
    isWebSocket = !key.empty();
    return isWebSocket && Write(Format("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                       "Connection: Upgrade\r\nSec-WebSocket-Accept: {0}\r\n\r\n",
                                       key));
}

bool Player::ReadWebSocketFrame() {
    std::string head, longLength, mask, payload;
    if (!ReadExactly(head, 2) || !(head[1] & kMaskedBit)) return false;
    const uint8_t shortLength = head[1] & ~kMaskedBit;
    // A length byte of 126 or 127 says that the real length follows in 2 or 8 bytes: 126, 01, 00
    // means 256.
    if (!ReadExactly(longLength, shortLength == kLength64 ? 8 : shortLength == kLength16 ? 2 : 0)) return false;
    const uint64_t length = longLength.empty() ? shortLength : ReadBigEndian(longLength);
    if (!ReadExactly(mask, kMaskSize) || !ReadExactly(payload, length)) return false;
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % kMaskSize];

    switch (head[0] & kOpcodeBits) {
        case kContinuation:
        // The final bit is not looked at: fragments are simply appended in order, as the lengths
        // inside the stream mark where bodies end.
        case kBinary: stream += payload; return true;
        case kPing: return WriteWebSocketFrame(kPong, payload);
        case kPong: return true;
        case kClose:
            // The first two bytes are the status code, so 03 E8 becomes "1000", and the rest is
            // the reason.
            if (payload.size() >= 2)
                farewell = Format("{0} {1}", ReadBigEndian(payload.substr(0, 2)), payload.substr(2));
            WriteWebSocketFrame(kClose, payload);
            return false;
        default: return false;
    }
}

bool Player::WriteWebSocketFrame(uint8_t opcode, std::string_view payload) {
    std::string frame(1, static_cast<char>(kFinalBit | opcode));
    // 125 bytes fit the single length byte, 126 need the two-byte form and 65536 the eight-byte
    // one. The mask bit stays clear, as servers send unmasked.
    if (payload.size() < kLength16) {
        frame += static_cast<char>(payload.size());
    } else {
        const bool isShort = payload.size() <= UINT16_MAX;
        frame += static_cast<char>(isShort ? kLength16 : kLength64);
        AppendBigEndian(frame, payload.size(), isShort ? 2 : 8);
    }
    return Write(frame.append(payload));
}

bool Player::Write(std::string_view bytes) {
    // Covers one call, so a frame must arrive here whole, or a pong could land in the middle of
    // it.
    const std::lock_guard lock(writeLock);
    return connection.Write(bytes);
}

}  // namespace skiff::serve
