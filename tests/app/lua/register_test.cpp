// These walk whatever is registered, so a newly bound class is covered without a line here; and they hold the register
// to what scripts are promised, entry for entry (register_entries.h).

#include <gmock/gmock.h>

#include "app/lua/enum_settings.h"
#include "app/lua/game_script.h"
#include "app/lua/register_entries.h"
#include "host/base/format.h"
#include "host/base/text.h"
#include "host/lua/stack.h"
#include "host/lua/state.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "object/node_objects.h"
#include "render/pipeline/scene/background_dome.h"
#include "render/pipeline/scene/effect.h"
#include "render/pipeline/scene/markers.h"
#include "support/game/game.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

using Member = lua::State::MemberInfo;

/// Gives the functions through which the tests misuse one member. Whatever they do, the process must survive.
constexpr std::string_view kAbuser = R"(
    local deadObject = OrvelEngine.GameObject.New("dead")
    OrvelEngine.Object.Destroy(deadObject)
    local function Nothing() end
    local function Repeated(value) return {n = 8, value, value, value, value, value, value, value, value} end
    BadArguments = {{n = 0}, Repeated(nil), Repeated({}), Repeated(true), Repeated(Nothing), Repeated(io.stdout),
                    Repeated(deadObject), Repeated(Color.white)}

    local function ScopeOf(path)
        local scope = _G
        for name in path:gmatch "[^.]+" do scope = scope[name] end
        return scope
    end

    local function Uses(path, name, isProperty)
        if isProperty then
            return {function(object) return object[name] end, function(object, value) object[name] = value end}
        end
        return {(assert(ScopeOf(path)[name], "not reachable"))}
    end

    function AbuseStatic(path, name, isProperty)
        for _, use in ipairs(Uses(path, name, isProperty)) do
            for _, list in ipairs(BadArguments) do
                if isProperty then pcall(use, ScopeOf(path), list[1]) else pcall(use, unpack(list, 1, list.n)) end
            end
        end
    end

    function AbuseWithoutObject(path, name, isProperty, dead)
        for _, use in ipairs(Uses(path, name, isProperty)) do
            for _, list in ipairs(BadArguments) do
                assert(not pcall(use, dead, unpack(list, 1, list.n)), "accepted a dead object")
                assert(isProperty or not pcall(use, io.stdout, unpack(list, 1, list.n)), "accepted a foreign object")
            end
            assert(not pcall(use), "accepted nothing")
        end
    end

    function AbuseWithObject(path, name, isProperty, object)
        for _, use in ipairs(Uses(path, name, isProperty)) do
            for _, list in ipairs(BadArguments) do pcall(use, object, unpack(list, 1, list.n)) end
        end
    end
)";

// Takes the members that the Lua state lists and hands them by path and name to the Abuse
// functions of kAbuser, which look the member up again as a script would. Functions are called,
// while properties are both read and written. The argument lists carry their own count, n = 8,
// because a list of nils has no dependable length and unpack would otherwise pass fewer arguments
// or none.
class LuaRegister : public testing::Test {
protected:
    LuaRegister() {
        // The abuser script creates and destroys a game object as it loads, so the game has to be
        // booted first.
        game.Boot();
        EXPECT_EQ(game.Run(kAbuser), "");
    }

    test::Game game;

    /// The global "subject" is passed as the object.
    void Abuse(std::string_view how, const Member& member) {
        // Names with two leading underscores are Lua's metamethods, which scripts reach through
        // operators and not by name.
        if (member.name.starts_with("__")) return;
        // Instance and static properties are treated alike here. The flag makes the script index
        // the object or table instead of calling what it finds.
        const bool isProperty = member.kind == Member::Kind::Property || member.kind == Member::Kind::StaticProperty;
        // A crash shows no test message, so this is how its member is found.
        std::fprintf(stderr, "\r%s.%s ", member.scope.c_str(), member.name.c_str());
        // Builds a call such as AbuseStatic('Scope', 'Name', false, subject). AbuseStatic declares
        // three parameters, so Lua drops the fourth. Errors from the misuse itself are caught
        // inside the script where they are expected; text returned here comes from a failed assert
        // or a member that could not be reached.
        EXPECT_EQ(game.Run(Format("{0}('{1}', '{2}', {3}, subject)", how, member.scope, member.name,
                                  isProperty ? "true" : "false")),
                  "")
            << member.scope << "." << member.name;
    }

