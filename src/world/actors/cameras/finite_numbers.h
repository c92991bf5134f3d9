#pragma once

#include <cmath>

#include "host/lua/binding.h"
#include "host/math/color.h"
#include "host/math/quaternion.h"

// Scripts' positions, angles, speeds, distances and times must be finite: a NaN or an infinity would poison a pose
// for good. Bind such a method as `.Method<Finite<&RGUIMoveableObject::MoveTo>>("MoveTo")`: a bad number is a Lua
// error, and the method is not called.

namespace skiff {
namespace finite_numbers {

inline void Check(float value) {
    if (!std::isfinite(value)) throw lua::Error("a position, angle, speed, distance or time must be a finite number");
}
inline void Check(Vector2 v) {
    Check(v.x), Check(v.y);
}
inline void Check(Vector3 v) {
    Check(v.x), Check(v.y), Check(v.z);
}
inline void Check(Quaternion q) {
    Check(q.x), Check(q.y), Check(q.z), Check(q.w);
}
inline void Check(const Color& c) {
    Check(c.r), Check(c.g), Check(c.b), Check(c.a);
}
template <class T>
void Check(const T&) {}

template <auto Method>
struct Checked;
template <class C, class R, class... Args, R (C::*Method)(Args...)>
struct Checked<Method> {
    static R Call(C& self, Args... args) {
        (Check(args), ...);
        return (self.*Method)(args...);
    }
};

template <class C, class R, class... Args, R (C::*Method)(Args...) const>
struct Checked<Method> {
    static R Call(const C& self, Args... args) {
        (Check(args), ...);
        return (self.*Method)(args...);
    }
};

}  // namespace finite_numbers

template <auto Method>
inline constexpr auto Finite = &finite_numbers::Checked<Method>::Call;

}  // namespace skiff
