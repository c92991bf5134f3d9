/*
 * Asks the host for the number of each named layer and notes which version of the host's names the
 * numbers belong to.
 */
#include "object/engine_layers.h"

#include "host/base/enum_names.h"

namespace skiff {
namespace {

SKIFF_ENUM(Layer, int, Walkable, Clickable, Water, Invisible, UIEffect1, UIScene, UI, UI3D, Count);

}  // namespace

void RGameLayers::LookUpAll() {
    // Only the counts are compared, so reordering one enum means reordering the other.
    static_assert(ToUnderlying(Layer::Count) == static_cast<int>(Kind::Count));
    for (int i = 0; i < ToUnderlying(Layer::Count); ++i)
        kept.numbers[static_cast<size_t>(i)] = host::Layers::NameToLayer(EnumName(static_cast<Layer>(i)));
    kept.namesVersion = host::Layers::GetNamesVersion();
}

}  // namespace skiff
