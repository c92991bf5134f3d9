#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/base/enum_names.h"
#include "host/base/ordered_map.h"
#include "host/base/ref.h"

namespace skiff {

class MemStream;

/// How the content of one language differs from the source language's.
class WebGLLanguagePackage final : public RefCounted {
public:
    SKIFF_MEMBER_ENUM(DataType, uint8_t, AssetBundle, NativeDataBundle, Lua, LuaJit, CdnBr, Lzma);

    /// Reads the whole package and then changes the tables by it, so that a damaged one (ReadError) changes nothing.
    /// Entries that name what the tables lack are ignored.
    void ReadDataInBuffer(MemStream& stream);
    std::string_view TryConvertToLangAssetName(std::string_view abName, std::string_view assetName) const;
    /// The language that the file says it is for.
    int GetLangType() const { return langType; }

private:
    struct LangAbItem {
        std::string abName;
        StringMap<std::string> assetNameDic;
        OrderedMap<std::string, int> asesetBufferPosDic;
    };

    struct ManifeInfoItem {
        DataType dataType{};
        std::string abName;
        int md5StrId = 0;
        int byteSize = 0;
        int deCompressByteSize = 0;
    };

    struct RguiDataLangtem {
        int rguiDataId = 0;
        /// Index in the file's string table, then the translation.
        std::map<int, std::string> poolStrDic;
    };

    void ReadBundleList(MemStream& stream);
    void ReadManifestList(MemStream& stream);
    void ReadUIStringList(MemStream& stream);
    void Apply() const;
    static void ChangeManifest(const ManifeInfoItem& item);

    int langType = 0;
    OrderedMap<std::string, LangAbItem> langAbDic;
    std::vector<ManifeInfoItem> manifeInfoList;
    /// By UI data id.
    std::map<int, RguiDataLangtem> rguiDataLangDic;
};

}  // namespace skiff
