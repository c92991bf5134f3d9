/*
 * Drives objects, components and transforms through their public calls and checks the
 * notifications, lookups and poses that result. Probe components report to one static callback,
 * which Listen sets around a single action and clears again. Tests hold objects in Ref handles,
 * which test false once the object is destroyed yet still allow calls on it. The tests share one
 * scene, so some of them empty it with Scene::DestroyAll before or after their work.
 */
#include "host/scene/scene.h"

#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <set>

#include "host/base/log.h"
#include "host/base/memory.h"
#include "host/math/random.h"
#include "host/scene/game_object.h"
#include "support/frames.h"
#include "support/math_matchers.h"

namespace skiff::host {
namespace {

using test::IsNear;
using testing::ElementsAre;

/// Reports every notification, and checks that enable and disable alternate.
class Probe final : public Behaviour {
public:
    static inline std::function<void(Probe&, std::string_view)> onHeard;
    bool isOn = false;

private:
    void Awake() override { Hear("awake"); }
    void OnEnable() override {
        // The flag changes before Hear, so a handler that alters the scene from inside the
        // notification already finds the new state.
        EXPECT_FALSE(std::exchange(isOn, true));
        Hear("enable");
    }
    void OnDisable() override {
        EXPECT_TRUE(std::exchange(isOn, false));
        Hear("disable");
    }
    void OnDestroy() override {
        EXPECT_FALSE(isOn);
        Hear("destroy");
    }
    void OnTransformParentChanged() override { Hear("parent"); }
    void OnTransformChildrenChanged() override { Hear("children"); }
    // The copy gets a fresh probe whose isOn starts false; a copied flag would fail the check in
    // the copy's own OnEnable.
    void CopyOnto(GameObject& copy) const override { copy.AddComponent<Probe>(); }
    void Hear(std::string_view what) {
        if (onHeard) onHeard(*this, what);
    }
};

Transform* Make(std::string_view name, Transform* parent = nullptr) {
    GameObject* object = GameObject::Create(name, parent);
    object->AddComponent<Probe>();
    return object->GetTransform();
}

template <class Action>
std::vector<std::string> Listen(Action action) {
    std::vector<std::string> heard;
    Probe::onHeard = [&](Probe& probe, std::string_view what) {
        heard.push_back(Format("{} {}", probe.GetName(), what));
    };
    action();
    // The callback refers to the local heard, so it must be gone before this function returns.
    Probe::onHeard = nullptr;
    return heard;
}

TEST(Scene, NotificationsCascadeParentsFirst) {
    Transform *a = Make("a"), *b = Make("b", a), *c = Make("c", b), *hidden = Make("hidden", b), *off = Make("off");
    hidden->GetGameObject()->SetActive(false);
    off->GetGameObject()->SetActive(false);

    // The parent news runs down the moved subtree first, then the old and the new parent hear of
    // their children, and only then does the inactive new parent switch b and c off. hidden was
    // off already, so it reports no disable.
    EXPECT_THAT(Listen([&] { b->SetParent(off); }), ElementsAre("b parent", "c parent", "hidden parent", "a children",
                                                                "off children", "b disable", "c disable"));
    // c is a child of b, so this would close a loop: the call changes nothing and tells nobody.
    EXPECT_THAT(Listen([&] { b->SetParent(c); }), ElementsAre());
    // The copy is active although b lies under the inactive off, so it is not placed there. The
    // copy of hidden stays silent, as awake is not sent while an object is inactive.
    EXPECT_THAT(Listen([&] { b->GetGameObject()->Clone(); }),
                ElementsAre("b awake", "b enable", "c awake", "c enable"));
    EXPECT_THAT(Listen([&] { off->GetGameObject()->SetActive(true); }),
                ElementsAre("off enable", "b enable", "c enable"));
    // Disabling runs parents first, but destroying runs from the last child back up to b.
    EXPECT_THAT(Listen([&] { b->Destroy(); }),
                ElementsAre("b disable", "c disable", "hidden destroy", "c destroy", "b destroy", "off children"));
}

TEST(Scene, FindsByPathAndReloadsAroundPersistentRoots) {
    // Nested arguments are evaluated first, so root exists before layer and layer before leaf. The
    // load waits for a frame, which is why the lookup before StepFrames finds nothing.
    Scene::Load([] { Make("leaf", Make("layer", Make("root"))); });
    EXPECT_EQ(GameObject::Find("root"), nullptr);
    test::StepFrames();
    const Ref<GameObject> leaf = GameObject::Find("/root/layer/leaf");
    ASSERT_TRUE(leaf);
    // A path without a leading slash may start below a root, and a trailing slash is ignored. With
    // a leading slash the first name must be a root, which layer is not.
    EXPECT_EQ(GameObject::Find("layer/leaf/"), leaf.Get());
    EXPECT_EQ(GameObject::Find("/layer"), nullptr);

    const Ref<GameObject> kept = GameObject::Create("kept"),
                          doomed = GameObject::Create("doomed", kept->GetTransform());
    kept->MakePersistent();
    doomed->DestroyLater();
    // Reload also waits for the frame, so doomed and leaf are both still alive right after it.
    // Later the old leaf is gone and the lookup finds a new one that the loader made again, while
    // kept survives as a persistent root.
    Scene::Reload();
    EXPECT_TRUE(doomed && leaf);
    test::StepFrames();
    EXPECT_FALSE(doomed || leaf);
    EXPECT_TRUE(kept && GameObject::Find("leaf"));
}

TEST(Scene, AComponentGoesByItsObjectsNameAndHasNoneWithoutIt) {
    Transform* transform = Make("first");
    const Ref<Probe> probe = transform->GetGameObject()->GetComponent<Probe>();
    probe->SetName("second");
    EXPECT_EQ(transform->GetGameObject()->GetName(), "second");
    EXPECT_EQ(transform->GetName(), "second");
    transform->SetName("third");
    EXPECT_EQ(probe->GetName(), "third");

    // Once destroyed, a component has lost its way to the object: it reads an empty name, and a
    // name given to it goes nowhere.
    probe->Destroy();
    EXPECT_EQ(probe->GetName(), "");
    probe->SetName("fourth");
    EXPECT_EQ(transform->GetName(), "third");
}

// Dependants are kept apart from their objects: each goes with its own object only, and one that let go stays.
TEST(Scene, ADependantIsDestroyedWithItsObjectUnlessItLetGoFirst) {
    struct Witness : RefCounted {};
    const std::array<Ref<Witness>, 3> witnesses = {MakeRef<Witness>(), MakeRef<Witness>(), MakeRef<Witness>()};
    const std::array<Ref<GameObject>, 3> objects = {GameObject::Create("kept"), GameObject::Create("gone"),
                                                    GameObject::Create("let go")};
    for (std::size_t i = 0; i < objects.size(); ++i) objects[i]->SetDependant(witnesses[i].Get());
    // Setting null only unties the witness and leaves it alive, so it outlasts the object's
    // destruction below.
    objects[2]->SetDependant(nullptr);
    EXPECT_EQ(objects[0]->GetDependant(), witnesses[0].Get());
    EXPECT_EQ(objects[2]->GetDependant(), nullptr);

    objects[1]->Destroy();
    objects[2]->Destroy();
    EXPECT_TRUE(witnesses[0]);
    EXPECT_FALSE(witnesses[1]);
    EXPECT_TRUE(witnesses[2]);
    EXPECT_EQ(objects[1]->GetDependant(), nullptr);
    EXPECT_EQ(objects[0]->GetDependant(), witnesses[0].Get());
    objects[0]->Destroy();
    EXPECT_FALSE(witnesses[0]);
}

// An object keeps its first components inside itself and the rest apart: the order holds across that line both ways,
// and a component that goes takes none of the others' places.
TEST(Scene, ComponentsKeepTheOrderOfTheirAddingAsTheyComeAndGo) {
    const Ref<GameObject> object = GameObject::Create("object");
    const auto components = [&] {
        std::vector<const Component*> held;
        for (const Ref<Component>& component : object->GetComponents()) held.push_back(component.Get());
        return held;
    };
    std::vector<Ref<Probe>> probes;
    for (int i = 0; i < 5; ++i) probes.emplace_back(object->AddComponent<Probe>());
    const Transform* transform = object->GetTransform();
    EXPECT_THAT(components(), ElementsAre(transform, probes[0].Get(), probes[1].Get(), probes[2].Get(), probes[3].Get(),
                                          probes[4].Get()));

    probes[1]->Destroy();
    probes[4]->Destroy();
    probes[0]->Destroy();
    EXPECT_THAT(components(), ElementsAre(transform, probes[2].Get(), probes[3].Get()));
    probes[2]->Destroy();
    // A newcomer goes to the end and not into the place freed by probe 2, so the lookup by type,
    // which gives the earliest, still finds probe 3.
    const Ref<Probe> added = object->AddComponent<Probe>();
    EXPECT_THAT(components(), ElementsAre(transform, probes[3].Get(), added.Get()));
    EXPECT_EQ(object->GetComponent<Probe>(), probes[3].Get());

    object->Destroy();
    EXPECT_TRUE(components().empty());
    EXPECT_FALSE(probes[3] || added);
}

TEST(Scene, TagsAreSharedByNameAndUntaggedUntilSet) {
    const Ref<GameObject> first = GameObject::Create("first"), second = GameObject::Create("second");
    EXPECT_EQ(first->GetTag(), "Untagged");
    first->SetTag("Player");
    second->SetTag("Enemy");
    second->SetTag("Player");
    // Compares addresses: equal tags are one shared string, even though second wore another tag
    // before.
    EXPECT_EQ(&first->GetTag(), &second->GetTag());
    EXPECT_EQ(GameObject::FindWithTag("Player"), first.Get());
    first->SetTag("Untagged");
    EXPECT_EQ(first->GetTag(), "Untagged");
    EXPECT_EQ(GameObject::FindWithTag("Player"), second.Get());
    EXPECT_EQ(first->Clone()->GetTag(), "Untagged");
    EXPECT_EQ(second->Clone()->GetTag(), "Player");
    Scene::DestroyAll();
}

TEST(Scene, AnObjectsTagLayerAndActivityChangeApart) {
    const Ref<GameObject> object = GameObject::Create("object");
    object->SetTag("Enemy");
    object->SetLayer(31);
    object->SetActive(false);
    EXPECT_EQ(object->GetTag(), "Enemy");
    EXPECT_EQ(object->GetLayer(), 31);
    EXPECT_FALSE(object->GetActiveSelf());
    EXPECT_FALSE(object->GetActiveInHierarchy());

    // Layers run from 0 to 31; a number on either side of that is refused and the old layer stays.
    object->SetLayer(32);
    object->SetLayer(-1);
    EXPECT_EQ(object->GetLayer(), 31);
    object->SetActive(true);
    object->SetLayer(0);
    EXPECT_EQ(object->GetTag(), "Enemy");
    EXPECT_EQ(object->GetLayer(), 0);
    EXPECT_TRUE(object->GetActiveInHierarchy());
    object->SetTag("Untagged");
    EXPECT_TRUE(object->GetActiveSelf());
    EXPECT_EQ(object->Clone()->GetLayer(), 0);
    Scene::DestroyAll();
}

TEST(Transform, EachStartsOnACacheLine) {
    // Other shared objects made in between take blocks of the same and of other sizes.
    std::vector<Ref<GameObject>> objects;
    for (int i = 0; i < 200; ++i) {
        objects.emplace_back(GameObject::Create("object"));
        objects.back()->AddComponent<Probe>();
        // Destroys the object at half the index, such as object 4 when i is 9, so destruction
        // falls among the later allocations.
        if (i % 3 == 0) objects[i / 2]->Destroy();
    }
    for (const Ref<GameObject>& object : objects) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object->GetTransform()) % kCacheLineSize, 0);
    }
}

