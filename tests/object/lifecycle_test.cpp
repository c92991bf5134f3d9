/*
 * Drives the UI object tree through its whole life and checks the order of the hooks that its
 * components hear. Most tests build nodes from JSON text with world.Build, whose probes write each
 * hook down as "hook:name"; a reaction set by the test then runs inside the hook, after it was
 * written down. Heard gives back what was written since the last call, narrowed to the hooks
 * named, and drops the rest as well. A destroyed node passes through three stages: it is disabled
 * at once, its destroy hooks run at a later flush, and its release follows under a budget per
 * frame. StepFrames walks through these stages frame by frame, while world.Drain works off all
 * that is pending.
 */
#include <gmock/gmock.h>

#include <map>

#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/animation/animation.h"
#include "host/animation/animator.h"
#include "host/loop/time.h"
#include "host/particles/particle_system.h"
#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/renderer.h"
#include "loading/cache/memory_pressure.h"
#include "object/com_block.h"
#include "object/create/game_object_pool.h"
#include "object/name_table.h"
#include "object/object_engine.h"
#include "object/pools.h"
#include "object/probe.h"
#include "object/runners.h"
#include "pack/byte_writer.h"
#include "platform/bridge.h"
#include "support/kept_values.h"
#include "support/own_process.h"
#include "support/section_table.h"
#include "ui/canvas/graphic_mesh.h"

namespace skiff::test {
namespace {

using Lifecycle = ProbeTest;

// Takes the route through the pool, which switches the object off and leaves the node's
// destruction for the flush. The host's own Destroy on the object is another route, with other
// hook orders and nothing returned to the pool.
void Destroy(RGUINode* node) {
    RGUIGameObjects::Destroy(node->GetGameObject());
}

// Walks the chain of sibling nodes, not the host's children, so a node whose destruction is
// pending is missing here even while its object still lies under the parent. The names are joined
// without a separator, which stays readable only with names of one letter.
std::string ChildNames(const RGUINode* node) {
    std::string names;
    for (const RGUINode* child = node->firstChild; child; child = child->nextBrother)
        names += child->GetEntity()->goName;
    return names;
}

TEST(Node, HoldsTheEntityItIsAttachedToUntilItIsClearedAttachedElsewhereOrGone) {
    const Ref<host::GameObject> first = host::GameObject::Create("First");
    const Ref<host::GameObject> second = host::GameObject::Create("Second");
    RGUIEntity* firstEntity = first->AddComponent<RGUIEntity>();
    RGUIEntity* secondEntity = second->AddComponent<RGUIEntity>();
    // The count on a fresh entity is the base for all the checks, so they do not depend on who
    // else holds it. Both entities are made the same way, hence one base serves for the two.
    const int holders = firstEntity->GetHolderCount();
    {
        RGUINode node;
        node.Attach(*first, *firstEntity);
        EXPECT_EQ(node.GetEntity(), firstEntity);
        EXPECT_EQ(firstEntity->GetHolderCount(), holders + 1);

        node.Attach(*second, *secondEntity);
        EXPECT_EQ(node.GetEntity(), secondEntity);
        EXPECT_EQ(firstEntity->GetHolderCount(), holders);
        EXPECT_EQ(secondEntity->GetHolderCount(), holders + 1);

        node.Clear();
        EXPECT_EQ(node.GetEntity(), nullptr);
        EXPECT_EQ(secondEntity->GetHolderCount(), holders);
        // A second clear has nothing left to let go of; a count of one below the base would mean
        // that the same hold was given up twice.
        node.Clear();
        EXPECT_EQ(secondEntity->GetHolderCount(), holders);

        // Attached once more so that the node's destructor, at the end of this scope, has an
        // entity to let go of.
        node.Attach(*first, *firstEntity);
    }
    EXPECT_EQ(firstEntity->GetHolderCount(), holders);
}

// A hook may rely on every node of the instance having finished the sweep before: b is read before
// a is linked, and b is awake before a is enabled. Going down, disable and destroy run from parent
// to child, but release runs from child to parent.
TEST_F(Lifecycle, EachSweepCoversTheInstanceBeforeTheNextBegins) {
    RGUINode* root = world.Build(Probed("a", {Probed("b")}));
    EXPECT_EQ(Heard(), "read:a read:b link:a link:b awake:a awake:b enable:a enable:b");

    const Handle<Probe> probe = root->GetCom<Probe>();
    Destroy(root);
    EXPECT_EQ(Heard(), "disable:a disable:b");
    // The layer's chain is empty as soon as the request is made, although neither destroy hook has
    // run yet.
    EXPECT_FALSE(world.GetLayer()->IsExistsChildNode());
    world.Drain();
    EXPECT_EQ(Heard(), "destroy:a destroy:b release:b release:a");
    // The handle turns false with the release, so it can be kept across frames where a plain
    // pointer to the pooled component could not tell.
    EXPECT_FALSE(probe);
    EXPECT_EQ(RGUIGameObjectPool::GetInPoolGoCount(), 2);
}

// The node c is stored as active but lies under b, which is off, so it wakes only when b is
// switched on. The node d is never switched on: it hears no awake, and therefore no destroy
// either.
TEST_F(Lifecycle, NodesStoredAsDisabledWakeAtTheirFirstEnable) {
    RGUINode* root = world.Build(
        Probed("a", {Probed("b", {Probed("c")}, R"("active": false,)"), Probed("d", {}, R"("active": false,)")}));
    EXPECT_EQ(Heard("awake enable"), "awake:a enable:a");

    root->FindChildNodeByPath("b")->SetGoActive(true);
    EXPECT_EQ(Heard(), "awake:b enable:b awake:c enable:c");
    Destroy(root);
    world.Drain();
    EXPECT_EQ(Heard("destroy"), "destroy:a destroy:b destroy:c");
}

TEST_F(Lifecycle, ANodeSwitchedOnByAnotherAsTheInstanceWakesWakesWithIt) {
    // The host tells of the switch before the node has woken, when it is not yet listening.
    reaction = [](Probe& probe, std::string_view hook) {
        if (hook == "awake" && probe.node->GetEntity()->goName == "a") probe.node->firstChild->SetGoActive(true);
    };
    RGUINode* root = world.Build(Probed("a", {Probed("b", {}, R"("active": false,)")}));
    reaction = nullptr;
    // The switch comes during a's awake, yet b is woken once only, and after a has been enabled
    // rather than in the middle of a's awake.
    EXPECT_EQ(Heard("awake enable"), "awake:a enable:a awake:b enable:b");
    EXPECT_EQ(root->FindChildNodeByPath("b")->activeState, ActiveState::Enable);
}

// The switch back off happens inside awake, before enable is due, and the node must look at its
// state again before it goes on. Awake is spent by then: the second switch on brings an enable
// alone.
TEST_F(Lifecycle, ANodeThatSwitchesItselfOffAsItWakesIsNotEnabled) {
    RGUINode* root = world.Build(Probed("a", {Probed("b", {}, R"("active": false,)")}));
    RGUINode* b = root->FindChildNodeByPath("b");
    Heard();
    reaction = [](Probe& probe, std::string_view hook) {
        if (hook == "awake") probe.node->SetGoActive(false);
    };
    b->SetGoActive(true);
    EXPECT_EQ(Heard(), "awake:b");
    EXPECT_EQ(b->activeState, ActiveState::Disable);
    EXPECT_FALSE(b->GetEntity()->IsActiveAndEnabled());
    reaction = nullptr;
    b->SetGoActive(true);
    EXPECT_EQ(Heard(), "enable:b");
    EXPECT_EQ(b->activeState, ActiveState::Enable);
}

TEST_F(Lifecycle, NameTableResolvesLinksInBothDirections) {
    RGUINode* root = world.Build(R"({"RectTransform": {}, "children": [
        {"name": "a", "NameTable": {"entries": {"forward": "../b/c", "top": "/"}}},
        {"name": "b", "children": [{"name": "c", "active": false}]}]})");
    // The paths are read from the node that carries the table: "../b/c" goes up from a to the root
    // and down to c, which is found although it is inactive, and "/" is the root of the instance.
    const RGUINameTable& table = *root->firstChild->GetCom<RGUINameTable>();
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetLinkNodeName(0), "forward");
    EXPECT_EQ(table.GetLinkNode(0), root->FindChildNodeByPath("b/c"));
    EXPECT_EQ(table.GetLinkNodeGo(1), root->GetGameObject());
    // An index past either end gives null, and so does asking a node that carries no table.
    EXPECT_FALSE(table.GetLinkNodeName(2) || table.GetLinkNodeGo(-1) || root->GetLinkEntityNode(0));

    // A language change that reaches the string of a name leaves the entry's name as it was read.
    RGUIData& file = *table.rguiData;
    // The ids in the string pool are not known to the test, so the entry is searched by its text;
    // exactly one must match for the language change to hit the name.
    std::map<int, std::string> texts;
    for (int id = 0; id < file.GetStringCount(); ++id) {
        if (file.GetString(id) == "forward") texts[id] = "ahead";
    }
    ASSERT_EQ(texts.size(), 1u);
    file.ChangeStringPoolForLang(texts);
    EXPECT_EQ(table.GetLinkNodeName(0), "forward");

    // This destroys b, and c goes with it. The table on a must then answer null for its first link
    // instead of handing out a released node.
    Destroy(root->lastChild);
    StepFrames();
    EXPECT_EQ(table.GetLinkNode(0), nullptr);
}

