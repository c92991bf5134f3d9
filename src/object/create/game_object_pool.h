#pragma once

#include "object/node.h"

namespace skiff {

/// Keeps the scene objects of released nodes for their next use, by the host components that they carry.
///
/// Returned objects enter a few each frame, deepest first, and only once they have no children. How many it keeps, and
/// how fast it works, depend on the device's memory.
class RGUIGameObjectPool {
public:
    /// Gives each group a root of its own, whose name shows its counts.
    static inline bool isUseDebugGroup = false;

    static void Initialize();
    static void OnGameStop();
    /// Makes objects in advance, takes returned ones in, and trims.
    static void Update();
    /// Marks the layers under "GameRoot" as logic roots. One that is missing is passed over.
    static void OnCreateGameRootNodes();

    /// Null if there is none. The object is active, on the default layer, and under an inactive root.
    static host::GameObject* TryGetGoInPool(int componentGroupId);
    static void AddGoBackPoolNode(RGUINode* node);
    static void AddGoBackPoolGo(host::GameObject* object, int componentGroupId, bool isDestroyObj, int depth);

    /// Inactive, and kept across scene loads.
    static host::Transform* GetRootTransform();
    static host::Transform* GetOrCreateGroupRoot(int componentGroupId);
    static int GetInPoolGoCount();
    static int GetWaitBackPoolGoCount();

    // Tracked in debug mode only.
    static bool IsDebugInPool(host::GameObject* object);
    static bool IsDebugInWaitBackPool(host::GameObject* object);
};

}  // namespace skiff
