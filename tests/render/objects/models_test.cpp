/*
 * Boots the client against files that the fixture writes, spawns models through Lua and checks how
 * meshes, textures, materials, property blocks, shader warm-up, lines and lights behave. The
 * evidence is pixels read from the screen, the reference counts of the pools and the messages in
 * the log. Tests write their own files before they call Boot, then Spawn what they need and let
 * frames pass, since most loads finish in later frames. Faults on the server hold downloads back,
 * so that the states in between can be seen. Tests without the fixture feed hand-laid records
 * straight to the component data pools.
 */
#include <cstring>
#include <limits>

#include "app/game_engine_event.h"
#include "assets/mesh_pools.h"
#include "assets/sprites/texture_pools.h"
#include "core/containers/object_pool.h"
#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/loop/time.h"
#include "host/render/light.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/login_log.h"
#include "loading/string_pool.h"
#include "object/com_core.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/object_engine.h"
#include "pack/byte_writer.h"
#include "pack/package.h"
#include "render/batch/batch_core.h"
#include "render/components/camera.h"
#include "render/components/light.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "render/components/mesh_filter.h"
#include "render/components/renderer.h"
#include "render/objects/converter.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/material_pools.h"
#include "render/objects/materials/property_blocks.h"
#include "render/objects/materials/shader_metas.h"
#include "render/objects/materials/shader_warmup.h"
#include "render/objects/mesh_lod_datas.h"
#include "render/objects/shader_object.h"
#include "support/game/ui.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "support/math_matchers.h"
#include "support/section_table.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/text/sdf/sdf_font.h"

namespace skiff::test {
namespace {

using Fault = serve::Fault;
using Trigger = MaterialAttach::EnableTriggerFlag;

/// Adds its two textures, each black until it is set, to its colour.
constexpr std::string_view kSumShader = R"(
    @shader Test/Sum
    @property _MainTex texture black
    @property _DetailTex texture black
    @property _Color color 0 0 0 1
    @keywords A B C D ENABLE_SKIN_GPU_SIMPLE
    @vertex
    void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0); }
    @fragment
    uniform sampler2D _MainTex, _DetailTex;
    uniform vec4 _Color;
    void main() { fragColor = texture(_MainTex, vec2(0.5)) + texture(_DetailTex, vec2(0.5)) + _Color; }
    @pass Forward
)";

// Yellow is what the red and green textures add up to, and grey is the camera's #404040
// background.
constexpr Color32 kYellow(255, 255, 0), kGrey(64, 64, 64);

/// The real client with a camera that looks along z at the origin, from 10 away, against grey.
class Models : public testing::Test {
protected:
    // The files here are the common ground of the tests. A test that wants another model or
    // material writes over them and then calls Boot.
    Models() {
        game.Set("isUseRBatch", "false").Set("isUseRBatchDraw", "false");
        game.Write("shaders/sum.shader", kSumShader);
        WritePicture("assets/skins/red.png", kRed);
        WritePicture("assets/details/green.png", kGreen);
        WritePicture("assets/skins/blue.png", kBlue);
        // Red plus green plus the default black gives yellow; with the reduced picture it is blue
        // plus green. The detail texture has no reduced form. The keywords stand out of order
        // here, while the programs list them sorted.
        game.Write("builtin/materials/hero.mat.json", R"({"shader": "Test/Sum", "keywords": ["B", "A"], "properties": {
            "_MainTex": {"texture": "skins/red.png", "reduced": "skins/blue.png", "scale": [2, 3]}, "_DetailTex": "details/green.png"}})");
        // With no textures named, this material has nothing to wait for and draws plain blue.
        game.Write("builtin/materials/plain.mat.json",
                   R"({"shader": "Test/Sum", "queue": 2100, "properties": {"_Color": "#0000ff"}})");
        // Level 0 is a square that faces -z, and level 1 half of it.
        game.Write("assets/meshes/hero.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4");
        // The lod1 in the name ties this file to hero.obj as its level 1. There is no level 2,
        // which several tests count on.
        game.Write("assets/meshes/hero.lod1.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nf 1 2 3");
        // From 10 away with a 50 degree view, half the height is 10 * tan(25) = 4.66 units, so one
        // unit is about 25.7 pixels of a picture 240 high. The mask of 1 takes in layer 0 alone.
        game.Write("assets/models/eye.prefab.json",
                   R"({"Transform": {"position": [0, 0, -10]}, "Camera": {"tag": "MainCamera",
            "clearFlags": "SolidColor", "backgroundColor": "#404040", "cullingMask": 1, "fieldOfView": 50, "depth": -1}})");
        WriteModel("hero", "AutoEnableLevel0", "[]");
    }

    void WritePicture(std::string_view path, Color32 color) {
        host::Image image(1, 1);
        image.SetPixel(0, 0, color);
        game.Write(path, AsText(host::EncodePng(image)));
    }

    // triggered is a JSON list of the materials whose textures wait for EnableMaterial; with an
    // empty list they load along with the model. lodMethod decides when the mesh loads and at
    // which level. The renderer sits on the child Body, while the root carries the two attach
    // components. Doubled braces come out of Format as single ones.
    void WriteModel(std::string_view name, std::string_view lodMethod, std::string_view triggered,
                    std::string_view mesh = "hero") {
        game.Write(Format("assets/models/{0}.prefab.json", name), Format(R"({{
            "MeshAttach": {{"lodEnableMethod": "{0}", "meshes": [{{"renderer": "Body", "mesh": "meshes/{2}.obj"}}]}},
            "MaterialAttach": {{"materials": [{{"renderer": "Body", "material": "hero.mat"}}], "triggered": {1}}},
            "children": [{{"name": "Body", "MeshFilter": {{}}, "MeshRenderer": {{"sortingOrder": 5}}}}]}})",
                                                                         lodMethod, triggered, mesh));
    }

    void Boot() {
        game.Show("{}");
        // This camera clears depth alone, which leaves standing the colours that the scene's
        // camera has drawn.
        RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::Depth);
        Spawn("eye");
    }

    /// From Lua, which keeps it as the global of that name.
    RGUINode* Spawn(std::string_view name) {
        // The global is cleared first, so that waiting for it cannot be satisfied by an earlier
        // spawn of the same name. The id appended to the object's name makes it unique, and Find
        // then returns this instance and not an older one.
        EXPECT_EQ(game.Run(Format(R"({0} = nil; GameObjects.Create("models", "{0}.prefab", false,
            function(id, go) {0} = go; go.name = "{0}" .. id end, LoadPriority.High))",
                                  name)),
                  "");
        EXPECT_TRUE(game.AwaitLua(name));
        return RGUINodeTree::GetNodeInGo(host::GameObject::Find(game.Eval(Format("{0}.name", name))));
    }

    static RGUIRenderer& BodyOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Body")->GetEntity()->TryGetRendererCom();
    }
    // The number of users that the pool counts for the full main texture, which tells whether
    // hero's textures are held.
    static int CountTextureUsers() { return TexturePools::Instance().pools.GetRefCount("skins", "red.png"); }
    static int CountMeshUsers(std::string_view name) { return MeshPools::Instance().pools.GetRefCount("meshes", name); }
    Color32 ColorAt(int x = 160, int y = 120) { return game.Screenshot().GetPixel(x, y); }
    // Watches the centre of the screen, where a model at the origin lies, and accepts a colour
    // distance of up to 2.
    bool AwaitColor(Color32 color) {
        return game.Await([&] { return ColorDistance(ReadPixel(160, 120), color) <= 2; });
    }

    Ui game;
};

TEST_F(Models, AModelsTexturesAppearTogetherOnItsClonesToo) {
    Boot();
    // Holds back the green texture while the red one and the meshes arrive.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "details_"});
    Spawn("hero");
    RGUINode* second = Spawn("hero");
    second->transform->SetPosition({3, 0, 0});
    BodyOf(second).EnsureUseClonedMaterial();
    ASSERT_TRUE(BodyOf(second).GetSharedMaterial()->isCloned);
    // Red has one user although two models show it, because the load belongs to the one shared
    // material behind them. The mesh is counted once for each model.
    ASSERT_TRUE(game.Await([] { return CountTextureUsers() == 1 && CountMeshUsers("hero.obj") == 2; }));
    // Red is at hand but does not show: a material's textures are set together once the last one
    // has come, so the sum is still black.
    EXPECT_THAT(ColorAt(), IsColor(kBlack));
    // The second model stands at x 3, which is 3 * 25.7 = 77 pixels right of the centre at 160.
    // Column 198, read further down, is x 1.5, in the gap between the two squares.
    EXPECT_THAT(ColorAt(237), IsColor(kBlack));

    game.GetServer().ClearFaults();
    ASSERT_TRUE(AwaitColor(kYellow));
    EXPECT_THAT(game.Screenshot("model").GetPixel(237, 120), IsColor(kYellow));
    EXPECT_THAT(ColorAt(198), IsColor(kGrey));
    EXPECT_EQ(game.Eval("hero:GetComponentInChildren(typeof(OrvelEngine.MeshRenderer)).sortingOrder"), "5");

    const int materialCount = MaterialDatas::GetUsingMaterialCount();
    RGUIGameObjects::Destroy(second->GetGameObject());
    StepFrames(5);
    // The clone goes with its model, while the shared material, its texture and one mesh reference
    // stay for the first model.
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), materialCount - 1);
    EXPECT_EQ(CountTextureUsers(), 1);
    EXPECT_EQ(CountMeshUsers("hero.obj"), 1);
}

TEST_F(Models, TriggersHoldTexturesAndReasonsHideRenderersIndependently) {
    // A material on the triggered list loads nothing by itself, so the square is drawn black until
    // a trigger asks for its textures.
    WriteModel("hero", "AutoEnableLevel0", R"(["hero.mat"])");
    Boot();
    RGUINode* hero = Spawn("hero");
    RGUIRenderer& body = BodyOf(hero);
    RMaterial* material = body.GetSharedMaterial();
    auto& attach = *hero->GetCom<RGUIMaterialAttach>();
    ASSERT_TRUE(AwaitColor(kBlack));
    EXPECT_FALSE(attach.IsMaterialCanRendering(material));

    hero->SetGoActive(false);
    // The triggers are raised while the model is inactive and are still in force once it is active
    // again. The last argument asks for the reduced textures, hence blue plus green where the full
    // ones would give yellow.
    attach.EnableMaterial(material, Trigger::SRPEffect, true);
    attach.EnableMaterial(material, Trigger::Actor, true);
    hero->SetGoActive(true);
    ASSERT_TRUE(AwaitColor({0, 255, 255}));
    // Two triggers hold the material now. Taking one away changes nothing; the textures go back to
    // the pool with the second.
    attach.DisableMaterial(material, Trigger::SRPEffect);
    EXPECT_TRUE(attach.IsMaterialCanRendering(material));
    attach.DisableMaterial(material, Trigger::Actor);
    EXPECT_EQ(TexturePools::Instance().pools.GetRefCount("skins", "blue.png"), 0);

    using enum RendererVisibles::RenderingReason;
    // The reasons are kept apart: clearing Anim leaves Mesh in force, so the body stays hidden and
    // the background shows through.
    body.SetForceRenderingOff(true, Anim);
    body.SetForceRenderingOff(true, Mesh);
    body.SetForceRenderingOff(false, Anim);
    EXPECT_THAT(ColorAt(), IsColor(kGrey));
    body.SetForceRenderingOff(false, Mesh);
    // Red from the block is added to the blue and green textures, which makes white. Those
    // textures are still set on the material although its last trigger has gone.
    RGUIMaterialPropertyBlocks::SetPropertyBlockColor(&body, RGUIMaterialPropertyBlocks::ShaderID::color,
                                                      kRed.ToColor());
    EXPECT_THAT(ColorAt(), IsColor(kWhite));
    RGUIMaterialPropertyBlocks::ClearPropertyBlock(&body);
    EXPECT_THAT(ColorAt(), IsColor({0, 255, 255}));
}

