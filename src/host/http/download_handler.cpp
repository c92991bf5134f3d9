#include "host/http/download_handler.h"

#include <algorithm>
#include <utility>

#include "host/base/memory.h"
#include "host/base/unicode.h"

namespace skiff::host {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
/// How far a server's word alone may size the buffer.
constexpr int64_t kMaxReservation = 32 << 20;

}  // namespace

std::string DownloadHandler::GetText() const {
    std::string_view text = AsText(GetData());
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return ToUtf8(ToUtf16(text));
}

void BufferDownloadHandler::ReceiveContentLength(int64_t length) {
    buffer.reserve(static_cast<size_t>(std::min(length, kMaxReservation)));
}

bool BufferDownloadHandler::ReceiveData(ByteSpan data) {
    if (std::ssize(buffer) + std::ssize(data) > kMaxSize) return false;
    buffer.insert(buffer.end(), data.begin(), data.end());
    Memory::AddReserved(std::ssize(data));
    return true;
}

std::span<uint8_t> BufferDownloadHandler::ReceiveInPlace(int64_t length) {
    if (length < 0 || std::ssize(buffer) + length > kMaxSize) return {};
    const std::size_t start = buffer.size();
    buffer.resize(start + static_cast<std::size_t>(length));
    Memory::AddReserved(length);
    return std::span(buffer).subspan(start);
}

Bytes BufferDownloadHandler::TakeData() {
    Memory::AddReserved(-std::ssize(buffer));
    return std::exchange(buffer, {});
}

}  // namespace skiff::host
