#pragma once

#include "core/type_name.h"
#include "host/scene/game_object.h"

namespace skiff::Vantrel {

/// Base of a behaviour with one shared instance, on a persistent object named after its type. The instance is made on
/// first use, made again if it was destroyed, and destroyed when the application quits. Overrides of OnDestroy and
/// OnApplicationQuit call the ones here.
template <class T>
class SceneSingleton : public host::Behaviour {
public:
    static T& Instance() {
        CheckInstance();
        return *instance;
    }
    static bool InstanceExisted() { return static_cast<bool>(instance); }

    static void CheckInstance() {
        if (instance) return;
        host::GameObject* object = host::GameObject::Create(GetTypeName(typeid(T)));
        object->MakePersistent();
        instance = object->AddComponent<T>();
    }

protected:
    SceneSingleton() : Behaviour(Ticking::Yes) {}

    void OnDestroy() override { instance = nullptr; }
    void OnApplicationQuit() override {
        if (instance) instance->GetGameObject()->Destroy();
    }

private:
    static inline Ref<T> instance;
};

}  // namespace skiff::Vantrel
