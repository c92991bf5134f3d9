/*
 * Checks a camera's conversions between world, viewport and screen, and that they keep up with
 * whatever the camera depends on. The fixture sets up a window, a pose and a half-width rectangle
 * whose numbers the tests reuse, so a change there shifts the expected values below. One test
 * works without such numbers: it applies a chain of changes and compares the camera with a newly
 * made one after each.
 */
#include "host/render/camera.h"

#include <functional>

#include "host/loop/window.h"
#include "host/scene/game_object.h"
#include "support/math_matchers.h"

namespace skiff::host {
namespace {

using test::IsNear;

class CameraTest : public testing::Test {
protected:
    CameraTest() {
        Window::SetSize({400, 100});
        // At (0, 0, -10), looking along +x, so that its right is -z.
        camera->GetTransform()->SetPositionAndRotation({0, 0, -10}, Quaternion::Euler(0, 90, 0));
        // The view must ignore the scale of the transform: a point 8 ahead keeps a depth of 8.
        camera->GetTransform()->SetLocalScale({3, 3, 3});
        camera->SetRect({0.5f, 0, 0.5f, 1});
        camera->SetFieldOfView(90);
        camera->SetOrthographicSize(4);
    }

    Camera* camera = GameObject::Create("Camera")->AddComponent<Camera>();
};

TEST_F(CameraTest, ConvertsBetweenWorldAndScreenInBothProjections) {
    // Seen from the camera the point is 4 to the right, 2 up and 8 ahead, and the rectangle covers
    // pixels 200 to 400 at an aspect of 2. In perspective the half extents at that depth are 16 by
    // 8, so x = 200 + 200 * 0.625 = 325 and y = 62.5. In orthographic they are 8 by 4, giving 350
    // and 75.
    const Vector3 point{8, 2, -14};
    const std::pair<bool, Vector3> cases[] = {{false, {325, 62.5f, 8}}, {true, {350, 75, 8}}};
    for (const auto& [isOrthographic, screenPoint] : cases) {
        camera->SetOrthographic(isOrthographic);
        EXPECT_THAT(camera->WorldToScreenPoint(point), IsNear(screenPoint));
        EXPECT_THAT(camera->ScreenToWorldPoint(screenPoint), IsNear(point));
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        // The camera stands at x = 0 and looks along +x, so the x of the origin is its distance
        // ahead: rays start on the near plane, not at the camera.
        EXPECT_NEAR(ray.origin.x, camera->GetNearClipPlane(), 1e-3f);
        EXPECT_THAT(ray.GetPoint(Distance(ray.origin, point)), IsNear(point));
    }
}

TEST_F(CameraTest, FollowsItsTargetAndItsOverrides) {
    // The Ref made here ends with the statement, so the camera has to hold the texture itself.
    camera->SetTargetTexture(MakeRef<RenderTexture>(RenderTextureDescriptor{64, 64}).Get());
    EXPECT_EQ(camera->GetPixelRect(), Rect(32, 0, 32, 64));
    camera->GetTargetTexture()->Destroy();
    // Without its texture the camera falls back to the window, where the rectangle is 200 by 100
    // pixels.
    EXPECT_EQ(camera->GetAspect(), 2);

    // The set view looks along +z from the origin and overrules the transform, so a point 5 ahead
    // on z is in the centre. After the reset, the centre lies along +x from (0, 0, -10) again.
    camera->SetWorldToCameraMatrix(Matrix4x4::View({}, {}));
    EXPECT_THAT(camera->WorldToViewportPoint({0, 0, 5}), IsNear(Vector3(0.5f, 0.5f, 5)));
    camera->ResetWorldToCameraMatrix();
    EXPECT_THAT(camera->WorldToViewportPoint({5, 0, -10}), IsNear(Vector3(0.5f, 0.5f, 5)));
}

// A camera keeps what it projects with between calls: every change that moves what it sees must reach the next call,
// which has to agree with a camera that was set up afresh in the same place.
TEST_F(CameraTest, ProjectsAsAFreshCameraAfterEachChange) {
    GameObject* rig = GameObject::Create("Rig");
    camera->GetTransform()->SetParent(rig->GetTransform(), true);
    // The changes build on one another, so their order counts: the orthographic size, for one, has
    // an effect because the projection was switched just before.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"the parent moves",
         [&] {
             rig->GetTransform()->SetPosition({3, -1, 2});
         }},
        {"the parent turns", [&] { rig->GetTransform()->SetRotation(Quaternion::Euler(0, 30, 10)); }},
        {"the camera turns", [&] { camera->GetTransform()->SetLocalRotation(Quaternion::Euler(20, 60, 0)); }},
        {"the window is resized",
         [] {
             Window::SetSize({300, 200});
         }},
        {"the field of view", [&] { camera->SetFieldOfView(50); }},
        {"the clip planes", [&] { camera->SetNearClipPlane(1); }},
        {"the rectangle",
         [&] {
             camera->SetRect({0, 0.25f, 0.75f, 0.5f});
         }},
        {"the aspect", [&] { camera->SetAspect(3); }},
        {"orthographic", [&] { camera->SetOrthographic(true); }},
        {"the orthographic size", [&] { camera->SetOrthographicSize(7); }},
        {"a set view",
         [&] {
             camera->SetWorldToCameraMatrix(Matrix4x4::View({1, 2, 3}, Quaternion::Euler(0, 45, 0)));
         }},
        {"a set projection", [&] { camera->SetProjectionMatrix(Matrix4x4::Ortho(-2, 2, -1, 1, 0.5f, 50)); }},
        {"both reset",
         [&] {
             camera->ResetWorldToCameraMatrix();
             camera->ResetProjectionMatrix();
         }},
        {"a target texture",
         [&] {
             camera->SetTargetTexture(MakeRef<RenderTexture>(RenderTextureDescriptor{64, 32}).Get());
         }},
    };
    const Vector3 world{8, 2, -14};
    const Vector3 screen{40, 30, 6};
    Ref<RenderTexture> target;
    for (const auto& [change, make] : changes) {
        SCOPED_TRACE(change);
        // This call makes the camera work out what it keeps before the change is made. Without it
        // a stale value could go unnoticed.
        camera->WorldToScreenPoint(world);
        make();
        target = camera->GetTargetTexture();
        Camera* fresh = GameObject::Create("Fresh")->AddComponent<Camera>();
        // The pose is set separately and in world space, since the fresh camera has no parent to
        // inherit from.
        fresh->CopyFrom(*camera);
        fresh->GetTransform()->SetPositionAndRotation(camera->GetTransform()->GetPosition(),
                                                      camera->GetTransform()->GetRotation());
        EXPECT_THAT(camera->WorldToScreenPoint(world), IsNear(fresh->WorldToScreenPoint(world)));
        EXPECT_THAT(camera->ScreenToWorldPoint(screen), IsNear(fresh->ScreenToWorldPoint(screen)));
        EXPECT_THAT(camera->ScreenPointToRay(screen).direction, IsNear(fresh->ScreenPointToRay(screen).direction));
        EXPECT_THAT(camera->GetPoseForward(), IsNear(fresh->GetTransform()->GetForward()));
        EXPECT_EQ(camera->GetPixelRect(), fresh->GetPixelRect());
    }
}

TEST_F(CameraTest, AnObliqueProjectionClipsAtThePlane) {
    // The plane is given in the camera's space, which looks down -z. The first two points satisfy
    // 0.6y - 0.8z - 4 = 0, for instance 2.4 + 1.6 - 4 for (1, 4, -2), and so land on the near
    // limit of -1. At z = -6 the sum is 0.8, which is beyond the plane and inside the view.
    const Matrix4x4 projection = camera->CalculateObliqueMatrix({0, 0.6f, -0.8f, -4});
    EXPECT_NEAR(projection.MultiplyPoint({0, 0, -5}).z, -1, 1e-4f);
    EXPECT_NEAR(projection.MultiplyPoint({1, 4, -2}).z, -1, 1e-4f);
    EXPECT_GT(projection.MultiplyPoint({0, 0, -6}).z, -1);
}

}  // namespace
}  // namespace skiff::host
