/*
 * Checks that component fields written as JSON templates arrive intact on live objects. Each
 * instantiating test writes its files, boots a game, then makes instances through a shared helper
 * and compares their components with the JSON, so the writing has to come before the boot. Object
 * paths in the JSON must turn into references inside the new instance, which is why the rig and
 * the actor are each made twice. Waking is covered too, through log lines, a followed transform
 * and a dispatched event. The last test stops at the packer, which has to reject bad templates
 * with a message that points at the cause.
 */
#include <gmock/gmock.h>

#include "assets/instance_pools.h"
#include "gameplay/animation/actor_triggers.h"
#include "gameplay/effects/effect_playback.h"
#include "gameplay/scene_details.h"
#include "gameplay/sky/sky.h"
#include "gameplay/ui/press_activator.h"
#include "gameplay/ui/stored_shells.h"
#include "gameplay/world/constraints.h"
#include "host/gfx/image.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/object_engine.h"
#include "pack/error.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/math_matchers.h"

namespace skiff::test {
namespace {

/// Instantiates "props/{name}.prefab" as a game without the object engine would.
Ref<host::GameObject> Instantiate(Game& game, std::string_view name) {
    // The object system is torn down and set up again on every call, and the static flag is
    // lowered first, so that both the setup and the load run while it is false.
    GameObjects::OnGameStop();
    RGUIEngine::isOpen = false;
    GameObjects::Initialize();
    Ref<host::GameObject> made;
    GameObjects::Create(
        "props", Format("{0}.prefab", name), false, [&](int, host::GameObject* go) { made = go; }, LoadPriority::Normal,
        nullptr);
    // The object arrives through the callback, so `made` stays empty until that has run. A fatal
    // assertion cannot be used in a function that returns a value; with this one a failed wait
    // still goes on to raise the flag and return an empty ref, on which the caller can assert.
    EXPECT_TRUE(game.Await([&] { return static_cast<bool>(made); }));
    // Raised whatever it was before the call, because the flag is static and would otherwise stay
    // lowered for later code.
    RGUIEngine::isOpen = true;
    return made;
}

TEST(GameplayTemplates, CarryEffectTimelinesAndDetailScenesWithTheirFields) {
    Game game;
    // Root and child both carry a control, and the child gives only its duration. Its looping must
    // therefore stay at the default false, and its duration be 3 rather than the root's 2, which
    // shows that the two sets of fields are kept apart.
    game.Write("assets/props/flare.object.json", R"({"components": [
        {"type": "EffectControl", "looping": true, "delay": 0.5, "duration": 2, "fadeout": 1}],
        "children": [{"name": "Spark", "components": [{"type": "EffectControl", "duration": 3}]}]})");
    // This template and the next name the same bundle and differ only in the asset name, so the
    // different log lines expected below can only come from the scene's name.
    game.Write("assets/props/detail.object.json", R"({"components": [
        {"type": "SceneDetails", "detailScene": {"bundleName": "scenes/harbour", "assetName": "Scenes/Detail/Main.scene"}}]})");
    game.Write("assets/props/unknown.object.json", R"({"components": [
        {"type": "SceneDetails", "detailScene": {"bundleName": "scenes/harbour", "assetName": "Scenes/Other.scene"}}]})");
    game.Write("assets/props/nameless.object.json", R"({"components": [{"type": "SceneDetails"}]})");
    game.Boot();

    const Ref<host::GameObject> flare = Instantiate(game, "flare");
    ASSERT_TRUE(flare);
    const auto* control = flare->GetComponent<Vantrel::EffectControl>();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->looping);
    // The three numbers have exact binary forms, so comparing floats for equality is sound here.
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
    // The log is emptied between instances so that a match can only come from the instance made
    // next.
    game.log.Clear();
    ASSERT_TRUE(Instantiate(game, "unknown"));
    EXPECT_TRUE(game.log.Has("False, False"));
    // No scene named, nothing asked.
    game.log.Clear();
    ASSERT_TRUE(Instantiate(game, "nameless"));
    EXPECT_FALSE(game.log.Has("False, False"));
}