// A model's load priority only ever raises the loads of its textures; a lower one is kept for later comparisons and
// moves nothing.
TEST_F(Models, AModelsLoadPriorityRaisesTheTextureLoadsOfItsEnabledMaterialsAndNeverLowersThem) {
    WriteModel("hero", "AutoEnableLevel0", R"(["hero.mat"])");
    Boot();
    // Holding the red texture keeps its load waiting, so that its priority can be read and changed
    // in the meantime.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "skins_"});
    RGUINode* hero = Spawn("hero");
    RMaterial* material = BodyOf(hero).GetSharedMaterial();
    auto& attach = *hero->GetCom<RGUIMaterialAttach>();
    // The load profile has to be running before the request is made, since the report below is
    // where the priority is read.
    WebGLProfiles::OpenProfile();
    auto& loads = WebGLProfiles::GetProfile<WebGLLoadProfile>();
    loads.Start();
    // The row's time, waits and whether it ran asynchronously lie between the names and the priority.
    const auto rowAt = [](std::string_view priority) {
        return testing::ContainsRegex(
            Format(", red.png, skins, [0-9.]+, [0-9]+, [0-9]+, (True|False), {0}, ", priority));
    };

    // The model came at High; taken down to Normal before anything is asked for, it asks at Normal. A lower priority
    // still, before the first pass, leaves the request as it was.
    attach.SetLoadPriority(LoadPriority::Normal);
    attach.EnableMaterial(material, Trigger::Actor, false);
    attach.SetLoadPriority(LoadPriority::Low);
    // A held request shows that the load has really gone out, and not merely been queued.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() > 0; }));
    EXPECT_THAT(loads.BuildReport(), rowAt("Normal"));
    // Higher than the Low now kept, so the waiting load is raised.
    attach.SetLoadPriority(LoadPriority::High);
    EXPECT_THAT(loads.BuildReport(), rowAt("High"));

    game.GetServer().ClearFaults();
    EXPECT_TRUE(game.Await([&] { return attach.IsMaterialCanRendering(material); }));
    WebGLProfiles::OnGameStop();
}

TEST_F(Models, AnAddedGroupFollowsTheModelAndGivesBackWhatItTookWhenReplacedOrRemoved) {
    WriteModel("hero", "AutoEnableLevel0", R"(["hero.mat"])");
    Boot();
    RGUINode* hero = Spawn("hero");
    RMaterial* material = BodyOf(hero).GetSharedMaterial();
    auto& attach = *hero->GetCom<RGUIMaterialAttach>();
    // A copy of the model's own items. With isAutoEnable set, the copies load as soon as the group
    // is added, while the model's own items still wait for a trigger.
    std::vector<RGUIIMaterialAttachItem::MaterialItem> coat = attach.GetClonedMaterials();
    for (RGUIIMaterialAttachItem::MaterialItem& item : coat) item.isAutoEnable = true;
    StepFrames(3);
    // Nothing has been loaded so far, so a user counted from here on comes from the added group.
    ASSERT_EQ(CountTextureUsers(), 0);

    attach.AddAttachItem(3, coat);
    ASSERT_TRUE(game.Await([] { return CountTextureUsers() == 1; }));
    // The model's own list holds the material too, and has never been asked for it.
    EXPECT_FALSE(attach.IsMaterialCanRendering(material));
    // An inactive model holds no textures of the group: they go back within this very call, and
    // activation asks for them again.
    hero->SetGoActive(false);
    EXPECT_EQ(CountTextureUsers(), 0);
    hero->SetGoActive(true);
    ASSERT_TRUE(game.Await([] { return CountTextureUsers() == 1; }));

    // A group put in the place of another first lets go of what that one holds.
    attach.AddAttachItem(3, coat);
    // Had the replaced group kept its texture, removing the second one would leave a count of 1.
    attach.RemoveAttachItem(3);
    EXPECT_EQ(CountTextureUsers(), 0);
    // The model's own list stays, whatever is asked.
    attach.RemoveAttachItem(-1);
    // The model's own list still answers a trigger, so the removal with -1 has not touched it.
    attach.EnableMaterial(material, Trigger::Actor, false);
    ASSERT_TRUE(game.Await([&] { return attach.IsMaterialCanRendering(material); }));
    EXPECT_EQ(CountTextureUsers(), 1);
}

TEST_F(Models, TheFirstSharedWriteOfAFrameWins) {
    Boot();
    RGUINode* hero = Spawn("hero");
    RGUIRenderer* body = &BodyOf(hero);
    // Registers the body for sharing. The callback is asked whether a renderer's particles loop,
    // and a yes lets the template share.
    RGUIMaterialPropertyBlocks::OnEffectAwake(*hero->GetCom<RGUIMeshAttach>(), {&body, 1},
                                              [](const RGUIRenderer&) { return true; });
    // Writes the values in turn with the shared flag set, lets a frame render and returns what the
    // host renderer then has for property 1.
    const auto writeFrame = [&](std::initializer_list<float> values) {
        for (const float value : values) RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(body, 1, value, true);
        StepFrames();
        return static_cast<host::Renderer*>(body->GetComponent())->GetPropertyBlock().GetFloat(1);
    };
    // The first shared write holds for its frame, so 0.7 is dropped here. In the next frame it
    // comes first and is taken.
    EXPECT_EQ(writeFrame({0.2f, 0.7f}), 0.2f);
    EXPECT_EQ(writeFrame({0.7f}), 0.7f);
    // A frame that began while sharing was off leaves no earlier frame's first value in force.
    RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(body, 1, 0.2f, true);
    RGUIMaterialPropertyBlocks::isUseSharedProperytBlock = false;
    // Begins a frame while sharing is off. If the 0.2 written before were still in force
    // afterwards, the shared write of 0.7 below would lose to it.
    RGUIMaterialPropertyBlocks::OnPipelineMonitorRenderBegin();
    RGUIMaterialPropertyBlocks::isUseSharedProperytBlock = true;
    EXPECT_EQ(writeFrame({0.7f}), 0.7f);

    // A template with particles that do not loop shares nothing, and is not asked again.
    RGUIMaterialPropertyBlocks::OnGameStop();
    // The first round answers no. The second would answer yes, but the template keeps its first
    // answer, so in both rounds the last write, 0.7, is what shows.
    for (const bool isLooping : {false, true}) {
        RGUIMaterialPropertyBlocks::OnEffectAwake(*hero->GetCom<RGUIMeshAttach>(), {&body, 1},
                                                  [&](const RGUIRenderer&) { return isLooping; });
        EXPECT_EQ(writeFrame({0.2f, 0.7f}), 0.7f);
    }
}

/// A renderer's own values wait in its block until rendering next begins, which hands over each changed block once.
TEST_F(Models, ARenderersValuesReachItsHostRendererOnceWhenTheNextFrameBeginsToRender) {
    Boot();
    RGUIRenderer* body = &BodyOf(Spawn("hero"));
    auto& host = *static_cast<host::Renderer*>(body->GetComponent());
    // Without the shared flag the later of two writes wins, so 0.7 is the value to be handed over.
    RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(body, 1, 0.2f);
    RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(body, 1, 0.7f);
    EXPECT_FALSE(host.GetPropertyBlock().HasProperty(1));

    RGUIMaterialPropertyBlocks::OnPipelineMonitorRenderBegin();
    EXPECT_EQ(host.GetPropertyBlock().GetFloat(1), 0.7f);
    // Unchanged since, the block is not handed over again.
    host.SetPropertyBlock(nullptr);
    // The host's copy has just been wiped, so a second hand-over would show as property 1 being
    // back.
    RGUIMaterialPropertyBlocks::OnPipelineMonitorRenderBegin();
    EXPECT_FALSE(host.GetPropertyBlock().HasProperty(1));
    RGUIMaterialPropertyBlocks::ClearPropertyBlock(body);
}

/// Two instances of one template share the slot of their renderer. The first to write in a frame owns it; the other
/// writes its own values, and so does the owner once its sorting order has changed within the frame.
TEST_F(Models, AnInstanceWritesThroughTheSharedSlotOnlyWhileItIsTheOneThatTookItThisFrame) {
    Boot();
    RGUINode* first = Spawn("hero");
    RGUINode* second = Spawn("hero");
    // One tree id means one template, and it is by template that the slot of a renderer is shared.
    ASSERT_EQ(first->GetEntity()->GetTreeId(), second->GetEntity()->GetTreeId());
    std::array<RGUIRenderer*, 2> bodies{&BodyOf(first), &BodyOf(second)};
    for (int i = 0; i < 2; ++i) {
        RGUIMaterialPropertyBlocks::OnEffectAwake(*(i == 0 ? first : second)->GetCom<RGUIMeshAttach>(), {&bodies[i], 1},
                                                  [](const RGUIRenderer&) { return true; });
    }
    const auto valueOf = [](RGUIRenderer* body) {
        return static_cast<host::Renderer*>(body->GetComponent())->GetPropertyBlock().GetFloat(1);
    };
    RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(bodies[0], 1, 0.2f, true);
    RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(bodies[1], 1, 0.7f, true);
    // The owner's second write of the frame is dropped, so it keeps 0.2. The other body does not
    // own the slot, and its 0.7 goes to its own block.
    RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(bodies[0], 1, 0.5f, true);
    StepFrames();
    EXPECT_EQ(std::pair(valueOf(bodies[0]), valueOf(bodies[1])), std::pair(0.2f, 0.7f));

    RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(bodies[0], 1, 0.3f, true);
    // Once the sorting order has moved, the owner no longer writes through the slot. The 0.9 goes
    // to its own block and is what shows, where otherwise the 0.3 would have held.
    bodies[0]->SetSortingOrder(bodies[0]->GetSortingOrder() + 1);
    RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(bodies[0], 1, 0.9f, true);
    StepFrames();
    EXPECT_EQ(valueOf(bodies[0]), 0.9f);
    RGUIMaterialPropertyBlocks::OnGameStop();
}

/// A destroyed instance's renderer writes its own values from then on, while the template's other instances go on
/// sharing; once the last has gone, whether the template may share is asked again.
TEST_F(Models, AnInstanceThatGoesStopsSharingAndTheLastOfATemplateForgetsWhetherItMayShare) {
    Boot();
    std::array<RGUINode*, 2> heroes{Spawn("hero"), Spawn("hero")};
    std::array<RGUIRenderer*, 2> bodies{&BodyOf(heroes[0]), &BodyOf(heroes[1])};
    // Gives the answer with which the template is asked. It counts when the template has no answer
    // yet.
    const auto awake = [&](int i, bool isLooping) {
        RGUIMaterialPropertyBlocks::OnEffectAwake(*heroes[i]->GetCom<RGUIMeshAttach>(), {&bodies[i], 1},
                                                  [=](const RGUIRenderer&) { return isLooping; });
    };
    const auto destroy = [&](int i) {
        RGUIMaterialPropertyBlocks::OnEffectDestroy(*heroes[i]->GetCom<RGUIMeshAttach>(), {&bodies[i], 1});
    };
    // The value a renderer shows after writing 0.2 and then 0.7 in one frame: 0.2 while it shares, else 0.7.
    const auto writeFrame = [&](int i) {
        for (const float value : {0.2f, 0.7f})
            RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(bodies[i], 1, value, true);
        StepFrames();
        return static_cast<host::Renderer*>(bodies[i]->GetComponent())->GetPropertyBlock().GetFloat(1);
    };
    awake(0, true);
    awake(1, true);
    ASSERT_EQ(writeFrame(0), 0.2f);

    // The first instance leaves and from now on shows the last value it writes, while the second
    // goes on sharing and shows the first.
    destroy(0);
    EXPECT_EQ(writeFrame(0), 0.7f);
    EXPECT_EQ(writeFrame(1), 0.2f);

    destroy(1);
    EXPECT_EQ(writeFrame(1), 0.7f);
    // Asked afresh, the template now gets a no. Had the old yes outlived the last instance, the
    // value below would be 0.2.
    awake(1, false);
    EXPECT_EQ(writeFrame(1), 0.7f);
    RGUIMaterialPropertyBlocks::OnGameStop();
}

