/*
 * Exposes the math types to Lua. The class templates build on each other: `ValueClass` gives
 * equality, text and copying, `LinearClass` adds arithmetic, and `VectorClass` adds lengths and
 * distances. Each returns its binding, so the `Bind` functions chain on what is particular to one
 * type. `BindMath` runs them all.
 */
#include "host/lua/binding.h"
#include "host/math/color.h"
#include "host/math/geometry.h"
#include "host/math/rect.h"

namespace skiff {
namespace {

// T needs `==` and an overload of `ToText`; without either, the instantiation fails to compile.
template <class T>
lua::Class<T> ValueClass(lua::State& state, std::string_view path) {
    lua::Class<T> binding(state, path);
    // Scripts get the type's own `==`, which for colours allows for rounding, not the exact
    // `Equals`. `Clone` returns `self` by value, giving a script a copy to change apart from the
    // first.
    binding.Function("__eq", [](T a, T b) { return a == b; })
        .Method("__tostring", [](T& self) { return ToText(self); })
        .Method("Clone", [](T& self) { return self; });
    return binding;
}

/// What vectors and colours have in common.
template <class T>
lua::Class<T> LinearClass(lua::State& state, std::string_view path) {
    // `__mul` is registered three times, so that a number may stand on either side and two values
    // multiply component by component. For a colour, scaling takes alpha along: opaque white times
    // 0.5 has alpha 0.5.
    return ValueClass<T>(state, path)
        .Function("__add", [](T a, T b) { return a + b; })
        .Function("__sub", [](T a, T b) { return a - b; })
        .Function("__mul", [](T a, float s) { return a * s; })
        .Function("__mul", [](float s, T a) { return a * s; })
        .Function("__mul", [](T a, T b) { return a * b; })
        .Function("__div", [](T a, float s) { return a / s; })
        .Function("Lerp", [](T from, T to, float t) { return Lerp(from, to, t); });
}

// Only x and y are bound here because `Vector2` has no more; `BindVectors` adds z and w where they
// exist. `.template` is needed since the binding's type depends on V.
template <class V>
lua::Class<V> VectorClass(lua::State& state, std::string_view path) {
    return LinearClass<V>(state, path)
        .template Field<&V::x>("x")
        .template Field<&V::y>("y")
        .template StaticProperty<&V::Zero>("zero")
        .template StaticProperty<&V::One>("one")
        .template Property<&Magnitude<V>>("magnitude")
        .template Property<&SqrMagnitude<V>>("sqrMagnitude")
        .template Property<&Normalized<V>>("normalized")
        .Function("__unm", [](V v) { return -v; })
        .Function("Dot", [](V a, V b) { return Dot(a, b); })
        .Function("Distance", [](V a, V b) { return Distance(a, b); })
        .Function("Angle", [](V a, V b) { return Angle(a, b); })
        .Function("Min", [](V a, V b) { return Min(a, b); })
        .Function("Max", [](V a, V b) { return Max(a, b); })
        .Function("ClampMagnitude", [](V v, float length) { return ClampMagnitude(v, length); })
        .Function("MoveTowards", [](V from, V to, float step) { return MoveTowards(from, to, step); });
}

void BindVectors(lua::State& state) {
    VectorClass<Vector2>(state, "Vector2").Constructor<float, float>().Defaults(0, 0);
    // `&Cross` must name a single function here. lanes.h overloads `Cross`, so including it in
    // this file would make the name ambiguous.
    VectorClass<Vector3>(state, "Vector3")
        .Constructor<float, float, float>()
        .Defaults(0, 0, 0)
        .Field<&Vector3::z>("z")
        .StaticProperty<&Vector3::Right>("right")
        .StaticProperty<&Vector3::Up>("up")
        .StaticProperty<&Vector3::Forward>("forward")
        .Function<&Cross>("Cross");
    VectorClass<Vector4>(state, "Vector4")
        .Constructor<float, float, float, float>()
        .Defaults(0, 0, 0, 0)
        .Field<&Vector4::z>("z")
        .Field<&Vector4::w>("w");
}

void BindQuaternion(lua::State& state) {
    // Built on `ValueClass`, not `LinearClass`, so adding, scaling and `Lerp` are not bound for
    // rotations. `__mul` either combines two rotations or turns a vector. The defaults of the
    // constructor give the identity, with w = 1, and those after `LookRotation` supply its up
    // direction. `Slerp` clamps its share first, so 1.5 acts as 1.
    ValueClass<Quaternion>(state, "Quaternion")
        .Constructor<float, float, float, float>()
        .Defaults(0, 0, 0, 1)
        .Field<&Quaternion::x>("x")
        .Field<&Quaternion::y>("y")
        .Field<&Quaternion::z>("z")
        .Field<&Quaternion::w>("w")
        .StaticProperty<&Quaternion::Identity>("identity")
        .Property<&Quaternion::GetEulerAngles>("eulerAngles")
        .Property<&Quaternion::Normalized>("normalized")
        .Method<&Quaternion::Inverse>("Inverse")
        .Function("__mul", [](Quaternion a, Quaternion b) { return a * b; })
        .Function("__mul", [](Quaternion q, Vector3 v) { return q * v; })
        .Function("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
        .Function("Euler", [](Vector3 angles) { return Quaternion::Euler(angles); })
        .Function<&Quaternion::AngleAxis>("AngleAxis")
        .Function<&Quaternion::LookRotation>("LookRotation")
        .Defaults(Vector3::Up())
        .Function<&Quaternion::FromToRotation>("FromToRotation")
        .Function("Slerp",
                  [](Quaternion from, Quaternion to, float t) { return Quaternion::Slerp(from, to, Clamp01(t)); })
        .Function<&Quaternion::Angle>("Angle");
}

void BindColor(lua::State& state) {
    // The defaults give opaque black, whereas a default `Color` in C++ is transparent. Sums and
    // products are not clamped, so white plus white has components of 2.
    LinearClass<Color>(state, "Color")
        .Constructor<float, float, float, float>()
        .Defaults(0, 0, 0, 1)
        .Field<&Color::r>("r")
        .Field<&Color::g>("g")
        .Field<&Color::b>("b")
        .Field<&Color::a>("a")
        .StaticProperty<&Color::White>("white")
        .StaticProperty<&Color::Black>("black")
        .StaticProperty<&Color::Clear>("clear")
        .Function<&Color::Parse>("Parse");
}

void BindShapes(lua::State& state) {
    // Unlike the vectors and colours, a rectangle is bound without default arguments. The edges,
    // size and centre come from getters, while x, y, width and height are the fields themselves.
    ValueClass<Rect>(state, "OrvelEngine.Rect")
        .Constructor<float, float, float, float>()
        .Field<&Rect::x>("x")
        .Field<&Rect::y>("y")
        .Field<&Rect::width>("width")
        .Field<&Rect::height>("height")
        .Property<&Rect::GetXMin>("xMin")
        .Property<&Rect::GetYMin>("yMin")
        .Property<&Rect::GetXMax>("xMax")
        .Property<&Rect::GetYMax>("yMax")
        .Property<&Rect::GetMin>("min")
        .Property<&Rect::GetMax>("max")
        .Property<&Rect::GetSize>("size")
        .Property<&Rect::GetCenter>("center")
        .Method<&Rect::Contains>("Contains")
        .Method<&Rect::Overlaps>("Overlaps");
    // Made straight from `lua::Class`, so it gets none of what `ValueClass` binds. `New` takes the
    // full size but `extents` is half of it: a size of (2, 2, 2) gives extents of (1, 1, 1).
    lua::Class<Bounds>(state, "OrvelEngine.Bounds")
        .Function<&Bounds::FromCenterSize>("New")
        .Field<&Bounds::center>("center")
        .Field<&Bounds::extents>("extents")
        .Property<&Bounds::GetMin>("min")
        .Property<&Bounds::GetMax>("max")
        .Property<&Bounds::GetSize>("size")
        .Method<&Bounds::Contains>("Contains")
        .Method<&Bounds::Intersects>("Intersects");
    // Both fields are read-only, which keeps a script from breaking the unit length that `New`
    // sets up.
    lua::Class<Ray>(state, "OrvelEngine.Ray")
        .Function("New",
                  [](Vector3 origin, Vector3 direction) {
                      // `GetPoint` takes a distance, which holds only for a direction of length 1:
                      // with (0, 0, 2), a distance of 3 would land 6 away.
                      return Ray{origin, Normalized(direction)};
                  })
        .ReadOnlyField<&Ray::origin>("origin")
        .ReadOnlyField<&Ray::direction>("direction")
        .Method<&Ray::GetPoint>("GetPoint");
}

}  // namespace

// Everything above has internal linkage, so the binder of a new type takes effect only once it is
// called from here.
void BindMath(lua::State& state) {
    BindVectors(state);
    BindQuaternion(state);
    BindColor(state);
    BindShapes(state);
}

}  // namespace skiff