    // Misuses an object through the instance members of its class and of the classes it derives
    // from. The outcome of the calls is ignored, since the point is that the process survives
    // them.
    template <class T>
    void AbuseInstance(T* object) {
        lua_State* const L = game.GetLua().Raw();
        lua::Push(L, object);
        lua_setglobal(L, "subject");
        std::vector<Member> members = game.GetLua().Members();
        // Static members have no owner and are dropped before the owner is dereferenced. The
        // filter works on a local copy and finishes before the first call, so C++ does not touch
        // the object once the misuse has begun.
        std::erase_if(members, [&](const Member& member) {
            return !member.owner || !lua::IsInstance(*object, lua::Type(*member.owner));
        });
        for (const Member& member : members) Abuse("AbuseWithObject", member);
    }
};

// The script also tries a file handle as the object, but only on functions: reading an unknown
// field of a file simply gives nil in Lua and raises no error, so a property could not be judged
// that way.
TEST_F(LuaRegister, NoMemberTakesADeadOrForeignObject) {
    lua_State* const L = game.GetLua().Raw();
    int walked = 0;
    for (const Member& member : game.GetLua().Members()) {
        if (!member.owner) continue;
        // The address of this byte stands in for an object of the owner's class. It is pushed and
        // stored as the subject first and forgotten afterwards, which leaves the script holding a
        // handle to something that is gone. Forgetting it before the push would leave no handle to
        // invalidate.
        char grave = 0;
        lua::detail::PushObject(L, {member.owner, &grave, &grave});
        lua_setglobal(L, "subject");
        lua::Forget(&grave);
        Abuse("AbuseWithoutObject", member);
        ++walked;
    }
    // Without a floor the test would pass on an empty register, because the loop would have
    // nothing to check.
    EXPECT_GT(walked, 200);
}

TEST_F(LuaRegister, StaticMembersSurviveBadArguments) {
    for (const Member& member : game.GetLua().Members()) {
        // Having no owner is what marks a static member. No subject is set in this test, and the
        // script function takes none.
        if (!member.owner) Abuse("AbuseStatic", member);
    }
}

TEST_F(LuaRegister, EveryKindOfComponentSurvivesBadArguments) {
    for (int kind = 0; kind < kComTypeCount; ++kind) {
        // A new node for each kind keeps the components of one round from affecting the next.
        RGUINode* node = RGUIGameObjects::CreateRectTransformNode("subject", nullptr);
        RGUICom* com = node->GetOrAddCom(static_cast<ComType>(kind));
        if (!com) continue;
        // The host component is fetched and held before the misuse starts, because com is not to
        // be relied on afterwards. Whether there is one to misuse is asked only after the first
        // round.
        const Ref<host::Component> wrapped = com->GetComponent();
        AbuseInstance(com);
        if (wrapped) AbuseInstance(wrapped.Get());
    }
    host::GameObject* go = RGUIGameObjects::CreateTransformNode("subject", nullptr)->GetGameObject();
    AbuseInstance(go);
    // The host's own components that no kind wraps.
    AbuseInstance(go->AddComponent<SRPEffect>());
    AbuseInstance(go->AddComponent<ShadowProjector>());
    AbuseInstance(go->AddComponent<BackgroundDome>());
}

namespace promised = test::lua_register;