/// More renderers holding blocks than any scene needs points at a leak: said once a run, and nothing is refused.
TEST_F(Models, TheRendererBlockPastTenThousandIsReportedOnceARun) {
    Boot();
    // Two more than the limit: one to bring the message and one to show that it does not come
    // again.
    std::vector<RGUIRenderer> renderers(10002);
    LogCapture log;
    // Writing again to a renderer that already has a block adds none, so a longer run adds just
    // the new renderers at its end.
    const auto writeTo = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(&renderers[i], 1, 1);
        return log.Count("数量超过预期值10000，可能已经泄漏！");
    };
    // Ten thousand blocks are still within the limit; the message comes with the next one.
    EXPECT_EQ(writeTo(10000), 0);
    EXPECT_EQ(writeTo(10001), 1);
    EXPECT_TRUE(log.Has("可能已经泄漏！10001"));
    EXPECT_EQ(writeTo(10002), 1);

    // Ends the run, which drops the blocks and lets the message come once more. The log is not
    // cleared, so the count becomes 2.
    RGUIMaterialPropertyBlocks::OnGameStop();
    EXPECT_EQ(writeTo(10001), 2);
    // Lets go of the blocks while the renderers in the vector are still alive.
    RGUIMaterialPropertyBlocks::OnGameStop();
}

TEST_F(Models, WhatAnInactiveModelTookGoesBackWhenItIsDestroyed) {
    // With this method the mesh waits until a level is asked for, while the textures load along
    // with the model.
    WriteModel("hero", "DynamicEnable", "[]");
    Boot();
    const int materialCount = MaterialDatas::GetUsingMaterialCount();
    RGUINode* hero = Spawn("hero");
    auto& meshes = *hero->GetCom<RGUIMeshAttach>();
    auto& materials = *hero->GetCom<RGUIMaterialAttach>();
    static_assert(std::is_base_of_v<IMaterialAttach, RGUIMaterialAttach>);
    // The owner of the model sees the mesh loader through its interface alone.
    IMeshAttach& levels = meshes;
    // hero has no level 2, so level 1 is what gets loaded, while GetUseLodLevel goes on giving the
    // level that was asked for.
    levels.TryDynamicEnable(2);
    EXPECT_EQ(levels.GetUseLodLevel(), 2);
    ASSERT_TRUE(game.Await([&] { return meshes.IsCanRendering() && CountTextureUsers() == 1; }));
    EXPECT_EQ(BodyOf(hero).batchData.mesh->GetLodLevel(), 1);

    // Mesh and texture go back within the call itself: the counts are read without a frame in
    // between.
    hero->SetGoActive(false);
    EXPECT_FALSE(meshes.IsCanRendering());
    EXPECT_EQ(CountTextureUsers() + CountMeshUsers("hero.lod1.obj"), 0);
    // Requests made on an inactive model are served all the same. They leave it holding a mesh and
    // a texture that no deactivation will give back.
    meshes.TryDynamicEnable(2);
    materials.AddAttachItem(3, materials.GetClonedMaterials());
    ASSERT_TRUE(game.Await([] { return CountTextureUsers() == 1 && CountMeshUsers("hero.lod1.obj") == 1; }));

    // The model is still inactive here, so destroying it has to return what it took since, down to
    // the material count from before the spawn.
    RGUIGameObjects::Destroy(hero->GetGameObject());
    StepFrames(10);
    EXPECT_EQ(CountTextureUsers() + CountMeshUsers("hero.lod1.obj"), 0);
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), materialCount);
}

TEST_F(Models, EachLevelMethodLoadsTheLevelItAsksForOrTheFullMeshWhereThatLevelIsMissing) {
    // "bare" has no lower level, "hero" has level 1, "full" has levels 1 and 2.
    const std::string_view square = "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4";
    for (const std::string_view file : {"bare.obj", "full.obj", "full.lod1.obj", "full.lod2.obj"})
        game.Write(Format("assets/meshes/{0}", file), square);
    // The fallback goes straight to the full mesh: hero has a level 1, yet asking for level 2
    // gives level 0. That differs from TryDynamicEnable(2) in the test above, which settles for
    // level 1.
    const struct {
        std::string_view method, mesh;
        int level;
    } cases[] = {
        {"AutoEnableLevel0", "full", 0}, {"AutoEnableLevel1", "hero", 1}, {"AutoEnableLevel1", "bare", 0},
        {"AutoEnableLevel2", "full", 2}, {"AutoEnableLevel2", "hero", 0}, {"AutoEnableLevel2", "bare", 0},
    };
    // Method and mesh together make the name, so each case has its own prefab and its own Lua
    // global.
    for (const auto& c : cases) WriteModel(Format("{0}_{1}", c.method, c.mesh), c.method, "[]", c.mesh);
    WriteModel("dynamic", "DynamicEnable", "[]", "full");
    Boot();
    for (const auto& c : cases) {
        RGUIRenderer& body = BodyOf(Spawn(Format("{0}_{1}", c.method, c.mesh)));
        ASSERT_TRUE(game.Await([&] { return bool(body.batchData.mesh); })) << c.method << " " << c.mesh;
        EXPECT_EQ(body.batchData.mesh->GetLodLevel(), c.level) << c.method << " " << c.mesh;
    }

    RGUINode* dynamic = Spawn("dynamic");
    RGUIRenderer& body = BodyOf(dynamic);
    auto& attach = *dynamic->GetCom<RGUIMeshAttach>();
    StepFrames(3);
    // A dynamic model stays without a mesh until a level is asked for, however many frames pass.
    EXPECT_FALSE(body.batchData.mesh);
    for (const int level : {2, 1, 0}) {
        attach.TryDynamicEnable(level);
        ASSERT_TRUE(game.Await([&] { return body.batchData.mesh && body.batchData.mesh->GetLodLevel() == level; }))
            << level;
    }
    // From level 3 on the renderer is given no mesh, and the one it had goes back.
    const int users = CountMeshUsers("full.obj");
    attach.TryDynamicEnable(3);
    EXPECT_FALSE(body.batchData.mesh);
    // With no mesh to wait for, the model counts as ready to render.
    EXPECT_TRUE(attach.IsCanRendering());
    EXPECT_EQ(CountMeshUsers("full.obj"), users - 1);
}

// A record counts four values a mesh (a link and three guids). A count below one mesh's worth, a negative one too,
// is a record of no meshes; the record's length skips what it held and the records after it still read.
TEST(MeshAttachRecords, HoldAMeshForEveryFourValuesCountedAndNoneForANegativeCount) {
    // Fourteen bytes a mesh: a 2-byte link and three 4-byte guids. The second mesh of a record,
    // for example, has link 2 and the guids 11, 0 and -1.
    const auto writeMeshes = [](pack::ByteWriter& out, int count) {
        for (int i = 0; i < count; ++i) out.Short(static_cast<int16_t>(i + 1)).Int(10 * i + 1).Int(0).Int(-1);
    };
    // values counts numbers and not meshes: 10 makes two meshes with two numbers left over, 3
    // makes none and 4 makes one. Negative counts, down to the smallest 16-bit value, make none.
    const struct {
        int16_t values;
        int meshes;
    } cases[] = {{10, 2}, {3, 0}, {-1, 0}, {-4, 0}, {-32768, 0}, {4, 1}};
    pack::ByteWriter records;
    for (const auto& c : cases) {
        // Each record holds two meshes' worth of bytes, the last one only what it counts.
        const int held = &c == &cases[std::size(cases) - 1] ? c.meshes : 2;
        // The length covers the method byte, the 2-byte count and the meshes held, so 3 + 2 * 14 =
        // 31 for two. The reader has to find the next record by it, as the count may cover fewer
        // bytes than are there.
        records.Int(3 + 14 * held).Byte(ToUnderlying(RGUILodEnableMethod::AutoEnableLevel1)).Short(c.values);
        writeMeshes(records, held);
    }
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUIMeshAttachComDataPool pool;
    WebGLLogs::OnGameStop();
    LogCapture log;
    MemStream stream(bytes);
    pool.ReadBuffer(*file, static_cast<int>(std::size(cases)), stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < pool.GetCount(); ++i) {
        const MeshAttachItem& item = pool.GetItem(i);
        EXPECT_EQ(item.lodEnableMethod, RGUILodEnableMethod::AutoEnableLevel1) << i;
        ASSERT_EQ(std::ssize(item.meshs), cases[i].meshes) << cases[i].values;
        for (int m = 0; m < cases[i].meshes; ++m) {
            EXPECT_EQ(item.meshs[m].rendererLinkID, m + 1);
            EXPECT_EQ(item.meshs[m].guids, (MeshGuids{10 * m + 1, 0, -1}));
        }
    }
    EXPECT_EQ(log.Count("[RGUIMeshAttachComDataPool] ReadBuffer"), 0);
}

TEST_F(Models, AFailedTextureKeepsAllOfThemOffAndNoTextureMeansLoaded) {
    // Eleven equal bytes do not make a texture, so this asset can be fetched but its load fails.
    game.Generate([](pack::Package& package) {
        package.AddNativeAsset("skins", "cut.png", pack::NativeType::Texture, Bytes(11, 0x7f));
    });
    game.Write("builtin/materials/hero.mat.json",
               R"({"shader": "Test/Sum", "properties": {"_MainTex": "skins/red.png", "_DetailTex": "skins/cut.png"}})");
    Boot();
    RMaterial* material = BodyOf(Spawn("hero")).GetSharedMaterial();
    // Red has arrived and is held, and still it is not set on the material: one failure keeps the
    // other textures from being shown as well.
    ASSERT_TRUE(game.Await([&] { return MaterialPools::IsMatAssetFaild(material) && CountTextureUsers() == 1; }));
    EXPECT_FALSE(MaterialPools::IsMatAssetLoaded(material));
    EXPECT_FALSE(material->GetMainTexture());

    RMaterial* plain = MaterialDatas::GetMiscSharedMaterial("plain.mat");
    // An empty list of references leaves nothing to wait for, so the material counts as loaded at
    // once.
    MaterialPools::TryGetMatAssets(plain, {}, {});
    EXPECT_TRUE(MaterialPools::IsMatAssetLoaded(plain));
}

