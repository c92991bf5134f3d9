#pragma once

#include "loading/load_types.h"
#include "object/data/data.h"

namespace skiff {

/// The registry of UI data files. The index in the init config says which files there are and which bundles each
/// holds; a file is downloaded when it is first wanted. A file's id is its position in the index.
///
/// The index and the loaded files survive a restart.
class RGUIDatas {
public:
    SKIFF_MEMBER_ENUM(LoadState, int, None, WaitLoad, Loading, LoadFail, LoadError, LoadSucc);

    // These download before anything else, and are never dropped.
    static constexpr std::string_view rguiBaseName = "rgui_base";
    static constexpr std::string_view rguiUIName = "rgui_ui";
    static constexpr std::string_view rguiXinshoName = "rgui_xinshou";
    static constexpr std::string_view rguiResource = kResourceUIDataName;

    static void Initialize();
    static void OnGameStop();

    /// Reads the built-in file as file 0, so that the boot UI can be made before any download. False if it is damaged.
    static bool ReadResourceData(MemStream& stream);
    /// Reads the index. Throws ReadError, and keeps the old one, if it is damaged.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);

    // Null for a file that is unknown or not loaded.
    static RGUIData* GetRGUIData(int id);
    static RGUIData* GetRGUIDataInAbName(std::string_view abName);
    static const NodeTreeItem* TryGetNodeTreeItem(std::string_view abName, std::string_view assetName);
    static std::string_view GetString(int id, int index);

    /// While the object engine is open every template is a node tree, whatever its name.
    static bool IsRGUIPrefab(std::string_view abName, std::string_view assetName);
    static bool IsExistsAb(std::string_view abName);
    /// The file that holds a bundle, or -1.
    static int GetRGUIDataId(std::string_view abName);
    /// Gives a template the benefit of the doubt while its file is not loaded.
    static bool CheckExistPrefabtInDebug(std::string_view abName, std::string_view assetName);
    static void GetRGUIDataIdList(std::vector<int>& ids);
    static LoadState GetLoadState(int id);
    static bool IsLoadAssetFail(std::string_view abName);

    // Asking again for a file that failed tries it again. Above `High`, the download starts at once if it can.
    static void LoadRGUIDataInAbName(std::string_view abName, LoadPriority loadPriority);
    static void LoadRGUIDataInRGUIDataId(int id, LoadPriority loadPriority);
    /// Starts what waits at one priority, as far as the download queue's limits allow.
    static void UpdateDownloadInPriority(LoadPriority loadPriority);
    /// Forgets a loaded file until it is next wanted. Its living instances keep it readable.
    static void ReleaseRGUIData(int id);
};

}  // namespace skiff
