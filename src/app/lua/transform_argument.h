#pragma once

#include "host/lua/stack.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {

/// A parameter for which a script may pass a host transform, a rect transform or nil. Only bindings include this.
struct TransformArgument {
    host::Transform* transform = nullptr;
    bool isRectTransform = false;
};

template <>
struct lua::Stack<TransformArgument> {
    static constexpr Expect kExpect{Expect::Any, nullptr, Expect::Nullable};
    static TransformArgument Read(lua_State* L, int index) {
        const auto* rect = TryRead<RGUIRectTransform>(L, index);
        return rect ? TransformArgument{rect->GetTransform(), true}
                    : TransformArgument{lua::Read<host::Transform*>(L, index)};
    }
};

}  // namespace skiff
