#pragma once

#include "object/data/data_pool.h"

namespace skiff {

namespace host {
class MeshFilter;
}
class RGUIRenderer;
class RMesh;

/// A mesh filter's record holds nothing but its length, so a record with fields is reported as damage, at the end of
/// its length field.
struct MeshFilterItem {
    static constexpr std::string_view kPoolName = "RGUIMeshFilterComDataPool";
    static constexpr bool kIsReportedAtReadEnd = true;
    template <class Fields>
    void Describe(Fields&) {}
};
using RGUIMeshFilterComDataPool = ComDataPool<MeshFilterItem>;

/// The mesh that its node's renderer draws. The mesh lies in that renderer's batch data, so without a renderer there is
/// none.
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
