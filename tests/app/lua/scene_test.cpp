/*
 * Runs Lua chunks in a booted game and checks how scene objects, lookups and value types answer
 * scripts. The chunks make their own assertions, and game.Run hands back the error text, so
 * comparing it with an empty string puts a Lua failure's message into the C++ report. Globals set
 * by one chunk stay for the next, which lets a test change the scene from C++ in between and go on
 * with the same objects.
 */
#include <gmock/gmock.h>

#include "host/lua/stack.h"
#include "host/lua/state.h"
#include "host/scene/game_object.h"
#include "object/com_core.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/object_engine.h"
#include "render/pipeline/object_names.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

class LuaScene : public testing::Test {
protected:
    // Boot comes first, since the chunk needs a running Lua state. Child passes its extra
    // arguments to GameObject.New as component types, and Fails searches the error with plain
    // matching, so that the dot in a text such as "Object.Destroy" is not read as a pattern.
    // EXPECT is used because a fatal gtest assertion cannot return from a constructor.
    LuaScene() {
        game.Boot();
        EXPECT_EQ(game.Run(R"(
            GameObject, Transform, Camera = OrvelEngine.GameObject, OrvelEngine.Transform, OrvelEngine.Camera
            function Child(parent, name, ...)
                local go = GameObject.New(name, ...)
                go.transform:SetParent(parent.transform, false)
                return go
            end
            function Fails(message, f, ...)
                local succeeded, error = pcall(f, ...)
                assert(not succeeded and error:find(message, 1, true), error)
            end
        )"),
                  "");
    }

    test::Game game;
};

