/*
 * Exercises the engine's global switches and its pools: how debug mode is decided, what closing
 * takes away, and what comes back after a release, a destroyed node or a restart. Each test builds
 * an ObjectWorld. Pool checks go by pointer: an object is taken, given back, and asked for again.
 */
#include "object/object_engine.h"

#include <gmock/gmock.h>

#include "core/player_prefs_hooks.h"
#include "core/system_infos.h"
#include "devtools/inspector/debug_window.h"
#include "object/com_block.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "object/pools.h"
#include "support/game/object_world.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/widgets/images/image_graphic.h"
#include "world/effects/projectile.h"

namespace skiff::test {
namespace {

constexpr std::string_view kDebugWarning = "[RGUIEngine] 注意！当前开启了RGUI Debug模式，将影响性能";

// Steps frames after the destroy, and also when no window was found. Called before each case, it
// makes a window seen later the work of SetRguiSetting.
void CloseDebugWindow() {
    if (host::GameObject* object = host::GameObject::Find("/RGUIRuntimeDebug")) object->Destroy();
    StepFrames();
}

TEST(ObjectEngine, DebugModeIsDecidedOnceTheShadersAreThere) {
    struct Case {
        bool isInsideNetWork;
        int storedSetting;
        bool isDebugBefore;
        bool isDebug;
        bool isWarned;
    };
    // The first three values go in and the last two are expected. A stored 1 turns debug mode on
    // with a warning, while isInsideNetWork turns it on with a stored 0 and no warning.
    const Case cases[] = {
        {false, 0, false, false, false},
        {false, 1, false, true, true},
        // Switched on from a script before the shaders came.
        {false, 0, true, true, true},
        // A development setup needs no reminder.
        {true, 0, false, true, false},
    };
    const KeptValues keep(RGUIEngine::isDebug, SystemInfos::s_isInsideNetWork, SRPPlayerPrefs::getIntAction);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isInsideNetWork << c.storedSetting << c.isDebugBefore);
        ObjectWorld world;
        CloseDebugWindow();
        // Capture starts once the world stands and the old window is gone, so earlier lines do not
        // count towards the warning.
        LogCapture log;
        SystemInfos::s_isInsideNetWork = c.isInsideNetWork;
        RGUIEngine::isDebug = c.isDebugBefore;
        // The lambda holds a reference into cases, which is declared before keep and so still
        // exists when keep is destroyed.
        SRPPlayerPrefs::getIntAction = [&c](std::string_view key, int defaultValue) {
            return key == "open_debugrgui" ? c.storedSetting : defaultValue;
        };
        RGUIEngine::SetRguiSetting();
        EXPECT_EQ(RGUIEngine::isDebug, c.isDebug);
        EXPECT_EQ(log.Count(kDebugWarning), c.isWarned ? 1 : 0);
        EXPECT_EQ(RGUIRuntimeDebugWindow::GetInstance() != nullptr, c.isDebug);
    }
    CloseDebugWindow();
}

TEST(ObjectEngine, ClosedItBuildsNothingAndDecidesNothing) {
    const KeptValues keep(RGUIEngine::isDebug, SRPPlayerPrefs::getIntAction);
    RGUIEngine::isDebug = false;
    // Answers 1 to whatever key is read, so a decision taken while closed would turn isDebug on
    // and fail the check below.
    SRPPlayerPrefs::getIntAction = [](std::string_view, int) { return 1; };
    ObjectWorld world;
    host::GameObject* gameRoot = host::GameObject::Find("GameRoot");
    // The node has to be there while the engine is open, or the null expected after closing would
    // prove nothing.
    ASSERT_NE(RGUINodeTree::GetNodeInGo(gameRoot), nullptr);

    EXPECT_TRUE(RGUIPools::IsInitialized());
    RGUIEngine::OnGameStop();
    EXPECT_FALSE(RGUIPools::IsInitialized());
    RGUIEngine::Initialize(false);
    EXPECT_FALSE(RGUIEngine::IsOpen());
    EXPECT_FALSE(RGUIPools::IsInitialized());
    EXPECT_EQ(RGUINodeTree::GetNodeInGo(gameRoot), nullptr);
    LogCapture log;
    RGUIEngine::SetRguiSetting();
    StepFrames(2);
    EXPECT_FALSE(RGUIEngine::isDebug);
    EXPECT_EQ(log.GetLines().size(), 0u);
}

