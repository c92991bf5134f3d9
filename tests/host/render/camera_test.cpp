#include "host/render/camera.h"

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
        camera->GetTransform()->SetLocalScale({3, 3, 3});
        camera->SetRect({0.5f, 0, 0.5f, 1});
        camera->SetFieldOfView(90);
        camera->SetOrthographicSize(4);
    }

    Camera* camera = GameObject::Create("Camera")->AddComponent<Camera>();
};

TEST_F(CameraTest, ConvertsBetweenWorldAndScreenInBothProjections) {
    const Vector3 point{8, 2, -14};
    const std::pair<bool, Vector3> cases[] = {{false, {325, 62.5f, 8}}, {true, {350, 75, 8}}};
    for (const auto& [isOrthographic, screenPoint] : cases) {
        camera->SetOrthographic(isOrthographic);
        EXPECT_THAT(camera->WorldToScreenPoint(point), IsNear(screenPoint));
        EXPECT_THAT(camera->ScreenToWorldPoint(screenPoint), IsNear(point));
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        EXPECT_NEAR(ray.origin.x, camera->GetNearClipPlane(), 1e-3f);
        EXPECT_THAT(ray.GetPoint(Distance(ray.origin, point)), IsNear(point));
    }
}

TEST_F(CameraTest, FollowsItsTargetAndItsOverrides) {
    camera->SetTargetTexture(MakeRef<RenderTexture>(RenderTextureDescriptor{64, 64}).Get());
    EXPECT_EQ(camera->GetPixelRect(), Rect(32, 0, 32, 64));
    camera->GetTargetTexture()->Destroy();
    EXPECT_EQ(camera->GetAspect(), 2);

    camera->SetWorldToCameraMatrix(Matrix4x4::View({}, {}));
    EXPECT_THAT(camera->WorldToViewportPoint({0, 0, 5}), IsNear(Vector3(0.5f, 0.5f, 5)));
    camera->ResetWorldToCameraMatrix();
    EXPECT_THAT(camera->WorldToViewportPoint({5, 0, -10}), IsNear(Vector3(0.5f, 0.5f, 5)));
}

TEST_F(CameraTest, AnObliqueProjectionClipsAtThePlane) {
    const Matrix4x4 projection = camera->CalculateObliqueMatrix({0, 0.6f, -0.8f, -4});
    EXPECT_NEAR(projection.MultiplyPoint({0, 0, -5}).z, -1, 1e-4f);
    EXPECT_NEAR(projection.MultiplyPoint({1, 4, -2}).z, -1, 1e-4f);
    EXPECT_GT(projection.MultiplyPoint({0, 0, -6}).z, -1);
}

}  // namespace
}  // namespace skiff::host