/// Tells what is wrong with one entry, or gives the empty text. Scripts index as usual, so inherited statics count.
constexpr std::string_view kChecker = R"(
    function Resolve(path)
        local scope = _G
        for name in path:gmatch "[^.]+" do
            if type(scope) ~= "table" then return nil end
            scope = scope[name]
        end
        return scope
    end

    local function IsClass(value)
        return type(value) == "table" and (pcall(typeof, value))
    end

    local function MakesCallbacks(constructor)
        local function f() end
        local made, callback = pcall(constructor, f)
        local madeWithSelf, bound = pcall(constructor, f, {})
        return made and madeWithSelf and type(callback) == "function" and bound ~= nil
    end

    local checks = {
        Class = function(value) return IsClass(value) or "not a class" end,
        Table = function(value) return type(value) == "table" or "not a table" end,
        Enum = function(value) return IsClass(value) and type(rawget(value, "FromInt")) == "function" or "not an enum" end,
        Delegate = function(value)
            return type(value) == "function" and MakesCallbacks(value) or "makes no callback"
        end,
        Function = function(value) return type(value) == "function" or "not a function" end,
        True = function(value) return value == true or "not true" end,
        Loaded = function(_, path) return type(package.loaded[path]) == "table" or "not loaded" end,
        Preload = function(_, path)
            if type(package.preload[path]) ~= "function" then return "no preload entry" end
            -- A host class is opened by its first use through its module as well as by require.
            local isHostClass = path:find "^OrvelEngine%." ~= nil
            local used = isHostClass and Resolve(path)
            local opened, value = pcall(require, path)
            if not opened or type(value) ~= "table" then return "require fails: " .. tostring(value) end
            if require(path) ~= value then return "a second require gives another table" end
            return not isHostClass or used == value or "its module does not open it"
        end,
    }

    -- Whatever the arguments, the process must survive.
    local function Misuse(f)
        for _, list in ipairs(BadArguments) do pcall(f, unpack(list, 1, list.n)) end
    end
    local callables = {
        Delegate = function(value) return value end,
        Function = function(value) return value end,
        Enum = function(value) return rawget(value, "FromInt") end,
    }

    function CheckEntry(path, form, isLeftOut)
        local read, value = pcall(Resolve, path)
        if form == "Preload" or form == "Loaded" then
            read, value = true, package.preload[path] or package.loaded[path]
        end
        if not read then return "reading it fails: " .. tostring(value) end
        if isLeftOut then return value == nil and "" or "present, though listed as left out" end
        if value == nil then return "absent" end
        local verdict = checks[form](value, path)
        if verdict ~= true then return verdict end
        if callables[form] then Misuse(callables[form](value)) end
        return ""
    end

    function Functions(module)
        local names = {}
        for name, value in pairs(module) do
            if type(value) == "function" then names[#names + 1] = name end
        end
        return names
    end

    function CheckStatic(path, name)
        local read, value = pcall(function() return Resolve(path)[name] end)
        return read and value ~= nil
    end
)";

// Adds the checks that compare the register with the promised lists. CheckEntry answers with an
// empty text when an entry is as promised and otherwise with the reason. For an entry listed as
// left out the sense turns round, and only a missing value passes.
class LuaPromises : public LuaRegister {
protected:
    // The base constructor has already run, so the game is up and BadArguments exists for the
    // misuse that CheckEntry performs on functions, delegates and enums.
    LuaPromises() { EXPECT_EQ(game.Run(kChecker), ""); }

    // The name of the form is the key into the script's table of checks, so a new form needs a
    // check under the same name. Preload and Loaded are looked up in Lua's package tables, the
    // other forms by walking the path from the globals.
    std::string Check(std::string_view path, promised::Form form, bool isLeftOut) {
        return game.Eval(Format("CheckEntry('{0}', '{1}', {2})", path, EnumName(form), isLeftOut ? "true" : "false"));
    }

    /// The class at a path, if there is one.
    const lua::TypeInfo* ClassAt(std::string_view path) {
        lua_State* const L = game.GetLua().Raw();
        // A path that leads nowhere or to something other than a class makes typeof fail, and the
        // error text then means that there is no class.
        if (!game.Run(Format("found = typeof(Resolve('{0}'))", path)).empty()) return nullptr;
        lua_getglobal(L, "found");
        // The address has to be that of the registered TypeInfo, since IsRowOf compares pointers.
        // It is taken before the pop, which leaves the stack as it was found.
        const lua::TypeInfo* type = &lua::Read<lua::Type>(L, -1).Info();
        lua_pop(L, 1);
        return type;
    }
};

