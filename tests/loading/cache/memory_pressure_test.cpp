/*
 * Tests three static parts that deal with memory: the budget that turns memory figures into a
 * state, the collector that tells the host when to collect, and the pool of shared buffers. Time
 * is advanced with Pass and the reserved memory is set by an override, so each Update acts on
 * known figures. The results are read from getters, from the log and from hooks. Since the static
 * state outlives a test, hooks are taken out again, and the buffer tests compare against earlier
 * counts or accept larger totals.
 */
#include "loading/cache/memory_pressure.h"

#include "core/containers/list.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/memory_profile.h"
#include "host/base/memory.h"
#include "host/base/numeric.h"
#include "host/gfx/formats.h"
#include "host/gfx/mesh.h"
#include "host/gfx/render_texture.h"
#include "host/scene/scene.h"
#include "loading/cache/js_gc.h"
#include "loading/cache/shared_buffers.h"
#include "loading/fixture.h"
#include "support/mapped_pages.h"

namespace skiff::test {
namespace {

// This is an int, so a product with it overflows from a factor of 2048 on. Larger amounts need 64
// bits or several calls.
constexpr int kMiB = 1024 * 1024;

class MemoryBudget : public LoadingTest {
protected:
    /// The device class survives a game stop, as on a device; each test starts from the class of a fresh process.
    MemoryBudget() {
        WebGLMemory::memoryCapacity = MemoryCapacity::Low;
        WebGLMemory::isUseAppGraphicMem = false;
    }
    /// The collector keeps its actions past the test, and a test's actions capture its locals.
    ~MemoryBudget() override { WebGLJSGC::Initialize(nullptr, nullptr); }
    // Sets the reserved memory and lets the given number of samples be taken, one for each Update.
    // Each step is slightly longer than a second so that it surely passes the sampling interval.
    // The override stays in force after the call.
    static void Sample(int mebibytes, int seconds = 1) {
        host::Memory::OverrideReserved(int64_t{mebibytes} * kMiB);
        for (int second = 0; second < seconds; ++second) {
            Pass(1.001);
            WebGLMemory::Update();
        }
    }
};

TEST_F(MemoryBudget, StateAndKillPercentFollowTheMemoryClass) {
    struct Case {
        MemoryCapacity capacity;
        bool isAppGraphicMem;
        int mebibytes;
        MemoryState state;
        float killPercent;
    };
    for (const Case& test :
         std::initializer_list<Case>{{MemoryCapacity::Low, false, 309, MemoryState::Safe, 0},
                                     {MemoryCapacity::Low, false, 379, MemoryState::Warm, 0.3f},
                                     {MemoryCapacity::Low, false, 381, MemoryState::Dangerous, 0.3f + 0.5f / 30},
                                     {MemoryCapacity::Lowest, false, 381, MemoryState::Crash, 0.95f},
                                     {MemoryCapacity::Big, false, 381, MemoryState::Safe, 0},
                                     {MemoryCapacity::Big, true, 215, MemoryState::Warm, 0.15f}}) {
        WebGLMemory::memoryCapacity = test.capacity;
        WebGLMemory::isUseAppGraphicMem = test.isAppGraphicMem;
        WebGLMemory::Initialize();
        // These 10 MiB are added to the reserved memory when the class is judged outside the app
        // mode. For the Low class, 379 + 10 = 389 is still Warm while 381 + 10 = 391 is Dangerous.
        // The extra 0.5/30 there fits one MiB past 390 on a slope of 0.5 over 30 MiB.
        WebGLMemory::IncGraphicMem(10 * kMiB);
        Sample(test.mebibytes);
        EXPECT_EQ(WebGLMemory::GetMemoryState(), test.state) << test.mebibytes;
        EXPECT_FLOAT_EQ(WebGLMemory::GetCurKillLessHpPercent(), test.killPercent) << test.mebibytes;
    }
}

TEST_F(MemoryBudget, WarnsOfACrashAndAsksForUnloadsForAWhileAfter) {
    WebGLMemory::Initialize();
    // Five seconds above the bound of 430 pass without a warning and the sixth brings the first.
    // The next takes 15 more: after 14 the count is still 1, and one second later it is 2.
    for (const auto& [seconds, warnings] : {std::pair(5, 0), {1, 1}, {14, 1}, {1, 2}}) {
        Sample(500, seconds);
        EXPECT_EQ(log.Count("达到崩溃值 500/430"), warnings);
    }
    // Memory is low again, but the wish to unload outlasts the crash state: it still holds after
    // four seconds and has ended after the fifth.
    Sample(1, 4);
    EXPECT_TRUE(WebGLMemory::IsNeedUnloadAsset(AssetUnloadPolicy::Normal));
    EXPECT_FALSE(WebGLMemory::IsNeedUnloadAsset(AssetUnloadPolicy::NotUnload));
    Sample(1);
    EXPECT_FALSE(WebGLMemory::IsNeedUnloadAsset(AssetUnloadPolicy::Normal));

    // Leaving the crash state disarms the warning; on the next entry it waits its 5 s again and counts on.
    for (const auto& [seconds, warnings] : {std::pair(5, 2), {1, 3}}) {
        Sample(500, seconds);
        EXPECT_EQ(log.Count("达到崩溃值 500/430"), warnings);
    }
    EXPECT_TRUE(log.Has("达到崩溃值 500/430，3次"));
    Sample(1, 6);
    EXPECT_FALSE(WebGLMemory::IsNeedUnloadAsset(AssetUnloadPolicy::Normal));
}

// In the app's graphics-memory mode the pools unload whenever they may, and judge their idle time by the graphics
// memory alone: safe up to 250 MiB, warm from 400 MiB, both bounds included.
TEST_F(MemoryBudget, TheAppsGraphicsMemoryIsSafeUpTo250MiBAndWarmFrom400) {
    struct Case {
        bool isAppGraphicMem;
        int mebibytes;
        bool isSafe;
        bool isWarming;
    };
    for (const auto& [isAppGraphicMem, mebibytes, isSafe, isWarming] :
         std::initializer_list<Case>{{false, 0, false, false},
                                     {false, 500, false, false},
                                     {true, 0, true, false},
                                     {true, 250, true, false},
                                     {true, 251, false, false},
                                     {true, 399, false, false},
                                     {true, 400, false, true}}) {
        WebGLMemory::isUseAppGraphicMem = isAppGraphicMem;
        // Initialize has to start the graphics count from zero. Otherwise the 250 MiB row would
        // still carry the 500 MiB of an earlier row and not be safe.
        WebGLMemory::Initialize();
        WebGLMemory::IncGraphicMem(mebibytes * kMiB);
        EXPECT_EQ(WebGLMemory::IsGraphicMemSafe(), isSafe) << isAppGraphicMem << ", " << mebibytes;
        EXPECT_EQ(WebGLMemory::IsGraphicMemWarming(), isWarming) << isAppGraphicMem << ", " << mebibytes;
        // Without a sample above safe, only the app mode asks for unloads, and never of what may not be unloaded.
        EXPECT_EQ(WebGLMemory::IsNeedUnloadAsset(AssetUnloadPolicy::Normal), isAppGraphicMem);
        EXPECT_FALSE(WebGLMemory::IsNeedUnloadAsset(AssetUnloadPolicy::NotUnload));
    }
    // Graphics memory counts only while the budget runs.
    WebGLMemory::OnGameStop();
    // The last row left the app mode on, where 400 MiB is already warm. A safe answer therefore
    // means that neither that row's amount nor these 500 MiB still count.
    WebGLMemory::IncGraphicMem(500 * kMiB);
    EXPECT_TRUE(WebGLMemory::IsGraphicMemSafe());
}

TEST_F(MemoryBudget, AStopForgetsTheStateButKeepsTheLastSampleAndRestartsThePooledArrayTotals) {
    WebGLMemory::Initialize();
    Sample(350);
    ASSERT_EQ(WebGLMemory::GetMemoryState(), MemoryState::Warm);
    // Taking a list and giving it back leaves one in the pool. Without it the totals would be zero
    // before the stop as well, and the checks below would prove nothing.
    RListMemPool<int>::Release(RListMemPool<int>::Get(4));
    ASSERT_GT(managedMemTotals.totalCountInPool, 0);
    const RListMemCounters ofInts = RListMemPool<int>::counters;

    WebGLMemory::OnGameStop();
    EXPECT_EQ(WebGLMemory::GetMemoryState(), MemoryState::Safe);
    EXPECT_FALSE(WebGLMemory::IsNeedUnloadAsset(AssetUnloadPolicy::Normal));
    // The state is back to Safe although the figure of the last sample stays readable, so the two
    // must not be derived from each other after a stop.
    EXPECT_EQ(WebGLMemory::GetCurMemMb(), 350);
    EXPECT_EQ(WebGLMemory::GetNativeMem(), int64_t{350} * kMiB);
    EXPECT_EQ(managedMemTotals.totalCountUsing, 0);
    EXPECT_EQ(managedMemTotals.totalCountInPool, 0);
    EXPECT_EQ(managedMemTotals.totalSizeInPool, 0);
    EXPECT_EQ(RListMemPool<int>::counters, ofInts) << "each type's pool keeps its own";
    host::Memory::OverrideReserved(std::nullopt);
}

TEST_F(MemoryBudget, EstimatesTextures) {
    // The figure matches 1,048,576 / 36 = 29,127 whole blocks of 128 bits, which make 3,728,256
    // bits. With 1.35 as the factor for the mips that is 5,033,145 bits, or 629,143 bytes.
    EXPECT_EQ(WebGLMemory::CalcTextureSize(host::TextureFormat::ASTC_6x6, 1024, 1024, 11), 629143);
    // At 128 bits a pixel this texture has 2^32 bits. A 32-bit count of bits would wrap to 0,
    // though the result in bytes still fits an int.
    EXPECT_EQ(WebGLMemory::CalcTextureSize(host::TextureFormat::RGBAFloat, 8192, 4096, 1), 512 * kMiB);
}

TEST_F(MemoryBudget, EstimatesEachKindOfAsset) {
    using host::RenderTextureFormat;
    const auto target = [](RenderTextureFormat format) {
        return MakeRef<host::RenderTexture>(host::RenderTextureDescriptor{64, 32, format});
    };
    // A null asset is allowed and counts as nothing. The targets show the bytes assumed for a
    // pixel: 2 for Depth, 4 for Shadowmap and ARGB32.
    const struct {
        Ref<host::Object> asset;
        int bytes;
    } cases[] = {
        {nullptr, 0},
        {target(RenderTextureFormat::Depth), 64 * 32 * 2},
        {target(RenderTextureFormat::Shadowmap), 64 * 32 * 4},
        {target(RenderTextureFormat::ARGB32), 64 * 32 * 4},
        {MakeRef<host::Texture2D>(16, 16, host::TextureFormat::RGBA32), 16 * 16 * 4},
        // 131,072 bits with their mips are 176,947 after the cut, and 22,118.375 bytes.
        {MakeRef<host::Texture2D>(64, 64, host::TextureFormat::RGBA32, 7), 22118},
    };
    for (const auto& [asset, bytes] : cases) EXPECT_EQ(WebGLMemory::CalcAssetMemSize(asset.Get()), bytes);

    // Six indices of 16 bits, and four vertices of two attributes of 64 bits each.
    const auto mesh = MakeRef<host::Mesh>();
    const Vector3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector2 uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int indices[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(corners) && mesh->SetUVs(0, uvs));
    ASSERT_TRUE(mesh->SetIndices(indices));
    ASSERT_EQ(mesh->GetVertexAttributes().size(), 2u);
    // That is (96 + 512) / 8 = 76 bytes. The estimate takes a flat 64 bits for an attribute,
    // whether it has two components like the UVs or three like the positions.
    EXPECT_EQ(WebGLMemory::CalcAssetMemSize(mesh.Get()), (6 * 16 + 2 * 4 * 64) / 8);
}

TEST_F(MemoryBudget, TheHostCollectsByVolumeAndByTimeOnlyWithLittleMemory) {
    WebGLMemory::memoryCapacity = MemoryCapacity::Lowest;
    std::vector<int> shares;
    WebGLJSGC::Initialize(nullptr, [&](int share) { shares.push_back(share); });
    // Each wait ends in a single Update, so at most one timed decision is made however long the
    // wait was.
    const auto wait = [](double seconds) {
        Pass(seconds);
        WebGLJSGC::Update();
    };
    WebGLJSGC::OnRecordGLBufferData(160 * kMiB);
    wait(4);
    // The 160 MiB are well past the threshold, but four seconds in they have not been reported
    // yet; only the 0 is there.
    EXPECT_THAT(shares, ::testing::ElementsAre(0));
    wait(1.5);
    WebGLJSGC::OnDownloadComplete(false, 1);
    wait(9);
    wait(1.5);
    // Only the class changes here. Even 100 seconds then bring no further share, so time alone
    // does not set off a collection with more memory.
    WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
    wait(100);
    // Shares are in millionths of the threshold: 2000000 says that the 160 MiB counted as twice
    // its size.
    EXPECT_THAT(shares, ::testing::ElementsAre(0, 2000000, 6104));
}

TEST_F(MemoryBudget, EnteringTheGameSceneUnloadsAndStartsTheHostsOwnCollectionOnlyWithLittleMemory) {
    std::vector<std::string> heard;
    // The address of the list serves as the key under which the handler is added, and RemoveAll
    // below needs the same one.
    host::Scene::OnUnloadUnusedAssets().Add(&heard, [&] { heard.emplace_back("unload"); });
    WebGLJSGC::Initialize([&] { heard.emplace_back("start"); }, nullptr);
    for (const MemoryCapacity capacity :
         {MemoryCapacity::Big, MemoryCapacity::Normal, MemoryCapacity::Low, MemoryCapacity::Lowest}) {
        WebGLMemory::memoryCapacity = capacity;
        WebGLJSGC::OnEnterGameScene();
    }
    // Big and Normal add nothing. Low and Lowest each add a pair, and the unload comes before the
    // start of the host's collection.
    EXPECT_THAT(heard, ::testing::ElementsAre("unload", "start", "unload", "start"));
    // The handler writes to a local list, so it must not stay registered after the test.
    host::Scene::OnUnloadUnusedAssets().RemoveAll(&heard);
    WebGLJSGC::Initialize(nullptr, nullptr);
}

TEST_F(MemoryBudget, FiguresPastTwoGibibytesDoNotWrap) {
    WebGLMemory::Initialize();
    // The amount goes in as three steps of 1 GiB, since 3 GiB written as one product of ints would
    // overflow.
    for (int gibibyte = 0; gibibyte < 3; ++gibibyte) WebGLMemory::IncGraphicMem(1024 * kMiB);
    Sample(100);
    // Graphics and reserved memory add up to 3072 + 100 = 3172 MiB. A wrapped total would come out
    // negative and look safe.
    EXPECT_EQ(WebGLMemory::GetCurMemMb(), 3 * 1024 + 100);
    EXPECT_EQ(WebGLMemory::GetMemoryState(), MemoryState::Crash);
    host::Memory::OverrideReserved(std::nullopt);

    std::vector<int> shares;
    WebGLJSGC::SetGcThreshold(125 * kMiB, 60);
    WebGLJSGC::Initialize(nullptr, [&](int share) { shares.push_back(share); });
    WebGLJSGC::OnDownloadComplete(true, 2000000000);
    // Each download fits an int, but the sum of 4,000,000,000 does not. Divided by 131,072,000
    // bytes it is 30.517578, hence the share of 30517578 expected below.
    WebGLJSGC::OnDownloadComplete(true, 2000000000);
    Pass(5.5);
    WebGLJSGC::Update();
    EXPECT_THAT(shares, ::testing::ElementsAre(0, 30517578)) << "4e9 bytes of a threshold of 125 MiB, in millionths";
}

TEST_F(MemoryBudget, AZeroCollectionThresholdGivesTheLeastShare) {
    std::vector<int> shares;
    WebGLJSGC::SetGcThreshold(0, 60);
    WebGLJSGC::Initialize(nullptr, [&](int share) { shares.push_back(share); });
    WebGLJSGC::OnDownloadComplete(true, 1000);
    Pass(5.5);
    WebGLJSGC::Update();
    // The threshold is static, so a usable one is put back for whatever runs next.
    WebGLJSGC::SetGcThreshold(125 * kMiB, 60);
    // With a threshold above zero the first report is 0, but here even that one has no quotient.
    // Both reports must come out as the lowest int.
    EXPECT_THAT(shares, ::testing::ElementsAre(kIntMin, kIntMin));
}

TEST_F(MemoryBudget, TheMemoryRecorderTakesTheReservedMemoryOfTheLastSample) {
    WebGLMemory::Initialize();
    Sample(300);
    // The override changes at once, but without an Update of the budget the getter must still give
    // the 300 of the last sample.
    host::Memory::OverrideReserved(int64_t{900} * kMiB);
    EXPECT_EQ(WebGLMemory::GetNativeMem(), int64_t{300} * kMiB) << "until the next sample, a second on";
    WebGLProfiles::OpenProfile();
    auto& memory = WebGLProfiles::GetProfile<WebGLMemoryProfile>();
    memory.Start();
    Pass(1.001);
    memory.Update();
    ASSERT_FALSE(memory.GetSamples().empty());
    // The recorder ran after the override had been raised to 900 and still shows 300. It reads the
    // budget's sample and does not measure by itself, so the two cannot disagree.
    EXPECT_FLOAT_EQ(memory.GetSamples().back().reserve, 300);
    WebGLMemory::Update();
    EXPECT_EQ(WebGLMemory::GetNativeMem(), int64_t{900} * kMiB);
    host::Memory::OverrideReserved(std::nullopt);
}

TEST_F(MemoryBudget, SharedBuffersGoAtOnceLaterOrNever) {
    using Buffers = WebGLSharedBuffers;
    // The buffers log while the memory recorder records.
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLMemoryProfile>().Start();
    const auto dynamic = Buffers::Allocate(100, "image");
    EXPECT_EQ(dynamic->length, 100);
    // A buffer of a free size is destroyed even when asked to stay. A bundle buffer released the
    // same way is kept as Free for reuse.
    Buffers::Release(dynamic, Buffers::DestroyType::DonotDestory);
    EXPECT_EQ(dynamic->state, Buffers::State::Destroy);
    // Releasing twice is noted in the log with the buffer's id, name and present state, and the
    // test goes on undisturbed.
    Buffers::Release(dynamic, Buffers::DestroyType::Immediate);
    // Ids go on counting over the games of a process.
    EXPECT_TRUE(log.Has(Format("重复释放: {0}, image, Destroy", dynamic->bufferId)));

    const auto first = Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, "first");
    const auto second = Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, "second");
    Buffers::Release(second, Buffers::DestroyType::Delay);
    // The delay lies between the two checks: 59 seconds after the release the buffer is still
    // Free, and 61 seconds after it is destroyed.
    for (const auto& [seconds, state] : {std::pair(59, Buffers::State::Free), {2, Buffers::State::Destroy}}) {
        Pass(seconds);
        Buffers::Update();
        // A frame's sweep looks at one buffer, so the second Update covers the other of the two
        // held here.
        Buffers::Update();
        EXPECT_EQ(second->state, state);
    }
    Buffers::Release(first, Buffers::DestroyType::Immediate);
    // Even released as Immediate, a bundle buffer goes to the next request of its type, under the
    // new name but with the same id.
    EXPECT_EQ(Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, "again"), first);
    // The total fell to 1m when the second buffer was destroyed, while allocated still counts
    // both.
    EXPECT_THAT(Buffers::GetLogContent(),
                ::testing::HasSubstr(Format(
                    "【复用】AssetBundle, id={0}, name=again, size=1m, using=1m, total=1m, allocated=2m, teypCount=1",
                    first->bufferId)));
}

