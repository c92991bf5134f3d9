#pragma once

#include <iterator>
#include <utility>

#include "host/math/random.h"
#include "host/scene/game_object.h"

namespace skiff {

/// Gives the object's component of a type, adding one first when it has none.
class SceneObjectUtility {
public:
    template <class T>
    static T* GetOrAddComponent(host::GameObject& obj) {
        return obj.GetOrAddComponent<T>();
    }
};

using SceneObjectExtensions = SceneObjectUtility;

/// The same on a component's object. Null when the component is destroyed.
class ComponentExtensions {
public:
    template <class T>
    static T* GetOrAddComponent(host::Component& obj) {
        return obj.GetGameObject() ? obj.GetGameObject()->GetOrAddComponent<T>() : nullptr;
    }
};

namespace Vantrel {

class ComponentExtensions {
public:
    /// The client never saves a scene, so every component is as good as marked.
    template <class T>
    static T* GetOrAddComponentDontSave(host::Component& obj) {
        return skiff::ComponentExtensions::GetOrAddComponent<T>(obj);
    }
};

class ArrayExtensions {
public:
    /// Swaps each element with one drawn from the whole array, which is not quite uniform.
    template <class Array>
    static void Shuffle(Array& array) {
        const auto count = static_cast<int>(std::size(array));
        for (int i = 0; i < count; ++i)
            std::iter_swap(std::begin(array) + i, std::begin(array) + Random::Range(0, count));
    }
};

}  // namespace Vantrel

}  // namespace skiff
