#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace skiff::host {

class Memory {
public:
    /// Uninitialised bytes, aligned for any type, that are reclaimed when the frame ends. Main thread only.
    static void* AllocateForFrame(std::size_t size);
    static void EndFrame();

    /// Gives the whole pages inside `bytes` back to the system, for a buffer whose content no longer matters: they read
    /// as zeros, and take memory again only where they are written.
    static void GiveBackPages(std::span<uint8_t> bytes);

    /// The runtime's own memory, in bytes. The process's size would not do, since it includes the GL driver and a JVM.
    /// Shared objects and pooled storage count themselves; whoever holds a large buffer reports it, from any thread.
    static int64_t GetReserved();
    static void AddReserved(int64_t bytes);
    /// Fixes what `GetReserved` answers, to simulate memory pressure.
    static void OverrideReserved(std::optional<int64_t> bytes);

    // The developer overlay's figures. The runtime has no managed heap, so the C heap stands in for it.
    /// Bytes of the C heap in use.
    static int64_t GetHeapInUse();
    /// Bytes that the C heap holds from the system.
    static int64_t GetHeapSize();
    /// The process's resident size in bytes, or 0 where the system does not tell.
    static int64_t GetResidentSize();
};

}  // namespace skiff::host
