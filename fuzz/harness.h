#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/base/bytes.h"

// What the harnesses share. Each is one program whose LLVMFuzzerTestOneInput hands its input to one real reader; the
// readers log every damaged input, so the log is switched off, though its messages are still formatted.
namespace skiff::fuzz {

inline ByteSpan Input(const uint8_t* data, size_t size) {
    return {data, size};
}

/// Switches the log off, once.
void Quiet();

/// For the readers of native-data records, which read a record at an offset of a bundle's bytes: `read` gets the input
/// as the bundle, and its first byte as the offset.
template <class Read>
void ReadRecord(const uint8_t* data, size_t size, Read read) {
    Quiet();
    if (size > 0) read(Input(data, size), data[0]);
}

/// A sectioned file, as the packer writes it, with `count` entries: all empty but the one of `type`, which holds
/// `body`.
Bytes OneSectionFile(int count, int type, ByteSpan body);

/// A folder of this process's own for the readers of files, made at the first call and removed at exit.
const std::string& ScratchFolder();

/// For inputs whose texts are ids of the init config's string pool: the input is the pool's length as a little-endian
/// uint32, the pool's body, then the rest, which this gives once the pool has been read as an init config's. An input
/// too short for its pool is the rest alone, with the pool left as it was.
ByteSpan ReadStringPool(ByteSpan input);

}  // namespace skiff::fuzz
