#pragma once

#include <optional>

#include "host/gfx/texture.h"
#include "host/math/rect.h"

// What authoring tools leave with a scene. The runtime carries it and acts on none of it.
namespace skiff {

struct SceneLODsData {
    struct SceneLODInfo {
        int key = 0;
        int level = 0;
        float screenSize = 0;
        std::string bundleName, assetName, subAssetName;
    };
    struct SceneMeshInfo {
        int key = 0;
        std::string orginalGuid;
        int64_t orginalFileID = 0;
        int lodCount = 0;
        float cullScreenSize = 0;
        std::vector<SceneLODInfo> lods;
    };
    struct LightMapInfo {
        int level = 0;
        int lightMapIndex = 0;
        Vector4 lightmapScaleOffset;
    };

    /// None when the index, or what it maps to, is out of range.
    std::optional<SceneMeshInfo> GetMeshInfo(std::size_t index) const {
        if (index >= indexMap.size() || static_cast<std::size_t>(indexMap[index]) >= meshInfos.size())
            return std::nullopt;
        return meshInfos[indexMap[index]];
    }

    /// Child indices from the scene's root.
    std::vector<std::vector<int>> transformPaths;
    std::vector<SceneMeshInfo> meshInfos;
    std::vector<int> indexMap;
    std::vector<std::vector<LightMapInfo>> lightMapInfos;
    std::vector<std::vector<Ref<host::Texture2D>>> lightMapTextures;
    std::vector<std::vector<float>> lodScaleInLightMaps;
};

struct LensFlareAsset {
    enum class FlareTexModel { _1x1, _2x2, _4x4, _Mega, _1L4S, _1L2M8S };
    struct SpriteData {
        bool useLightColor = false;
        bool useRotation = false;
        int index = 0;
        Rect block;
        float scale = 0;
        float offset = 0;
        Color color;
    };

    Ref<host::Texture2D> flareSprite;
    bool fadeWithScale = false;
    bool fadeWithAlpha = false;
    std::vector<SpriteData> spriteBlocks;
    FlareTexModel flareTexModel = FlareTexModel::_1x1;
};

struct TerrainDetailTileData {};

}  // namespace skiff