TEST_F(Models, MaterialTexturesLoadOnceForTheirUsersAndBadReferencesAreReported) {
    Boot();
    RMaterial* hero = MaterialDatas::GetMiscSharedMaterial("hero.mat");
    const std::span references = MaterialDatas::GetSharedMaterialAttachTextures(hero->materialId);
    ASSERT_EQ(references.size(), 2u);
    // Two users ask for the same material. The pool counts the material once and not its users, so
    // the count stays at 1 until both have given it back.
    for (int i = 0; i < 2; ++i) MaterialPools::TryGetMatAssets(hero, references, {});
    ASSERT_TRUE(game.Await([&] { return MaterialPools::IsMatAssetLoaded(hero); }));
    EXPECT_EQ(CountTextureUsers(), 1);
    MaterialPools::ReleaseMatAssets(hero);
    EXPECT_EQ(CountTextureUsers(), 1) << "one user is left";
    MaterialPools::ReleaseMatAssets(hero);
    EXPECT_EQ(CountTextureUsers(), 0);
    EXPECT_TRUE(hero->GetMainTexture()) << "the textures stay set";
    // One release more than there were requests is reported in the log.
    MaterialPools::ReleaseMatAssets(hero);
    EXPECT_TRUE(game.log.Has(Format("[MaterialPool] ReleaseMatAssets!!! {0} ，引于小于0", hero->GetName())));

    // A texture property's name is no guid; the reference is still waited for, and never arrives.
    RMaterial* plain = MaterialDatas::GetMiscSharedMaterial("plain.mat");
    const MaterialTextureReference unknown{.nameId = references[0].nameId, .assetGuidStrId = references[0].nameId};
    MaterialPools::TryGetMatAssets(plain, std::span(&unknown, 1), {});
    EXPECT_TRUE(game.log.Has(Format("[MaterialPools] GuidToPath Fail! Material Name:{0} ", plain->GetName())));
    StepFrames(3);
    EXPECT_FALSE(MaterialPools::IsMatAssetLoaded(plain));
    // Once the hopeless request is given back, the material has nothing left to wait for and
    // counts as loaded again.
    MaterialPools::ReleaseMatAssets(plain);
    EXPECT_TRUE(MaterialPools::IsMatAssetLoaded(plain));
}

// The lookups on the records answer only for ids and keyword sets that the database holds; a record's texture
// references are made once and shared.
TEST_F(Models, TheDatabaseLookupsAnswerOnlyWhatTheDatabaseHolds) {
    Boot();
    RMaterial* hero = MaterialDatas::GetMiscSharedMaterial("hero.mat");
    ASSERT_TRUE(hero);
    const int count = MaterialDatas::GetMaterialDataCount();
    ASSERT_LT(hero->materialId, count);
    const std::span first = MaterialDatas::GetSharedMaterialAttachTextures(hero->materialId);
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(MaterialDatas::GetSharedMaterialAttachTextures(hero->materialId).data(), first.data());
    // -1 and count lie just outside the ids. 0 is a valid id whose record has no textures, so it
    // is left out of the second check.
    for (const int outside : {-1, 0, count}) {
        EXPECT_TRUE(MaterialDatas::GetSharedMaterialAttachTextures(outside).empty()) << outside;
        if (outside != 0) {
            EXPECT_FALSE(MaterialDatas::IsCanKeywordCombined(outside)) << outside;
        }
    }
    // The mapping leads from a material back to its record, whose keyword index opens the keyword
    // pool.
    const std::optional mapping = MaterialDatas::TryGetMappingSharedMaterial(hero);
    ASSERT_TRUE(mapping);
    const std::vector<std::string>* keywords = MaterialDatas::TryGetKeywordsInPool(mapping->keywordIndex);
    ASSERT_TRUE(keywords);
    EXPECT_THAT(*keywords, testing::UnorderedElementsAre("A", "B"));
    EXPECT_FALSE(MaterialDatas::TryGetKeywordsInPool(-1));
    // An index far past the end, 1048576, is answered with null, as the negative one is.
    EXPECT_FALSE(MaterialDatas::TryGetKeywordsInPool(1 << 20));
    MaterialDatas::ReleaseSharedMaterial(hero->materialId);
}

TEST_F(Models, MaterialTexturesAskedAboveHighArriveBeforeTheRequestReturns) {
    Boot();
    RMaterial* hero = MaterialDatas::GetMiscSharedMaterial("hero.mat");
    const std::span references = MaterialDatas::GetSharedMaterialAttachTextures(hero->materialId);
    // Brings both textures into the pool first, so that the later requests differ in when they are
    // served and not in what has to be downloaded.
    MaterialPools::TryGetMatAssets(hero, references, {});
    ASSERT_TRUE(game.Await([&] { return MaterialPools::IsMatAssetLoaded(hero); }));
    const int mainTex = RShader::PropertyToID("_MainTex");

    // The textures are at hand, but a request at High waits for the next pass; given back, it takes nothing.
    RMaterial* plain = MaterialDatas::GetMiscSharedMaterial("plain.mat");
    MaterialPools::TryGetMatAssets(plain, references, {.loadPriority = LoadPriority::High});
    EXPECT_FALSE(MaterialPools::IsMatAssetLoaded(plain));
    // The request is given back before a pass has run. It must not be served afterwards, so the
    // count stays at 1 and no texture gets set.
    MaterialPools::ReleaseMatAssets(plain);
    StepFrames(2);
    EXPECT_EQ(CountTextureUsers(), 1);
    EXPECT_FALSE(plain->GetTexture(mainTex));

    // RenderSync lies above High, so the textures are set before the call returns, with no frame
    // in between.
    MaterialPools::TryGetMatAssets(plain, references, {.loadPriority = LoadPriority::RenderSync});
    EXPECT_TRUE(MaterialPools::IsMatAssetLoaded(plain));
    EXPECT_EQ(plain->GetTexture(mainTex), hero->GetTexture(mainTex));
    EXPECT_EQ(CountTextureUsers(), 2);
    MaterialPools::ReleaseMatAssets(plain);
    EXPECT_EQ(CountTextureUsers(), 1);

    // Moved above High later, a waiting request stays queued for the next pass rather than being served at once.
    MaterialPools::TryGetMatAssets(plain, references, {});
    MaterialPools::TryChangeLoadPriority(plain, LoadPriority::RenderSync);
    EXPECT_FALSE(MaterialPools::IsMatAssetLoaded(plain));
    // A single pass by hand serves what is queued, which shows that the change of priority left
    // the request in the queue.
    MaterialPools::Update();
    EXPECT_TRUE(MaterialPools::IsMatAssetLoaded(plain));
    EXPECT_EQ(CountTextureUsers(), 2);
    MaterialPools::ReleaseMatAssets(plain);
}

TEST_F(Models, ReducedTexturesAreTakenWhereARecordNamesThemAndArriveOnTheClonesToo) {
    Boot();
    RMaterial* hero = MaterialDatas::GetMiscSharedMaterial("hero.mat");
    // Cloned before the load, so the clone starts without these textures and has to be given them
    // when they arrive.
    RMaterial* clone = MaterialDatas::GetClonedMaterial(hero);
    const std::span references = MaterialDatas::GetSharedMaterialAttachTextures(hero->materialId);
    MaterialPools::TryGetMatAssets(hero, references, {.isUseLod = true});
    ASSERT_TRUE(game.Await([&] { return MaterialPools::IsMatAssetLoaded(hero); }));
    const auto users = [](std::string_view bundle, std::string_view asset) {
        return TexturePools::Instance().pools.GetRefCount(bundle, asset);
    };
    // The detail texture has no reduced form, so the full one stands in.
    EXPECT_EQ(std::tuple(users("skins", "blue.png"), users("skins", "red.png"), users("details", "green.png")),
              std::tuple(1, 0, 1));
    for (const char* name : {"_MainTex", "_DetailTex"}) {
        const int id = RShader::PropertyToID(name);
        ASSERT_TRUE(hero->GetTexture(id)) << name;
        EXPECT_EQ(clone->GetTexture(id), hero->GetTexture(id)) << name;
    }
    MaterialPools::ReleaseMatAssets(hero);
    // The release lands on the reduced asset, as that is the one whose count was raised.
    EXPECT_EQ(users("skins", "blue.png"), 0);
}

TEST_F(Models, AMaterialGivenBackWhileATextureDownloadsCancelsItsLoad) {
    Boot();
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "details_"});
    RMaterial* hero = MaterialDatas::GetMiscSharedMaterial("hero.mat");
    MaterialPools::TryGetMatAssets(hero, MaterialDatas::GetSharedMaterialAttachTextures(hero->materialId), {});
    // Waits until the load is half done: green is held by the server and red already counts a
    // user.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1 && CountTextureUsers() == 1; }));
    MaterialPools::ReleaseMatAssets(hero);
    // The texture that had already arrived goes back at once, without waiting for the other.
    EXPECT_EQ(CountTextureUsers(), 0);
    game.GetServer().ClearFaults();
    // Thirty frames leave time for the released download to come in. A load that was still wanted
    // would have put the texture into the pool by then.
    StepFrames(30);
    EXPECT_FALSE(TexturePools::Instance().IsExistsTexture("details", "green.png"));
    EXPECT_FALSE(hero->GetTexture(RShader::PropertyToID("_DetailTex")));
}

TEST_F(Models, TheBuiltinMaterialsComeFromTheDatabaseAndTheBootUIMaterialTakesOnTheDefaultsLooks) {
    Boot();
    // Each static slot has to hold the very object that a lookup by name returns, and not an equal
    // copy.
    const std::pair<Ref<RMaterial>*, const char*> slots[] = {
        {&RGUICore::defaultRGUIMaterial, "rguidefault.mat"}, {&RGUICore::defaultMaskMaterial, "zquimask.mat"},
        {&RMaterials::bloomPostMaterial, "bloompost.mat"},   {&RMaterials::colorLutPostMaterial, "colorlutpost.mat"},
        {&RMaterials::uberPostMaterial, "uberpost.mat"},     {&RMaterials::blitMaterial, "blit.mat"},
        {&RMaterials::finalBlitMaterial, "finalblit.mat"},   {&RMaterials::featureBlurMaterial, "featuresblur.mat"},
        {&RMaterials::copyDepthMaterial, "copydepth.mat"}};
    for (const auto& [slot, name] : slots) {
        EXPECT_TRUE(slot->Get()) << name;
        EXPECT_EQ(slot->Get(), MaterialDatas::GetMiscSharedMaterial(name)) << name;
    }

    // Whatever was built before the database holds the old default, which is given the new one's shader and queue.
    RMaterial* uiDefault = RGUICore::defaultRGUIMaterial.Get();
    // The error shader and a queue one higher than the default's make both of the expected changes
    // visible.
    const auto bootMaterial = MakeRef<RMaterial>(RShaders::GetErrorShader());
    bootMaterial->SetRenderQueue(uiDefault->GetRenderQueue() + 1);
    RGUICore::defaultRGUIMaterial = bootMaterial;
    RMaterials::InitializeBuiltinMaterials();
    EXPECT_EQ(RGUICore::defaultRGUIMaterial.Get(), uiDefault);
    // The old material is changed in place, so whoever still refers to it draws with the new
    // shader and queue without being told.
    EXPECT_EQ(bootMaterial->GetShader(), uiDefault->GetShader());
    EXPECT_EQ(bootMaterial->GetRenderQueue(), uiDefault->GetRenderQueue());
    EXPECT_FALSE(bootMaterial->IsDestroyed());
}

TEST_F(Models, TheBuiltinsTakeOneReferenceToTheEmojiMaterialWhicheverFontsAreSet) {
    Boot();
    // The lookup takes a reference of its own, which the first count gives back along with the
    // ones from booting.
    const int id = MaterialDatas::GetMiscSharedMaterial("rguiemojidistancefield.mat")->materialId;
    // Gives the references back one at a time, and counts them until the material is no longer in use.
    const auto countReferences = [id] {
        const int inUse = MaterialDatas::GetUsingMaterialCount();
        // The bound ends the loop if the material is still in use after a thousand releases, and
        // the answer is then 0.
        for (int count = 1; count <= 1000; ++count) {
            MaterialDatas::ReleaseSharedMaterial(id);
            if (MaterialDatas::GetUsingMaterialCount() < inUse) return count;
        }
        return 0;
    };
    // Leaves the material with no reference at all, so that both rounds below count just what
    // InitializeBuiltinMaterials takes.
    ASSERT_NE(countReferences(), 0);
    const KeptValues keep(RGUISdfFont::currentSdfFont, RGUISdfFont::currentSdfRareFont);
    RGUISdfFont main("main"), rare("rare");
    // The first round has no font, the second a main and a rare one. The two fonts get the same
    // material under a single reference.
    for (RGUISdfFont* font : {static_cast<RGUISdfFont*>(nullptr), &main}) {
        RGUISdfFont::currentSdfFont = font;
        RGUISdfFont::currentSdfRareFont = font ? &rare : nullptr;
        RMaterials::InitializeBuiltinMaterials();
        EXPECT_EQ(countReferences(), 1) << (font ? "both fonts" : "no font");
        if (font) {
            EXPECT_TRUE(main.emojiMaterial.Get());
            EXPECT_EQ(main.emojiMaterial.Get(), rare.emojiMaterial.Get());
        }
    }
}

