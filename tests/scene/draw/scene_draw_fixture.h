#pragma once

#include <gmock/gmock.h>

#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "scene/scene_engine.h"
#include "scene/scene_loads.h"
#include "scene/single_scenes.h"
#include "support/game/game.h"
#include "ui/canvas/canvas.h"

namespace skiff::test {

/// A game with scenes to load from Lua and a main camera to draw them with.
class SceneDrawTest : public ::testing::Test {
protected:
    enum class Road { Forward, BatchOpen, BatchFrames };

    /// The batch renderer off, open under forward frames, or drawing whole frames.
    void UseRoad(Road road) {
        game.Set("isUseRBatch", road == Road::Forward ? "false" : "true");
        game.Set("isUseRBatchDraw", road == Road::BatchFrames ? "true" : "false");
    }

    /// Boots, unless booted, and loads a scene to its end. A scene without lightmaps reports its base assets as failed,
    /// and is shown all the same.
    void Load(std::string_view name) {
        if (!std::exchange(isBooted, true)) {
            game.Boot();
            CloseLoadingView();
        }
        ASSERT_EQ(game.Run(Format("RSceneLoads.LoadScene('{0}', function(ok) loaded = ok end)", name)), "");
        ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0; }));
        ASSERT_NE(game.Eval("loaded"), "nil");
    }

    /// At `position`, looking along z, tagged as the scene's camera. The first scene's load replaces the host scene,
    /// so a camera comes after it.
    host::Camera& MakeCamera(Vector3 position = {0, 2, -10}, std::string_view tag = "MainCamera") {
        host::GameObject* eye = host::GameObject::Create("Eye");
        eye->GetTransform()->SetPosition(position);
        host::Camera* camera = eye->AddComponent<host::Camera>();
        camera->SetTag(tag);
        camera->SetBackgroundColor(Color(0, 0, 0, 1));
        cameras.emplace_back(eye);
        return *camera;
    }

    /// It stays up until a script closes it, and while it is up a batch frame draws nothing else.
    static void CloseLoadingView() {
        std::vector<RGUICanvas*> bootViews;
        RGUINode::rootNode->GetComsInChildrenNodes(ComType::Canvas, bootViews, false, true, false);
        for (const RGUICanvas* canvas : bootViews) canvas->node->SetGoActive(false);
    }

    RScene& Shown() { return RSceneEngine::GetMainScenes().Shown(); }

    Game game;
    bool isBooted = false;
    std::vector<Ref<host::GameObject>> cameras;
};

}  // namespace skiff::test
