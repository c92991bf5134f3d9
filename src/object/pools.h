#pragma once

#include "object/com_type.h"

namespace skiff {

class RGUICom;
class RGUIComBlock;
class RGUIGraphicMeshSafe;

/// Owns every component and component block. What was released last is handed out first, and nothing is freed while a
/// game runs.
class RGUIPools {
public:
    /// Discards what an earlier run left, idle or not.
    static void Initialize();
    /// Only marks the run as over: the pools keep what they hold until the next start.
    static void OnGameStop();
    static bool IsInitialized();

    /// A component with its defaults; null for a kind that has no class.
    static RGUICom* GetCom(ComType comType);
    static void ReleaseCom(ComType comType, RGUICom* com);
    static RGUIComBlock* GetComBlock();
    /// Releases the block's components too.
    static void ReleaseComBlock(RGUIComBlock* block);

    /// An empty mesh that can grow. These last from run to run.
    static RGUIGraphicMeshSafe* GetMesh();
    static void ReleaseMesh(RGUIGraphicMeshSafe* mesh);

    static int GetInUseCount(ComType comType);
};

}  // namespace skiff