// The separator goes in front of a line once there is text, so "a" and "b" give "a", separator,
// "b", and an empty list gives an empty text.
std::string Join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : std::string(separator)) + line;
    return joined;
}

/// Whether the member is a row of the class's table or of one of its bases.
bool IsRowOf(const Member& member, const lua::TypeInfo& type) {
    // Starts with the class itself and climbs until there is no base, so a member inherited from
    // far up still counts.
    for (const lua::TypeInfo* line = &type; line; line = line->base) {
        if (member.owner == line) return true;
    }
    return false;
}

/// Static rows sit in the table of the path under which they were registered.
bool IsStaticRowOf(const Member& member, std::string_view path, const lua::TypeInfo* type) {
    // Static members have no owner to compare, so the scope text decides. When the path is a plain
    // table the type is null, the loop does not run and just this first comparison counts.
    if (member.scope == path) return true;
    for (const lua::TypeInfo* line = type; line; line = line->base) {
        if (member.scope == line->Name()) return true;
    }
    return false;
}

TEST_F(LuaPromises, EveryEntryIsThereUnderItsNameAndInItsForm) {
    // Faults are gathered and reported together at the end, so one run lists them all.
    std::vector<std::string> wrong;
    for (const promised::Entry& entry : promised::kEntries) {
        // A filled leftOut text marks the entry as deliberately missing, which makes its presence
        // the fault.
        const std::string verdict = Check(entry.path, entry.form, !entry.leftOut.empty());
        if (!verdict.empty()) wrong.push_back(Format("{0}: {1}", entry.path, verdict));
    }
    int systemDelegates = 0;
    // The functions of System are found by walking the table itself. Each has to make callbacks,
    // and the total has to match, so an added or lost delegate is noticed without an entry for it.
    const std::string names = game.Eval("table.concat(Functions(System), ' ')");
    for (const std::string_view name : Split(names, ' ')) {
        if (name.empty()) continue;
        const std::string path = Format("System.{0}", name);
        const std::string verdict = Check(path, promised::Form::Delegate, false);
        if (!verdict.empty()) wrong.push_back(Format("{0}: {1}", path, verdict));
        ++systemDelegates;
    }
    EXPECT_EQ(systemDelegates, promised::kSystemDelegateCount) << names;
    EXPECT_THAT(wrong, testing::IsEmpty()) << Join(wrong, "\n");
}

TEST_F(LuaPromises, EveryMemberIsARowOfItsOwnClass) {
    const std::vector<Member> members = game.GetLua().Members();
    std::vector<std::string> wrong;
    for (const promised::Row& row : promised::kMembers) {
        // This is null when the owner is a plain table. Static rows can still match then, but
        // instance rows cannot, because they need a class whose bases can be climbed.
        const lua::TypeInfo* type = ClassAt(row.owner);
        const bool isStatic = row.kind == Member::Kind::Function || row.kind == Member::Kind::StaticProperty;
        const bool isThere = std::ranges::any_of(members, [&](const Member& member) {
            // Name and kind must both agree, so a property that was registered as a function
            // counts as absent.
            if (member.name != row.name || member.kind != row.kind) return false;
            return isStatic ? IsStaticRowOf(member, row.owner, type) : type && IsRowOf(member, *type);
        });
        // A static row can be in the register while the script's path does not lead to it, so it
        // is looked up from Lua as well. Instance rows need an object for that and are taken as
        // reachable.
        const bool isReachable =
            !isStatic || game.Eval(Format("CheckStatic('{0}', '{1}')", row.owner, row.name)) == "true";
        const std::string where = Format("{0}.{1}", row.owner, row.name);
        if (!row.leftOut.empty()) {
            if (isThere) wrong.push_back(where + ": present, though listed as left out");
        } else if (!isThere) {
            // Tells a member that is missing altogether from one bound on another class, and names
            // the first scope where it was found.
            const auto elsewhere = std::ranges::find_if(
                members, [&](const Member& member) { return member.name == row.name && member.kind == row.kind; });
            wrong.push_back(where + (elsewhere == members.end() ? ": absent" : ": only on " + elsewhere->scope));
        } else if (!isReachable) {
            wrong.push_back(where + ": registered, but not reachable");
        }
    }
    EXPECT_THAT(wrong, testing::IsEmpty()) << Join(wrong, "\n");
}

