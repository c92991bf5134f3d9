#include "gameplay/ui/component_shells.h"

#include <algorithm>

#include "assets/host_components.h"

namespace skiff::Vantrel {

bool IsComponentShell(std::string_view name) {
    return std::ranges::find(kComponentShells, name) != std::end(kComponentShells);
}

void RegisterComponentShells() {
    for (const std::string_view name : kComponentShells)
        HostComponents::Register(name, [](host::GameObject&, host::AssetStream&, host::AssetBundle&) {});
}

}  // namespace skiff::Vantrel
