/*
 * Exercises how object trees are built from templates, at once or spread over frames, and how
 * their objects and nodes go back to pools for reuse. A typical test registers a template, builds
 * it or starts a job and steps frames until a poll hands out the root, then destroys the result
 * and drains the world so that everything given back has settled before counting. The counts are
 * static totals, so tests compare them before and after. The pool learns the memory capacity when
 * it starts, which is why tests set that first and restart the world afterwards.
 */
#include <numeric>

#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/loop/time.h"
#include "loading/cache/base_res.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"
#include "object/com_core.h"
#include "object/create/game_object_creater.h"
#include "object/create/game_object_pool.h"
#include "object/data/data.h"
#include "object/engine_layers.h"
#include "object/name_table.h"
#include "object/object_engine.h"
#include "object/pools.h"
#include "object/probe.h"
#include "object/ui_prefab_pools.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "support/allocations.h"
#include "support/kept_values.h"

namespace skiff::test {
namespace {

using ::testing::ElementsAre;
using Objects = RGUIGameObjects;

// Poll overwrites isError, and Watch overwrites both isError and built, so a later call replaces
// the answer of an earlier one. Check or copy a result before starting the next job.
class Instantiation : public ProbeTest {
protected:
    int Start(host::GameObject* prefab, RGUINode* parent = nullptr, LoadPriority priority = LoadPriority::Normal) {
        return Objects::AsyncInstantiate(prefab, (parent ? parent : world.GetLayer())->transform, priority);
    }
    // Three answers are possible: a node when the job is done, null with isError false while it is
    // under way, and null with isError true when the job failed or its result was already taken.
    RGUINode* Poll(int id) { return Objects::TryGetAsyncInstantiateGameObject(id, isError); }

    // The totals include what rests in the pools. Subtracting that leaves what is in use, so a
    // node or object going back to its pool lowers the number although it still exists.
    static int CountNodes() { return RGUINodeTree::GetTotalNodeCount() - RGUINodeTree::GetPoolNodeCount(); }
    static int CountObjectsInUse() { return Objects::GetTotalGoCount() - RGUIGameObjectPool::GetInPoolGoCount(); }

    /// The new objects and the nodes of each frame, until the job is done.
    std::vector<std::pair<int, int>> Watch(int id) {
        std::vector<std::pair<int, int>> frames;
        // Polling comes before stepping, so a job that is ready at once gives an empty list, and
        // the frame that completes a job is still recorded. An error ends the loop as well and
        // leaves built null.
        while (!(built = Poll(id)) && !isError) {
            // Objects are measured by the full total, so one taken from the pool does not show,
            // while nodes are measured by use and show wherever they came from.
            const int objects = Objects::GetTotalGoCount(), nodes = CountNodes();
            StepFrames();
            frames.emplace_back(Objects::GetTotalGoCount() - objects, CountNodes() - nodes);
        }
        return frames;
    }

    bool isError = false;
    RGUINode* built = nullptr;
};

TEST_F(Instantiation, ALargeTemplateIsBuiltWithinEachFramesBudget) {
    using Frame = std::pair<int, int>;
    host::GameObject* prefab = world.AddTemplate("big.prefab", Flat(120));
    const int id = Start(prefab);
    // A frame has 50 units, one for each object or node, and objects come first. 50 + 50 + 20 make
    // the 120 objects, the 30 units left in the third frame begin the nodes, and 50 + 40 finish
    // them.
    EXPECT_THAT(Watch(id), ElementsAre(Frame(50, 0), Frame(50, 0), Frame(20, 30), Frame(0, 50), Frame(0, 40)));
    EXPECT_EQ(built->GetTransformChildCount(), 119);
    EXPECT_TRUE(built->lastChild->IsActive());
    EXPECT_EQ(built->GetGameObject()->GetLayer(), RGameLayers::GetUI());
    // The result was taken by Watch, so the same id now answers with an error.
    EXPECT_TRUE(!Poll(id) && isError);

    Objects::Destroy(built->GetGameObject());
    world.Drain();
    // The destroyed instance left its 120 objects in the pool. No new ones are needed, and the
    // whole budget goes to nodes: 50 + 50 + 20.
    EXPECT_THAT(Watch(Start(prefab)), ElementsAre(Frame(0, 50), Frame(0, 50), Frame(0, 20)));
    // With this flag a frame has 150 units: 120 objects and 30 nodes, then the other 90 nodes.
    // Objects have to be made again because the previous instance still holds the pooled ones.
    EXPECT_THAT(Watch(Start(world.AddTemplate("fast.prefab", Flat(120, R"("flags": ["CreateSpeedX3"],)")))),
                ElementsAre(Frame(120, 30), Frame(0, 90)));
}

TEST_F(Instantiation, EachObjectTakesTheLayerThatItsNodeNames) {
    host::GameObject* prefab = world.AddTemplate("layers.prefab", R"({"RectTransform": {}, "children": [
        {"layer": "Walkable"}, {"layer": "Water"}, {"layer": "Clickable"}, {"layer": "UIScene"},
        {"layer": "UIEffect1"}]})");
    // Both ways of building have to agree on the layers, so the same template goes through each of
    // them.
    for (const bool isSpread : {false, true}) {
        SCOPED_TRACE(isSpread ? "spread over frames" : "at once");
        if (isSpread) Watch(Start(prefab));
        RGUINode* root = isSpread ? built : Objects::InstantiateNode(prefab, world.GetLayer()->transform);
        ASSERT_TRUE(root);
        // The root names no layer and is expected on the UI layer; its children follow in the
        // order of the template.
        std::vector<int> layers{root->GetGameObject()->GetLayer()};
        for (const RGUINode* child = root->firstChild; child; child = child->nextBrother)
            layers.push_back(child->GetGameObject()->GetLayer());
        EXPECT_THAT(layers,
                    ElementsAre(RGameLayers::GetUI(), RGameLayers::GetWalkable(), RGameLayers::GetWater(),
                                RGameLayers::GetClickable(), RGameLayers::GetUIScene(), RGameLayers::GetUIEffect1()));
        Objects::Destroy(root->GetGameObject());
        // Lets the objects of the first pass return before the second, which may then be given
        // objects that last stood on another layer.
        world.Drain();
    }
}

