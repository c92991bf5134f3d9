/*
 * Runs LuaCall functions from Lua and checks in C++ that the variable, hook, log or node behind
 * them changed. The fixture boots a game before the test body, scripts go in through Run, whose
 * empty result means that no error was raised, and Eval brings a Lua value back as text. The
 * switches are static and outlive a game, so the test that throws them hands their values to a
 * keeper first and puts the budget and the hook back by hand. Other tests call from C++ into
 * functions that the script defined, so the order of defining, Initialize and OnGameStop matters
 * there.
 */
#include <gmock/gmock.h>

#include <functional>
#include <tuple>

#include "app/lua/lua_call.h"
#include "assets/ui_lods.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/scene/game_object.h"
#include "loading/cache/disk_cache.h"
#include "loading/cache/memory_pressure.h"
#include "object/com_core.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/object_engine.h"
#include "platform/bridge.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/components/volume.h"
#include "render/objects/materials/property_blocks.h"
#include "render/pipeline/util.h"
#include "support/game/game.h"
#include "support/kept_values.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

class LuaCallTable : public testing::Test {
protected:
    // Booting in the constructor has the game up before any test body runs its first script.
    // Googletest makes a new fixture for each test, so a test starts from a game of its own.
    LuaCallTable() { game.Boot(); }

    test::Game game;
};

