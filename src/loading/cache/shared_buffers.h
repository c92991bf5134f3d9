#pragma once

#include <memory>
#include <span>
#include <string>

#include "host/base/enum_names.h"
#include "host/base/ref.h"

namespace skiff {

/// Large byte arrays that are needed only for a moment, handed out by exact size.
class WebGLSharedBuffers {
public:
    SKIFF_MEMBER_ENUM(State, int, None, Using, Free, Destroy);
    SKIFF_MEMBER_ENUM(BufferSizeType, int, Dynamic, Zero, AssetBundle, MaxCount);
    SKIFF_MEMBER_ENUM(DestroyType, int, Immediate, Delay, DonotDestory);

    struct SharedBuffer final : RefCounted {
        std::span<uint8_t> GetBytes() const { return {bytes.get(), static_cast<std::size_t>(bytes ? size : 0)}; }

        int bufferId = 0;
        std::string name;
        /// Uninitialised; freed when the buffer is destroyed.
        std::unique_ptr<uint8_t[]> bytes;
        int size = 0;
        BufferSizeType sizeType = BufferSizeType::Dynamic;
        State state = State::Free;
        DestroyType disposeType = DestroyType::Immediate;
        float lastReleaseTime = 0;
        /// The size the current user asked for.
        int length = 0;
    };

    struct LogItem {
        std::string log;
        float time = 0;
    };

    static void Initialize();
    /// Destroys, one look a frame, buffers that were released with `Delay` over a minute ago.
    static void Update();

    static int GetBufferSize(BufferSizeType sizeType);
    /// Only ever raises the size.
    static void SetBufferSize(BufferSizeType sizeType, int size);

    static Ref<SharedBuffer> Allocate(BufferSizeType sizeType, std::string_view name);
    static Ref<SharedBuffer> Allocate(int size, std::string_view name);
    /// Whatever is asked, a `Dynamic` or `Zero` buffer goes at once and the only `AssetBundle` buffer stays.
    static void Release(const Ref<SharedBuffer>& buffer, DestroyType disposeType);

    /// Allocations are logged only while the memory recorder is open.
    static bool IsMemoryProfileOpen();
    /// Hands the log to the memory recorder, while it is open.
    static void TryCompleteLog();
    static void Log(std::string text);
    /// The log so far, and the buffers that exist.
    static std::string GetLogContent();
};

}  // namespace skiff
