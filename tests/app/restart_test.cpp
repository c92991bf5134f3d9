#include "app/game_engine_event.h"
#include "app/game_root.h"
#include "app/lua/native_datas.h"
#include "core/engine_behaviour.h"
#include "core/native_mems.h"
#include "core/scheduling/frame_time.h"
#include "host/http/request.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"
#include "loading/download/download_queue.h"
#include "render/objects/shader_object.h"
#include "support/allocations.h"
#include "support/game/game.h"

namespace skiff::test {
namespace {

using serve::Fault;

int CountSceneObjects() {
    int count = 0;
    for (const auto scene : {host::SceneKind::Loaded, host::SceneKind::Persistent}) {
        for (const Ref<host::GameObject>& root : host::Scene::GetRoots(scene)) {
            for (const host::GameObject* each = root.Get(); each; each = each->GetNextInSubtree(*root)) ++count;
        }
    }
    return count;
}

TEST(Restart, TwentyFromLuaLeaveNothingBehind) {
    constexpr int kRestarts = 20;
    constexpr int kWarmUp = 4;
    constexpr int64_t kHeapNoise = 16 * 1024;
    Game game;
    game.Write(Game::kEntryScript, R"(
        assert(not mark)
        -- Traced by the JIT, this update at times went on reading the flag as unset after the test had set it, on a
        -- heavily loaded machine; interpreted, it has not.
        jit.off()
        mark = true
        function GameStop() print_error("GameStop " .. GameRoot.GetAssetVersion()) end
        function GameUpdate()
            if not wanted then return end
            GameRoot.Instance:Restart()
            GameRoot.Instance:Restart()
        end)");
    game.Boot();

    const auto settle = [&] {
        EXPECT_TRUE(game.Await([&] {
            const auto tutorial = game.GetRoot().GetLoader()->GetState(WebGLLoader::PreLoadStepType::XinshouLuaLzma);
            return tutorial == WebGLLoader::State::LoadSucc && host::Http::GetRunningCount() == 0;
        }));
        StepSeconds(2);
        game.GetServer().ClearRequests();
        game.log.Clear();
    };
    const auto countResources = [] {
        // The scripts' bundles are compacted every so many frames of the process, wherever its count stands: here all
        // at once, so that what is counted does not depend on how many frames earlier tests turned.
        WebGLLuaNativeDatas::TryCompactionAllBuffer();
        const host::GraphicsCounters& gl = host::Graphics::GetCounters();
        return std::tuple(NativeMems::totalCount, NativeMems::totalSize, CountSceneObjects(), gl.textures, gl.buffers,
                          gl.vertexArrays, gl.framebuffers, gl.programs);
    };
    settle();
    const host::Image picture = game.Screenshot();
    decltype(countResources()) resources;
    int64_t heap = 0;

    for (int i = 0; i < kRestarts; ++i) {
        int stopEvents = 0;
        game.GetRoot().StopEvent.Add([&] { ++stopEvents; });
        ASSERT_EQ(game.Run("wanted = true"), "");
        // The script restarts in its next update, which a loaded machine may reach a frame or two later.
        ASSERT_TRUE(game.Await([&] { return stopEvents > 0; }));
        game.Boot();
        EXPECT_EQ(game.log.Count("GameStop " + game.GetAssetVersion()), 1);
        EXPECT_EQ(stopEvents, 1);
        EXPECT_FALSE(game.log.Has("BigBug"));
        settle();
        if (i != kWarmUp) continue;
        resources = countResources();
        heap = GetHeapBytes();
    }
    EXPECT_EQ(countResources(), resources);
    EXPECT_LT(GetHeapBytes(), heap + kHeapNoise);
    EXPECT_EQ(CountDifferentPixels(game.Screenshot(), picture), 0);
}

TEST(Restart, AnswersForTheOldRunAreDropped) {
    Game game;
    serve::Server& server = game.GetServer();
    game.Write(Game::kEntryScript, "print_error('entry script')");
    for (const char* request : {"init-query", "initcfg", "initres", "login_ab"}) {
        server.AddFault({.kind = Fault::Kind::Hold, .match = request, .times = 1});
        if (!GameRoot::Instance()) game.Start();
        ASSERT_TRUE(game.Await([&] { return server.GetHeldCount() == 1; })) << request;
        game.GetRoot().Restart();
        server.ReleaseHeld();
        ASSERT_TRUE(game.Await(
            [&] { return server.GetHeldCount() == 0 && GameRoot::Instance() && game.GetRoot().GetScript(); }));
    }
    game.Boot();
    StepSeconds(1);
    EXPECT_EQ(game.log.Count("entry script"), 1);
}

TEST(Restart, FromTheEntryScriptOrADownloadsCallback) {
    Game game;
    game.Write(Game::kEntryScript, R"(
        run = WebGLPlayerPrefs.GetInt("run", 0) + 1
        WebGLPlayerPrefs.SetInt("run", run)
        local root = GameRoot.Instance
        if run == 1 then
            WebGLGameEngineEvent.SetIsInFullScreenView(true)
            WebGLGameEngineEvent.OnSetNowRole(9, 1, 1)
            root:Restart()
            root:DownloadGameLuaBundles(nil, function() print_error("too late") end)
        elseif run == 2 then
            root:DownloadGameLuaBundles(function() root:Restart() end, function() print_error("too late") end)
        end)");
    game.Start();
    ASSERT_TRUE(
        game.Await([&] { return GameRoot::Instance() && game.GetRoot().GetScript() && game.Eval("run") == "3"; }));
    EXPECT_FALSE(game.log.Has("too late"));
    EXPECT_EQ(gameEngineState.roleLevel, -1);
    EXPECT_FALSE(WebGLLoadUtility::IsUseUIHighPriority());
}

/// A restart from the failure message, before any script ran, keeps the render objects' registries and tells no
/// listener of a stop; one while the scripts run starts the registries afresh and tells the listeners once.
TEST(Restart, TheRenderRegistriesAreResetOnlyAfterTheScriptsRan) {
    Game game;
    game.GetServer().AddFault({.match = "init-query", .status = 503});
    ASSERT_FALSE(game.TryBoot());
    const Ref<RShader> first = RShaders::Find(RShaders::bootUIShaderName);
    ASSERT_TRUE(first);
    game.GetServer().ClearFaults();
    int stopEvents = 0;
    game.GetRoot().StopEvent.Add([&] { ++stopEvents; });
    game.Restart();
    EXPECT_EQ(RShaders::Find(RShaders::bootUIShaderName), first);
    EXPECT_EQ(stopEvents, 0) << "no script was running";

    game.GetRoot().StopEvent.Add([&] { ++stopEvents; });
    game.Restart();
    const Ref<RShader> next = RShaders::Find(RShaders::bootUIShaderName);
    EXPECT_TRUE(next);
    EXPECT_NE(next, first);
    EXPECT_EQ(stopEvents, 1);
}

// Before its start a root has no loader and no scripts: a restart then has nothing to stop and leaves it as it is.
TEST(Restart, ARootThatHasOnlyWokenIgnoresIt) {
    GameRoot::BuildFirstScene();
    GameRoot* root = GameRoot::Instance();
    ASSERT_TRUE(root);
    root->Restart();
    EXPECT_EQ(GameRoot::Instance(), root);
    EXPECT_FALSE(DIZEredor::isAutoUpdate);
    host::GameObject::Find("GameRoot")->Destroy();
    EXPECT_FALSE(GameRoot::Instance());
}

TEST(Restart, OnceTheRootIsGoneTheEngineStepsItself) {
    {
        Game game;
        game.Boot();
        EXPECT_FALSE(DIZEredor::isAutoUpdate);
    }
    // What ends the process's scene after the client stopped; the engine is started again, as a host of its own does.
    host::Scene::DestroyAll();
    DIZEredor::OnApplicationLoad();
    const int before = SRPTime::GetFrameCount();
    StepFrames(3);
    EXPECT_EQ(SRPTime::GetFrameCount(), before + 3);
    DIZEredor::DisposeEngine();
}

}  // namespace
}  // namespace skiff::test
