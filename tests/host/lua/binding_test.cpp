/*
 * Exercises the binding of C++ classes, values, enums, callbacks and events to Lua, from both
 * sides of the border. The fixture registers a few small types on a fresh state; tests push
 * objects as globals, run script text against them and then look at the C++ side. Static instance
 * counts show when scripts have let go of what they held. Much of it concerns lifetime: an object
 * has one identity in Lua, a destroyed or forgotten object is no longer reachable through old
 * values, and handles may outlive the state.
 */
#include "host/lua/binding.h"

#include <gmock/gmock.h>

#include "support/allocations.h"
#include "support/script.h"

namespace skiff {
namespace {

using test::EvalLua;
using test::RunLua;
using testing::HasSubstr;

// Plain follows Dark and so is 0, which gives the tests a negative value, zero and a large one.
SKIFF_ENUM(Shade, int, Dark = -1, Plain, Bright = 20000);

struct Point {
    float x = 0;
    float y = 0;
};

// Not registered with any state here, yet a shared_ptr to it can still be pushed and held by a
// script.
struct Tagged {
    virtual ~Tagged() = default;
    int tag = 7;
};

// Tests compare the living count with absolute numbers, so a Shape leaked by one test would upset
// later ones in the same process.
class Shape : public RefCounted {
public:
    Shape() { ++living; }
    ~Shape() override { --living; }
    const std::string& GetName() const { return name; }
    void SetName(std::string_view value) { name = value; }
    const std::string& GetNote() const { return note; }
    // A script's nil arrives as an empty optional and is stored as "none", which tells it apart
    // from an empty string.
    void SetNote(std::optional<std::string_view> value) { note = value ? *value : "none"; }

    static inline int living = 0;
    std::string name;
    std::string note;
    Point centre;
    Event<int> resized;
    std::function<int(int)> hook;
};

// The second base moves `Shape` away from the start of the object.
class Circle : public Tagged, public Shape {
public:
    // A script gets the bool and the two reference parameters as three results. With radius 2 and
    // scale 5 they are true, 10 and a copy of the centre.
    bool TryMeasure(int scale, float& length, Point& where) const {
        length = radius * scale;
        where = centre;
        return true;
    }
    float radius = 1;
};

// Stays unregistered, so that a pushed instance has to show up as Circle, its nearest registered
// base.
class UnboundCircle : public Circle {};

/// A value that owns memory, and whose copies are counted.
struct Label {
    Label() { ++living; }
    // Declaring a copy constructor suppresses the implicit move, so moving a Label runs this too
    // and the count stays in balance with the destructor.
    Label(const Label& other) : text(other.text) { ++living; }
    ~Label() { --living; }
    static inline int living = 0;
    // Forty characters do not fit the in-place buffer of the common standard libraries, so the
    // text sits on the heap.
    std::string text = std::string(40, 'x');
};

// Wants 32-byte alignment, more than Lua promises for userdata memory, so the binding has to find
// an aligned place for the value itself.
struct alignas(32) Wide {
    float lanes[8] = {};
};

// Goes through EndUse and BeginUse at one address, which lets a test tell the object's successive
// uses apart.
struct Cell : Pooled {
    int number = 0;
};

// Left out of the fixture, so that a test can register it lazily and count how often its loader
// runs.
struct Sticker : Shape {};

class LuaBinding : public testing::Test {
protected:
    LuaBinding() {
        // The derived class comes first on purpose.
        lua::Class<Circle, Shape>(*state, "Geo.Circle")
            .Constructor<>()
            .Field<&Circle::radius>("radius")
            .Method<&Circle::TryMeasure>("TryMeasure");
        lua::Class<Shape>(*state, "Geo.Shape")
            .Property<&Shape::GetName, &Shape::SetName>("name")
            .Property<&Shape::GetNote, &Shape::SetNote>("note")
            .Field<&Shape::centre>("centre")
            .Field<&Shape::hook>("hook")
            .Event<&Shape::resized>("resized")
            .AddListener<&Shape::resized>("AddListener")
            .RemoveListener<&Shape::resized>("RemoveListener")
            .Method<&Shape::Destroy>("Destroy")
            .StaticField<&Shape::living>("living");
        // New is an ordinary function that returns a Point by value, so a script owns its own
        // copy. As y is not bound as a field, scripts can set it only through New.
        lua::Class<Point>(*state, "Point")
            .Function("New",
                      [](float x, float y) {
                          return Point{x, y};
                      })
            .Field<&Point::x>("x");
        lua::Class<Cell>(*state, "Cell").Field<&Cell::number>("number");
    }