TEST_F(Instantiation, JobsShareTheBudgetByPriority) {
    host::GameObject* prefab = world.AddTemplate("small.prefab", Flat(20));
    const int low = Start(prefab, nullptr, LoadPriority::Low);
    const int high = Start(prefab, nullptr, LoadPriority::High);
    // A job of priority Sync is complete at its first poll, with no frame in between.
    EXPECT_TRUE(Poll(Start(prefab, nullptr, LoadPriority::Sync)));
    StepFrames();
    // A job of 20 needs 20 units for objects and 20 for nodes. The high one takes 40 of the 50,
    // and the 10 left over cannot complete the low one.
    EXPECT_TRUE(Poll(high));
    EXPECT_TRUE(!Poll(low) && !isError);

    const int late = Start(prefab, nullptr, LoadPriority::WxSync);
    // Despite its name, WxSync does not finish at the first poll as Sync does; it still needs a
    // frame.
    EXPECT_FALSE(Poll(late));
    StepFrames();
    // The low job has at least 30 units to go and this one needs 40, together more than the 50 of
    // a frame. It can finish here only by going ahead of the job queued before it.
    EXPECT_TRUE(Poll(late));
}

TEST_F(Instantiation, AResultIsHandedOutOnceAndAHostCopyIsReadyAtTheFirstPoll) {
    const int id = Start(world.AddTemplate("small.prefab", Flat(3)), nullptr, LoadPriority::Sync);
    EXPECT_TRUE(Poll(id) && !isError);
    EXPECT_TRUE(!Poll(id) && isError) << "a job taken is forgotten";

    // A plain object has no tree to build from: the host copies it before the job is queued.
    const int objects = Objects::GetTotalGoCount();
    host::GameObject* plain = Objects::CreateSimpleGo("plain", world.GetLayer()->transform);
    EXPECT_EQ(Objects::GetTotalGoCount(), objects + 1);
    // Even at this priority the copy is ready without a frame, because the priority governs
    // building from a tree and not the host's copying.
    const RGUINode* copy = Poll(Start(plain, nullptr, LoadPriority::StealLow));
    ASSERT_TRUE(copy && !isError);
    EXPECT_NE(copy->GetGameObject(), plain);

    // Without a node of its own the object goes the host's deferred way.
    const Ref<host::GameObject> kept = plain;
    Objects::Destroy(plain);
    // The count falls with the call itself, while the object lives on until the frame is stepped.
    // A Ref reads as false once its object is destroyed.
    EXPECT_EQ(Objects::GetTotalGoCount(), objects);
    EXPECT_TRUE(kept);
    StepFrames();
    EXPECT_FALSE(kept);
}

TEST_F(Instantiation, EachRunNumbersItsJobsFromOneAndReportsTheTwoHundredAndFiftySixth) {
    // The jobs below ask by bundle and asset name, so the template has to be registered under that
    // name first.
    world.AddTemplate("one.prefab", "{}");
    std::vector<int> expected(256);
    std::iota(expected.begin(), expected.end(), 1);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(Format("run {0}", run));
        std::vector<int> ids;
        for (int i = 0; i < 256; ++i) {
            ids.push_back(*Objects::TryAsyncInstantiate(ObjectWorld::kBundle, "one.prefab", world.GetLayer()->transform,
                                                        LoadPriority::Low));
        }
        EXPECT_EQ(ids, expected);
        // The log runs on through the restart, so the number of matches equals the run. Both
        // searches finding one more each time shows that the message comes once per run, at 256
        // jobs.
        EXPECT_EQ(log.Count("[RGUIGameObjectCreater] creater数量太多，检查是否异常 : "), run);
        EXPECT_EQ(log.Count("检查是否异常 : 256"), run);
        // The restart sets the numbering back, so the second run is expected to count from 1
        // again.
        world.Restart();
    }
}

TEST_F(Instantiation, AStoppedGameHasNoBudgetUntilItStartsAgain) {
    Objects::SettMaxAsyncBudget(9);
    Objects::OnGameStop();
    EXPECT_FALSE(Objects::isInitialized);
    EXPECT_EQ(Objects::GetMaxAsyncBudget(), 0);
    EXPECT_EQ(Objects::GetTotalGoCount(), 0);
    Objects::Initialize();
    EXPECT_TRUE(Objects::isInitialized);
    // The 9 set before the stop is not remembered: stopping brings the budget to 0 and starting
    // brings it to 50.
    EXPECT_EQ(Objects::GetMaxAsyncBudget(), 50);
}

TEST_F(Instantiation, GivingUpAtAnyPointLeavesNothingBehind) {
    // The ways differ in two things: whether the parent goes before or after the job is given up,
    // and whether the second argument of the cancel is true, which clears away what was built, or
    // false, which leaves it under the parent.
    enum class How { Cancel, DestroyParentThenCancel, DestroyParentThenLeaveNodes, LeaveNodesThenDestroyParent };
    host::GameObject* prefab = world.AddTemplate("big.prefab", Flat(120));
    // Taken before the first parent is made, so each way has to come back to exactly these
    // numbers.
    const int nodes = CountNodes(), objects = CountObjectsInUse();

    for (const How how : {How::Cancel, How::DestroyParentThenCancel, How::DestroyParentThenLeaveNodes,
                          How::LeaveNodesThenDestroyParent}) {
        // A first build of 120 takes five frames. Stepping 0 to 5 stops it before it begins, among
        // the objects, among the nodes, and when it is complete but not collected. With objects
        // already in the pool the later rounds get there sooner.
        for (int frames = 0; frames <= 5; ++frames) {
            SCOPED_TRACE(Format("way {0} after {1} frames", how, frames));
            RGUINode* parent = Objects::CreateRectTransformNode("parent", world.GetLayer()->transform);
            const int id = Start(prefab, parent);
            StepFrames(frames);

            if (how == How::Cancel || how == How::LeaveNodesThenDestroyParent) {
                Objects::TryCancelAsyncInstantiateGameObject(id, how == How::Cancel);
                // The parent has to be empty right after a cancel that clears up, without waiting
                // for a drain. For the way that leaves nodes nothing is demanded here, since
                // children may remain until the parent is destroyed.
                EXPECT_TRUE(how != How::Cancel || !parent->IsExistsChildNode());
                Objects::Destroy(parent->GetGameObject());
            } else {
                Objects::Destroy(parent->GetGameObject());
                world.Drain();
                // With its parent gone the job has failed by itself. The cancel that follows must
                // cope with such an id, whichever flag it is given.
                EXPECT_TRUE(!Poll(id) && isError);
                Objects::TryCancelAsyncInstantiateGameObject(id, how == How::DestroyParentThenCancel);
            }
            world.Drain();
            EXPECT_EQ(CountNodes(), nodes);
            EXPECT_EQ(CountObjectsInUse(), objects);
            EXPECT_EQ(world.GetLayer()->GetTransformChildCount(), 0);
            // What the pool counts has to match what hangs under its root; otherwise an object was
            // counted without being put away, or put away without being counted.
            EXPECT_EQ(RGUIGameObjectPool::GetRootTransform()->GetChildCount(), RGUIGameObjectPool::GetInPoolGoCount());
        }
    }
}

