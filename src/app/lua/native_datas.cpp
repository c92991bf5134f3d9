/*
 * Keeps the list of Lua bundles, downloads and joins their parts, and hands out the Lua files
 * inside. ReadDataInBuffer fills the tables, LoadLuaAb picks a build and fetches its parts, and
 * LoadLuaBytes then reads from the joined body. Initialize must come before downloads arrive,
 * since their results are dropped otherwise. Update, called per frame, compacts the bodies and
 * runs a background download that fills the disk cache and can swap in compressed bundles.
 * Everything shares one global state, whose Run part is cleared by OnGameStop.
 */
#include "app/lua/native_datas.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "app/lua/bundle_body.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/streams/md5.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/base/ordered_map.h"
#include "host/base/ref.h"
#include "loading/cache/load_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/cdn_br.h"
#include "loading/download/download_queue.h"
#include "loading/download/native_data_load.h"
#include "loading/download/update_url.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

// Marks a list entry as the compressed form of another bundle: "lua/misc_ab_compress" stands for
// "lua/misc_ab".
constexpr std::string_view kCompressSuffix = "_compress";
constexpr std::string_view kNoMetaSuffix = "_no_meta";
constexpr std::string_view kLuaFolder = "lua/";
constexpr std::string_view kProfileFolder = "lua/profile/";
constexpr int kDownloadTries = 8;
constexpr int kDownloadTimeoutSeconds = 60;
// At 60 frames a second this is a pass about every 3.3 seconds.
constexpr int kCompactionFrames = 200;
constexpr float kRoutineCompactionShare = 0.5f;
constexpr float kEagerCompactionShare = 0.1f;
constexpr float stealDownloadDelayTime = 30;
constexpr int kMegabyte = 1024 * 1024;

enum class LoadState { None, Loading, Success, Failed };
// None means that the disk cache has not been asked yet, or that the last answer no longer holds.
enum class CacheState { None, Yes, No };

/// One downloadable part of a bundle.
struct SubAbItem final : RefCounted {
    // Serves both as the key in the disk cache and as the end of the download address. The md5 is
    // part of it, so new content gets a new name and an old cached copy is not picked up.
    std::string GetFileName() const { return Format("{0}_{1}.txt", name, md5); }

    // Asks the cache once and remembers the answer. Code that changes the md5 or deletes the file
    // must set cacheState back to None.
    CacheState GetCacheState() {
        if (cacheState == CacheState::None) {
            cacheState = WebGLLoadCache::IsExistFileInCache(GetFileName()) ? CacheState::Yes : CacheState::No;
        }
        return cacheState;
    }

    std::string name;
    int size = 0;
    std::string md5;
    LoadState loadState = LoadState::None;
    CacheState cacheState = CacheState::None;
    /// What the background download keeps until all parts of a compressed bundle are there.
    WebGLNativeData nativeData;
};

using Parts = std::vector<Ref<SubAbItem>>;

// A bundle can be loaded from either of two part lists, the plain one or the JIT one. LoadLuaAb
// chooses per request, and both end up in the same body.
struct LuaAbItem final : RefCounted {
    std::string name;
    Parts subAbItems;
    Parts jitSubAbItems;
    bool isCompressed = false;
    /// Listed as the smaller JIT build, or took that build's parts.
    bool isNoMeta = false;
    LuaBundleBody body;
};

using Bundle = Ref<LuaAbItem>;

// Holds the bundle as well as the part, because the arrival of one part may complete the bundle.
struct StealItem {
    Bundle luaABItem;
    Ref<SubAbItem> part;
};

/// What a stop resets.
struct Run {
    bool isInitialized = false;
    OrderedMap<std::string, Bundle> luaAbDic;
    // Maps a plain name to its profile twin, such as "lua/misc_ab" to "lua/profile/misc_ab". That
    // the twin is itself listed is not checked.
    StringMap<std::string> profileAbNameDic;
    // Compressed bundles wait here, outside luaAbDic, so lookups do not see them until
    // ApplyCompressLua puts them in the plain bundle's place.
    std::vector<Bundle> compressedList;
    bool hasCheckdCompressLua = false;
    bool hasEnterGameScene = false;
    StringSet canRequireLuaNameSet;

