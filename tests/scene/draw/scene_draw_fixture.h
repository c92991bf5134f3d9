#pragma once

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/gfx/image.h"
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

/// A box round the origin whose faces show from both sides, so that the camera inside sees it whichever way it turns.
inline std::string DomeMesh() {
    std::string positions, triangles;
    for (int corner = 0; corner < 8; ++corner) {
        positions += Format("{0}[{1}, {2}, {3}]", corner ? ", " : "", corner & 1 ? 1 : -1, corner & 2 ? 1 : -1,
                            corner & 4 ? 1 : -1);
    }
    constexpr int kQuads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : kQuads) {
        for (const auto& [a, b, c] : {std::tuple{q[0], q[1], q[2]}, std::tuple{q[0], q[2], q[3]},
                                      std::tuple{q[0], q[2], q[1]}, std::tuple{q[0], q[3], q[2]}}) {
            triangles += Format("{0}{1}, {2}, {3}", triangles.empty() ? "" : ", ", a, b, c);
        }
    }
    return Format(R"({{"positions": [{0}], "triangles": [{1}]}})", positions, triangles);
}

/// Pixels within 6 of `color`, summed over the channels.
inline int CountNear(const host::Image& picture, Color32 color) {
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Color32 c = picture.GetPixel(x, y);
            count += std::abs(c.r - color.r) + std::abs(c.g - color.g) + std::abs(c.b - color.b) <= 6 ? 1 : 0;
        }
    }
    return count;
}

/// A game with scenes to load from Lua and a main camera to draw them with.
class SceneDrawTest : public ::testing::Test {
public:
    enum class Road { Forward, BatchOpen, BatchFrames };

    /// It stays up until a script closes it, and while it is up a batch frame draws nothing else.
    static void CloseLoadingView() {
        std::vector<RGUICanvas*> bootViews;
        RGUINode::rootNode->GetComsInChildrenNodes(ComType::Canvas, bootViews, false, true, false);
        for (const RGUICanvas* canvas : bootViews) canvas->node->SetGoActive(false);
    }

protected:
    /// The batch renderer off, open under forward frames, or drawing whole frames.
    void UseRoad(Road road) {
        game.Set("isUseRBatch", road == Road::Forward ? "false" : "true");
        game.Set("isUseRBatchDraw", road == Road::BatchFrames ? "true" : "false");
    }

    /// Boots, unless booted, and loads a scene to its end. A scene that names lightmaps or a sky without their reduced
    /// sets reports its base assets as failed, and is shown all the same.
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

    RScene& Shown() { return RSceneEngine::GetMainScenes().Shown(); }

    Game game;
    bool isBooted = false;
    std::vector<Ref<host::GameObject>> cameras;
};

}  // namespace skiff::test
