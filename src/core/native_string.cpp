/*
 * Turns raw bytes into valid UTF-8 and recycles counted strings through pools, one for each length
 * in UTF-16 units. RString::FromNative chooses between an ordinary string and a pooled one by
 * comparing the byte length with scratchLength. AppendByetPtrString raises that same variable when
 * it meets a longer text, so reading tables also moves the limit for script strings. An RString
 * adds a reference when it takes or copies a pooled string; dropping the last one sends the string
 * back to its pool, or deletes it if its length is not pooled.
 */
#include "core/native_string.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/logs.h"
#include "host/base/log.h"
#include "host/base/unicode.h"

namespace skiff {
namespace {

constexpr int kInitialScratchLength = 2048;
constexpr int kPooledLengthLimit = 100;
// A unit outside a surrogate pair needs at most 3 bytes of UTF-8, and a pair needs 4 for its two
// units. Reserving 30 bytes for 10 units therefore holds any valid text of that length without
// growing.
constexpr size_t kMaxBytesPerUnit = 3;

int scratchLength = kInitialScratchLength;

/// Null for a length that is not pooled.
std::vector<RUnsafeString*>* FindPool(int charCount) {
    // Never destroyed: static texts give their strings back while the process exits.
    static auto* const pools = new std::array<std::vector<RUnsafeString*>, kPooledLengthLimit>();
    // Lengths 0 to 99 index the array directly, so charCount must not be negative;
    // RUnsafeStringPool::Get clamps it before a string is made.
    return charCount < kPooledLengthLimit ? &(*pools)[static_cast<size_t>(charCount)] : nullptr;
}

std::string_view ViewOf(const void* ptr, int byteLength) {
    return {static_cast<const char*>(ptr), static_cast<size_t>(std::max(byteLength, 0))};
}

void AssignValidUtf8(std::string& text, std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        text.assign(bytes);
    } else {
        AssignUtf8(text, ToUtf16(bytes));
    }
}

void AppendDecoded(std::string& text, std::string_view bytes, bool useAscIIEncoding) {
    if (useAscIIEncoding) {
        // Replacement starts here, so text that was already in the buffer keeps its non-ASCII
        // characters.
        const size_t start = text.size();
        text += bytes;
        std::replace_if(
            text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
            [](unsigned char byte) { return byte > 0x7F; }, '?');
    } else if (IsValidUtf8(bytes)) {
        text += bytes;
    } else {
        std::string repaired;
        AssignUtf8(repaired, ToUtf16(bytes));
        text += repaired;
    }
}

/// Keeps the first `units` UTF-16 units of valid UTF-8, without half of a pair.
void KeepUnits(std::string& text, int units) {
    std::size_t end = 0;
    while (end < text.size()) {
        const auto lead = static_cast<unsigned char>(text[end]);
        // The lead byte alone gives the sequence length, which holds only because the text is
        // already valid UTF-8.
        const int size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A four-byte sequence is a surrogate pair and costs two units. With 3 units and "ab"
        // followed by an emoji, the count goes 2, 1, -1, so the loop stops and "ab" remains.
        units -= size == 4 ? 2 : 1;
        if (units < 0) break;
        end += static_cast<std::size_t>(size);
    }
    text.resize(end);
}

std::string Decode(std::string_view bytes, bool useAscIIEncoding) {
    std::string text;
    AppendDecoded(text, bytes, useAscIIEncoding);
    return text;
}

void LogOnce(std::string_view text) {
    // Without a tag the line is counted by its own text, so formatted messages with different
    // values are each written once.
    WebGLLogs::LogError(WebGLLogType::Error_One, text);
}

}  // namespace

std::string RUnsafeStringUtiltiy::IntPtrToString(const void* ptr, int byteLength, bool useAscIIEncoding) {
    if (!ptr) {
        LogOnce("[RUnsafeStringUtiltiy] PtrToString BigBug!!!, PtrToString指针为空");
        return {};
    }
    // The ASCII flag is honoured only below 2048 bytes, a fixed limit that does not follow
    // scratchLength.
    return Decode(ViewOf(ptr, byteLength), useAscIIEncoding && byteLength < kInitialScratchLength);
}

std::string RUnsafeStringUtiltiy::ByetPtrToString(const void* bufferPtr, int byteLength, bool useAscIIEncoding) {
    std::string text;
    AppendByetPtrString(text, bufferPtr, byteLength, useAscIIEncoding);
    return text;
}

