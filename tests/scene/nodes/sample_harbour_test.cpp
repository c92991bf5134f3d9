#include <gmock/gmock.h>

#include "gameplay/path/grid_find_way.h"
#include "host/http/request.h"
#include "host/render/camera.h"
#include "host/render/reflection_probe.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/objects/material_object.h"
#include "render/objects/shader_object.h"
#include "render/objects/shims/transform.h"
#include "render/objects/texture_object.h"
#include "scene/nodes/reflection_probes.h"
#include "scene/nodes/renderer_node.h"
#include "scene/nodes/scene_effects.h"
#include "scene/scene_engine.h"
#include "scene/scene_loads.h"
#include "scene/single_scenes.h"
#include "serve/server.h"
#include "support/game/game.h"
#include "support/graphics.h"
#include "support/input.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"

namespace skiff::test {
namespace {

using Slot = RScenePartSlot;

/// The sample's harbour drawn by the forward renderer, with the skiff sailing it.
class SampleHarbour : public testing::Test {
protected:
    SampleHarbour() : game({480, 270}) {
        game.Copy(SourcePath("sample"));
        // Forward frames throughout: neither the batch pipeline nor batch drawing, as the other forward tests of the
        // harbour run it.
        for (const char* setting : {"isUseRBatch", "isUseRBatchDraw"}) game.Set(setting, "false");
    }

    /// The lobby's way into the harbour, without the login in front of it.
    void EnterHarbour() {
        game.Boot();
        ASSERT_EQ(game.Run("GameRoot.Instance:DownloadGameLuaBundles(nil, function(ok) scripts = ok end)"), "");
        ASSERT_TRUE(game.AwaitLua("scripts"));
        ASSERT_EQ(game.Run(R"(
            require("views/login"):Close()
            Harbour = require "harbour"
            Lobby = require "views/lobby"
            Lobby.EnterScene("harbour_main")
            Harbour:Open(function(ok) opened = ok end))"),
                  "");
        ASSERT_TRUE(game.AwaitLua("opened and Lobby.sceneName == 'harbour_main'"));
    }

    void SailTo(float x, float z) {
        ASSERT_EQ(game.Run(Format("Harbour.x, Harbour.z = {0}, {1}", x, z)), "");
        StepFrames(8);
        ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0 && Idle(); }));
    }
    bool Idle() {
        quiet = host::Http::GetRunningCount() > 0 ? 0 : quiet + 1;
        return quiet > 12;
    }

    RScene& Shown() { return RSceneEngine::GetMainScenes().Shown(); }

    /// The lobby opens after the harbour's cut-scene, whose frames take long on a loaded machine: a few minutes of
    /// patience where one is enough elsewhere.
    bool AwaitPatiently(const std::function<bool()>& condition) {
        constexpr int kMinutes = 5;
        for (int minute = 0; minute < kMinutes; ++minute) {
            if (game.Await(condition)) return true;
        }
        return false;
    }
    /// A button of the lobby once the lobby stands, where a player can press it.
    Vector2 LobbyButton(std::string_view name) {
        host::GameObject* button = nullptr;
        const bool isShown = AwaitPatiently([&] {
            button = host::GameObject::Find(Format("GameRoot/UILayer/Lobby/{0}", name));
            return button && button->GetActiveInHierarchy() && !host::GameObject::Find("GameRoot/UILayer/LoadingView");
        });
        if (!isShown) throw std::runtime_error(Format("the lobby shows no {0}", name));
        StepFrames(4);
        const RGUINode& node = *RGUINodeTree::GetNodeInGo(button);
        const Vector3 centre = node.transform->TransformPoint(Vector3(node.rectTransform->GetRect().GetCenter()));
        return RGUICanvas::baseViewCamera->WorldToScreenPoint(centre).XY();
    }

    RSceneRendererNode& Named(std::string_view name) {
        // Nodes are named by kind and index; the record's own name is in the scene's strings.
        const RSceneData& data = *Shown().GetSceneData();
        const auto nodes = Shown().GetNodeTree().GetRendererNodes();
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (data.GetSceneString(data.renderers[i].transform.nameStrId) == name) return *nodes[i];
        }
        throw std::runtime_error(Format("no renderer {0}", name));
    }
    /// What a renderer shows: within its distance, and with its mesh.
    bool Shows(std::string_view name) {
        RSceneRendererNode& node = Named(name);
        return node.IsActive() && node.GetMesh() != nullptr;
    }
    int MainTextureWidth(std::string_view name) {
        const RMaterial* material = Named(name).GetMeshRenderer().GetSharedMaterial();
        const RTexture* texture = material ? material->GetTexture(RShader::PropertyToID("_MainTex")) : nullptr;
        return texture ? texture->GetWidth() : 0;
    }
    int LitLanterns() {
        int lit = 0;
        for (const auto* item : dynamic_cast<RSceneEffects&>(*Shown().GetPart(Slot::Effects)).GetEffectList())
            lit += item->go != nullptr;
        return lit;
    }

    Game game;
    int quiet = 0;
};