// Target paths start at the template's root, not at the component's own object: the follower
// reaches its sibling's child as "Arm/Hand", and an empty path names the root itself. With the arm
// at x 2 and the hand 3 above it, the hand stands at (2, 3, 0) from the root, which the position
// check relies on.
constexpr std::string_view kRig = R"({"components": [
        {"type": "EffectControl", "duration": 2},
        {"type": "Sky", "TextureSize": "_64x1", "SunColor": [0, 0, 0, 1], "MoonRotX": 30,
         "SpaceTex": "skies/stars.png",
         "SkyGradient": {"colorKeys": [{"color": [1, 0, 0, 1], "time": 0}], "alphaKeys": []}}],
    "children": [
        {"name": "Arm", "position": [2, 0, 0], "children": [{"name": "Hand", "position": [0, 3, 0]}]},
        {"name": "Follower", "components": [
            {"type": "FollowConstraint", "target": "Arm/Hand", "offset": [0, 1, 0]},
            {"type": "LookAtConstraint", "target": ""}]},
        {"name": "Shells", "components": [{"type": "UINameTable"}, {"type": "EmojiTextSpace.EmojiText"},
            {"type": "UIGrey"}, {"type": "VirticalText"}, {"type": "UIEventBind"}, {"type": "PressActivator", "count": 3},
            {"type": "Vantrel.QualityControlActive", "overrideLevel": 2,
             "controls": [{"Target": "Arm", "EnabledLevels": [true, false, true]}]},
            {"type": "TerrainBillBObjSC", "Transf": "Arm/Hand"}]}]})";

TEST(GameplayTemplates, CarryConstraintsWhoseTargetsAreObjectsOfTheTemplateAndTheSkyWithItsFields) {
    Game game;
    game.Write("assets/props/rig.object.json", kRig);
    // The height of 24 is six times the width of 4, the proportion the packer demands of this
    // texture; the last test has a square image refused for it.
    game.Write("skies/stars.png", AsText(host::EncodePng(host::Image(4, 24))));
    game.Boot();
    const Ref<host::GameObject> rig = Instantiate(game, "rig");
    ASSERT_TRUE(rig);
    host::Transform& root = *rig->GetTransform();
    host::Transform* hand = root.Find("Arm/Hand");
    auto* follow = root.Find("Follower")->GetGameObject()->GetComponent<Vantrel::FollowConstraint>();
    auto* look = root.Find("Follower")->GetGameObject()->GetComponent<Vantrel::LookAtConstraint>();
    ASSERT_NE(follow, nullptr);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(follow->target.Get(), hand) << "the instance's own hand, not the template's";
    EXPECT_EQ(look->target.Get(), &root);
    EXPECT_THAT(follow->offset, IsNear(Vector3(0, 1, 0)));
    // Moving the root takes the hand to (10 + 2, 3, 0), and the offset of 1 in y makes the
    // expected position (12, 4, 0). The follower only catches up when frames run, hence the step
    // before the check.
    root.SetPosition({10, 0, 0});
    StepFrames();
    EXPECT_THAT(root.Find("Follower")->GetPosition(), IsNear(Vector3(12, 4, 0)));

    // A second instance follows its own hand.
    const Ref<host::GameObject> second = Instantiate(game, "rig");
    // The first rig is still alive here, so a reference that leaked from it or from the template
    // would differ from the second rig's own hand.
    EXPECT_EQ(second->GetTransform()
                  ->Find("Follower")
                  ->GetGameObject()
                  ->GetComponent<Vantrel::FollowConstraint>()
                  ->target.Get(),
              second->GetTransform()->Find("Arm/Hand"));

    const auto* sky = rig->GetComponent<Vantrel::Sky>();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->TextureSize, Vantrel::EnumTextureSize::_64x1);
    EXPECT_EQ(sky->SunColor, Color(0, 0, 0, 1));
    EXPECT_EQ(sky->MoonRotX, 30);
    ASSERT_EQ(sky->SkyGradient.colorKeys.size(), 1u);
    EXPECT_EQ(sky->SkyGradient.colorKeys[0].color, Color(1, 0, 0, 1));
    // A list given as empty must stay empty and not be filled with default keys.
    EXPECT_TRUE(sky->SkyGradient.alphaKeys.empty());
    ASSERT_TRUE(sky->SpaceTex);
    EXPECT_EQ(sky->SpaceTex->GetWidth(), 4);
    EXPECT_NE(rig->GetComponent<Vantrel::EffectControl>(), nullptr);

    // The name-only shells, of kinds' rows and of the list, add nothing; the emoji text's empty handlers take its
    // pointer events; the real behaviour and the shells with stored fields keep their fields.
    host::GameObject& shells = *root.Find("Shells")->GetGameObject();
    // The template lists eight components on this object. Four of them, UINameTable, UIGrey,
    // VirticalText and UIEventBind, leave nothing behind; the other four and the transform make
    // five.
    ASSERT_EQ(shells.GetComponents().size(), 5u)
        << "the transform, the emoji text's handlers, the press activator and two stored shells";
    EXPECT_EQ(shells.GetComponent<Vantrel::PressActivator>()->count, 3);
    const auto* quality = shells.GetComponent<Vantrel::QualityControlActive>();
    EXPECT_EQ(quality->overrideLevel, 2);
    ASSERT_EQ(quality->controls.size(), 1u);
    EXPECT_EQ(quality->controls[0].EnabledLevels, std::vector<bool>({true, false, true}));
    ASSERT_TRUE(quality->controls[0].Target);
    EXPECT_EQ(quality->controls[0].Target->GetName(), "Arm");
    const auto* terrain = shells.GetComponent<Vantrel::TerrainBillBObjSC>();
    ASSERT_TRUE(terrain->Transf);
    EXPECT_EQ(terrain->Transf->GetGameObject()->GetName(), "Hand");
    // The template gives no such field, so the reference stays empty while its neighbour is
    // resolved.
    EXPECT_FALSE(terrain->Render);
    // The log has not been cleared in this test, so this covers both instances: names that add no
    // component must be accepted without a complaint.
    EXPECT_FALSE(game.log.Has("no component is registered"));
}

