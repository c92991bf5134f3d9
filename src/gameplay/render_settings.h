#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "gameplay/world/asset_id.h"
#include "host/bundle/asset_type.h"
#include "host/gfx/material.h"
#include "host/scene/component.h"
#include "render/pipeline/features.h"

namespace skiff {

/// Names the post-effect bits of materials: the bits set lie in the int property "_PostEffectType", and the keyword
/// "ENABLE_POST_EFFECT" is on while it is above 0. The asset loaded last is the current one; without one, operations
/// by name do nothing (and the lookups answer none), while those by mask still work.
class OptimizeShaderKeywordAsset final : public host::NamedObject {
public:
    static const host::AssetType kAssetType;
    /// Where it is stored.
    static inline const Vantrel::AssetID asset{"misc/optimizeshaderkeywordasset", "OptimizeShaderKeywordAsset"};

    struct Keyword {
        int mask = 0;
        std::string key;
    };

    /// Becomes the current asset. Of a repeated key or mask, the first stays.
    explicit OptimizeShaderKeywordAsset(std::vector<Keyword> keywords);

    static OptimizeShaderKeywordAsset* GetInstance() { return instance.Get(); }
    /// False, logged, for a key the current asset lacks or without one.
    static bool TryGetMask(std::string_view key, int& mask);
    static void EnableKeyword(host::Material* material, std::string_view key, bool isSingle = true);
    /// With `isSingle`, the mask replaces the bits set; otherwise it joins them.
    static void EnableKeyword(host::Material* material, int mask, bool isSingle = true);
    static void DisableKeyword(host::Material* material, std::string_view key);
    static void DisableKeyword(host::Material* material, int mask);
    static void DisablePostEffect(host::Material* material);
    /// Unloads the current asset and forgets it.
    static void ClearInstance();

    /// Empty for a mask that the table lacks.
    std::string GetKeyword(int mask) const;
    /// 0 for a key that the table lacks.
    int GetKeywordMask(std::string_view key) const;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    void FreeResources() override;

    static inline Ref<OptimizeShaderKeywordAsset> instance;

    std::vector<Keyword> keywords;
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> key2IndexMap;
    std::unordered_map<int, std::string> index2Keymap;
};

/// Kept so that stored scenes and pipeline assets that name it still load: its steps draw nothing, and nothing
/// registers it.
class ToolParamsSetting final : public host::Behaviour, public IFeature, public IFeatureTrigger {
public:
    void Execute(ProcessStep, PipelineContext&) override {}
    void Execute(PassEvent, PipelineContext&) override {}
    AttributeFlag GetAttributeFlag(PipelineContext&) override { return AttributeFlag::Intermediate; }
    bool OnCheckTrigger(PipelineContext&) override { return true; }
};

}  // namespace skiff
