#pragma once

#include "host/bundle/field_archive.h"
#include "host/scene/game_object.h"

namespace skiff::host {

/// `CopyOnto` for a component whose copy starts with the fields that its `SKIFF_FIELDS` lists: adds one to `copy`
/// with those fields, for the caller to finish.
template <class T>
T& AddStoredCopy(const T& original, GameObject& copy) {
    T& twin = *copy.AddComponent<T>();
    CopyStoredFields(original, twin);
    return twin;
}

/// `CopyOnto` for a behaviour that keeps all its values in a base of plain fields.
template <class Settings, class T>
void CopySettingsOnto(const T& original, GameObject& copy) {
    T* twin = copy.AddComponent<T>();
    static_cast<Settings&>(*twin) = original;
    twin->SetEnabled(original.GetEnabled());
}

}  // namespace skiff::host