    // Setting the global pops the pushed value, so the stack is left balanced, as the checks for a
    // top of 0 require.
    template <class T>
    void Set(const char* name, const T& value) {
        lua::Push(state->Raw(), value);
        lua_setglobal(state->Raw(), name);
    }
    // Gives an empty string when the code runs through and the error message when it fails, so
    // tests compare with "" for success.
    std::string Run(std::string_view code) { return RunLua(*state, code); }
    std::string Eval(std::string_view expression) { return EvalLua(*state, expression); }

    // Declared before the state and therefore destroyed after it, so that the error hook still has
    // a live vector while the state closes.
    std::vector<lua::Failure> reported;
    // The rename hook makes a member registered as "Secret" appear to scripts as "x1", while other
    // names pass through unchanged.
    std::unique_ptr<lua::State> state = std::make_unique<lua::State>(
        lua::State::Hooks{.rename = [](std::string_view name) { return std::string(name == "Secret" ? "x1" : name); },
                          .onError = [this](const lua::Failure& failure) { reported.push_back(failure); }});
};

TEST_F(LuaBinding, AnObjectIsOneValueOfItsNearestBoundClass) {
    const auto circle = MakeRef<UnboundCircle>();
    // One object is pushed through two pointer types whose addresses differ, because Tagged lies
    // before Shape in a Circle. Both pushes must still produce the same Lua value.
    Set<Shape*>("a", &*circle);
    Set<Ref<Circle>>("b", circle);
    // Reading a.centre yields a copy, so writing 9 to its x leaves the real centre at 3, which
    // TryMeasure then reports. Shout is added to the base table after the object was pushed and
    // must still be found through the derived class.
    EXPECT_EQ(Run(R"(
        assert(rawequal(a, b) and typeof(a) == typeof(Geo.Circle) and typeof(a) ~= typeof(Geo.Shape))
        a.name, a.radius, a.centre = "wheel", 2, Point.New(3, 4)
        a.centre.x = 9  -- a copy
        local ok, length, where = a:TryMeasure(5)
        assert(ok == true and length == 10 and where.x == 3 and a.missing == nil)
        a.note = nil
        assert(a.note == "none")
        a.note = 12
        assert(a.note == "12")
        function Geo.Shape:Shout() return self.name .. "!" end
        assert(a:Shout() == "wheel!" and Geo.Circle.living == 1)
    )"),
              "");
    EXPECT_EQ(circle->name, "wheel");
}

TEST_F(LuaBinding, MisuseIsALuaError) {
    // The event is fetched while its owner is still alive, so that using it later meets an owner
    // destroyed in between.
    ASSERT_EQ(Run("c = Geo.Circle.New(); dead = Geo.Circle.New(); event = dead.resized; dead:Destroy()"), "");
    lua::Library(*state, "Lib")
        .Function("Throw", [] { throw std::out_of_range("too far"); })
        .Function("Take", [](Shape*) {})
        .Function("Sum", [](std::span<const int>) {})
        .Function("Secret", [](int) {})
        .Qualified("Shelf")
        .Function("Late", [](int) {});
    // Argument numbers count self: c:TryMeasure() passes the circle as the first argument and
    // lacks the second, the scale. A bad property value is reported by member name instead of by
    // number.
    const std::pair<const char*, const char*> cases[] = {
        {"c:TryMeasure()", "test:1: bad argument #2 to 'Geo.Circle.TryMeasure' (number expected, got no value)"},
        {"c.TryMeasure(Point.New(1, 2), 1)", "Geo.Circle expected, got Point"},
        {"c.TryMeasure(io.stdout, 1)", "Geo.Circle expected, got userdata"},
        {"c.TryMeasure(newproxy(), 1)", "Geo.Circle expected, got userdata"},
        {"c.radius = {}", "bad value for 'Geo.Circle.radius' (number expected, got table)"},
        {"c.note = true", "bad value for 'Geo.Shape.note' (string expected, got boolean)"},
        {"dead.note = 'x'", "attempt to index note on a nil value"},
        {"c.nothing = 1", "Geo.Circle has no property 'nothing'"},
        {"typeof(c).FullName = 1", "read-only"},
        {"return dead.radius", "attempt to index radius on a nil value"},
        {"Lib.Take(dead)", "got a destroyed Geo.Circle"},
        {"Lib.Take()", "got no value"},
        {"event:AddListener(print)", "got a destroyed Geo.Circle"},
        {"Lib.Sum{1, 'x'}", "bad array element"},
        {"Lib.Throw()", "too far (std.out_of_range in Lib.Throw)"},
        // Messages call a member by the name it was registered with, in the table's name when it was registered.
        {"Lib.x1()", "bad argument #1 to 'Lib.Secret'"},
        {"Lib.Late()", "bad argument #1 to 'Shelf.Late'"},
    };
    for (const auto& [code, message] : cases) EXPECT_THAT(Run(code), HasSubstr(message)) << code;
    // An explicit nil is accepted for a pointer parameter, although a missing argument and a
    // destroyed object were both refused above.
    EXPECT_EQ(Run("Lib.Take(nil); assert(IsNull(dead) and not IsNull(c))"), "");
    EXPECT_EQ(lua_gettop(state->Raw()), 0);
}

TEST_F(LuaBinding, AReusedObjectIsNotReachedByOldValues) {
    Cell cell;
    Set("released", &cell);
    // One address gets three Lua values here. EndUse and BeginUse cut off the first, Forget the
    // second, and the third alone still reaches the cell.
    cell.EndUse();
    cell.BeginUse();
    Set("forgotten", &cell);
    lua::Forget(&cell);
    Set("current", &cell);
    EXPECT_EQ(Run("current.number = 5; assert(IsNull(released) and IsNull(forgotten) and released ~= current)"), "");
    // Both writes of 6 must fail, and the number still being 5 shows that neither got through to
    // the reused cell.
    EXPECT_NE(Run("released.number = 6"), "");
    EXPECT_NE(Run("forgotten.number = 6"), "");
    EXPECT_EQ(cell.number, 5);
}

// A pool gives a shared object a new life by forgetting it, whether or not a script was given it in the last one.
TEST_F(LuaBinding, AForgottenSharedObjectIsReachedOnlyByValuesOfItsNewLife) {
    const auto circle = MakeRef<Circle>();
    lua::Forget(circle.Get());
    Set<Shape*>("first", &*circle);
    lua::Forget(circle.Get());
    Set<Ref<Circle>>("second", circle);
    // A Forget cuts off the values pushed before it: "first" went with the previous call and
    // "second" goes with this one, so "current" is the one left.
    lua::Forget(circle.Get());
    Set<Circle*>("current", &*circle);
    EXPECT_EQ(Run("current.radius = 5; assert(IsNull(first) and IsNull(second) and not IsNull(current))"), "");
    EXPECT_NE(Run("second.radius = 6"), "");
    EXPECT_EQ(circle->radius, 5);
}

// What scripts hold is counted by box: a box collected, and the object given again, is forgotten like any other.
TEST_F(LuaBinding, AnObjectGivenAgainAfterItsBoxWasCollectedIsForgotten) {
    const auto circle = MakeRef<Circle>();
    const auto other = MakeRef<Circle>();
    Set<Ref<Circle>>("first", circle);
    Set<Ref<Circle>>("neighbour", other);
    // Lua runs a userdata's finalizer in one collection and frees its memory in a later one, hence
    // the two calls.
    EXPECT_EQ(Run("first = nil; collectgarbage(); collectgarbage()"), "");
    Set<Ref<Circle>>("second", circle);
    lua::Forget(other.Get());
    lua::Forget(circle.Get());
    EXPECT_EQ(Run("assert(IsNull(second) and IsNull(neighbour))"), "");
}

TEST_F(LuaBinding, CollectedObjectsAreReleasedByCollectOrAtClose) {
    // The first circle is garbage at once. The second holds a Lua function that reaches the circle
    // again through a global, a cycle that has to be broken when the state closes.
    Run("Geo.Circle.New(); kept = Geo.Circle.New(); kept.hook = function() return kept end; collectgarbage()");
    // Collection is delayed by default: the garbage circle has been finalized, but its reference
    // waits for Collect, which takes the count from 2 to 1.
    EXPECT_EQ(Shape::living, 2);
    state->Collect();
    EXPECT_EQ(Shape::living, 1);
    // Without the delay the collection releases the object itself, so the count is back to 1 with
    // no call to Collect.
    state->SetDelayedCollection(false);
    Run("Geo.Circle.New(); collectgarbage()");
    EXPECT_EQ(Shape::living, 1);

    auto shared = std::make_shared<Tagged>();
    Set("shared", shared);
    // One use is the local pointer and the other the script's; closing the state must give the
    // second back.
    EXPECT_EQ(shared.use_count(), 2);
    state.reset();
    EXPECT_EQ(Shape::living, 0);
    EXPECT_EQ(shared.use_count(), 1);
}

TEST_F(LuaBinding, ValuesAreDestroyedOnceWhenCollectedAndKeepTheirAlignment) {
    lua::Class<Label>(*state, "Label").Function("New", [] { return Label(); }).Field<&Label::text>("text");
    lua::Class<Wide>(*state, "Wide").Function("New", [](float first) {
        Wide wide;
        wide.lanes[0] = first;
        return wide;
    });
    // Reopens Point to add a function beside New. It checks the first lane as well as the address,
    // so a value aligned in the wrong place would be noticed.
    lua::Class<Point>(*state, "Point").Function("IsAligned", [](const Wide& wide) {
        return reinterpret_cast<uintptr_t>(&wide) % alignof(Wide) == 0 && wide.lanes[0] == 3;
    });
    // The 100 discarded Labels and any temporaries behind them must be gone, leaving the kept one.
    // A missed destructor would give a count above 1, a repeated one a count below it.
    EXPECT_EQ(Run("kept = Label.New(); for i = 1, 100 do Label.New() end; collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(Label::living, 1);
    EXPECT_EQ(Eval("#kept.text"), "40");
    EXPECT_EQ(Eval("(function() for i = 1, 20 do assert(Point.IsAligned(Wide.New(3))) end return 1 end)()"), "1");
    state.reset();
    EXPECT_EQ(Label::living, 0);
}

TEST_F(LuaBinding, OverloadsGoByCountAndType) {
    lua::Enum<Shade>(*state, "Shade");
    // Six forms share one name, and the call's arguments decide between them. Defaults belongs to
    // the form registered just before it and fills n and shade.
    lua::Library(*state, "Lib")
        .Function("F", [](int) { return "int"; })
        .Function("F", [](float) { return "float"; })
        .Function("F", [](std::string_view) { return "text"; })
        .Function("F", [](lua::Type type) { return type.Name(); })
        .Function("F", [](Point, int n, Shade shade) { return n + static_cast<int>(shade); })
        .Defaults(10, Shade::Dark)
        .Function("F", [](std::vector<std::string> list, std::optional<bool> twice) {
            if (twice.value_or(false)) list.push_back(list[0]);
            return list;
        });
    // With a Point alone the defaults give 10 + -1 = 9; a nil in the middle also takes its
    // default, so Plain gives 10 + 0 = 10; and 2.5 is cut to 2, giving 2 + -1 = 1. A bare 0 is
    // refused where a Shade is wanted.
    const std::pair<const char*, const char*> cases[] = {
        {"Lib.F(1)", "int"},
        {"Lib.F(1.5)", "float"},
        {"Lib.F('1')", "text"},
        {"Lib.F(typeof(Point))", "Point"},
        {"Lib.F(Point.New(0, 0))", "9"},
        {"Lib.F(Point.New(0, 0), nil, Shade.Plain)", "10"},
        {"Lib.F(Point.New(0, 0), 2.5)", "1"},
        {"#Lib.F{'a'} .. Lib.F({'a'}, true)[2]", "1a"},
        {"Lib.F(Point.New(0, 0), 1, 0)", "test:1: invalid arguments to method: Lib.F"},
    };
    for (const auto& [expression, result] : cases) EXPECT_EQ(Eval(expression), result) << expression;
}

TEST_F(LuaBinding, AMemberAlreadyCalledTakesTheDefaultsAndFormsAddedLater) {
    lua::Library library(*state, "Lib");
    library.Function("Scale", [](int n, int by) { return n * by; });
    EXPECT_EQ(Eval("Lib.Scale(2, 3)"), "6");
    // Scale has already been called once, so the default must also reach a member that is in use:
    // Scale(2) becomes 2 * 10 = 20.
    library.Defaults(10);
    EXPECT_EQ(Eval("Lib.Scale(2)"), "20");
    library.Function("Name", [](int) { return "int"; });
    EXPECT_EQ(Eval("Lib.Name(1)"), "int");
    // The second form is added after a call to the first, and both must then be found by argument
    // type.
    library.Function("Name", [](std::string_view) { return "text"; });
    EXPECT_EQ(Eval("Lib.Name(1) .. Lib.Name('a')"), "inttext");
}

TEST_F(LuaBinding, EnumsAndWideIntegersCrossUnchanged) {
    lua::Enum<Shade>(*state, "Shade");
    lua::Library(*state, "Echo")
        .Function("Shade", [](Shade value) { return value; })
        .Function("Signed", [](int64_t value) { return value; })
        .Function("Unsigned", [](uint64_t value) { return value; });
    // The number 0 is refused although Plain has that value, and FromInt(5) fails because no
    // enumerator is 5. Small integers stay plain numbers, while the 64-bit cases lie beyond 2^53,
    // where a double could no longer tell neighbouring integers apart.
    EXPECT_EQ(Run(R"(
        for _, name in ipairs{"Dark", "Plain", "Bright"} do
            local value = Shade[name]
            assert(rawequal(Echo.Shade(value), value) and tostring(value) == name)
            assert(Shade.FromInt(value:ToInt()) == value)
        end
        assert(not pcall(Echo.Shade, 0) and not pcall(Shade.FromInt, 5))
        assert(Echo.Signed(-5) == -5 and type(Echo.Signed(2^53)) == "number")
        assert(int64.tostring(Echo.Signed("-9223372036854775807") + 1) == "-9223372036854775806")
        assert(uint64.tostring(Echo.Unsigned(uint64.new "18446744073709551615")) == "18446744073709551615")
    )"),
              "");
}

TEST_F(LuaBinding, CallbacksReportTheirErrorsAndOutliveTheState) {
    const auto circle = MakeRef<Circle>();
    Set("c", circle);
    circle->hook = [](int n) { return n + 1; };
    EXPECT_EQ(Eval("c.hook(1)"), "2");

    // f fails for 1, returns text where an int is due for 2, and doubles other numbers, so 3 gives
    // 6.
    Run("function f(n) if n == 1 then error('boom') end return n == 2 and 'x' or n * 2 end c.hook = f");
    EXPECT_EQ(Eval("c.hook == f"), "true");
    // C++ gets 0 both for an error and for a result of the wrong type, and both are reported,
    // which makes the two entries counted below.
    EXPECT_EQ(circle->hook(1), 0);
    EXPECT_EQ(circle->hook(2), 0);
    EXPECT_EQ(circle->hook(3), 6);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_THAT(reported[0].message, HasSubstr("boom"));
    EXPECT_THAT(reported[0].traceback, HasSubstr("test:1: in function"));

    lua::Library(*state, "").Function("Again", [](Shape& shape) { return shape.hook(0); });
    // The hook calls Again, which calls the hook, so the recursion passes through C++ at each
    // level. Started inside a coroutine, it must end in a Lua error and not exhaust the native
    // stack.
    Run("c.hook = function() return Again(c) end; coroutine.wrap(Again)(c)");
    EXPECT_EQ(reported.back().message, "C stack overflow");
    // Failed, bad and overflowing calls all leave the stack as they found it.
    EXPECT_EQ(lua_gettop(state->Raw()), 0);

    const lua::Function stored = state->GetFunction("f");
    EXPECT_EQ(stored.Call(4).AsInt(), 8);
    // The hook and the stored handle both refer to a function of the closed state. The hook then
    // returns 0, and the handle tests false and yields nil when called.
    state.reset();
    EXPECT_EQ(circle->hook(3), 0);
    EXPECT_TRUE(!stored && stored.Call(4).IsNil());
}

TEST_F(LuaBinding, TheCollectorTakesNothingFromTheHeap) {
    // The collector runs inside any allocation of Lua's, so its finalizers must find room for what they hand over.
    std::vector<Ref<Circle>> circles(300);
    // Both pushed values are popped at once, so 600 finalizers are due in the single collection
    // measured below.
    for (Ref<Circle>& circle : circles) {
        circle = MakeRef<Circle>();
        lua::Push(state->Raw(), circle);
        lua::Push(state->Raw(), std::make_shared<Point>());
        lua_pop(state->Raw(), 2);
    }
    EXPECT_EQ(test::CountAllocations([&] { lua_gc(state->Raw(), LUA_GCCOLLECT, 0); }), 0);
    // The vector kept the circles alive so far. Collect drops the references handed over by the
    // finalizers, and clearing the vector drops the last ones.
    state->Collect();
    circles.clear();
    EXPECT_EQ(Shape::living, 0);
}

TEST_F(LuaBinding, ListenersAreRemovedByIdentity) {
    const auto circle = MakeRef<Circle>();
    Set("c", circle);
    lua::Delegates(*state, "System", {"Action_int"});
    // The delegate passed for removal is a new value, but it pairs the same function and self as
    // the one added, so a's listener goes and b's stays. Listeners added through c or through
    // c.resized are in one list, so print can be removed by the other route.
    ASSERT_EQ(Run(R"(
        log = ""
        local a, b = {name = "a"}, {name = "b"}
        local function Note(self, n) log = log .. self.name .. n end
        c:AddListener(System.Action_int(Note, a))
        c.resized:AddListener(System.Action_int(Note, b))
        c.resized:AddListener(print)
        collectgarbage()
        c.resized:RemoveListener(System.Action_int(Note, a))
        c:RemoveListener(print)
    )"),
              "");
    circle->resized(1);
    // Assigning a function replaces the whole list: b's listener adds "b1" for the first event,
    // the new one "only2" for the second, and the third finds no listeners.
    Run("c.resized = function(n) log = log .. 'only' .. n end");
    circle->resized(2);
    Run("c.resized:RemoveAllListeners()");
    circle->resized(3);
    EXPECT_EQ(Eval("log"), "b1only2");
}

TEST_F(LuaBinding, ClassesReopenMergeRenameAndLoadLazily) {
    lua::Class<Shape>(*state, "Geo.Shape")
        .Method("Destroy", [](Shape&) { return "replaced"; })
        .Method("Secret", [](Shape&) { return 1; });
    lua::Library(*state, "Later").Constant("early", 1).StaticField<&Shape::living>("living");
    lua::NameOnlyClass(*state, "Later");
    lua::NameOnlyClass(*state, "Point");
    // Static, so that the loader can count its runs without capturing anything.
    static int loads = 0;
    lua::LazyClass<Sticker, Shape>(*state, "Geo.Sticker", [](lua::State& state) {
        ++loads;
        lua::Class<Sticker, Shape>(state, "Geo.Sticker").Constructor<>();
    });
    EXPECT_EQ(loads, 0);
    // Circle was registered before Shape's Destroy was replaced, yet it must see the replacement.
    // Two uses of Geo.Sticker, by path and by require, must run its loader just once.
    EXPECT_EQ(Run(R"(
        local c = Geo.Circle.New()
        assert(c:Destroy() == "replaced" and c.name == "" and c.Secret == nil and c:x1() == 1)
        assert(Later.early == 1 and Later.living == 1 and typeof(Later).FullName == "Later" and Point.New(1, 2).x == 1)
        assert(Geo.Sticker.New().name == "" and require "Geo.Sticker" == Geo.Sticker)
        blocked = 5
    )"),
              "");
    EXPECT_EQ(loads, 1);
    // The script left the number 5 in "blocked", so no table can be opened beneath it.
    EXPECT_THAT([&] { lua::Library(*state, "blocked.x"); },
                testing::ThrowsMessage<lua::Error>("create table blocked fail"));
}

TEST_F(LuaBinding, AClassHoldsLittleOfTheStatesMemoryUntilItHasAnInstance) {
    // A start registers hundreds of classes, and a play makes instances of few of them.
    lua_State* const L = state->Raw();
    // A full collection before both readings keeps garbage from registration out of the
    // difference.
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Lua reports its memory as whole kilobytes plus a remainder in bytes, so the two are combined
    // into one byte count.
    const int before = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
    constexpr int kClasses = 200;
    for (int i = 0; i < kClasses; ++i) lua::NameOnlyClass(*state, "Names.Class" + std::to_string(i));
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int after = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
    // About 350 bytes each; with every class's instance metatable and accessors made at once, 1,400.
    EXPECT_LT((after - before) / kClasses, 600);

    // Classes registered before their first instance still give it their members and metamethods.
    lua::Class<Point>(*state, "Point").RawMethod("__tostring", [](lua_State* L) {
        lua_pushstring(L, "a point");
        return 1;
    });
    EXPECT_EQ(Run(R"(
        local p = Point.New(3, 4)
        assert(p.x == 3 and tostring(p) == "a point" and Geo.Circle.New().radius == 1)
    )"),
              "");
}

}  // namespace
}  // namespace skiff
