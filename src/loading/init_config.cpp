/*
 * Unpacks one downloaded container and spreads its sections over the tables of many other classes.
 * `ReadLzma` passes the file to `UnpackAndRead`, which checks the header, unpacks and calls
 * `ReadPayload`; that one empties tables whose sections are absent, then sends each section to its
 * entry in `kReaders`. A failure at any of these steps deletes the cached container. Success is
 * noted in `WebGLUpdateUrl`, which uses it to tell a later start whether the tables can be kept.
 */
#include "loading/init_config.h"

#include "app/lua/confuse.h"
#include "app/lua/native_datas.h"
#include "assets/audio_datas.h"
#include "assets/raw_image_datas.h"
#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "host/loop/time.h"
#include "loading/alias_atlas.h"
#include "loading/database.h"
#include "loading/download/cdn_br.h"
#include "loading/download/download_queue.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "loading/download/update_url.h"
#include "loading/host_load.h"
#include "loading/languages/languages.h"
#include "loading/login_log.h"
#include "loading/manifest.h"
#include "loading/native_data/container.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/native_data/native_data_bundles.h"
#include "loading/string_pool.h"
#include "object/data/datas.h"
#include "object/object_engine.h"
#include "render/batch/batch_settings.h"
#include "render/batch/shaders.h"
#include "render/batch/texture_groups.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/shader_metas.h"
#include "render/objects/mesh_lod_datas.h"
#include "scene/index/logic_datas.h"
#include "scene/index/scene_datas.h"
#include "ui/text/fonts/fonts.h"
#include "world/animation/animator/controller_data.h"

