#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/base/bytes.h"

namespace skiff::host {

// Nothing here throws or logs. After a failure `errno` says why.

/// None unless the path names a regular file.
std::optional<int64_t> GetFileSize(const std::string& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

std::optional<Bytes> ReadFile(const std::string& path);
/// Opens the file, asks `prepare` for room for its whole length and reads it there, so that a caller who knows where
/// the bytes are to stay reads them once, into that place. False if the file cannot be opened or read, or if the room
/// is not exactly that long; `prepare` is not called unless the file opened. A caller who knows how long the file must
/// be passes `expectedLength`: the room is then asked for at once, a file of any other length is refused as well, and
/// the length is not asked of the system, since one read that reaches a byte past the room tells.
template <class Prepare>
bool ReadFileInPlace(const std::string& path, const Prepare& prepare, int64_t expectedLength = -1);

/// A file's bytes as the system keeps them, for a large file of which little is read after a first look. A page takes
/// memory of this process only while it is read, and again after `Evict`. The file must not shrink meanwhile, which it
/// does not when it is replaced as `WriteFile` does.
class MappedFile {
public:
    /// Null unless the path names a regular file that can be read.
    static std::unique_ptr<MappedFile> Open(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    ByteSpan GetBytes() const { return bytes; }
    /// Gives up the pages under `part`, which lies in the file, or else the whole file. Reading them brings them back.
    /// The system may bring in far more than was read, up to a whole huge page of its cache, so a reader that comes
    /// back now and then copies what it reads and evicts it at once.
    void Evict(ByteSpan part) const;
    void Evict() const { Evict(bytes); }

private:
    explicit MappedFile(ByteSpan bytes) : bytes(bytes) {}

    ByteSpan bytes;
};
std::optional<std::string> ReadTextFile(const std::string& path);
/// Fills `buffer` from the start of the file. False if the file is shorter.
bool ReadFileInto(const std::string& path, std::span<uint8_t> buffer);

/// Makes missing folders, writes beside the name and renames: a killed process leaves the old content or the new.
bool WriteFile(const std::string& path, ByteSpan content);
bool WriteTextFile(const std::string& path, std::string_view content);

bool CreateFolders(const std::string& path);
bool RemoveFile(const std::string& path);
/// Removes the folder with all that is in it. One that is not there counts as removed.
bool RemoveFolder(const std::string& path);

/// Whether `path` names something below `folder` once "." and ".." are resolved.
/// Every path built from a name that came from outside must pass this.
bool IsInsideFolder(std::string_view folder, std::string_view path);

namespace detail {
bool ReadFileInPlace(const std::string& path, std::span<uint8_t> (*prepare)(const void* context, int64_t length),
                     const void* context, int64_t expectedLength);
}  // namespace detail

template <class Prepare>
bool ReadFileInPlace(const std::string& path, const Prepare& prepare, int64_t expectedLength) {
    const auto call = [](const void* context, int64_t length) {
        return (*static_cast<const Prepare*>(context))(length);
    };
    return detail::ReadFileInPlace(path, call, &prepare, expectedLength);
}

}  // namespace skiff::host