TEST_F(Models, ALowerLevelLoadsOnDemandAndGoesBackWhenIdle) {
    // hero has no level 2, so this model loads the full mesh, and level 1 is left to
    // GetTempLodMesh.
    WriteModel("far", "AutoEnableLevel2", "[]");
    Boot();
    RGUIRenderer& body = BodyOf(Spawn("far"));
    ASSERT_TRUE(game.Await([&] { return bool(body.batchData.mesh); }));
    RMesh& full = *body.batchData.mesh;
    EXPECT_EQ(full.GetLodLevel(), 0);
    // The first request starts the load of the lower level and answers with the full mesh itself,
    // so there is something to draw meanwhile.
    EXPECT_EQ(&full.GetTempLodMesh(2), &full);
    // Level 2 is asked for and level 1 is what comes, as it is the lowest that hero has.
    ASSERT_TRUE(game.Await([&] { return full.GetTempLodMesh(2).GetLodLevel() == 1; }));
    EXPECT_EQ(CountMeshUsers("hero.lod1.obj"), 1);

    const auto loose = MakeRef<RMesh>();
    // A mesh that was never filed in the table has no lower level to offer and answers with
    // itself.
    EXPECT_EQ(&loose->GetTempLodMesh(2), loose.Get());
    StepSeconds(0.9);
    EXPECT_EQ(RMeshLodDatas::GetLodMeshCount(), 1);
    // Ten more seconds without a request go past the idle time, and the level's reference in the
    // mesh pool goes back too.
    host::Clock::Advance(10);
    StepFrames(2);
    EXPECT_EQ(RMeshLodDatas::GetLodMeshCount() + CountMeshUsers("hero.lod1.obj"), 0);

    // How long a level may stay unasked for goes by the device's memory.
    const KeptValues keep(WebGLMemory::memoryCapacity);
    for (const auto& [capacity, idleSeconds] : {std::pair(MemoryCapacity::Lowest, 1.0), {MemoryCapacity::Big, 10.0}}) {
        WebGLMemory::memoryCapacity = capacity;
        // Asking counts as use, so the idle time runs from the last of these polls.
        ASSERT_TRUE(game.Await([&] { return full.GetTempLodMesh(2).GetLodLevel() == 1; })) << idleSeconds;
        // Looks 0.3 seconds before the limit and 0.3 after it: at 0.7 and 1.3 for the lowest
        // capacity, at 9.7 and 10.3 for the big one.
        StepSeconds(idleSeconds - 0.3);
        EXPECT_EQ(RMeshLodDatas::GetLodMeshCount(), 1) << idleSeconds;
        StepSeconds(0.6);
        EXPECT_EQ(RMeshLodDatas::GetLodMeshCount(), 0) << idleSeconds;
    }
}

TEST_F(Models, ReleasedMaterialsAreResetAndServeOtherIds) {
    Boot();
    const int mainTex = RShader::PropertyToID("_MainTex");
    RMaterial* plain = MaterialDatas::GetMiscSharedMaterial("plain.mat");
    const int plainId = plain->materialId;
    EXPECT_EQ(plain->GetRenderQueue(), 2100);
    // Takes a second reference to the same object, so it needs the two releases below to be freed.
    EXPECT_EQ(MaterialDatas::GetSharedMaterial(plainId), plain);
    RMaterial* clone = MaterialDatas::GetClonedMaterial(plain);
    // Asking for a clone of a clone gives the clone itself.
    EXPECT_EQ(MaterialDatas::GetClonedMaterial(clone), clone);
    for (int i = 0; i < 2; ++i) MaterialDatas::ReleaseSharedMaterial(plainId);
    // The clone still leads back to the material it was made from, even after that one's last
    // reference has gone.
    EXPECT_EQ(MaterialDatas::TryGetMappingSharedMaterial(clone)->sharedMaterial, plain);
    MaterialDatas::ReleaseClonedMaterial(clone);
    // The third release finds no reference left and is reported as one for a foreign material.
    MaterialDatas::ReleaseSharedMaterial(plainId);
    EXPECT_TRUE(game.log.Has(Format("释放的材质球不是通过MaterialData创建: {0}", plainId)));
    // One pass pools one released material, so the two of them need two passes.
    for (const int pooled : {1, 2}) {
        MaterialDatas::Update();
        EXPECT_EQ(MaterialDatas::GetMaterialPoolCount(), pooled);
    }

    RMaterial* hero = MaterialDatas::GetMiscSharedMaterial("hero.mat");
    // The clone was released last and therefore pooled first, and the pool gives out first what it
    // took in first. The same object now serves another id, no longer as a clone.
    ASSERT_EQ(hero, clone);
    EXPECT_FALSE(hero->isCloned);
    // The blue of plain must be gone. hero's record names no colour, so the shader's default
    // applies.
    EXPECT_EQ(hero->GetColor(RShader::PropertyToID("_Color")), Color::Black());
    // Set after the material was made, so the check below shows that a keyword clone copies the
    // material as it stands and not as its record describes it.
    hero->SetMainTexture(RTextures::GetWhiteTexture());
    RMaterial* keywordClone = MaterialDatas::GetSharedKeywordClonedMaterial(hero->materialId, "C");
    // The second pooled object, once plain, is used next.
    ASSERT_EQ(keywordClone, plain);
    EXPECT_EQ(keywordClone->GetMainTexture(), RTextures::GetWhiteTexture());
    EXPECT_EQ(keywordClone->GetTextureScale(mainTex), Vector2(2, 3));
    EXPECT_THAT(keywordClone->GetShaderKeywords(), testing::UnorderedElementsAre("A", "B", "C"));
    // Asking again, this time by material and not by id, finds the clone that already exists for
    // this keyword.
    EXPECT_EQ(MaterialDatas::GetSharedKeywordClonedMaterial(hero, "C"), keywordClone);

    ShaderMetaItem* meta = hero->GetShader()->GetShaderMetaItem();
    // Makes Forward the draw pass with index 0, which the lookup below refers to.
    ShaderMetas::TryCreateDrawPasss("Test/Sum", std::array<std::string_view, 1>{"Forward"}, std::array{0});
    const int keywordIndex = MaterialDatas::TryGetMappingSharedMaterial(hero)->keywordIndex;
    // The last argument chooses what is added to the material's own keywords. With 3 the skinning
    // keyword joins A and B.
    const auto* program = ShaderMetas::GetProgramItemInKeyword(meta, 0, keywordIndex, 3);
    ASSERT_TRUE(program);
    EXPECT_THAT(program->keywords, testing::ElementsAre("A", "B", "ENABLE_SKIN_GPU_SIMPLE"));
    EXPECT_FALSE(ShaderMetas::IsNeedBindTexture(meta, program, RShader::PropertyToID("_Color")));
    // The default goes back to the word black in the shader's property line.
    EXPECT_EQ(ShaderMetas::GetDefaultTexture(meta, mainTex), RTextures::GetBatchBlackTexture());
}

/// A database laid out by hand, bound to the booted client's shaders: one shader that the bundle holds and one that it
/// lacks, eight parts of nine, and no names. The shader's defaults give "_Extra" a scale and offset that a recycled
/// material does not take; the missing shader is reported for each record that uses it, the no-material one too.
TEST_F(Models, ABoundDatabaseReportsMissingShadersAndResetsWhatItsDefaultsSay) {
    Boot();
    // Other parts refer to these by position: 0 is _Color and 1 is _Extra.
    const Bytes propertyNames =
        pack::ByteWriter().Int(2).ShortString("_Color").Int(0).ShortString("_Extra").Int(0).Take();
    const Bytes vectors =
        pack::ByteWriter().Int(2).Float(5).Float(6).Float(7).Float(8).Float(2).Float(3).Float(0).Float(0).Take();
    // The shader's defaults: a colour and a scale and offset; a material's scale and offset; nothing.
    pack::ByteWriter blocks;
    // Block 0 has two entries: property 0 as a colour, kind 1, and property 1 as a scale and
    // offset, kind 3, both taken from vector 0, which is (5, 6, 7, 8). Block 1 gives property 1
    // vector 1, a scale of (2, 3). Block 2 is empty.
    blocks.Int(3).Short(2).Short(0).Byte(1).Int(0).Short(1).Byte(3).Int(0);
    blocks.Short(1).Short(1).Byte(3).Int(1).Short(0);
    const Bytes keywords = pack::ByteWriter().Int(1).ShortString("").Take();
    // Test/Sum takes its defaults from block 0, and the shader that the bundle lacks takes the
    // empty block 2.
    const Bytes shaders =
        pack::ByteWriter().Int(2).ShortString("Test/Sum").Short(0).ShortString("Missing/Some Shader").Short(2).Take();
    pack::ByteWriter records;
    // A record is a shader, a block, a keyword set and a queue, followed by two bytes. Records 0
    // and 3 use shader 1, which the bundle lacks. Records 1 and 2 use Test/Sum, the first with
    // block 1 and the second with the empty block.
    records.Int(4).Short(1).Short(2).Short(0).Short(0).Byte(0).Byte(0);
    records.Short(0).Short(1).Short(0).Short(2000).Byte(0).Byte(0);
    records.Short(0).Short(2).Short(0).Short(2000).Byte(0).Byte(0);
    records.Short(1).Short(2).Short(0).Short(2000).Byte(0).Byte(0);
    // The parts are numbered from 1 because part 0, the names, is left out. That is why there are
    // eight, and why the reports below say Unknown and a number.
    Bytes section = LaySections({{1, propertyNames},
                                 {2, vectors},
                                 {3, blocks.Take()},
                                 {4, pack::ByteWriter().Int(0).Take()},
                                 {5, keywords},
                                 {6, shaders},
                                 {7, records.Take()},
                                 {8, pack::ByteWriter().Int(0).Take()}});
    // The head table's sizes are not used: the last part claims far more bytes than there are.
    const int32_t claimed = std::numeric_limits<int32_t>::max();
    // Behind the 4-byte count each head entry takes 12 bytes with its size in the last four, so
    // the eighth size lies at 4 + 7 * 12 + 8 = 96.
    std::memcpy(section.data() + 4 + 7 * 12 + 8, &claimed, sizeof claimed);
    MemStream stream(section);
    MaterialDatas::ReadDataInBuffer(stream, 0, std::ssize(section));
    // The unexpected number of parts is reported, but the parts that are there are read all the
    // same.
    EXPECT_TRUE(game.log.Has("[MaterialDatas] ReadDataInBuffer, Error!, headCount数量不对，8"));
    RGUIAssetBundle* bundle = WebGLBundleCache::PeekAssetBundle(WebGLBundleCache::GetShaderAbName());
    ASSERT_TRUE(bundle);
    SystemInfos::s_isInsideNetWork = true;
    MaterialDatas::Initialize(*bundle);
    SystemInfos::s_isInsideNetWork = false;
    EXPECT_TRUE(game.log.Has("[MaterialDatas] Initialize失败， 找不到对应的材质球，1, missing_some shader.mat"));
    EXPECT_TRUE(game.log.Has("[MaterialDatas] CheckMaterialsShaderVaild，不存在Shader, 将导致渲染异常：Unknown-3"));
    EXPECT_TRUE(game.log.Has("将导致渲染异常：Unknown-0"));
    EXPECT_FALSE(game.log.Has("将导致渲染异常：Unknown-1"));

    const int extra = RShader::PropertyToID("_Extra");
    RMaterial* material = MaterialDatas::GetSharedMaterial(1);
    ASSERT_TRUE(material);
    EXPECT_EQ(material->GetTextureScale(extra), Vector2(2, 3));
    MaterialDatas::ReleaseSharedMaterial(1);
    MaterialDatas::Update();
    // Record 2 gets the object that record 1 has just given back, which still carries the scale
    // (2, 3).
    ASSERT_EQ(MaterialDatas::GetSharedMaterial(2), material);
    // Record 2 sets nothing itself, so the colour comes from the shader's defaults in block 0. The
    // same block gives _Extra a scale of (5, 6), yet the recycled object keeps (2, 3).
    EXPECT_EQ(material->GetColor(RShader::PropertyToID("_Color")), Color(5, 6, 7, 8));
    EXPECT_EQ(material->GetTextureScale(extra), Vector2(2, 3)) << "the defaults leave scales and offsets alone";
    MaterialDatas::ReleaseSharedMaterial(2);
}