namespace skiff {
namespace {

using Id = WebGLInitCfgLzmaBundle::SerializeID;

constexpr std::string_view kInitConfigName = "lzmas/initcfg_brotli";
// `Max` closes the enum and so counts the types before it. A new type must go ahead of it.
constexpr int kSectionCount = static_cast<int>(Id::Max);

// A section without entries is this many zero bytes.
constexpr int kNoCount = 0;
constexpr int kOneCount = 4;
constexpr int kTwoCounts = 8;
constexpr int kLongestEmptySection = 64;

struct SectionReader {
    Id type;
    // `offset` counts from the start of the payload, not of the section, because the stream begins
    // there.
    void (*read)(MemStream& stream, int offset, int size);
    /// The size of the section's empty form, which the reader is given when the file lacks the section. With none, it
    /// is not called then.
    std::optional<int> emptySize = std::nullopt;
};

// Binds the list number at compile time, so that one class can fill several rows of `kReaders`
// with plain function pointers of the same signature.
template <class Owner, int settingId>
void ReadSettingList(MemStream& stream, int offset, int size) {
    Owner::ReadDataInBuffer(stream, offset, size, settingId);
}

void ReadUIDataIndex(MemStream& stream, int offset, int size) {
    // With the UI engine off the section is passed over unread.
    if (RGUIEngine::isOpen) RGUIDatas::ReadDataInBuffer(stream, offset, size);
}

/// Who reads each section. A type that is not here is skipped.
constexpr SectionReader kReaders[] = {
    {Id::StringPool, StringPool::ReadDataInBuffer, kOneCount},
    {Id::AssetBundleManifest, WebGLAssetBundleManifest::ReadDataInBuffer, kOneCount},
    {Id::LzmaInfo, WebGLLzmaBundles::ReadLzmaInfoInBuffer, kOneCount},
    {Id::Database, WebGLDatabase::ReadDataInBuffer, kOneCount},
    {Id::StealDownload, ReadSettingList<WebGLStealDownload, 0>, kTwoCounts},
    {Id::StealDownload1, ReadSettingList<WebGLStealDownload, 1>, kTwoCounts},
    {Id::LuaConfuse, WebGLLuaConfuse::ReadDataInBuffer, kNoCount},
    {Id::AliasAtlas, WebGLAliasAtlas::ReadDataInBuffer, kNoCount},
    {Id::StealLoad, ReadSettingList<WebGLStealLoad, 0>, kTwoCounts},
    {Id::StealLoad1, ReadSettingList<WebGLStealLoad, 1>, kTwoCounts},
    {Id::UILod, WebGLLzmaBundles::ReadUILodLzmaInfoInBuffer},
    {Id::ShaderMetas, ShaderMetas::ReadDataInBuffer},
    {Id::MaterialDatas, MaterialDatas::ReadDataInBuffer},
    {Id::SdfFont, RGUIFonts::ReadDataInBuffer},
    {Id::RGUIDatas, ReadUIDataIndex},
    {Id::RSceneDatas, RSceneDatas::ReadDataInBuffer, kOneCount},
    {Id::RSceneLogicDatas, RSceneLogicDatas::ReadDataInBuffer},
    {Id::NativeDataBundles, NativeDataBundles::ReadDataInBuffer, kOneCount},
    {Id::RGUILuaNativeDatas, WebGLLuaNativeDatas::ReadDataInBuffer, kOneCount},
    {Id::CdnBr, WebGLCdnBr::ReadDataInBuffer, kOneCount},
    {Id::LanguageDatas, WebGLLanguages::ReadDataInBuffer, kOneCount},
    {Id::RawImageDatas, RawImageDatas::ReadDataInBuffer, kOneCount},
    {Id::AudioDatas, AudioDatas::ReadDataInBuffer, kTwoCounts},
    {Id::StealDownload2, ReadSettingList<WebGLStealDownload, 2>, kTwoCounts},
    {Id::StealLoad2, ReadSettingList<WebGLStealLoad, 2>, kTwoCounts},
    {Id::RBatchShaders, RBatchShaders::ReadDataInBuffer},
    {Id::RBatchTextureGroups, RBatchTextureGroups::ReadDataInBuffer, 5 * kOneCount},
    {Id::RBatchPipelineSettings, RBatchPipelineSettings::ReadDataInBuffer},
    {Id::RBatchVolumeSettings, RBatchVolumeSettings::ReadDataInBuffer, kTwoCounts},
    {Id::RMeshLodDatas, RMeshLodDatas::ReadDataInBuffer, kOneCount},
    {Id::RGUIAnimator, RGUIAnimators::ReadDataInBuffer},
};

/// Leaves nothing of an earlier asset version in the tables that this file does not fill.
void EmptyAbsentTables(std::span<const Section> sections) {
    // Each empty form is the beginning of this buffer, so it must be at least as long as the
    // largest `emptySize`. That is now 5 * 4 = 20 bytes, well within 64.
    static constexpr uint8_t kZeros[kLongestEmptySection] = {};
    for (const SectionReader& reader : kReaders) {
        // A section that is listed counts as present whatever its size. A reader without an empty
        // form is skipped as well, and its table keeps what it held.
        if (!reader.emptySize || std::ranges::count(sections, static_cast<int>(reader.type), &Section::type) > 0)
            continue;
        // A new stream for each reader, since reading moves the position.
        MemStream stream(kZeros);
        reader.read(stream, 0, *reader.emptySize);
    }
}

void ReadSection(ByteSpan payload, const Section& section) {
    const auto reader = std::ranges::find(kReaders, static_cast<Id>(section.type), &SectionReader::type);
    // A type with no reader is no error, so a file may carry sections that this program does not
    // use.
    if (reader == std::end(kReaders)) return;
    // Ending the stream with the section keeps a damaged count from reading into the next one.
    MemStream stream(payload.first(section.offset + section.size));
    try {
        reader->read(stream, section.offset, section.size);
    } catch (const ReadError& error) {
        // Thrown again only to put the section's name before the message; `ReadPayload` catches
        // and logs it. Other exceptions reach it without the name.
        throw ReadError(Format("{0}: {1}", reader->type, error.what()));
    }
}

}  // namespace

bool WebGLInitCfgLzmaBundle::ReadPayload(ByteSpan payload) {
    try {
        // Read through a stream of its own, so that `ReadSectionTable` below starts from the
        // beginning of the payload again.
        const int headCount = MemStream(payload).ReadInt();
        // Logged but not fatal: types the file lacks are emptied and those without a reader are
        // skipped. A count of zero or less is treated as a file with no sections.
        if (headCount != kSectionCount)
            Log::Error("[WebGLUnCompressCfg] ReadCfg, Error!, headCount数量不对，{0}", headCount);
        const std::vector<Section> sections =
            headCount > 0 ? MemStream(payload).ReadSectionTable() : std::vector<Section>();
        EmptyAbsentTables(sections);
        // Follows the order of the file's table, not that of `kReaders`.
        for (const Section& section : sections) ReadSection(payload, section);
        return true;
    } catch (const std::exception& error) {
        Log::Error("[WebGLInitCfgLzmaBundle] ReadLzma Fail, 数据已损坏, {0}", error.what());
        // Some tables may be half filled by now, so a later start must not take them for a
        // complete config.
        WebGLUpdateUrl::SetIsInitConfigRead(false);
        // With an empty list every section counts as absent, so tables already filled from this
        // file are emptied again too.
        EmptyAbsentTables({});
        return false;
    }
}

namespace {

// Owns the packed file from here on. False stands for a bad header, a failed unpacking or a
// damaged section, and the caller treats the three alike.
bool UnpackAndRead(std::string_view lzmaName, std::string_view md5, WebGLNativeData file, std::string_view filePath) {
    const float unpackStart = host::Time::GetRealtimeSinceStartup();
    const ContainerHeader header = ReadContainerHeader(file.GetNativeArray());
    if (!header.isValid) {
        Log::Error("[WebGLInitCfgLzmaBundle] ReadLzma Fail, 大小不一致， {0}, {1}", file.GetByteSize(),
                   header.totalSize);
        return false;
    }
    // Unlike other containers, this one is Brotli whatever its flag says.
    const auto unpacked =
        UnpackContainer(file.GetNativeArray(), header, lzmaName, md5, filePath, NativeMems::MemTag::Unknown);
    // Frees the packed bytes before the tables are built, so both are not held during the reading.
    // It must follow the unpacking, which reads them; the sizes logged below come from `header`.
    file.Dispose();
    if (!unpacked) return false;

    WebGLLoginLog::LogStep(
        Format("[WebGLInitCfgLzmaBundle] ReadLzma，解压大小：{0}m => {1}m, Cost: {2}s , useDecompressCache:{3}",
               ToMiB(header.totalSize), ToMiB(header.decompressSize),
               host::Time::GetRealtimeSinceStartup() - unpackStart, unpacked->isFromHostCache));
    // The reading's cost leaves out the logging of the unpacking.
    const float readStart = host::Time::GetRealtimeSinceStartup();
    // Only a view: `unpacked` has to live until the reading and the write to the host's cache are
    // done.
    const ByteSpan payload = unpacked->payload.GetNativeArray();
    if (!WebGLInitCfgLzmaBundle::ReadPayload(payload)) return false;
    WebGLLoginLog::LogStep(Format("[WebGLInitCfgLzmaBundle] ReadLzma，反序列化读取数据：Cost: {0}s ",
                                  host::Time::GetRealtimeSinceStartup() - readStart));

    // Comes after the successful read, so a payload that failed to parse is not stored for later
    // runs. One that came from the host's cache needs no second write.
    if (!unpacked->isFromHostCache)
        WebGLLoadUtility::GetWebGlLoadInterface().WriteDecompressLzmaBytesInWxCache(kInitConfigName, md5, payload);
    return true;
}

}  // namespace

bool WebGLInitCfgLzmaBundle::ReadLzma(std::string_view lzmaName, std::string_view md5, WebGLNativeData nativeData,
                                      std::string_view filePath) {
    if (!UnpackAndRead(lzmaName, md5, std::move(nativeData), filePath)) {
        // Otherwise the next attempt could find the same damaged copy in the cache.
        DeleteCachedContainer(lzmaName, md5);
        return false;
    }
    // Set only once the whole file is read. `ReadPayload` by itself only ever withdraws this mark,
    // so a direct caller has to set it.
    WebGLUpdateUrl::SetIsInitConfigRead(true);
    return true;
}

}  // namespace skiff
