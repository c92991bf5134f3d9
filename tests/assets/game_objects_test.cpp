#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "app/game_root.h"
#include "assets/fixture.h"
#include "assets/host_prefab_pools.h"
#include "core/game_engine_state.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/format.h"
#include "host/bundle/text_asset.h"
#include "host/http/request.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "loading/download/download_queue.h"
#include "object/node_objects.h"
#include "object/object_engine.h"
#include "object/ui_prefab_pools.h"
#include "support/kept_values.h"

namespace skiff::test {
namespace {

using ::testing::ElementsAre;

class Instances : public AssetsTest {
protected:
    /// `Make(priority [, parent])` requests a cell, which `made[id]` holds once it has come. The template is loaded.
    void Start() {
        game.Write("assets/views/cell.prefab.json",
                   R"({"Transform": {"position": [1, 2, 3]}, "children": [{"name": "Icon"}]})");
        game.Write("assets/views/moveableobejct.prefab.json", "{}");
        Boot();
        Run(R"(
            made = {}
            local keep = Fun(function(id, go) made[id] = go Note(id, go) end)
            function Make(priority, parent) return GameObjects.LuaCreateInId(Id"views", Id"cell.prefab", true, keep, priority, parent) end
            first = GameObjects.Create("views", "cell.prefab", false, Note, Normal)
        )");
        ASSERT_TRUE(game.AwaitLua("NoteCount() == 1"));
        Run("GameObjects.Release(first) Notes()");
    }