// A kind's class is bound under the path on its row, and a kind whose class scripts see says so on its row.
TEST_F(LuaPromises, EveryBoundKindIsBoundUnderThePathOnItsRow) {
    std::vector<const lua::TypeInfo*> classes;
    for (const Member& member : game.GetLua().Members()) {
        // Classes are collected through their instance members, so the same class turns up many
        // times. That does no harm, as the list is only searched.
        if (member.owner && member.owner->native) classes.push_back(member.owner);
    }
    std::vector<std::string> wrong;
    int bound = 0;
    for (const ComKind* row : ComKinds::All()) {
        if (!row->construct) continue;
        RGUINode* node = RGUIGameObjects::CreateRectTransformNode("subject", nullptr);
        RGUICom* com = node->GetOrAddCom(row->kind);
        if (!com) continue;
        // Taken from the object and not from the pointer's type, so this is the component's own
        // class and not RGUICom.
        const std::type_info& type = typeid(*com);
        // The type_info objects are compared by value, since the language does not promise a
        // single address for each type.
        const bool isBound =
            std::ranges::any_of(classes, [&](const lua::TypeInfo* line) { return *line->native == type; });
        // A row without a class path is right only if its component is not bound. Otherwise
        // scripts could see a class that the row keeps quiet about.
        if (row->luaClass.empty()) {
            if (isBound) wrong.push_back(Format("{0}: bound, but its row names no class", row->kind));
            continue;
        }
        const lua::TypeInfo* atPath = ClassAt(row->luaClass);
        // A class must stand at the path, be backed by a C++ type, and have exactly the type of
        // the component just made. A base class at that path is not enough.
        if (!atPath || !atPath->native || *atPath->native != type) {
            wrong.push_back(Format("{0}: nothing of its class at {1}", row->kind, row->luaClass));
        }
        ++bound;
    }
    // Guards against a loop that skipped nearly everything and so found nothing wrong.
    EXPECT_GT(bound, 40);
    EXPECT_THAT(wrong, testing::IsEmpty()) << Join(wrong, "\n");
}

TEST_F(LuaPromises, EveryClassThatNamesAComponentFindsIt) {
    lua_State* const L = game.GetLua().Raw();
    std::vector<std::string> wrong;
    // Puts the component on a new node and asks for it from Lua by the promised class. First
    // lookups must also succeed through GetComponentInChildren, which second lookups are not asked
    // to do.
    const auto check = [&](const promised::Lookup& lookup, bool isSecond) {
        RGUINode* node = RGUIGameObjects::CreateRectTransformNode("subject", nullptr);
        RGUICom* com = node->GetOrAddCom(lookup.kind);
        const std::string where = Format("{0} as {1}", lookup.type, lookup.kind);
        if (!com) {
            // A kind that cannot be made is a fault unless the lookup is listed as left out.
            if (lookup.leftOut.empty()) wrong.push_back(where + ": no such component");
            return;
        }
        lua::Push(L, node->GetGameObject());
        lua_setglobal(L, "subject");
        // The same component is pushed as the expected value, so the script can compare the two
        // directly. A lookup that finds some other component is reported with what it answered.
        lua::Push(L, com);
        lua_setglobal(L, "expected");
        // Eval takes an expression, so the statements are wrapped in a function that is called on
        // the spot. It returns an empty text on success.
        const std::string found = game.Eval(Format(R"(
            (function()
                local class = Resolve('{0}')
                if class == nil then return "absent" end
                local found = subject:GetComponent(typeof(class))
                if found ~= expected then return "answered " .. tostring(found) end
                if {1} and subject:GetComponentInChildren(typeof(class)) ~= expected then return "not in children" end
                return ""
            end)())",
                                                   lookup.type, isSecond ? "false" : "true"));
        // For a lookup listed as left out, success is the fault, which keeps the list from going
        // stale once the lookup starts to work.
        if (!lookup.leftOut.empty()) {
            if (found.empty()) wrong.push_back(where + ": works, though listed as left out");
        } else if (!found.empty()) {
            wrong.push_back(where + ": " + found);
        }
    };
    for (const promised::Lookup& lookup : promised::kLookups) check(lookup, false);
    // The probe stands in only while the batch renderer draws; a test of its own sees to that.
    for (const promised::Lookup& lookup : promised::kSecondLookups) {
        if (lookup.kind != ComType::ReflectionProbe) check(lookup, true);
    }
    EXPECT_THAT(wrong, testing::IsEmpty()) << Join(wrong, "\n");
}