TEST_F(Instantiation, ASwitchedOffPartOfATemplateBuiltOverFramesSleepsUntilItIsSwitchedOn) {
    const std::string off = Probed("off", {Probed("under")}, R"("active": false,)");
    Watch(Start(world.AddTemplate("panel.prefab", Probed("root", {off, Probed("on")}))));
    ASSERT_TRUE(built);
    // The job wakes the whole live part first and enables it afterwards. Neither "off" nor "under"
    // is heard, although both nodes have been built.
    EXPECT_EQ(Heard("awake enable"), "awake:root awake:on enable:root enable:on");
    RGUINode* asleep = built->firstChild;
    RGUINode* under = asleep->firstChild;
    // Only the object whose record is switched off is off; what hangs under it is off through it alone.
    EXPECT_FALSE(asleep->GetGameObject()->GetActiveSelf());
    EXPECT_TRUE(under->GetGameObject()->GetActiveSelf());
    // Both stay in UnAwake, the child too even though its own object is switched on, so switching
    // on the parent later has to reach down to it.
    EXPECT_EQ(asleep->activeState, ActiveState::UnAwake);
    EXPECT_EQ(under->activeState, ActiveState::UnAwake);

    // Each wakes and is switched on in one go, parent first.
    asleep->SetGoActive(true);
    EXPECT_EQ(Heard("awake enable"), "awake:off enable:off awake:under enable:under");
    EXPECT_EQ(under->activeState, ActiveState::Enable);
}

TEST_F(Instantiation, TheRootCanBeHadBeforeTheRest) {
    const auto job = Objects::AsyncInstantiateAndGetRootNode(
        world.AddTemplate("cell.prefab", Probed("a", {Probed("b")})), world.GetLayer()->transform, LoadPriority::Low);
    ASSERT_TRUE(job);
    // The root handed out early is a bare node: not yet valid for use and without children until
    // the job has run.
    EXPECT_TRUE(job->rootNode->IsInValid() && !job->rootNode->IsExistsChildNode());
    StepFrames();
    // The frame has built the nodes, yet no script has run. They are woken by the poll that hands
    // out the result, not by the end of the building.
    EXPECT_EQ(Heard(), "");
    // The poll returns the very node handed out early, so a pointer kept since then stays good.
    EXPECT_EQ(Poll(job->asyncCreaterId), job->rootNode);
    EXPECT_EQ(Heard("enable"), "enable:a enable:b");
}

/// A script may destroy the root it was handed early; the rest is then not built on a destroyed node.
TEST_F(Instantiation, ARootHadEarlyAndDestroyedFailsItsJob) {
    const int nodes = CountNodes();
    const auto job = Objects::AsyncInstantiateAndGetRootNode(
        world.AddTemplate("cell.prefab", Probed("a", {Probed("b")})), world.GetLayer()->transform, LoadPriority::Low);
    ASSERT_TRUE(job);
    Objects::Destroy(job->rootNode->GetGameObject());
    StepFrames();
    EXPECT_EQ(Poll(job->asyncCreaterId), nullptr);
    EXPECT_TRUE(isError);
    // Cancelling a job that has already failed must not give its nodes back a second time; the
    // count has to end where it began.
    Objects::TryCancelAsyncInstantiateGameObject(job->asyncCreaterId, true);
    world.Drain();
    EXPECT_EQ(CountNodes(), nodes);
}

TEST_F(Instantiation, GivingUpARootHadEarlyKeepsTheNodesHungUnderIt) {
    const int nodes = CountNodes();
    const auto job = Objects::AsyncInstantiateAndGetRootNode(
        world.AddTemplate("cell.prefab", Probed("a", {Probed("b")})), world.GetLayer()->transform, LoadPriority::Low);
    ASSERT_TRUE(job);
    // This node is not in the template, so the job has no record of it and must not sweep it away
    // with its own.
    RGUINode* hung = Objects::CreateRectTransformNode("hung", job->rootNode->transform);
    // Nodes are pooled, so a pointer alone does not tell whether it still means the same node. The
    // id taken now lets IsNodeValid decide that after the drain.
    const int hungId = hung->nodeId;

    Objects::TryCancelAsyncInstantiateGameObject(job->asyncCreaterId, true);
    world.Drain();
    // The template's nodes are gone; the one that a script hung under the root is whole, under a live node.
    EXPECT_EQ(CountNodes(), nodes + 1);
    EXPECT_TRUE(hung->IsNodeValid(hungId) && !hung->IsDie());
    EXPECT_TRUE(hung->parent && !hung->parent->IsInValid());
    Objects::Destroy(hung->GetGameObject());
    world.Drain();
    EXPECT_EQ(CountNodes(), nodes);
}

TEST_F(Instantiation, GivingUpACreationPoolsNoNodeThatIsInUseAndSaysSo) {
    const auto job = Objects::AsyncInstantiateAndGetRootNode(
        world.AddTemplate("cell.prefab", Probed("a", {Probed("b")})), world.GetLayer()->transform, LoadPriority::Low);
    ASSERT_TRUE(job);
    RGUINode* root = job->rootNode;
    const int rootId = root->nodeId;
    // Whatever brought it to life, a node that left its waiting state belongs to someone else now.
    root->SetActiveState(ActiveState::Enable);

    Objects::TryCancelAsyncInstantiateGameObject(job->asyncCreaterId, true);
    world.Drain();
    // Announces the one message that this test provokes on purpose.
    expectedBugs = 1;
    EXPECT_EQ(log.Count("TryCancelAsyncCreate, BigBug!!!, node已经被使用，不能回池!! a, a"), 1);
    EXPECT_TRUE(root->IsNodeValid(rootId));
    EXPECT_TRUE(root->isInChain) << "a node kept is kept among its parent's children";
    // The state was set by hand without waking anything, so it is taken back by hand before the
    // test ends.
    root->SetActiveState(ActiveState::None);
}

// The text goes through Format, hence the doubled braces; {0} is the place for extra fields of the
// root. The cell's table has one link inside its own subtree, "icon", and one that starts from the
// root of the template, "/title".
constexpr std::string_view kListTemplate = R"({{{0} "children": [
    {{"name": "title"}},
    {{"name": "list", "children": [
        {{"name": "cell", "NameTable": {{"entries": {{"icon": "icon", "title": "/title"}}}}, "children": [{{"name": "icon"}}]}}]}},
    {{"name": "footer"}}]}})";

