#pragma once

#include <string>

#include "object/data/data_pool.h"

namespace skiff {

/// Where a list's cells come from: a node of the list's own template, or else another template, by name.
struct CellTemplateItem {
    int cellAbNameStrId = -1;
    int cellAssetNameStrId = -1;
    int cellLinkId = -1;
};

/// A list's hold on its cell template.
class CellTemplate {
public:
    /// For the link step. A named template that is not loaded yet leaves `prefab` empty.
    void Link(const RGUICom& list, const CellTemplateItem& item);
    /// Asks again for a named template that was not there; a linked one is never loaded by name. True once there is
    /// one.
    bool TryLoad();
    /// Gives back the use that loading took, whatever `prefab` has been set to since.
    void Release();

    int GetLinkId() const { return cellLinkId; }
    const std::string& GetAbName() const { return cellAbName; }
    const std::string& GetAssetName() const { return cellAssetName; }

    Ref<host::GameObject> prefab;

private:
    std::string cellAbName;
    std::string cellAssetName;
    int cellLinkId = -1;
    bool isReferenceTaken = false;
};

}  // namespace skiff
