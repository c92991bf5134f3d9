#pragma once

#include "render/pipeline/post/posts.h"

namespace skiff {

/// Runs the post effects of a camera whose own object has an enabled volume, between the features of the last two pass
/// events. The volumes that count are those on that object's layer.
class PostProcessing final : public IExecute {
public:
    explicit PostProcessing(RenderTarget& renderTarget) : state{renderTarget, {}, {}} {}

    void Execute(ProcessStep processStep, PipelineContext& context) override;
    AttributeFlag GetAttributeFlag(const PipelineContext& context);

private:
    /// False, and the stack stays as it is, unless the camera has post effects.
    bool TryUpdateStack(const PipelineContext& context);

    PostState state;
    FXAAPost fxaaPost{state};
    BloomPost bloomPost{state};
    ColorLutPost colorLutPost{state};
    UberPost uberPost{state};
    const std::array<IPost*, 3> executeList{&fxaaPost, &bloomPost, &colorLutPost};
};

}  // namespace skiff