// The gaps matter as much as the values: the later footsteps leave out fields that the first one
// has, the shake has no switch of its own, and "mainCamera" names an object without a camera.
// "Hit" is shared by a halt and a shake, and all three footsteps share "Step", so event names need
// not be unique.
constexpr std::string_view kActor = R"({"components": [{"type": "ActorTriggers", "Target": "Legs",
        "enableCameraShake": false,
        "halts": [{"eventName": "Hit", "haltTime": 0.3, "slowDown": 0.2}],
        "effects": [{"eventName": "Cast", "stopEvent": "Stop", "referenceNode": "Legs", "isAttach": true,
                     "effectAsset": {"bundleName": "fx/cast", "assetName": "Cast"}}],
        "sounds": [{"eventName": "Shout", "curSoundCount": 2, "audioAsset": {"bundleName": "sfx", "assetName": "Yell"}}],
        "cameraShakes": [{"eventName": "Hit", "duration": 1, "intensity": [1, 2, 3],
                          "damper": [{"time": 0, "value": 2}, {"time": 0.5, "value": 0}]}],
        "cameraFOVs": [{"eventName": "Zoom", "filedOfView": -10, "delay": 0.25, "enabled": false, "mainCamera": "Legs",
                        "fadeTime": 0.5}],
        "footsteps": [{"eventName": "Step", "footNode": "Legs/Left", "footsetpDust": "Legs/Left",
                       "footprint": {"duration": 3, "size": [0.2, 0.4]}},
                      {"eventName": "Step", "footNode": "Legs/Right", "btnName": "right"},
                      {"eventName": "Step", "footNode": "Legs"}]}],
    "children": [{"name": "Legs", "components": [{"type": "ActorAttachEffect", "attachTransform": "Legs/Right",
                    "scale": [2, 2, 2], "playOnAwake": true, "effectAsset": {"bundleName": "fx/dust", "assetName": "Dust"}}],
                  "children": [
        {"name": "Left", "components": [{"type": "EffectControl", "duration": 1}]}, {"name": "Right"}]}]})";