// The name table sits on an inactive child, so the paired lookups differ only in the flag that
// lets inactive objects in. The leaf has no rect transform of its own: its two results come from
// "shown" and "root". Assigning nil or a string as parent leaves the old one in place, while any
// component of the new parent will do. With a zero pivot and a size of 10 by 20 the rect starts at
// 0, 0.
TEST_F(LuaScene, LookupsAreAnsweredByTheNodeTree) {
    EXPECT_EQ(game.Run(R"(
        local Rect, Names = typeof(OrvelEngine.RectTransform), typeof(UINameTable)
        local root = GameObject.New("root", Rect, typeof(Camera))
        local hidden, shown = Child(root, "hidden"), Child(root, "shown", Rect)
        local leaf = Child(shown, "leaf")
        local names = hidden:AddComponent(Names)
        assert(typeof(names) == typeof(RGUINameTable) and hidden:GetOrAddComponent(Names) == names)
        hidden:SetActive(false)

        assert(root:GetComponentInChildren(Names) == nil and root:GetComponentInChildren(Names, true) == names)
        assert(#root:GetComponentsInChildren(Names) == 0 and root:GetComponentsInChildren(Names, true)[1] == names)
        assert(leaf.transform:GetComponentInParent(Rect) == shown:GetComponent(Rect))
        assert(#leaf:GetComponentsInParent(Rect) == 2 and leaf:GetComponentInParent(typeof(Camera)).gameObject == root)
        assert(names:GetComponent(typeof(Transform)) == hidden.transform)
        assert(root:GetComponent(typeof(OrvelEngine.Component)) == nil and root:AddComponent(typeof(Vector2)) == nil)

        local t = root.transform
        assert(t:Find("shown/leaf") == leaf.transform and t:Find("leaf") == nil and t:FindByName("root") == nil)
        assert(t:FindByName("leaf").parent == shown.transform and t.parent == nil)
        Fails("invalid arguments to method", t.FindByName, t, "a", "b")
        shown.transform:SetAsFirstSibling()
        assert(t:GetChild(0) == shown.transform)

        leaf.transform.parent = nil
        leaf.transform.parent = "nonsense"
        assert(leaf.transform.parent == shown.transform)
        leaf.transform.parent = root:GetComponent(Rect)
        assert(leaf.transform.parent == t)

        t.sizeDelta, t.pivot = Vector2.New(10, 20), Vector2.zero
        assert(t.rect == OrvelEngine.Rect.New(0, 0, 10, 20))
        Fails("has no rect transform", function() return leaf.transform.rect end)
        Fails("invalid arguments to ctor method: ", GameObject.New, "a", 5)
        Fails("invalid arguments to method: Object.Destroy", GameObject.Destroy, 5)
    )"),
              "");
}

// The root does carry the component, so a nil answer here comes from the key and not from a
// missing object. The last lookup checks that GetOrAddComponent, refused for the engine's key, has
// not added the component to the leaf on the way.
TEST_F(LuaScene, TheEngineComponentClassesAreNotTypesThatLookupsTake) {
    // Scripts ask by the host's and the framework's types; the engine class that answers is no key of its own.
    EXPECT_EQ(game.Run(R"(
        local root = GameObject.New("root", typeof(OrvelEngine.RectTransform))
        local names, leaf = root:AddComponent(typeof(UINameTable)), Child(root, "leaf")
        assert(typeof(names) == typeof(RGUINameTable))
        local Engine = typeof(RGUINameTable)
        assert(root:GetComponent(Engine) == nil and root:GetComponentInChildren(Engine) == nil)
        assert(#root:GetComponentsInChildren(Engine) == 0 and leaf:GetComponentInParent(Engine) == nil)
        assert(#leaf:GetComponentsInParent(Engine) == 0 and leaf:GetOrAddComponent(Engine) == nil)
        assert(leaf:GetComponent(typeof(UINameTable)) == nil)
    )"),
              "");
}

TEST_F(LuaScene, WhileTheEngineAnimatorIsOffTheHostAnimatorClassesFindTheNodesAnimators) {
    // A precondition of the whole test: with the flag on, the expectations below would not apply.
    ASSERT_FALSE(RGUICore::isUseRAnimator);
    lua_State* const L = game.GetLua().Raw();
    for (const ComType kind : {ComType::Animator, ComType::Animation}) {
        RGUINode* node = RGUIGameObjects::CreateRectTransformNode("animated", nullptr);
        RGUICom* com = node->GetOrAddCom(kind);
        ASSERT_TRUE(com) << EnumName(kind);
        // Each lua_setglobal pops the value just pushed, so the Lua stack is level again before
        // the next kind is tried.
        lua::Push(L, node->GetGameObject());
        lua_setglobal(L, "animated");
        lua::Push(L, com);
        lua_setglobal(L, "expected");
        // The control object has a node but no animator, so a lookup that answered for every node
        // would fail on it.
        lua::Push(L, RGUIGameObjects::CreateRectTransformNode("still", nullptr)->GetGameObject());
        lua_setglobal(L, "still");
        // The placeholder takes the enum's name, so the first round asks for OrvelEngine.Animator
        // and the second for OrvelEngine.Animation.
        EXPECT_EQ(game.Run(Format(R"(
            local class = typeof(OrvelEngine.{0})
            assert(animated:GetComponent(class) == expected, tostring(animated:GetComponent(class)))
            assert(still:GetComponent(class) == nil))",
                                  EnumName(kind))),
                  "");
    }
}

TEST_F(LuaScene, AnObjectWithoutANodeIsLeftToTheHost) {
    test::LogCapture log;
    // Created through the host directly, these objects get no node. The children end up in the
    // order inner, twin, twin, and only the second twin has a child.
    host::Transform* plain = host::GameObject::Create("plain")->GetTransform();
    host::GameObject::Create("inner", plain);
    // Of two children with one name, the exact-path search looks only under the first.
    host::GameObject::Create("twin", plain);
    host::GameObject::Create("tip", host::GameObject::Create("twin", plain)->GetTransform());
    // While the engine is open, SetActive and Find act through the node and so change and find
    // nothing here, whereas component lookups and SetParent still work on the host's object. The
    // global "plain" is kept for the second chunk.
    EXPECT_EQ(game.Run(R"(
        plain = GameObject.Find("plain")
        plain:SetActive(false)
        assert(plain.activeSelf and plain.transform:Find("inner") == nil)
        local camera = plain:AddComponent(typeof(Camera))
        assert(plain:GetComponent(typeof(OrvelEngine.Behaviour)) == camera)
        local renderer = plain:AddComponent(typeof(require "OrvelEngine.MeshRenderer"))
        assert(plain.transform:GetChild(0):GetComponentsInParent(typeof(OrvelEngine.Renderer))[1] == renderer)
        plain.transform:SetParent(GameObject.New("parent").transform)
    )"),
              "");
    EXPECT_TRUE(log.Has("该Node节点已经销毁: plain"));

    // With the engine closed the same calls go to the host: the object can now be switched off and
    // its children found. FindByName is given two names, and the second one answers when the first
    // matches nothing.
    RGUIEngine::isOpen = false;
    EXPECT_EQ(game.Run(R"(
        plain:SetActive(false)
        plain.transform.parent = nil
        assert(not plain.activeSelf and plain.transform.root == plain.transform)
        assert(plain.transform:FindByName("none", "inner") == plain.transform:Find("inner"))
        local t = plain.transform
        assert(t:Find("twin/tip").name == "tip" and t:FindHard("twin/tip") == nil)
        assert(t:FindHard("twin") == t:GetChild(1) and t:FindHard("") == t and t:FindHard("inner") == t:GetChild(0))
    )"),
              "");
}

TEST_F(LuaScene, ADestroyedViewNeverReachesWhatReusesIt) {
    ASSERT_EQ(game.Run(R"(
        local view = GameObject.New("view")
        local part = Child(view, "part", typeof(OrvelEngine.RectTransform))
        old = {view, part, part.transform, part:GetComponent(typeof(OrvelEngine.RectTransform))}
        partId = part:GetInstanceID()
    )"),
              "");
    // The pointer is taken while the view still exists, because the path no longer serves to find
    // the part once the view is destroyed.
    host::GameObject* part = host::GameObject::Find("view/part");
    ASSERT_EQ(game.Run("GameObject.Destroy(old[1])"), "");
    // Until it is back in the pool, the hierarchy can still hand the object to a script.
    RGUINodeTree::UpdateDestroyNodes();
    lua_State* const L = game.GetLua().Raw();
    // This adds two more values to the list, an object and a transform handed out after the
    // destroy, so six old values are checked at the end.
    lua::Push(L, part);
    lua_setglobal(L, "late");
    ASSERT_EQ(game.Run("old[#old + 1] = late; old[#old + 1] = late.transform"), "");
    // Two objects have to come back, the view and its part, before new ones can be expected to
    // reuse them.
    ASSERT_TRUE(test::StepUntil([] { return RGUINodeTree::GetPoolNodeCount() >= 2; }));
    // All four objects are created even after a match, since New is called before the "or" is
    // weighed. Once the part's instance id has turned up again, the old values must still fail,
    // although the object behind them is alive under a new owner.
    EXPECT_EQ(game.Run(R"(
        local isReused = false
        for i = 1, 4 do
            isReused = GameObject.New("next", typeof(OrvelEngine.RectTransform)):GetInstanceID() == partId or isReused
        end
        assert(isReused, "the pool was expected to hand the object out again")
        for _, value in ipairs(old) do
            Fails("attempt to index gameObject on a nil value", function() return value.gameObject end)
        end
    )"),
              "");
}

TEST_F(LuaScene, AScriptReadsTheNameThatAnObjectHasNowNotOneCachedBeforeARename) {
    ASSERT_EQ(game.Run(R"(named = GameObject.New("first"); assert(named.name == "first"))"), "");
    host::GameObject* object = host::GameObject::Find("first");
    ASSERT_NE(object, nullptr);
    // The render pipeline's cache has the old name; a pooled object renamed by the engine must not show it to scripts.
    ASSERT_EQ(ObjectNames::Instance().GetObjectName(*object), "first");
    // Renaming from C++ leaves out the script binding, so the cached "first" is what a wrong read
    // would return.
    object->SetName("second");
    EXPECT_EQ(game.Run(R"(assert(named.name == "second", named.name); named.name = "third")"), "");
    EXPECT_EQ(object->GetName(), "third");
    // The rename made by the script has to reach the cache as well, which was filled with "first"
    // above.
    EXPECT_EQ(ObjectNames::Instance().GetObjectName(*object), "third");
}

// The first sum is (2, 4) less (0.5, 0.5), which is (1.5, 3.5), and a vector of 3, 4 with no third
// value has length 5. Writing to Vector2.zero.x must not alter what the next read of the constant
// gives.
TEST_F(LuaScene, ValueTypesAndTheLoopAreBound) {
    EXPECT_EQ(game.Run(R"(
        assert(2 * Vector2.New(1, 2) - Vector2.one / 2 == Vector2.New(1.5, 3.5) and Vector3.New(3, 4).magnitude == 5)
        assert(Quaternion.Euler(0, 90, 0) * Vector3.forward == Vector3.right and Color.New(1, 1, 1) == Color.white)
        Vector2.zero.x = 1
        assert(Vector2.zero.x == 0 and Vector2.zero ~= Vector3.zero)
        OrvelEngine.Time.timeScale = 0.5
        frame = OrvelEngine.Time.frameCount
    )"),
              "");
    test::StepFrames(3);
    // Frames are counted one by one whatever the time scale, so three steps at half speed still
    // add three.
    EXPECT_EQ(game.Run("assert(OrvelEngine.Time.frameCount == frame + 3 and OrvelEngine.Time.timeScale == 0.5)"), "");
}

}  // namespace
}  // namespace skiff