    static const GameObjects::Statistics& Stats() { return GameObjects::GetStatistics(); }
    static std::vector<int> CountStartsInEachOfThreePasses() {
        std::vector<int> starts;
        for (int waiting = Stats().waitLoadCount + Stats().waitCreatCount; starts.size() < 3;) {
            StepFrames();
            starts.push_back(std::exchange(waiting, Stats().waitCreatCount) - Stats().waitCreatCount);
        }
        return starts;
    }
};

TEST_F(Instances, CreationKeepsToItsBudgetUnlessItIsSynchronous) {
    Start();
    Run("for i = 1, 30 do Make(Normal) end assert(NoteCount() == 0)");
    EXPECT_THAT(CountStartsInEachOfThreePasses(), ElementsAre(2, 2, 2));
    gameEngineState.isInFullScreenView = true;
    EXPECT_THAT(CountStartsInEachOfThreePasses(), ElementsAre(1, 1, 1));
    ASSERT_TRUE(game.AwaitLua("NoteCount() == 30"));

    Run("Notes() for i = 1, 30 do local id = Make(Sync) assert(made[id].name:find('cell')) end");
    EXPECT_EQ(Stats().goCount, 60);
}

// Behind the loading view of a scene change, a queue that a pass visits is emptied at once; the total of a pass still
// keeps the queues up to UIRenderSync for the next one once ten have been made.
TEST_F(Instances, WithoutTheBudgetAQueueIsEmptiedButTheTotalHoldsBackTheLowerOnes) {
    Start();
    const KeptValues keep(GameObjects::isUseBudgetLimit);
    GameObjects::isUseBudgetLimit = false;
    Run("for i = 1, 12 do Make(LoadPriority.High) end for i = 1, 5 do Make(Normal) end assert(NoteCount() == 0)");
    EXPECT_THAT(CountStartsInEachOfThreePasses(), ElementsAre(12, 5, 0));
    ASSERT_TRUE(game.AwaitLua("NoteCount() == 17"));
}

// A spread instantiation started by a pass is asked after in the same pass, so the one priority whose job finishes as
// it starts hands its instance over before the request returns; the one below it waits for a later pass.
TEST_F(Instances, AnInstanceThatIsReadyAsItsJobStartsIsHandedOverInThatPass) {
    Start();
    const KeptValues keep(GameObjects::isUseGoPool);
    GameObjects::isUseGoPool = false;
    Run(R"(
        local sooner = Make(LoadPriority.UIRenderSync)
        assert(made[sooner], "not handed over in the pass that started it")
        local later = Make(LoadPriority.RenderSync)
        assert(not made[later], "handed over before its job ran")
        waiting = later)");
    EXPECT_TRUE(StepUntil([&] { return game.Eval("made[waiting] ~= nil") == "true"; }));
}

TEST_F(Instances, ReleasedOnesAreReusedUpToAHundredAndExpire) {
    Start();
    UseCapacity(MemoryCapacity::Lowest);
    Run(R"(
        local id = Make(Sync)
        local go = made[id]
        go.transform.localPosition = Vector3.New(9, 9, 9)
        GameObjects.Release(id)
        assert(not go.activeInHierarchy)
        local parent = OrvelEngine.GameObject.Find("GameRoot/SceneObjLayer").transform
        id = Make(Sync, parent)
        assert(made[id] == go and go.activeInHierarchy and go.transform.parent == parent)
        assert(go.transform.localPosition == Vector3.New(1, 2, 3))
        for i = 1, 100 do Make(Sync) end
        for _, each in pairs(made) do GameObjects.ReleaseInObj(each) end
    )");
    EXPECT_EQ(std::pair(Stats().goCount, Stats().goCountInPool), std::pair(100, 100));
    Pass(9);
    EXPECT_EQ(Stats().goCountInPool, 100);
    Pass(1, 60);
    EXPECT_EQ(Stats().goCount, 0);
    EXPECT_EQ(RGUIPrefabPools::GetTotalPrefabIdentifierCount(), 0);
}

// Under a logic root a released instance is parked where it hangs, switched off; anywhere else it goes to the pool's
// root. Either way the next request takes it and hangs it where it asks.
TEST_F(Instances, AnInstanceReleasedUnderALogicRootIsParkedWhereItHangs) {
    Start();
    Run(R"(
        local GameObject, Rect = OrvelEngine.GameObject, typeof(OrvelEngine.RectTransform)
        local logic, plain = GameObject.New("logic root", Rect), GameObject.New("plain parent", Rect)
        LuaCall.MarkLogicRootTransform(logic, true)
        local id = Make(Sync, logic.transform)
        local go = made[id]
        GameObjects.Release(id)
        assert(go.transform.parent == logic.transform, "moved off its logic root")
        assert(not go.activeSelf)
        id = Make(Sync, plain.transform)
        assert(made[id] == go and go.activeSelf and go.transform.parent == plain.transform)
        GameObjects.Release(id)
        assert(go.transform.parent.name == "WebGLGoPool", go.transform.parent.name)
    )");
}

TEST_F(Instances, ReusesFiveSecondsApartLengthenAParkedInstancesLife) {
    Start();
    UseCapacity(MemoryCapacity::Lowest);
    const auto reuse = [&] { Run("GameObjects.Release(id) id = Make(Sync) assert(made[id] == go)"); };
    const auto parkedAfter = [&](double seconds) {
        Pass(seconds);
        return Stats().goCountInPool;
    };

    // Forty experience from four counted reuses, and none from the four that followed each a second later.
    Run("id = Make(Sync) go = made[id]");
    for (int use = 0; use < 4; ++use) {
        Pass(5, 1);
        reuse();
        Pass(1, 1);
        reuse();
    }
    Run("GameObjects.Release(id)");
    EXPECT_EQ(parkedAfter(9), 1);
    EXPECT_EQ(parkedAfter(2), 0) << "level 0 keeps it 10 s";

    Run("id = Make(Sync) go = made[id]");
    for (int use = 0; use < 5; ++use) {
        Pass(5, 1);
        reuse();
    }
    Run("GameObjects.Release(id)");
    EXPECT_EQ(parkedAfter(11), 1) << "the fifth counted reuse raised it to level 1";
    EXPECT_EQ(parkedAfter(5), 0);

    Run("GameObjects.SetlifeTimes(3, 3, 3, 3) GameObjects.Release(Make(Sync))");
    EXPECT_EQ(parkedAfter(2), 1);
    EXPECT_EQ(parkedAfter(2), 0);
}

/// An item object keeps its place in the destroy scan from its first use until the scan finds it free, so a request
/// that reuses a freed item is looked at before the ones that came after that item's first use.
TEST_F(Instances, ARequestThatReusesAFreedItemKeepsThatItemsPlaceInTheDestroyScan) {
    Start();
    UseCapacity(MemoryCapacity::Lowest);
    StepFrames(3);
    const auto get = [] { return GameObjects::TryGetOrCreate("views", "cell.prefab", true, nullptr); };
    host::GameObject* const x = get();
    host::GameObject* const y = get();
    GameObjects::ReleaseInObj(x);
    // Takes x's instance, and x's item goes free; then a new instance comes with that item again.
    host::GameObject* const z = get();
    ASSERT_EQ(z, x);
    host::GameObject* const w = get();
    ASSERT_TRUE(w && w != y && w != z);

    host::Clock::UseManual(0);
    for (host::GameObject* go : {y, z, w}) GameObjects::ReleaseInObj(go);
    ASSERT_EQ(Stats().goCountInPool, 3);
    ASSERT_FALSE(WebGLLoadUtility::IsUseUIHighPriority()) << "one pass a frame";
    host::Clock::Advance(11);
    StepFrames();
    // Two expiries fill a pass: w's, at the place of the reused item, and y's.
    EXPECT_EQ(Stats().goCountInPool, 1);
    EXPECT_EQ(get(), z);
}

TEST_F(Instances, ACleanupRunsBeforeReuseAndADelayedReleaseTouchesNoOtherRequest) {
    Start();
    Run(R"(
        local id = Make(Sync)
        dirty = made[id]
        GameObjects.Release(id, function(go) cleaned = go end)
        fresh = Make(Sync)
        assert(made[fresh] ~= dirty and not cleaned)
    )");
    StepFrames();
    Run(R"(
        assert(cleaned == dirty)
        local id = Make(Sync)
        assert(made[id] == dirty)
        GameObjects.Release(id, nil, true)
        assert(dirty.activeInHierarchy)
        GameObjects.Release(id)
        Make(Sync)
        Make(Sync)
    )");
    StepFrames(2);
    EXPECT_EQ(std::pair(Stats().goCount, Stats().goCountInPool), std::pair(3, 0));
}

// A parked instance whose node tree someone else destroyed has given its scene objects back to their pool, where
// another instance may take them: its clean-up is not run on them, and the instance is not handed out again.
TEST_F(Instances, AParkedInstanceDestroyedBeforeItsCleanupIsNotCleanedOrReused) {
    Start();
    host::GameObject* parked = GameObjects::TryGetOrCreate("views", "cell.prefab", true, nullptr);
    ASSERT_TRUE(parked);
    int cleanups = 0;
    ASSERT_TRUE(GameObjects::ReleaseInObj(parked, [&](host::GameObject*) { ++cleanups; }));
    RGUIGameObjects::Destroy(parked);
    StepFrames(2);
    EXPECT_EQ(cleanups, 0);
    Run("fresh = Make(Sync)");
    EXPECT_EQ(game.Eval("made[fresh] ~= nil"), "true");
}

// The id of a parked instance is spent: releasing it again, with a clean-up or with delay, neither holds the
// instance back from its next user nor calls that clean-up.
TEST_F(Instances, AParkedInstanceReleasedAgainIsStillReusedAndCleansNothing) {
    Start();
    Run(R"(
        local id = Make(Sync)
        parked = made[id]
        GameObjects.Release(id)
        GameObjects.Release(id, function() cleaned = true end)
        GameObjects.Release(id, function() cleaned = true end, true)
    )");
    StepFrames(3);
    Run(R"(
        local id = Make(Sync)
        assert(made[id] == parked, "not reused")
        assert(not cleaned)
    )");
    StepFrames(2);
    EXPECT_FALSE(game.Eval("tostring(cleaned)") == "true");
    EXPECT_EQ(std::pair(Stats().goCount, Stats().goCountInPool), std::pair(1, 0));
}

TEST_F(Instances, AReleaseAtAnyStageOnceOrTwiceLeavesNothingAndCallsNobody) {
    Start();
    for (const bool isAttach : {false, true}) {
        for (int frames = 0; frames < 6; ++frames) {
            bool isReleased = false;
            const int id = GameObjects::InternalCreate(
                "views", "cell.prefab", false, [&](int, host::GameObject*) { EXPECT_FALSE(isReleased); }, 0,
                LoadPriority::Normal, nullptr, isAttach, nullptr);
            StepFrames(frames);
            isReleased = true;
            GameObjects::Release(id);
            GameObjects::Release(id);
            Run("other = Make(Normal)");
            ASSERT_TRUE(StepUntil([&] { return game.Eval("made[other] ~= nil") == "true"; }));
            Run("assert(Notes():find('^' .. other .. ':[^ ]*$')) GameObjects.Release(other)");
        }
    }
    Pass(200, 60);
    Pass(61, 60);
    EXPECT_EQ(Stats().goCount + Stats().waitLoadCount + Stats().waitCreatCount, 0);
    EXPECT_EQ(RGUIPrefabPools::GetTotalPrefabIdentifierCount() + RGUIPrefabPools::GetTotalPrefabCount(), 0);
    EXPECT_FALSE(game.log.Has("BigBug"));
}

/// Writes down what it is told, and whether the profiler had counted the instance by then.
class NotingRequester final : public GameObjects::IRequester {
public:
    std::vector<std::string> heard;