TEST_F(SampleHarbour, PropsComeAndGoAsTheSkiffSailsTheBasin) {
    // The scene's full textures wait at the server until the reduced ones have been seen, however slow the machine.
    serve::Server& server = game.GetServer();
    server.AddFault({.kind = serve::Fault::Kind::Hold, .match = "/cdn/scenes/textures_"});
    EnterHarbour();
    EXPECT_TRUE(Shows("quay")) << "in the high bundle, with the switch";
    EXPECT_TRUE(Shows("lighthouse"));
    EXPECT_EQ(MainTextureWidth("quay"), 64) << "the reduced texture first";
    server.ClearFaults();

    // At the mooring, before the quay: its houses and crates.
    SailTo(0, 0);
    for (const char* prop : {"house_0", "house_3", "crate_0", "crate_1", "barrel_0"}) EXPECT_TRUE(Shows(prop)) << prop;
    EXPECT_FALSE(Named("barrel_2").IsActive()) << "down the pier, far off";
    EXPECT_EQ(server.CountRequests("harbour/barrel"), 1) << "barrel_0 on the quay wanted it";
    EXPECT_EQ(MainTextureWidth("quay"), 256);
    EXPECT_EQ(LitLanterns(), 4) << "the quay's, not the pier's";
    const float lampYaw = Named("lamp").GetTransform().GetRotation().GetEulerAngles().y;
    game.Screenshot("harbour_mooring");

    // East along the pier: the western houses and crates have gone, the pier's barrels are there.
    SailTo(32, -2);
    EXPECT_FALSE(Named("house_0").IsActive());
    EXPECT_FALSE(Named("crate_0").IsActive());
    EXPECT_TRUE(Shows("barrel_2"));
    EXPECT_EQ(LitLanterns(), 2);
    game.Screenshot("harbour_pier");

    // West before the rocks: only what stands for the whole scene, and the lighthouse whose lamp has turned.
    SailTo(-30, -22);
    for (const char* prop : {"house_1", "house_2", "house_3", "crate_1", "barrel_0", "barrel_1", "barrel_2"})
        EXPECT_FALSE(Named(prop).IsActive()) << prop;
    EXPECT_EQ(LitLanterns(), 0);
    EXPECT_NE(Named("lamp").GetTransform().GetRotation().GetEulerAngles().y, lampYaw);
    game.Screenshot("harbour_rocks");

    // The basin mirrors the probe's cube: without the probe the water before the skiff is darker.
    const auto& probes = dynamic_cast<RSceneReflectionProbes&>(*Shown().GetPart(Slot::ReflectionProbes));
    ASSERT_NE(probes.GetSpecCubeTexture(), nullptr);
    constexpr int kWaterX = 60, kWaterY = 30;
    const Color32 mirrored = game.Screenshot().GetPixel(kWaterX, kWaterY);
    host::ReflectionProbe* probe = RSceneEngine::GetReflectionProbe();
    ASSERT_NE(probe, nullptr);
    probe->SetEnabled(false);
    const Color32 plain = game.Screenshot("harbour_rocks_no_probe").GetPixel(kWaterX, kWaterY);
    probe->SetEnabled(true);
    EXPECT_GT(mirrored.b, plain.b + 8) << ToText(mirrored) << " against " << ToText(plain);
}

TEST_F(SampleHarbour, TheSailButtonAsksTheServerWhichSendsTheSkiffToTheIsleAndBack) {
    game.Boot();
    ASSERT_EQ(game.Run("require('lib/server').LogIn('Ada', false)"), "");
    const auto shown = [] {
        const RTransform* root = RSceneEngine::GetMainScenes().GetRoot();
        return root ? root->GetName() : std::string();
    };
    ASSERT_TRUE(AwaitPatiently([&] { return shown() == "Main(harbour_main)" && RSceneLoads::GetQueueCount() == 0; }));
    for (const char* scene : {"isle_main", "harbour_main"}) {
        const Vector2 sail = LobbyButton("Sail");
        if (std::string_view(scene) == "isle_main") game.Screenshot("sample_lobby_sail");
        Click(sail);
        ASSERT_TRUE(AwaitPatiently([&] { return shown() == Format("Main({0})", scene); })) << scene;
        ASSERT_TRUE(AwaitPatiently([&] { return RSceneLoads::GetQueueCount() == 0; }));
        EXPECT_EQ(game.Eval("package.loaded['views/lobby'].sceneName"), scene);
    }
    EXPECT_FALSE(game.log.Has("stack traceback"));
}

