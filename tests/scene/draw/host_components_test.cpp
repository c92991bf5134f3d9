/*
 * Checks that host components named in a `.object.json` prefab end up on the objects made from it.
 * Most tests write the JSON into a `Game`, boot it, ask `GameObjects::Create` for the prefab and
 * wait for its callback, then look up components on the root and on its child "Posts". They cover
 * the template kept by the pool, instances with and without pooling, and a name with nothing
 * registered for it. The last test stays with the packer, which must reject bad JSON before any
 * game runs.
 */
#include <gmock/gmock.h>

#include "assets/host_components.h"
#include "assets/host_prefab_pools.h"
#include "assets/instance_pools.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/object_engine.h"
#include "pack/error.h"
#include "render/pipeline/scene/markers.h"
#include "scene/draw/brush_plants.h"
#include "support/game/game.h"

namespace skiff::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Root and child name different components and only the child is inactive, so a component or an
// active flag that lands on the wrong object shows up in the checks.
constexpr std::string_view kPier = R"({
    "components": [{"type": "BillboardAutoBatch"}],
    "children": [{"name": "Posts", "active": false, "components": [{"type": "BillboardDynamicBatchStop"}]}]
})";

class HostTemplates : public ::testing::Test {
protected:
    /// Loads "props/pier.prefab" as a game without the object engine would, and gives an instance of it.
    Ref<host::GameObject> Instantiate() {
        // Booting leaves the object engine open, so the flag is cleared between the stop and
        // `Initialize`, ahead of the `Create` it is meant to affect. It is set again before
        // returning, so callers go on with the engine open.
        game.Boot();
        GameObjects::OnGameStop();
        RGUIEngine::isOpen = false;
        GameObjects::Initialize();
        Ref<host::GameObject> made;
        GameObjects::Create(
            "props", "pier.prefab", false, [&](int, host::GameObject* go) { made = go; }, LoadPriority::Normal,
            nullptr);
        // An `ASSERT` can't be used in a function that returns a value, so a load that never
        // finishes returns an empty `Ref`, and callers must check it before use.
        EXPECT_TRUE(game.Await([&] { return static_cast<bool>(made); }));
        RGUIEngine::isOpen = true;
        return made;
    }

    Game game;
};

TEST_F(HostTemplates, ObjectsCarryTheComponentsThatTheyName) {
    game.Write("assets/props/pier.object.json", kPier);
    const Ref<host::GameObject> pier = Instantiate();
    ASSERT_TRUE(pier);
    EXPECT_NE(pier->GetComponent<BillboardAutoBatch>(), nullptr);
    EXPECT_EQ(pier->GetComponent<BillboardDynamicBatchStop>(), nullptr);
    // `Find` reaches "Posts" although it is inactive.
    host::GameObject* posts = pier->GetTransform()->Find("Posts")->GetGameObject();
    EXPECT_NE(posts->GetComponent<BillboardDynamicBatchStop>(), nullptr) << "copied with the instance";
    EXPECT_FALSE(posts->GetActiveSelf()) << "each object keeps its own state once its components are on";
    EXPECT_TRUE(pier->GetActiveSelf());
    // The pool keeps a template of its own; the instance is a separate object with the same
    // components.
    const host::GameObject* kept = PrefabPools::Instance().DetectionPrefab("props", "pier.prefab");
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, pier.Get());
    EXPECT_NE(kept->GetComponent<BillboardAutoBatch>(), nullptr);
}

TEST_F(HostTemplates, WithTheObjectEngineOpenABundleWithoutUIDataGivesItsHostTemplate) {
    game.Write("assets/props/pier.object.json", kPier);
    game.Write("assets/uis/card/card.prefab.json", R"({"name": "Card"})");
    game.Boot();
    ASSERT_TRUE(RGUIEngine::isOpen);
    // The callback shares ownership of the result slot, so it stays valid even if the wait gives
    // up and the lambda has returned. The id is what `Release` takes later.
    const auto make = [&](std::string_view bundle, std::string_view name, bool isPooled = true) {
        auto made = std::make_shared<Ref<host::GameObject>>();
        const int id = GameObjects::Create(
            bundle, name, isPooled, [made](int, host::GameObject* go) { *made = go; }, LoadPriority::Normal, nullptr);
        EXPECT_TRUE(game.Await([&] { return static_cast<bool>(*made); })) << name;
        return std::pair{id, *made};
    };
    const auto [pierId, pier] = make("props", "pier.prefab");
    ASSERT_TRUE(pier);
    EXPECT_EQ(RGUIEntity::Of(pier.Get()), nullptr) << "a plain object, not a node";
    EXPECT_NE(pier->GetComponent<BillboardAutoBatch>(), nullptr);
    EXPECT_NE(pier->GetTransform()->Find("Posts")->GetGameObject()->GetComponent<BillboardDynamicBatchStop>(), nullptr);
    const auto [cardId, card] = make("uis/card", "card.prefab");
    ASSERT_TRUE(card);
    EXPECT_NE(RGUIEntity::Of(card.Get()), nullptr) << "a UI data file's template is still a node";

    // Parked and handed out again; parked once more, it goes with the pool at a stop.
    GameObjects::Release(pierId);
    const auto [againId, again] = make("props", "pier.prefab");
    EXPECT_EQ(again, pier) << "taken from the pool";
    const auto [unpooledId, unpooled] = make("props", "pier.prefab", false);
    ASSERT_TRUE(unpooled);
    EXPECT_NE(unpooled, pier);
    GameObjects::Release(unpooledId);
    // A `Ref` tests false once its object is destroyed, so holding one here watches the object
    // without keeping it alive.
    EXPECT_TRUE(game.Await([&] { return !unpooled; })) << "released without a pool, it is destroyed";
    GameObjects::Release(againId);
    EXPECT_TRUE(pier) << "parked";
    GameObjects::OnGameStop();
    EXPECT_TRUE(game.Await([&] { return !pier; }));
    // Undoes the stop above, so the fixture's `Game` is torn down with `GameObjects` initialized.
    GameObjects::Initialize();
}