TEST_F(Lifecycle, ReleaseIsBudgetedAndDeepestFirst) {
    WebGLMemory::memoryCapacity = MemoryCapacity::Big;
    world.Restart();
    std::string chain = Probed("99");
    // Built from the inside out: "99" is the innermost node and "0" the root, so each name is the
    // depth of its node, one hundred in all.
    for (int depth = 98; depth >= 0; --depth) chain = Probed(std::to_string(depth), {chain});
    Destroy(world.Build(chain));

    StepFrames();
    EXPECT_EQ(Heard("release"),
              "release:99 release:98 release:97 release:96 release:95 release:94 release:93 release:92");
    // Twelve frames have now passed at 8 releases each, so 96 of the 100 nodes are done and 4
    // wait. Their objects go back to the pool at 5 a frame, so 3 more are left over each time, 36
    // in all.
    StepFrames(11);
    EXPECT_EQ(RGUINodeTree::GetWaitReleaseNodeCount(), 4);
    EXPECT_EQ(RGUIGameObjectPool::GetWaitBackPoolGoCount(), 12 * (8 - 5));
}

// Once frames are long anyway, a desktop gives back nearly all its destroyed nodes at once; a phone keeps to what its
// memory allows.
TEST_F(Lifecycle, ThroughLongFramesADesktopReleasesAThousandNodesAFrame) {
    // Puts back the two statics when the test ends. The manual clock is not among them, which is
    // why it is set back by hand below.
    const KeptValues keep(WebGLMemory::memoryCapacity, SystemInfos::s_IsMobileDevice);
    WebGLMemory::memoryCapacity = MemoryCapacity::Big;
    world.Restart();
    host::Clock::UseManual(0.25);
    // One long frame is not enough to count as a lasting slowdown; the assertion after this makes
    // sure that the state was reached before the budgets are measured.
    StepFrames(181);
    ASSERT_TRUE(SRPTime::GetIsExceptionDeltaTime());
    for (const auto& [isMobile, released] : {std::pair(false, 1000), std::pair(true, 8)}) {
        SystemInfos::SetIsMobileDevice(isMobile);
        // Two templates, so that no batch grows past its usual size and stays grown in the pool.
        for (int i = 0; i < 2; ++i) Destroy(world.Build(Flat(600)));
        StepFrames();
        // Two trees of 600 nodes give 1200 to release. After one frame 200 are left on a desktop
        // and 1192 on a phone.
        EXPECT_EQ(RGUINodeTree::GetWaitReleaseNodeCount(), 1200 - released) << isMobile;
        world.Drain();
    }
    // The usual frame length must be back before the restart, so that the new run does not begin
    // with long frames.
    host::Clock::UseManual(kFrameSeconds);
    world.Restart();
}

TEST_F(Lifecycle, FateFollowsTheParentUntilTheFlush) {
    RGUINode* first = world.Build(Probed("a", {Probed("b", {Probed("c")}), Probed("d"), Probed("e"), Probed("f")}));
    RGUINode* second = world.Build(Probed("x"));
    RGUINode* living = world.Build(Probed("y", {Probed("z")}));
    // The siblings are collected before anything moves, since each change of parent below relinks
    // the chain that this line follows.
    RGUINode *b = first->firstChild, *d = b->nextBrother, *e = d->nextBrother, *f = e->nextBrother;
    Destroy(first);
    Destroy(second);

    // What counts is where a node lies at the flush. Moving b to the layer saves it along with c.
    // Moving d under f does not help, as f still lies under a; e only changes from one doomed tree
    // to another; and living, which nobody asked to destroy, is lost by moving under x.
    b->SetTransformParent(world.GetLayer(), false);
    d->SetTransformParent(f, false);
    e->SetTransformParent(second, false);
    living->SetTransformParent(second, false);
    world.Drain();
    EXPECT_EQ(Heard("destroy"), "destroy:a destroy:f destroy:d destroy:x destroy:e destroy:y destroy:z");
    EXPECT_EQ(ChildNames(world.GetLayer()), "b");
    EXPECT_TRUE(b->firstChild->IsActive());
    // c was carried along by b without being moved itself, so its depth has to be worked out anew:
    // one for b and one for c below the layer.
    EXPECT_EQ(b->firstChild->depth, world.GetLayer()->depth + 2);
}

TEST_F(Lifecycle, ANodeWhoseDestructionIsPendingJoinsNoChain) {
    RGUINode* root = world.Build(Probed("r", {Probed("a"), Probed("b"), Probed("c"), Probed("d")}));
    RGUINode *a = root->firstChild, *b = a->nextBrother, *c = b->nextBrother;
    Destroy(b);
    Destroy(c);
    // Repeating the request is harmless: b is still destroyed once, as the hooks at the end show.
    Destroy(b);
    // Moves of a node that is pending reach its host object, but must not put the node back into a
    // chain of siblings, whichever call makes the move.
    b->SetTransformParent(root, false);
    b->SetTransformAsFirstSibling();
    c->SetTransformParent(a, false);
    c->SetTransformSiblingIndex(1);
    EXPECT_EQ(ChildNames(root) + "|" + ChildNames(a), "ad|");

    // The host's index counts b, which still lies there.
    root->lastChild->SetTransformSiblingIndex(1);
    // In the host the children are b, a, d before the move. Putting d at index 1 makes them b, d,
    // a, and leaving out the pending b gives the chain "da".
    EXPECT_EQ(ChildNames(root), "da");
    world.Drain();
    EXPECT_EQ(Heard("destroy"), "destroy:b destroy:c");
    EXPECT_EQ(root->GetTransformChildCount(), 2);
}

