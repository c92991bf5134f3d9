#pragma once

#include "render/pipeline/post/uber_data.h"
#include "render/pipeline/post/volume_components.h"
#include "render/pipeline/render_target.h"

namespace skiff {

/// What the post steps of one forward renderer work on.
struct PostState {
    RenderTarget& renderTarget;
    /// As the volumes have blended it for the camera.
    host::VolumeStack stack;
    UberData uberData;
};

/// An effect that a camera's settings and volumes may switch on.
class IPost {
public:
    virtual bool IsOpening(const PipelineContext& context) = 0;
    virtual AttributeFlag GetAttributeFlag() const { return AttributeFlag::Intermediate; }
    virtual void Render(PipelineContext& context) = 0;
    virtual void OnPipelineDispose() {}

protected:
    explicit IPost(PostState& state) : state(state) {}
    ~IPost() = default;

    PostState& state;
};

/// Softens the edges of the main camera's picture.
class FXAAPost final : public IPost {
public:
    explicit FXAAPost(PostState& state) : IPost(state) {}

    bool IsOpening(const PipelineContext& context) override;
    void Render(PipelineContext& context) override;
};

/// Spreads what is bright through a pyramid of ever smaller blurs, for the uber pass to add.
class BloomPost final : public IPost {
public:
    explicit BloomPost(PostState& state) : IPost(state) {}

    /// Scales the dirt to cover the screen without stretching it. Both ratios are width over height.
    static Vector4 GetDirtScaleOffset(float dirtRatio, float screenRatio);

    bool IsOpening(const PipelineContext& context) override;
    AttributeFlag GetAttributeFlag() const override { return AttributeFlag::Intermediate | AttributeFlag::HDR; }
    void Render(PipelineContext& context) override;
    void OnPipelineDispose() override;

private:
    void RenderPyramid(PipelineContext& context, Ref<RRenderTexture>& result);
    void ApplyToUber(RRenderTexture* result);

    float passTime = 0.1f;
    /// The main camera shows its result again in the frames between two renders, so it has one of its own.
    Ref<RRenderTexture> mainPostRT;
    Ref<RRenderTexture> postRT;
};

/// Gives the uber pass a colour table: the profile's own, or else one that is rendered from its grading values. That is
/// done once, so later changes to the values do not show until the pipeline is made again.
class ColorLutPost final : public IPost {
public:
    explicit ColorLutPost(PostState& state) : IPost(state) {}

    /// The factors, in cone space, that bring the white of that temperature and tint to daylight's.
    static Vector3 GetColorBalance(float temperature, float tint);

    bool IsOpening(const PipelineContext& context) override;
    void Render(PipelineContext& context) override;
    void OnPipelineDispose() override;

private:
    /// Grades the table's material, and draws the table when there is none.
    void RenderProcedureLut(PipelineContext& context);

    Ref<host::RenderTexture> procedureColorLutTexture;
};

/// Draws the picture once with what the other steps have left: into the next intermediate if a later camera needs it
/// there, and otherwise as the final blit.
class UberPost final : public IBlit {
public:
    explicit UberPost(PostState& state) : state(state) {}

    void Render(PipelineContext& context);
    void BlitToBackBuffer(PipelineContext& context, const host::RenderTargetId& colorRT) override;

private:
    host::Material* SetupRender(PipelineContext& context, host::CommandBuffer& commands);

    PostState& state;
};

}  // namespace skiff
