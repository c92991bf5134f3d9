// Frames of the real client in which everything of the world's followers runs at once.

#include <gmock/gmock.h>

#include "gameplay/game_layers.h"
#include "host/loop/routine.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/runners.h"
#include "platform/bridge.h"
#include "support/allocations.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "world/actors/cameras/camera_follow.h"
#include "world/actors/cameras/camera_shake.h"
#include "world/actors/follow/movers.h"
#include "world/actors/follow/ui_followers.h"

namespace skiff {
namespace {

/// A main camera that a shake links, ground, a dinghy on it, a hero, and a rig that follows the hero.
constexpr std::string_view kScene = R"({"name": "Scene", "children": [
    {"name": "Eye", "Transform": {"position": [0, 3, -8]}, "Camera": {"tag": "MainCamera", "depth": -1}},
    {"name": "Shaker", "CameraShake": {"cameras": ["/Eye"], "numberOfShakes": 255, "speed": 1,
     "shakeAmount": [1, 1, 1], "rotationAmount": [2, 2, 2], "distance": 1, "decay": 1}},
    {"name": "Ground", "layer": "Walkable", "Transform": {"position": [0, -1, 0]},
     "RBoxCollider": {"size": [200, 2, 200]}},
    {"name": "Dinghy", "MoveableObject": {}},
    {"name": "Hero", "Transform": {"position": [0, 0, 12]}},
    {"name": "Rig", "CameraFollow": {"minDistance": 3, "maxDistance": 20, "minPitchAngle": 10, "maxPitchAngle": 80,
     "originAngle": [30, 0], "rotationSmoothing": 5, "zoomSmoothing": 5, "fieldOfView": 60},
     "children": [{"name": "RigEye", "Camera": {"depth": -2}}]}]})";

TEST(WarmFrames, OfFollowingShakingMovingAndNameTagsAllocateNothing) {
    WebGLBridge::GameLayers = {
        0, GameLayers::GetClickable(), GameLayers::GetWalkable(), GameLayers::GetWaterSurface(), -1, -1, -1};
    test::Ui ui;
    ui.Define("scene", kScene);
    ui.Show(R"({"RectTransform": {"stretch": true}, "children": [{"name": "Tag", "RectTransform":
        {"sizeDelta": [40, 10]}, "Canvas": {}, "UIFollowTarget": {"canvas": "."}, "UIFollowDistance":
        {"minDistance": 5, "maxDistance": 40, "fadeTime": 0.3}, "Image": {"color": "#ff0000"}}]})");
    RGUINode* scene = ui.Instantiate("scene");
    host::Transform* hero = scene->FindChildNodeByPath("Hero")->transform;
    auto* follow = scene->FindChildNodeByPath("Rig")->GetCom<RGUICameraFollow>();
    auto* dinghy = scene->FindChildNodeByPath("Dinghy")->GetCom<RGUIMoveableObject>();
    auto* tag = ui.Get<RGUIUIFollowTarget>("Tag");
    tag->SetTarget(hero);
    ui.Get<RGUIUIFollowDistance>("Tag")->SetTargetTransform(hero);
    follow->SetTarget(hero);
    dinghy->MoveTo({150, 0, 150}, 0.5f);
    RGUICameraShake::Shake();

    float z = 12;
    const auto walk = [&] {
        // The hero walks away and back, so that the tag moves, resizes and fades, and the rig follows.
        z += 0.2f;
        if (z > 35) z = 6;
        hero->SetPosition({std::sin(z), 0, z});
        follow->Swipe(1, 0);
    };
    for (int warm = 0; warm < 30; ++warm) {
        walk();
        test::StepFrames(1);
    }
    const Vector3 tagAt = tag->GetTransform()->GetPosition(), dinghyAt = dinghy->GetTransform()->GetPosition(),
                  rigAt = follow->GetTransform()->GetPosition();
    const host::Camera* eye = scene->FindChildNodeByPath("Eye")->GetGameObject()->GetComponent<host::Camera>();
    const Matrix4x4 view = eye->GetWorldToCameraMatrix();

    // Each frame's steps of theirs, counted apart from the frame itself: the graphics driver takes memory as it
    // draws, which is not theirs.
    int64_t allocations = 0;
    for (int frame = 0; frame < 60; ++frame) {
        test::StepFrames(1);
        allocations += test::CountAllocations([&] {
            walk();
            RGUIRunners::Update();
            Routines::Resume(false);
            RGUIRunners::LateUpdate();
            RGUIRunners::OnPreWillRenderCanvases();
        });
    }
    EXPECT_EQ(allocations, 0);
    // All of them were at work meanwhile.
    EXPECT_TRUE(dinghy->IsMoving());
    EXPECT_NE(dinghy->GetTransform()->GetPosition(), dinghyAt);
    EXPECT_NE(tag->GetTransform()->GetPosition(), tagAt);
    EXPECT_NE(follow->GetTransform()->GetPosition(), rigAt);
    EXPECT_NE(eye->GetWorldToCameraMatrix(), view) << "the shake goes on";
    WebGLBridge::GameLayers = {};
}

}  // namespace
}  // namespace skiff