TEST_F(Lifecycle, InDebugModeEveryObjectThatHasANodeAlreadyIsReported) {
    const KeptValues keep(RGUIEngine::isDebug);
    RGUIEngine::isDebug = true;
    RGUINode* a = world.Build(Probed("a", {Probed("b")}));
    host::GameObject* holder = host::GameObject::Create("holder", world.GetLayer()->transform);
    // With b under an object that has no node, creating nodes for the holder comes upon b, which
    // has one already. The call after it meets the same case at the very object it is given.
    a->firstChild->SetTransformParent(holder->GetTransform(), false);
    RGUINodeTree::CreateNodes(holder);
    RGUINodeTree::CreateNodes(a->GetGameObject());
    EXPECT_EQ(log.Count("[RGUINodeTree] CreateNode BigBug!!!，Go可能非法复用导致重复创建对应的Node节点: b"), 1);
    EXPECT_EQ(log.Count("[RGUINodeTree] CreateNode BigBug!!!，Go可能非法复用导致重复创建对应的Node节点: a"), 1);
    expectedBugs = 2;
}

TEST_F(Lifecycle, BatchesWarnOfTheirNumberAsTheyAreMadeAndOfTheGrowthOfTheirLinkTable) {
    // Pooled batches keep their numbers and their grown link tables, for the process; the counts below are those of
    // a process whose pool holds none yet.
    test::InAProcessOfItsOwn([this] {
        constexpr std::string_view kTooMany = "[RGUINodeTreeBatcher] batcher数量太多，检查是否异常 : ";
        // Takes the first child until there is none. The loop ends only because a request removes
        // the node from the chain at once; the drain has to come after it, so that all the
        // requests are pending together.
        const auto destroyAll = [this](RGUINode* root) {
            while (root->firstChild) Destroy(root->firstChild);
            world.Drain();
        };
        // Each request waits in a batch of its own until the flush.
        destroyAll(world.Build(Flat(301)));
        EXPECT_GT(log.Count(kTooMany), 0);

        // A new run counts the batches that it makes, not those that it finds in the pool.
        world.Restart();
        // The log keeps the lines of the run before, so the number reached so far is the mark to
        // compare with. The same 301 nodes again find enough batches in the pool and add no line.
        const int warned = log.Count(kTooMany);
        destroyAll(world.Build(Flat(301)));
        EXPECT_EQ(log.Count(kTooMany), warned);

        // Grown in steps of 100 past the usual 1024, a line each time.
        world.Build(Flat(1500));
        // From 1024 slots the steps lead to 1124, 1224, 1324, 1424 and 1524, the first size that
        // holds 1500 nodes: five lines, the last of them telling of the growth from 1424 to 1524.
        EXPECT_EQ(log.Count("[RGUINodeTreeBatcher]扩容！！！预设节点超过1024, "), 5);
        EXPECT_EQ(log.Count("预设节点超过1024, 1524/1424, 根节点："), 1);

        // A clone reaches a link past a new batch's 1024 slots through the cache, whichever batch it wakes in: the
        // grown one is busy with a creation spread over frames, so the clone's batch is one that never grew.
        std::string filler;
        // The node "far" comes after the root, the list, the cell and these 1100 empty nodes, so
        // 1103 nodes precede it and its slot lies well past 1024.
        for (int i = 0; i < 1100; ++i) filler += ",{}";
        RGUINode* view = world.Build(Format(
            R"({{"RectTransform": {{}}, "children": [{{"name": "list", "children": [{{"name": "cell",
                "NameTable": {{"entries": {{"far": "/far"}}}}}}]}}{0}, {{"name": "far"}}]}})",
            filler));
        const int job = RGUIGameObjects::AsyncInstantiate(world.AddTemplate("big.prefab", Flat(120)),
                                                          world.GetLayer()->transform, LoadPriority::Normal);
        // A few frames let the job begin and take hold of a batch, without giving it time to
        // finish its 120 nodes.
        StepFrames(3);
        RGUINode* list = view->FindChildNodeByPath("list");
        RGUINode* clone = RGUIGameObjects::InstantiateNode(list->firstChild->GetGameObject(), list->transform);
        // The clone is made from the cell alone, while its link points outside the copied part; it
        // must lead to the "far" of the original view.
        EXPECT_EQ(clone->GetCom<RGUINameTable>()->GetLinkNode(0), view->lastChild);
        // The query answers null for as long as the job runs, so the loop below also watches the
        // error flag; a job that fails would otherwise keep it turning for ever.
        bool isError = false;
        while (!RGUIGameObjects::TryGetAsyncInstantiateGameObject(job, isError) && !isError) StepFrames();
        EXPECT_FALSE(isError);
    });
}

// The first request moves the object under the pool's root and switches it off. The script then
// undoes both on the host object, behind the back of the pending destruction. The second request
// must put the object away again without the node being destroyed twice.
TEST_F(Lifecycle, ASecondRequestPutsTheObjectAwayAgain) {
    RGUINode* root = world.Build(Probed("r", {Probed("a")}));
    RGUINode* a = root->firstChild;
    host::GameObject* object = a->GetGameObject();
    Destroy(a);
    // A script takes it back out before the flush.
    object->GetTransform()->SetParent(root->transform, false);
    object->SetActive(true);
    Destroy(a);
    EXPECT_FALSE(object->GetActiveSelf());
    EXPECT_EQ(object->GetTransform()->GetParent(), RGUIGameObjectPool::GetRootTransform());
    world.Drain();
    EXPECT_EQ(Heard("destroy"), "destroy:a");
    EXPECT_EQ(ChildNames(root), "");
}

TEST_F(Lifecycle, UnderALogicRootADestroyedObjectStaysInPlaceAndCannotBeSwitchedOn) {
    RGUINode* root = world.Build(Probed("r", {Probed("a")}));
    // Marking the root changes where a destroyed child waits: it stays under its parent instead of
    // moving to the pool's root. Since it remains in view of scripts, switching it on is refused
    // until the flush.
    root->MarkLogicRootTransform();
    RGUINode* a = root->firstChild;
    host::GameObject* object = a->GetGameObject();
    Destroy(a);
    EXPECT_EQ(object->GetTransform()->GetParent(), root->transform);
    a->SetGoActive(true);
    EXPECT_FALSE(object->GetActiveSelf());
    world.Drain();
    EXPECT_EQ(Heard("destroy"), "destroy:a");
    EXPECT_EQ(ChildNames(root), "");
}

// The engine marks the four layers of the game root as logic roots when it starts; the camera beside them is not one.
TEST_F(Lifecycle, TheGameRootsFourLayersKeepWhatIsDestroyedUnderThem) {
    const struct {
        std::string_view layer;
        bool isKeptInPlace;
    } cases[] = {
        {"UILayer", true}, {"SceneObjLayer", true}, {"EffectLayer", true}, {"LoaderLayer", true}, {"UICamera", false}};
    for (const auto& [layer, isKeptInPlace] : cases) {
        RGUINode* parent = world.GetLayer(layer);
        ASSERT_NE(parent, nullptr) << layer;
        host::GameObject* object = world.Build(Probed("a"), parent)->GetGameObject();
        // Asks by way of the object, since that is what the check below needs: its parent is still
        // the layer when the layer is a logic root, and another one when it is not.
        Destroy(RGUINodeTree::GetNodeInGo(object));
        EXPECT_EQ(object->GetTransform()->GetParent() == parent->transform, isKeptInPlace) << layer;
        world.Drain();
    }
}

