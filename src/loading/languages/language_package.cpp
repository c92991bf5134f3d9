/*
 * Reads a language's differences from a stream into three tables of its own, then pushes them into
 * the tables that the rest of loading uses. Reading and applying are separate passes, so nothing
 * outside the package is touched until the last section has been read. The asset-name variants are
 * not pushed anywhere: they stay here and are looked up by bundle and asset name.
 */
#include "loading/languages/language_package.h"

#include "app/lua/native_datas.h"
#include "core/streams/mem_stream.h"
#include "loading/download/cdn_br.h"
#include "loading/manifest.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/native_data/native_data_bundles.h"
#include "loading/string_pool.h"
#include "object/data/datas.h"

namespace skiff {
namespace {

// Two ints of four bytes each.
constexpr int kPairSize = 8;

// Checked against the pair size before a loop or a skip relies on it.
int ReadPairCount(MemStream& stream) {
    return stream.CheckCount(stream.ReadShort(), kPairSize);
}

}  // namespace

// Each section starts where the one before it ended, so the order of these calls is the file's
// layout.
void WebGLLanguagePackage::ReadDataInBuffer(MemStream& stream) {
    langType = stream.ReadInt();
    ReadBundleList(stream);
    ReadManifestList(stream);
    ReadUIStringList(stream);
    Apply();
}

void WebGLLanguagePackage::ReadBundleList(MemStream& stream) {
    for (int bundles = stream.ReadCount(); bundles > 0; --bundles) {
        const std::string_view abName = StringPool::GetString(stream.ReadInt(), true);
        // A bundle listed twice adds to the same item.
        LangAbItem& bundle = langAbDic[abName];
        bundle.abName = abName;
        for (int pairs = ReadPairCount(stream); pairs > 0; --pairs) {
            // Read in a statement of its own so that the source name is taken from the stream
            // before the variant's name.
            const std::string_view source = StringPool::GetString(stream.ReadInt());
            bundle.assetNameDic.emplace(source, StringPool::GetString(stream.ReadInt()));
        }
        const int spritePairs = ReadPairCount(stream);
        // These pairs are not used, but the position must pass them: 3 pairs move it by 24 bytes.
        stream.MoveOffset(spritePairs * kPairSize);
        for (int pairs = ReadPairCount(stream); pairs > 0; --pairs) {
            const std::string_view asset = StringPool::GetString(stream.ReadInt());
            // The offset is read even if the asset is already listed, so the first offset stays
            // and the stream keeps in step.
            bundle.asesetBufferPosDic.try_emplace(asset, stream.ReadInt());
        }
    }
}

void WebGLLanguagePackage::ReadManifestList(MemStream& stream) {
    // Braces evaluate their values from left to right, which keeps the reads in the order of the
    // file's fields. Arguments in parentheses would not promise that.
    for (int left = stream.ReadCount(); left > 0; --left)
        manifeInfoList.push_back({stream.Read<DataType>(), std::string(StringPool::GetString(stream.ReadInt(), true)),
                                  stream.ReadInt(), stream.ReadInt(), stream.ReadInt()});
}

void WebGLLanguagePackage::ReadUIStringList(MemStream& stream) {
    for (int files = stream.ReadCount(); files > 0; --files) {
        const int rguiDataId = stream.ReadInt();
        RguiDataLangtem& item = rguiDataLangDic[rguiDataId];
        item.rguiDataId = rguiDataId;
        // A repeated id continues the same item, and the first translation of an index wins.
        std::map<int, std::string>& poolStrDic = item.poolStrDic;
        for (int strings = stream.ReadCount(); strings > 0; --strings) {
            const int index = stream.ReadInt();
            poolStrDic.try_emplace(index, stream.ReadShortString());
        }
    }
}

void WebGLLanguagePackage::Apply() const {
    for (const auto& [abName, bundle] : langAbDic)
        for (const auto& [assetName, offset] : bundle.asesetBufferPosDic)
            NativeDataBundles::TryChangeAssetBufferOffsetForLang(abName, assetName, offset);
    for (const ManifeInfoItem& item : manifeInfoList) ChangeManifest(item);
    for (const auto& [id, item] : rguiDataLangDic)
        if (RGUIData* data = RGUIDatas::GetRGUIData(id)) data->ChangeStringPoolForLang(item.poolStrDic);
}

// Some tables take the id of the md5 and others its text, so the text is looked up before the
// choice. Only `CdnBr` needs the decompressed size as well. A type that matches no case changes
// nothing.
void WebGLLanguagePackage::ChangeManifest(const ManifeInfoItem& item) {
    const std::string_view md5 = StringPool::GetString(item.md5StrId, true);
    switch (item.dataType) {
        case DataType::AssetBundle:
            return WebGLAssetBundleManifest::TryChangeABManifestForLang(item.abName, item.md5StrId, item.byteSize);
        case DataType::NativeDataBundle:
            return WebGLAssetBundleManifest::TryChangeNativeDataManifestForLang(item.abName, item.md5StrId,
                                                                                item.byteSize);
        case DataType::Lua:
        case DataType::LuaJit: return WebGLLuaNativeDatas::TryChangeLuaManifestForLang(item.abName, md5, item.byteSize);
        case DataType::CdnBr:
            return WebGLCdnBr::TryChangeCdnBrManifestForLang(item.abName, item.md5StrId, item.byteSize,
                                                             item.deCompressByteSize);
        case DataType::Lzma: return WebGLLzmaBundles::TryChangeLzmaManifestForLang(item.abName, md5, item.byteSize);
    }
}

// The result views either the argument or a string inside this package, so it must not outlive
// whichever it came from.
std::string_view WebGLLanguagePackage::TryConvertToLangAssetName(std::string_view abName,
                                                                 std::string_view assetName) const {
    const LangAbItem* bundle = langAbDic.Find(abName);
    if (!bundle) return assetName;
    const auto variant = bundle->assetNameDic.find(assetName);
    return variant == bundle->assetNameDic.end() ? assetName : variant->second;
}

}  // namespace skiff
