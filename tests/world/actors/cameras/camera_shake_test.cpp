/*
 * Steps camera shakes frame by frame and compares the camera's view matrix with the one it had
 * before. Shakes are started and cancelled through static functions, which act on the current
 * instance, while the tests read counts, states and events from the component itself. A shake
 * changes the view and leaves the transform alone, so a view equal to the first one means that the
 * camera has been given back. The tests cover a shake's timing, its mixing with others, its
 * fading, and what happens when the shake or its camera goes away.
 */
#include "world/actors/cameras/camera_shake.h"

#include <gmock/gmock.h>

#include "host/loop/loop.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node_objects.h"
#include "render/components/camera.h"
#include "support/frames.h"
#include "support/game/object_world.h"
#include "support/log_capture.h"

namespace skiff {
namespace {

/// The largest difference between two matrices' entries.
float Apart(const Matrix4x4& a, const Matrix4x4& b) {
    // Zero for equal matrices. A camera shifted by 0.1 along one of its axes gives 0.1, so for
    // plain shifts the result can be read as a distance.
    float most = 0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) most = std::max(most, std::abs(a(row, column) - b(row, column)));
    }
    return most;
}

/// A camera on a node of its own and a shake beside it that links it.
class Shakes : public testing::Test {
protected:
    Shakes() {
        // The shake sits on another node than the camera, so tests can switch off or destroy
        // either one and keep the other. The camera is moved and turned, which keeps its own view
        // from being the identity.
        RGUINode* rig = world.Build(R"({"name": "Rig", "children": [
            {"name": "Eye", "Transform": {"position": [0, 2, -10], "eulerAngles": [10, 20, 0]}, "Camera": {}},
            {"name": "Shaker", "CameraShake": {"cameras": ["/Eye"], "numberOfShakes": 3, "speed": 100,
             "shakeAmount": [1, 1, 1], "rotationAmount": [2, 2, 2], "distance": 1, "decay": 0.5,
             "multiplyByTimeScale": false}}]})",
                                    world.GetLayer("SceneObjLayer"));
        rigNode = rig;
        camera = rig->FindChildNodeByPath("Eye")->GetCom<RGUICamera>()->GetCamera();
        shaker = rig->FindChildNodeByPath("Shaker")->GetCom<RGUICameraShake>();
        // Taken before any shake starts. It stands for the camera's own view as long as the
        // camera's transform stays put, so a test that moves the camera needs another measure.
        normal = camera->GetWorldToCameraMatrix();
    }

    bool IsOwnView() const { return Apart(camera->GetWorldToCameraMatrix(), normal) < 1e-6f; }
    // A copy of the component's settings with another count and speed. The amounts and the decay
    // of 0.5 stay as the fixture set them, and the component itself is not changed.
    RGUICameraShake::Settings Settings(int count, float speed = 100) const {
        RGUICameraShake::Settings settings = shaker->GetSettings();
        settings.numberOfShakes = count;
        settings.speed = speed;
        return settings;
    }

    test::ObjectWorld world;
    Handle<RGUINode> rigNode;
    host::Camera* camera = nullptr;
    RGUICameraShake* shaker = nullptr;
    Matrix4x4 normal;
};

TEST(ShakeTiming, DurationsAreRoundedToWholeMillisecondsAndSpeedsFollowThem) {
    struct Case {
        int count;
        float speed, duration, routineSpeed;
    };
    // A period shorter than two frames is raised to that, and a shake lasts a tenth of a second at least.
    for (const Case& c : {Case{3, 100, 0.188f, 100.26f}, Case{2, 1000, 0.1f, 125.66f}, Case{1, 1, 6.283f, 1}}) {
        EXPECT_NEAR(RGUICameraShake::RoundedDuration(c.count, c.speed), c.duration, 1e-4f)
            << c.count << " at " << c.speed;
        EXPECT_NEAR(RGUICameraShake::RoutineSpeed(c.count, c.speed), c.routineSpeed, 0.01f)
            << c.count << " at " << c.speed;
    }
    // No speed at all runs at the least speed, and lasts; no shakes end at once.
    EXPECT_EQ(RGUICameraShake::RoutineSpeed(2, 0), 0.1f);
    EXPECT_EQ(RGUICameraShake::RoutineSpeed(0, 100), 0.1f);
}

