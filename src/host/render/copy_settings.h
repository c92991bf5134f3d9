#pragma once

#include "host/scene/game_object.h"

namespace skiff::host {

/// `CopyOnto` for a behaviour that keeps all its values in a base of plain fields.
template <class Settings, class T>
void CopySettingsOnto(const T& original, GameObject& copy) {
    T* twin = copy.AddComponent<T>();
    static_cast<Settings&>(*twin) = original;
    twin->SetEnabled(original.GetEnabled());
}

}  // namespace skiff::host
