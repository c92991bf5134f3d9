#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "host/base/event.h"
#include "host/loop/routine.h"
#include "host/math/quaternion.h"
#include "object/data/data_pool.h"
#include "world/actors/cameras/held.h"

namespace skiff {

namespace host {
class Camera;
}

/// The settings of one shake: the record's, or those that Lua gives.
struct CameraShakeSettings {
    int numberOfShakes = 0;
    /// Amplitudes per axis: of the offset, and of the turn in degrees.
    Vector3 shakeAmount;
    Vector3 rotationAmount;
    /// Scales the offset; 0 leaves the offset out of the end test.
    float distance = 0;
    /// Radians per second.
    float speed = 0;
    /// The share of the amplitude lost after each oscillation, at most 1; negative keeps it.
    float decay = 0;
    /// Kept for the screen-space channel, which nothing reads.
    float guiShakeModifier = 0;
    bool multiplyByTimeScale = false;
};

struct CameraShakeItem {
    static constexpr std::string_view kPoolName = "RGUICameraShakeComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Links("cameras", cameraLinkIds, fields::Width::Byte);
        f.Byte("numberOfShakes", settings.numberOfShakes, 2);
        f.Float3Id("shakeAmount", settings.shakeAmount, {1, 1, 1}, fields::Width::Int);
        f.Float3Id("rotationAmount", settings.rotationAmount, {1, 1, 1}, fields::Width::Int);
        f.Float("distance", settings.distance, 0.1f);
        f.Float("speed", settings.speed, 50);
        f.Float("decay", settings.decay, 0.2f);
        f.Float("guiShakeModifier", settings.guiShakeModifier, 1);
        f.Bool("multiplyByTimeScale", settings.multiplyByTimeScale, true);
    }

    std::vector<int16_t> cameraLinkIds;
    CameraShakeSettings settings;
};
using RGUICameraShakeComDataPool = ComDataPool<CameraShakeItem>;

/// Shakes cameras for a number of decaying oscillations without moving them: each shaken frame overrides a camera's
/// view matrix with its own premultiplied by an offset and a turn, and the end gives the view back to the camera.
/// Shakes on one camera mix as the mean of their states. Lua reaches the last one to awake through the statics.
///
/// The view is made from the camera's pose when a shake steps, and made again from its pose once the late pass has
/// moved it, so that a camera that a rig follows with is shaken where it is drawn from.
///
/// A camera destroyed mid-shake is left alone from then on; one put away goes on shaking, and shows it when back.
/// Disabling or destroying the component ends whatever it runs as `CancelShake()` does, so that no camera keeps a
/// frozen view.
class RGUICameraShake final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::CameraShake;

    using Settings = CameraShakeSettings;
    using Callback = std::function<void()>;

    static RGUICameraShake* GetInstance();
    static void Shake(Callback callback = {});
    static void Shake(const Settings& settings, Callback callback = {});
    static void CancelShake();
    static void CancelShake(float time);

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnPreWillRenderCanvases() override;

    void DoShake(const Settings& settings, Callback callback);
    void DoCancelShake();
    void DoCancelShake(float time);

    /// Raised when shaking starts, when a camera's last shake ends, and with the view offset and turn given to a camera
    /// in each shaken or fading frame.
    Event<> cameraShakeStarted;
    Event<> allCameraShakesCompleted;
    Event<host::Camera*, Vector3, Quaternion> cameraShake;

    bool IsShaking() const { return shaking; }
    bool IsCancelling() const { return cancelling; }
    const Settings& GetSettings() const { return settings; }
    int GetCameraCount() const { return static_cast<int>(cameras.size()); }
    /// How many shakes run on the camera.
    int GetShakeCount(const host::Camera* camera) const;

    /// The duration that a shake of these settings lasts, in seconds, and the angular speed it runs at.
    static float RoundedDuration(int numberOfShakes, float speed);
    static float RoutineSpeed(int numberOfShakes, float speed);

    struct InspectorInfo {
        /// Null for a camera gone.
        std::vector<host::Camera*> cameras;
        Settings settings;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    struct ShakeState {
        Vector3 shakePosition;
        Quaternion shakeRotation;
    };
    /// What a shaken view adds in front of the camera's own.
    struct ViewShake {
        Vector3 offset;
        Quaternion rotation;
    };
    /// What runs on one camera. Its states lie in the order the shakes started.
    struct CameraShakes {
        /// Only for finding it again: the held camera keeps its memory.
        const host::Camera* key = nullptr;
        Held<host::Camera> camera;
        std::vector<ShakeState*> states;
        int shakeCount = 0;
        /// The last one given to the camera, while its view is overridden.
        std::optional<ViewShake> applied;
    };

    Routine ShakeRoutine(Held<host::Camera> held, Settings shake, Vector3 seed, Callback callback);
    Routine CancelRoutine(float time);
    CameraShakes& ShakesOf(host::Camera& camera);
    void ResetCamera(CameraShakes& shakes);
    void ApplyMean(CameraShakes& shakes);
    static void Apply(CameraShakes& shakes, const ViewShake& shake);
    /// Stops every routine and gives every camera its own view back.
    void EndEverything();

    std::vector<int16_t> cameraLinkIds;
    std::vector<Held<host::Camera>> cameras;
    Settings settings;
    bool shaking = false;
    bool cancelling = false;
    std::vector<CameraShakes> shakesByCamera;
    // The timed cancel's scratch: view offsets and turns, one for each camera.
    std::vector<Vector3> offsetCache;
    std::vector<Quaternion> rotationCache;
};

}  // namespace skiff