TEST_F(LuaCallTable, EverySwitchReachesItsOwner) {
    // The budget is read and written through functions here, so it cannot join the variables
    // listed below and is put back on its own at the end.
    const int budget = RGUIGameObjects::GetMaxAsyncBudget();
    // This has to be a named local: an unnamed temporary would end with the statement, before the
    // first switch is thrown.
    const test::KeptValues keep(
        LuaCall::updateLoopInHighPriority, LuaCall::updateLoopInNormalPriority, WebGLLogs::isUseLogLimit,
        WebGLMemory::appGraphicSafeThresholds, WebGLMemory::appGraphicWarmingThresholds,
        RGUIMaterialPropertyBlocks::isUseSharedProperytBlock, RBatchEngine::sceneForceRendereringOff,
        RenderPipelineUtil::isForceAllToonEdge, RenderPipelineUtil::isForceAllToonEdgeDisable,
        RenderPipelineUtil::isForceAllToonUIEdgeDisable, RBatchCore::isForceOffMeshLod, RBatchEngine::isUseMeshLod,
        UILods::isUse, RGUICore::isUseSdfText, RGUICore::isUseRAnimator, RGUIEngine::isDebug);
    // The host hears of the disk cache's pacing as the script gave it. The values are the defaults, which later tests
    // find, and no two that could be swapped are equal.
    using Pacing = std::tuple<WebGLDiskCache::CacheMode, float, int, int>;
    // Each field starts at something other than what the script will send, so a hook that is not
    // called cannot pass for one that was.
    Pacing told{WebGLDiskCache::CacheMode::DonotSave_Effect, 0, 0, 0};
    // The hook holds a reference to a local of this test. It must be taken out before the test
    // returns, or a later call would write to a dead variable.
    WebGLDiskCache::SetDiskCacheModeHook(
        [&told](WebGLDiskCache::CacheMode mode, float interval, int count, int perFrame) {
            told = {mode, interval, count, perFrame};
        });
    // The script runs first and isSet is asked straight after it, while the next row has not yet
    // changed anything.
    struct Case {
        std::string_view script;
        std::function<bool()> isSet;
    };
    // Rows run from top to bottom in one game and build on each other. The rows for UI levels of
    // detail and for renderer visibility come in pairs with opposite results, so whatever the
    // starting value, one of each pair has to change it. The budget row sends 7, 0 and -5 and
    // expects 7, which shows that zero and negative budgets are ignored.
    const Case cases[] = {
        {"LuaCall.SetLoadUpdateLoopInHighPriority(3)", [] { return LuaCall::updateLoopInHighPriority == 3; }},
        {"LuaCall.SetLoadUpdateLoopInNormalPriority(2)", [] { return LuaCall::updateLoopInNormalPriority == 2; }},
        {"LuaCall.updateLoopInNormalPriority = 0; assert(LuaCall.updateLoopInNormalPriority == 0)",
         [] { return LuaCall::updateLoopInNormalPriority == 0; }},
        {"LuaCall.SetIsUseLuaLogLimit(false)", [] { return !WebGLLogs::isUseLogLimit; }},
        {"LuaCall.SetAppGraphicThreshold(120, 180)",
         [] {
             return WebGLMemory::appGraphicSafeThresholds == 120 && WebGLMemory::appGraphicWarmingThresholds == 180;
         }},
        {"LuaCall.SettMaxAsyncBudget(7); LuaCall.SettMaxAsyncBudget(0); LuaCall.SettMaxAsyncBudget(-5)",
         [] { return RGUIGameObjects::GetMaxAsyncBudget() == 7; }},
        {"LuaCall.SetWXDiskInterval(0, 1, 30, 6)",
         [&told] {
             // Mode 0 arrives as AllSave and the Lua number 1 as the float 1.0f, followed by the
             // count 30 and 6 per frame.
             return told == Pacing{WebGLDiskCache::CacheMode::AllSave, 1.0f, 30, 6};
         }},
        {"LuaCall.SetIsUseSharedPropertyBlock(false)",
         [] { return !RGUIMaterialPropertyBlocks::isUseSharedProperytBlock; }},
        {"LuaCall.SetRendererVisibleInPowerTesting(2, false)", [] { return !RBatchEngine::sceneForceRendereringOff; }},
        {"LuaCall.SetRendererVisibleInPowerTesting(1, false)", [] { return RBatchEngine::sceneForceRendereringOff; }},
        {"LuaCall.SetIsForceAllToonEdge(true); LuaCall.SetIsForceAllToonEdgeDisable(true)",
         [] { return RenderPipelineUtil::isForceAllToonEdge && RenderPipelineUtil::isForceAllToonEdgeDisable; }},
        {"LuaCall.SetIsForceAllToonUIEdgeDisable(true)",
         [] { return RenderPipelineUtil::isForceAllToonUIEdgeDisable; }},
        {"LuaCall.SetIsForceOffMeshLod(true)", [] { return RBatchCore::isForceOffMeshLod; }},
        {"LuaCall.SetIsEnableRBatchMeshLod(true)", [] { return RBatchEngine::isUseMeshLod; }},
        // The switch is worded the other way round: true turns the levels of detail off.
        {"LuaCall.SetIsUseUILod(true)", [] { return !UILods::isUse; }},
        {"LuaCall.SetIsUseUILod(false)", [] { return UILods::isUse; }},
        {"LuaCall.SetSdfEnable(true)", [] { return RGUICore::isUseSdfText; }},
        {"LuaCall.SetIsUseRAnimator(true); assert(LuaCall.GetIsUseRAnimator())",
         [] { return RGUICore::isUseRAnimator; }},
        {"LuaCall.SetIsOpenDebug(true)", [] { return RGUIEngine::isDebug; }},
    };
    // A row can fail in two ways: the script raises an error, for instance from its own assert, or
    // the C++ side did not change. Neither stops the loop, so one run shows every broken row.
    for (const Case& each : cases) {
        EXPECT_EQ(game.Run(each.script), "") << each.script;
        EXPECT_TRUE(each.isSet()) << each.script;
    }

    // These getters are compared with the live C++ values instead of fixed ones, so the checks
    // hold for whatever the game booted with.
    EXPECT_EQ(game.Eval("LuaCall.GetFrameCount()"), std::to_string(SRPTime::frameCount));
    EXPECT_EQ(game.Eval("LuaCall.GetIsAssetBundle()"), SystemInfos::s_isAssetBundle ? "true" : "false");
    EXPECT_EQ(game.Eval("LuaCall.GetIsUseRBatchDraw()"), RBatchEngine::IsUseRBatchDraw() ? "true" : "false");
    // In Lua, "or" yields its last operand when those before it are false or nil. The text "false"
    // therefore means that the last call gave a real false, while a nil there would read "nil".
    EXPECT_EQ(game.Eval("LuaCall.IsStealLoadCollecting() or LuaCall.IsBrenlo() or LuaCall.IsBrenloMiniGame()"),
              "false");
    RGUIGameObjects::SettMaxAsyncBudget(budget);
    WebGLDiskCache::SetDiskCacheModeHook(nullptr);
}

