#pragma once

#include <array>

#include "host/math/vector.h"
#include "render/pipeline/executers.h"

namespace skiff {

namespace host {
class CommandBuffer;
}

/// Turns a camera's visible lights into shader constants: one main directional light, and the first few of the rest.
/// While assets come from bundles it does nothing, because scenes then bring their light with them.
class ForwardLight final : public IExecute {
public:
    static constexpr int kMaxAdditionalLightCount = 32;

    void Execute(ProcessStep processStep, PipelineContext& context) override;

private:
    using LightArray = std::array<Vector4, kMaxAdditionalLightCount>;

    /// Also renumbers the culling's light indices to match the arrays.
    void SetupAdditionalLightConstants(host::CommandBuffer& commands, PipelineContext& context);

    LightArray additionalLightPositions{};
    LightArray additionalLightColors{};
    LightArray additionalLightAttenuations{};
};

}  // namespace skiff