    // The background download starts in two stages: the role's level sets this flag, and the
    // countdown then sets isRealStealDownloadStart.
    bool isStealDownloadStart = false;
    bool isRealStealDownloadStart = false;
    // Counts up from zero towards stealDownloadDelayTime.
    float countDownTime = 0;
    std::deque<StealItem> waitDownloadQueue;
    bool isStealDownloading = false;
};

// The fields declared here outlive OnGameStop, unlike those of Run. A new field belongs in Run if
// a stop should reset it.
struct State : Run {
    int startStealDownloadLevel = 10;
    /// Tells the downloads of this run from those that an earlier one left under way.
    int runNumber = 0;
};

State state;

bool Contains(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}

// Adds in 64 bits, so that a sum beyond the int range can still be compared with kIntMax by
// TryCombineSubData.
int64_t SumOfSizes(const Parts& parts) {
    int64_t sum = 0;
    for (const auto& part : parts) sum += part->size;
    return sum;
}

bool HasCached(const LuaAbItem& bundle) {
    return std::ranges::all_of(bundle.subAbItems,
                               [](const auto& part) { return part->GetCacheState() == CacheState::Yes; });
}

Bundle FindBundle(std::string_view name) {
    const Bundle* bundle = state.luaAbDic.Find(name);
    return bundle ? *bundle : nullptr;
}

std::string ConvertRealAbName(std::string_view abName) {
    const auto twin = state.profileAbNameDic.find(abName);
    return WebGLLuaNativeDatas::isOpenProfile && twin != state.profileAbNameDic.end() ? twin->second
                                                                                      : std::string(abName);
}

std::string ReadPooledName(MemStream& stream) {
    return std::string(StringPool::GetString(stream.ReadInt(), true));
}

// The count is a single byte, and zero gives an empty list. Each part follows as size, name and
// md5, and the reads must keep that order.
Parts ReadParts(MemStream& stream) {
    Parts parts(stream.ReadByte());
    for (auto& part : parts) {
        part = MakeRef<SubAbItem>();
        part->size = stream.ReadInt();
        part->name = ReadPooledName(stream);
        part->md5 = ReadPooledName(stream);
    }
    return parts;
}

void AddPlainBundle(const Bundle& bundle) {
    const std::string& name = bundle->name;
    // The error leaves ReadDataInBuffer with the tables partly filled, which is why that function
    // clears them before it reads.
    if (FindBundle(name)) throw ReadError("the Lua bundle " + name + " is listed twice");
    state.luaAbDic[name] = bundle;
    if (name.starts_with(kLuaFolder) && !name.starts_with("lua/profile")) {
        state.profileAbNameDic[name] = std::string(kProfileFolder) + name.substr(kLuaFolder.size());
    }
}

// Needs the complete list, as a no-meta entry may come before the plain bundle it belongs to. Its
// JIT parts replace the plain bundle's; an entry whose JIT parts add up to zero bytes changes
// nothing.
void UseNoMetaBuilds(const std::vector<Bundle>& noMetaList) {
    for (const Bundle& noMeta : noMetaList) {
        const Bundle plain = FindBundle(noMeta->name.substr(0, noMeta->name.size() - kNoMetaSuffix.size()));
        if (plain && SumOfSizes(noMeta->jitSubAbItems) > 0) {
            plain->jitSubAbItems = noMeta->jitSubAbItems;
            plain->isNoMeta = true;
        }
    }
}

