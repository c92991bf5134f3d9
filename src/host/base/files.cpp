/*
 * Reads, maps, writes and removes files through POSIX calls and std::filesystem, telling failure
 * by the return value. `ReadFile` and `ReadTextFile` go through `ReadWhole` to
 * `detail::ReadFileInPlace`, which asks the caller for memory and fills it. Writing goes to a
 * partial file first, which then takes the real name by a rename. `IsInsideFolder` stands apart:
 * it compares paths as text and does not ask the file system.
 */
#include "host/base/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "host/base/format.h"

namespace skiff::host {
namespace {

namespace fs = std::filesystem;

/// Names joined by single slashes, none of them empty, "." or "..".
bool IsPlainRelative(std::string_view path) {
    // Checks one name per turn. "a/b" passes; "a//b" and "a/" fail on an empty name, which merely
    // sends `IsInsideFolder` on to the slower comparison.
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (name.empty() || name == "." || name == "..") return false;
        if (slash == path.npos) return true;
        path.remove_prefix(slash + 1);
    }
}

constexpr mode_t kNewFileMode = 0644;

/// Calls `transfer` until it has moved every byte.
template <class Byte, class Transfer>
bool TransferAll(int file, std::span<Byte> bytes, Transfer transfer) {
    while (!bytes.empty()) {
        const ssize_t count = transfer(file, bytes.data(), bytes.size());
        // A signal can interrupt a call before it moves anything; that is no failure, so the call
        // is repeated.
        if (count < 0 && errno == EINTR) continue;
        // For a read, zero means the file ended before the room was full.
        if (count <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return true;
}

template <class Container>
std::optional<Container> ReadWhole(const std::string& path) {
    Container content;
    const auto prepare = [&](int64_t length) {
        content.resize(static_cast<std::size_t>(length));
        return std::span(reinterpret_cast<uint8_t*>(content.data()), content.size());
    };
    // Content that was only partly read is dropped here, so a caller gets the whole file or
    // nothing.
    if (!ReadFileInPlace(path, prepare)) return std::nullopt;
    return content;
}

/// Fills `room` and finds the end of the file right behind it: each read asks for a byte more than is left of the
/// room, so that a file of the right length takes one call. A regular file reads short only at its end.
bool ReadToTheEnd(int file, std::span<uint8_t> room) {
    uint8_t past;
    std::size_t filled = 0;
    while (true) {
        // For a room of 10 bytes this asks for 11. A file of 10 gives 10 and is accepted at once;
        // a longer one gives 11, spills into `past` and is refused; one of 7 gives 7, then 0, and
        // is refused.
        iovec parts[] = {{room.data() + filled, room.size() - filled}, {&past, 1}};
        const ssize_t count = readv(file, parts, std::size(parts));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return count == 0 && filled == room.size();
        filled += static_cast<std::size_t>(count);
        if (filled >= room.size()) return filled == room.size();
    }
}

int CreateFile(const std::string& path) {
    const auto create = [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode); };
    const int file = create();
    // Folders are made only after the first attempt fails for want of one, so a write into an
    // existing folder costs no extra calls.
    return file < 0 && errno == ENOENT && CreateFolders(fs::path(path).parent_path()) ? create() : file;
}

}  // namespace

std::optional<int64_t> GetFileSize(const std::string& path) {
    struct stat status;
    // `stat` follows symbolic links, so a link to a regular file counts as one.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return status.st_size;
}

bool FileExists(const std::string& path) {
    return GetFileSize(path).has_value();
}

bool FolderExists(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

std::optional<Bytes> ReadFile(const std::string& path) {
    return ReadWhole<Bytes>(path);
}

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return nullptr;
    struct stat status;
    void* start = MAP_FAILED;
    const bool isRegular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    // `mmap` refuses a length of zero, so an empty file is not mapped and gets an object with an
    // empty span instead, for which the destructor unmaps nothing.
    if (isRegular && status.st_size > 0) {
        start = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, file, 0);
    }
    // A mapping outlives the descriptor it was made from, so the file need not stay open.
    close(file);
    if (!isRegular || (status.st_size > 0 && start == MAP_FAILED)) return nullptr;
    if (status.st_size == 0) return std::unique_ptr<MappedFile>(new MappedFile({}));
    return std::unique_ptr<MappedFile>(
        new MappedFile({static_cast<const uint8_t*>(start), static_cast<std::size_t>(status.st_size)}));
}

