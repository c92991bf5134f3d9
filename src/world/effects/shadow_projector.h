#pragma once

#include <memory>

#include "object/data/data_pool.h"
#include "render/pipeline/types.h"
#include "world/effects/effect_target.h"

namespace skiff {

class RMaterial;
class ZQShadowProject;

struct ShadowProjectorItem {
    static constexpr std::string_view kPoolName = "RGUIShadowProjectorComDataPool";
    /// The reader steps to each record's end before it checks the section's, so the last record may hold bytes past
    /// its fields.
    static constexpr bool kIsEndAtNextRecord = true;
    template <class Fields>
    void Describe(Fields& f) {
        f.Float("offset", offset);
        f.Material("shadowCaster", shadowCasterMaterialId, fields::Width::Short);
        f.Material("shadowReceive", shadowReceiveMaterialId, fields::Width::Short);
        f.Bool("isUIProjector", isUIProjector);
        f.Enum("rtDimensionSize", rtDimensionSize, RtDimensionSize::Full);
    }

    /// How far from the target the projector stands, against the light.
    float offset = 0;
    int16_t shadowCasterMaterialId = 0;
    int16_t shadowReceiveMaterialId = 0;
    /// The shadow falls for the UI camera, and the projector stands on its target.
    bool isUIProjector = false;
    RtDimensionSize rtDimensionSize = RtDimensionSize::Full;
};
using RGUIShadowProjectorComDataPool = ComDataPool<ShadowProjectorItem>;

/// A projected shadow: the caster material draws the shadow into a texture that the receiver material casts onto the
/// ground, through the node's projector, which follows the target set by scripts along the scene's shadow light. In
/// forward frames that is the pipeline feature `ZQShadowProject`, while the batch renderer draws its shadow pass.
///
/// Without a projector on its node, it only follows its target.
class RGUIShadowProjector final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ShadowProjector;

    RGUIShadowProjector();
    ~RGUIShadowProjector() override;

    void Release() override;
    void ReadInPool(int index) override { settings = RGUIShadowProjectorComDataPool::GetItem(*this, index); }
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnLateUpdate() override;

    /// Null stops the following.
    void SetTarget(host::Transform* target) { this->target.Set(target); }
    void UpdateForward();
    struct InspectorInfo {
        RMaterial* shadowCaster = nullptr;
        RMaterial* shadowReceive = nullptr;
        bool isUIProj = false;
        RtDimensionSize rtDimensionSize = RtDimensionSize::Full;
        float offSet = 0;
    };
    InspectorInfo GetInspectorInfo() const;
    /// Null before the first enable in forward frames.
    ZQShadowProject* GetProjection() const { return projection.get(); }

private:
    void UpdateCullingMask();
    Vector3 GetSceneLightForward() const;
    void ReleaseMaterials();

    ShadowProjectorItem settings;
    RGUIEffectTarget target;
    Ref<RMaterial> shadowCaster;
    Ref<RMaterial> shadowReceive;
    Vector3 lightForward;
    std::unique_ptr<ZQShadowProject> projection;
};

}  // namespace skiff
