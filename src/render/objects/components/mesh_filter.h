#pragma once

#include "object/com.h"

namespace skiff {

namespace host {
class MeshFilter;
}
class RGUIRenderer;
class RMesh;

/// The mesh that its node's renderer draws. The mesh lies in that renderer's batch data, so without a renderer there is
/// none. Its record has no fields.
class RGUIMeshFilter final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::MeshFilter;

    void NoneReadInPool() override;
    void ReadInPool(int /*index*/) override { NoneReadInPool(); }
    void Release() override;
    host::Component* GetComponent() const override;

    RMesh* GetSharedMesh() const;
    void SetSharedMesh(RMesh* mesh);

private:
    RGUIRenderer* GetRenderer() const;

    /// Null while host renderers are stripped.
    Ref<host::MeshFilter> meshFilter;
};

}  // namespace skiff
