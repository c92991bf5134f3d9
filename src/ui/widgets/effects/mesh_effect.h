#pragma once

#include "object/data/data_pool.h"

namespace skiff {

/// Base of the components that rework the finished mesh of their node's graphic. Graphics whose effects come from the
/// same record share a mesh, until an effect is changed.
///
/// Overrides of `ReadInPool` and `Release` must call the ones here.
class RGUIMeshEffect : public RGUICom {
public:
    void ReadInPool(int index) override { poolIndex = index; }
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void Release() override;
    bool TryGenerateModifyMeshIdentifier(RGUIGraphicMeshIdentifier& meshIdentifier) override;

protected:
    /// Stores a setting, and has the mesh made anew.
    template <class T>
    void Change(T& setting, T value) {
        setting = value;
        poolIndex = kNoRecord;
        SetGraphicDirty();
    }

private:
    static constexpr int kNoRecord = -1;

    void SetGraphicDirty() const;

    /// The record that the settings are equal to.
    int poolIndex = kNoRecord;
    /// Stays set while only the node is off, since the graphic keeps its mesh then.
    bool isSwitchedOn = false;
};

}  // namespace skiff