TEST_F(MemoryBudget, AKeptSharedBufferTakesNoMemoryUntilItIsUsedAgain) {
    using Buffers = WebGLSharedBuffers;
    const auto buffer = Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, "bundle");
    const std::span<uint8_t> bytes = buffer->GetBytes();
    // Writing to every byte makes the system back the range with real pages. At 4 KiB a page, 1
    // MiB takes 256 of them, hence the check for more than 200.
    std::ranges::fill(bytes, uint8_t{1});
    ASSERT_GT(CountMappedPages(bytes), 200);
    Buffers::Release(buffer, Buffers::DestroyType::DonotDestory);
    ASSERT_EQ(buffer->state, Buffers::State::Free);
    // The pages at its two ends may hold other blocks too.
    EXPECT_LE(CountMappedPages(bytes), 2);

    EXPECT_EQ(Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, "again"), buffer);
    // The span taken before the release is used again on purpose: the buffer keeps its address
    // range, and writing brings the pages back.
    std::ranges::fill(bytes.first(10), uint8_t{2});
    EXPECT_EQ(bytes[9], 2);
}

/// The byte totals are kept wide: the total ever allocated only grows, and a long session passes 2 GiB of short-lived
/// images. A size below 0 gets an empty buffer rather than an allocation of a wrapped-around size.
TEST_F(MemoryBudget, SharedBufferTotalsCountPastTwoGibibytesAndANegativeSizeGetsAnEmptyBuffer) {
    using Buffers = WebGLSharedBuffers;
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLMemoryProfile>().Start();
    // 2100 buffers of 1 MiB come to 2,202,009,600 bytes, past the 2,147,483,647 that an int can
    // hold, while each one is gone before the next is made.
    for (int i = 0; i < 2100; ++i) Buffers::Release(Buffers::Allocate(kMiB, "image"), Buffers::DestroyType::Immediate);
    const std::string content = Buffers::GetLogContent();
    // The content holds many such entries, and the last one has the final total.
    const std::size_t last = content.rfind("allocated=");
    ASSERT_NE(last, std::string::npos);
    // The total belongs to the process, so buffers from earlier tests may have raised it further.
    // That is why this asks for at least 2100.
    EXPECT_GE(std::stoll(content.substr(last + std::string_view("allocated=").size())), 2100);

    const auto empty = Buffers::Allocate(-1, "bad");
    EXPECT_EQ(empty->size, 0);
    EXPECT_EQ(empty->length, 0);
    EXPECT_TRUE(empty->GetBytes().empty());
    Buffers::Release(empty, Buffers::DestroyType::Delay);
    EXPECT_EQ(empty->state, Buffers::State::Destroy);
}

