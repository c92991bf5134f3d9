#pragma once

#include <vector>

#include "host/math/quaternion.h"
#include "object/data/data_pool.h"

namespace skiff {

namespace host {
class Transform;
}  // namespace host

struct AttachObjectItem {
    /// A local pose for one profession.
    struct PhysiqueConfigItem {
        uint16_t prof = 0;
        Vector3 position;
        /// Euler angles in degrees.
        Vector3 rotation;
        Vector3 scale{1, 1, 1};
        template <class Fields>
        void Describe(Fields& f) {
            f.UShort("prof", prof);
            f.Float3Id("position", position);
            f.Float3Id("rotation", rotation);
            f.Float3Id("scale", scale, {1, 1, 1});
        }
    };

    static constexpr std::string_view kPoolName = "RGUIAttachObjectComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.List("presets", physiqueConfigItems, fields::Width::Byte);
    }

    std::vector<PhysiqueConfigItem> physiqueConfigItems;
};
using RGUIAttachObjectComDataPool = ComDataPool<AttachObjectItem>;

/// Makes its node follow another transform as though it hung below it, and switches the node's local pose to the
/// preset of a profession. The followed transform is held by `Ref`, so a destroyed one is simply not followed.
class RGUIAttachObject final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::AttachObject;

    struct PhysiqueConfig {
        int Prof = 0;
        Vector3 Position;
        Vector3 Rotation;
        Vector3 Scale;
    };

    void Release() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnLateUpdate() override;

    void SetAttached(host::Transform* value);
    void CleanAttached() { attached = nullptr; }
    host::Transform* GetAttached() const { return attached.Get(); }
    /// The first preset of the profession; nothing when there is none.
    void SetTransform(int prof);
    bool CheckHasProf(int prof) const;
    std::span<const PhysiqueConfig> GetPhysiqueConfig() const { return physiqueConfig; }

    struct InspectorInfo {
        host::Transform* attached = nullptr;
        std::span<const PhysiqueConfig> physiqueConfigs;
    };
    /// What the inspector shows; the presets stay this component's.
    void GetInspectorInfo(InspectorInfo& info) const { info = {attached.Get(), physiqueConfig}; }

private:
    const PhysiqueConfig* FindPreset(int prof) const;

    std::vector<PhysiqueConfig> physiqueConfig;
    Ref<host::Transform> attached;
    Vector3 localPosition;
    Quaternion localRotation;
};

}  // namespace skiff
