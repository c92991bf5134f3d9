#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>

#include "host/base/storage.h"
#include "host/scene/game_object.h"
#include "object/com.h"
#include "object/data/data_pool.h"

namespace skiff {

/// A type of host component, as a value.
struct HostComponentType {
    template <class T>
    static constexpr HostComponentType Of() {
        return {&typeid(T), [](host::GameObject& object) -> host::Component* {
                    if constexpr (std::is_same_v<T, host::Transform>) {
                        return object.GetTransform();
                    } else {
                        return object.GetOrAddComponent<T>();
                    }
                }};
    }

    host::Component* Find(const host::GameObject& object) const { return object.GetComponentOfType(*type); }

    const std::type_info* type = nullptr;
    host::Component* (*GetOrAdd)(host::GameObject& object) = nullptr;
};

/// All that the runtime needs to know of one kind of component: a row of the table in com_kinds.cpp.
struct ComKind {
    /// The kind's host component, which its scene objects are made with.
    template <class Host>
    constexpr ComKind Wrapping() const {
        ComKind row = *this;
        row.hostType = HostComponentType::Of<Host>();
        return row;
    }

    ComType kind = ComType::Max;
    std::size_t size = 0;
    UntypedStorage::Constructor construct = nullptr;
    /// Null for a kind without records.
    std::unique_ptr<IRGUIComDataPool> (*createDataPool)() = nullptr;
    HostComponentType hostType = {};
};

/// The row of a component class and, if it has records, their data pool.
template <class Com, class DataPool = void>
constexpr ComKind Kind(ComType kind = Com::kComType) {
    static_assert(alignof(Com) <= kCacheLineSize);
    ComKind row{kind, sizeof(Com), [](void* memory) -> Pooled* { return static_cast<RGUICom*>(::new (memory) Com()); }};
    if constexpr (!std::is_void_v<DataPool>) {
        row.createDataPool = []() -> std::unique_ptr<IRGUIComDataPool> { return std::make_unique<DataPool>(); };
    }
    return row;
}

class ComKinds {
public:
    /// Null for a kind that has no class.
    static const ComKind* Find(ComType kind);
    /// Gives a kind another class, which is how tests watch a node from the inside. Only before the kind's first use.
    static void Replace(const ComKind& row);
};

}  // namespace skiff