TEST_F(Lifecycle, OnlyAnObjectWhoseNodeIsDestroyedAlreadyIsReportedWhenItIsDestroyedAgain) {
    RGUINode* root = world.Build(Probed("r", {Probed("a")}));
    host::GameObject* object = root->firstChild->GetGameObject();
    host::GameObject* bare = host::GameObject::Create("bare", world.GetLayer()->transform);
    expectedBugs = 1;
    // Hides the fixture's capture of the same name, so that the counts below are read from this
    // one alone.
    LogCapture log;
    EXPECT_TRUE(RGUINodeTree::DestroyNodes(object));
    // Runs the flush without the releases that a drain would add, which leaves the object in the
    // state between the two that this test is about.
    RGUINodeTree::UpdateDestroyNodes();
    EXPECT_EQ(Heard("destroy"), "destroy:a");

    // Destroyed and waiting for its release.
    EXPECT_FALSE(RGUINodeTree::DestroyNodes(object));
    EXPECT_EQ(log.Count("DestroyNodes BigBug!!!, 该obj已被删除: a"), 1);
    // An object that never had a node is refused as well, but quietly: the number of lines stays
    // at one.
    EXPECT_FALSE(RGUINodeTree::DestroyNodes(bare));
    EXPECT_EQ(log.GetLines().size(), 1u);
}

TEST_F(Lifecycle, AnObjectMovedUnderOneThatWaitsForItsReleaseIsReportedAndGoesUnderTheRoot) {
    RGUINode* root = world.Build(Probed("r"));
    RGUINode* moved = world.Build(Probed("m"));
    // Fetched while the node is still whole; after the flush the node should no longer be asked
    // for its transform.
    host::Transform* destroyed = root->transform;
    Destroy(root);
    RGUINodeTree::UpdateDestroyNodes();
    // The one move is reported twice, once for the host object that has been given up and once for
    // its node that waits for release. The moved node falls back to the root node as its parent.
    expectedBugs = 2;
    moved->SetTransformParent(destroyed, false);
    EXPECT_EQ(log.Count("将go挂载到了一个已被释放的物体上: m"), 1);
    EXPECT_EQ(log.Count("将go挂载到了一个已待清理的Node上: m"), 1);
    EXPECT_EQ(moved->parent, RGUINode::rootNode);
    // Takes the moved node back to a living parent before the drain finishes with the destroyed
    // one.
    moved->SetTransformParent(world.GetLayer(), false);
    world.Drain();
}

TEST_F(Lifecycle, AMoveBetweenHostParentsThatHaveNoNodesIsAChangeOfParentUnderTheRoot) {
    host::GameObject* first = host::GameObject::Create("first", nullptr);
    host::GameObject* second = host::GameObject::Create("second", nullptr);
    host::GameObject* object = host::GameObject::Create("moved", first->GetTransform());
    RGUINode* node = RGUINodeTree::CreateNodes(object);
    // The host parent has no node, so the new node hangs directly under the root node, at depth 1.
    // The flags set by its creation are cleared so that those seen later can only come from the
    // move.
    ASSERT_EQ(node->parent, RGUINode::rootNode);
    node->ClearFlag(RGUINodeFlag::ParentNodeChange | RGUINodeFlag::ParentTransformPathChange);

    object->GetTransform()->SetParent(second->GetTransform(), false);
    EXPECT_EQ(node->parent, RGUINode::rootNode);
    EXPECT_EQ(node->depth, 1);
    // The parent node is the root node before and after, yet the host parent is another one, so
    // both flags must be raised; comparing the parent nodes alone would miss the move.
    EXPECT_TRUE(node->HasFlag(RGUINodeFlag::ParentNodeChange));
    EXPECT_TRUE(node->HasFlag(RGUINodeFlag::ParentTransformPathChange));

    // Under the scene's own root the host parent is the root node's, which has no transform: a move within it.
    node->ClearFlag(RGUINodeFlag::ParentNodeChange | RGUINodeFlag::ParentTransformPathChange);
    object->GetTransform()->SetParent(nullptr, false);
    EXPECT_TRUE(node->HasFlag(RGUINodeFlag::ParentTransformPathChange));
    EXPECT_FALSE(node->HasFlag(RGUINodeFlag::ParentNodeChange));
    for (host::GameObject* made : {object, first, second}) RGUIGameObjects::Destroy(made);
}

TEST_F(Lifecycle, ObjectsThatTheHostDestroysTakeTheirNodesAlong) {
    RGUINode* root = world.Build(Probed("a", {Probed("b"), Probed("c", {}, R"("active": false,)")}));
    Heard();
    // Goes past the pool: the objects are really gone and the pool stays empty. The inactive c was
    // never awake, so it hears neither disable nor destroy, but its component is released like the
    // others, children before their parent.
    root->GetGameObject()->Destroy();
    world.Drain();
    EXPECT_EQ(Heard(), "disable:a disable:b destroy:a destroy:b release:b release:c release:a");
    EXPECT_FALSE(world.GetLayer()->IsExistsChildNode());
    EXPECT_EQ(RGUIGameObjectPool::GetInPoolGoCount(), 0);
}

TEST_F(Lifecycle, AnAddedComponentCatchesUpAndASwitchReachesItsHooks) {
    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    Probe* probe = node->GetOrAddCom<Probe>();
    EXPECT_EQ(node->GetOrAddCom<Probe>(), probe);
    EXPECT_EQ(node->GetOrAddCom(ComType::WebglInputXiaoMi), nullptr);
    // Four switches in a row bring two hooks. The first one disables and the second changes
    // nothing. Switching the node off, and then the component on, stays silent because the other
    // of the two is off each time; only when both are on does enable follow.
    probe->SetIsEnabled(false);
    probe->SetIsEnabled(false);
    node->SetGoActive(false);
    probe->SetIsEnabled(true);
    node->SetGoActive(true);
    EXPECT_EQ(Heard(), "read:n awake:n enable:n disable:n enable:n");
}

TEST_F(Lifecycle, AComponentThatSwitchesItsNodeOverLeavesEachComponentWithTheLatestNews) {
    // A second kind of probe, so that one node carries two.
    const ComKinds::Replacement second = ComKinds::Replace(Kind<Probe>(ComType::ClickManager));
    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    RGUICom* first = node->GetOrAddCom<Probe>();
    RGUICom* other = node->GetOrAddCom(ComType::ClickManager);
    std::map<const RGUICom*, std::string> last;
    const auto switchOver = [&](std::string_view hook, bool isActive) {
        // The hook and the wanted state are copied, since they are parameters of a call that has
        // returned by the time the reaction runs; all else is a local of the test and is taken by
        // reference.
        return [&, hook, isActive](Probe& probe, std::string_view heard) {
            // The news is noted before the node is switched over. The switch sends out newer hooks
            // from within this call, and noting the older one afterwards would overwrite them.
            if (heard == "enable" || heard == "disable") last[&probe] = heard;
            if (&probe == first && heard == hook) probe.node->SetGoActive(isActive);
        };
    };

    // The first one's enable switches the node off: the second, after it, must not be enabled.
    node->SetGoActive(false);
    reaction = switchOver("enable", false);
    node->SetGoActive(true);
    EXPECT_EQ(node->activeState, ActiveState::Disable);
    EXPECT_EQ(last[first], "disable");
    // The map was empty when the node was switched on, so the second component must really have
    // heard a disable; had it been passed over in silence, its entry would be an empty text.
    EXPECT_EQ(last[other], "disable");

    // And the other way round.
    reaction = nullptr;
    node->SetGoActive(true);
    reaction = switchOver("disable", true);
    node->SetGoActive(false);
    EXPECT_EQ(node->activeState, ActiveState::Enable);
    EXPECT_EQ(last[first], "enable");
    EXPECT_EQ(last[other], "enable");

    // A component added to an enabled node that switches it off in its own enable hears of it too, though the block's
    // call to all went out before it was in the block.
    reaction = [&](Probe& probe, std::string_view heard) {
        if (heard == "enable" || heard == "disable") last[&probe] = heard;
        if (probe.comType == ComType::ClickableObject && heard == "enable") probe.node->SetGoActive(false);
    };
    const ComKinds::Replacement third = ComKinds::Replace(Kind<Probe>(ComType::ClickableObject));
    RGUINode* added = RGUIGameObjects::CreateTransformNode("m", world.GetLayer()->transform);
    // The component hears its enable while it is still being added, and switches the node off from
    // there. The call must still return it, with the disable as the last thing that it heard.
    RGUICom* late = added->GetOrAddCom(ComType::ClickableObject);
    EXPECT_EQ(added->activeState, ActiveState::Disable);
    EXPECT_EQ(last[late], "disable");

    reaction = nullptr;
    Destroy(node);
    Destroy(added);
    world.Drain();
}

