#include "host/scene/layers.h"

#include <algorithm>
#include <array>
#include <string>

namespace skiff::host {
namespace {

std::array<std::string, Layers::kCount>& GetNames() {
    static std::array<std::string, Layers::kCount> names = {"Default", "", "", "", "", "UI"};
    return names;
}

bool IsLayer(int layer) {
    return layer >= 0 && layer < Layers::kCount;
}

}  // namespace

void Layers::SetName(int layer, std::string_view name) {
    if (!IsLayer(layer)) return;
    GetNames()[layer] = name;
    if (++namesVersion == 0) namesVersion = 1;
}

std::string_view Layers::LayerToName(int layer) {
    return IsLayer(layer) ? std::string_view(GetNames()[layer]) : std::string_view();
}

int Layers::NameToLayer(std::string_view name) {
    const auto found = std::ranges::find(GetNames(), name);
    return name.empty() || found == GetNames().end() ? -1 : static_cast<int>(found - GetNames().begin());
}

}  // namespace skiff::host