TEST_F(Shakes, TheViewShakesWhileTheTransformStaysAndComesBackWhenItEnds) {
    // The static calls work on this instance, so the test means something only if it is the
    // fixture's own shaker.
    ASSERT_EQ(RGUICameraShake::GetInstance(), shaker);
    const Vector3 position = camera->GetTransform()->GetPosition();
    int ended = 0;
    // With a callback alone, the shake takes the component's own settings: three periods at speed
    // 100.
    RGUICameraShake::Shake([&] { ++ended; });
    EXPECT_TRUE(shaker->IsShaking());
    float most = 0;
    int frames = 0;
    // The limit of 100 frames lets a shake that never ends fail the test instead of hanging it.
    while (ended == 0 && frames < 100) {
        // Measured before the step, because Shake already makes the first step itself.
        most = std::max(most, Apart(camera->GetWorldToCameraMatrix(), normal));
        test::StepFrames(1);
        ++frames;
    }
    EXPECT_GT(most, 0.1f);
    EXPECT_EQ(camera->GetTransform()->GetPosition(), position);
    EXPECT_TRUE(IsOwnView());
    EXPECT_FALSE(shaker->IsShaking());
    EXPECT_EQ(ended, 1);
    // Three periods of 63 ms end at frames 4, 8 and 12, and the routine finishes at the next.
    EXPECT_EQ(frames, 13);
}

TEST_F(Shakes, ItTellsWhenShakingStartsEachShakenViewAndWhenTheLastShakeEnds) {
    std::vector<std::string> heard;
    shaker->cameraShakeStarted.Add([&] { heard.push_back("started"); });
    shaker->allCameraShakesCompleted.Add([&] { heard.push_back("completed"); });
    int views = 0;
    // The key is kept because this listener has to be removed before the fade below, which reports
    // another camera.
    const ListenerKey key = shaker->cameraShake.Add([&](host::Camera* shaken, Vector3 offset, Quaternion rotation) {
        EXPECT_EQ(shaken, camera);
        // The view is the world brought into the camera's space, then moved by the shake, with z
        // turned round because a view matrix looks along -z. The shake stands on the left, so it
        // acts along the camera's own axes.
        EXPECT_LT(Apart(camera->GetWorldToCameraMatrix(),
                        Matrix4x4::TRS(offset, rotation, {1, 1, -1}) * camera->GetTransform()->GetWorldToLocalMatrix()),
                  1e-6f)
            << "the view that the camera was given";
        ++views;
    });
    // This one has one period and the next has two, so this one ends first. Its callback must
    // therefore come before the completed event, which waits for both.
    RGUICameraShake::Shake(Settings(1), [&] { heard.push_back("callback"); });
    RGUICameraShake::Shake(Settings(2));
    EXPECT_THAT(heard, testing::ElementsAre("started")) << "once for both";
    EXPECT_EQ(views, 2) << "each first step shakes the view";
    ASSERT_TRUE(test::StepUntil([&] { return !shaker->IsShaking(); }));
    EXPECT_THAT(heard, testing::ElementsAre("started", "callback", "completed"));
    EXPECT_GE(views, 10) << "every shaken frame of both";

    RGUICameraShake::Shake(Settings(50));
    test::StepFrames(2);
    shaker->cameraShake.Remove(key);
    // From here on the count holds the steps of the fade alone, as the first listener is gone.
    views = 0;
    shaker->cameraShake.Add([&](host::Camera* shaken, Vector3, Quaternion) {
        EXPECT_EQ(shaken, nullptr) << "the shake's own node has no camera";
        ++views;
    });
    // A timed cancel reports its steps through the same event, but for the camera on the shake's
    // own node, and that node has none.
    RGUICameraShake::CancelShake(0.1f);
    ASSERT_TRUE(test::StepUntil([&] { return !shaker->IsCancelling(); }));
    EXPECT_GT(views, 0) << "the fade tells its views too";
}

