#pragma once

#include "ui/canvas/graphic_mesh.h"

namespace skiff {

/// Owns the meshes of all graphics. They come in size classes, and graphics with equal content share one, which
/// lingers for a while after its last user. A mesh object is never freed, so a stale pointer finds a changed `meshID`.
class RGUIGraphicMeshPool {
public:
    static inline bool isUseSharedMesh = true;

    struct Statistics {
        /// An estimate in bytes, of all meshes made in this run.
        float totalMeshMemory = 0;
        int totalIdentifierCount = 0;
        int totalPoolGraphicMeshCount = 0;
        int totalUsingGraphicMeshCount = 0;
        int totalSharedGraphicMeshCount = 0;
        int totalUseSharedSuccCount = 0;
    };

    static void Initialize();
    /// Frees a few of the shared meshes that nobody has wanted for long.
    static void Update();
    static void OnGameStop();

    /// An empty mesh with room for at least `vertCount` vertices.
    static RGUIGraphicMesh* CreateGraphicMesh(int vertCount);
    /// Gives back a mesh, or one use of a shared one. Null is ignored.
    static void ReleaseMesh(RGUIGraphicMesh* mesh);

    /// Empty. Give it back, or hand it to `CreateSharedMesh`.
    static RGUIGraphicMeshIdentifier* AllocateMeshIdentifier();
    static void ReleaseMeshIdentifier(RGUIGraphicMeshIdentifier* identifier);
    /// Counts one more user. Null if no mesh has this content.
    static RGUIGraphicMesh* TryGetSharedMesh(const RGUIGraphicMeshIdentifier& identifier);
    /// An empty mesh with one user, who must fill it. It keeps the identifier.
    static RGUIGraphicMesh* CreateSharedMesh(RGUIGraphicMeshIdentifier* identifier, int vertCount);
    /// Counts a graphic that found its mesh ready made.
    static void OnDebugUseSharedSucc();

    static const Statistics& GetStatistics();

private:
    static void InternalReleaseGraphicMesh(RGUIGraphicMesh& mesh);
};

}  // namespace skiff
