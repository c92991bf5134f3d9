#pragma once

#include <functional>

#include "host/http/request.h"
#include "host/loop/time.h"
#include "render/batch/batch_core.h"
#include "render/objects/shims/transform.h"
#include "scene/draw/plants_instance.h"
#include "scene/nodes/rotate_this.h"
#include "scene_draw_fixture.h"
#include "support/frames.h"

namespace skiff::test {

/// The batch renderer off, or a buffer form in forward frames or in whole batch frames.
struct Way {
    SceneDrawTest::Road road;
    BatchBufferType form;
};

inline std::string WayName(const Way& way) {
    using Road = SceneDrawTest::Road;
    return way.road == Road::Forward ? "forward"
                                     : Format("{0}_{1}", way.form, way.road == Road::BatchOpen ? "open" : "frames");
}

/// The forward picture's rivals: every buffer form, in forward frames with the batch renderer open and in whole batch
/// frames. The default form comes last, since the shader bundle of the last form is kept for the next start.
inline std::vector<Way> BatchWays() {
    std::vector<Way> ways;
    for (const BatchBufferType form :
         {BatchBufferType::NoneBuffer, BatchBufferType::Texture, BatchBufferType::StructBuffer,
          BatchBufferType::RangeCBuffer, BatchBufferType::CBuffer}) {
        for (const auto road : {SceneDrawTest::Road::BatchOpen, SceneDrawTest::Road::BatchFrames})
            ways.push_back({road, form});
    }
    return ways;
}

/// Where a still picture is taken from, and what it shows.
struct Still {
    std::string scene;
    Vector3 eye;
    Quaternion look;
    /// The name under which the picture is kept.
    std::string name;
    /// The angle at which every turning object of the scene is held.
    Vector3 turned{0, 0, 30};
};

/// Boots a game, which `game` has the content of, to draw by `way`.
inline void BootStill(Game& game, const Way& way) {
    using Road = SceneDrawTest::Road;
    game.Set("isUseRBatch", way.road == Road::Forward ? "false" : "true");
    game.Set("isUseRBatchDraw", way.road == Road::BatchFrames ? "true" : "false");
    game.Set("batchBufferType", Format("{0}", way.form));
    game.Boot();
    SceneDrawTest::CloseLoadingView();
}

/// Draws a scene in a booted game from a camera of its own, once its downloads are over and its plants are up, with
/// the turning objects held and the clock standing. `onShown` sees the scene before it is drawn.
inline host::Image DrawStill(Game& game, const Way& way, const Still& still,
                             const std::function<void(RScene&)>& onShown = {}) {
    EXPECT_EQ(game.Run(Format("RSceneLoads.LoadScene('{0}', function(ok) loaded = ok end)", still.scene)), "");
    EXPECT_TRUE(game.AwaitLua("loaded ~= nil"));
    EXPECT_EQ(game.Run("RSceneEngine.SetCullingDistanceFactor(0)"), "");

    Ref<host::GameObject> eye = host::GameObject::Create("Eye");
    eye->GetTransform()->SetPositionAndRotation(still.eye, still.look);
    host::Camera* camera = eye->AddComponent<host::Camera>();
    camera->SetTag("MainCamera");
    camera->SetBackgroundColor(Color(0, 0, 0, 1));
    camera->SetFarClipPlane(500);

    RScene& scene = RSceneEngine::GetMainScenes().Shown();
    const auto& plants = *static_cast<RScenePlantsInstance*>(scene.GetPart(RScenePartSlot::Plants));
    int quiet = 0;
    EXPECT_TRUE(game.Await([&] {
        quiet = host::Http::GetRunningCount() > 0 ? 0 : quiet + 1;
        return quiet > 30 && plants.IsEnable();
    }));
    if (onShown) onShown(scene);
    host::Clock::UseManual(0);
    for (const auto& com : scene.GetNodeTree().GetNodeComs()) {
        const auto* turning = dynamic_cast<const RSceneRotateThis*>(com.get());
        if (!turning || !turning->GetNode()) continue;
        RTransform& pose = turning->GetNode()->GetTransform();
        RTransform* parent = pose.GetParent();
        const Vector3 place =
            parent ? parent->GetWorldToLocalMatrix().MultiplyPoint3x4(pose.GetPosition()) : pose.GetPosition();
        pose.SetLocalPositionAndRotation(place, Quaternion::Euler(still.turned));
    }
    game.Screenshot();
    const host::Image picture = game.Screenshot(Format("{0}_{1}", still.name, WayName(way)));
    // The next game's start needs its clock.
    host::Clock::UseManual(kFrameSeconds);
    return picture;
}

/// The share of pixels of which no channel differs by more than `tolerance`.
inline double Agreement(const host::Image& a, const host::Image& b, int tolerance) {
    int agreeing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            agreeing +=
                std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance
                    ? 1
                    : 0;
        }
    }
    return static_cast<double>(agreeing) / (a.width * a.height);
}

}  // namespace skiff::test