TEST(Transform, ReparentingCanKeepTheWorldPose) {
    Transform *parent = Make("parent"), *child = Make("child");
    parent->SetLocalPositionAndRotation({10, 0, 0}, Quaternion::Euler(0, 90, 0));
    parent->SetLocalScale({2, 2, 4});
    child->SetLocalPosition({14, 2, 0});

    child->SetParent(parent);
    // The child is 4 along world x and 2 up from the parent. The quarter turn makes world x the
    // parent's z, and dividing by the scale gives 4 / 4 = 1 and 2 / 2 = 1. Its turn becomes -90,
    // read back as 270.
    EXPECT_THAT(child->GetLocalPosition(), IsNear(Vector3(0, 1, 1)));
    EXPECT_THAT(child->GetLocalEulerAngles(), IsNear(Vector3(0, 270, 0)));
    EXPECT_THAT(child->GetLossyScale(), IsNear(Vector3::One()));
    EXPECT_THAT(child->TransformPoint({1, 2, 3}), IsNear(Vector3(15, 4, 3)));

    child->SetParent(nullptr, false);
    EXPECT_THAT(child->GetPosition(), IsNear(Vector3(0, 1, 1)));
}

TEST(Transform, AnAncestorsEveryMoveReachesDescendants) {
    Transform *top = Make("top"), *bottom = Make("bottom", Make("middle", top));
    for (float x = 1; x < 4; ++x) {
        bottom->SetHasChanged(false);
        top->SetLocalPosition({x, 0, 0});
        EXPECT_TRUE(bottom->GetHasChanged());
    }
    const uint32_t version = bottom->GetWorldVersion();
    // A position that is not finite is refused whole: the version stands still, and x keeps the 3
    // of the loop's last round.
    top->SetLocalPosition({NAN, 0, 0});
    EXPECT_EQ(bottom->GetWorldVersion(), version);
    top->Translate({0, 1, 0});
    EXPECT_NE(bottom->GetWorldVersion(), version);
    EXPECT_EQ(bottom->GetPosition(), Vector3(3, 1, 0));
}