    void OnCreate(host::GameObject*) override {
        const bool isCounted =
            WebGLProfiles::GetProfile<WebGLGoProfile>().BuildReport().find("cell.prefab, views, ") != std::string::npos;
        heard.push_back(isCounted ? "OnCreate after the profiler" : "OnCreate");
    }
    void OnGetInPool(IRequester* iOldRequester) override {
        const bool isInPlace = instance && instance->GetActiveSelf() && !instance->GetTransform()->GetParent();
        heard.push_back(Format("OnGetInPool from {0}, {1}", iOldRequester == from ? "the last" : "another",
                               isInPlace ? "in place" : "still parked"));
    }
    /// What it expects to get from the pool, and from whom.
    host::GameObject* instance = nullptr;
    IRequester* from = nullptr;
    bool IsCanGetInObjPool(IRequester*) override { return true; }
    void Dispose() override { heard.push_back("Dispose"); }
};

// A requester hears of a new instance before the profiler counts it, and of a parked one only if it is still there,
// once it stands where it was asked for.
TEST_F(Instances, ARequesterHearsOfItsInstanceFirstAndOnlyOfAParkedOneThatIsStillThere) {
    Start();
    WebGLProfiles::GetProfile<WebGLGoProfile>().Start();
    NotingRequester first, second, third;
    host::GameObject* lost = nullptr;
    const auto request = [&](NotingRequester& requester) {
        return GameObjects::InternalCreate(
            "views", "cell.prefab", true, [&](int, host::GameObject* go) { lost = go; }, 0, LoadPriority::Sync, nullptr,
            false, &requester);
    };
    GameObjects::Release(request(first));
    RGUIGameObjects::Destroy(lost);
    GameObjects::Release(request(second));
    third.instance = lost;
    third.from = &second;
    request(third);
    EXPECT_THAT(first.heard, ElementsAre("OnCreate", "Dispose"));
    EXPECT_THAT(second.heard, ElementsAre("OnCreate after the profiler", "Dispose"));
    EXPECT_THAT(third.heard, ElementsAre("OnGetInPool from the last, in place"));
    EXPECT_TRUE(game.log.Has("GameObject已被业务层非法释放"));
}

TEST_F(Instances, RefusalsFailuresAndLostObjects) {
    Start();
    EXPECT_EQ(game.Eval("GameObjects.Create('nowhere', 'cell.prefab', true, Note, Sync) .. "
                        "Make(LoadPriority.MaxPriorityCount) .. Notes()"),
              "00");
    Run("GameObjects.Create('views', 'missing.prefab', true, Note, Normal)");
    StepFrames(3);
    EXPECT_EQ(game.Eval("Notes()"), "0:nil");

    RGUINode* parent = RGUIGameObjects::CreateTransformNode("Parent", nullptr);
    const int lost = GameObjects::Create("views", "cell.prefab", true, {}, LoadPriority::Sync, parent->transform);
    const auto fail = [](int, host::GameObject*) { ADD_FAILURE() << "its parent was destroyed"; };
    GameObjects::Create("views", "cell.prefab", true, fail, LoadPriority::Normal, parent->transform);
    StepFrames();
    GameObjects::Create("views", "cell.prefab", true, fail, LoadPriority::Normal, parent->transform);
    RGUIGameObjects::Destroy(parent->GetGameObject());
    StepFrames(10);
    EXPECT_FALSE(GameObjects::IsLoadComplete(lost));
    EXPECT_EQ(Stats().goCount, 0);
    EXPECT_EQ(RGUIPrefabPools::GetTotalPrefabIdentifierCount(), 1) << "only the record of the missing template stays";

    host::GameObject* parked = GameObjects::TryGetOrCreate("views", "cell.prefab", true, nullptr);
    ASSERT_TRUE(GameObjects::ReleaseInObj(parked));
    RGUIGameObjects::Destroy(parked);
    EXPECT_NE(GameObjects::TryGetOrCreate("views", "cell.prefab", true, nullptr), parked);
    EXPECT_TRUE(game.log.Has("GameObject已被业务层非法释放"));
}

TEST_F(Instances, AnInstanceNamesItsTemplateOnlyWhileItIsHandedOut) {
    Start();
    host::GameObject* go = GameObjects::TryGetOrCreate("views", "cell.prefab", true, nullptr);
    ASSERT_TRUE(go);
    const std::optional<AssetKeyView> key = GameObjects::TryGetGoAbAssetName(go);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->abName, "views");
    EXPECT_EQ(key->assetName, "cell.prefab");