MappedFile::~MappedFile() {
    if (!bytes.empty()) munmap(const_cast<uint8_t*>(bytes.data()), bytes.size());
}

void MappedFile::Evict(ByteSpan part) const {
    static const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (part.empty()) return;
    // `madvise` wants a page boundary, so the start is rounded down and the length grows to match.
    // With pages of 4096, 100 bytes at offset 5000 become 1004 bytes from 4096. Neighbours on the
    // same page are given up as well, which costs them no more than another read from the file.
    const uintptr_t start = reinterpret_cast<uintptr_t>(part.data()) & ~(pageSize - 1);
    madvise(reinterpret_cast<void*>(start), reinterpret_cast<uintptr_t>(part.data()) + part.size() - start,
            MADV_DONTNEED);
}

std::optional<std::string> ReadTextFile(const std::string& path) {
    return ReadWhole<std::string>(path);
}

bool detail::ReadFileInPlace(const std::string& path,
                             std::span<uint8_t> (*prepare)(const void* context, int64_t length), const void* context,
                             int64_t expectedLength) {
    // Closes the file on each way out, also when `prepare` throws, and keeps `close` from
    // replacing the `errno` that explains a failed read.
    struct Closer {
        ~Closer() {
            const int reason = errno;
            close(file);
            errno = reason;
        }
        int file;
    };
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    const Closer closer{file};
    if (expectedLength >= 0) {
        // A room of the wrong size is refused before anything is read into it.
        const std::span<uint8_t> room = prepare(context, expectedLength);
        return std::ssize(room) == expectedLength && ReadToTheEnd(file, room);
    }
    // The length comes from the open file, so that a name is looked up once.
    struct stat status;
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const std::span<uint8_t> room = prepare(context, status.st_size);
    // A file that shrinks after `fstat` fails here, because the read meets its end early.
    return std::ssize(room) == status.st_size && TransferAll(file, room, read);
}

bool ReadFileInto(const std::string& path, std::span<uint8_t> buffer) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool isFilled = TransferAll(file, buffer, read);
    close(file);
    return isFilled;
}

bool WriteFile(const std::string& path, ByteSpan content) {
    static std::atomic<unsigned> serial = 0;
    // The process id and the serial keep concurrent writers of one path apart: process 42 writes
    // "a.txt" first as "a.txt.42-1.partial". Staying in the same folder keeps the rename within
    // one file system, where it replaces the old file in one step.
    const std::string partial = Format("{0}.{1}-{2}.partial", path, getpid(), ++serial);
    const int file = CreateFile(partial);
    if (file < 0) return false;

    const bool isWritten = TransferAll(file, content, write);
    // `close` comes first in the condition so that it runs even after a failed write. Its own
    // result counts too, since some file systems report a write error only then.
    if (close(file) == 0 && isWritten && rename(partial.c_str(), path.c_str()) == 0) return true;

    // `unlink` may change `errno`, so the reason for the failure is put back after the clean-up.
    const int reason = errno;
    unlink(partial.c_str());
    errno = reason;
    return false;
}

bool WriteTextFile(const std::string& path, std::string_view content) {
    return WriteFile(path, AsBytes(content));
}

bool CreateFolders(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    // std::filesystem reports through its own error code; copying it keeps the promise that
    // `errno` tells the reason.
    if (error) errno = error.value();
    return !error;
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool RemoveFolder(const std::string& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error) errno = error.value();
    return !error;
}

bool IsInsideFolder(std::string_view folder, std::string_view path) {
    // The system would stop reading the path at a NUL, and see another path than the one checked here.
    if (folder.empty() || path.find('\0') != path.npos) return false;
    // The folder, a slash and names that are neither "." nor "..": the common case, which needs no normalising.
    if (path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/' &&
        IsPlainRelative(path.substr(folder.size() + 1)))
        return true;
    // Both paths are normalised as text, so neither has to exist. Below "/a/b", "/a/b/c/../d"
    // becomes "d" and passes, while "/a/b/../c" becomes "../c" and fails.
    const fs::path relative = fs::path(path).lexically_normal().lexically_relative(fs::path(folder).lexically_normal());
    // The folder itself gives "." and is refused. The result is empty when the two cannot be
    // related, as with one absolute and one relative path.
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

}  // namespace skiff::host
