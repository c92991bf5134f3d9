#pragma once

#include <gmock/gmock.h>

#include <map>

#include "core/system_infos.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/bundle/text_asset.h"
#include "host/loop/time.h"
#include "loading/cache/asset_bundle.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "loading/host_load.h"
#include "pack/package.h"
#include "support/frames.h"
#include "support/game/content.h"
#include "support/kept_values.h"
#include "support/log_capture.h"

namespace skiff::test {

using Fault = serve::Fault;

/// The answer to one request for a bundle, once it has come.
struct Download {
    std::optional<LoadResult> result;
    Ref<RGUIAssetBundle> bundle;
};

/// A host with a file cache of its own.
struct CachingHost final : IWebGLLoad {
    bool IsExistABInWxCache(std::string_view abName, std::string_view) override { return files.contains(abName); }
    bool IsExistFileInWxCache(std::string_view path) override { return files.contains(path); }
    int GetWxFileSize(std::string_view path) override;
    bool IsExistLzmaDecompressInWxCache(std::string_view path, int& fileSize) override;
    Ref<host::AssetBundle> TryLoadABInWxCache(std::string_view abName, std::string_view, std::string_view, bool,
                                              int) override;
    int TryLoadBytesInWxCache(std::string_view path, std::span<uint8_t> buffer) override;
    int TryLoadLzmaDecompressInWxCache(std::string_view path, std::span<uint8_t> buffer) override;
    void WriteDecompressLzmaBytesInWxCache(std::string_view abName, std::string_view md5, ByteSpan bytes) override;

    std::map<std::string, Bytes, std::less<>> files;
};

/// The loading layer alone, started, stepped and stopped in the application's order, against packed content on a real
/// server. The clock stands still unless a test lets time pass.
class LoadingTest : public ::testing::Test {
protected:
    LoadingTest();
    ~LoadingTest() override;

    /// A host bundle whose asset "name.txt" holds the bundle's name.
    void AddBundle(const std::string& name);
    /// A native-data bundle of one record.
    void AddNativeBundle(const std::string& name, const std::string& record);

    /// Packs, connects and reads the init config.
    void Start();
    void Connect();
    bool LoadInitConfig();
    void Stop();
    void Restart();

    /// Moves the clock on and turns one frame.
    static void Pass(double seconds);
    std::shared_ptr<Download> Request(std::string_view name, LoadPriority priority = LoadPriority::High,
                                      LoadRequester requester = LoadRequester::Unknown);
    /// Waits for the answer.
    Download Get(std::string_view name, LoadPriority priority = LoadPriority::High);
    /// The text of the bundle's "name.txt", or the name of the failure.
    std::string GetText(std::string_view name);

    serve::Server& Server() { return content.GetServer(); }
    Bytes ReadPublished(std::string_view prefix, std::string_view suffix = {}) const;
    std::string CachePathOf(std::string_view prefix, std::string_view suffix = {}) const;
    static std::string ReadName(RGUIAssetBundle& bundle);

    Content content;
    LogCapture log;
    /// Switches that last for the process, which some tests set.
    KeptValues<bool, bool, bool, MemoryCapacity, bool> keptSwitches{
        SystemInfos::s_DebugMode, SystemInfos::s_isIosWeb, SystemInfos::s_isInsideNetWork, WebGLMemory::memoryCapacity,
        WebGLMemory::isUseAppGraphicMem};
    bool isUseDiskCache = true;
    bool isUseLanguage = false;
    /// The development server's, unless a test sets another.
    std::string updateUrl;
};

}  // namespace skiff::test
