#pragma once

#include "host/gfx/property_block.h"
#include "render/pipeline/features.h"
#include "scene/scene_part.h"

namespace skiff {

class RSceneData;

/// The fog of a scene that thickens below a height and beyond a depth, from the scene's `HeightFog` record. Its values
/// reach the shaders through the batch renderer's global buffer whenever they are computed, and, while the batch
/// renderer is off, as globals that a forward feature sets at each camera begin and end of the cameras it serves.
///
/// The scene data is the scene's; the part holds it between `Initialize` and `Release`.
class RSceneHeightFog final : public IRScenePart, public IFeature {
public:
    RSceneHeightFog();

    void Initialize(RScene& scene) override;
    void Release() override;
    void SetActive(bool isActive) override;
    void OnCameraRenderBegin(const BasePipelineContext& context) override;

    /// Hands the values to the batch renderer's global buffer while the fog is on and its scene is shown.
    void UpdateBatchDrawFogParams();
    void UpdateProperties(PipelineContext& context);
    void SetProperties(PipelineContext& context);

    using IFeature::Execute;
    void Execute(ProcessStep step, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::SingleInPassEvent; }

    bool IsEnable() const { return isEnable; }
    /// Whether it joins the forward frames.
    bool IsRegistered() const { return isRegistered; }
    bool IsActive() const { return isActive; }
    Vector4 GetHightFogParam1() const { return hightFogParam1; }
    Vector4 GetHightFogParam2() const { return hightFogParam2; }

private:
    Vector4 GetHeightColor() const;
    void ComputeParams();

    bool isDirty = true;
    bool isEnable = false;
    const RSceneData* sceneData = nullptr;
    host::PropertyId heightColorId = 0;
    Vector4 hightFogParam1;
    Vector4 hightFogParam2;
    bool isActive = false;
    bool isRegistered = false;
};

}  // namespace skiff