/// A list may give something other than a whole digest, which then only names the file.
bool IsIntact(const SubAbItem& part, ByteSpan bytes) {
    constexpr std::size_t kDigestLength = 32;
    // Must come before the digest, because first() requires that many bytes to exist. Extra bytes
    // at the end are accepted and left out of the digest.
    if (part.size < 0 || std::ssize(bytes) < part.size) return false;
    const bool hasDigest =
        part.md5.size() == kDigestLength && part.md5.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    return !hasDigest || EqualsIgnoreCase(MD52::GetMD5(AsText(bytes.first(part.size))), part.md5);
}

// A part may be cached under its own name or under that of its CDN variant, so both go. Otherwise
// the next try could read the same bad bytes again.
void DeleteCachedFile(SubAbItem& part) {
    const std::string fileName = part.GetFileName();
    WebGLLoadUtility::DelDiskCacheFile(fileName);
    if (const auto variant = WebGLCdnBr::TryGetCdnBrUrl(fileName)) WebGLLoadUtility::DelDiskCacheFile(variant->url);
    part.cacheState = CacheState::None;
}

// Fetches one part, checks it and records its load state before telling the caller. Both the
// foreground loads and the background download come through here.
void DownloadLuaAb(const Ref<SubAbItem>& part, NativeDataCompletion completion) {
    part->loadState = LoadState::Loading;
    const std::string url = Format("{0}/{1}", WebGLUpdateUrl::GetUpdateUrl(), part->GetFileName());
    auto arrive = [=, completion = std::move(completion), run = state.runNumber](bool isSucc, WebGLNativeData data) {
        // After a stop the completion is not called at all. The run number is needed besides the
        // flag, since a new Initialize sets the flag again while old transfers may still be
        // arriving.
        if (!state.isInitialized || run != state.runNumber) return;
        if (isSucc && !IsIntact(*part, data.GetNativeArray())) {
            Log::Error("[WebGLLuaNativeDatas] {0} does not match its md5", url);
            DeleteCachedFile(*part);
            data.Dispose();
            isSucc = false;
        }
        if (!isSucc) {
            WebGLLogs::LogError(WebGLLogType::Error_One,
                                Format("[WebGLLuaJitNativeDatas] DownloadLuaAb 加载失败 {0}", url));
        }
        part->loadState = isSucc ? LoadState::Success : LoadState::Failed;
        completion(isSucc, std::move(data));
    };
    WebGLNativeDataLoad::RequestGetNativeData(url, part->name, part->size, AllocatorType::Persistent, std::move(arrive),
                                              kDownloadTries, kDownloadTimeoutSeconds, false, LoadPriority::WxSync);
}

/// Joins the parts into the bundle's body and reads its file table.
bool TryCombineSubData(LuaAbItem& bundle, const Parts& parts, std::span<const WebGLNativeData> datas) {
    try {
        // The sum is cast to int for the allocation below, so it has to be checked first.
        if (SumOfSizes(parts) > kIntMax) throw ReadError("it is too large");
        NativeArray<uint8_t> joined = AllocateLuaBytes(static_cast<int>(SumOfSizes(parts)), Allocator::Persistent);
        uint8_t* next = joined.data();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Takes exactly the listed size, so surplus bytes of a part do not shift the ones that
            // follow. A part that is too short ends in the handler below.
            const ByteSpan part = MemStream(datas[i].GetNativeArray()).ReadSpan(parts[i]->size);
            next = std::copy(part.begin(), part.end(), next);
        }
        // The new body is built before it is assigned, so a damaged file table leaves the previous
        // body in place.
        bundle.body = LuaBundleBody(std::move(joined), bundle.isCompressed);
    } catch (const ReadError& error) {
        Log::Error("[WebGLLuaNativeDatas] {0} is damaged: {1}", bundle.name, error.what());
        // The failure does not tell which part is bad, so all of them are removed from the cache.
        for (const auto& part : parts) DeleteCachedFile(*part);
        return false;
    }
    state.canRequireLuaNameSet.insert(bundle.body.GetLuaNames().begin(), bundle.body.GetLuaNames().end());
    return true;
}