TEST(GameplayTemplates, CarryActorTriggersOfEveryKindWhoseObjectsAreTheInstancesOwn) {
    Game game;
    game.Write("assets/props/actor.object.json", kActor);
    game.Boot();
    const Ref<host::GameObject> actor = Instantiate(game, "actor");
    ASSERT_TRUE(actor);
    host::Transform& root = *actor->GetTransform();
    const auto* triggers = actor->GetComponent<ActorTriggers>();
    ASSERT_NE(triggers, nullptr);
    EXPECT_EQ(triggers->GetTarget(), root.Find("Legs"));
    EXPECT_FALSE(triggers->GetEnableCameraShake());

    ASSERT_EQ(triggers->halts.size(), 1u);
    EXPECT_EQ(triggers->halts[0].eventName, "Hit");
    EXPECT_EQ(std::make_pair(triggers->halts[0].haltTime, triggers->halts[0].slowDown), std::make_pair(0.3f, 0.2f));
    ASSERT_EQ(triggers->effects.size(), 1u);
    EXPECT_EQ(triggers->effects[0].stopEvent, "Stop");
    EXPECT_EQ(triggers->effects[0].referenceNode.Get(), root.Find("Legs"));
    EXPECT_TRUE(triggers->effects[0].isAttach);
    EXPECT_EQ(triggers->effects[0].effectAsset, Vantrel::AssetID("fx/cast", "Cast"));
    ASSERT_EQ(triggers->sounds.size(), 1u);
    EXPECT_EQ(triggers->sounds[0].curSoundCount, 2);
    EXPECT_EQ(triggers->sounds[0].audioAsset.assetName, "Yell");
    ASSERT_EQ(triggers->cameraShakes.size(), 1u);
    const ActorTriggerCameraShake& shake = triggers->cameraShakes[0];
    EXPECT_THAT(shake.intensity, IsNear(Vector3(1, 2, 3)));
    // The shake's own record says nothing about being enabled; the false comes from the
    // component's "enableCameraShake".
    EXPECT_FALSE(shake.IsEnabled()) << "the switch reaches its triggers at wake";
    ASSERT_EQ(shake.damper.keys.size(), 2u);
    EXPECT_EQ(shake.damper.Evaluate(0), 2);
    ASSERT_EQ(triggers->cameraFOVs.size(), 1u);
    EXPECT_EQ(triggers->cameraFOVs[0].filedOfView, -10);
    EXPECT_EQ(triggers->cameraFOVs[0].delay, 0.25f);
    EXPECT_EQ(triggers->cameraFOVs[0].fadeTime, 0.5f);
    // The path itself is valid, so the template packs; only the lookup of the wanted component on
    // that object comes back empty, and the field is then null.
    EXPECT_EQ(triggers->cameraFOVs[0].mainCamera, nullptr) << "its object has no camera";
    // The record says "enabled": false, yet it reads true: the component's switch for this kind,
    // left out of the JSON and so on by default, overwrites the record's value.
    EXPECT_TRUE(triggers->cameraFOVs[0].IsEnabled()) << "its switch is on, and applied at wake";

    // Three footsteps, each naming an object of the instance: the list's records stayed in place while it was read.
    ASSERT_EQ(triggers->footsteps.size(), 3u);
    EXPECT_EQ(triggers->footsteps[0].footNode.Get(), root.Find("Legs/Left"));
    EXPECT_EQ(triggers->footsteps[1].footNode.Get(), root.Find("Legs/Right"));
    EXPECT_EQ(triggers->footsteps[1].btnName, "right");
    EXPECT_EQ(triggers->footsteps[2].footNode.Get(), root.Find("Legs"));
    // The path names an object, and the field's type decides which of its components is stored,
    // here the effect control on the left foot.
    EXPECT_EQ(triggers->footsteps[0].footsetpDust.Get(),
              root.Find("Legs/Left")->GetGameObject()->GetComponent<Vantrel::EffectControl>());
    // A path left out gives null, unlike the rig's empty path, which gave the root.
    EXPECT_EQ(triggers->footsteps[1].footsetpDust, nullptr);
    EXPECT_EQ(triggers->footsteps[0].footprint.duration, 3);
    EXPECT_THAT(triggers->footsteps[0].footprint.size, IsNear(Vector2(0.2f, 0.4f)));

    // Bound at wake: the actor's animator events reach the halt.
    auto* dispatcher = actor->GetComponent<Vantrel::AnimatorEventDispatcher>();
    // The template lists no dispatcher, so this one was added while the instance was being made.
    ASSERT_NE(dispatcher, nullptr);
    dispatcher->DispatchEvent("Hit", "", host::AnimatorStateInfo());
    // The scale changes within the dispatch itself, to the halt's "slowDown", with no frame in
    // between.
    EXPECT_EQ(host::Time::GetTimeScale(), 0.2f);
    // The halt lasts 0.3 seconds of unscaled time: half a second slowed to 0.2 would be only 0.1
    // of scaled time, too little to end it. Running past the end also matters because the time
    // scale is global and would slow whatever runs next.
    StepSeconds(0.5);
    EXPECT_EQ(host::Time::GetTimeScale(), 1);

    // The attached effect keeps its settings only.
    const auto* attach = root.Find("Legs")->GetGameObject()->GetComponent<ActorAttachEffect>();
    ASSERT_NE(attach, nullptr);
    EXPECT_EQ(attach->effectAsset, Vantrel::AssetID("fx/dust", "Dust"));
    EXPECT_THAT(attach->scale, IsNear(Vector3(2, 2, 2)));
    EXPECT_TRUE(attach->playOnAwake);
    // The component sits on "Legs", but its path is still read from the template's root, as
    // "Legs/Right".
    EXPECT_EQ(attach->attachTransform->GetGameObject()->GetName(), "Right");

    // A second instance names its own objects.
    const Ref<host::GameObject> second = Instantiate(game, "actor");
    const auto* its = second->GetComponent<ActorTriggers>();
    EXPECT_EQ(its->GetTarget(), second->GetTransform()->Find("Legs"));
    EXPECT_EQ(its->footsteps[1].footNode.Get(), second->GetTransform()->Find("Legs/Right"));
    // Component references are checked as well as transforms, since both must point into the
    // second actor while the first is still alive.
    EXPECT_EQ(its->footsteps[0].footsetpDust.Get(),
              second->GetTransform()->Find("Legs/Left")->GetGameObject()->GetComponent<Vantrel::EffectControl>());
    EXPECT_EQ(its->effects[0].referenceNode.Get(), second->GetTransform()->Find("Legs"));
}