TEST_F(Shakes, TwoShakesMixAndTheCameraIsResetOnlyWhenTheSecondEnds) {
    std::vector<std::string> ends;
    RGUICameraShake::Shake(Settings(1), [&] { ends.push_back("short"); });
    // One frame apart, the two shakes are at different points of their swing while they mix.
    test::StepFrames(1);
    RGUICameraShake::Shake(Settings(4), [&] { ends.push_back("long"); });
    EXPECT_EQ(shaker->GetShakeCount(camera), 2);
    // The short shake lasts 0.1 s and the long one four periods, about 0.25 s, so the long one is
    // still running here.
    ASSERT_TRUE(test::StepUntil([&] { return ends.size() == 1; }));
    EXPECT_THAT(ends, testing::ElementsAre("short"));
    EXPECT_EQ(shaker->GetShakeCount(camera), 1);
    // After this step the view comes from the long shake alone, which shows that the end of the
    // short one did not stop it.
    test::StepFrames(1);
    EXPECT_FALSE(IsOwnView());
    ASSERT_TRUE(test::StepUntil([&] { return ends.size() == 2; }));
    EXPECT_TRUE(IsOwnView());
}

// A shake's state leaves the camera before its callback runs, so a shake started there mixes only with the living.
TEST_F(Shakes, AShakeStartedFromAnEndingCallbackMixesOnlyWithTheShakesStillRunning) {
    // A shake with no amplitude counts as running but does not move the view. Its eight periods,
    // about half a second, outlast the single one below.
    RGUICameraShake::Settings still = Settings(8);
    still.shakeAmount = still.rotationAmount = Vector3::Zero();
    RGUICameraShake::Shake(still);
    test::StepFrames(1);
    bool ended = false;
    RGUICameraShake::Shake(Settings(1), [&] {
        ended = true;
        RGUICameraShake::Shake(still);
    });
    test::StepFrames(1);
    // Whatever moves the view here comes from the second shake, since the first has no amplitude.
    EXPECT_FALSE(IsOwnView());
    ASSERT_TRUE(test::StepUntil([&] { return ended; }));
    // The still shake from the beginning and the one started in the callback. The one that ended
    // is no longer counted.
    EXPECT_EQ(shaker->GetShakeCount(camera), 2);
    // Both living shakes add nothing, so any offset left here would have come from the state of
    // the ended one.
    EXPECT_TRUE(IsOwnView());
}

// A rig that follows with the camera moves it in the late pass, after the shake has stepped.
TEST_F(Shakes, ACameraMovedAfterItsShakeSteppedIsShakenWhereItIsDrawnFrom) {
    host::Transform* eye = camera->GetTransform();
    Event<>& moving = host::Loop::On(host::FramePhase::Animate);
    // Moves the camera by 5 units in each frame, far more than the shake does, so a view built
    // from the place of the frame before would stand out.
    moving.Add(this, [eye] { eye->SetPosition(eye->GetPosition() + Vector3(5, 0, 0)); });
    // What the shake adds in front of the camera's own view; it never reaches the five units of a frame's move.
    const auto added = [&] {
        // The camera's own view undoes its transform, so the product leaves the shake, and its
        // position is the shake's offset. It is zero without a shake, wherever the camera stands,
        // which IsOwnView could not tell here.
        return Magnitude((camera->GetWorldToCameraMatrix() * eye->GetLocalToWorldMatrix()).GetPosition());
    };
    RGUICameraShake::Shake(Settings(3));
    for (int frame = 0; frame < 5; ++frame) {
        test::StepFrames(1);
        EXPECT_TRUE(shaker->IsShaking());
        EXPECT_LT(added(), 2.5f) << "frame " << frame;
    }
    RGUICameraShake::CancelShake(1);
    test::StepFrames(2);
    EXPECT_TRUE(shaker->IsCancelling());
    EXPECT_LT(added(), 2.5f) << "a timed cancel fades the shake of the camera where it is";
    // The listener holds the camera's transform, which belongs to this test's world, so it must be
    // gone before that world is.
    moving.RemoveAll(this);
}

TEST_F(Shakes, NoOrNegativeOscillationsEndAtOnce) {
    for (const int count : {0, -2}) {
        int ended = 0;
        // The callback has to run inside this call, as no frame is stepped before the check.
        RGUICameraShake::Shake(Settings(count), [&] { ++ended; });
        EXPECT_EQ(ended, 1) << count;
        EXPECT_EQ(shaker->GetShakeCount(camera), 0) << count;
        EXPECT_TRUE(IsOwnView()) << count;
    }
}