TEST_F(Instantiation, ACloneLinksToItselfInsideAndToItsSourceOutside) {
    RGUINode* view = world.Build(Format(kListTemplate, R"("RectTransform": {},)"));
    // A second instance of the same template makes a wrong answer visible: a link looked up in the
    // latest instance would lead to this one's title and not to the title of view.
    world.Build(Format(kListTemplate, R"("RectTransform": {},)"));
    RGUINode* list = view->FindChildNodeByPath("list");
    RGUINode* clone = Objects::InstantiateNode(list->firstChild->GetGameObject(), list->transform);
    EXPECT_EQ(clone->GetCom<RGUINameTable>()->GetLinkNode(0), clone->firstChild);
    EXPECT_EQ(clone->GetCom<RGUINameTable>()->GetLinkNode(1), view->firstChild);
    // Starts with a leftover entry to show that GetInspectorInfo replaces what the vector held and
    // does not append to it.
    std::vector<std::string_view> names{"stale"};
    std::vector<RGUINode*> linked;
    clone->GetCom<RGUINameTable>()->GetInspectorInfo(names, linked);
    EXPECT_THAT(names, ElementsAre("icon", "title"));
    EXPECT_THAT(linked, ElementsAre(clone->firstChild, view->firstChild));

    // The clone is no part of the list's template.
    const int nodes = CountNodes();
    Objects::InstantiateNode(list->GetGameObject(), view->transform);
    // Three nodes are list, cell and icon. Had the clone under the list been taken along, its two
    // nodes would make it five.
    EXPECT_EQ(CountNodes() - nodes, 3);
    // The count covers the cell and the icon from the template; the clone hangs under the list but
    // is not included.
    EXPECT_EQ(list->linkChildrenCount, 2);
}

TEST_F(Instantiation, ARangeIsBuiltOnlyAsFarAsTheSubtreeOfItsFirstNode) {
    // title 1, list 2, cell 3, icon 4, footer 5: a range from the list that reached on into the footer would hang the
    // footer under the object of node 0, which this job never made.
    RGUINode* view = world.Build(Format(kListTemplate, ""));
    const NodeTreeItem& tree = *view->GetEntity()->treeInfo;
    struct Case {
        int startIndex, count;
        std::vector<std::string_view> names;
    };
    // The first range asks for nodes 2 to 5 and must stop before the footer at 5, leaving three.
    // The second asks for 5 to 7, past the last node, and is left with the footer.
    for (const auto& [startIndex, count, names] : {Case{2, 4, {"list", "cell", "icon"}}, Case{5, 3, {"footer"}}}) {
        SCOPED_TRACE(Format("{0} {1}", startIndex, count));
        const int before = log.Count("CreateInTreeInfo BigBug!!! 节点数量异常");
        RGUIGameObjectCreater job;
        RGUINode* root = job.CreateInTreeInfoSync({&tree, 0, nullptr, startIndex, count}, view->transform);
        ASSERT_TRUE(root);
        EXPECT_EQ(log.Count("CreateInTreeInfo BigBug!!! 节点数量异常"), before + 1);
        std::vector<std::string_view> built;
        // Following first children is enough to collect the names, because no node below the
        // starting one has more than one child: list, cell, icon.
        for (RGUINode* node = root; node; node = node->firstChild) built.push_back(node->GetEntity()->goName);
        EXPECT_EQ(built, names);
        // The walk above would miss a surplus sibling of the root, so that is checked separately.
        EXPECT_EQ(root->nextBrother, nullptr);
        // The linked children are the built nodes without the root: 2 for the list, 0 for the
        // footer.
        EXPECT_EQ(root->linkChildrenCount, std::ssize(names) - 1);
    }
    // Each of the two cases provokes its message once.
    expectedBugs = 2;
}

TEST_F(Instantiation, WithoutTheCacheAnOutsideLinkLeadsNowhere) {
    RGUINode* plain = world.Build(Format(kListTemplate, ""));
    world.Build(Flat(10));
    RGUINode* clone = Objects::InstantiateNode(plain->FindChildNodeByPath("list/cell")->GetGameObject(), nullptr);
    EXPECT_EQ(clone->GetCom<RGUINameTable>()->GetLinkNode(0), clone->firstChild);
    // The icon came along in the clone and is found there. The title did not, and the answer is
    // null and not a node of some other tree, such as the one built in between.
    EXPECT_EQ(clone->GetCom<RGUINameTable>()->GetLinkNode(1), nullptr);
}

TEST_F(Instantiation, TheDestructionOfAnyPartOfAnInstanceForgetsItsOutsideLinks) {
    RGUINode* view = world.Build(Format(kListTemplate, R"("RectTransform": {},)"));
    // No link leads to the footer. Losing this unrelated part is still enough for the instance to
    // give up its outside links.
    Objects::Destroy(view->lastChild->GetGameObject());
    StepFrames();
    RGUINode* list = view->FindChildNodeByPath("list");
    RGUINode* clone = Objects::InstantiateNode(list->firstChild->GetGameObject(), list->transform);
    EXPECT_EQ(clone->GetCom<RGUINameTable>()->GetLinkNode(0), clone->firstChild);
    EXPECT_EQ(clone->GetCom<RGUINameTable>()->GetLinkNode(1), nullptr);
    // The link to the icon resolves in silence; the one message belongs to the failed link to the
    // title.
    EXPECT_EQ(log.Count("[RGUINodeTreeBatcher] GetLinkEntityNode失败！cell, 1, 3, 2"), 1);
}

TEST_F(Instantiation, AHostCopyKeepsWhatWasAddedAndStillReadsItsRecords) {
    RGUINode* view = world.Build(Format(kListTemplate, R"("RectTransform": {},)"));
    // This node exists in the instance but not in the template, so a build from the template would
    // lose it.
    Objects::CreateRectTransformNode("added", view->transform);
    RGUINode* copy = Objects::InstantiateNodeWithoutTreeInfo(view->GetGameObject(), world.GetLayer()->transform);
    EXPECT_TRUE(copy->FindChildNodeByPath("added")->rectTransform);
    // The whole view was copied here, so the title lies inside the copy, and the link leads to the
    // copy's own title and not to that of the source.
    EXPECT_EQ(copy->FindChildNodeByPath("list/cell")->GetCom<RGUINameTable>()->GetLinkNode(1), copy->firstChild);
}

