#pragma once

#include <cstdint>

#include "loading/load_types.h"

namespace skiff {
namespace host {
class Object;
enum class TextureFormat : int;
}  // namespace host

enum class MemoryTag : int;

/// The device's memory class, and a sample each second of how near the process is to its limit. It frees nothing
/// itself: caches and pools read it to decide how eagerly they let go.
class WebGLMemory {
public:
    using MemoryCapacity = skiff::MemoryCapacity;
    using MemoryState = skiff::MemoryState;
    using AssetUnloadPolicy = skiff::AssetUnloadPolicy;
    using GoDestroyPolicy = skiff::GoDestroyPolicy;

    // Device detection sets the first two before any cache starts; scripts may set the thresholds, in MiB.
    static inline MemoryCapacity memoryCapacity = MemoryCapacity::Low;
    /// Graphics memory lies outside the process, and has thresholds of its own.
    static inline bool isUseAppGraphicMem = false;
    static inline int appGraphicSafeThresholds = 250;
    static inline int appGraphicWarmingThresholds = 400;

    static void Initialize();
    static void OnGameStop();
    static void Update();

    /// `Lowest` or `Low`.
    static bool IsLowCapacity() { return memoryCapacity <= MemoryCapacity::Low; }
    /// The MiB at which each state begins.
    static void SetMemoryThreshold(int mem0, int mem1, int mem2, int mem3);
    static void SetMemoryTagWarmingSizeMbs(int sceneTextureMem, int sceneMeshMem, int actorTextureMem, int actorMeshMem,
                                           int uiRawimageMem, int uiIconAtlasMem);

    static MemoryState GetMemoryState();
    static int GetCurMemMb();
    /// The bytes the engine has reserved and the heap in use, as the last sample found them (once a second).
    static int64_t GetNativeMem();
    static int64_t GetManagedMem();
    /// From 0 to 0.95: idle objects with no more than this share of their idle time left should go now.
    static float GetCurKillLessHpPercent();
    static bool IsNeedUnloadAsset(AssetUnloadPolicy unloadPolicy);

    static void IncGraphicMem(int size);
    static void DecGraphicMem(int size);
    static int64_t GetGraphicMem();
    static bool IsMemoryTagWarming(MemoryTag memoryTag);
    // Both are false unless `isUseAppGraphicMem` is set.
    static bool IsGraphicMemSafe();
    static bool IsGraphicMemWarming();

    // Estimates for budgeting, in bytes.
    static int CalcAssetMemSize(const host::Object* asset);
    static int CalcTextureSize(host::TextureFormat format, int width, int height, int mipmapCount);
};

}  // namespace skiff