/// The counts by type in the report are of the buffers that exist now, under the type of their last allocation: a
/// bundle buffer that an image of the same size reuses, and that goes with the image, leaves no count behind, and the
/// image's type never counts below zero.
TEST_F(MemoryBudget, TheReportCountsTheBuffersThatExistByTheirLastType) {
    using Buffers = WebGLSharedBuffers;
    struct Counts {
        int buffers = 0, dynamic = 0, bundles = 0;
    };
    // Reads the three counts from the last report in the content, so that log lines before it
    // cannot be taken for them.
    const auto read = [] {
        const std::string content = Buffers::GetLogContent();
        const std::string tail = content.substr(content.rfind("\nBuffer数量:"));
        const auto count = [&](std::string_view head) {
            const std::size_t at = tail.find(head);
            // A head that is not found gives -1000, which no real count can be, instead of a
            // number parsed from unrelated text.
            return at == std::string::npos ? -1000 : std::stoi(tail.substr(at + head.size()));
        };
        return Counts{count("Buffer数量:"), count("\nDynamic, "), count("\nAssetBundle, ")};
    };
    const Counts before = read();
    const auto kept = Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, "kept");
    const auto spare = Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, "spare");
    Buffers::Release(spare, Buffers::DestroyType::Delay);
    // The size equals that of the spare bundle buffer exactly, so the request can take that one
    // over. Its type then turns to Dynamic, and the release below destroys it despite the Delay.
    const auto image = Buffers::Allocate(Buffers::GetBufferSize(Buffers::BufferSizeType::AssetBundle), "image");
    EXPECT_EQ(image->sizeType, Buffers::BufferSizeType::Dynamic);
    Buffers::Release(image, Buffers::DestroyType::Delay);
    EXPECT_EQ(image->state, Buffers::State::Destroy);

    const Counts after = read();
    EXPECT_EQ(after.dynamic, before.dynamic);
    // Free buffers left by other tests may be reused here, so the growth itself is not fixed. On a
    // fresh pool both sides are 1; with one free bundle buffer to begin with, both are 0.
    EXPECT_EQ(after.bundles - before.bundles, after.buffers - before.buffers);
    Buffers::Release(kept, Buffers::DestroyType::Delay);
}

