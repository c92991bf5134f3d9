#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "loading/load_types.h"
#include "scene/data/scene_data.h"

namespace skiff {

class MemStream;

/// The scene index: every scene of the game by name, from init-config section 14, with its data file fetched on the
/// first request and read once. It owns the scene data and shares it with whoever shows the scene; a second read of
/// the section drops what it held, and the next request downloads again. Requests for a file on the way share its
/// download. The index outlives a restart; only the waiting requests are dropped.
class RSceneDatas {
public:
    struct RSceneDataItem {
        std::string name;
        int md5StrId = 0;
        int byteSize = 0;
        /// None until read.
        RSceneDataRef data;
    };
    using DataCompletion = std::function<void(bool isSucc, const RSceneDataRef& data)>;
    using StealCompletion = std::function<void(const std::string& sceneName, bool isSucc)>;

    static void Initialize();
    static void OnGameStop();
    /// Of two entries of one name the first stays.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);

    /// False for an unknown name or data not yet read.
    static bool TryGetSceneData(std::string_view sceneName, RSceneDataRef& sceneData);
    /// Completes before it returns for an unknown name or data already read. A download under way keeps its priority.
    static void DownloadSceneData(std::string_view sceneName, LoadPriority loadPriority, DataCompletion complete);
    static void StealDownload(std::string_view sceneName, StealCompletion complete);

    /// Known scenes, for tests and tools.
    static int GetSceneCount();
    /// Whether a download of the scene is under way.
    static bool IsDownloading(std::string_view sceneName);
};

}  // namespace skiff
