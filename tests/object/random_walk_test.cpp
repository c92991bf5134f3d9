/*
 * Runs random operations on the node tree and compares it with the host's transforms after every
 * step. Act draws one operation; the hooks it sets off reach OnHook, which notes new nodes in
 * known and may call Act again before the first call has finished. At the end, jobs and remaining
 * nodes are cleared and the node count must be back where it started. The seed fixes the sequence
 * of draws.
 */
#include <random>

#include "object/create/game_object_pool.h"
#include "object/pools.h"
#include "object/probe.h"
#include "object/runners.h"

namespace skiff::test {
namespace {

using Objects = RGUIGameObjects;

/// Does whatever a careless script could do to the tree, half of it from inside the components' hooks.
class RandomWalk : public ProbeTest, public ::testing::WithParamInterface<int> {
protected:
    static constexpr std::size_t kCrowd = 150;

    int Below(std::size_t limit) { return static_cast<int>(random() % limit); }

    /// Any node that a script could still hold, those waiting to be destroyed included.
    RGUINode* Pick() {
        std::erase_if(known, [](const Handle<RGUINode>& node) { return !node || node->IsDestroy(); });
        return known.empty() ? nullptr : known[Below(known.size())].Get();
    }

    host::Transform* PickParent() {
        // Three draws in four ask for a known node; the rest, and an empty crowd, fall back to one
        // of the two layers.
        const RGUINode* node = Below(4) ? Pick() : nullptr;
        return (node ? node : world.GetLayer(Below(2) ? "UILayer" : "EffectLayer"))->transform;
    }

    void Create(RGUINode* source) {
        if (known.size() > kCrowd) return;
        switch (Below(5)) {
            case 0: Objects::InstantiateNode(prefab, PickParent()); break;
            case 1:
                jobs.push_back(
                    Objects::AsyncInstantiate(prefab, PickParent(), Below(2) ? LoadPriority::Low : LoadPriority::Sync));
                break;
            case 2: Objects::CreateRectTransformNode("made", PickParent())->GetOrAddCom<Probe>(); break;
            default:
                // Copies are made only of nodes with a treeInfo, and the parent drawn may lie
                // inside the source itself.
                if (source && source->GetEntity()->treeInfo)
                    Objects::InstantiateNode(source->GetGameObject(), PickParent());
        }
    }

    void EndJob() {
        if (jobs.empty()) return;
        const int id = jobs.back();
        // Popped before the calls below, so that a hook coming back here through Act cannot take
        // the same job again.
        jobs.pop_back();
        bool isError = false;
        if (Below(3) == 0 || !Objects::TryGetAsyncInstantiateGameObject(id, isError))
            Objects::TryCancelAsyncInstantiateGameObject(id, true);
    }

    void Act() {
        RGUINode* node = Pick();
        switch (node ? Below(12) : 0) {
            case 0:
            case 1: return Create(node);
            case 2:
            case 3:
            case 4:
                // A parent inside the node's own subtree would close a loop, so such a draw moves
                // nothing.
                if (host::Transform* parent = PickParent(); !parent->IsChildOf(node->transform))
                    node->SetTransformParent(parent, false);
                return;
            // Gives -1 to 3, so a negative index and one past the last brother can come up too.
            case 5: return node->SetTransformSiblingIndex(Below(5) - 1);
            case 6: return Below(2) ? node->SetTransformAsFirstSibling() : node->SetTransformAsLastSibling();
            case 7:
            case 8: return node->SetGoActive(Below(3) > 0);
            case 9: return Objects::Destroy(node->GetGameObject());
            case 10: return RGUINodeTree::SetIsOffLoigcInLogicRoot(world.GetLayer()->GetGameObject(), Below(2));
            default: return EndJob();
        }
    }