TEST_F(SampleHarbour, TheLobbysChartMarksTheWayThatThePathFinderTakesAlongTheQuay) {
    game.Boot();
    ASSERT_EQ(game.Run("require('lib/server').LogIn('Ada', false)"), "");
    Click(LobbyButton("Chart"));
    ASSERT_TRUE(AwaitPatiently([&] {
        return game.Eval("package.loaded['views/chart'] and package.loaded['views/chart'].root ~= nil") == "true";
    }));
    StepFrames(2);

    // The same finder on the same scene table, from C++: the chart shows its way, point for point.
    GridFindWay finder;
    finder.LoadData(1001, 24, 12, "", 24 * 12 - 36);
    ASSERT_EQ(std::make_pair(finder.GetWidth(), finder.GetHeight()), std::make_pair(24, 12));
    // The houses stand on rows 6 to 8 (the grid's rows count from the bottom), the first of them the chart's row.
    ASSERT_TRUE(finder.IsBlock(4, 6, false, false));
    ASSERT_TRUE(finder.FindWay(0, 6, 23, 6, false, false));
    finder.GenerateInflexPoints(0);
    std::string expected;
    for (int i = 0; i < finder.GetPathLenth(); ++i) {
        int x = 0, y = 0;
        finder.GetPathPoint(i, x, y);
        expected += Format("{0}{1},{2}", i ? " " : "", x, y);
    }
    EXPECT_GT(finder.GetPathLenth(), 2) << "the houses stand in the way: " << expected;
    EXPECT_EQ(game.Eval("(function() local t = {} for i, p in ipairs(package.loaded['views/chart'].points) do "
                        "t[i] = p.x .. ',' .. p.y end return table.concat(t, ' ') end)()"),
              expected);

    // In pixels: the way's start in teal, its end in rose, and a house in the dark.
    const host::Image picture = game.Screenshot("sample_lobby_chart");
    const RGUINode& grid = *RGUINodeTree::GetNodeInGo(host::GameObject::Find("GameRoot/UILayer/Chart/Panel/Grid"));
    const auto cellColor = [&](int x, int y) {
        const Rect rect = grid.rectTransform->GetRect();
        const Vector2 at = rect.GetMin() + rect.GetSize() * Vector2((x + 0.5f) / 24, (y + 0.5f) / 12);
        const Vector2 point =
            RGUICanvas::baseViewCamera->WorldToScreenPoint(grid.transform->TransformPoint(Vector3(at))).XY();
        return picture.GetPixel(FloorToInt(point.x), FloorToInt(point.y));
    };
    EXPECT_LE(ColorDistance(cellColor(0, 6), Color32(0x4f, 0xd1, 0xc5)), 24) << ToText(cellColor(0, 6));
    EXPECT_LE(ColorDistance(cellColor(23, 6), Color32(0xf2, 0x70, 0x8a)), 24) << ToText(cellColor(23, 6));
    EXPECT_LE(ColorDistance(cellColor(4, 7), Color32(0x0a, 0x12, 0x26)), 24) << "a house: " << ToText(cellColor(4, 7));
    EXPECT_LE(ColorDistance(cellColor(12, 0), Color32(0xd9, 0xc7, 0xa0)), 24)
        << "open quay: " << ToText(cellColor(12, 0));
    EXPECT_FALSE(game.log.Has("stack traceback"));
}

/// The server's order to change scene, over either transport, while the CDN is slow to give the scene.
class SampleSceneChange : public SampleHarbour, public testing::WithParamInterface<bool> {};

TEST_P(SampleSceneChange, WaitsFirstInTheQueueUntilThePreloadEndsThenSwitchesInItsFrame) {
    const bool isWebSocket = GetParam();
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "scenes/map/isle_main"});
    game.Boot();
    ASSERT_EQ(game.Run(Format("require('lib/server').LogIn('Ada', {0})", isWebSocket ? "true" : "false")), "");
    ASSERT_TRUE(game.AwaitLua("package.loaded['views/lobby'] and package.loaded['views/lobby'].sceneName"));
    ASSERT_EQ(game.Eval("package.loaded['views/lobby'].sceneName"), "harbour_main");

    ASSERT_EQ(game.Run("package.loaded['views/lobby'].Sail()"), "");
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() > 0; })) << "the isle is being fetched";
    StepFrames(30);
    EXPECT_EQ(game.Eval("package.loaded['views/lobby'].sceneName"), "harbour_main") << "the order waits";
    EXPECT_EQ(RSceneLoads::GetQueueCount(), 0) << "nobody has asked for the isle yet but the preload";

    game.GetServer().ReleaseHeld();
    ASSERT_TRUE(game.Await([&] { return RSceneEngine::GetMainScenes().GetRoot()->GetName() == "Main(isle_main)"; }));
    ASSERT_TRUE(game.AwaitLua("package.loaded['views/lobby'].sceneName == 'isle_main'"));
    EXPECT_FALSE(game.log.Has("未能在一帧内完成切场景")) << "preloaded, the switch completes in its frame";
    EXPECT_EQ(RSceneLoads::GetQueueCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, SampleSceneChange, testing::Bool(),
                         [](const auto& info) { return info.param ? "WebSocket" : "Tcp"; });

}  // namespace
}  // namespace skiff::test