/// The fixed bundle size is only ever raised, and the report ends with the buffers in use and, apart, those kept for
/// reuse with the way each is to go.
TEST_F(MemoryBudget, TheBundleSizeOnlyGrowsAndTheReportListsTheBuffersInUseAndThoseKept) {
    using Buffers = WebGLSharedBuffers;
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLMemoryProfile>().Start();
    const int size = Buffers::GetBufferSize(Buffers::BufferSizeType::AssetBundle);
    // 500000 is below the present size, so it is logged but not applied. The log shows 0m because
    // whole MiB are printed.
    Buffers::SetBufferSize(Buffers::BufferSizeType::AssetBundle, 500000);
    EXPECT_EQ(Buffers::GetBufferSize(Buffers::BufferSizeType::AssetBundle), size);

    const auto used = Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, "used");
    const auto kept = Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, "kept");
    Buffers::Release(kept, Buffers::DestroyType::Delay);
    // Reuse goes by the exact size: one byte short of the kept buffer makes another.
    const auto image = Buffers::Allocate(size - 1, "image");
    EXPECT_NE(image, kept);

    const std::string content = Buffers::GetLogContent();
    EXPECT_THAT(content, ::testing::HasSubstr("【设置】 sizeType=AssetBundle, size=0m\n"));
    // The last occurrence of each heading is taken, which belongs to the report at the end of the
    // content.
    const std::size_t inUse = content.rfind("\n正在使用:\n"), inPool = content.rfind("\n池中但未释放:\n");
    ASSERT_NE(inUse, std::string::npos);
    ASSERT_NE(inPool, std::string::npos);
    const std::string usedLine = Format("\nid={0}, used, {1}m\n", used->bufferId, size / kMiB);
    // The division drops the remainder, so an image one byte short of 1 MiB is listed as 0m.
    const std::string imageLine = Format("\nid={0}, image, {1}m\n", image->bufferId, (size - 1) / kMiB);
    const std::string keptLine = Format("\nid={0}, kept, {1}m, Delay\n", kept->bufferId, size / kMiB);
    // The search starts at the heading and the hit must lie before the next one. A line that was
    // listed among the kept buffers would fail.
    for (const std::string& line : {usedLine, imageLine}) {
        const std::size_t at = content.find(line, inUse);
        EXPECT_TRUE(at != std::string::npos && at < inPool) << line;
    }
    EXPECT_NE(content.find(keptLine, inPool), std::string::npos) << content.substr(inUse);

    Buffers::Release(image, Buffers::DestroyType::Immediate);
    Buffers::Release(used, Buffers::DestroyType::Delay);
}