TEST_F(Lifecycle, AnAddedComponentBringsItsCompanionsFirstAndTakesItsFamilysShortcut) {
    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    RGUIComBlock& block = *node->comBlock;
    RGUICom* image = node->GetOrAddCom(ComType::Image);
    EXPECT_EQ(log.Count("请确保在Add到RectTransform下, Image"), 1);
    // Lists the kinds in the order in which the block holds them, which shows that a companion was
    // added before the component that needs it.
    const auto kinds = [&] {
        std::vector<ComType> found;
        for (const RGUICom* com : block.GetComs()) found.push_back(com->comType);
        return found;
    };
    EXPECT_EQ(kinds(), (std::vector{ComType::Transform, ComType::CanvasRenderer, ComType::Image}));
    // The group gains the bit 4 from the image and its companion together. The raw image below
    // adds no bit of its own to the group.
    EXPECT_EQ(node->GetEntity()->componentGroupId, 1 | 4);
    EXPECT_EQ(block.TryGetGraphicCom(), image);

    RGUICom* raw = node->GetOrAddCom(ComType::RawImage);
    // The image and the raw image are each reported, as the node has a plain transform.
    expectedBugs = 2;
    EXPECT_EQ(block.TryGetGraphicCom(), raw) << "the newest of the family";
    // Only the shortcut shared by all graphics moves on to the newest; the one for images keeps
    // pointing to the image.
    EXPECT_EQ(block.TryGetImageCom<RGUICom>(), image);
    EXPECT_EQ(block.TryGetTextCom<RGUICom>(), nullptr);

    node->GetOrAddCom(ComType::MeshRenderer);
    EXPECT_EQ(kinds().end()[-2], ComType::MeshFilter);
    EXPECT_EQ(kinds().back(), ComType::MeshRenderer);
    EXPECT_EQ(node->GetEntity()->componentGroupId, 1 | 4 | 32 | 64);
    EXPECT_TRUE(block.GetCom(ComType::MeshFilter)->GetComponent() &&
                block.GetCom(ComType::MeshRenderer)->GetComponent());
}

TEST_F(Lifecycle, RenderersAreListedInTheirFamilysOrderAndThoseOfAnInactiveNodeOnlyWhenAsked) {
    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    // Added in the reverse of the order expected below, so the list cannot just be following the
    // order of adding.
    for (const ComType kind : {ComType::MeshRenderer, ComType::SkinnedMeshRenderer, ComType::ParticleSystem})
        node->GetOrAddCom(kind);
    const auto listed = [&](bool includeInactive) {
        std::vector<RGUICom*> found;
        node->comBlock->TryGetRendererComs(found, includeInactive);
        std::vector<ComType> kinds;
        for (const RGUICom* com : found) kinds.push_back(com->comType);
        return kinds;
    };
    const std::vector ordered{ComType::ParticleSystem, ComType::SkinnedMeshRenderer, ComType::MeshRenderer};
    EXPECT_EQ(listed(false), ordered);
    node->SetGoActive(false);
    EXPECT_TRUE(listed(false).empty());
    EXPECT_EQ(listed(true), ordered);
}

TEST_F(Lifecycle, InDebugModeAReleasedBlockReportsWhatItLacksAndLeavesNothingBehind) {
    const KeptValues keep(RGUIEngine::isDebug);
    RGUIEngine::isDebug = true;
    // A camera whose component tells of no host camera, though the object is given one.
    const ComKinds::Replacement camera = ComKinds::Replace(Kind<Probe>(ComType::Camera).Wrapping<host::Camera>());
    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    RGUIComBlock* block = node->comBlock;
    RGUICom* image = node->GetOrAddCom(ComType::Image);
    RGUICom* probe = node->GetOrAddCom(ComType::Camera);
    EXPECT_TRUE(node->GetGameObject()->GetComponent<host::Camera>());
    // The entity claims a light that the block never made.
    node->GetEntity()->componentGroupId |= ComponentTypeMask(ComType::Light);
    // A copy of the pointers, because the release empties the block's own list. The components
    // themselves can still be read afterwards, marked with the kind Max as belonging to nobody.
    const std::vector<RGUICom*> former(block->GetComs().begin(), block->GetComs().end());
    // One report is for the image on a node without a RectTransform, one for the light that has no
    // component, and one for the camera whose component has no host counterpart.
    expectedBugs = 3;

    Destroy(node);
    world.Drain();
    EXPECT_EQ(log.Count("[RGUIComBlock] Release BigBug!!! Orvel组件没有创建对应的Com n, Light, 4"), 1);
    EXPECT_EQ(log.Count("[RGUIComBlock] Release BigBug!!! Com没有对应的orvel组件: n, Camera"), 1);
    EXPECT_FALSE(block->node || !block->GetComs().empty() || block->TryGetGraphicCom() ||
                 block->TryGetImageCom<RGUICom>() || block->GetCom(ComType::Camera));
    for (const RGUICom* com : former) EXPECT_EQ(com->comType, ComType::Max);
    EXPECT_TRUE(image && probe);
}

TEST_F(Lifecycle, AnEntityAddsTheKindOfAHostTypeThroughItsBlockAndNothingWithoutOne) {
    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    RGUIEntity& entity = *node->GetEntity();
    // An unknown type must leave the block as it was, with the transform as its only component.
    EXPECT_EQ(entity.GetOrAddComonentAndCom(typeid(RGUIEntity)), nullptr) << "a type that no kind wraps";
    EXPECT_EQ(node->comBlock->GetComs().size(), 1u);
    host::Component* filter = entity.GetOrAddComonentAndCom(typeid(host::MeshFilter));
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter, node->GetGameObject()->GetComponentOfType(typeid(host::MeshFilter)));
    EXPECT_EQ(entity.GetComponent(ComType::MeshFilter), filter);
    EXPECT_EQ(entity.GetOrAddComonentAndCom(ComType::MeshFilter), filter);

    host::GameObject* bare = host::GameObject::Create("bare", world.GetLayer()->transform);
    // An entity without a node has no block to ask. Every query answers null, and the attempt to
    // add must not leave a host component behind either, as the last check makes sure.
    const RGUIEntity& unlinked = *bare->AddComponent<RGUIEntity>();
    EXPECT_FALSE(unlinked.GetCom(ComType::Transform) || unlinked.GetOrAddCom(ComType::MeshFilter) ||
                 unlinked.GetOrAddComonentAndCom(typeid(host::MeshFilter)) || unlinked.TryGetLayoutCom());
    EXPECT_FALSE(bare->GetComponentOfType(typeid(host::MeshFilter)));
}

