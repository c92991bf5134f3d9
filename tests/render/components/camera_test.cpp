// The camera component: the host camera that it sets up from its record, or to the defaults without one, and what it
// takes out of the camera registry when it goes.

#include <gtest/gtest.h>

#include "host/render/camera.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/components/camera.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/render_textures.h"
#include "support/game/object_world.h"

namespace skiff {
namespace {

// Builds nodes in a test world and compares the host camera behind each RGUICamera with the values
// it should hold. The setup tests take two ways in: a node built from a record with a Camera
// entry, and a component added to a bare node whose host camera was already altered by Odd. The
// teardown tests give a camera a texture, once through the Cameras registry and once on the host
// camera itself, then destroy the node, step two frames and expect the link to be gone.
class CameraComponent : public testing::Test {
protected:
    RGUINode* Layer() const { return world.GetLayer("SceneObjLayer"); }

    /// A host camera set up as no record would leave it.
    static host::Camera& Odd(host::Camera& camera) {
        // Each value here differs from the default that the bare-node test expects, for example
        // field of view 20 against 60 and depth 7 against 0, so a setting that the component fails
        // to reset shows up. A newly checked default needs a differing value here too.
        camera.SetEnabled(false);
        camera.SetTag("MainCamera");
        camera.SetClearFlags(host::CameraClearFlags::Nothing);
        camera.SetBackgroundColor({1, 1, 1, 1});
        camera.SetCullingMask(4);
        camera.SetFieldOfView(20);
        camera.SetNearClipPlane(2);
        camera.SetFarClipPlane(50);
        camera.SetDepth(7);
        return camera;
    }

    test::ObjectWorld world;
};

TEST_F(CameraComponent, ARecordSetsTheHostCameraAndADisabledOneLeavesItOff) {
    RGUINode* node = world.Build(R"({"name": "Eye", "Camera": {"tag": "MainCamera", "clearFlags": "SolidColor",
        "backgroundColor": [0.5, 0.25, 0, 1], "cullingMask": 6, "fieldOfView": 40, "nearClipPlane": 0.5,
        "farClipPlane": 300, "depth": 2}})",
                                 Layer());
    const host::Camera* camera = node->GetCom<RGUICamera>()->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetEnabled());
    EXPECT_EQ(camera->GetGameObject()->GetTag(), "MainCamera");
    EXPECT_EQ(camera->GetClearFlags(), host::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->GetBackgroundColor(), Color(0.5f, 0.25f, 0, 1));
    EXPECT_EQ(camera->GetCullingMask(), 6);
    EXPECT_EQ(camera->GetFieldOfView(), 40);
    EXPECT_EQ(camera->GetNearClipPlane(), 0.5f);
    EXPECT_EQ(camera->GetFarClipPlane(), 300);
    EXPECT_EQ(camera->GetDepth(), 2);

    // Turning the camera off must not keep the host camera from being made: it is read through the
    // component and only its enabled state is false.
    RGUINode* off = world.Build(R"({"name": "Off", "Camera": {"enabled": false}})", Layer());
    EXPECT_FALSE(off->GetCom<RGUICamera>()->GetCamera()->GetEnabled());
}

TEST_F(CameraComponent, WithoutARecordTheHostCameraGetsTheDefaultsUnlessHostComponentsAreKept) {
    for (const bool isKept : {false, true}) {
        RGUINode* node = world.Build(R"({"name": "Bare"})", Layer());
        // The host camera has to be on the game object before the component is added, or there
        // would be nothing altered to reset or keep.
        Odd(*node->GetGameObject()->GetOrAddComponent<host::Camera>());
        // The flag is static and would outlast this test. It is put back before the assertion
        // below, because a failed ASSERT_NE returns from the test at once.
        RGUINodeTree::donotResetOrvelComponent = isKept;
        const host::Camera* camera = node->GetOrAddCom<RGUICamera>()->GetCamera();
        RGUINodeTree::donotResetOrvelComponent = false;
        ASSERT_NE(camera, nullptr);
        if (isKept) {
            EXPECT_FALSE(camera->GetEnabled());
            EXPECT_EQ(camera->GetGameObject()->GetTag(), "MainCamera");
            EXPECT_EQ(camera->GetFieldOfView(), 20);
            EXPECT_EQ(camera->GetDepth(), 7);
            continue;
        }
        EXPECT_TRUE(camera->GetEnabled());
        EXPECT_EQ(camera->GetGameObject()->GetTag(), "Untagged");
        EXPECT_EQ(camera->GetClearFlags(), host::CameraClearFlags::Skybox);
        EXPECT_EQ(camera->GetBackgroundColor(), Color32(49, 77, 12, 0).ToColor()) << "alpha 0 included";
        // As a mask, -1 has every bit set, so no layer is left out, whereas the 4 from Odd has a
        // single bit.
        EXPECT_EQ(camera->GetCullingMask(), -1);
        EXPECT_EQ(camera->GetFieldOfView(), 60);
        EXPECT_EQ(camera->GetNearClipPlane(), 0.3f);
        EXPECT_EQ(camera->GetFarClipPlane(), 1000);
        EXPECT_EQ(camera->GetDepth(), 0);
    }
}

TEST_F(CameraComponent, DestroyingItTakesItsOwnTargetOutOfTheRegistry) {
    RGUINode* node = world.Build(R"({"name": "Eye", "Camera": {}})", Layer());
    host::Camera* camera = node->GetCom<RGUICamera>()->GetCamera();
    Ref<RRenderTexture> target = RenderTextures::GetTemporary(64, 64, 16);
    Cameras::SetCameraRenderTarget(camera, target.Get());
    // Proves that the entry was there, so that the null answer after the destruction means a
    // removal.
    ASSERT_EQ(Cameras::TryGetCameraRenderTarget(camera), target.Get());
    RGUIGameObjects::Destroy(node->GetGameObject());
    test::StepFrames(2);
    EXPECT_EQ(Cameras::TryGetCameraRenderTarget(camera), nullptr);
    // The test holds its reference up to here, so the registry had to drop the entry while the
    // texture was still in use.
    RenderTextures::Release(target);
}

// A camera that never woke is released without being destroyed; its host object goes back to the pool, and must not
// keep drawing into a texture that a script gave it.
TEST_F(CameraComponent, ReleasingACameraThatNeverWokeTakesTheTextureItDrewInto) {
    RGUINode* node = world.Build(R"({"name": "Asleep", "active": false, "Camera": {}})", Layer());
    host::Camera* camera = node->GetCom<RGUICamera>()->GetCamera();
    Ref<RRenderTexture> target = RenderTextures::GetTemporary(64, 64, 16);
    // Set on the host camera directly, past the Cameras registry, so clearing registry entries
    // alone would not pass this test.
    camera->SetTargetTexture(target->GetHostRenderTexture());
    RGUIGameObjects::Destroy(node->GetGameObject());
    test::StepFrames(2);
    // Reading through the pointer after the node is gone relies on the host camera being pooled
    // and not freed.
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    RenderTextures::Release(target);
}

}  // namespace
}  // namespace skiff
