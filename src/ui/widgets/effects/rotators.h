#pragma once

#include "object/data/data_pool.h"

namespace skiff {

/// Spins its node about its own axes, in scaled time.
class RGUISpinner : public RGUICom {
public:
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;

private:
    virtual Vector3 GetDegreesPerSecond() const = 0;
    /// On the turn of a frame, after the frame time.
    virtual float GetSpeedFactor() const { return 1; }
};

class RGUISelfRotate final : public RGUISpinner {
public:
    static constexpr ComType kComType = ComType::SelfRotate;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUISelfRotateComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Floats("speed", speed);
        }

        Vector3 speed;
    };

    void ReadInPool(int index) override;
    void Release() override { settings = {}; }

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    Vector3 GetDegreesPerSecond() const override { return settings.speed; }

    Item settings;
};
using RGUISelfRotateComDataPool = ComDataPool<RGUISelfRotate::Item>;

/// With a factor on its speeds, and it turns even without a record.
class RGUIRotateThis final : public RGUISpinner {
public:
    static constexpr ComType kComType = ComType::RotateThis;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIRotateThisComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Floats("speed", rotationSpeed, {90, 0, 0});
            f.Float("speedFactor", rotateSpeedRadio, 1);
        }

        Vector3 rotationSpeed{90, 0, 0};
        float rotateSpeedRadio = 1;
    };

    void ReadInPool(int index) override;
    void Release() override { settings = {}; }

private:
    Vector3 GetDegreesPerSecond() const override { return settings.rotationSpeed; }
    float GetSpeedFactor() const override { return settings.rotateSpeedRadio; }

    Item settings;
};
using RGUIRotateThisComDataPool = ComDataPool<RGUIRotateThis::Item>;

/// Rocks its node about z twice, rests for as long, and starts over. It goes by frames, which one shared tween counts,
/// so all rock in step.
class RGUIRotateFloatTween final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::RotateFloatTween;

    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override;
    void Release() override;

private:
    Vector3 originalRotate;
    /// Whether this one is counted among the users of the shared tween.
    bool isRocking = false;
};

}  // namespace skiff