TEST_F(LuaCallTable, SwitchesThatSayWhatTheyDid) {
    test::LogCapture log;
    ASSERT_EQ(game.Run("LuaCall.SetRendererVisibleInPowerTesting(2, false); LuaCall.SetSetalDownloadSettingId(0)"), "");
    EXPECT_EQ(log.Count("[LuaCall] SetRendererVisibleInPowerTesting: 2"), 1);
    // The searched text is the part of the message after the number, so this catches a report for
    // any id. Setting 0 must stay silent.
    EXPECT_FALSE(log.Has("套新手"));

    ASSERT_EQ(game.Run("LuaCall.SetSetalDownloadSettingId(1); LuaCall.SetSetalDownloadSettingId(0)"), "");
    // The script sets 1 and then 0, and a count of exactly one shows that going back to 0 adds no
    // second line.
    EXPECT_EQ(log.Count("[注意] 当前使用了第1套新手，对应新手配置应确保有收集"), 1);
}

TEST_F(LuaCallTable, LoadsEndInTheScriptsOnlyWhileTheCallbacksAreInstalled) {
    ASSERT_EQ(game.Run(R"(
        ended = {}
        function LuaUtil_InvokeFun_Param_Number_Object(funId, id, object)
            ended[#ended + 1] = funId .. ":" .. id .. ":" .. (object and object.name or "none")
        end
        function RsceneEngine_GetSceneName(sceneId) return "scene " .. sceneId end
        LuaCall.Initialize()
    )"),
              "");
    // The three arguments keep their order: 4, 9 and the object become "4:9:loaded". A null object
    // reaches the script as nil and is written as "none".
    WebGLBridge::C2LuaInvokeFun_Param_Int_Go(4, 9, host::GameObject::Create("loaded"));
    WebGLBridge::C2LuaInvokeFun_Param_Int_Object(5, 0, nullptr);
    EXPECT_EQ(game.Eval("table.concat(ended, ' ')"), "4:9:loaded 5:0:none");
    EXPECT_EQ(LuaCall::C2LuaGetSceneName(3), "scene 3");
    EXPECT_EQ(game.Eval("LuaCall.C2LuaGetSceneName(8)"), "scene 8");

    // As after a restart, before the new scripts have installed theirs.
    ASSERT_EQ(game.Run("LuaCall.OnGameStop()"), "");
    // With the callbacks gone the call is dropped without an error, and the list keeps its two
    // entries. The scene name comes back as no value, which differs from an empty name.
    WebGLBridge::C2LuaInvokeFun_Param_Int_Go(6, 1, host::GameObject::Create("late"));
    EXPECT_EQ(game.Eval("#ended"), "2");
    EXPECT_EQ(LuaCall::C2LuaGetSceneName(3), std::nullopt);

    test::LogCapture log;
    // One missing function must not keep the other from being installed: the load below still
    // arrives as the third entry. The single log line covers both Initialize and the lookup that
    // follows it.
    ASSERT_EQ(game.Run("RsceneEngine_GetSceneName = nil; LuaCall.Initialize()"), "");
    EXPECT_EQ(LuaCall::C2LuaGetSceneName(3), std::nullopt);
    WebGLBridge::C2LuaInvokeFun_Param_Int_Go(7, 2, nullptr);
    EXPECT_EQ(game.Eval("ended[3]"), "7:2:none");
    EXPECT_EQ(log.Count("Lua function RsceneEngine_GetSceneName is not defined"), 1);

    // Only the scene-name function is missed aloud.
    ASSERT_EQ(game.Run("LuaUtil_InvokeFun_Param_Number_Object = nil; LuaCall.Initialize()"), "");
    EXPECT_FALSE(log.Has("LuaUtil_InvokeFun_Param_Number_Object"));
}

TEST_F(LuaCallTable, ObjectOperationsWorkOnTheNodeTree) {
    // Results needed by later scripts are globals, since locals end with the chunk. The loop makes
    // each child the next parent, giving WindowUser/Root/Text under UILayer. The first debug line
    // is sent before there is a Text component and must do no harm; the second must land in the
    // label.
    ASSERT_EQ(game.Run(R"(
        local GameObject, Rect = OrvelEngine.GameObject, typeof(OrvelEngine.RectTransform)
        made = LuaCall.CreateRectTransformGo("made")
        assert(made.name == "made" and made.transform.parent == nil and made:GetComponent(Rect) ~= nil)

        local parent = GameObject.Find("GameRoot/UILayer")
        for _, name in ipairs({"WindowUser", "Root", "Text"}) do
            local child = GameObject.New(name, Rect)
            child.transform:SetParent(parent.transform, false)
            parent = child
        end
        LuaCall.ShowWindowsDebugInfo("nobody reads this")
        label = parent:AddComponent(typeof(OrvelEngine.UI.Text))
        LuaCall.ShowWindowsDebugInfo("debug line")
        assert(label.text == "debug line", label.text)

        -- Texts and names that scripts hand over as string ids.
        local Id = StringPool.LuaStringToId
        LuaCall.SetTextStr(label, Id("by id"))
        assert(label.text == "by id", label.text)
        LuaCall.SetGoName(made, Id("renamed"))
        assert(made.name == "renamed", made.name)
        assert(LuaCall.LoadResourceTexture("loading/background") ~= nil)
        assert(LuaCall.LoadResourceTexture("loading/missing") == nil)

        local logicRoot = GameObject.New("logic root", Rect)
        LuaCall.MarkLogicRootTransform(logicRoot, true)
        LuaCall.SetIsOffLoigcInLogicRoot(logicRoot, true)
        logic = logicRoot
    )"),
              "");
    const RGUINode* made = RGUINodeTree::GetNodeInGo(host::GameObject::Find("renamed"));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->rectTransform, nullptr);

    const RGUINode* logicRoot = RGUINodeTree::GetNodeInGo(host::GameObject::Find("logic root"));
    ASSERT_NE(logicRoot, nullptr);
    // A marked node is its own logic root, so the pointer leads back to the node itself. Unmarking
    // below must break that link.
    EXPECT_EQ(logicRoot->logicRootNode, logicRoot);
    EXPECT_TRUE(logicRoot->HasFlag(RGUINodeFlag::OffUILogic));
    ASSERT_EQ(game.Run("LuaCall.SetIsOffLoigcInLogicRoot(logic, false); LuaCall.MarkLogicRootTransform(logic, false)"),
              "");
    EXPECT_FALSE(logicRoot->HasFlag(RGUINodeFlag::OffUILogic));
    EXPECT_NE(logicRoot->logicRootNode, logicRoot);
}

TEST_F(LuaCallTable, BloomFollowsTheUICameraVolumeOnceThereIsOne) {
    ASSERT_EQ(game.Run("LuaCall.SetUseUIBloom(true)"), "");
    // Switching bloom on does not create a volume. The argument false merely looks for one, while
    // true below makes it.
    ASSERT_EQ(RGUIVolume::FindOnUICamera(false), nullptr);

    const RGUIVolume* volume = RGUIVolume::FindOnUICamera(true);
    ASSERT_NE(volume, nullptr);
    // Off comes before on, so both directions are seen as a change on the same volume.
    ASSERT_EQ(game.Run("LuaCall.SetUseUIBloom(false)"), "");
    EXPECT_FALSE(volume->isEnabled);
    ASSERT_EQ(game.Run("LuaCall.SetUseUIBloom(true)"), "");
    EXPECT_TRUE(volume->isEnabled);
}

}  // namespace
}  // namespace skiff
