#include "gameplay/ui/event_shells.h"

#include <string_view>

#include "assets/host_components.h"

namespace skiff::Vantrel {
namespace {

template <class... Ignores>
void AddShell(host::GameObject& object, host::AssetStream& /*fields*/, host::AssetBundle& /*bundle*/) {
    object.AddComponent<EventShell<Ignores...>>();
}

struct EventShellRow {
    std::string_view name;
    HostComponents::Add add;
};

using namespace ignores;

constexpr HostComponents::Add kClick = AddShell<PointerClick>;
constexpr HostComponents::Add kPress = AddShell<PointerDown, PointerUp>;
constexpr HostComponents::Add kDrags = AddShell<BeginDrag, EndDrag>;

// The binds, the pass-through pointer shells and the list views' drags; the classes derived from `ListView` keep its
// handlers. A shell without a row has no handler and lets every event pass.
constexpr EventShellRow kEventShells[] = {
    {"UIEventBindClick", kClick},
    {"UIEventBindPressDown", AddShell<PointerDown>},
    {"UIEventBindPressUp", AddShell<PointerUp>},
    {"UIEventBindTouch", kPress},
    {"ClickSound", kClick},
    {"ButtonClickScale", kPress},
    {"ButtonClickSound", kClick},
    {"EmojiTextSpace.EmojiText", AddShell<PointerClick, PointerDown, PointerUp>},
    {"PassPointerClickEvent", kClick},
    {"PassPointerDownEvent", AddShell<PointerDown>},
    {"PassPointerUpEvent", AddShell<PointerUp>},
    {"ListView", kDrags},
    {"GridView", kDrags},
    {"LinearView", kDrags},
    {"PageView", kDrags},
    {"ListViewPageScroll", kDrags},
    {"LoopScrollView", kDrags},
    {"PageViewSimpleDelegate", AddShell<EndDrag>},
};

}  // namespace

void RegisterEventShells() {
    for (const EventShellRow& row : kEventShells) HostComponents::Register(row.name, row.add);
}

}  // namespace skiff::Vantrel
