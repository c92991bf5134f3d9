// These walk whatever is registered, so a newly bound class is covered without a line here.

#include <gmock/gmock.h>

#include "app/lua/enum_settings.h"
#include "host/base/format.h"
#include "host/lua/stack.h"
#include "host/lua/state.h"
#include "host/scene/game_object.h"
#include "object/game_objects.h"
#include "support/game/game.h"

namespace skiff {
namespace {

using Member = lua::State::MemberInfo;

/// Gives the functions through which the tests misuse one member. Whatever they do, the process must survive.
constexpr std::string_view kAbuser = R"(
    local deadObject = OrvelEngine.GameObject.New("dead")
    OrvelEngine.Object.Destroy(deadObject)
    local function Nothing() end
    local function Repeated(value) return {n = 8, value, value, value, value, value, value, value, value} end
    local badArguments = {{n = 0}, Repeated(nil), Repeated({}), Repeated(true), Repeated(Nothing), Repeated(io.stdout),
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
            for _, list in ipairs(badArguments) do
                if isProperty then pcall(use, ScopeOf(path), list[1]) else pcall(use, unpack(list, 1, list.n)) end
            end
        end
    end

    function AbuseWithoutObject(path, name, isProperty, dead)
        for _, use in ipairs(Uses(path, name, isProperty)) do
            for _, list in ipairs(badArguments) do
                assert(not pcall(use, dead, unpack(list, 1, list.n)), "accepted a dead object")
                assert(isProperty or not pcall(use, io.stdout, unpack(list, 1, list.n)), "accepted a foreign object")
            end
            assert(not pcall(use), "accepted nothing")
        end
    end

    function AbuseWithObject(path, name, isProperty, object)
        for _, use in ipairs(Uses(path, name, isProperty)) do
            for _, list in ipairs(badArguments) do pcall(use, object, unpack(list, 1, list.n)) end
        end
    end
)";

class LuaRegister : public testing::Test {
protected:
    LuaRegister() {
        game.Boot();
        EXPECT_EQ(game.Run(kAbuser), "");
    }

    test::Game game;

    /// The global "subject" is passed as the object.
    void Abuse(std::string_view how, const Member& member) {
        if (member.name.starts_with("__")) return;
        const bool isProperty = member.kind == Member::Kind::Property || member.kind == Member::Kind::StaticProperty;
        // A crash shows no test message, so this is how its member is found.
        std::fprintf(stderr, "\r%s.%s ", member.scope.c_str(), member.name.c_str());
        EXPECT_EQ(game.Run(Format("{0}('{1}', '{2}', {3}, subject)", how, member.scope, member.name,
                                  isProperty ? "true" : "false")),
                  "")
            << member.scope << "." << member.name;
    }

    template <class T>
    void AbuseInstance(T* object) {
        lua_State* const L = game.GetLua().Raw();
        lua::Push(L, object);
        lua_setglobal(L, "subject");
        std::vector<Member> members = game.GetLua().Members();
        std::erase_if(members, [&](const Member& member) {
            return !member.owner || !lua::IsInstance(*object, lua::Type(*member.owner));
        });
        for (const Member& member : members) Abuse("AbuseWithObject", member);
    }
};

TEST_F(LuaRegister, NoMemberTakesADeadOrForeignObject) {
    lua_State* const L = game.GetLua().Raw();
    int walked = 0;
    for (const Member& member : game.GetLua().Members()) {
        if (!member.owner) continue;
        char grave = 0;
        lua::detail::PushObject(L, {member.owner, &grave, &grave});
        lua_setglobal(L, "subject");
        lua::Forget(&grave);
        Abuse("AbuseWithoutObject", member);
        ++walked;
    }
    EXPECT_GT(walked, 200);
}

TEST_F(LuaRegister, StaticMembersSurviveBadArguments) {
    for (const Member& member : game.GetLua().Members()) {
        if (!member.owner) Abuse("AbuseStatic", member);
    }
}

TEST_F(LuaRegister, EveryKindOfComponentSurvivesBadArguments) {
    for (int kind = 0; kind < kComTypeCount; ++kind) {
        RGUINode* node = RGUIGameObjects::CreateRectTransformNode("subject", nullptr);
        RGUICom* com = node->GetOrAddCom(static_cast<ComType>(kind));
        if (!com) continue;
        const Ref<host::Component> wrapped = com->GetComponent();
        AbuseInstance(com);
        if (wrapped) AbuseInstance(wrapped.Get());
    }
    AbuseInstance(RGUIGameObjects::CreateTransformNode("subject", nullptr)->GetGameObject());
}

TEST(EnumKeys, GoByTheEndOfThePath) {
    EXPECT_EQ(EnumSettings::FindKey("WebGLLoadUtility.LoadPriority"), 280000);
    EXPECT_EQ(EnumSettings::FindKey("RGUIImage.Type"), 350000);
    EXPECT_EQ(EnumSettings::FindKey("RBatchPipelineSettings.PipelineGroupType"), 450000);
    EXPECT_FALSE(EnumSettings::FindKey("ColorSpace"));
}

}  // namespace
}  // namespace skiff