TEST(ObjectEngine, PoolsHandOutTheLastReleasedComponentOfTheKindInItsReleasedState) {
    ObjectWorld world;
    RGUICom* first = RGUIPools::GetCom(ComType::Image);
    RGUICom* second = RGUIPools::GetCom(ComType::Image);
    ASSERT_TRUE(dynamic_cast<RGUIImage*>(first));
    ASSERT_NE(first, second);
    // Both fields are changed on purpose: the tuple below reads Max and true only if the pool
    // resets them.
    first->comType = ComType::Image;
    first->isEnabled = false;
    // Releasing second and then first leaves first on top, so the next two calls must return first
    // and then second.
    RGUIPools::ReleaseCom(ComType::Image, second);
    RGUIPools::ReleaseCom(ComType::Image, first);
    EXPECT_EQ(RGUIPools::GetCom(ComType::Image), first);
    EXPECT_EQ(std::tuple(first->comType, first->isEnabled, first->node), std::tuple(ComType::Max, true, nullptr));
    EXPECT_EQ(RGUIPools::GetCom(ComType::Image), second);

    // Both projectile kinds make the single-target flight, each from a stack of its own.
    RGUICom* projectile = RGUIPools::GetCom(ComType::Projectile);
    EXPECT_TRUE(dynamic_cast<RGUIProjectileSingle*>(projectile));
    RGUIPools::ReleaseCom(ComType::Projectile, projectile);
    RGUICom* single = RGUIPools::GetCom(ComType::ProjectileSingle);
    EXPECT_TRUE(dynamic_cast<RGUIProjectileSingle*>(single));
    EXPECT_NE(single, projectile);
    EXPECT_EQ(RGUIPools::GetCom(ComType::Projectile), projectile);

    EXPECT_EQ(RGUIPools::GetCom(ComType::OrvelComponentTypeMax), nullptr);
    EXPECT_EQ(RGUIPools::GetCom(ComType::WebglInputXiaoMi), nullptr);
    for (const auto& [kind, com] : {std::pair(ComType::Image, first),
                                    {ComType::Image, second},
                                    {ComType::Projectile, projectile},
                                    {ComType::ProjectileSingle, single}}) {
        RGUIPools::ReleaseCom(kind, com);
    }
}

TEST(ObjectEngine, ADestroyedNodesBlockGivesEachComponentBackToItsKindAndComesBackEmpty) {
    ObjectWorld world;
    RGUINode* node = world.Build(R"({"Image": {}, "LayoutElement": {}, "CanvasGroup": {}})");
    RGUIComBlock* block = node->comBlock;
    const std::vector<RGUICom*> coms(block->GetComs().begin(), block->GetComs().end());
    ASSERT_GE(coms.size(), 3u);
    std::vector<ComType> kinds;
    // Kinds are noted before the destroy, because a released component reads Max.
    for (const RGUICom* com : coms) kinds.push_back(com->comType);
    RGUIGameObjects::Destroy(node->GetGameObject());
    world.Drain();

    RGUIComBlock* next = RGUIPools::GetComBlock();
    EXPECT_EQ(next, block);
    EXPECT_TRUE(next->GetComs().empty());
    // A pool returns the component released last, so this comparison relies on the block holding
    // no two of the same kind.
    for (std::size_t index = 0; index < coms.size(); ++index) {
        RGUICom* com = RGUIPools::GetCom(kinds[index]);
        EXPECT_EQ(com, coms[index]) << ToUnderlying(kinds[index]);
        EXPECT_EQ(std::tuple(com->comType, com->node), std::tuple(ComType::Max, nullptr)) << ToUnderlying(kinds[index]);
        RGUIPools::ReleaseCom(kinds[index], com);
    }
    RGUIPools::ReleaseComBlock(next);
}

TEST(ObjectEngine, MeshesOutlastARestartAndKeepWhatTheyGrewTo) {
    ObjectWorld world;
    RGUIGraphicMeshSafe* grown = RGUIPools::GetMesh();
    grown->EnsureCapacity(100);
    RGUIPools::ReleaseMesh(grown);

    world.Restart();
    RGUIGraphicMeshSafe* mesh = RGUIPools::GetMesh();
    EXPECT_EQ(mesh, grown);
    // At least 100, since the mesh may have grown past what was asked for.
    EXPECT_GE(mesh->GetVertexCapacity(), 100);
    RGUIPools::ReleaseMesh(mesh);
}

}  // namespace
}  // namespace skiff::test
