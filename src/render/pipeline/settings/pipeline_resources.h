/*
 * Defines what can be asked of a resource set and two sets that hold data. The base answers null
 * or leaves its argument alone, so a subclass overrides just what it has to offer.
 * `ZQPipelineResources` does so for the layer names, while `PipelineResources` keeps the base
 * answers and offers its shaders and materials as public groups to be read directly.
 */
#pragma once

#include <algorithm>
#include <array>

#include "host/bundle/field_archive.h"
#include "host/gfx/material.h"

namespace skiff {

/// What a project may offer in place of the defaults. The base has no answers.
class BasePipelineResources {
public:
    using LayerNames = std::array<std::string, 32>;

    // Virtual, so that a set can be deleted through a pointer to the base.
    virtual ~BasePipelineResources() = default;

    // Null from this and the getters below means that there is no replacement, so callers have to
    // check before use.
    virtual host::Material* GetDefaultMaterial() const { return nullptr; }
    virtual host::Material* GetDefaultParticleMaterial() const { return nullptr; }
    virtual host::Material* GetDefaultTerrainMaterial() const { return nullptr; }
    virtual host::Material* GetDefaultUIMaterial() const { return nullptr; }
    virtual host::Shader* GetDefaultShader() const { return nullptr; }
    virtual host::Shader* GetTerrainDetailGrassShader() const { return nullptr; }
    virtual void GetRenderingLayerMaskNames(LayerNames& /*names*/) const {}
};

/// The game's names for the rendering layers that the pipeline leaves to it.
class ZQPipelineResources final : public BasePipelineResources {
public:
    // Slots 0 to 14 stay as the caller filled them, which leaves 32 - 15 = 17 for the game.
    static constexpr std::size_t kFirstLayer = 15;

    // The count is capped at the room left in the array: of 20 names the first 17 land in slots 15
    // to 31, and the rest are dropped. With 3 names, slots 15 to 17 are written and the later ones
    // keep what they had. An empty list changes nothing.
    void GetRenderingLayerMaskNames(LayerNames& names) const override {
        std::copy_n(renderingLayerMaskNames.begin(),
                    std::min(renderingLayerMaskNames.size(), names.size() - kFirstLayer), names.begin() + kFirstLayer);
    }

    std::vector<std::string> renderingLayerMaskNames;

    SKIFF_FIELDS(renderingLayerMaskNames);
};

/// The shaders and materials of the pipeline's own passes.
class PipelineResources final : public BasePipelineResources {
public:
    struct DefaultMaterials {
        Ref<host::Material> pbrLit, phongLit, particle, terrainPbrLit, uiDefault;

        SKIFF_FIELDS(pbrLit, phongLit, particle, terrainPbrLit, uiDefault);
    };
    struct FeatureMaterials {
        Ref<host::Material> blur, lensFlare, ssao, fxaa;

        SKIFF_FIELDS(blur, lensFlare, ssao, fxaa);
    };
    struct PostShaders {
        Ref<host::Shader> bloom, depthOfField, colorLut, uber, ambientOcclusion, fxaa;

        SKIFF_FIELDS(bloom, depthOfField, colorLut, uber, ambientOcclusion, fxaa);
    };
    struct BuiltinShaders {
        Ref<host::Shader> pbrLit, phongLit, blendBlit, blit, finalBlit, copyDepth, copyDepthCS;

        SKIFF_FIELDS(pbrLit, phongLit, blendBlit, blit, finalBlit, copyDepth, copyDepthCS);
    };
    struct TerrainShaders {
        Ref<host::Shader> grass;

        SKIFF_FIELDS(grass);
    };

    DefaultMaterials defaultMaterials;
    FeatureMaterials featureMaterials;
    PostShaders postShaders;
    BuiltinShaders builtinShaders;
    TerrainShaders terrainShaders;
    std::vector<std::string> renderingLayerMaskNames;

    SKIFF_FIELDS(defaultMaterials, featureMaterials, postShaders, builtinShaders, terrainShaders,
                 renderingLayerMaskNames);
};

}  // namespace skiff
