#pragma once

#include <cstdint>

#include "host/base/enum_names.h"

namespace skiff {

class MemStream;

/// Downloads in the background, one bundle at a time, what the next few role levels will need.
class WebGLStealDownload {
public:
    SKIFF_MEMBER_ENUM(ABType, uint8_t, AssetBundle, RScene, NativeDataBundle);

    struct Progress {
        int stealDownloadIndex = 0;
        int targetDownloadIndex = 0;
        int64_t stealDownloadSize = 0;
    };

    static void ReadDataInBuffer(MemStream& stream, int offset, int size, int settingId);
    /// Picks list 0, 1 or 2.
    static void SetUseSttingId(int settingId);

    static void StartStealXinshou();
    static void OnRoleLevelChange();
    static void Update();
    static void Clear();

    /// Whether the bundle with this name id is still to be fetched.
    static bool IsInWaitStealDownload(int abNameStrId);
    static Progress GetProgress();
};

}  // namespace skiff