TEST_F(Shakes, DecayHalvesTheAmplitudeEachOscillation) {
    RGUICameraShake::Settings settings = Settings(3);
    // Without rotation the view differs by the offset alone, so the peaks can be compared as
    // lengths.
    settings.rotationAmount = {};
    RGUICameraShake::Shake(settings);
    // The largest offset of each period: every period is four frames.
    std::vector<float> peaks;
    for (int period = 0; period < 3; ++period) {
        float most = 0;
        for (int frame = 0; frame < 4; ++frame) {
            test::StepFrames(1);
            most = std::max(most, Apart(camera->GetWorldToCameraMatrix(), normal));
        }
        peaks.push_back(most);
    }
    ASSERT_EQ(peaks.size(), 3u);
    // Each peak over the one before gives the decay of 0.5: peaks of 0.8, 0.4 and 0.2 would pass.
    // The margin allows for frames that miss the exact top of a swing.
    EXPECT_NEAR(peaks[1] / peaks[0], 0.5f, 0.1f);
    EXPECT_NEAR(peaks[2] / peaks[1], 0.5f, 0.1f);
}

TEST_F(Shakes, ATimedCancelFadesToTheOwnViewWithoutSwingingAway) {
    // Fifty periods last about 3.1 s, so the cancel ends this shake and not its own count.
    RGUICameraShake::Shake(Settings(50));
    test::StepFrames(3);
    float last = Apart(camera->GetWorldToCameraMatrix(), normal);
    // The fade needs something to fade. From a view already at rest, the comparisons below would
    // show nothing.
    ASSERT_GT(last, 0.01f);
    RGUICameraShake::CancelShake(0.5f);
    EXPECT_TRUE(shaker->IsCancelling());
    // A second cancel while it fades does nothing.
    RGUICameraShake::CancelShake();
    EXPECT_TRUE(shaker->IsCancelling());
    for (int frame = 0; frame < 40 && shaker->IsCancelling(); ++frame) {
        const float now = Apart(camera->GetWorldToCameraMatrix(), normal);
        // The distance may shrink or stay but not grow, apart from rounding. A shake that went on
        // swinging under the fade would break this.
        EXPECT_LE(now, last + 1e-4f) << "frame " << frame;
        last = now;
        test::StepFrames(1);
    }
    EXPECT_FALSE(shaker->IsCancelling());
    EXPECT_FALSE(shaker->IsShaking());
    EXPECT_TRUE(IsOwnView());
}

TEST_F(Shakes, AShakeStartedWhileATimedCancelFadesWaitsAFrameAndShakesOnAfterTheFade) {
    RGUICameraShake::Shake(Settings(50));
    test::StepFrames(3);
    RGUICameraShake::CancelShake(0.1f);
    int ended = 0;
    // Three periods at speed 10 last about 1.9 s, well past the fade of 0.1 s, so this shake is
    // still running when the fade is over.
    RGUICameraShake::Shake(Settings(3, 10), [&] { ++ended; });
    EXPECT_EQ(shaker->GetShakeCount(camera), 0) << "it waits a frame while the fade goes on";
    for (int frame = 0; frame < 40 && shaker->IsCancelling(); ++frame) test::StepFrames(1);
    ASSERT_FALSE(shaker->IsCancelling());
    EXPECT_EQ(shaker->GetShakeCount(camera), 1);
    // The fade gives the view back once; from the next frame on the new shake shows again.
    test::StepFrames(2);
    EXPECT_FALSE(IsOwnView());
    for (int frame = 0; frame < 1000 && ended == 0; ++frame) test::StepFrames(1);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(IsOwnView());
}

TEST_F(Shakes, CancelShakeStopsAtOnceAndNoCallbackRuns) {
    int ended = 0;
    RGUICameraShake::Shake(Settings(50), [&] { ++ended; });
    test::StepFrames(2);
    RGUICameraShake::CancelShake(0);
    // A frame is stepped to show that the cancelled shake does not write to the view again.
    test::StepFrames(1);
    EXPECT_TRUE(IsOwnView());
    // Cancelling with nothing running changes nothing.
    RGUICameraShake::CancelShake();
    EXPECT_TRUE(IsOwnView());
    // A cancelled shake does not count as ended, so code that waits for the callback is not told
    // of a cancel.
    EXPECT_EQ(ended, 0);
}