/// The sweep looks at one buffer a frame and goes on where it was after a game stop, since the buffers outlive it.
TEST_F(MemoryBudget, TheSweepOfDelayedBuffersGoesOnAcrossAStart) {
    using Buffers = WebGLSharedBuffers;
    // These references let the test read the state of a buffer that the pool has already dropped.
    std::vector<Ref<Buffers::SharedBuffer>> buffers;
    for (const char* name : {"a", "b", "c"})
        buffers.push_back(Buffers::Allocate(Buffers::BufferSizeType::AssetBundle, name));
    Buffers::Release(buffers[0], Buffers::DestroyType::Delay);
    Pass(61);
    while (buffers[0]->state != Buffers::State::Destroy) Buffers::Update();
    // Taking out the first moved the second to where the sweep has just looked, so the third is next.
    for (const int i : {1, 2}) Buffers::Release(buffers[i], Buffers::DestroyType::Delay);
    // Both remaining buffers are now past their delay, so the position of the sweep alone decides
    // which one goes first.
    Pass(61);
    Buffers::Initialize();
    // Exactly one Update: a second would destroy the other buffer too and hide the order.
    Buffers::Update();
    EXPECT_EQ(buffers[2]->state, Buffers::State::Destroy);
    // Had the start sent the sweep back to the beginning, this buffer would have gone and the
    // third would still be Free.
    EXPECT_EQ(buffers[1]->state, Buffers::State::Free);
}

}  // namespace
}  // namespace skiff::test