void RUnsafeStringUtiltiy::AppendByetPtrString(std::string& text, const void* bufferPtr, int byteLength,
                                               bool useAscIIEncoding) {
    const size_t start = text.size();
    AppendDecoded(text, ViewOf(bufferPtr, byteLength), useAscIIEncoding);
    // After a text of 5000 bytes raises the limit from 2048, one of 4000 passes silently. The text
    // is already decoded by now, so the raise does not affect its result.
    if (byteLength > scratchLength) {
        const int oldLength = std::exchange(scratchLength, byteLength);
        Log::Error("[RUnsafeStringUtiltiy] ByetPtrToString，数据太大，执行扩容, {0}=>{1}", oldLength, byteLength);
        Log::Error("[RUnsafeStringUtiltiy] 导致扩容的字符串： {0}", std::string_view(text).substr(start));
    }
}

int RUnsafeStringUtiltiy::GetScratchLength() {
    return scratchLength;
}

RUnsafeString::RUnsafeString(int charCount) : length(charCount) {
    inner.reserve(static_cast<size_t>(charCount) * kMaxBytesPerUnit);
}

void RUnsafeString::DecRef() {
    // The count stays negative after the log, and TryRelease, which acts only on exactly 0, then
    // leaves the string alone.
    if (--refCount < 0)
        LogOnce(Format("[RUnsafeString] PtrToString DecRef!!!, 引用计数管理错乱 {0}, {1}", inner, refCount));
}

void RUnsafeString::Release() {
    if (refCount != 0) {
        LogOnce(Format("[RUnsafeString] Release, 引用计数不为0, 无法释放，请调整代码! {0}, {1}", inner, refCount));
    }
    TryRelease();
}

void RUnsafeString::TryRelease() {
    // For a length of 100 or more this deletes the object itself, so nothing may touch a member
    // afterwards.
    if (refCount == 0) RUnsafeStringPool::Release(this);
}

void RUnsafeString::PtrToString(const void* ptr, int byteLength, int charCount) {
    if (!ptr) return LogOnce("[RUnsafeString] PtrToString BigBug!!!, PtrToString指针为空");
    if (byteLength < 0 || length < charCount) {
        return LogOnce(Format("[RUnsafeString] PtrToString BigBug!!!, 长度超出定值: {0}, {1}, {2}", byteLength,
                              charCount, length));
    }
    AssignValidUtf8(inner, ViewOf(ptr, byteLength));
    // The cut is at the string's fixed length, not at charCount: with length 10, charCount 4 and
    // bytes holding 12 units, 10 are kept.
    KeepUnits(inner, length);
}

void RUnsafeString::Replace(char oldChar, char newChar) {
    // Works byte by byte, which is sound for ASCII because the bytes of longer UTF-8 sequences are
    // all above 0x7F.
    std::ranges::replace(inner, oldChar, newChar);
}

RUnsafeString* RUnsafeStringPool::Get(int charCount) {
    charCount = std::max(charCount, 0);
    std::vector<RUnsafeString*>* pool = FindPool(charCount);
    if (!pool || pool->empty()) return new RUnsafeString(charCount);
    // The string returned last is reused first, with its old text and capacity still in place.
    RUnsafeString* pooled = pool->back();
    pool->pop_back();
    return pooled;
}

void RUnsafeStringPool::Release(RUnsafeString* s) {
    // Filed by its fixed length rather than its current text, so a later Get of that length finds
    // the capacity it needs.
    if (std::vector<RUnsafeString*>* pool = FindPool(s->Length())) {
        pool->push_back(s);
    } else {
        delete s;
    }
}

const RString RString::Empty;

RString RString::FromNative(std::string_view bytes) {
    // Only a null pointer gives an ordinary empty text here; an empty view with a non-null pointer
    // takes a pooled string of length 0.
    if (!bytes.data()) return {};
    if (std::ssize(bytes) >= scratchLength) return RString(Decode(bytes, false));
    // Labels are mostly ASCII, whose bytes are valid as they stand and are their units, one each.
    if (IsAscii(bytes)) {
        RUnsafeString* pooled = RUnsafeStringPool::Get(static_cast<int>(bytes.size()));
        // A string from the pool of its length mostly held as many bytes before, and is written over where it lies.
        if (pooled->inner.size() == bytes.size()) {
            std::memcpy(pooled->inner.data(), bytes.data(), bytes.size());
        } else {
            pooled->inner.assign(bytes);
        }
        return RString(pooled);
    }
    // The pool is chosen by units, not bytes: "né" has 3 bytes but 2 units, so it uses length 2.
    const int charCount = Utf16Length(bytes);
    RUnsafeString* pooled = RUnsafeStringPool::Get(charCount);
    pooled->PtrToString(bytes.data(), static_cast<int>(bytes.size()), charCount);
    return RString(pooled);
}

void RString::Release() {
    csStr.clear();
    // Clearing the member first makes a second Release harmless. DecRef must precede TryRelease: a
    // sole holder takes the count from 1 to 0 and the string goes back, while with two holders it
    // stops at 1 and stays out.
    if (RUnsafeString* held = std::exchange(unsafeStr, nullptr)) {
        held->DecRef();
        held->TryRelease();
    }
}

}  // namespace skiff