    void OnHook(Probe& probe, std::string_view hook) {
        if (hook == "read") known.emplace_back(probe.node);
        if (hook == "enable") RGUIRunners::AddUpdate(&probe);
        if (hook == "disable") RGUIRunners::RemoveUpdate(&probe);
        if (hook == "enable" || hook == "disable") toldEnabled[&probe] = hook == "enable";
        // A probe must hear disable before destroy. One that was never enabled passes, since the
        // map lookup yields false for it.
        EXPECT_FALSE(hook == "destroy" && toldEnabled[&probe]);

        // Hooks may act at nesting 0, 1 and 2 but not at 3, which bounds the recursion. An update
        // acts once in 100 draws, the other hooks once in 6.
        if (hook == "read" || hook == "release" || !isMeddling || nesting >= 3 ||
            Below(hook == "update" ? 100 : 6) != 0)
            return;
        ++nesting;
        Act();
        --nesting;
    }

    void CheckAgainstHost(const RGUINode& node) {
        const RGUINode* previous = nullptr;
        const RGUINode* chained = node.firstChild;
        for (const host::Transform* child = node.transform->GetFirstChild(); child; child = child->GetNextSibling()) {
            const RGUINode* expected = RGUINodeTree::GetNodeInGo(child->GetGameObject());
            // Host children without a node, or waiting for destruction, have no place in the
            // chain, so they are passed over without moving chained.
            if (!expected || expected->HasFlag(RGUINodeFlag::WaitDestroyGoRoot)) continue;
            ASSERT_EQ(chained, expected);
            ASSERT_TRUE(chained->parent == &node && chained->prevBrother == previous &&
                        chained->depth == node.depth + 1);
            ASSERT_TRUE(chained->logicRootNode == node.logicRootNode || chained->logicRootNode == chained);
            ASSERT_FALSE(chained->IsDie());
            if (Probe* probe = chained->GetCom<Probe>()) {
                ASSERT_EQ(chained->IsActive(), child->GetGameObject()->GetActiveInHierarchy())
                    << EnumName(chained->activeState);
                ASSERT_EQ(toldEnabled[probe], chained->IsActive());
            }
            ASSERT_NO_FATAL_FAILURE(CheckAgainstHost(*chained));
            previous = std::exchange(chained, chained->nextBrother);
        }
        // Both walks must end together. For a node without children, chained, lastChild and
        // previous are all null.
        ASSERT_TRUE(!chained && node.lastChild == previous);
    }

    std::mt19937 random{static_cast<unsigned>(GetParam())};
    host::GameObject* prefab = nullptr;
    std::vector<Handle<RGUINode>> known;
    std::vector<int> jobs;
    std::map<Probe*, bool> toldEnabled;
    int nesting = 0;
    bool isMeddling = true;
};

TEST_P(RandomWalk, KeepsTheTreeInStepWithTheHost) {
    prefab = world.AddTemplate(
        "view.prefab", Probed("a", {Probed("b", {Probed("c")}), Probed("d", {Probed("e")}, R"("active": false,)")}));
    Objects::SettMaxAsyncBudget(3);
    const int ownNodes = RGUINodeTree::GetTotalNodeCount();
    Probe::listener = [this](Probe& probe, std::string_view hook) { OnHook(probe, hook); };

    for (int step = 0; step < 5000; ++step) {
        Below(8) ? Act() : StepFrames();
        for (const RGUINode* top = RGUINode::rootNode->firstChild; top; top = top->nextBrother) {
            ASSERT_NO_FATAL_FAILURE(CheckAgainstHost(*top)) << "at step " << step;
        }
    }

    // From here hooks no longer act, or the cleanup could keep starting new jobs and nodes.
    isMeddling = false;
    while (!jobs.empty()) EndJob();
    // Goes over a copy, because a read hook can still append to known.
    for (const Handle<RGUINode>& node : std::vector(known)) {
        if (node && !node->IsDestroy()) Objects::Destroy(node->GetGameObject());
    }
    world.Drain();
    EXPECT_EQ(RGUINodeTree::GetTotalNodeCount() - RGUINodeTree::GetPoolNodeCount(), ownNodes);
    EXPECT_EQ(RGUIPools::GetInUseCount(Probe::kComType), 0);
    // The listener uses members of RandomWalk, which end before the ProbeTest destructor runs, so
    // it is unhooked while they still exist.
    Probe::listener = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomWalk, ::testing::Values(2, 9, 19, 27));

}  // namespace
}  // namespace skiff::test
