#include <gmock/gmock.h>

#include "assets/instance_pools.h"
#include "gameplay/effects/effect_playback.h"
#include "gameplay/scene_details.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/object_engine.h"
#include "support/game/game.h"

namespace skiff::test {
namespace {

/// Instantiates "props/{name}.prefab" as a game without the object engine would.
Ref<host::GameObject> Instantiate(Game& game, std::string_view name) {
    GameObjects::OnGameStop();
    RGUIEngine::isOpen = false;
    GameObjects::Initialize();
    Ref<host::GameObject> made;
    GameObjects::Create(
        "props", Format("{0}.prefab", name), false, [&](int, host::GameObject* go) { made = go; }, LoadPriority::Normal,
        nullptr);
    EXPECT_TRUE(game.Await([&] { return static_cast<bool>(made); }));
    RGUIEngine::isOpen = true;
    return made;
}

TEST(GameplayTemplates, CarryEffectTimelinesAndDetailScenesWithTheirFields) {
    Game game;
    game.Write("assets/props/flare.object.json", R"({"components": [
        {"type": "EffectControl", "looping": true, "delay": 0.5, "duration": 2, "fadeout": 1}],
        "children": [{"name": "Spark", "components": [{"type": "EffectControl", "duration": 3}]}]})");
    game.Write("assets/props/detail.object.json", R"({"components": [
        {"type": "SceneDetails", "detailScene": {"bundleName": "scenes/harbour", "assetName": "Scenes/Detail/Main.scene"}}]})");
    game.Write("assets/props/unknown.object.json", R"({"components": [
        {"type": "SceneDetails", "detailScene": {"bundleName": "scenes/harbour", "assetName": "Scenes/Other.scene"}}]})");
    game.Boot();

    const Ref<host::GameObject> flare = Instantiate(game, "flare");
    ASSERT_TRUE(flare);
    const auto* control = flare->GetComponent<Vantrel::EffectControl>();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->looping);
    EXPECT_EQ(std::make_tuple(control->delay, control->duration, control->fadeout), std::make_tuple(0.5f, 2.0f, 1.0f));
    const auto* spark = flare->GetTransform()->Find("Spark")->GetGameObject()->GetComponent<Vantrel::EffectControl>();
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->duration, 3);
    EXPECT_FALSE(spark->looping);

    // The first scene of the client is "Main": known and loaded, by the file name of a path with an extension.
    game.log.Clear();
    const Ref<host::GameObject> detail = Instantiate(game, "detail");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->GetComponent<SceneDetails>()->detailScene.assetName, "Scenes/Detail/Main.scene");
    EXPECT_TRUE(game.log.Has("True, True"));
    game.log.Clear();
    ASSERT_TRUE(Instantiate(game, "unknown"));
    EXPECT_TRUE(game.log.Has("False, False"));
}

}  // namespace
}  // namespace skiff::test
