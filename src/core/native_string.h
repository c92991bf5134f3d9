#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace skiff {

/// Turns bytes into text. Results are always valid UTF-8: bad sequences become U+FFFD, or '?' when read as ASCII.
class RUnsafeStringUtiltiy {
public:
    /// For script strings. A null pointer is logged and gives the empty text; long texts are always read as UTF-8.
    static std::string IntPtrToString(const void* ptr, int byteLength, bool useAscIIEncoding = false);
    /// For binary tables, whose texts should be short: one longer than any before it, and than 2048 bytes, is logged.
    static std::string ByetPtrToString(const void* bufferPtr, int byteLength, bool useAscIIEncoding = false);
    /// The same text appended to `text`, so that many short ones can share one buffer.
    static void AppendByetPtrString(std::string& text, const void* bufferPtr, int byteLength,
                                    bool useAscIIEncoding = false);
    /// The byte length from which a text is too long for a pooled string. It only ever grows.
    static int GetScratchLength();
};

/// A pooled, counted string of a fixed number of UTF-16 units, refilled in place so that scripts can set labels all
/// the time without allocating. RString does the counting for those who hold one. Main thread only.
class RUnsafeString {
public:
    RUnsafeString(const RUnsafeString&) = delete;
    RUnsafeString& operator=(const RUnsafeString&) = delete;

    const std::string& GetInner() const { return inner; }
    int GetRefCount() const { return refCount; }
    int Length() const { return length; }

    void IncRef() { ++refCount; }
    void DecRef();
    /// Both return the string to the pool at count 0, after which it must not be used. Release logs any other count.
    void Release();
    void TryRelease();

    /// Fills the string from UTF-8 that holds `charCount` units. Bad arguments are logged and change nothing.
    void PtrToString(const void* ptr, int byteLength, int charCount);
    /// Both characters are ASCII.
    void Replace(char oldChar, char newChar);

private:
    friend class RUnsafeStringPool;
    friend class RString;
    explicit RUnsafeString(int charCount);

    int refCount = 0;
    int length;
    std::string inner;
};

class RUnsafeStringPool {
public:
    /// A string at count 0 with undefined content. It must come back through Release.
    static RUnsafeString* Get(int charCount);
    /// Strings of 100 units or more are freed rather than kept.
    static void Release(RUnsafeString* s);
};

/// A text that is either an ordinary string or a share in a pooled one. Every copy holds its own reference and drops
/// it when it goes. Equality and hash go by content, so it can be a map key.
class RString {
public:
    static const RString Empty;

    RString() = default;
    explicit RString(std::string csStr) : csStr(std::move(csStr)) {}
    explicit RString(RUnsafeString* unsafeStr) : unsafeStr(unsafeStr) { TryAddRefCount(); }
    /// Copies a script's bytes into a pooled string, or into an ordinary one when they are too long.
    static RString FromNative(std::string_view bytes);

    RString(const RString& other) : csStr(other.csStr), unsafeStr(other.unsafeStr) { TryAddRefCount(); }
    RString(RString&& other) noexcept
        : csStr(std::move(other.csStr)), unsafeStr(std::exchange(other.unsafeStr, nullptr)) {}
    RString& operator=(const RString& other) { return *this = RString(other); }
    RString& operator=(RString&& other) noexcept {
        if (this != &other) {
            Release();
            csStr = std::move(other.csStr);
            unsafeStr = std::exchange(other.unsafeStr, nullptr);
        }
        return *this;
    }
    // A string moved from holds nothing to give back, and every text handed on by value leaves one behind.
    ~RString() {
        if (unsafeStr) Release();
    }

    /// The text, of whichever kind.
    const std::string& GetCsStr() const { return unsafeStr ? unsafeStr->GetInner() : csStr; }
    /// Null for an ordinary string.
    RUnsafeString* GetUnsafeStr() const { return unsafeStr; }

    /// Drops the reference and leaves the empty text.
    void Release();

    bool Equals(const RString& other) const { return GetCsStr() == other.GetCsStr(); }
    bool operator==(const RString& other) const { return Equals(other); }
    size_t GetHashCode() const { return std::hash<std::string>()(GetCsStr()); }

private:
    void TryAddRefCount() {
        if (unsafeStr) unsafeStr->IncRef();
    }

    std::string csStr;
    RUnsafeString* unsafeStr = nullptr;
};

}  // namespace skiff

template <>
struct std::hash<skiff::RString> {
    size_t operator()(const skiff::RString& text) const { return text.GetHashCode(); }
};
