#pragma once

#include <array>
#include <optional>

#include "render/objects/texture_object.h"
#include "render/pipeline/buffer_action.h"
#include "render/pipeline/features.h"

namespace skiff {

/// Blurs what a camera has drawn so far into a texture of the caller's, in 2 * count - 1 pairs of passes.
class BlurNewK7 final : public IFeature {
public:
    static constexpr int kMaxIterations = 10;

    /// The blur shader's "_Offsets" for the vertical pass and the horizontal one.
    static std::pair<Vector4, Vector4> GetOffsets(float radius, Vector2Int size);

    /// The names of its textures begin with the tag.
    explicit BlurNewK7(std::string_view tag);
    ~BlurNewK7() override { Releasetextures(); }

    /// The iterations are kept from 0 to `kMaxIterations`. Once it has run, a new number waits for `Releasetextures`.
    void SetValueAll(float radius, int iteration);
    /// Without a destination it does nothing. The size is that of its own textures.
    void SetOverrideDestRt(const host::RenderTargetId& destination, RtDimensionSize size);
    void SetIsUseOverrideIntermediate(bool value) { isUseOverrideIntermediate = value; }
    void Releasetextures();

    using IFeature::Execute;
    void Execute(PassEvent, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(PipelineContext&) override;

private:
    struct Level {
        host::PropertyId ver, hor;
        Ref<RRenderTexture> verticalRT, horizontalRT;
    };

    void TakeTextures(Vector2Int size);

    std::string label;
    float gaussianMaxRadius = 0;
    int count = 0;
    std::array<Level, kMaxIterations> m_Pyramid;
    /// The levels that have their textures; none until it has run.
    std::optional<int> takenCount;
    host::RenderTargetId overrideDestRt;
    /// None until a destination is given, which comes with its size.
    RtDimensionSize overrideRtSize{};
    /// The name under which the camera's grabbed picture goes; the blur itself never draws into it.
    RenderTargetHandle rtHandle;
    bool isUseOverrideIntermediate = false;
};

}  // namespace skiff