TEST(GameplayTemplates, ThePackerRefusesAMissingObjectPathAndAnUnknownTextureSizeNamingTheField) {
    // Each pair holds a template and a piece of text its error must contain: the field's name for
    // a bad path or enumerator, and the reason for a wrong image shape or an unknown component.
    for (const auto& [json, field] : {
             // "Arm" exists and only "Hand" is missing, so a path that resolves halfway must be
             // refused too.
             std::pair{R"({"children": [{"name": "Arm"}], "components": [
                 {"type": "FollowConstraint", "target": "Arm/Hand"}]})",
                       "target"},
             std::pair{R"({"components": [{"type": "Sky", "TextureSize": "_48x1"}]})", "TextureSize"},
             std::pair{R"({"components": [{"type": "Sky", "SpaceTex": "skies/flat.png"}]})", "six times as high"},
             std::pair{R"({"components": [{"type": "Spinner"}]})", "no host component has this name"},
             // A kind whose row names no shell.
             std::pair{R"({"components": [{"type": "Slider"}]})", "no host component has this name"},
         }) {
        // Content is built afresh for each case, so nothing written for one can affect the next.
        // The square image is there every time, though only the "SpaceTex" case refers to it.
        Content content;
        content.Write("skies/flat.png", AsText(host::EncodePng(host::Image(4, 4))));
        content.Write("assets/props/rig.object.json", json);
        // Packing alone must throw, before any game is booted; the JSON is printed on failure to
        // tell which case it was.
        EXPECT_THAT([&] { content.Pack(); }, testing::ThrowsMessage<pack::PackError>(testing::HasSubstr(field)))
            << json;
    }
}

}  // namespace
}  // namespace skiff::test