// While the batch renderer draws, the engine's probe answers for the host's, but only when asked for one.
TEST(LuaPromisesWhileBatchDrawing, TheHostProbeClassFindsTheEngineProbeAndAddsNothing) {
    test::Game game;
    // Both settings have to be in place before Boot. The shared fixture boots in its constructor,
    // so this test makes its own game.
    game.Set("isUseRBatch", "true").Set("isUseRBatchDraw", "true");
    game.Boot();
    // If batch drawing were off the lookups below would say nothing about this case, so the test
    // stops here.
    ASSERT_TRUE(RGUICore::IsBatchDrawing());
    RGUINode* node = RGUIGameObjects::CreateRectTransformNode("subject", nullptr);
    lua_State* const L = game.GetLua().Raw();
    lua::Push(L, node->GetGameObject());
    lua_setglobal(L, "subject");
    lua::Push(L, node->GetOrAddCom(ComType::ReflectionProbe));
    lua_setglobal(L, "expected");
    // The check that expected is not nil matters, because two nils would compare equal and hide a
    // failed lookup. GetOrAddComponent has to give nil even though the subject has an engine
    // probe, and an object without one must find nothing.
    EXPECT_EQ(game.Run(R"(
        local Probe = typeof(OrvelEngine.ReflectionProbe)
        assert(expected ~= nil and subject:GetComponent(Probe) == expected)
        assert(subject:GetOrAddComponent(Probe) == nil and OrvelEngine.GameObject.New("bare"):GetComponent(Probe) == nil)
    )"),
              "");
}

TEST_F(LuaPromises, AWrongCallNamesTheMemberInFull) {
    // Each function gets one string where something else is due, and the message must contain the
    // full name. The search is for plain text, so dots are not patterns. GameObject.Destroy is
    // reported as Object.Destroy, the class that it is inherited from.
    EXPECT_EQ(game.Run(R"(
        -- A member of one form says which argument is wrong instead. Those whose last arguments may be left out have
        -- a form for each count.
        local invalid = "invalid arguments to method: "
        local calls = {
            {RenderTextures.GetTemporary, invalid .. "DizEredor.RenderTextures.GetTemporary"},
            {OrvelEngine.GameObject.Destroy, invalid .. "Object.Destroy"},
            {GameObjects.Create, invalid .. "DizEredor.WebGL.GameObjects.Create"},
            {GameObjects.TryGetOrCreate, invalid .. "DizEredor.WebGL.GameObjects.TryGetOrCreate"},
            {OrvelEngine.GameObject.GetComponentsInChildren, invalid .. "OrvelEngine.GameObject.GetComponentsInChildren"},
            {OrvelEngine.Component.GetComponentInParent, invalid .. "OrvelEngine.Component.GetComponentInParent"},
            {OrvelEngine.Transform.SetParent, invalid .. "OrvelEngine.Transform.SetParent"},
            {OrvelEngine.Transform.FindByName, invalid .. "OrvelEngine.Transform.FindByName"},
            {OrvelEngine.RectTransformUtility.RectangleContainsScreenPoint,
             invalid .. "OrvelEngine.RectTransformUtility.RectangleContainsScreenPoint"},
            {AssetLoadPools.LoadAsset, "to 'AssetLoadPools.LoadAsset'"},
        }
        for _, call in ipairs(calls) do
            local succeeded, message = pcall(call[1], "nonsense")
            assert(not succeeded and message:find(call[2], 1, true), message)
        end
    )"),
              "");
}

