#pragma once

#include <cstdint>

#include "host/base/enum_names.h"

namespace skiff {

class MemStream;

/// Loads in the background, one asset at a time, what the next few role levels will need. A new role's own assets, and
/// optionally the first monsters and views, come first and all at once.
class WebGLStealLoad {
public:
    SKIFF_MEMBER_ENUM(AssetType, int16_t, Unknown, Texture, Mesh, GameObject, AnimClip, SpriteAtlas,
                      GPUSkinAnimationClip, NativeData);

    struct Progress {
        int stealLoadIndex = 0;
        int targetLoadIndex = 0;
    };

    static void ReadDataInBuffer(MemStream& stream, int offset, int size, int settingId);
    /// Picks list 0, 1 or 2.
    static void SetUseSttingId(int settingId);
    static void SetIsUseProfSexXinshou0Load(bool isUse);
    static void SetIsUseMonsterXinshou0Load(bool isUse);
    static void SetIsUseUIXinshou0Load(bool isUse);
    /// GPU-skin clips are of use only while the batch renderer draws, which it says here.
    static void SetIsUseRBatchDraw(bool isUse);

    static void StartSteal();
    static void OnRoleLevelChange();
    static void Update();
    static void Clear();

    static Progress GetProgress();
};

}  // namespace skiff