// Requests all parts at once and reports a single result after the last has arrived. The list must
// not be empty: without an arrival the completion would not run. LoadLuaAb checks this beforehand.
void LoadSubLuaAbs(const Bundle& bundle, const Parts& parts, WebGLLuaNativeDatas::Completion completion) {
    struct Load final : RefCounted {
        Load(Bundle bundle, Parts parts, WebGLLuaNativeDatas::Completion completion)
            : bundle(std::move(bundle)), parts(std::move(parts)), completion(std::move(completion)) {}

        Bundle bundle;
        Parts parts;
        WebGLLuaNativeDatas::Completion completion;
        std::vector<WebGLNativeData> datas;
        std::size_t loadedCount = 0;
        bool isSucc = true;
    };
    const auto load = MakeRef<Load>(bundle, parts, std::move(completion));
    // Parts may arrive in any order and are stored by index, so the slots must exist before the
    // first request.
    load->datas.resize(parts.size());
    for (std::size_t i = 0; i < load->parts.size(); ++i) {
        // A part that the background download is fetching shares its transfer with this request.
        DownloadLuaAb(load->parts[i], [load, i](bool isSucc, WebGLNativeData data) {
            load->datas[i] = std::move(data);
            load->isSucc &= isSucc;
            // Failed parts count too, so the completion waits for the last part even when an
            // earlier one failed. With three parts, the first two arrivals return here and the
            // third goes on.
            if (++load->loadedCount < load->parts.size()) return;
            const bool isLoaded = load->isSucc && TryCombineSubData(*load->bundle, load->parts, load->datas);
            load->datas.clear();
            load->completion(isLoaded);
        });
    }
}

std::string PlainNameOf(const LuaAbItem& compressed) {
    return ReplaceAll(compressed.name, kCompressSuffix, "");
}

void ApplyCompressLua(const Bundle& bundle, bool disposeOld) {
    // Lookups use the plain name, so the bundle has to drop its suffix before it goes into the
    // table.
    bundle->name = PlainNameOf(*bundle);
    const Bundle old = FindBundle(bundle->name);
    const int oldSize = old ? old->body.GetByteSize() : 0;
    // A bundle in use must not give way to one that nobody is going to load.
    if (oldSize > 0 && !disposeOld) return;
    // Only a swap that changes the memory held is told of.
    if (oldSize > 0 && oldSize != bundle->body.GetByteSize())
        Log::Error("卸载掉旧的Lua Native内存 {0}: {1}Mb", old->name, oldSize / kMegabyte);
    state.luaAbDic[bundle->name] = bundle;
}

/// Small devices trade time for memory by keeping files compressed, where that delays nobody.
void TryUseCompressLua(std::string_view abName) {
    // The flag is set by the first request for a misc bundle; other names do not reach the
    // exchange. The decision is thus made once per run, even if the next line then turns
    // compression down.
    if (!Contains(abName, "lua/misc") || std::exchange(state.hasCheckdCompressLua, true)) return;
    if (WebGLLuaNativeDatas::isOpenProfile || !WebGLMemory::IsLowCapacity()) return;
    for (const Bundle& bundle : state.compressedList) {
        // On the lowest devices and on the web the background download does not start, so waiting
        // for it would be useless and the compressed bundle is taken even when it is not cached.
        if (HasCached(*bundle) || WebGLMemory::memoryCapacity == MemoryCapacity::Lowest || SystemInfos::s_Web) {
            Log::Error("{0} 本地有缓存，使用Lua Br压缩", bundle->name);
            ApplyCompressLua(bundle, false);
        } else if (state.hasEnterGameScene) {
            Log::Info("{0} 本地无缓存，但是从新手跑上来，有充足时间下载Lua Br压缩", bundle->name);
            ApplyCompressLua(bundle, false);
        } else {
            for (const auto& part : bundle->subAbItems) state.waitDownloadQueue.push_back({bundle, part});
            Log::Info("{0} Lua Br本地无缓存，加入偷偷下载", bundle->name);
        }
    }
}