TEST(Transform, AWholePoseIsOneMoveAndTakesOnlyWhatIsFinite) {
    Transform *bone = Make("bone"), *below = Make("below", bone);
    struct Case {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
        bool isMoved;
        Vector3 positionAfter;
        Quaternion rotationAfter;
        Vector3 scaleAfter;
    };
    const Quaternion turn(0, 0.6f, 0, 0.8f), twiceTurn(0, 1.2f, 0, 1.6f);
    // The rows run in order on one bone, each starting from the pose the row before left.
    // Position, rotation and scale are accepted or refused apart, and one bad component refuses
    // its whole vector: in row five {NAN, 1, 1} leaves the scale at 4. twiceTurn has length 2 and
    // so is stored as turn.
    const Case cases[] = {
        // All three change, and the rotation is made unit length.
        {{1, 2, 3}, twiceTurn, {2, 2, 2}, true, {1, 2, 3}, turn, {2, 2, 2}},
        {{1, 2, 3}, turn, {2, 2, 2}, false, {1, 2, 3}, turn, {2, 2, 2}},
        // Only the scale changes.
        {{1, 2, 3}, turn, {3, 3, 3}, true, {1, 2, 3}, turn, {3, 3, 3}},
        {{NAN, 0, 0}, Quaternion(INFINITY, 0, 0, 1), {4, 4, 4}, true, {1, 2, 3}, turn, {4, 4, 4}},
        {{5, 5, 5}, Quaternion(NAN, 0, 0, 1), {NAN, 1, 1}, true, {5, 5, 5}, turn, {4, 4, 4}},
        {{NAN, 0, 0}, Quaternion(NAN, 0, 0, 1), {NAN, 1, 1}, false, {5, 5, 5}, turn, {4, 4, 4}},
    };
    for (const Case& c : cases) {
        below->SetHasChanged(false);
        // The move count is shared by all transforms and goes up by one per call that changes
        // something, however many parts change or descendants follow.
        const uint32_t moves = Transform::GetMoveCount(), version = below->GetWorldVersion();
        bone->SetLocalPose(c.position, c.rotation, c.scale);
        EXPECT_EQ(Transform::GetMoveCount(), moves + (c.isMoved ? 1 : 0)) << ToText(c.position);
        EXPECT_EQ(below->GetHasChanged(), c.isMoved);
        EXPECT_EQ(below->GetWorldVersion() != version, c.isMoved);
        EXPECT_EQ(bone->GetLocalPosition(), c.positionAfter);
        EXPECT_THAT(bone->GetLocalRotation().ToVector4(), IsNear(c.rotationAfter.ToVector4()));
        EXPECT_EQ(bone->GetLocalScale(), c.scaleAfter);
    }
    EXPECT_THAT(below->GetPosition(), IsNear(Vector3(5, 5, 5)));
}

