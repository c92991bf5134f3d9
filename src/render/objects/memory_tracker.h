#pragma once

#include "host/base/enum_names.h"

namespace skiff {

/// What a load is for. The memory budget has a warning size for each.
SKIFF_ENUM(MemoryTag, int, SceneTexture, SceneMesh, GpuSkinTexture, ActorTexture, ActorMesh, UIRawImage,
           UIIconSpriteAtlas, Default, MaxCount);

/// The tally of live objects and their bytes, read by the memory budget and the overlays. It trusts its callers: they
/// pass real groups and tags, and take off only what they added.
class RMemoryTracker {
public:
    using MemoryTag = skiff::MemoryTag;
    SKIFF_MEMBER_ENUM(GroupType, int, GameObject, WWW, Texture, Mesh, SpriteAtlas, RenderTexture, Matreial,
                      Texture2DArray, ComputeBuffer, Max);
    SKIFF_MEMBER_ENUM(DebugGraphicMemTag, int, Unknown, RenderTexture, UILod, BakeMesh, SceneMesh, ParticleSystemMesh,
                      BatchTextureGroup, Texture, Mesh, SpriteAtlas, BoneTex, MaxCount);

    struct MemInfo {
        int counter = 0;
        int graphiMem = 0;
        int nativeMem = 0;

        bool operator==(const MemInfo&) const = default;
    };

    /// Starts every tally from zero. A stop leaves them as they are.
    static void Initialize();
    static void OnGameStop();
    /// Between `Initialize` and the next stop.
    static bool IsInitialized();

    static void IncCounter(GroupType group);
    static void DecCounter(GroupType group);
    /// Every group but `RenderTexture` also counts against the memory budget.
    static void IncGraphicMem(GroupType group, int size);
    static void DecGraphicMem(GroupType group, int size);
    static void IncNativeMem(GroupType group, int size);
    static void DecNativeMem(GroupType group, int size);
    static void IncGraphicMemTag(MemoryTag tag, int size);
    static void DecGraphicMemTag(MemoryTag tag, int size);
    static void IncDebugGraphicMem(DebugGraphicMemTag tag, int size);
    static void DecDebugGraphicMem(DebugGraphicMemTag tag, int size);

    static MemInfo GetMemInfo(GroupType group);
    static int GetCounter(GroupType group) { return GetMemInfo(group).counter; }
    static int GetNativeMem(GroupType group) { return GetMemInfo(group).nativeMem; }
    static int GetGraphicMemTag(MemoryTag tag);

    /// Logs the count and size of each debug tag, and their sum beside the device's total.
    static void DebugGraphicMemInfo();
};

/// What one object has added to the tracker, so that exactly that comes off again. Each amount replaces the one before.
/// An object that outlives a restart takes nothing off the new tallies, which never held it.
class MemoryAccount {
public:
    /// Counts one object in the group.
    void Open(RMemoryTracker::GroupType group);
    void Close();

    void SetGraphicMem(int size);
    void SetNativeMem(int size);
    void SetTaggedMem(MemoryTag tag, int size);

private:
    void JoinCurrentRun();

    RMemoryTracker::GroupType group = RMemoryTracker::GroupType::Max;
    MemoryTag tag = MemoryTag::Default;
    int run = -1;
    int graphicMem = 0;
    int nativeMem = 0;
    int taggedMem = 0;
};

}  // namespace skiff
