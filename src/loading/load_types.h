#pragma once

#include "host/base/enum_names.h"

// The vocabulary of loading, for headers that need no more of it than this.
namespace skiff {

/// Higher is served first. Above `High`, pools serve a request at once instead of within their frame budget.
SKIFF_ENUM(LoadPriority, int, StealLow, Steal, AttachEffect, SceneLow, Low, SceneActorLow, SceneActorNormal, Normal,
           ActorAnimationClip, SceneActorHigh, UISprite, UIRawImage, High, RenderSync, UIRenderSync, Sync, LogicSync,
           WxSync, MaxPriorityCount);
constexpr int kLoadPriorityCount = static_cast<int>(LoadPriority::MaxPriorityCount);

/// `ErrorFile`: the file is not what the manifest lists, or could not be stored. `BadError`: the transfer failed.
/// `ExceptionFile`: the file arrived but holds no usable bundle. `Cancel`: every requester withdrew.
SKIFF_ENUM(LoadResult, int, Succ, NotExists, ErrorFile, BadError, ExceptionFile, Cancel);

/// Who asked for a download. It is cancelled once all who asked have withdrawn.
SKIFF_FLAGS(LoadRequester, int, Unknown = 1, SpritePool = 2, SpriteAtlasPool = 4, TexturePool = 8, MaterialPool = 16,
            MeshPool = 32, AvatarPool = 64, AnimationPool = 128, SkeletonPool = 256, PrefabPool = 512, Scene = 1024,
            Steal = 2048, SceneMeshLoader = 4096, SceneMeshHighLoader = 8192, Dependence = 16384,
            SceneMeshPools = 32768, AssetCheckProfile = 65536, GPUSkinAttachPoint = 131072,
            GPUSkinAnimClipPool = 262144, LoadPackages = 524288, RGUISpriteAtlasPool = 1048576,
            RGUIAnimationPool = 2097152);

/// Priorities that share a limit on running downloads.
SKIFF_ENUM(LimitCountGroup, int, Steal, Low, Middle, High, Sync, Max);

/// How long a requester keeps downloaded bytes. `Temp` lets the download borrow a pooled buffer.
SKIFF_ENUM(AllocatorType, int, Persistent, Temp);

SKIFF_ENUM(MemoryCapacity, int, Lowest, Low, Normal, Big);
SKIFF_ENUM(MemoryState, int, Safe, Warm, Dangerous, Crash);
SKIFF_ENUM(AssetUnloadPolicy, int, Normal, UnloadInMemWarm, UnloadInMemDangerous, NotUnload);
SKIFF_ENUM(GoDestroyPolicy, int, Normal, DestroyInMemWarm, DestroyInMemDangerous, NotDestroy);

SKIFF_ENUM(AliasAtlasType, int, None, MainUI, MainUITask);

/// Marks a requester's own record, which a download hands back with its result and never looks at.
class ILoadItem {
protected:
    ~ILoadItem() = default;
};

}  // namespace skiff
