#pragma once

#include <string_view>

#include "host/base/enum_names.h"
#include "loading/native_data/native_data.h"

namespace skiff {

/// Reads the one downloaded file that carries nearly every table of the current asset version.
class WebGLInitCfgLzmaBundle {
public:
    SKIFF_MEMBER_ENUM(SerializeID, int, StringPool, AssetBundleManifest, LzmaInfo, Database, StealDownload,
                      StealDownload1, LuaConfuse, AliasAtlas, StealLoad, StealLoad1, UILod, ShaderMetas, MaterialDatas,
                      RGUIDatas, RSceneDatas, RSceneLogicDatas, RGUITextures, NativeDataBundles, RGUILuaNativeDatas,
                      CdnBr, RGUIAnimator, LanguageDatas, RawImageDatas, AudioDatas, StealDownload2, StealLoad2,
                      RBatchShaders, SdfFont, RBatchTextureGroups, RMeshLodDatas, RBatchPipelineSettings,
                      RBatchVolumeSettings, Max);

    /// Hands each section to its reader. False if the file is damaged; its copy in the disk cache is then deleted, and
    /// the caller should go on as after a failed download. `filePath` names the file in the host's cache.
    static bool ReadLzma(std::string_view lzmaName, std::string_view md5, WebGLNativeData nativeData,
                         std::string_view filePath);
    /// Hands each section of an unpacked file to its reader, and empties the tables of those that it lacks. False,
    /// logged, when a section is damaged; every table is then emptied.
    static bool ReadPayload(ByteSpan payload);
};

}  // namespace skiff
