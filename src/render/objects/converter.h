/*
 * Maps render objects to their host objects through one overload per type, each checking that the
 * object is alive before it is read.
 */
#pragma once

#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"

namespace skiff {

/// The host object behind a render object; null for none, or a destroyed one.
class RObjectConverter {
public:
    static host::Texture* ConverToHost(const RTexture* texture) {
        return IsAlive(texture) ? texture->GetHostTexture() : nullptr;
    }
    static host::Texture2D* ConverToHost(const RTexture2D* texture) {
        // The cast is unchecked: it relies on an `RTexture2D` having a 2D host texture.
        return IsAlive(texture) ? static_cast<host::Texture2D*>(texture->GetHostTexture()) : nullptr;
    }
    static host::RenderTexture* ConverToHost(const RRenderTexture* texture) {
        return IsAlive(texture) ? texture->GetHostRenderTexture() : nullptr;
    }
    static host::Material* ConverToHost(const RMaterial* material) {
        return IsAlive(material) ? material->GetHostMaterial() : nullptr;
    }
    static host::Mesh* ConverToHost(const RMesh* mesh) { return IsAlive(mesh) ? mesh->GetHostMesh() : nullptr; }

    // The type held by the reference picks the overload, so a `Ref<RMaterial>` gives a
    // `host::Material*`.
    template <class T>
    static auto* ConverToHost(const Ref<T>& object) {
        return ConverToHost(object.Get());
    }
};

}  // namespace skiff