TEST(Transform, CountsTheLiveTransformsWithANegativeScale) {
    const int before = Transform::GetNegativeScaleCount();
    Ref<GameObject> object = GameObject::Create("mirror");
    Transform& mirror = *object->GetTransform();
    Transform& other = *Make("other");
    const auto scaleOf = [](Transform& transform, Vector3 scale) {
        return [&, scale] { transform.SetLocalScale(scale); };
    };
    // Each number is the total after its step, and each step carries on from the one before. A
    // refused NaN leaves the old negative scale counted, and -0.0 is not negative. To keep a world
    // z of 1 under a parent scaled by -0.5, the child takes 1 / -0.5 = -2, so both count.
    const std::pair<std::function<void()>, int> steps[] = {
        {scaleOf(mirror, {-1, 1, 1}), 1},
        // A second negative axis of the same transform is no second transform.
        {scaleOf(mirror, {-1, -2, 1}), 1},
        {scaleOf(mirror, {NAN, -2, 1}), 1},
        {[&] {
             other.SetLocalPose({}, {}, {1, 1, -0.5f});
         },
         2},
        {scaleOf(mirror, {-0.0f, 1, 1}), 1},
        {scaleOf(mirror, {2, 1, 1}), 1},
        // Keeping its world pose under a mirrored parent, a child takes a negative scale of its own.
        {[&] { mirror.SetParent(&other, true); }, 2},
        {[&] {
             other.SetLocalPose({}, {}, {1, 1, 1});
         },
         1},
    };
    for (int i = 0; i < std::ssize(steps); ++i) {
        steps[i].first();
        EXPECT_EQ(Transform::GetNegativeScaleCount() - before, steps[i].second) << "step " << i;
    }
    // The count follows the memory, which a destroyed transform keeps while anything refers to it.
    Ref<Transform> kept(&mirror);
    object->Destroy();
    object = nullptr;
    EXPECT_EQ(Transform::GetNegativeScaleCount() - before, 1);
    kept = nullptr;
    EXPECT_EQ(Transform::GetNegativeScaleCount(), before);
}