TEST_F(Instantiation, APooledObjectKeepsNothingOfItsLastUse) {
    // Position, scale, layer and active state all differ from what a fresh object has, so anything
    // carried over would show in the checks on the second node.
    RGUINode* first =
        world.Build(R"({"Transform": {"position": [1, 2, 3], "scale": [2, 2, 2]}, "layer": "Water", "active": false})");
    const host::GameObject* object = first->GetGameObject();
    EXPECT_EQ(object->GetLayer(), RGameLayers::GetWater());
    // The reference stays usable across the destruction because the entity remains on its object
    // in the pool, as the address check below confirms.
    const RGUIEntity& entity = *first->GetEntity();
    EXPECT_EQ(entity.GetAbName(), ObjectWorld::kBundle);
    EXPECT_NE(entity.GetAssetName(), "");
    EXPECT_GE(entity.GetRguiDataId(), 0);
    EXPECT_GE(entity.GetTreeId(), 0);
    Objects::Destroy(first->GetGameObject());
    world.Drain();

    RGUINode* second = Objects::CreateTransformNode("second", world.GetLayer()->transform);
    // The remaining checks mean something only if the same object came back, so the test stops
    // here otherwise.
    ASSERT_EQ(second->GetGameObject(), object);
    EXPECT_TRUE(second->IsActive());
    EXPECT_EQ(object->GetLayer(), 0);
    EXPECT_TRUE(second->transform->GetLocalToWorldMatrix() == Matrix4x4::Identity());
    EXPECT_EQ(&entity, second->GetEntity());
    EXPECT_EQ(entity.GetAbName(), "");
    EXPECT_EQ(entity.GetAssetName(), "");
    // The ids go back to -1 and not to 0, because 0 counts as a real id in the checks above.
    EXPECT_EQ(entity.GetRguiDataId(), -1);
    EXPECT_EQ(entity.GetTreeId(), -1);
    EXPECT_EQ(entity.GetComblockId(), 0);
}