/// The materials' names are read only where somebody may look at them: under the object engine's debug switch, in
/// debug mode or inside the network. Elsewhere the missing shader's report names each record by its number.
TEST_F(Models, MaterialNamesAreReadOnlyUnderADebugSwitchOrInsideTheNetwork) {
    Boot();
    pack::ByteWriter records;
    records.Int(2);
    // Both records use the one shader, which the bundle lacks, so each is reported. Record 1 is
    // then called sail if the names were read, and Unknown-1 if not.
    for (int id = 0; id < 2; ++id) records.Short(0).Short(0).Short(0).Short(2000).Byte(0).Byte(0);
    const Bytes none = pack::ByteWriter().Int(0).Take();
    const Bytes section = LaySections({{0, pack::ByteWriter().Int(2).ShortString("none").ShortString("sail").Take()},
                                       {1, none},
                                       {2, none},
                                       {3, pack::ByteWriter().Int(1).Short(0).Take()},
                                       {4, none},
                                       {5, pack::ByteWriter().Int(1).ShortString("").Take()},
                                       {6, pack::ByteWriter().Int(1).ShortString("Missing/Shader").Short(0).Take()},
                                       {7, records.Take()},
                                       {8, none}});
    RGUIAssetBundle* bundle = WebGLBundleCache::PeekAssetBundle(WebGLBundleCache::GetShaderAbName());
    ASSERT_TRUE(bundle);
    // Puts the three static switches back when the test ends, however it ends.
    const KeptValues keep(RGUIEngine::isDebug, SystemInfos::s_DebugMode, SystemInfos::s_isInsideNetWork);
    struct Case {
        std::string_view what;
        bool isDebug, isDebugMode, isInsideNetWork;
        std::string_view reported;
    };
    for (const Case& c :
         {Case{"no switch", false, false, false, "Unknown-1"},
          Case{"the object engine's debug switch", true, false, false, "sail"},
          Case{"debug mode", false, true, false, "sail"}, Case{"inside the network", false, false, true, "sail"}}) {
        RGUIEngine::isDebug = c.isDebug;
        SystemInfos::SetIsDebugMode(c.isDebugMode);
        SystemInfos::s_isInsideNetWork = c.isInsideNetWork;
        MemStream stream(section);
        // The names are read or passed over at this point, under the switches of the case. Turning
        // the network switch on afterwards does not bring them back.
        MaterialDatas::ReadDataInBuffer(stream, 0, std::ssize(section));
        // The shader check runs only inside the network.
        SystemInfos::s_isInsideNetWork = true;
        // Without this, the sail reported by an earlier case could satisfy the check of a later
        // one.
        game.log.Clear();
        MaterialDatas::Initialize(*bundle);
        EXPECT_TRUE(game.log.Has(Format("不存在Shader, 将导致渲染异常：{0}", c.reported))) << c.what;
    }
}

TEST_F(Models, SharedMaterialReferencesTakenOrGivenBackManyAtOnceCountAsThatManyCalls) {
    Boot();
    RMaterial* plain = MaterialDatas::GetMiscSharedMaterial("plain.mat");
    const int plainId = plain->materialId;
    // Together with the reference from the lookup by name this makes four, and giving back three
    // leaves one.
    EXPECT_EQ(MaterialDatas::GetSharedMaterial(plainId, 3), plain);
    // Asking for no reference answers null even though the material is in use.
    EXPECT_EQ(MaterialDatas::GetSharedMaterial(plainId, 0), nullptr);
    MaterialDatas::ReleaseSharedMaterial(plainId, 3);
    MaterialDatas::ReleaseSharedMaterial(plainId, 0);
    MaterialDatas::Update();
    EXPECT_EQ(MaterialDatas::GetMaterialPoolCount(), 0) << "one reference is still held";
    EXPECT_EQ(MaterialDatas::GetSharedMaterial(plainId), plain);
    const std::string foreign = Format("释放的材质球不是通过MaterialData创建: {0}", plainId);
    // Two references are held at this point, so this frees the material without a complaint.
    MaterialDatas::ReleaseSharedMaterial(plainId, 2);
    EXPECT_FALSE(game.log.Has(foreign));
    MaterialDatas::Update();
    EXPECT_EQ(MaterialDatas::GetMaterialPoolCount(), 1);

    // Giving back more than was taken frees the material and refuses the rest, as single calls would.
    EXPECT_EQ(MaterialDatas::GetSharedMaterial(plainId, 2), plain);
    // Two of the three use up what is held and free the material. The third is reported, and the
    // material still enters the pool just once.
    MaterialDatas::ReleaseSharedMaterial(plainId, 3);
    EXPECT_TRUE(game.log.Has(foreign));
    MaterialDatas::Update();
    EXPECT_EQ(MaterialDatas::GetMaterialPoolCount(), 1);
}

TEST_F(Models, AShadersPoolHoldsAThousandAndTheLastReleasedIsPooledFirst) {
    Boot();
    RMaterial* plain = MaterialDatas::GetMiscSharedMaterial("plain.mat");
    // One more than the pool of a single shader takes.
    std::vector<Ref<RMaterial>> clones(1001);
    for (Ref<RMaterial>& clone : clones) clone = MaterialDatas::GetClonedMaterial(plain);
    // Releases from the front of the vector to its back, so the back is the last released.
    for (const Ref<RMaterial>& clone : clones) MaterialDatas::ReleaseClonedMaterial(clone.Get());
    const int pooled = MaterialDatas::GetMaterialPoolCount();
    // A pass handles one released material, so it takes as many passes as there are clones.
    for (std::size_t i = 0; i < clones.size(); ++i) MaterialDatas::Update();
    EXPECT_EQ(MaterialDatas::GetMaterialPoolCount(), pooled + 1000);
    // A Ref to a destroyed material answers false, so the two ends of the vector tell which clone
    // found the pool full.
    EXPECT_TRUE(clones.back());
    EXPECT_FALSE(clones.front()) << "the first released comes last, to a full pool";
    MaterialDatas::ReleaseSharedMaterial(plain->materialId);
}

TEST_F(Models, AProgramIsFoundByItsKeywordsJoinedAndTheBufferFormChoosesTheSet) {
    // The keywords are written in the reverse of the sorted order in which the program lists them.
    game.Write("builtin/materials/skinned.mat.json",
               R"({"shader": "Test/Sum", "keywords": ["ENABLE_SKIN_GPU_SIMPLE", "A"]})");
    Boot();
    ShaderMetaItem* meta = MaterialDatas::GetMiscSharedMaterial("hero.mat")->GetShader()->GetShaderMetaItem();
    ShaderMetas::TryCreateDrawPasss("Test/Sum", std::array<std::string_view, 1>{"Forward"}, std::array{0});
    RMaterial* skinned = MaterialDatas::GetMiscSharedMaterial("skinned.mat");
    const int keywordIndex = MaterialDatas::TryGetMappingSharedMaterial(skinned)->keywordIndex;
    // With 0 as the last argument nothing is added, and the material's own keywords name the
    // program.
    const auto* program = ShaderMetas::GetProgramItemInKeyword(meta, 0, keywordIndex, 0);
    ASSERT_TRUE(program);
    EXPECT_THAT(program->keywords, testing::ElementsAre("A", "ENABLE_SKIN_GPU_SIMPLE"));
    // With 1 the skinning keyword is added to a set that already contains it, and no program goes
    // by the joined text.
    EXPECT_FALSE(ShaderMetas::GetProgramItemInKeyword(meta, 0, keywordIndex, 1)) << "the dynamic keyword twice";
    EXPECT_TRUE(
        game.log.Has("找不到对应组合的Keyword, Test/Sum, Forward, A ENABLE_SKIN_GPU_SIMPLE ENABLE_SKIN_GPU_SIMPLE"));
    for (const int passIndex : {-1, 32}) EXPECT_FALSE(ShaderMetas::GetProgramItemInKeyword(meta, passIndex, 0, 0));

    // Three sets of one shader each, named by texts that the pool holds, and no list for the GL layer.
    const auto idOf = [](std::string_view text) {
        // The section refers to names by their ids in the string pool, so an id is looked up by
        // its text. A text that the pool lacks ends the test with an exception.
        for (int id = 0; id < StringPool::GetCount(); ++id) {
            if (StringPool::GetString(id) == text) return id;
        }
        throw std::runtime_error(Format("no string {0}", text));
    };
    pack::ByteWriter section;
    section.Int(3);
    // Each set holds a count of 1, the id of the shader's name and two zeros, so the sets differ
    // in the name alone.
    for (const char* name : {"A", "B", "Forward"}) section.Int(1).Int(idOf(name)).Int(0).Int(0);
    section.Int(0);
    using enum BatchBufferType;
    for (const auto& [form, kept] :
         {std::pair{CBuffer, "A"}, {Texture, "B"}, {StructBuffer, "Forward"}, {RangeCBuffer, "A"}, {NoneBuffer, "A"}}) {
        SCOPED_TRACE(EnumName(form));
        RBatchCore::Initialize(form);
        MemStream stream(section.View());
        ShaderMetas::ReadDataInBuffer(stream, 0, static_cast<int>(section.View().size()));
        // Forward is not among the names looked up, so the StructBuffer round finds none of the
        // three, and C is in no set at all. RangeCBuffer and NoneBuffer take the first set, as
        // CBuffer does.
        for (const char* name : {"A", "B", "C"})
            EXPECT_EQ(bool(ShaderMetas::GetShaderMetaItem(name)), std::string_view(name) == kept);
    }
    // The form outlives the loop, so it is set once more and does not stay at the last one tried.
    RBatchCore::Initialize(CBuffer);
}

