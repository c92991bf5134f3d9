#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "host/base/enum_names.h"

namespace skiff {

enum class Allocator : uint8_t {
    /// Not counted, and reclaimed when the frame ends: it must not be read after that.
    Temp,
    /// Counted in the totals of NativeMems until it is disposed.
    Persistent,
};

enum class NativeArrayOptions : uint8_t {
    UninitializedMemory,
    ClearMemory,
    /// Uninitialised, for a persistent array that its owner writes whole as soon as it has it: it may lie in huge
    /// pages.
    FilledWhole,
};

template <class T>
class NativeArray;

/// Makes, counts and frees the blocks of plain data that hold downloads, meshes and buffers. Main thread only.
class NativeMems {
public:
    SKIFF_MEMBER_ENUM(MemTag, int32_t, Unknown, SocketBuffer, StringPool, ParticleMesh, UIBatchMesh, DynamicBatchMesh,
                      Lua, Lzma, NativeData, BatchBuffer, DownloadHandler, UIMesh, Max);

    /// Live persistent arrays and their bytes.
    static inline int totalCount = 0;
    static inline int64_t totalSize = 0;
    /// While set, new persistent arrays are also counted by tag for DebugMemInfo. It starts set when the environment
    /// has SKIFF_DEBUG_NATIVE_MEMORY.
    static bool isDebug;

    /// Throws std::length_error for a negative length. An array of length 0 still holds a block.
    template <class T>
    [[nodiscard]] static NativeArray<T> CreateNativeArray(int length, Allocator allocator, NativeArrayOptions options,
                                                          MemTag memTag) {
        return NativeArray<T>(Allocate(length, sizeof(T), allocator, options, memTag), length, allocator);
    }

    /// Creates into a handle that should be empty; one that is not is reported, and its block replaced.
    template <class T>
    static void CreateNativeArray(NativeArray<T>& array, int length, Allocator allocator, NativeArrayOptions options,
                                  MemTag memTag) {
        if (array.IsCreated()) LogOverwrite(memTag, typeid(T), length);
        array = CreateNativeArray<T>(length, allocator, options, memTag);
    }

    /// Frees the block now and leaves the handle empty. An empty handle is ignored.
    template <class T>
    static void DisposeNativeArray(NativeArray<T>& array) {
        if (!array.IsCreated()) return;
        Free(array.elements, array.size() * sizeof(T), array.allocator);
        array.elements = nullptr;
        array.length = 0;
    }

    /// Gives a persistent array a new length. The elements that both lengths hold are kept, the others are
    /// uninitialised, and the block may move, so pointers into it go bad while indexes stay good. A large block moves
    /// without being copied. Throws std::length_error for a negative length.
    template <class T>
    static void ResizeNativeArray(NativeArray<T>& array, int length) {
        if (array.allocator != Allocator::Persistent) throw std::invalid_argument("only a persistent array resizes");
        array.elements = static_cast<T*>(Reallocate(array.elements, array.size(), length, sizeof(T)));
        array.length = length;
    }

    /// Logs the count and size of the tracked arrays of each tag.
    static void DebugMemInfo();

private:
    static void* Allocate(int length, size_t elementSize, Allocator allocator, NativeArrayOptions options,
                          MemTag memTag);
    static void* Reallocate(void* block, size_t oldLength, int length, size_t elementSize);
    static void Free(void* block, size_t bytes, Allocator allocator);
    static void LogOverwrite(MemTag memTag, const std::type_info& type, int length);
};

/// The one owner of a block from NativeMems, aligned to 16 bytes. It disposes of the block when it goes, and converts
/// to std::span for everyone who only reads or fills it. Indexing is unchecked.
template <class T>
class NativeArray {
public:
    NativeArray() = default;
    NativeArray(NativeArray&& other) noexcept { *this = std::move(other); }
    NativeArray& operator=(NativeArray&& other) noexcept {
        if (this != &other) {
            NativeMems::DisposeNativeArray(*this);
            elements = std::exchange(other.elements, nullptr);
            length = std::exchange(other.length, 0);
            allocator = other.allocator;
        }
        return *this;
    }
    ~NativeArray() { NativeMems::DisposeNativeArray(*this); }

    bool IsCreated() const { return elements != nullptr; }
    int Length() const { return length; }
    Allocator GetAllocator() const { return allocator; }

    T& operator[](int index) { return elements[index]; }
    const T& operator[](int index) const { return elements[index]; }
    std::span<T> AsSpan() { return {elements, size()}; }
    std::span<const T> AsSpan() const { return {elements, size()}; }

    T* data() { return elements; }
    const T* data() const { return elements; }
    size_t size() const { return static_cast<size_t>(length); }
    T* begin() { return elements; }
    T* end() { return elements + length; }
    const T* begin() const { return elements; }
    const T* end() const { return elements + length; }

private:
    friend class NativeMems;

    NativeArray(void* block, int length, Allocator allocator)
        : elements(static_cast<T*>(block)), length(length), allocator(allocator) {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));
    }

    T* elements = nullptr;
    int length = 0;
    Allocator allocator = Allocator::Persistent;
};

/// One growing array that hands out ranges front to back and takes them all back at once. Growth moves the block, so
/// owners keep offsets and ask for addresses afresh.
template <class T>
class NativeArrayCombineBuffer {
public:
    /// Both sizes are in bytes. A `deltaSize` below 1 grows by a quarter of the first capacity.
    NativeArrayCombineBuffer(int bufferSize, int deltaSize)
        : buffer(CreateBlock(ElementsFor(bufferSize))),
          deltaCapacity(deltaSize >= 1 ? ElementsFor(deltaSize) : buffer.Length() / 4) {}

    /// Returns the offset of a new, uninitialised range of `length` elements.
    int Alloc(int length) {
        const int end = position + length;
        if (end >= buffer.Length()) NativeMems::ResizeNativeArray(buffer, end + deltaCapacity);
        return std::exchange(position, end);
    }

    /// Valid until the next Alloc.
    T* GetRealPtr(int ptrOffset) { return buffer.data() + ptrOffset; }
    void Clear() { position = 0; }

    int GetPosition() const { return position; }
    int GetCapacity() const { return buffer.Length(); }

private:
    static int ElementsFor(int bytes) { return bytes / static_cast<int>(sizeof(T)) + 1; }
    static NativeArray<T> CreateBlock(int length) {
        return NativeMems::CreateNativeArray<T>(length, Allocator::Persistent, NativeArrayOptions::UninitializedMemory,
                                                NativeMems::MemTag::UIMesh);
    }

    NativeArray<T> buffer;
    int deltaCapacity;
    int position = 0;
};

}  // namespace skiff