TEST_F(Shakes, DisablingOrDestroyingTheShakeGivesTheCameraItsViewBack) {
    RGUICameraShake::Shake(Settings(50));
    test::StepFrames(2);
    ASSERT_FALSE(IsOwnView());
    shaker->GetGameObject()->SetActive(false);
    // The view is back as soon as the node is switched off, without a frame in between.
    EXPECT_TRUE(IsOwnView());
    EXPECT_FALSE(shaker->IsShaking());

    // Switched on again, the component takes new shakes; the cancelled one does not go on by
    // itself.
    shaker->GetGameObject()->SetActive(true);
    RGUICameraShake::Shake(Settings(50));
    test::StepFrames(2);
    ASSERT_FALSE(IsOwnView());
    RGUIGameObjects::Destroy(shaker->GetGameObject());
    // Destroying is given two frames to take effect, unlike switching off, which is checked at
    // once.
    test::StepFrames(2);
    EXPECT_TRUE(IsOwnView());
    // With no shake left, shaking does nothing.
    EXPECT_EQ(RGUICameraShake::GetInstance(), nullptr);
    RGUICameraShake::Shake();
    RGUICameraShake::CancelShake(1);
    test::StepFrames(2);
    EXPECT_TRUE(IsOwnView());
}

TEST_F(Shakes, ACameraDestroyedMidShakeIsLeftAlone) {
    int ended = 0;
    RGUICameraShake::Shake(Settings(50), [&] { ++ended; });
    test::StepFrames(2);
    RGUIGameObjects::Destroy(camera->GetGameObject());
    world.Drain();
    // Losing the camera ends the shake as if it had run out: the callback runs once, where a
    // cancel would leave it out.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(shaker->GetShakeCount(camera), 0);
}

// Only a camera that is gone ends its shake early: one put away goes on shaking and shows it when it is back.
TEST_F(Shakes, ACameraPutAwayMidShakeGoesOnShaking) {
    int ended = 0;
    RGUICameraShake::Shake(Settings(50), [&] { ++ended; });
    test::StepFrames(2);
    camera->GetGameObject()->SetActive(false);
    test::StepFrames(3);
    EXPECT_EQ(ended, 0);
    // The shake still counts its camera while that one is switched off, and the callback has not
    // run.
    EXPECT_EQ(shaker->GetShakeCount(camera), 1);
    EXPECT_TRUE(shaker->IsShaking());
    camera->GetGameObject()->SetActive(true);
    test::StepFrames(1);
    EXPECT_FALSE(IsOwnView());
    // The callback comes once, when the remaining periods are over, and the view is given back as
    // after any other shake.
    ASSERT_TRUE(test::StepUntil([&] { return ended == 1; }));
    EXPECT_TRUE(IsOwnView());
    EXPECT_FALSE(shaker->IsShaking());
}

TEST(ShakeCameras, WithoutLinksTheNodesOwnCameraOrElseTheMainOneShakes) {
    test::ObjectWorld world;
    // Made before the node is built, because the message is logged while the component starts.
    test::LogCapture log;
    RGUINode* alone = world.Build(R"({"CameraShake": {}})", world.GetLayer("SceneObjLayer"));
    // This node has no camera, and none has been built in the world yet, so there is nothing to
    // fall back on.
    EXPECT_EQ(alone->GetCom<RGUICameraShake>()->GetCameraCount(), 0);
    EXPECT_TRUE(log.Has("Camera Shake: No cameras assigned in the inspector!"));
    RGUINode* own = world.Build(R"({"Camera": {}, "CameraShake": {}})", world.GetLayer("SceneObjLayer"));
    EXPECT_EQ(own->GetCom<RGUICameraShake>()->GetCameraCount(), 1);
    // The shake built last has become the instance that the static calls use, although the first
    // one still exists.
    EXPECT_EQ(RGUICameraShake::GetInstance(), own->GetCom<RGUICameraShake>());
}

}  // namespace
}  // namespace skiff
