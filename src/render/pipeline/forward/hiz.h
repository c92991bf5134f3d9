#pragma once

#include "core/system_infos.h"
#include "host/base/ref.h"
#include "host/gfx/render_texture.h"
#include "render/pipeline/executers.h"
#include "render/pipeline/pipeline_context.h"
#include "render/pipeline/settings/settings.h"

namespace skiff {

/// Asks for the depth map that hierarchical-Z culling starts from, and holds the mip chain made from it.
class HizGenerator {
public:
    static bool IsNeedGenerateHiz(const PipelineContext& context) {
        return context.cullingSetting.hiz.useHiz && SystemInfos::IsSupportComputeShader() &&
               SystemInfos::IsSupportComputeGroupSize(kMinSize.x, kMinSize.y, 1);
    }
    static AttributeFlag GetAttributeFlag(const PipelineContext& context) {
        return context.isMainCamera && IsNeedGenerateHiz(context) ? AttributeFlag::DepthMap : AttributeFlag{};
    }

    /// Gives both textures of the chain back to the temporaries.
    void ReleaseHizMipmap() {
        for (Ref<host::RenderTexture>* mipmap : {&hizMipmap, &hizMipmapPingPong}) {
            if (*mipmap) host::RenderTexture::ReleaseTemporary(std::exchange(*mipmap, nullptr).Get());
        }
    }

    /// Temporaries, or none.
    Ref<host::RenderTexture> hizMipmap;
    Ref<host::RenderTexture> hizMipmapPingPong;

private:
    static constexpr Vector2Int kMinSize{32, 16};
};

/// The forward renderer's culling: what it asks of each camera, and what it gives back when the pipeline goes.
class Cullings final : public IExecute {
public:
    static Cullings& Instance();

    void Execute(ProcessStep processStep, PipelineContext&) override {
        if (processStep == ProcessStep::PipelineDispose) hizGenerator.ReleaseHizMipmap();
    }
    AttributeFlag GetAttributeFlag(const PipelineContext& context) const {
        return HizGenerator::GetAttributeFlag(context);
    }

    HizGenerator hizGenerator;
};

}  // namespace skiff