bool PrefersJit(const LuaAbItem& bundle) {
    if (!WebGLLuaNativeDatas::isUseJit || bundle.jitSubAbItems.empty()) return false;
    if (WebGLMemory::IsLowCapacity() && Contains(bundle.name, "/misc_ab")) return false;
    int64_t downloadSize = 0;
    for (const auto& part : bundle.jitSubAbItems) {
        if (part->GetCacheState() != CacheState::Yes) downloadSize += part->size;
    }
    // Compares what the JIT build still has to download with the full size of the plain build.
    // With JIT parts of 300 cached and 200 missing bytes against 400 plain ones, 200 is less than
    // 400 and JIT wins. A tie goes to the plain build.
    return downloadSize < SumOfSizes(bundle.subAbItems);
}

void TryDeleteNoJitCacheFile(const LuaAbItem& bundle) {
    if (bundle.name == "lua/login_ab") return;
    for (std::size_t i = 0; i < bundle.subAbItems.size(); ++i) {
        const std::string fileName =
            Format("{0}_{1}_{2}.txt", bundle.subAbItems[i]->name, i, bundle.subAbItems[i]->md5);
        if (WebGLLoadCache::IsExistFileInCache(fileName)) WebGLLoadUtility::DelDiskCacheFile(fileName);
    }
}

void StartStealDownload() {
    // Set before the JIT check, because the queue may already hold compressed parts from
    // TryUseCompressLua, which have to be fetched with JIT off as well.
    state.isRealStealDownloadStart = true;
    if (!WebGLLuaNativeDatas::isUseJit) return;
    for (const auto& [name, bundle] : state.luaAbDic) {
        if (Contains(name, kProfileFolder) != WebGLLuaNativeDatas::isOpenProfile) continue;
        for (const auto& part : bundle->jitSubAbItems) {
            // PrefersJit turns the JIT build of misc bundles down on such devices, so fetching it
            // would be wasted.
            const bool isUnusable = WebGLMemory::IsLowCapacity() && Contains(part->name, "misc_ab_jit");
            if (!isUnusable && part->GetCacheState() != CacheState::Yes)
                state.waitDownloadQueue.push_back({bundle, part});
        }
    }
}

void CheckStealDownload() {
    // The second test also makes the start happen once. At 29.99 seconds a frame of 0.02 gives
    // 30.01 and starts the download; the next frame returns here.
    if (!state.isStealDownloadStart || state.countDownTime > stealDownloadDelayTime) return;
    if (WebGLMemory::memoryCapacity == MemoryCapacity::Lowest || SystemInfos::s_Web) return;
    state.countDownTime += SRPTime::GetDeltaTime();
    if (state.countDownTime > stealDownloadDelayTime) StartStealDownload();
}

/// Swaps a compressed bundle in once the background download has fetched the last of its parts.
void TrySwapInCompressed(const Bundle& bundle) {
    const auto hasState = [](LoadState wanted) {
        return [wanted](const auto& part) { return part->loadState == wanted; };
    };
    const bool hasFailed = std::ranges::any_of(bundle->subAbItems, hasState(LoadState::Failed));
    // With no failure and some part still missing, the data stays with the parts until a later
    // arrival.
    if (!hasFailed && !std::ranges::all_of(bundle->subAbItems, hasState(LoadState::Success))) return;

    std::vector<WebGLNativeData> datas;
    // Moves the data out on failure too, so that the parts do not hold on to memory for a swap
    // that will not happen.
    for (const auto& part : bundle->subAbItems) datas.push_back(std::move(part->nativeData));
    if (hasFailed) return;
    Log::Error("{0} 偷偷下载完成，使用Lua Br压缩，并卸载掉旧的Native内存", bundle->name);
    if (TryCombineSubData(*bundle, bundle->subAbItems, datas)) ApplyCompressLua(bundle, true);
}

