/*
 * Puts the length ahead of the body: 6 bytes of body make a frame of 10.
 */
#include "net/frame.h"

namespace skiff::net {

void WriteFrame(Bytes& frame, ByteSpan body) {
    const auto length = static_cast<uint32_t>(body.size());
    frame.resize(kLengthSize);
    std::memcpy(frame.data(), &length, kLengthSize);
    frame.insert(frame.end(), body.begin(), body.end());
}

}  // namespace skiff::net