TEST_F(LuaPromises, ProfileSamplesTakeAnyLabelAndDoNothing) {
    // Labels may be a string, a number, a table or left out. Four samples are begun and one is
    // ended, so calls need not balance.
    EXPECT_EQ(game.Run(R"(
        for _, label in ipairs {"frame", 5, {}} do LuaBindProfile.AddProfileBeginSample(label) end
        LuaBindProfile.AddProfileBeginSample()
        LuaBindProfile.AddProfileEndSample()
        assert(tostring(LuaBindProfile.New()):find("LuaBindProfile", 1, true))
    )"),
              "");
}

TEST_F(LuaPromises, TheNameTableShellFindsNothingAndItsPairKeepsItsName) {
    // The name is set and then emptied, and the empty text has to come back as it is, not as nil
    // or the former name.
    EXPECT_EQ(game.Run(R"(
        assert(UINameTable.Find("title") == nil)
        local pair = UINameTable.BindPair.New()
        pair.Name = "title"
        assert(pair.Name == "title")
        pair.Name = ""
        assert(pair.Name == "")
    )"),
              "");
}

TEST_F(LuaPromises, TheFrameworkSingletonsGiveTheirManagers) {
    // Instance is read twice because it must give the same manager both times. The second
    // singleton must be the very object that RuntimeGUIMgr gives out directly.
    EXPECT_EQ(game.Run(R"(
        local groups = Vantrel.Singleton_OverrideOrderGroupMgr.Instance
        assert(groups ~= nil and groups == Vantrel.Singleton_OverrideOrderGroupMgr.Instance)
        assert(tostring(groups):find("OverrideOrderGroupMgr", 1, true), tostring(groups))
        local overlay = Vantrel.Singleton_RuntimeGUIMgr.Instance
        assert(overlay == RuntimeGUIMgr.Instance and overlay:GetGameSpeed() == -1)
    )"),
              "");
}

// An enum for the next test alone, with no key among the settings.
SKIFF_ENUM(Unkeyed, int, Only);

TEST(EnumKeys, EachValueOfATypeWithoutAKeyIsReportedAndKeepsItsIdentity) {
    test::LogCapture log;
    GameScript script;
    lua_State* const L = script.GetState().Raw();
    lua::Push(L, Unkeyed::Only);
    lua::Push(L, Unkeyed::Only);
    // Raw equality skips any __eq metamethod, so the two pushes must have produced the same Lua
    // value and not just two that compare as equal.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
    // The report comes with each push, not once for the type: two pushes of one value give two
    // lines.
    EXPECT_EQ(log.Count("无法获取枚举对应的key,请尝试重新导出Lua! "), 2);
    EXPECT_TRUE(log.Has("Unkeyed"));
}

TEST(EnumKeys, GoByTheEndOfThePath) {
    // The paths begin at the class, with no namespace in front, and the expected keys are written
    // out, so a changed key shows up here. A path without a key gives a result that tests false.
    EXPECT_EQ(EnumSettings::FindKey("WebGLLoadUtility.LoadPriority"), 280000);
    EXPECT_EQ(EnumSettings::FindKey("RGUIImage.Type"), 350000);
    EXPECT_EQ(EnumSettings::FindKey("RBatchPipelineSettings.PipelineGroupType"), 450000);
    EXPECT_FALSE(EnumSettings::FindKey("ColorSpace"));
}

}  // namespace
}  // namespace skiff