TEST(Transform, KeepsANewRotationAsItsNormalisationToTheBit) {
    Transform *single = Make("single"), *whole = Make("whole");
    const auto bits = [](Quaternion q) { return std::bit_cast<std::array<uint32_t, 4>>(q.ToVector4()); };
    std::set<float> squares;
    for (int i = 0; i < 2000; ++i) {
        const Quaternion made = Quaternion::Euler(i * 0.37f, i * 1.13f, i * 0.71f);
        for (const float scale : {1.0f, 1.0f + 0x1p-22f, 2.5f, 1e-6f}) {
            const Quaternion value(made.ToVector4() * scale);
            // The squared lengths are gathered to prove below that the samples really hit the
            // values next to 1, where rounding decides.
            squares.insert(Dot(value.ToVector4(), value.ToVector4()));
            single->SetLocalRotation(value);
            whole->SetLocalPose({}, value, Vector3::One());
            ASSERT_EQ(bits(single->GetLocalRotation()), bits(value.Normalized())) << ToText(value);
            ASSERT_EQ(bits(whole->GetLocalRotation()), bits(value.Normalized())) << ToText(value);
        }
    }
    // Both lengths that round to 1, and the squares on either side of them.
    for (const float square : {1.0f - 0x1p-24f, 1.0f, 1.0f + 0x1p-23f, 1.0f + 0x1p-22f}) {
        EXPECT_TRUE(squares.contains(square)) << square;
    }
}