TEST_F(Lifecycle, AHostObjectsNodeWrapsTheHostComponentsItCarriesUnlessItsKindsAreKnownAlready) {
    const auto carrying = [&](std::string_view name) {
        host::GameObject* object = host::GameObject::Create(name, world.GetLayer()->transform);
        object->AddComponent<host::MeshFilter>();
        object->AddComponent<host::MeshRenderer>();
        return object;
    };
    host::GameObject* plain = carrying("plain");
    host::GameObject* known = carrying("known");
    // A group that is already set is taken as it stands, here the transform and the mesh filter.
    // The mesh renderer that the object also carries is therefore not wrapped, while the plain
    // object has its components looked up and gets both.
    known->AddComponent<RGUIEntity>()->componentGroupId = 1 | 32;

    const RGUINode* found = RGUINodeTree::CreateNodes(plain);
    const RGUINode* kept = RGUINodeTree::CreateNodes(known);
    world.Drain();
    EXPECT_EQ(found->GetEntity()->componentGroupId, 1 | 32 | 64);
    EXPECT_TRUE(found->GetCom(ComType::MeshFilter) && found->GetCom(ComType::MeshRenderer));
    EXPECT_EQ(kept->GetEntity()->componentGroupId, 1 | 32) << "a group that is known is not worked out again";
    EXPECT_TRUE(kept->GetCom(ComType::MeshFilter) && !kept->GetCom(ComType::MeshRenderer));
}

TEST_F(Lifecycle, AFileBlockMakesTheFirstComponentOfEachKindWithItsSwitchAndWakesNone) {
    // One block that lists the probe's kind twice, first switched off, neither with a record.
    const auto kind = static_cast<uint8_t>(Probe::kComType);
    pack::ByteWriter block;
    // One block with two entries. Each entry is a kind, a switch of one byte and the index of its
    // record, where -1 stands for none.
    block.Int(1).Byte(2).Byte(kind).Byte(0).Int(-1).Byte(kind).Byte(1).Int(-1);
    const Bytes bytes = LaySections({{ToUnderlying(SerializeID::ComBlockPool), block.Take()}});
    MemStream stream(bytes);
    const Ref<RGUIData> file = RGUIData::ReadDataInBuffer(9, "blocks", stream);
    ASSERT_TRUE(file);

    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    Heard();
    node->comBlock->ReadInPool(file.Get(), 0);
    // One read for two entries shows that the second was passed over, so the component keeps the
    // first one's switch, which is off. No awake follows, since reading a block only makes the
    // components.
    EXPECT_EQ(Heard(), "read:n");
    ASSERT_TRUE(node->GetCom<Probe>());
    EXPECT_FALSE(node->GetCom<Probe>()->IsEnabled());
    // The transform that the node came with, and a single probe.
    EXPECT_EQ(node->comBlock->GetComs().size(), 2u);
}

/// A mesh modifier that answers both of the block's questions as it is told.
struct Answering : RGUICom {
    bool IsRaycastLocationValid(Vector2, host::Camera*) override { return answer; }
    bool TryGenerateModifyMeshIdentifier(RGUIGraphicMeshIdentifier&) override { return answer; }
    bool answer = true;
};

TEST_F(Lifecycle, TheBlockAsksOnlyItsEnabledComponentsAndAnyOfThemCanSayNo) {
    const auto shadowKind = ComKinds::Replace(Kind<Answering>(ComType::Shadow));
    const auto outlineKind = ComKinds::Replace(Kind<Answering>(ComType::Outline));
    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    RGUIComBlock& block = *node->comBlock;
    RGUIGraphicMeshIdentifier identifier;
    // With no modifier to ask, both questions are answered with yes.
    EXPECT_TRUE(block.TryGenerateModifyMeshIdentifier(identifier) && block.IsRaycastLocationValid({}, nullptr));

    node->GetOrAddCom(ComType::Shadow);
    auto* outline = static_cast<Answering*>(node->GetOrAddCom(ComType::Outline));
    outline->answer = false;
    // While it is switched off, its no does not count and the shadow's yes stands. Once it is on,
    // the single no outweighs the yes.
    outline->SetIsEnabled(false);
    EXPECT_TRUE(block.TryGenerateModifyMeshIdentifier(identifier));
    EXPECT_TRUE(block.IsRaycastLocationValid({}, nullptr));
    outline->SetIsEnabled(true);
    EXPECT_FALSE(block.TryGenerateModifyMeshIdentifier(identifier));
    EXPECT_FALSE(block.IsRaycastLocationValid({}, nullptr));
}

/// A mesh modifier that adds to the vertex count, and brings another modifier the first time that it is asked.
struct Bringing : RGUICom {
    void TryGenerateModifyMeshCount(int& vertexCount) override {
        vertexCount += 1;
        // Changes the block's list while the block is going through it. Later calls find the
        // component that is there and add nothing.
        GetOrAddCom(ComType::Outline);
    }
};
struct Brought : RGUICom {
    void TryGenerateModifyMeshCount(int& vertexCount) override { vertexCount += 10; }
};

TEST_F(Lifecycle, AComponentAddedWhileTheModifiersAreAskedIsAskedAsWell) {
    const auto shadowKind = ComKinds::Replace(Kind<Bringing>(ComType::Shadow));
    const auto outlineKind = ComKinds::Replace(Kind<Brought>(ComType::Outline));
    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    node->GetOrAddCom(ComType::Shadow);
    int vertexCount = 0;
    node->comBlock->TryGenerateModifyMeshCount(vertexCount);
    // One from the first modifier and ten from the one it brought. A result of 1 would mean that
    // the newcomer was missed.
    EXPECT_EQ(vertexCount, 11);
}

TEST_F(Lifecycle, ASwitchMarksAnActiveNodeEvenWhenTheHooksAreNotTold) {
    RGUINode* root = world.Build(Probed("a"));
    StepFrames();
    Heard();
    Probe* probe = root->GetCom<Probe>();
    // The second argument keeps the hooks silent. The node is marked all the same, so the next
    // frame draws it again and "render:a" is heard without a disable.
    probe->SetIsEnabled(false, false);
    EXPECT_TRUE(root->HasFlag(RGUINodeFlag::ActiveStateChange));
    StepFrames();
    EXPECT_EQ(Heard("render disable"), "render:a");

    // On a node that is off, the switch is only stored.
    root->SetGoActive(false);
    StepFrames();
    Heard();
    probe->SetIsEnabled(true);
    StepFrames();
    EXPECT_TRUE(probe->IsEnabled());
    EXPECT_EQ(Heard("render enable"), "");
}

TEST_F(Lifecycle, ScriptsForgetEachComponentAndTheHostComponentThatItWraps) {
    RGUINode* node = RGUIGameObjects::CreateTransformNode("n", world.GetLayer()->transform);
    const RGUICom* filter = node->GetOrAddCom(ComType::MeshFilter);
    ASSERT_TRUE(filter && filter->GetComponent());
    std::vector<const void*> forgotten;
    KeptValues keep(WebGLBridge::RemoveLuaObject);
    // The bridge's callback is replaced for this test only; keep puts the former one back, as this
    // one writes to a local list.
    WebGLBridge::RemoveLuaObject = [&](const void* object) { forgotten.push_back(object); };
    node->OnRemoveLuaReference();
    ASSERT_GE(forgotten.size(), 2u);
    // The filter was added last, so its two entries close the list, the component before its host
    // component. The cast to a void pointer gives the address of the whole object, which makes the
    // comparison independent of the base class through which it was passed.
    EXPECT_EQ(forgotten.end()[-2], dynamic_cast<const void*>(filter));
    EXPECT_EQ(forgotten.back(), dynamic_cast<const void*>(filter->GetComponent()));
}