void TryStealDownloadLuaAB() {
    if (!state.isRealStealDownloadStart || state.isStealDownloading || state.waitDownloadQueue.empty()) return;
    // Background work gives way to other downloads and is tried again in a later frame.
    if (WebGLLoadUtility::GetDownloadingCount() > 0) return;
    const StealItem item = std::move(state.waitDownloadQueue.front());
    state.waitDownloadQueue.pop_front();
    // A part that a foreground load has already requested is dropped from the queue, whatever
    // became of that request.
    if (item.part->loadState != LoadState::None) return;

    state.isStealDownloading = true;
    DownloadLuaAb(item.part, [item](bool isSucc, WebGLNativeData data) {
        state.isStealDownloading = false;
        if (isSucc) item.part->cacheState = CacheState::Yes;
        // Any other part was wanted only in the disk cache.
        if (!item.luaABItem->name.ends_with(kCompressSuffix)) return;
        item.part->nativeData = std::move(data);
        TrySwapInCompressed(item.luaABItem);
    });
}

void CompactAll(float threshold) {
    for (const auto& [name, bundle] : state.luaAbDic) bundle->body.TryCompactionBuffer(threshold);
}

}  // namespace

void WebGLLuaNativeDatas::Initialize() {
    state.isInitialized = true;
}

void WebGLLuaNativeDatas::Update() {
    // Frame 0 also matches, when there may be no bundles yet; the loop then does nothing.
    if (SRPTime::frameCount % kCompactionFrames == 0) CompactAll(kRoutineCompactionShare);
    // Runs before the next call so that the frame that ends the countdown can already start a
    // download.
    CheckStealDownload();
    TryStealDownloadLuaAB();
}

void WebGLLuaNativeDatas::OnGameStop() {
    // Assigns to the base part alone, which resets every field of Run and leaves the start level
    // and the run number as they are.
    static_cast<Run&>(state) = {};
    ++state.runNumber;
    isOpenProfile = false;
}

void WebGLLuaNativeDatas::ReadDataInBuffer(MemStream& stream, int offset, int) {
    // An earlier copy of the init config may have failed half-way.
    state.luaAbDic.clear();
    state.profileAbNameDic.clear();
    state.compressedList.clear();

    std::vector<Bundle> noMetaList;
    stream.position = offset;
    for (int count = stream.ReadCount(); count > 0; --count) {
        const auto bundle = MakeRef<LuaAbItem>();
        bundle->name = ReadPooledName(stream);
        bundle->subAbItems = ReadParts(stream);
        bundle->jitSubAbItems = ReadParts(stream);
        bundle->isCompressed = bundle->name.ends_with(kCompressSuffix);
        bundle->isNoMeta = bundle->name.ends_with(kNoMetaSuffix);
        if (bundle->isCompressed) {
            state.compressedList.push_back(bundle);
        } else if (bundle->isNoMeta) {
            noMetaList.push_back(bundle);
        } else {
            AddPlainBundle(bundle);
        }
    }
    // Other devices drop the no-meta list here and keep the JIT parts that the plain entries came
    // with.
    if (WebGLMemory::memoryCapacity == MemoryCapacity::Big) UseNoMetaBuilds(noMetaList);
}

bool WebGLLuaNativeDatas::IsListed(std::string_view abName) {
    return FindBundle(abName) != nullptr;
}

void WebGLLuaNativeDatas::TryChangeLuaManifestForLang(std::string_view subAbName, std::string_view md5, int byteSize) {
    // A part name is cut at its last underscore to find the bundle: "lua/misc_ab_0" gives
    // "lua/misc_ab". A name without "_ab_" is looked up as it is.
    const Bundle bundle =
        FindBundle(Contains(subAbName, "_ab_") ? subAbName.substr(0, subAbName.rfind('_')) : subAbName);
    if (!bundle) return;
    for (const Parts* parts : {&bundle->subAbItems, &bundle->jitSubAbItems}) {
        for (const auto& part : *parts) {
            if (part->name != subAbName) continue;
            part->md5 = md5;
            part->size = byteSize;
            part->cacheState = CacheState::None;
        }
    }
}

