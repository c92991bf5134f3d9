#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/math/geometry.h"

namespace skiff::pack {

class Package;

/// What baking one `<name>.gpuskin.json` gave, for the templates whose GPU-skin components name it.
struct GpuSkinBake {
    struct Group {
        std::string bundle;
        std::string asset, simpleAsset;
        int width = 0, height = 0;
    };
    /// One baked clip; its state in every texture group that lists it starts at the same texel in both forms.
    struct State {
        int group = 0;
        int frameLength = 0;
        int firstTexel = 0;
        bool isLooping = false;
        /// Of its curve clip, in the asset database.
        int clipGuid = 0;
    };

    int boneCount = 0;
    std::vector<Group> groups;
    /// Where the curve clips lie, each named as its clip.
    std::string clipBundle;
    std::map<std::string, State> states;
    /// By name, the ids that curve clips and bone nodes share.
    std::map<std::string, int> boneIds;
    /// Of the mesh over every baked frame.
    Bounds bounds;
};

/// By "<bundle>/<name>" of the source without its suffix.
struct GpuSkinBakes {
    std::map<std::string, GpuSkinBake> byName;
};

/// Bakes every `assets/<bundle>/<name>.gpuskin.json`: a skinned mesh (its `.mesh.json` is packed as any mesh is), its
/// bones with their rest poses, clips of keys per bone, texture groups that list clips, and the bones that nodes stand
/// for. Each group becomes a full and a simple bone texture in "<bundle>/<name>_textures", each clip a curve clip of
/// the bones that nodes stand for and their ancestors in "<bundle>/<name>_clips".
void PackGpuSkins(Package& package);

}  // namespace skiff::pack
