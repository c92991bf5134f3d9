#pragma once

#include "host/render/projector.h"
#include "object/data/data_pool.h"
#include "render/batch/passes/shadow_project.h"

namespace skiff {

class RMaterial;

struct ProjectorItem {
    static constexpr std::string_view kPoolName = "RGUIProjectorComDataPool";
    /// The reader steps to each record's end before it checks the section's, so the last record may hold bytes past
    /// its fields.
    static constexpr bool kIsEndAtNextRecord = true;
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("ignoreLayers", ignoreLayers);
        f.Float("orthographicSize", orthographicSize, 10);
        f.Float("nearClipPlane", nearClipPlane, 0.1f);
        f.Float("farClipPlane", farClipPlane, 100);
        f.Float("fieldOfView", fieldOfView, 60);
        f.Float("aspectRatio", aspectRatio, 1);
        f.Material("material", materialId, fields::Width::Short);
        f.Bool("orthographic", orthographic);
    }

    float nearClipPlane = 0.1f;
    float farClipPlane = 100;
    float fieldOfView = 60;
    float aspectRatio = 1;
    bool orthographic = false;
    float orthographicSize = 10;
    int ignoreLayers = 0;
    /// In the material database; 0 or less for none.
    int16_t materialId = 0;
};
using RGUIProjectorComDataPool = ComDataPool<ProjectorItem>;

/// Casts a material along its node's z axis. In forward frames it sets up the host projector of its node; while the
/// batch renderer draws, there is none, and it keeps the settings for the batch renderer's shadow pass itself.
///
/// It holds one reference on the shared material that its record names, and gives it back at release. Only the
/// batch renderer's shadow pass casts it through `material`: in forward frames the host projector has it, and the
/// component's own values, `material` among them, stay the defaults.
class RGUIProjector final : public RGUICom, public IShadowProjector {
public:
    static constexpr ComType kComType = ComType::Projector;

    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    host::Component* GetComponent() const override { return projector.Get(); }

    Matrix4x4 GetProjectionMatrix() const override;
    const host::Transform& GetProjectorTransform() const override { return *GetTransform(); }
    RMaterial* GetMaterial() const override;

    /// Null while the batch renderer draws.
    host::Projector* GetHostProjector() const { return projector.Get(); }
    const ProjectorItem& GetSettings() const { return settings; }

private:
    void TakeHostProjector(bool isHostEnabled);
    void ApplyToHost(const ProjectorItem& item, host::Material* hostMaterial);

    /// The host projector's values while the batch renderer draws; the defaults otherwise.
    ProjectorItem settings;
    Ref<host::Projector> projector;
    /// The material the batch shadow pass casts; none in forward frames.
    Ref<RMaterial> material;
    /// The shared material of the record, whose reference this component holds in either kind of frame.
    Ref<RMaterial> sharedMaterial;
    /// The id whose reference `sharedMaterial` holds.
    int materialId = 0;
};

}  // namespace skiff
