#pragma once

namespace skiff {

class MemStream;
class RMesh;

/// The levels of detail of every model, by table index. A level is loaded through the mesh pool when it is first asked
/// for, and given back once nobody has asked for a while. Before the table is read, and after a stop, it has nothing.
class RMeshLodDatas {
public:
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// Loads and releases a few meshes, going on where the last call stopped.
    static void Update();
    static void OnGameStop();

    static bool IsExistMesh(int index);
    /// Null until the mesh is loaded; asking starts the load, and keeps the mesh from being released.
    static RMesh* GetMesh(int index);
    /// Files a mesh that was read for somebody else, so that the table need not load it again.
    static void SetMesh(int index, RMesh* mesh);
    /// Forgets a mesh that is being destroyed.
    static void RemoveMesh(int index, const RMesh& mesh);

    /// How many meshes the table holds a reference on.
    static int GetLodMeshCount();
};

}  // namespace skiff