TEST_F(Models, WarmUpCompilesSixVariantsAFrameAndStaysCompleteAfterARestart) {
    int number = 0;
    for (const char* keywords : {R"("A")", R"("B")", R"("C")", R"("D")", R"("A", "C")", R"("A", "D")", R"("B", "C")"}) {
        game.Write(Format("materials/{0}.mat.json", ++number),
                   Format(R"({{"shader": "Test/Sum", "keywords": [{0}]}})", keywords));
    }
    Boot();
    // The callbacks write Lua globals: steps counts the reports, progress keeps the latest share
    // and done is set at the end.
    ASSERT_EQ(game.Run(R"(steps = 0
        LuaCall.RegisterWarmupPercentCallback(function(share) steps, progress = steps + 1, share end, function() done = true end))"),
              "");
    WebGLGameEngineEvent::OnReqRoleLogin(1, 1, 1);
    // The login asks for the warm-up, but it does not begin at once: a pass made right away
    // reports nothing.
    ShaderWarmup::Update();
    EXPECT_EQ(game.Eval("steps"), "0");

    // Time for the delay to pass; the compile counter is read after this, so it leaves out what
    // booting compiled.
    host::Clock::Advance(0.4);
    StepFrames();
    const int64_t before = host::Graphics::GetCounters().programsCompiled;
    // Twenty frames at most, so a warm-up that does not come to an end fails the checks below and
    // does not hang the test.
    for (int frame = 0; frame < 20 && game.Eval("done") == "nil"; ++frame) {
        ASSERT_EQ(game.Run("steps = 0"), "");
        const int64_t compiled = host::Graphics::GetCounters().programsCompiled;
        ShaderWarmup::Update();
        // Six is the limit of a frame and not a fixed number of compiled programs, while the
        // progress below is reported six times in a frame that does not finish.
        EXPECT_LE(host::Graphics::GetCounters().programsCompiled - compiled, 6);
        EXPECT_EQ(game.Eval("steps == 6 or done"), "true");
    }
    EXPECT_GE(host::Graphics::GetCounters().programsCompiled - before, 9);
    EXPECT_EQ(game.Eval("done and progress"), "1");

    const int total = ShaderWarmup::GetTotalVaintCount();
    game.Restart();
    // After the restart no variant has been counted as done, yet the share is 1, because the
    // warm-up was completed before it.
    EXPECT_EQ(game.Eval("LuaCall.GetWarmupCompletePercent()"), "1");
    EXPECT_EQ(std::pair(ShaderWarmup::GetWarmupCompleteCount(), ShaderWarmup::GetTotalVaintCount()),
              std::pair(0, total))
        << "the count of the last warm-up stays";
}

/// A list laid out by hand: each variant is its shader's name, an id and a role level that the warm-up passes over, its
/// pass type and its keywords. A shader that the bundle has no warm-up material for is left out of the list, and a
/// variant of the post-effect pass, which only batch drawing has, is counted without being compiled.
TEST_F(Models, AWarmUpListLaidOutByHandIsReadPastTheIdAndRoleLevelOfEachVariant) {
    // Four variants are listed. Test/Unbaked is the one without a warm-up material, and the one
    // with pass type 5 and keyword B is counted without being compiled.
    game.Generate([](pack::Package& package) {
        pack::ByteWriter list;
        list.Int(4).ShortString("Test/Sum").Int(7).Int(30).Int(0).ShortString("A");
        list.ShortString("Test/Unbaked").Int(9).Int(0).Int(0).ShortString("A");
        list.ShortString("Test/Sum").Int(8).Int(45).Int(3).ShortString("A C");
        list.ShortString("Test/Sum").Int(10).Int(45).Int(5).ShortString("B");
        package.AddHostAsset("shaders", "hand.asset", ShaderWarmupSetting::kAssetTypeName, list.Take());
    });
    Boot();
    RGUIAssetBundle* shaders = WebGLBundleCache::PeekAssetBundle(WebGLBundleCache::GetShaderAbName());
    ASSERT_TRUE(shaders);
    const KeptValues keep(WebGLLoginLog::isOpenLog, WebGLLoginLog::IsAllStepComplete);
    WebGLLoginLog::isOpenLog = true;
    WebGLLoginLog::IsAllStepComplete = false;
    const auto log = [] { return WebGLLoginLog::GetLogContent(WebGLLoginLog::GetItems()); };
    ShaderWarmup::Clear();
    // Half a second and one variant a frame, so that single steps can be watched.
    ShaderWarmup::SetWarmupInfo("hand.asset", 0.5f, 1);
    ShaderWarmup::Initialize(*shaders);
    // Three of the four listed variants are left, as the one for Test/Unbaked has been dropped.
    EXPECT_EQ(ShaderWarmup::GetTotalVaintCount(), 3);
    EXPECT_THAT(log(), ::testing::HasSubstr("找不到对应的材质球, 将烘焙失败!  w_test_unbaked"));

    // One a frame: entering the game scene stops the warm-up after the first, and a later start goes on with the
    // second, under the budget of the moment.
    ShaderWarmup::StartWarmup(0);
    ShaderWarmup::Update();
    ShaderWarmup::StopWarmup();
    // A pass after the stop does nothing, so the count stays at 1.
    ShaderWarmup::Update();
    EXPECT_EQ(ShaderWarmup::GetWarmupCompleteCount(), 1);
    EXPECT_THAT(log(), ::testing::HasSubstr("预热数量: 1/3"));
    // Raises the limit to six a frame. The other asset name has no effect on the list in progress,
    // as the list is read by Initialize.
    ShaderWarmup::SetWarmupInfo(ShaderWarmup::kDefaultAssetName, 0.5f, 6);
    ShaderWarmup::StartWarmup(0);
    const int64_t compiled = host::Graphics::GetCounters().programsCompiled;
    ShaderWarmup::Update();
    EXPECT_EQ(ShaderWarmup::GetWarmupCompleteCount(), 3);
    EXPECT_EQ(ShaderWarmup::GetWarmupCompletePercent(), 1);
    EXPECT_THAT(log(), ::testing::HasSubstr("InternalWarmup Succ w_test_sum"));
    EXPECT_THAT(log(), ::testing::HasSubstr("keywords:A C 剩下:2"));
    EXPECT_THAT(log(), ::testing::Not(::testing::HasSubstr("keywords:B ")));
    EXPECT_THAT(log(), ::testing::HasSubstr("所有Shader烘焙完成"));
    // Two variants were completed in this frame: A C was compiled, and B was merely counted.
    EXPECT_EQ(host::Graphics::GetCounters().programsCompiled - compiled, 1) << "the post-effect variant";

    // A later list takes its materials from the bundle again, not those of the last one, which may have gone.
    shaders->LoadAsset<host::Material>("w_test_sum.mat")->Destroy();
    ShaderWarmup::SetWarmupInfo("hand.asset", 0.5f, 6);
    ShaderWarmup::Initialize(*shaders);
    ShaderWarmup::Update();
    // The completed count runs on from list to list: 3 + 3.
    EXPECT_EQ(ShaderWarmup::GetWarmupCompleteCount(), 6);
    // Counts the log lines of variants that were warmed successfully, over all lists since the log
    // was opened.
    const auto countWarmed = [&] {
        const std::string text = log();
        int count = 0;
        for (std::size_t at = text.find("InternalWarmup Succ"); at != std::string::npos;
             at = text.find("InternalWarmup Succ", at + 1))
            ++count;
        return count;
    };
    // A and A C, once in the first list and once in the second; B writes no such line. The second
    // pair needs a material loaded anew, as the earlier one was destroyed above.
    EXPECT_EQ(countWarmed(), 4);

    // The time budget ends a frame before the count does: on the real clock the first variant takes longer than a
    // nanosecond, and the next waits for the next frame.
    ShaderWarmup::SetWarmupInfo("hand.asset", 1e-9f, 6);
    ShaderWarmup::Initialize(*shaders);
    // The manual clock stands still within a frame, so the time budget could not run out on it.
    host::Clock::UseReal();
    ShaderWarmup::Update();
    const int afterOneFrame = ShaderWarmup::GetWarmupCompleteCount();
    ShaderWarmup::Update();
    // Back to the manual clock before the checks, so that a failed one does not leave the real
    // clock running for other tests.
    host::Clock::UseManual(kFrameSeconds);
    EXPECT_EQ(afterOneFrame, 7);
    EXPECT_EQ(ShaderWarmup::GetWarmupCompleteCount(), 8);
}

TEST_F(Models, ALineFromLuaFacesAMovingCameraWithItsCornersAndCaps) {
    // A width of 1.5 reaches 0.75 to either side of the points, and the positions sampled below
    // lie just inside and just outside that distance.
    game.Write("assets/models/line.prefab.json", R"({"MeshFilter": {}, "MeshRenderer": {},
        "LineRenderer": {"numCornerVertices": 8, "numCapVertices": 8, "widthMultiplier": 1.5},
        "MaterialAttach": {"materials": [{"material": "plain.mat"}]}})");
    Boot();
    Spawn("line");
    // Four points are set on a line of three, so the one at index 3 is refused with a message and
    // the other three make the line.
    ASSERT_EQ(game.Run(R"(
        local points = line:GetComponent(typeof(OrvelEngine.LineRenderer))
        points.positionCount = 3
        for i, point in ipairs{{0, 3}, {0, -2}, {4, -2}, {9, 9}} do points:SetPosition(i - 1, Vector3.New(point[1], point[2], 0)) end
    )"),
              "");
    EXPECT_EQ(game.log.Count("SetPosition index out of bounds!, line"), 1);
    // A count that would take more memory than there is is refused, and the points stay.
    EXPECT_THAT(game.Run("line:GetComponent(typeof(OrvelEngine.LineRenderer)).positionCount = 2 ^ 31 - 1"),
                ::testing::HasSubstr("a line has at most"));
    EXPECT_EQ(game.Eval("line:GetComponent(typeof(OrvelEngine.LineRenderer)).positionCount"), "3");

    host::Image picture = game.Screenshot("line");
    // Goes from a world point to a pixel of the current picture through the main camera, so the
    // same helper works after the camera has moved.
    const auto colorAt = [&](Vector3 point) {
        const Vector3 pixel = host::Camera::GetMain()->WorldToScreenPoint(point);
        return picture.GetPixel(ToInt32(pixel.x), ToInt32(pixel.y));
    };
    // Within the width, the cap and the corner's arc; then beyond each of them.
    for (const Vector3 point : {Vector3(0.65f, 1, 0), {0, 3.6f, 0}, {-0.25f, -2.25f, 0}})
        EXPECT_THAT(colorAt(point), IsColor(kBlue));
    // All three lie more than 0.75 from the line: 0.85 beside the upright stretch, about 0.92 from
    // its end at (0, 3) and about 0.85 from the corner at (0, -2).
    for (const Vector3 point : {Vector3(0.85f, 1, 0), {0.65f, 3.65f, 0}, {-0.6f, -2.6f, 0}})
        EXPECT_THAT(colorAt(point), IsColor(kGrey));

    // The eye now looks along x. A ribbon still facing z would be seen edge-on, so it has to turn
    // its width towards the z axis, where the next samples lie.
    ASSERT_EQ(
        game.Run(R"(eye.transform.position = Vector3.New(-10, 0, 0); eye.transform:LookAt(Vector3.New(0, 0, 0)))"), "");
    picture = game.Screenshot("line_from_the_side");
    EXPECT_THAT(colorAt({0, 2, 0.65f}), IsColor(kBlue));
    EXPECT_THAT(colorAt({0, 2, 0.85f}), IsColor(kGrey));
}

TEST_F(Models, ALineIsBuiltForTheCameraThatSeesItsLayerAlone) {
    game.Write("assets/models/line.prefab.json", R"({"MeshFilter": {}, "MeshRenderer": {}, "LineRenderer": {},
        "MaterialAttach": {"materials": [{"material": "plain.mat"}]}})");
    // Its mask of 2 has no layer in common with the eye's mask of 1.
    game.Write("assets/models/side.prefab.json",
               R"({"Camera": {"clearFlags": "Depth", "cullingMask": 2, "depth": 1000}})");
    Boot();
    Spawn("side");
    RGUINode* line = Spawn("line");
    // The second camera looks along x. Built for it, the ribbon would spread along z; built for
    // the eye, it spreads along x.
    ASSERT_EQ(game.Run(R"(
        side.transform.position = Vector3.New(-10, 0, 0); side.transform:LookAt(Vector3.New(0, 0, 0))
        local points = line:GetComponent(typeof(OrvelEngine.LineRenderer))
        points.positionCount = 2
        points:SetPosition(0, Vector3.New(0, -1, 0)); points:SetPosition(1, Vector3.New(0, 1, 0))
    )"),
              "");
    StepFrames(3);
    // Across the eye's view, not across that of the camera that sees other layers.
    const Vector3 extents = line->GetCom<RGUIMeshFilter>()->GetSharedMesh()->GetBounds().extents;
    // Without a width in the prefab the ribbon is 1 wide, so it reaches 0.5 to either side in x
    // and has no depth in z.
    EXPECT_NEAR(extents.x, 0.5f, 1e-4f);
    EXPECT_NEAR(extents.z, 0, 1e-4f);
}

