#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "host/scene/game_object.h"
#include "render/objects/shims/mesh_renderer_shim.h"
#include "render/objects/shims/transform.h"

namespace skiff {

struct HostComponentType;

/// A light stand-in for a scene object, for the many nodes of a loaded scene. It either wraps a host object and passes
/// everything on, or has none and keeps the state itself; its users need not know which. It owns its transform and its
/// renderer, and a host object that it made.
class RGameObject {
public:
    /// Wraps an object that stays somebody else's.
    explicit RGameObject(host::GameObject* hostObject);
    /// Has a host object, with these components, if asked to or if `REngineCore::isReserveHostGo` is set.
    explicit RGameObject(std::string_view name = "GameObject", bool isUseHostGo = false,
                         std::span<const HostComponentType> types = {});
    RGameObject(const RGameObject&) = delete;
    RGameObject& operator=(const RGameObject&) = delete;
    ~RGameObject() { Destroy(this); }

    /// Null if the host has no active object at that path.
    static std::unique_ptr<RGameObject> Find(std::string_view path);
    /// Ends a shim's life ahead of its destructor. Null, and a second call, are ignored.
    static void Destroy(RGameObject* shim);

    host::GameObject* GetHostGameObject() const { return go.Get(); }
    RTransform& GetTransform() { return transform; }
    RMeshRenderer* GetMeshRenderer() { return meshRenderer ? &*meshRenderer : nullptr; }
    /// Inline, as a pass over a scene's renderers asks for it several times a shim.
    RMeshRenderer& GetOrCreateMeshRenderer() { return meshRenderer ? *meshRenderer : CreateMeshRenderer(); }
    RMeshFilter& GetOrCreateMeshFilter() { return GetOrCreateMeshRenderer().GetMeshFilter(); }

    const std::string& GetName() const { return go ? go->GetName() : m_name; }
    const std::string& GetTag() const { return go ? go->GetTag() : m_tag; }
    int GetLayer() const { return go ? go->GetLayer() : m_layer; }
    void SetName(std::string_view value);
    // Inline, as a scene's nodes are given theirs by thousands; a pooled shim mostly comes back to the tag it had.
    void SetTag(std::string_view value) {
        if (go || !IsSameText(m_tag, value)) AssignTag(value);
    }
    /// Whether two texts are equal. Tags are short: one of 8 to 16 bytes is compared as its first and last 8 bytes,
    /// which cover it, without a call.
    static bool IsSameText(std::string_view a, std::string_view b) {
        const std::size_t size = a.size();
        if (size != b.size()) return false;
        if (size < 8 || size > 16) return a == b;
        const auto word = [](const char* at) {
            uint64_t value;
            std::memcpy(&value, at, sizeof(value));
            return value;
        };
        return word(a.data()) == word(b.data()) && word(a.data() + size - 8) == word(b.data() + size - 8);
    }
    void SetLayer(int value) {
        if (go) return go->SetLayer(value);
        m_layer = value;
    }

    // Without a host object these do nothing.
    void SetActive(bool value) {
        if (go) go->SetActive(value);
    }
    template <class T>
    T* GetComponent() const {
        return go ? go->GetComponent<T>() : nullptr;
    }
    template <class T>
    T* GetOrAddComponent() {
        return go ? go->GetOrAddComponent<T>() : nullptr;
    }

private:
    [[gnu::cold]] RMeshRenderer& CreateMeshRenderer();
    void AssignTag(std::string_view value);

    // The order is that of a scene's renderer nodes, which hold a shim each, and whose passes over thousands of them
    // find each node out of the cache: the name and the tag, which only the node's making reads, come first; the
    // renderer's busy end, its presence flag and the host object follow in one cache line that every pass reads; then
    // the layer, beside the transform's own host object, which the draw list reads with it. The renderer lies inside
    // the shim, so that a pass over many shims reads one object each.
    std::string m_name = "GameObject";
    std::string m_tag = "Untagged";
    std::optional<RMeshRenderer> meshRenderer;
    Ref<host::GameObject> go;
    int m_layer = 0;
    /// The host object came from outside, and is not the shim's to destroy.
    bool isUnsafeHostObj = false;
    bool isDestroyed = false;
    // The transform looks at the host object and the renderer while it is made and while it goes.
    RTransform transform{*this};
};

}  // namespace skiff
