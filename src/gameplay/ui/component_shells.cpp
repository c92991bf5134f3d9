/*
 * Registers the shell names with an action that adds nothing, then lets the event shells register
 * theirs.
 */
#include "gameplay/ui/component_shells.h"

#include <algorithm>

#include "assets/host_components.h"
#include "gameplay/ui/event_shells.h"
#include "object/com_kinds.h"

namespace skiff::Vantrel {

bool IsComponentShell(std::string_view name) {
    return std::ranges::find(kComponentShells, name) != std::end(kComponentShells) ||
           std::ranges::find(ComKinds::ShellNames(), name) != ComKinds::ShellNames().end();
}

void RegisterComponentShells() {
    const auto add = [](host::GameObject&, host::AssetStream&, host::AssetBundle&) {};
    for (const std::string_view name : kComponentShells) HostComponents::Register(name, add);
    for (const std::string_view name : ComKinds::ShellNames()) HostComponents::Register(name, add);
    // Comes last because names such as `UIEventBindClick` and `ListView` are also in the first
    // list, and here their empty action gives way to one that takes events.
    RegisterEventShells();
}

}  // namespace skiff::Vantrel