TEST_F(Models, ALineKeepsToItsWorldPointsAndAnOrthographicCameraBringsItNearerByItsNearPlane) {
    game.Write("assets/models/line.prefab.json", R"({"MeshFilter": {}, "MeshRenderer": {}, "LineRenderer": {},
        "MaterialAttach": {"materials": [{"material": "plain.mat"}]}})");
    Boot();
    RGUINode* line = Spawn("line");
    ASSERT_EQ(game.Run(R"(
        local points = line:GetComponent(typeof(OrvelEngine.LineRenderer))
        points.positionCount = 2
        points:SetPosition(0, Vector3.New(1, -1, 0)); points:SetPosition(1, Vector3.New(1, 1, 0))
    )"),
              "");
    // Two frames let the ribbon be built again. Its bounds are those of the mesh, so the centre is
    // in the node's own space.
    const auto center = [&] {
        StepFrames(2);
        return line->GetCom<RGUIMeshFilter>()->GetSharedMesh()->GetBounds().center;
    };
    EXPECT_THAT(center(), IsNear(Vector3(1, 0, 0)));
    // The points are in the world: a node that moves takes its ribbon the other way, in its own space.
    ASSERT_EQ(game.Run("line.transform.position = Vector3.New(3, 0, 0)"), "");
    // The points stay at x 1 in the world while the node stands at 3, which leaves 1 - 3 = -2 in
    // its own space.
    EXPECT_THAT(center(), IsNear(Vector3(-2, 0, 0)));
    // Seen flat, the ribbon comes its near-plane distance towards the eye, which looks along z. A new projection alone
    // does not have the line built again: the eye's move does.
    ASSERT_EQ(game.Run(R"(
        local camera = eye:GetComponent(typeof(OrvelEngine.Camera))
        camera.orthographic = true; camera.nearClipPlane = 2
        eye.transform.position = Vector3.New(0, 0, -10.5)
    )"),
              "");
    // The eye is at negative z, so coming 2 nearer to it takes the centre from z 0 to -2, while x
    // stays as it was.
    EXPECT_THAT(center(), IsNear(Vector3(-2, 0, -2)));
}

TEST_F(Models, ALineGivesItsVertexListBackToTheSharedPoolWhenItGoes) {
    game.Write("assets/models/line.prefab.json", R"({"MeshFilter": {}, "MeshRenderer": {}, "LineRenderer": {},
        "MaterialAttach": {"materials": [{"material": "plain.mat"}]}})");
    Boot();
    RGUINode* line = Spawn("line");
    ASSERT_EQ(game.Run(R"(
        local points = line:GetComponent(typeof(OrvelEngine.LineRenderer))
        points.positionCount = 3
        points:SetPosition(0, Vector3.New(0, -1, 0)); points:SetPosition(1, Vector3.New(0, 1, 0))
        points:SetPosition(2, Vector3.New(2, 1, 0))
    )"),
              "");
    StepFrames(3);
    const int vertexCount = line->GetCom<RGUIMeshFilter>()->GetSharedMesh()->GetVertexCount();
    // Without vertices the comparison of capacities at the end would prove nothing.
    ASSERT_GT(vertexCount, 0);

    RGUIGameObjects::Destroy(line->GetGameObject());
    StepFrames(1);
    // The list comes out empty, but with the room the line's ribbon took.
    const ListPool<RGUIVertex>::Lease vertices = ListPool<RGUIVertex>::Borrow();
    EXPECT_TRUE(vertices->empty());
    // Room for at least as many vertices as the ribbon had shows that the line's own list was
    // returned and is now handed out again.
    EXPECT_GE(static_cast<int>(vertices->capacity()), vertexCount);
}

TEST_F(Models, LightsAndCamerasTakeTheirRecords) {
    game.Write("assets/models/lamps.prefab.json",
               R"({"Light": {"type": "Directional", "color": "#ff0000", "shadows": "Soft",
        "shadowBias": 0.5, "intensity": 2}, "children": [{"name": "Off", "Light": {"enabled": false, "intensity": 3}}]})");
    Boot();
    RGUINode* lamps = Spawn("lamps");
    const auto* sun = lamps->GetGameObject()->GetComponent<host::Light>();
    // The record asks for soft shadows without naming a resolution, which is read as the quality
    // setting.
    EXPECT_EQ(std::tuple(sun->type, sun->color, sun->shadowResolution, sun->shadowBias, sun->intensity),
              std::tuple(host::LightType::Directional, kRed.ToColor(), host::LightShadowResolution::FromQualitySettings,
                         0.5f, 2.0f));
    // The second light has no shadows, so its strength reads 0, and its component is there
    // although it is disabled.
    const auto* off = lamps->FindChildNodeByPath("Off")->GetGameObject()->GetComponent<host::Light>();
    EXPECT_EQ(std::tuple(off->GetEnabled(), off->shadowStrength, off->intensity), std::tuple(false, 0.0f, 3.0f));
    EXPECT_EQ(host::Camera::GetMain()->GetFieldOfView(), 50);

    // A script's range and cone outlast the next set-up, which writes only what a record describes.
    ASSERT_EQ(game.Run("local sun = lamps:GetComponent(typeof(OrvelEngine.Light)); sun.range = 3; sun.spotAngle = 45"),
              "");
    RGUILight* component = lamps->GetCom<RGUILight>();
    ASSERT_NE(component, nullptr);
    // Release followed by NoneReadInPool sets the component up again without a record: type, bias
    // and intensity take the defaults Point, 0.05 and 1.
    component->Release();
    component->NoneReadInPool();
    EXPECT_EQ(std::tuple(sun->type, sun->shadowBias, sun->intensity, sun->range, sun->spotAngle),
              std::tuple(host::LightType::Point, 0.05f, 1.0f, 3.0f, 45.0f));
}

// Laid out by hand: a light without shadows holds 13 bytes after its length, one with shadows 30.
TEST(LightRecords, ShadowSettingsArePresentOnlyWithShadowsAndResolution255IsTheQualitySetting) {
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    // Records name their colour by its index in this pool, so the 1 in the first record means
    // blue.
    file->colorPool = {Color::White(), Color(0, 0, 1, 1)};
    pack::ByteWriter records;
    // The 13 bytes are one of type, two of colour index, one each for shadows and render mode,
    // four of culling mask and four of intensity.
    records.Int(13).Byte(1).UShort(1).Byte(0).Byte(2).Int(0x30).Float(1.5f);
    // Shadows add 17 bytes between the culling mask and the intensity: strength, one byte of
    // resolution, bias, normal bias and near plane.
    records.Int(30).Byte(0).UShort(0).Byte(2).Byte(1).Int(-1).Float(0.75f).Byte(255).Float(0.1f).Float(0.2f);
    records.Float(0.3f).Float(4);
    records.Int(30).Byte(2).UShort(0).Byte(1).Byte(0).Int(1).Float(1).Byte(2).Float(0).Float(0).Float(0).Float(1);
    const Bytes bytes = records.Take();
    RGUILightComDataPool pool;
    MemStream stream(bytes);
    WebGLLogs::OnGameStop();
    LogCapture log;
    pool.ReadBuffer(*file, 3, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 3);
    EXPECT_FALSE(log.Has("ReadBuffer")) << "the records end where the section does";

    const host::LightSettings& plain = pool.GetItem(0).settings;
    EXPECT_EQ(std::tuple(plain.type, plain.color, plain.shadows, plain.renderMode, plain.cullingMask, plain.intensity),
              std::tuple(host::LightType::Directional, Color(0, 0, 1, 1), host::LightShadows::None,
                         host::LightRenderMode::ForceVertex, 0x30, 1.5f));
    // With no shadow part in the record these values are zero, and zero as a resolution means Low
    // and not the quality setting.
    EXPECT_EQ(std::tuple(plain.shadowStrength, plain.shadowResolution, plain.shadowBias, plain.shadowNearPlane),
              std::tuple(0.0f, host::LightShadowResolution::Low, 0.0f, 0.0f));

    const host::LightSettings& soft = pool.GetItem(1).settings;
    EXPECT_EQ(
        std::tuple(soft.type, soft.shadows, soft.renderMode, soft.cullingMask, soft.shadowStrength,
                   soft.shadowResolution, soft.shadowBias, soft.shadowNormalBias, soft.shadowNearPlane, soft.intensity),
        std::tuple(host::LightType::Spot, host::LightShadows::Soft, host::LightRenderMode::ForcePixel, -1, 0.75f,
                   host::LightShadowResolution::FromQualitySettings, 0.1f, 0.2f, 0.3f, 4.0f));
    EXPECT_EQ(pool.GetItem(2).settings.shadowResolution, host::LightShadowResolution::High);
}

TEST_F(Models, AResidentModelKeepsItsAttachedAssetsLoaded) {
    // Marks the prefab as resident together with the meshes and textures that its attach
    // components refer to.
    game.Write("game.json", R"({"resident": {"withAttachments": ["hero.prefab"]}})");
    Boot();
    // This call takes string ids, so the two names are turned into ids first. The callback gives
    // the object a name by which Find can reach it.
    ASSERT_EQ(game.Run(R"(id = GameObjects.CreateAndAttachInId(StringPool.LuaStringToId("models"),
        StringPool.LuaStringToId("hero.prefab"), false, function(_, go) go.name = "Resident" end, LoadPriority.High))"),
              "");
    ASSERT_TRUE(AwaitColor(kYellow));
    RGUINode* hero = RGUINodeTree::GetNodeInGo(host::GameObject::Find("Resident"));
    // These references answer false once their object has been destroyed, which is what the last
    // check relies on.
    const Ref<RMesh> mesh = BodyOf(hero).batchData.mesh;
    const Ref<RTexture> texture = BodyOf(hero).GetSharedMaterial()->GetMainTexture();
    ASSERT_EQ(game.Run("GameObjects.Release(id)"), "");
    // Three rounds of a thousand seconds, each followed by frames in which idle assets could be
    // unloaded.
    for (int round = 0; round < 3; ++round) {
        host::Clock::Advance(1000);
        StepFrames(20);
    }
    EXPECT_TRUE(mesh && texture);
}

TEST_F(Models, AMaterialDestroyedWhileItsTexturesLoadTakesNoneWhenTheyArrive) {
    Boot();
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "details_"});
    RMaterial* hero = MaterialDatas::GetMiscSharedMaterial("hero.mat");
    MaterialPools::TryGetMatAssets(hero, MaterialDatas::GetSharedMaterialAttachTextures(hero->materialId), {});
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1 && CountTextureUsers() == 1; }));
    // The material goes while green is still held back and red has already arrived.
    RObject::Destroy(hero);
    const uint32_t changes = RMaterial::GetTextureChanges();
    game.GetServer().ClearFaults();
    // The load runs to its end without the material, so the request can still be given back, and
    // the texture count returns to zero.
    ASSERT_TRUE(game.Await([&] { return MaterialPools::IsMatAssetLoaded(hero); }));
    // Nothing was set on it, so no batch looks at its textures again.
    EXPECT_EQ(RMaterial::GetTextureChanges(), changes);
    MaterialPools::ReleaseMatAssets(hero);
    EXPECT_EQ(CountTextureUsers(), 0);
}

}  // namespace
}  // namespace skiff::test