    RGUINode* stranger = RGUIGameObjects::CreateTransformNode("Stranger", nullptr);
    EXPECT_FALSE(GameObjects::TryGetGoAbAssetName(stranger->GetGameObject()));
    EXPECT_FALSE(GameObjects::ReleaseInObj(stranger->GetGameObject())) << "the manager did not make it";
    EXPECT_TRUE(IsAlive(stranger->GetGameObject()));

    ASSERT_TRUE(GameObjects::ReleaseInObj(go));
    EXPECT_FALSE(GameObjects::TryGetGoAbAssetName(go)) << "a parked instance is no longer handed out";
    EXPECT_FALSE(GameObjects::ReleaseInObj(go)) << "nor released twice";
}

// A request still waiting on the creation list when its parent goes takes an instance parked meanwhile, as the creation
// pass would, rather than failing as its own creation would under a destroyed parent.
TEST_F(Instances, ARequestWhoseParentWentTakesAnInstanceParkedWhileItWaited) {
    Start();
    RGUINode* parent = RGUIGameObjects::CreateTransformNode("Parent", nullptr);
    int callsA = 0;
    int callsB = 0;
    host::GameObject* gotB = nullptr;
    GameObjects::Create(
        "views", "cell.prefab", true,
        [&](int id, host::GameObject*) {
            ++callsA;
            GameObjects::Release(id);
            RGUIGameObjects::Destroy(parent->GetGameObject());
        },
        LoadPriority::Steal, nullptr);
    const int b = GameObjects::Create(
        "views", "cell.prefab", true, [&](int, host::GameObject* go) { ++callsB, gotB = go; }, LoadPriority::Steal,
        parent->transform);
    ASSERT_TRUE(StepUntil([&] { return callsA > 0; }));
    ASSERT_EQ(Stats().goCountInPool, 1);
    StepFrames(5);
    EXPECT_EQ(callsB, 1);
    EXPECT_NE(gotB, nullptr);
    EXPECT_TRUE(GameObjects::IsLoadComplete(b));
    EXPECT_EQ(Stats().goCountInPool, 0);
}

TEST_F(Instances, AMoveableObjectIsNotReusedWhileSomethingHangsUnderIt) {
    Start();
    const auto get = [] {
        return GameObjects::TryGetOrCreate("views", GameObjects::moveableobjPrefabName, true, nullptr);
    };
    host::GameObject* holder = get();
    RGUINode* model = RGUIGameObjects::CreateTransformNode("Model", holder->GetTransform());
    GameObjects::ReleaseInObj(holder);
    StepFrames(3);
    EXPECT_NE(get(), holder);
    RGUIGameObjects::Destroy(model->GetGameObject());
    StepFrames(3);
    EXPECT_EQ(get(), holder);

    // One that somebody destroys while it waits for its children to go is dropped.
    RGUIGameObjects::CreateTransformNode("Model", holder->GetTransform());
    GameObjects::ReleaseInObj(holder);
    const int parked = Stats().goCountInPool;
    RGUIGameObjects::Destroy(holder);
    StepFrames(3);
    EXPECT_EQ(Stats().goCountInPool, parked - 1);
    EXPECT_NE(get(), holder);
}

TEST_F(Instances, AFollowUiIsReusedOnlyOnceItHasAFirstChildThatHoldsNothing) {
    game.Write("assets/views/followui.prefab.json", "{}");
    Start();
    const auto get = [] {
        return GameObjects::TryGetOrCreate("views", GameObjects::followUiPrefabName, true, nullptr);
    };
    host::GameObject* holder = get();
    GameObjects::ReleaseInObj(holder);
    StepFrames(3);
    EXPECT_NE(get(), holder) << "without a first child it is never ready";

    RGUINode* hud = RGUIGameObjects::CreateTransformNode("Hud", holder->GetTransform());
    RGUINode* label = RGUIGameObjects::CreateTransformNode("Label", hud->GetGameObject()->GetTransform());
    StepFrames(3);
    EXPECT_NE(get(), holder) << "its first child still holds something";
    RGUIGameObjects::Destroy(label->GetGameObject());
    StepFrames(3);
    EXPECT_EQ(get(), holder);
}

TEST_F(Instances, WithoutTheObjectEngineTemplatesComeFromHostBundles) {
    game.Write("assets/props/crate.object.json",
               R"({"position": [0, 1, 0], "children": [{"name": "Lid", "active": false}]})");
    Boot();
    GameObjects::OnGameStop();
    StepFrames();
    RGUIEngine::isOpen = false;
    GameObjects::Initialize();

    Ref<host::GameObject> crate;
    const int id = GameObjects::Create(
        "props", "crate.prefab", false, [&](int, host::GameObject* go) { crate = go; }, LoadPriority::Normal, nullptr);
    ASSERT_TRUE(game.Await([&] { return static_cast<bool>(crate); }));
    EXPECT_TRUE(crate->GetActiveInHierarchy());
    EXPECT_EQ(crate->GetTransform()->GetPosition(), Vector3(0, 1, 0));
    EXPECT_FALSE(crate->GetTransform()->Find("Lid")->GetGameObject()->GetActiveSelf());
    GameObjects::Release(id);
    StepFrames();
    EXPECT_FALSE(crate);
    EXPECT_EQ(PrefabPools::Instance().pools.GetRefCount("props", "crate.prefab"), 0);
    RGUIEngine::isOpen = true;
}

/// Without the object engine, a parked instance goes once its parking time plus its life time, less the frame's time,
/// is no more of its life time than the memory pressure claims: with none, at the frame where the first sum is reached,
/// even where the idle time taken as a difference still falls a hair short of the life time.
TEST_F(Instances, WithoutTheObjectEngineAParkedInstanceGoesWhereItsParkingTimeAndLifeTimeAddUp) {
    game.Write("assets/props/crate.object.json", "{}");
    Boot();
    GameObjects::OnGameStop();
    StepFrames();
    RGUIEngine::isOpen = false;
    GameObjects::Initialize();
    constexpr int kLife = 120;
    GameObjects::SetlifeTimes(kLife, kLife, kLife, kLife);
    Ref<host::GameObject> crate;
    const int id = GameObjects::Create(
        "props", "crate.prefab", true, [&](int, host::GameObject* go) { crate = go; }, LoadPriority::Normal, nullptr);
    ASSERT_TRUE(game.Await([&] { return static_cast<bool>(crate); }));
    ASSERT_EQ(WebGLMemory::GetCurKillLessHpPercent(), 0);

    // The first parking time ahead of the clock whose sum with the life rounds down, so that the instant it is due is
    // less than its life away from it (at 932.884827, 120 on is 1052.88477, 119.99999 away). From the life on, that
    // difference is exact; and such a sum lies in a higher binade, so the search starts a life before the next one.
    constexpr auto kLifeTime = static_cast<float>(kLife);
    constexpr float kAhead = std::numeric_limits<float>::infinity();
    host::Clock::UseManual(0);
    float parkedAt = std::max(std::nextafter(static_cast<float>(host::Clock::Now()), kAhead), kLifeTime);
    parkedAt = std::max(parkedAt, std::ldexp(1.0f, std::ilogb(parkedAt) + 1) - kLifeTime);
    for (int step = 0; parkedAt + kLifeTime - parkedAt >= kLifeTime; ++step) {
        ASSERT_LT(step, 64);
        parkedAt = std::nextafter(parkedAt, kAhead);
    }
    const float due = parkedAt + kLifeTime;
    ASSERT_LT(host::Clock::Now(), parkedAt);
    const auto stepTo = [](float time) {
        host::Clock::Advance(static_cast<double>(time) - host::Clock::Now());
        StepFrames();
    };
    stepTo(parkedAt);
    GameObjects::Release(id);
    ASSERT_EQ(Stats().goCountInPool, 1);
    stepTo(std::nextafter(due, 0.0f));
    EXPECT_EQ(Stats().goCountInPool, 1);
    stepTo(due);
    EXPECT_EQ(Stats().goCountInPool, 0);
    EXPECT_FALSE(crate);
    RGUIEngine::isOpen = true;
}

TEST_F(Instances, ARestartFromInsideACompletionEndsThePass) {
    Start();
    int calls = 0;
    for (int count = 0; count < 2; ++count) {
        GameObjects::Create(
            "views", "cell.prefab", true, [&](int, host::GameObject*) { ++calls, game.GetRoot().Restart(); },
            LoadPriority::Normal, nullptr);
    }
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    StepFrames(3);
    game.Boot();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(game.Eval("GameObjects.Create('views', 'cell.prefab', true, nil, Normal)"), "1");
}

// Each request records its completions; some callbacks go on to request and release.
constexpr std::string_view kRandomScript = R"(
    math.randomseed(8)
    local random, open, actionsLeft = math.random, {}, 1500
    local priorities = {"Steal", "Low", "Normal", "UISprite", "High", "RenderSync", "UIRenderSync", "Sync", "WxSync"}
    local function Pick(list) return list[random(#list)] end
    all, successes, failures = {}, 0, 0

    local function Request()
        local request, priority, bundle, asset = {calls = 0}, LoadPriority[Pick(priorities)], random(6), random(4)
        local function Complete(id, object)
            request.calls = request.calls + 1
            if object then successes = successes + 1 else failures = failures + 1 end
            request.isLate = request.isWithdrawn and request.front == GameObjects
            if random(3) == 1 then Act() end
        end
        local kind, attach, retry = random(4), random(3) == 1, random(2) == 1
        if kind == 1 then
            request.front = GameObjects
            local create = attach and GameObjects.LuaCreateAndAttachInId or GameObjects.LuaCreateInId
            request.id = create(Id("views" .. bundle), Id(asset .. ".prefab"), retry, Fun(Complete), priority)
        else
            local what = ({nil, {RAssetLoadPools, "icons", ".png", Texture}, {AssetLoadPools, "texts", ".txt", TextAsset},
                           {AssetLoadPools, "views", ".prefab", GameObject}})[kind]
            request.front = what[1]
            local isScript = random(2) == 1
            local load = what[1][(isScript and "Lua" or "") .. (attach and "LoadAssetAttachInId" or "LoadAssetInId")]
            request.id = load(Id(what[2] .. bundle), Id(asset .. what[3]), what[4], isScript and Fun(Complete) or Complete, priority, retry, random(2) == 1)
        end
        all[#all + 1], open[#open + 1] = request, request
    end

    local function Release()
        local request = table.remove(open, random(#open))
        request.isWithdrawn = request.calls == 0
        if request.front == GameObjects then GameObjects.Release(request.id, nil, random(2) == 1) else request.front.Release(request.id) end
    end

    function Act()
        if actionsLeft == 0 then return end
        actionsLeft = actionsLeft - 1
        if random(30) > #open then Request() else Release() end
    end
    function IsOver() return actionsLeft == 0 end
    function AreAllAnswered()
        for _, request in ipairs(all) do if request.calls == 0 and not request.isWithdrawn then return false end end
        return true
    end
    function ReleaseAll() while #open > 0 do Release() end end
)";

TEST_F(Instances, RandomRequestsAgainstAFailingServerAreAnsweredOnceAndLeaveNoReference) {
    const auto forEachAsset = [](auto visit) {
        // The fourth asset of each bundle does not exist.
        for (int bundle = 1; bundle <= 6; ++bundle) {
            for (int asset = 1; asset <= 3; ++asset) visit(bundle, asset);
        }
    };
    forEachAsset([&](int bundle, int asset) {
        WritePicture(Format("icons{0}/{1}.png", bundle, asset), 2, 2);
        game.Write(Format("assets/texts{0}/{1}.txt", bundle, asset), "text");
        game.Write(Format("assets/views{0}/{1}.prefab.json", bundle, asset), R"({"children": [{}, {}]})");
    });
    Boot();
    Run(kRandomScript);
    std::mt19937 random(8);
    ASSERT_TRUE(AwaitWithTime([&] {
        if (random() % 30 == 0) game.GetServer().ClearFaults();
        if (random() % 12 == 0)
            game.GetServer().AddFault({.kind = random() % 2 ? Fault::Kind::Reply : Fault::Kind::Reset, .times = 20});
        return game.Eval("Act() or Act() or Act() or IsOver()") != "false";
    }));
    game.GetServer().ClearFaults();
    ASSERT_TRUE(AwaitWithTime([&] { return game.Eval("AreAllAnswered()") == "true"; }));
    Run("ReleaseAll()");
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(game.Await([] { return host::Http::GetRunningCount() == 0; }));
        Pass(301, 60);
    }

    Run("for _, request in ipairs(all) do assert(request.calls <= 1 and not request.isLate) end assert(successes > 100 "
        "and failures > 100)");
    forEachAsset([&](int bundle, int asset) {
        EXPECT_EQ(AssetLoadPools::GetAssetPoolsInType(&host::TextAsset::kAssetType)
                      ->GetRefCount(Format("texts{0}", bundle), Format("{0}.txt", asset)),
                  0);
    });
    EXPECT_EQ(textures.GetTextureCount(), 0);
    EXPECT_EQ(Stats().goCount, 0);
    EXPECT_LE(RGUIPrefabPools::GetTotalPrefabCount(), 6) << "only the records of the missing templates may stay";
    EXPECT_FALSE(game.log.Has("BigBug"));
    EXPECT_FALSE(game.log.Has("小于0"));
}

}  // namespace
}  // namespace skiff::test
