#pragma once

#include <string>

#include "host/bundle/asset_type.h"
#include "host/scene/object.h"

namespace skiff::host {

/// The assets that ship with the client, loaded by a path without extension, in any case: "Shaders/BootUI". Every load
/// of a name gives the same object while that lives.
class Resources {
public:
    /// The packer's "builtin" folder. What was loaded from another stays with those who hold it.
    static void SetFolder(std::string_view builtinFolder);

    /// Null if there is no such resource of that type. A null type stands for any.
    static Ref<Object> Load(std::string_view name, const AssetType* type = nullptr);
    template <class T>
    static Ref<T> Load(std::string_view name) {
        return RefCast<T>(Load(name, &T::kAssetType));
    }

    /// Destroys one resource; the next load of its name reads it again.
    static void Unload(Object* asset);
};

}  // namespace skiff::host
