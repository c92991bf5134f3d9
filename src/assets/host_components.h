#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "host/bundle/field_archive.h"
#include "host/scene/game_object.h"

namespace skiff {

/// The host components that the objects of host templates (`*.object.json`) carry, found by the name that the packer
/// stores with each. A layer registers its types once, before its templates load, usually from its `Initialize`:
///
///     HostComponents::Register<PlantsRenderer>("PlantsRenderer");
///
/// and gives the packer the same row in `tools/pack/assets/host_templates.cpp`:
///
///     {"PlantsRenderer", WriteComponent<PlantsRenderer>},
///
/// A type is made by `GameObject::AddComponent<T>()`, on an object that is still inactive. If it lists its stored
/// members with `SKIFF_FIELDS`, the packer writes them from the component's JSON object and the reader takes them back
/// through that same list, assets of the template's bundle included; a type without the list has no stored fields.
/// To be copied when a template is instantiated, a type overrides `Component::CopyOnto`.
///
/// A name that nothing has registered is logged and passed over, with its bytes, so that a template still loads where
/// the layer that owns the type has not started.
class HostComponents {
public:
    using Add = void (*)(host::GameObject& object, host::AssetStream& fields, host::AssetBundle& bundle);

    template <class T>
    static void Register(std::string_view name) {
        Register(name, [](host::GameObject& object, host::AssetStream& fields, host::AssetBundle& bundle) {
            T* component = object.AddComponent<T>();
            if constexpr (requires(host::FieldArchive & archive) { component->Describe(archive); }) {
                host::ReadFields(fields, bundle, [&](host::FieldArchive& archive) { component->Describe(archive); });
            }
        });
    }
    /// A second registration of a name replaces the first; a null `add` takes the name out.
    static void Register(std::string_view name, Add add);
    /// Null for a name that nothing registered.
    static Add Find(std::string_view name);
};

}  // namespace skiff
