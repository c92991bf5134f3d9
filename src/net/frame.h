#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "host/base/bytes.h"

// On the wire a message is a frame: the body's length as a little-endian uint32, then the body. A body starts with a
// uint16 message id. Everything else in it belongs to the scripts.
namespace skiff::net {

constexpr std::size_t kLengthSize = sizeof(uint32_t);
/// No valid message declares more, and a stream that does cannot be followed any further.
constexpr uint32_t kMaxBodyLength = INT32_MAX;

/// The server's order to change the scene, with the scene's id as an int32 at `kSceneIdOffset` of its body.
constexpr int kChangeSceneMsgId = 1100;
constexpr std::size_t kSceneIdOffset = 4;

/// None when the bytes end too early.
template <class T>
std::optional<T> PeekValue(ByteSpan bytes, std::size_t offset = 0) {
    if (bytes.size() < offset + sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

inline std::optional<int> PeekMsgId(ByteSpan body) {
    return PeekValue<uint16_t>(body);
}

/// Replaces the content of `frame`, keeping its capacity.
void WriteFrame(Bytes& frame, ByteSpan body);

/// Gives `onBody` the body of each whole frame at the start of `stream`, and moves `stream` past them.
/// False when it came to a length above `kMaxBodyLength`.
template <class OnBody>
[[nodiscard]] bool CutFrames(ByteSpan& stream, OnBody onBody) {
    while (const std::optional<uint32_t> length = PeekValue<uint32_t>(stream)) {
        if (*length > kMaxBodyLength) return false;
        if (stream.size() - kLengthSize < *length) break;
        onBody(stream.subspan(kLengthSize, *length));
        stream = stream.subspan(kLengthSize + *length);
    }
    return true;
}

}  // namespace skiff::net