TEST_F(HostTemplates, TheSceneMarkersAreCarriedByTemplatesAndTheirInstances) {
    game.Write("assets/props/pier.object.json", R"({
        "components": [{"type": "SceneOptimize"}, {"type": "SceneBatchRenderer"},
            {"type": "SceneStaticBatchRenderer"}],
        "children": [{"name": "Posts", "components": [{"type": "ShadowProjector"}, {"type": "RotateThis"},
            {"type": "ToonEdgeMeshNormalMount"}, {"type": "ToonEdgeToolMount"}]}]
    })");
    const Ref<host::GameObject> pier = Instantiate();
    ASSERT_TRUE(pier);
    EXPECT_NE(pier->GetComponent<SceneBatchRenderer>(), nullptr);
    EXPECT_NE(pier->GetComponent<SceneStaticBatchRenderer>(), nullptr);
    host::GameObject* posts = pier->GetTransform()->Find("Posts")->GetGameObject();
    EXPECT_NE(posts->GetComponent<ShadowProjector>(), nullptr);
    EXPECT_NE(posts->GetComponent<RotateThis>(), nullptr);
    EXPECT_NE(posts->GetComponent<ToonEdgeMeshNormalMount>(), nullptr);
    EXPECT_NE(posts->GetComponent<ToonEdgeToolMount>(), nullptr);
    // What looks for the scene's optimisation root above an object finds it, and it answers nothing.
    const SceneOptimize* optimize = posts->GetComponentInParent<SceneOptimize>();
    ASSERT_NE(optimize, nullptr);
    EXPECT_EQ(optimize->GetSceneDriverPos(), Vector3());
    EXPECT_EQ(optimize->GetSceneBundleName(), "");
    // Covers all seven names at once: one without a registration would be logged and skipped, as
    // the next test shows.
    EXPECT_FALSE(game.log.Has("no component is registered"));
}

TEST_F(HostTemplates, ANameThatTheClientDoesNotKnowIsPassedOver) {
    game.Write("assets/props/pier.object.json", kPier);
    game.Start();
    // Must come before `Instantiate` loads the prefab: the file still names the component, but the
    // client has nothing to make it with.
    HostComponents::Register("BillboardAutoBatch", nullptr);
    const Ref<host::GameObject> pier = Instantiate();
    ASSERT_TRUE(pier);
    EXPECT_EQ(pier->GetComponent<BillboardAutoBatch>(), nullptr);
    EXPECT_NE(pier->GetTransform()->Find("Posts")->GetGameObject()->GetComponent<BillboardDynamicBatchStop>(), nullptr)
        << "the bytes after it are read as they should be";
    EXPECT_TRUE(game.log.Has("no component is registered as BillboardAutoBatch"));
}

TEST_F(HostTemplates, ThePackerRefusesANameWithoutARowAndFieldsThatAreNotThere) {
    // `std::pair` turns both literals into `const char*`, so the two cases share one type and the
    // list can be deduced. The first has an unknown type, the second a known type with a field it
    // lacks.
    for (const auto& [json, message] : {
             std::pair{R"({"components": [{"type": "Spinner"}]})", "no host component has this name"},
             std::pair{R"({"components": [{"type": "BillboardAutoBatch", "speed": 2}]})", "speed"},
         }) {
        Content content;
        content.Write("assets/props/pier.object.json", json);
        // Each matcher runs `Pack` itself, so packing happens twice per case and must fail both
        // times, naming the file as well as the cause.
        EXPECT_THAT([&] { content.Pack(); }, ThrowsMessage<pack::PackError>(HasSubstr("pier.object.json"))) << json;
        EXPECT_THAT([&] { content.Pack(); }, ThrowsMessage<pack::PackError>(HasSubstr(message))) << json;
    }
}

}  // namespace
}  // namespace skiff::test
