#pragma once

#include <cstdint>
#include <string_view>

namespace skiff::host {

/// The names of the layers that scene objects are on. 0 is "Default" and 5 is "UI"; the game names the others.
class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kUI = 5;

    static void SetName(int layer, std::string_view name);
    /// Moves whenever a layer is named, so that whoever keeps a lookup knows when to make it again; never 0.
    static uint32_t GetNamesVersion() { return namesVersion; }
    /// Empty for a layer without a name, or out of range.
    static std::string_view LayerToName(int layer);
    /// -1 for an unknown name.
    static int NameToLayer(std::string_view name);

    static constexpr bool IsInMask(int layer, int32_t mask) { return (mask >> (layer & (kCount - 1)) & 1) != 0; }

private:
    static inline uint32_t namesVersion = 1;
};

}  // namespace skiff::host