void WebGLLuaNativeDatas::LoadLuaAb(std::string_view abName, Completion completion) {
    // Must come before the lookup, as it may replace the bundle that the table holds under this
    // name.
    TryUseCompressLua(abName);
    const std::string realName = ConvertRealAbName(abName);
    const Bundle bundle = FindBundle(realName);
    const bool isJit = bundle && PrefersJit(*bundle);
    if (!bundle || (!isJit && bundle->subAbItems.empty())) {
        Log::Error("[WebGLLuaNativeDatas] the Lua bundle list has no parts for {0}", realName);
        return completion(false);
    }
    if (isJit) TryDeleteNoJitCacheFile(*bundle);
    LoadSubLuaAbs(bundle, isJit ? bundle->jitSubAbItems : bundle->subAbItems, std::move(completion));
}

std::vector<std::string> WebGLLuaNativeDatas::GetAllAssetNames(std::string_view abName) {
    const Bundle bundle = FindBundle(ConvertRealAbName(abName));
    return bundle ? bundle->body.GetLuaNames() : std::vector<std::string>();
}

std::optional<std::string_view> WebGLLuaNativeDatas::LoadLuaBytes(std::string_view abName, std::string_view luaName,
                                                                  bool ignoreRepectCheck) {
    const std::string realName = ConvertRealAbName(abName);
    const Bundle bundle = FindBundle(realName);
    // A null header covers both an unlisted bundle and a file that the bundle does not contain.
    const LuaBundleBody::Header* header = bundle ? bundle->body.FindHeader(luaName) : nullptr;
    if (!header) {
        Log::Error("[WebGLLuaNativeDatas] LoadLuaBytes Error，{0} 不在{1}包里", luaName, realName);
        return std::nullopt;
    }
    if (header->loaded && !ignoreRepectCheck) {
        Log::Error("[WebGLLuaNativeDatas] BigBug！！！重复加载lua文件，{0}", luaName);
        return std::nullopt;
    }
    // The result is a view handed on as the body gave it, without a copy.
    const std::optional<std::string_view> bytes = bundle->body.Load(luaName);
    if (!bytes) Log::Error("[WebGLLuaNativeDatas] {0} of {1} does not decode, or is no longer held", luaName, realName);
    return bytes;
}

bool WebGLLuaNativeDatas::IsCanRequireLuaFile(std::string_view fileName) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so nothing is removed.
    // "Game/UI/Main.lua.txt" becomes "Main.lua.txt" here and "main" in the lookup below.
    fileName.remove_prefix(fileName.rfind('/') + 1);
    return state.canRequireLuaNameSet.contains(ToLower(fileName.substr(0, fileName.find('.'))));
}

void WebGLLuaNativeDatas::TryCompactionAllBuffer() {
    CompactAll(kEagerCompactionShare);
}

int WebGLLuaNativeDatas::GetTotalNativeMemSize() {
    int total = 0;
    for (const auto& [name, bundle] : state.luaAbDic) {
        if (bundle->body.HoldsFiles()) total += bundle->body.GetByteSize();
    }
    return total;
}

void WebGLLuaNativeDatas::OnEnterGameScene(int roleLevel) {
    state.hasEnterGameScene = true;
    OnRoleLevelChange(roleLevel);
}

void WebGLLuaNativeDatas::OnRoleLevelChange(int roleLevel) {
    // The flag is set but not taken back, so a lower level later in the run does not stop the
    // download. With the default of 10, level 9 does nothing and level 10 starts the countdown.
    if (roleLevel >= state.startStealDownloadLevel) state.isStealDownloadStart = true;
}

void WebGLLuaNativeDatas::SetStealDownloadLevel(int level) {
    // Takes effect at the next level report; a level reported earlier is not compared again.
    state.startStealDownloadLevel = level;
}

}  // namespace skiff