// Walks down from transform and compares each object with what its parents imply. Positions are
// simply added up, which holds only while no object is turned or scaled, as in the random test. A
// failed ASSERT leaves just the current call, so the caller looks at HasFailure.
void CheckSubtree(Transform* transform, bool isParentActive, Vector3 parentPosition) {
    GameObject* object = transform->GetGameObject();
    const bool isActive = isParentActive && object->GetActiveSelf();
    ASSERT_EQ(object->GetActiveInHierarchy(), isActive);
    if (const Probe* probe = object->GetComponent<Probe>()) {
        ASSERT_EQ(probe->isOn, isActive);
    }
    ASSERT_THAT(transform->GetPosition(), IsNear(parentPosition + transform->GetLocalPosition()));

    int index = 0;
    for (Transform* child = transform->GetFirstChild(); child; child = child->GetNextSibling(), ++index) {
        ASSERT_EQ(child->GetParent(), transform);
        ASSERT_EQ(transform->GetChild(index), child);
        ASSERT_EQ(child->GetSiblingIndex(), index);
        CheckSubtree(child, isActive, transform->GetPosition());
    }
    ASSERT_EQ(transform->GetChildCount(), index);
}

TEST(Scene, StaysConsistentWhenHandlersChangeItAtRandom) {
    Log::SetEchoed(false);
    Random::Seed(7);
    // Objects left by earlier tests go before the memory is measured, as the end compares with
    // this level.
    Scene::DestroyAll();
    const int64_t reserved = Memory::GetReserved();
    std::vector<Ref<GameObject>> objects(40);
    const auto pick = [&]() -> Ref<GameObject>& { return objects[Random::Range(0, static_cast<int>(objects.size()))]; };

    int depth = 0;
    const auto change = [&] {
        Ref<GameObject>& slot = pick();
        // These are copies and not references into objects, because a handler may run change again
        // and put another object in the slot while this call is at work.
        const Ref<GameObject> object = slot, other = pick();
        if (!object) {
            const Ref<GameObject> made = slot = GameObject::Create("object");
            made->AddComponent<Probe>();
            return;
        }
        // The upper bound is left out, so 0 to 11 come up and half of the draws reparent, to no
        // parent when other is empty or destroyed.
        switch (Random::Range(0, 12)) {
            case 0: return object->Destroy();
            case 1: return object->GetComponents().back()->Destroy();
            case 2:
            case 3: return object->SetActive(Random::Range(0, 3) > 0);
            case 4: return object->GetTransform()->SetSiblingIndex(Random::Range(-1, 4));
            case 5: return object->GetTransform()->SetLocalPosition({Random::Range(-1.0f, 1.0f), 0, 0});
            default: return object->GetTransform()->SetParent(other ? other->GetTransform() : nullptr);
        }
    };
    Probe::onHeard = [&](Probe&, std::string_view) {
        // Handlers act at most three deep, one time in four, so changes made inside notifications
        // nest but come to an end. ++depth runs before the random draw and is always matched by
        // --depth.
        if (++depth < 4 && Random::Range(0, 4) == 0) change();
        --depth;
    };

    for (int step = 0; step < 3000 && !HasFailure(); ++step) {
        change();
        for (const Ref<GameObject>& root : Scene::GetRoots(SceneKind::Loaded))
            CheckSubtree(root->GetTransform(), true, {});
    }
    // Off before the scene is emptied, or handlers would go on making and moving objects during
    // the teardown.
    Probe::onHeard = nullptr;
    Scene::DestroyAll();
    // The handles keep the memory of destroyed objects, so they must go before it is compared.
    objects.clear();
    EXPECT_EQ(Memory::GetReserved(), reserved);
}

}  // namespace
}  // namespace skiff::host
