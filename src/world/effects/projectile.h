#pragma once

#include <functional>

#include "host/math/curve.h"
#include "object/data/data_pool.h"
#include "world/effects/effect_target.h"

namespace skiff {

struct ProjectileSingleItem {
    static constexpr std::string_view kPoolName = "RGUIProjectileSingleComDataPool";
    /// The reader steps to each record's end before it checks the section's, so the last record may hold bytes past
    /// its fields.
    static constexpr bool kIsEndAtNextRecord = true;
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("speed", speed, kDefaultSpeed);
        f.Float("acceleration", acceleration, kDefaultAcceleration);
        f.Float("moveXMultiplier", moveXMultiplier);
        f.Float("moveYMultiplier", moveYMultiplier);
        f.Bool("hitEffectWithRotation", hitEffectWithRotation, true);
        f.CurveId("moveXCurve", moveXCurve, fields::Width::Int);
        f.CurveId("moveYCurve", moveYCurve, fields::Width::Int);
        f.StringId("bundleName", bundleNameID);
        f.StringId("assetName", assetNameID);
        f.Float("delayTriggerTime", delayTriggerTime);
    }

    static constexpr float kDefaultSpeed = 5;
    static constexpr float kDefaultAcceleration = 10;

    float speed = kDefaultSpeed;
    float acceleration = kDefaultAcceleration;
    /// Over the flight, from 0 at the start to 1 at the target: sideways and upward offsets from the straight path.
    AnimationCurve moveXCurve = AnimationCurve::Linear(0, 1, 1, 1);
    float moveXMultiplier = 0;
    AnimationCurve moveYCurve = AnimationCurve::Linear(0, 1, 1, 1);
    float moveYMultiplier = 0;
    /// Only kept.
    bool hitEffectWithRotation = true;
    int bundleNameID = -1;
    int assetNameID = -1;
    /// Seconds from the arrival to the callbacks.
    float delayTriggerTime = 0;
};
using RGUIProjectileSingleComDataPool = ComDataPool<ProjectileSingleItem>;

/// What scripts fly: a node sent to a target or a point, which reports its hit and its end.
class RGUIProjectile : public RGUICom {
public:
    /// Without `target` the flight ends at `fixPos`. Without either callback it does not fly.
    virtual void Play(host::Transform* target, std::function<void()> hited, std::function<void()> complete,
                      Vector3 fixPos) = 0;
};

/// Flies its node from where it stands to the target with a start speed and an acceleration, the offset curves riding
/// on the straight path, and then calls `hited` and `complete`, in that order, at once or after `delayTriggerTime`.
/// A target destroyed on the way is flown on to where it was last.
class RGUIProjectileSingle : public RGUIProjectile {
public:
    static constexpr ComType kComType = ComType::ProjectileSingle;

    void Release() override;
    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;

    void Play(host::Transform* target, std::function<void()> hited, std::function<void()> complete,
              Vector3 fixPos) override;

    const std::string& GetBundleName() const { return bundleName; }
    void SetBundleName(std::string_view value) { bundleName = value; }
    const std::string& GetAssetName() const { return assetName; }
    void SetAssetName(std::string_view value) { assetName = value; }
    bool IsEnd() const { return isEnd; }

private:
    void Fly(float deltaTime);
    void Finish();

    ProjectileSingleItem settings;
    std::string bundleName;
    std::string assetName;
    RGUIEffectTarget target;
    std::function<void()> hited;
    std::function<void()> complete;
    Vector3 startPosition;
    /// On the straight path, without the offsets, which therefore never add up.
    Vector3 normalPosition;
    float currentSpeed = 0;
    Vector3 targetPosition;
    bool isEnd = false;
    float checkDealyTime = 0;
};

/// The kind that scripts name only as a projectile: the same flight, made without a record.
class RGUIProjectileUnread final : public RGUIProjectileSingle {
public:
    static constexpr ComType kComType = ComType::Projectile;
};

}  // namespace skiff