TEST_F(Instantiation, ThePoolIsStockedAndTrimmedByMemory) {
    WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
    world.Restart();
    // The stock is made in portions over frames, and 37 of them are enough for all 18,000.
    StepFrames(37);
    EXPECT_EQ(RGUIGameObjectPool::GetInPoolGoCount(), 18'000);

    WebGLMemory::memoryCapacity = MemoryCapacity::Lowest;
    world.Restart();
    host::GameObject* prefab = world.AddTemplate("big.prefab", Flat(1000));
    // One common parent lets a single call send the four instances back, 4,001 objects with the
    // holder.
    RGUINode* holder = Objects::CreateTransformNode("holder", nullptr);
    for (int i = 0; i < 4; ++i) Objects::InstantiateNode(prefab, holder->transform);
    Objects::Destroy(holder->GetGameObject());
    world.Drain();
    // Bringing about 4,000 down to 3,000 at 21 a frame takes some 48 frames, so 60 leave a margin.
    StepFrames(60);
    // Trimming works while more than 3,000 are pooled and takes up to 21 at a time. From 3,001 the
    // last portion can leave 2,980, which is why the lower bound allows anything above 2,979.
    EXPECT_THAT(RGUIGameObjectPool::GetInPoolGoCount(), testing::AllOf(testing::Le(3000), testing::Gt(3000 - 21)));
}

// Objects made ahead wait bare, and get their entity when first taken: a node built on one is what it would be on a
// new object, with its entity second among the components and awake with it, and a returned one is taken again as is.
TEST_F(Instantiation, AnObjectMadeAheadServesANodeAsANewOneWould) {
    WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
    world.Restart();
    StepFrames(37);
    const host::GameObject* waiting = RGUIGameObjectPool::GetRootTransform()->GetLastChild()->GetGameObject();
    // The one component is the transform; the entity is missing until the object is first taken.
    EXPECT_EQ(waiting->GetComponents().size(), 1);

    host::GameObject* prefab = world.AddTemplate("view.prefab", Flat(3));
    RGUINode* view = Objects::InstantiateNode(prefab, world.GetLayer()->transform);
    RGUINode* plain = Objects::CreateTransformNode("plain", world.GetLayer()->transform);
    StepFrames();
    // The view took three and the plain node one. The frame stepped in between has not made up for
    // them.
    EXPECT_EQ(RGUIGameObjectPool::GetInPoolGoCount(), 18'000 - 4);
    for (const RGUINode* node : {view, view->firstChild, view->lastChild, plain}) {
        const host::GameObject& object = *node->GetGameObject();
        EXPECT_TRUE(node->IsActive());
        ASSERT_GE(object.GetComponents().size(), 2);
        EXPECT_EQ(object.GetComponents()[0], object.GetTransform());
        EXPECT_EQ(object.GetComponents()[1], node->GetEntity());
        EXPECT_TRUE(node->GetEntity()->IsActiveAndEnabled());
    }
    EXPECT_EQ(plain->GetGameObject()->GetComponents().size(), 2);

    const host::GameObject* object = plain->GetGameObject();
    const RGUIEntity* entity = plain->GetEntity();
    Objects::Destroy(plain->GetGameObject());
    world.Drain();
    RGUINode* again = Objects::CreateTransformNode("again", world.GetLayer()->transform);
    ASSERT_EQ(again->GetGameObject(), object);
    // The entity stays on the object through the pool, and the count below shows that no second
    // one is added when it is taken again.
    EXPECT_EQ(again->GetEntity(), entity);
    EXPECT_EQ(object->GetComponents().size(), 2);
}

TEST_F(Instantiation, WhatComesBackBeyondThePoolsCapsOrMarkedForDestructionIsDestroyed) {
    using Pool = RGUIGameObjectPool;
    WebGLMemory::memoryCapacity = MemoryCapacity::Lowest;
    world.Restart();
    // Hands bare objects straight to the pool, without nodes, at depth 0 and under the group of
    // objects that have just a transform.
    const auto giveBack = [](int count, bool isDestroyObj) {
        std::vector<Ref<host::GameObject>> objects;
        for (int i = 0; i < count; ++i) {
            objects.emplace_back(Objects::CreateSimpleGo("x"));
            Pool::AddGoBackPoolGo(objects.back().Get(), ComponentTypeMask(ComType::Transform), isDestroyObj, 0);
        }
        return objects;
    };

    // Beyond 2,000 waiting, a leaf is destroyed at once; one marked for destruction waits for its turn.
    const int made = Objects::GetTotalGoCount(), pooled = Pool::GetInPoolGoCount();
    const std::vector<Ref<host::GameObject>> marked = giveBack(1, true);
    giveBack(2002, false);
    // The limit is tested before adding, so an object still gets in while 2,000 wait. The marked
    // one and 2,000 others make 2,001, and the last two of the 2,002 are destroyed on the spot.
    EXPECT_EQ(Pool::GetWaitBackPoolGoCount(), 2001);
    EXPECT_EQ(Objects::GetTotalGoCount(), made + 2001);
    world.Drain();
    EXPECT_FALSE(marked[0]);
    // The drain destroys the marked object and pools the other 2,000, so the total falls by one.
    EXPECT_EQ(Pool::GetInPoolGoCount(), pooled + 2000);
    EXPECT_EQ(Objects::GetTotalGoCount(), made + 2000);

    // Beyond 6,000 pooled, what comes back is destroyed in its turn. Trimming takes up to 21 of the newest a frame, so
    // 40 returned a frame fill the pool up to the cap and no further.
    for (int frame = 0; frame < 1000 && Pool::GetInPoolGoCount() < 6001 - 21; ++frame) {
        giveBack(40, false);
        StepFrames();
    }
    for (int frame = 0; frame < 3; ++frame) {
        const int before = Objects::GetTotalGoCount();
        giveBack(40, false);
        StepFrames();
        // At 5,980 the pool takes in 21 of the 40, up to 6,001, and the other 19 are destroyed.
        // Trimming then removes 21, so 40 made and 40 destroyed leave both the pool and the total
        // unchanged.
        EXPECT_EQ(Pool::GetInPoolGoCount(), 6001 - 21);
        EXPECT_EQ(Pool::GetWaitBackPoolGoCount(), 0);
        EXPECT_EQ(Objects::GetTotalGoCount(), before);
    }
}

// In debug mode the pool tracks what waits to come back; an object destroyed in place of being pooled, or by somebody
// else while it waited, is no longer waiting, and the tracking must not keep it for the rest of the game.
TEST_F(Instantiation, InDebugModeWhatIsDestroyedOnItsWayBackIsNotTrackedAsWaiting) {
    using Pool = RGUIGameObjectPool;
    // The switch is static and would stay on for the tests that follow; keep holds the value from
    // before.
    const KeptValues keep(RGUIEngine::isDebug);
    RGUIEngine::isDebug = true;
    const Ref<host::GameObject> marked = Objects::CreateSimpleGo("marked");
    const Ref<host::GameObject> lost = Objects::CreateSimpleGo("lost");
    const Ref<host::GameObject> kept = Objects::CreateSimpleGo("kept");
    const int group = ComponentTypeMask(ComType::Transform);
    Pool::AddGoBackPoolGo(marked.Get(), group, true, 0);
    Pool::AddGoBackPoolGo(lost.Get(), group, false, 0);
    Pool::AddGoBackPoolGo(kept.Get(), group, false, 0);
    // Plays the somebody else: the object dies while the pool still has it in its queue.
    lost->Destroy();
    // Tracking is tidied when the queue reaches an object and not before, so all three still count
    // as waiting. The lost one is already destroyed, so it can be reached only through
    // GetEvenIfDestroyed.
    for (const Ref<host::GameObject>& object : {marked, lost, kept})
        EXPECT_TRUE(Pool::IsDebugInWaitBackPool(object.GetEvenIfDestroyed())) << object.GetEvenIfDestroyed()->GetName();

    world.Drain();
    EXPECT_FALSE(marked);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(Pool::IsDebugInPool(kept.Get()));
    for (const Ref<host::GameObject>& object : {marked, lost, kept})
        EXPECT_FALSE(Pool::IsDebugInWaitBackPool(object.GetEvenIfDestroyed()))
            << object.GetEvenIfDestroyed()->GetName();
    EXPECT_EQ(Pool::GetWaitBackPoolGoCount(), 0);
}

// Trimming destroys what it takes, so in debug mode that object leaves the tracking of pooled objects too.
TEST_F(Instantiation, InDebugModeATrimmedObjectIsNoLongerTrackedAsPooled) {
    using Pool = RGUIGameObjectPool;
    const KeptValues keep(RGUIEngine::isDebug);
    WebGLMemory::memoryCapacity = MemoryCapacity::Lowest;
    world.Restart();
    RGUIEngine::isDebug = true;
    std::vector<Ref<host::GameObject>> objects;
    // Each frame returns 40 and trims at most 21, so the pool climbs past 3,000 even once trimming
    // has begun, and the loop ends. The limit of 200 frames guards against a pool that stops
    // growing.
    for (int frame = 0; frame < 200 && Pool::GetInPoolGoCount() <= 3'000; ++frame) {
        for (int i = 0; i < 40; ++i) {
            objects.emplace_back(Objects::CreateSimpleGo("x"));
            Pool::AddGoBackPoolGo(objects.back().Get(), ComponentTypeMask(ComType::Transform), false, 0);
        }
        StepFrames();
    }
    int trimmed = 0;
    for (const Ref<host::GameObject>& object : objects) {
        // Objects that survived are rightly still in the pool; only the destroyed ones are of
        // interest.
        if (object) continue;
        ++trimmed;
        EXPECT_FALSE(Pool::IsDebugInPool(object.GetEvenIfDestroyed()));
    }
    // Without a trimmed object the loop above would have checked nothing and passed for no reason.
    EXPECT_GT(trimmed, 0);
}

// The order to make objects ahead is given on every device, and only then cancelled where memory is short.
TEST_F(Instantiation, DebugGroupingShowsTheOrderToMakeObjectsAheadAlsoWhereItIsCancelled) {
    using Pool = RGUIGameObjectPool;
    const KeptValues keep(Pool::isUseDebugGroup);
    WebGLMemory::memoryCapacity = MemoryCapacity::Low;
    world.Restart();
    Pool::isUseDebugGroup = true;
    const int group = ComponentTypeMask(ComType::Transform);
    const host::Transform* root = Pool::GetOrCreateGroupRoot(group);
    EXPECT_FALSE(Pool::TryGetGoInPool(group));
    // The group's name gives the number ordered and then the number pooled: 18000 were asked for,
    // and 0 are there because the order was cancelled.
    EXPECT_THAT(root->GetName(),
                testing::StartsWith(Format("Group({0})__18000/0/", RGUICore::CalcComponentGroupIdExcludeUI(group))));
    EXPECT_EQ(Pool::GetInPoolGoCount(), 0);
}

// The group's name counts what its stack holds: objects made ahead too, and one taken leaves the count at once.
TEST_F(Instantiation, DebugGroupingCountsWhatIsMadeAheadAsPooled) {
    using Pool = RGUIGameObjectPool;
    const KeptValues keep(Pool::isUseDebugGroup);
    WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
    world.Restart();
    Pool::isUseDebugGroup = true;
    StepFrames(37);
    const int group = ComponentTypeMask(ComType::Transform);
    // One taken from 18,000 has to show as 17,999 with no frame stepped in between.
    ASSERT_TRUE(Pool::TryGetGoInPool(group));
    EXPECT_THAT(
        Pool::GetOrCreateGroupRoot(group)->GetName(),
        testing::StartsWith(Format("Group({0})__18000/17999/", RGUICore::CalcComponentGroupIdExcludeUI(group))));
}

// Nesting has no fixed limit at run time, so the queues by depth make room for whatever depth comes back.
TEST_F(Instantiation, AnObjectFromBeyondTwoHundredAndFiftyFiveLevelsIsPooledAllTheSame) {
    using Pool = RGUIGameObjectPool;
    const int pooled = Pool::GetInPoolGoCount();
    const Ref<host::GameObject> deep = Objects::CreateSimpleGo("deep");
    Pool::AddGoBackPoolGo(deep.Get(), ComponentTypeMask(ComType::Transform), false, 300);
    world.Drain();
    ASSERT_TRUE(deep);
    EXPECT_EQ(Pool::GetInPoolGoCount(), pooled + 1);
    EXPECT_EQ(Pool::GetWaitBackPoolGoCount(), 0);
}

// An object that comes back still holding a child waits, and the rest of its depth with it, until the child has left
// it. Through a run of long frames a desktop takes 300 a frame in, a phone only what its memory allows.
TEST_F(Instantiation, ReturnedObjectsWaitForTheirChildrenAndCatchUpInLongFramesOffPhones) {
    using Pool = RGUIGameObjectPool;
    const KeptValues keep(WebGLMemory::memoryCapacity, SystemInfos::s_IsMobileDevice, SystemInfos::s_isInsideNetWork);
    WebGLMemory::memoryCapacity = MemoryCapacity::Big;
    SystemInfos::s_isInsideNetWork = true;
    world.Restart();
    // Lets the stock be completed first, so that objects made ahead do not disturb the counts
    // below.
    StepFrames(37);
    const int key = ComponentTypeMask(ComType::Transform);
    const auto giveBack = [&](std::string_view name, int depth) {
        const Ref<host::GameObject> object = Objects::CreateSimpleGo(name);
        Pool::AddGoBackPoolGo(object.Get(), key, false, depth);
        return object;
    };

    // Both have depth 0 and the parent is handed over first, so the leaf stands behind it in the
    // same queue.
    const Ref<host::GameObject> parent = giveBack("parent", 0), leaf = giveBack("leaf", 0);
    const Ref<host::GameObject> child = Objects::CreateSimpleGo("child");
    // The child arrives after its parent was handed back, so the pool does not find it until it
    // comes to take the parent in.
    child->GetTransform()->SetParent(parent->GetTransform(), false);
    const int pooled = Pool::GetInPoolGoCount();
    StepFrames();
    EXPECT_EQ(Pool::GetInPoolGoCount(), pooled) << "the leaf waits behind the parent";
    StepFrames();
    EXPECT_EQ(Pool::GetInPoolGoCount(), pooled + 1) << "the parent went to the back";
    EXPECT_EQ(log.Count("在回收过程中仍然存在子节点，请检查!!: parent, 1"), 1);
    // The child is taken in first, and leaves its parent free in the same frame.
    Pool::AddGoBackPoolGo(child.Get(), key, false, 1);
    StepFrames();
    // Three more than at the start: the leaf from the frame before, and now the child and then the
    // parent.
    EXPECT_EQ(Pool::GetInPoolGoCount(), pooled + 3);
    EXPECT_EQ(Pool::GetWaitBackPoolGoCount(), 0);
    // The parent went in last and comes out first: the pool hands out its newest object.
    EXPECT_EQ(Pool::TryGetGoInPool(key), parent.Get());

    host::Clock::UseManual(0.25);
    // A single slow frame is not enough to count as exceptional; it takes a long run of
    // quarter-second frames.
    StepFrames(181);
    ASSERT_TRUE(SRPTime::GetIsExceptionDeltaTime());
    for (const auto& [isMobile, taken] : {std::pair(false, 300), std::pair(true, 5)}) {
        SystemInfos::SetIsMobileDevice(isMobile);
        // 310 is more than the largest intake, so the number taken shows the pool's limit and not
        // a lack of objects.
        for (int i = 0; i < 310; ++i) giveBack("x", 0);
        const int before = Pool::GetInPoolGoCount();
        StepFrames();
        EXPECT_EQ(Pool::GetInPoolGoCount() - before, taken) << isMobile;
        // Clears the rest, 10 in the first case and 305 in the second, so the next count starts
        // from an empty queue.
        world.Drain();
    }
    // The clock is not among the values held by keep, so it is put back by hand.
    host::Clock::UseManual(kFrameSeconds);
    world.Restart();
}

// Until the pool has started, and again once it has stopped, it does not know the device, and keeps the general caps.
TEST_F(Instantiation, BeforeItStartsThePoolLetsTenThousandObjectsWait) {
    using Pool = RGUIGameObjectPool;
    WebGLMemory::memoryCapacity = MemoryCapacity::Lowest;
    world.Restart();
    Pool::OnGameStop();
    std::vector<Ref<host::GameObject>> objects;
    for (int i = 0; i < 10'002; ++i) {
        objects.emplace_back(Objects::CreateSimpleGo("x"));
        Pool::AddGoBackPoolGo(objects.back().Get(), ComponentTypeMask(ComType::Transform), false, 0);
    }
    // As with the smaller cap, the test comes before adding: the 10,001st object still gets in
    // while 10,000 wait, and the 10,002nd, at index 10,001, is turned away.
    EXPECT_EQ(Pool::GetWaitBackPoolGoCount(), 10'001);
    StepFrames();
    EXPECT_TRUE(objects[10'000]);
    EXPECT_FALSE(objects[10'001]);
    world.Restart();
}

TEST_F(Instantiation, ALoadPriorityReachesTheAttachmentsOfTheObject) {
    RGUINode* node = world.Build(R"({"MeshAttach": {"meshes": []}, "MaterialAttach": {"materials": [], "triggered": []},
        "children": [{"MeshAttach": {"meshes": []}}]})");
    // Two priorities other than Normal, set one after the other, show that a later call replaces
    // the earlier one.
    for (const LoadPriority priority : {LoadPriority::High, LoadPriority::Low}) {
        Objects::UpdateAttachLoadPriority(node->GetGameObject(), priority);
        EXPECT_EQ(node->GetCom<RGUIMaterialAttach>()->GetLoadPriority(), priority);
        EXPECT_EQ(node->GetCom<RGUIMeshAttach>()->GetLoadPriority(), priority);
    }
    // The call reaches the attachments of the object itself and does not go down to its children.
    EXPECT_EQ(node->firstChild->GetCom<RGUIMeshAttach>()->GetLoadPriority(), LoadPriority::Normal);
}

TEST_F(Instantiation, WarmPoolsAllocateNothing) {
    host::GameObject* prefab =
        world.AddTemplate("view.prefab", Flat(1000, R"("NameTable": {"entries": {"first": "GameObject"}},)"));
    const auto openAndClose = [&] {
        RGUINode* view = Objects::InstantiateNode(prefab, world.GetLayer()->transform);
        StepFrames();
        Objects::Destroy(view->GetGameObject());
        world.Drain();
    };
    // Two rounds come first to fill the pools and let their containers grow; the third, which is
    // counted, has to manage with what is there.
    openAndClose();
    openAndClose();
    EXPECT_EQ(CountAllocations(openAndClose), 0);
}

TEST_F(Instantiation, AHiddenInstanceIsCountedAndKeptForAMinute) {
    constexpr std::string_view kBundle = ObjectWorld::kBundle;
    world.AddTemplate("big.prefab", Flat(60));
    const int nodes = CountNodes();
    const auto ask = [] {
        return RGUIPrefabPools::TryGetOrLoadPrefab(ObjectWorld::kBundle, "big.prefab", LoadPriority::Normal, false);
    };
    EXPECT_FALSE(ask());
    StepFrames(2);
    // 60 objects and 60 nodes need at least three frames of 50, so this release meets an
    // unfinished build. Its nodes have to be back at once, without a drain.
    RGUIPrefabPools::ReleasePrefab(kBundle, "big.prefab");
    EXPECT_EQ(CountNodes(), nodes);

    // The resident resources hear of every template handed out, and keep those they list.
    auto resident = std::make_unique<WebGLBaseRes>();
    resident->SetDonotDestroyGoAndAttach(kBundle, "big.prefab");
    const WebGLBaseRes& baseRes = *resident;
    WebGLBundleCache::SetBaseRes(std::move(resident));
    host::GameObject* instance = nullptr;
    const bool isHandedOut = StepUntil([&] { return instance = ask(); });
    // Read before the next call takes the resources away, because baseRes refers to an object that
    // the cache owns by then.
    const GoDestroyPolicy policy = baseRes.GetGoDestroyPolicy("big.prefab");
    WebGLBundleCache::SetBaseRes(nullptr);
    ASSERT_TRUE(isHandedOut);
    EXPECT_EQ(policy, GoDestroyPolicy::NotDestroy);
    EXPECT_FALSE(instance->GetActiveInHierarchy());
    // An instance that is in use does not age: these 61 seconds pass before the release, and the
    // minute begins only with it.
    StepSeconds(61);
    RGUIPrefabPools::ReleasePrefab(kBundle, "big.prefab");
    StepSeconds(59);
    // Asking after 59 seconds finds the same instance and puts it in use again, so it needs
    // another release before it can expire.
    EXPECT_EQ(ask(), instance);
    RGUIPrefabPools::ReleasePrefab(kBundle, "big.prefab");
    StepSeconds(61);
    EXPECT_EQ(CountNodes(), nodes);
    EXPECT_EQ(RGUIPrefabPools::GetTotalPrefabCount(), 0);
}

// Destroying a hidden instance takes the scan's whole budget for the frame, so a minute after many were given back
// they go one a frame rather than all in one long frame.
TEST_F(Instantiation, IdleHiddenInstancesAreDestroyedOneAFrame) {
    const std::vector<std::string> names{"a.prefab", "b.prefab", "c.prefab"};
    for (const std::string& name : names) world.AddTemplate(name, Flat(2));
    for (const std::string& name : names) {
        ASSERT_TRUE(StepUntil([&] {
            return RGUIPrefabPools::TryGetOrLoadPrefab(ObjectWorld::kBundle, name, LoadPriority::Normal, false);
        }));
    }
    for (const std::string& name : names) RGUIPrefabPools::ReleasePrefab(ObjectWorld::kBundle, name);
    StepSeconds(59);
    EXPECT_EQ(RGUIPrefabPools::GetTotalPrefabCount(), 3);

    // Moves the clock without stepping a frame. All three are then 61 seconds idle at once, and
    // the loop can watch what each single frame does about it.
    host::Clock::Advance(2);
    std::vector<int> counts;
    for (int frame = 0; frame < 4; ++frame) {
        StepFrames();
        counts.push_back(RGUIPrefabPools::GetTotalPrefabCount());
    }
    EXPECT_THAT(counts, ElementsAre(2, 1, 0, 0));
}

TEST_F(Instantiation, IdentifiersAreCopiedFromOneTemplateAndStockedWhereMemoryAllows) {
    struct Case {
        MemoryCapacity capacity;
        int unnamed;  // the template, and the stock less the one taken
        int children;
    };
    // With stock, the template and 512 copies less the one taken leave 512 unnamed, and the named
    // one makes 513 children. Without stock there are just the template and the named one, so 1
    // and 2.
    for (const Case& test : {Case{MemoryCapacity::Low, 1, 2}, Case{MemoryCapacity::Normal, 512, 513}}) {
        SCOPED_TRACE(Format("{0}", test.capacity));
        WebGLMemory::memoryCapacity = test.capacity;
        world.Restart();
        // The root is not asked for directly; it is reached as the parent of the identifier just
        // handed out.
        const host::Transform& root = *world.AddTemplate("first.prefab", "{}")->GetTransform()->GetParent();
        int unnamed = 0;
        for (const host::Transform* child = root.GetFirstChild(); child; child = child->GetNextSibling()) {
            const auto* identifier = child->GetGameObject()->GetComponent<RGUIPrefabIdentifier>();
            unnamed += child->GetGameObject()->GetName() == "None" && identifier && identifier->assetName.empty();
        }
        EXPECT_EQ(unnamed, test.unnamed);
        EXPECT_EQ(root.GetChildCount(), test.children);
    }
}

TEST_F(Instantiation, AnIdentifierIsSharedAndThenUsedAgain) {
    host::GameObject* first = world.AddTemplate("first.prefab", R"({"Transform": {"scale": [3, 3, 3]}})");
    // Asking for the same name hands out the same identifier and adds a second user to the one
    // from AddTemplate, so two releases are needed below.
    EXPECT_EQ(RGUIPrefabPools::TryGetPrefabIdentifier(ObjectWorld::kBundle, "first.prefab", LoadPriority::Low, false),
              first);
    Objects::Instantiate(first, nullptr);
    EXPECT_EQ(first->GetTransform()->GetLocalScale().x, 3);

    RGUIPrefabPools::ReleasePrefabIdentifier(ObjectWorld::kBundle, "first.prefab");
    // One user is left after the first release, so another asset must not be given this
    // identifier.
    EXPECT_NE(world.AddTemplate("second.prefab", "{}"), first);
    RGUIPrefabPools::ReleasePrefabIdentifier(ObjectWorld::kBundle, "first.prefab");
    EXPECT_EQ(world.AddTemplate("third.prefab", "{}"), first);
    // The identifier reused for another asset has to build that asset: the name comes from the
    // third template and not from the first.
    EXPECT_EQ(Objects::Instantiate(first, nullptr)->GetName(), "third");
}

}  // namespace
}  // namespace skiff::test