TEST_F(Lifecycle, QueriesTreatInactiveNodesEachInTheirWay) {
    RGUINode* root = world.Build(Probed("a", {Probed("b", {Probed("c")}), Probed("d")}));
    RGUINode* c = root->FindChildNodeByName("c", true);
    const auto names = [](auto query) {
        std::vector<Probe*> found;
        query(found);
        std::string text;
        for (const Probe* probe : found) text += probe->GetName();
        return text;
    };
    // Switches b off, which makes c inactive too, although c's own switch stays on.
    root->firstChild->SetGoActive(false);
    constexpr ComType kind = Probe::kComType;
    EXPECT_EQ(names([&](auto& list) { root->GetComsInChildrenNodes(kind, list, true, true, true); }), "abcd");
    // Leaves out a, where the search starts, and everything from the inactive b downwards, so only
    // d remains. The query after it still gives c, the node that it starts from, in spite of b
    // being off.
    EXPECT_EQ(names([&](auto& list) { root->GetComsInChildrenNodes(kind, list, false, true, false); }), "d");
    EXPECT_EQ(names([&](auto& list) { c->GetComsInChildrenNodes(kind, list, true, true, false); }), "c");
    // Goes upwards from the node itself, nearest first. Asked for a single active one, the next
    // line passes over c and b and ends at the root.
    EXPECT_EQ(names([&](auto& list) { c->GetComsInParentNodes(kind, list, true, true); }), "cba");
    EXPECT_EQ(c->GetComInParentNodes(kind, true, false)->node, root);
    EXPECT_EQ(c->GetComInChildrenNodes(kind, true, false, true), nullptr);
    EXPECT_EQ(root->GetComInChildrenNodes(kind, false, false, true)->node, root->lastChild);

    // The new name reaches the host object only: paths are compared with the name that the node
    // was built with. An empty step, as in "b//c", matches nothing.
    c->GetGameObject()->SetName("renamed");
    EXPECT_EQ(root->FindChildNodeByPath("b/c"), c);
    EXPECT_EQ(root->FindChildNodeByPath("b//c"), nullptr);
}

TEST_F(Lifecycle, HostComponentsWithoutAKindAreFoundOnTheSceneObjectsBelow) {
    using ::testing::ElementsAre;
    using ::testing::IsEmpty;
    RGUINode* root = world.Build(Probed("a", {Probed("b", {Probed("c")}), Probed("d")}));
    RGUINode* b = root->FindChildNodeByName("b", false);
    RGUINode* d = root->FindChildNodeByName("d", false);
    // These components are put on the host objects directly, so no component of the UI stands for
    // them and only a walk over the scene objects can find them. With b off, the particle system
    // on c is found only when inactive objects are included.
    auto* system = root->FindChildNodeByPath("b/c")->GetGameObject()->AddComponent<host::ParticleSystem>();
    auto* animator = d->GetGameObject()->AddComponent<host::Animator>();
    auto* animation = root->GetGameObject()->AddComponent<host::Animation>();
    b->SetGoActive(false);
    EXPECT_THAT(root->GetParticleSystemsInChildren(true), ElementsAre(system));
    EXPECT_THAT(root->GetParticleSystemsInChildren(false), IsEmpty());
    EXPECT_THAT(root->GetAnimatorsInChildren(false), ElementsAre(animator));
    EXPECT_THAT(root->GetAnimationsInChildren(false), ElementsAre(animation));
    EXPECT_THAT(d->GetAnimationsInChildren(true), IsEmpty());
    EXPECT_THAT(b->GetAnimatorsInChildren(true), IsEmpty());
}

// A kind that a host component stands behind is looked up by the host's own walk, over active scene objects unless
// asked otherwise; a kind of the UI has none. A node switched off by force stays off whatever it is asked.
TEST_F(Lifecycle, HostComponentsOfAKindAreFoundUpAndDownTheSceneObjects) {
    using ::testing::ElementsAre;
    RGUINode* root = world.Build(Probed("a", {Probed("b", {Probed("c")}), Probed("d")}));
    RGUINode* b = root->FindChildNodeByName("b", false);
    RGUINode* c = root->FindChildNodeByPath("b/c");
    RGUINode* d = root->FindChildNodeByName("d", false);
    host::Light* above = root->GetGameObject()->AddComponent<host::Light>();
    host::Light* below = c->GetGameObject()->AddComponent<host::Light>();
    b->SetGoActive(false);
    // The walk upwards begins with c itself. Its own light is found when inactive objects count;
    // otherwise both c and b are skipped and the light on the root is the answer.
    EXPECT_EQ(c->GetComponentInParent(ComType::Light, true), below);
    EXPECT_EQ(c->GetComponentInParent(ComType::Light, false), above);
    EXPECT_EQ(b->GetComponentInChildren(ComType::Light, true), below);
    EXPECT_EQ(b->GetComponentInChildren(ComType::Light, false), nullptr);
    EXPECT_THAT(root->GetComponentsInChildren(ComType::Light, true), ElementsAre(above, below));
    EXPECT_THAT(root->GetComponentsInChildren(ComType::Light, false), ElementsAre(above));
    EXPECT_EQ(c->GetComponentInParent(ComType::Canvas, true), nullptr);

    // While the force is on, a request to switch on does not reach the object. Once it is lifted,
    // the same request works again.
    d->SetForceActiveOff(true);
    d->SetGoActive(true);
    EXPECT_FALSE(d->GetGameObject()->GetActiveSelf());
    d->SetForceActiveOff(false);
    d->SetGoActive(true);
    EXPECT_TRUE(d->GetGameObject()->GetActiveSelf());
}

TEST_F(Lifecycle, RunnersTakeChangesFromInsideAPass) {
    RGUINode* root = world.Build(Probed("a", {Probed("b"), Probed("c"), Probed("d")}));
    std::vector<Probe*> probes;
    root->GetComsInChildrenNodes(Probe::kComType, probes, true, true, true);
    for (int i : {0, 1, 2}) RGUIRunners::AddUpdate(probes[i]);
    reaction = [&](Probe& probe, std::string_view hook) {
        // Acts once, from the first member's update: it takes out itself and b, which has not had
        // its turn, adds c a second time and brings in d.
        if (hook != "update" || &probe != probes[0]) return;
        RGUIRunners::RemoveUpdate(probes[0]);
        RGUIRunners::RemoveUpdate(probes[1]);
        RGUIRunners::AddUpdate(probes[2]);
        RGUIRunners::AddUpdate(probes[3]);
    };
    StepFrames(2);
    // The first frame gives a and c: b is gone from the running pass already, and d has to wait.
    // The second gives c and d, with c called once in spite of being added twice.
    EXPECT_EQ(Heard("update"), "update:a update:c update:c update:d");

    // Registered twice, a is still called once. The order -1 puts b ahead of it, and c, which is
    // disabled, no longer gets its update.
    RGUIRunners::AddLateUpdate(probes[0], 0);
    RGUIRunners::AddLateUpdate(probes[0], 7);
    RGUIRunners::AddLateUpdate(probes[1], -1);
    probes[2]->SetIsEnabled(false);
    StepFrames();
    EXPECT_EQ(Heard("update late"), "update:d late:b late:a");

    // Whoever gets these components next has asked for nothing.
    Destroy(root);
    world.Drain();
    // Four nodes again, so the pool can hand out the components that were registered before. None
    // of them may still be on a list of the runners.
    world.Build(Probed("e", {Probed("f"), Probed("g"), Probed("h")}));
    StepFrames();
    EXPECT_EQ(Heard("update late"), "");
}

