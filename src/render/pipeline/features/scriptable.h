#pragma once

#include "host/bundle/field_archive.h"
#include "host/gfx/material.h"
#include "render/pipeline/buffer_action.h"
#include "render/pipeline/features.h"
#include "render/pipeline/shader_names.h"

namespace skiff {

/// A feature that is listed in the pipeline asset, which registers it, and does so again whenever one is dirty.
class BaseScriptableRender : public host::NamedObject, public IFeature {
public:
    /// One of the kinds below, as the archive's "type" says.
    static Ref<BaseScriptableRender> Create(host::FieldArchive& archive);

    void Startup();
    void Stop() { Features::Instance().RemoveFeature(this); }
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return attributeFlag; }

    CameraTagFlag cameraTagFlag = CameraTagFlag::MainCamera;
    PassEvent passEvent = PassEvent::AfterRenderingOpaques;
    bool isExecuteInEditMode = false;
    AttributeFlag attributeFlag{};
    /// Set it after any change.
    bool isDirty = true;

protected:
    virtual void Describe(host::FieldArchive& archive) = 0;
    void FreeResources() override { Stop(); }
};

/// Runs one pass of a material over the camera's picture.
class ScriptableRenderFeature final : public BaseScriptableRender {
public:
    /// Into a temporary that shaders know by its name until the camera ends, or into the picture itself.
    SKIFF_MEMBER_ENUM(RenderType, int, GenerateRT, ProcessIRT);

    void Execute(PassEvent, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return attributeFlag | AttributeFlag::Intermediate; }

    RenderType renderType = RenderType::GenerateRT;
    Ref<host::Material> material;
    std::string passName{ShaderPassName::Forward};
    std::string cmdName = "ScriptableRenderFeature";
    std::string renderTextureName = "ScriptableRenderFeatureRT";
    RtDimensionSize rtDimensionSize = RtDimensionSize::Full;
    /// Stored with the asset, though the temporary takes the camera's format.
    ColorRtForamt colorRtForamt = ColorRtForamt::RGB565;

private:
    void Describe(host::FieldArchive& archive) override;

    RenderTargetHandle rtHandle;
    int passIndex = 0;
};

/// Draws some of the culled renderers again, perhaps with other materials, and perhaps into a temporary.
class ScriptableRenderObjects : public BaseScriptableRender {
public:
    void Execute(PassEvent, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override {
        return isRenderToRT ? attributeFlag | AttributeFlag::Intermediate : attributeFlag;
    }

    /// A mask.
    int layer = 1;
    RenderingLayerMask renderingLayerMask = RenderingLayerMask::Default;
    bool isDrawkybox = false;
    Ref<host::Material> overrideOpaqueMaterial;
    /// The tag that renderers are picked by, and the pass of the override material.
    std::string overrideOpaquePassName{ShaderPassName::Forward};
    Ref<host::Material> overrideTransparentMaterial;
    std::string overrideTransparentPassName{ShaderPassName::Forward};
    /// Stored with the asset; the commands that draw into the temporary go by "Reflection".
    std::string cmdName = "ScriptableRenderObjects";
    bool isOffPerObjectData = false;
    bool isRenderToRT = false;
    std::string renderTextureName = "ScriptableRenderFeatureRT";
    RtDimensionSize rtDimensionSize = RtDimensionSize::Full;
    ColorRtForamt colorRtForamt = ColorRtForamt::RGB565;

protected:
    virtual void DrawSkybox(PipelineContext& context);
    virtual void DrawOpaque(PipelineContext& context);
    virtual void DrawTransparent(PipelineContext& context);

private:
    void Describe(host::FieldArchive& archive) override;
    void Refresh();

    std::vector<host::ShaderTagId> shaderTagIdList;
    RenderTargetHandle rtHandle;
    int opaquePassIndex = 0;
    int transparentPassIndex = 0;
};

/// Works out from a depth pre-pass where the ambient light is shut out. It darkens what the camera draws afterwards, so
/// the opaque scene needs it at `BeforeRenderingOpaques`.
class SSAO final : public BaseScriptableRender {
public:
    void Execute(PassEvent, PipelineContext& context) override;
    void Execute(ProcessStep processStep, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override {
        return useSSAO ? AttributeFlag::ExpensivePreDepthMap : AttributeFlag{};
    }

    bool useSSAO = false;
    float intensity = 0;
    /// In world units.
    float samleRadius = 0;
    int sampleCount = 0;
    RtDimensionSize rtSize = RtDimensionSize::Full;
    /// What is left of the ambient light where it is wholly shut out.
    Color color;

private:
    void Describe(host::FieldArchive& archive) override;
};

}  // namespace skiff
