/*
 * Runs the loading layer alone, without the rest of an application. The constructor puts
 * process-wide state back to a fresh start and hooks StepLoading into the frame loop, so turning
 * frames is what moves downloads on. Connect sets the layer up, LoadInitConfig fetches and reads
 * the tables, and Start and Restart join the two. Request and Get then ask the queue for bundles,
 * and ReadName turns a bundle into text that a test can compare. Stop tears the layer down but
 * leaves the init config's tables, which is why Restart can find them again.
 */
#include "fixture.h"

#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/loop/loop.h"
#include "host/prefs/folders.h"
#include "loading/cache/base_res.h"
#include "loading/cache/encrypt.h"
#include "loading/cache/load_cache.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "loading/download/update_url.h"
#include "loading/init_config.h"
#include "loading/languages/languages.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/native_data/native_data_bundles.h"
#include "loading/preload.h"
#include "loading/string_pool.h"

namespace skiff::test {
namespace {

// The time is sampled first, so that the updates after it work with this frame's time and not the
// last one's.
void StepLoading() {
    SRPTime::Update();
    StringPool::Update();
    WebGLUpdateUrl::Update();
    WebGLLzmaBundles::Update();
    WebGLPreLoad::Update();
    WebGLBundleCache::Update();
    WebGLStealDownload::Update();
    WebGLStealLoad::Update();
    WebGLLoadUtility::Update();
    WebGLLoadCache::Update();
}

}  // namespace

// A size of 0 stands for a missing file as well as an empty one; the IsExist methods tell them
// apart.
int CachingHost::GetWxFileSize(std::string_view path) {
    return files.contains(path) ? static_cast<int>(files.find(path)->second.size()) : 0;
}

bool CachingHost::IsExistLzmaDecompressInWxCache(std::string_view path, int& fileSize) {
    fileSize = GetWxFileSize(path);
    return files.contains(path);
}

// The lookup goes by abName alone. A file that WriteDecompressLzmaBytesInWxCache stored is found
// only under its joined name, digest included.
Ref<host::AssetBundle> CachingHost::TryLoadABInWxCache(std::string_view abName, std::string_view, std::string_view,
                                                       bool, int) {
    return files.contains(abName) ? host::AssetBundle::LoadFromMemory(files.find(abName)->second) : nullptr;
}

// The count may be smaller than the buffer: a file of 10 bytes gives 10 for a buffer of 12, and 4
// for a buffer of 4. A missing file gives 0, and the check on the count then keeps the end
// iterator from being read.
int CachingHost::TryLoadBytesInWxCache(std::string_view path, std::span<uint8_t> buffer) {
    const int count = std::min(GetWxFileSize(path), static_cast<int>(buffer.size()));
    if (count > 0) std::copy_n(files.find(path)->second.begin(), count, buffer.begin());
    return count;
}

int CachingHost::TryLoadLzmaDecompressInWxCache(std::string_view path, std::span<uint8_t> buffer) {
    return TryLoadBytesInWxCache(path, buffer);
}

// The key joins name and digest: "lzmas/initcfg_brotli" and "0" are kept as
// "lzmas/initcfg_brotli_0". A second write under the same key replaces the first.
void CachingHost::WriteDecompressLzmaBytesInWxCache(std::string_view abName, std::string_view md5, ByteSpan bytes) {
    files[Format("{0}_{1}", abName, md5)].assign(bytes.begin(), bytes.end());
}

LoadingTest::LoadingTest() {
    // The manual clock must be in place before the first sample below, which would otherwise take
    // the time of the clock used before.
    host::Clock::UseManual(0);
    // A frame of its own: what the engine samples once a frame, such as the frame time, is not the last test's.
    SRPTime::Update();
    // The scripts' strings begin again at the first id, as in a fresh process.
    StringPool::Initialize();
    SystemInfos::s_isAssetBundle = true;
    // A process keeps the tables of the last init config over a stop; each test reads its own, as a fresh one would.
    WebGLUpdateUrl::SetIsInitConfigRead(false);
    // A game that ran before kept its shader bundle over its stop, for a next one of the same version to take up.
    WebGLBundleCache::Initialize();
    WebGLBundleCache::TryUnloadLastShaderAB();
    WebGLBundleCache::OnGameStop();
    // CachePathOf builds its paths below this same folder, so a test can plant or look for a
    // cached file there.
    host::Folders::SetPersistent(content.GetDataFolder());
    host::Folders::SetPackaged(content.GetBuiltinFolder() + "/packaged");
    host::Loop::On(host::FramePhase::Input).Add(this, StepLoading);
}

// Also runs for tests that never connected, so Stop has to work on a layer that was not started.
LoadingTest::~LoadingTest() {
    Stop();
    host::Loop::On(host::FramePhase::Input).Remove(this);
    // The host may be a local of the test body, so its pointer must not reach the next test.
    WebGLLoadUtility::SetWebGlLoadInterface(nullptr);
    WebGLPreLoad::SetPools(nullptr);
    // The queue keeps its settings over a stop; the next test starts with a fresh process's.
    WebGLLoadUtility::SetMaxDownloadCount(10);
    WebGLLoadUtility::SetMaxDownloadKbSize(10 * 1024);
    WebGLLoadUtility::SetBusyQueueDownloadingCount(10);
    WebGLLoadUtility::SetMaxSynLoadCountOnce(10);
    WebGLLoadUtility::SetIsUseSyncLoadFromWxCache(true);
    // A fresh process has no asset key until a game root reads one from its settings.
    EncryptMgr::SetKeyText("");
    EncryptMgr::InitEncryptKey();
    // A test may leave the log off, and later ones look for messages in it.
    Log::SetEnabled(true);
}

// The name is both the folder and the content: "old" writes "old" to assets/old/name.txt, so
// GetText("old") gives "old" when the load succeeds.
void LoadingTest::AddBundle(const std::string& name) {
    content.Write(Format("assets/{0}/name.txt", name), name);
}

// The lambda copies both strings, so it does not depend on how long the caller's live.
void LoadingTest::AddNativeBundle(const std::string& name, const std::string& record) {
    content.Generate([=](pack::Package& package) {
        package.AddNativeAsset(name, "record", pack::NativeType::Mesh, AsBytes(record));
    });
}

// Reads updateUrl, isUseDiskCache and isUseLanguage, so a test sets them before this call.
void LoadingTest::Connect() {
    WebGLLanguages::Initialize(isUseLanguage);
    WebGLLzmaBundles::Initialize();
    WebGLBundleCache::Initialize();
    WebGLPreLoad::Initialize();
    NativeDataBundles::Initialize();
    WebGLUpdateUrl::Init(updateUrl.empty() ? Server().GetUpdateUrl() : updateUrl, Server().GetBackupUrl(), nullptr);
    if (isUseDiskCache) WebGLLoadCache::Initialize();
    WebGLLoadUtility::Initialize("192.0.2.1");
    // The version is compared with the last login's. After the constructor it counts as changed,
    // because no init config is marked as read; after a Restart with the same content it does not.
    WebGLUpdateUrl::SetAssetVersion(content.GetAssetVersion());
}

bool LoadingTest::LoadInitConfig() {
    const std::string path = "lzmas/initcfg_brotli_" + content.GetAssetVersion();
    // Empty until the answer comes, so a failed read (false) is not taken for one still under way.
    std::optional<bool> isRead;
    const auto read = [&](bool isSucc, WebGLNativeData data) {
        // A failed download skips ReadLzma, and its data is left alone.
        isRead = isSucc && WebGLInitCfgLzmaBundle::ReadLzma("lzmas/initcfg_brotli", content.GetAssetVersion(),
                                                            std::move(data), path);
    };
    WebGLLoadUtility::RequestGetLzma(WebGLUpdateUrl::GetUpdateUrl() + "/" + path, 0, read, 0, 60, true,
                                     LoadPriority::Normal);
    EXPECT_TRUE(AwaitFrames([&] { return isRead.has_value(); }));
    return isRead.value_or(false);
}

void LoadingTest::Start() {
    content.Pack();
    Connect();
    ASSERT_TRUE(LoadInitConfig());
    // Requests counted by a test begin after the init config's own.
    Server().ClearRequests();
}

void LoadingTest::Stop() {
    WebGLBaseRes::Dispose();
    WebGLLoadUtility::Clear();
    WebGLLoadCache::Clear();
    WebGLStealDownload::Clear();
    WebGLStealLoad::Clear();
    WebGLLanguages::OnGameStop();
    WebGLUpdateUrl::OnGameStop();
    WebGLPreLoad::OnGameStop();
    WebGLLzmaBundles::OnGameStop();
    WebGLBundleCache::OnGameStop();
    NativeDataBundles::OnGameStop();
}

// Packs nothing: a test that added content packs it first. The requests are cleared before
// connecting, so unlike after Start, those for the init config stay in the count.
void LoadingTest::Restart() {
    Stop();
    Server().ClearRequests();
    Connect();
    ASSERT_TRUE(LoadInitConfig());
}

// The clock moves before the frame, so the frame already sees the new time.
void LoadingTest::Pass(double seconds) {
    host::Clock::Advance(seconds);
    StepFrames();
}

// The callback shares ownership of the answer, which may therefore come after the caller has let
// go of it. The result stays empty until then, and a second answer fails the test.
std::shared_ptr<Download> LoadingTest::Request(std::string_view name, LoadPriority priority, LoadRequester requester) {
    auto download = std::make_shared<Download>();
    const auto answer = [download](ILoadItem*, RGUIAssetBundle* bundle, LoadResult result) {
        EXPECT_FALSE(download->result) << "answered twice";
        *download = {result, bundle};
    };
    WebGLLoadUtility::DownloadAssetBundle(name, answer, priority, requester);
    return download;
}

Download LoadingTest::Get(std::string_view name, LoadPriority priority) {
    const auto download = Request(name, priority);
    EXPECT_TRUE(AwaitFrames([&] { return download->result.has_value(); })) << name;
    return *download;
}

std::string LoadingTest::ReadName(RGUIAssetBundle& bundle) {
    if (bundle.IsNativeDataBundle()) return std::string(AsText(bundle.GetNativeDataBundle()->GetNativeArray()));
    const Ref<host::TextAsset> text = bundle.LoadAsset<host::TextAsset>("name.txt");
    return text ? std::string(text->GetText()) : "";
}

// A request without an answer reads as Cancel, the same text as one that was cancelled.
std::string LoadingTest::GetText(std::string_view name) {
    const Download download = Get(name);
    return download.bundle ? ReadName(*download.bundle) : EnumName(download.result.value_or(LoadResult::Cancel));
}

Bytes LoadingTest::ReadPublished(std::string_view prefix, std::string_view suffix) const {
    return host::ReadFile(content.GetCdnFolder() + "/" + content.FindPublished(prefix, suffix)).value();
}

// Pairs with ReadPublished: the same published name, below the data folder instead of the CDN's. A
// test can read a published file, damage it and write it here as the cached copy.
std::string LoadingTest::CachePathOf(std::string_view prefix, std::string_view suffix) const {
    return content.GetDataFolder() + "/" + content.FindPublished(prefix, suffix);
}

}  // namespace skiff::test