// The throw ends the engine's whole frame step, as it ends the pass: the managers after the runners, here the
// instantiation front, resume in the next frame.
TEST_F(Lifecycle, AThrowEndsTheEngineStepForThatFrameOnlyAndTheCanvasPhasesCallInactiveMembersToo) {
    RGUINode* root = world.Build(Probed("a", {Probed("b")}));
    std::vector<Probe*> probes;
    root->GetComsInChildrenNodes(Probe::kComType, probes, true, true, true);
    for (Probe* probe : probes) {
        RGUIRunners::AddUpdate(probe);
        RGUIRunners::AddPreRenderCanvasesUpdate(probe);
    }
    bool isThrowing = true;
    reaction = [&](Probe&, std::string_view hook) {
        // The exchange lowers the flag as it throws, so only the first update fails and the next
        // frame runs through.
        if (hook == "update" && std::exchange(isThrowing, false)) throw std::runtime_error("cannot update");
    };
    const auto job = RGUIGameObjects::AsyncInstantiateAndGetRootNode(world.AddTemplate("cell.prefab", Probed("c")),
                                                                     world.GetLayer()->transform, LoadPriority::Low);
    ASSERT_TRUE(job);
    bool isError = false;
    StepFrames();
    // Each entry holds one colon, so this counts the calls: one of the two members was reached
    // before the throw.
    EXPECT_EQ(std::ranges::count(Heard("update"), ':'), 1);
    EXPECT_EQ(RGUIGameObjects::TryGetAsyncInstantiateGameObject(job->asyncCreaterId, isError), nullptr);
    StepFrames();
    EXPECT_EQ(std::ranges::count(Heard("update"), ':'), 2);
    EXPECT_EQ(RGUIGameObjects::TryGetAsyncInstantiateGameObject(job->asyncCreaterId, isError), job->rootNode);
    EXPECT_FALSE(isError);

    Heard();
    root->firstChild->SetGoActive(false);
    StepFrames();
    // The inactive b loses its update but is still called before the canvases are drawn.
    EXPECT_EQ(Heard("update pre"), "update:a pre:a pre:b");

    // A throw before the UI pass ends that pass too: what is dirty is drawn in the next frame.
    reaction = [&](Probe&, std::string_view hook) {
        if (hook == "pre" && std::exchange(isThrowing, false)) throw std::runtime_error("cannot prepare");
    };
    isThrowing = true;
    // Gives the frame something to draw, so that the missing render shows that the UI pass did not
    // run. The node stays dirty and is drawn in the frame after.
    RGUINodeTree::SetDirty(root);
    StepFrames();
    EXPECT_EQ(Heard("pre render"), "pre:a");
    StepFrames();
    EXPECT_EQ(Heard("pre render"), "pre:a pre:b render:a");
}

// The passes keep what they found of the nodes from one frame to the next: each change must still reach them, also one
// made by a member earlier in the same pass, and one made to a node above.
TEST_F(Lifecycle, RunnersFollowNodeActivity) {
    RGUINode* root = world.Build(Probed("a", {Probed("b", {Probed("c")}), Probed("d")}));
    std::vector<Probe*> probes;
    root->GetComsInChildrenNodes(Probe::kComType, probes, true, true, true);
    ASSERT_EQ(probes.size(), 4u);
    RGUINode* b = root->FindChildNodeByPath("b");
    RGUINode* d = root->FindChildNodeByPath("d");
    for (Probe* probe : probes) RGUIRunners::AddUpdate(probe);
    // Two undisturbed frames let the passes build up what they keep, so that the switches below
    // have something to outdate.
    StepFrames(2);
    EXPECT_EQ(Heard("update"), "update:a update:b update:c update:d update:a update:b update:c update:d");

    b->SetGoActive(false);
    StepFrames();
    EXPECT_EQ(Heard("update"), "update:a update:d");

    reaction = [&](Probe& probe, std::string_view hook) {
        if (hook != "update" || &probe != probes[0]) return;
        // Both changes must count in the pass that is under way: b and c, which were off when it
        // began, are called in it, and d is not.
        b->SetGoActive(true);
        d->SetGoActive(false);
    };
    StepFrames();
    EXPECT_EQ(Heard("update"), "update:a update:b update:c");
    reaction = nullptr;
    StepFrames();
    EXPECT_EQ(Heard("update"), "update:a update:b update:c");

    root->SetGoActive(false);
    StepFrames();
    EXPECT_EQ(Heard("update"), "");
}

// Between a stop and the next start the runners take nobody, so nothing that a stopping game registers is called in
// the next one.
TEST_F(Lifecycle, RunnersDropTheirMembersAtAStopAndTakeNobodyUntilTheNextStart) {
    RGUINode* root = world.Build(Probed("a", {Probed("b")}));
    std::vector<Probe*> probes;
    root->GetComsInChildrenNodes(Probe::kComType, probes, true, true, true);
    ASSERT_EQ(probes.size(), 2u);
    RGUIRunners::AddUpdate(probes[0]);
    RGUIRunners::AddLateUpdate(probes[0], 1);
    RGUIRunners::AddPreRenderCanvasesUpdate(probes[0]);
    StepFrames();
    EXPECT_EQ(Heard("update late pre"), "update:a late:a pre:a");

    RGUIRunners::OnGameStop();
    // These three calls fall between the stop and the start. They must have no effect, or b would
    // be called in the frame after.
    RGUIRunners::AddUpdate(probes[1]);
    RGUIRunners::AddLateUpdate(probes[1], 0);
    RGUIRunners::AddPreRenderCanvasesUpdate(probes[1]);
    RGUIRunners::Initialize();
    StepFrames();
    EXPECT_EQ(Heard("update late pre"), "");

    RGUIRunners::AddUpdate(probes[1]);
    StepFrames();
    EXPECT_EQ(Heard("update late pre"), "update:b");
}

TEST_F(Lifecycle, AStopEndsChildrenFirstAndTheNextRunStartsClean) {
    host::GameObject* identifier = world.AddTemplate("view.prefab", Probed("a", {Probed("b")}));
    const Handle<RGUINode> old = RGUIGameObjects::InstantiateNode(identifier, nullptr);
    // Holds the host object beyond the life of its node, since the stop takes the node and leaves
    // the object, which the test then destroys by itself.
    const Ref<host::GameObject> survivor = old->GetGameObject();
    // Leaves a creation unfinished on purpose, so that the stop also has to deal with a pending
    // job.
    RGUIGameObjects::AsyncInstantiateAndGetRootNode(identifier, world.GetLayer()->transform, LoadPriority::Low);
    Heard();

    world.Restart();
    // A stop goes from child to parent, the reverse of an ordinary destruction, which tells a
    // before b. No releases are heard.
    EXPECT_EQ(Heard(), "disable:b disable:a destroy:b destroy:a");
    EXPECT_FALSE(old);
    EXPECT_EQ(RGUINodeTree::GetNodeInGo(survivor.Get()), nullptr);
    EXPECT_EQ(RGUIPools::GetInUseCount(Probe::kComType), 0);
    survivor->Destroy();
    EXPECT_TRUE(world.Build(Probed("c"))->IsActive());
    StepFrames();
}

TEST_F(Lifecycle, AScriptMayStopTheGameFromAnyHook) {
    for (const std::string_view trigger :
         {"link", "awake", "enable", "update", "calc", "control", "render", "disable", "destroy"}) {
        bool hasStopped = false;
        reaction = [&](Probe& probe, std::string_view hook) {
            // Registers each probe so that the update trigger is heard at all.
            if (hook == "enable") RGUIRunners::AddUpdate(&probe);
            if (hook == trigger && !std::exchange(hasStopped, true)) RGUIEngine::OnGameStop();
        };
        // The stop may come while the tree is still being built, for link, awake or enable, and
        // the nodes are then gone when Build returns. A handle can tell that, a plain pointer
        // could not.
        const Handle<RGUINode> root = world.Build(Probed("a", {Probed("b")}));
        StepFrames();
        // Only the disable and destroy triggers get here without having stopped the game; they
        // need a destruction to be heard.
        if (!hasStopped) Destroy(root.Get());
        StepFrames();
        EXPECT_TRUE(hasStopped) << trigger;
        world.Restart();
    }
    reaction = nullptr;
}

}  // namespace
}  // namespace skiff::test
