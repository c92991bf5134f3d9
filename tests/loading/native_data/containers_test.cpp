/*
 * Checks containers, files that carry several bundles in one download. The tests with a started
 * loader request members by name and count the server's requests, to see when a container is
 * fetched and when a member's own file is. The others hand the bytes of a container straight to
 * the reader, at once or spread over frames, and count the bundles that reach the cache.
 */
#include "loading/cache/shared_buffers.h"
#include "loading/download/update_url.h"
#include "loading/fixture.h"
#include "loading/manifest.h"
#include "loading/native_data/lzma_bundles.h"

namespace skiff::test {
namespace {

using Lzma = WebGLLzmaBundles;

class Containers : public LoadingTest {
protected:
    Containers() {
        // Membership overlaps on purpose: "a" is in the set and in the reserve, "c" in the reserve
        // and in the level-of-detail container, so the tests can tell which of them a name is
        // routed to.
        content.Write(
            "game.json",
            R"({"containers": {"lzmas/set": ["a", "b", "native"], "lzmas/reserve_set": ["a", "c"], "lzmas/uis_lod": ["c"]}})");
        for (const char* name : {"a", "b", "c"}) AddBundle(name);
        AddNativeBundle("native", "native");
    }

    // Builds the member table and data of a container, without its header, from empty bundles
    // named by prefix and index: 2 and "m" give m0 and m1.
    static Bytes MakePayload(int memberCount, std::string_view prefix) {
        // Holds the bundles' bytes until the payload has been written from the members.
        std::vector<Bytes> files;
        std::vector<pack::ContainerMember> members;
        for (int i = 0; i < memberCount; ++i) {
            const std::string name = Format("{0}{1}", prefix, i);
            members.push_back({name, files.emplace_back(pack::WriteHostBundle(name, {}))});
        }
        return pack::WriteContainerMembers(members);
    }

    static int CachedCount() { return WebGLBundleCache::GetStatistics().totalAssetBundleCount; }
};

TEST_F(Containers, ThreeMembersCostOneRequestAndAreHeldForFiveMinutes) {
    Start();
    const auto downloads = {Request("a"), Request("b"), Request("native")};
    StepFrames();
    // The three requests share the one transfer of their container.
    EXPECT_EQ(WebGLLoadUtility::GetDownloadingCount(), 1);
    EXPECT_EQ(GetText("native"), "native");
    for (const auto& download : downloads) EXPECT_EQ(download->result, LoadResult::Succ);
    EXPECT_EQ(Server().CountRequests(), 1);

    Pass(299);
    // Only "a" and "b" count here, as the native member is not an asset bundle. At 299 seconds
    // both are still held; 2 seconds later, past 300, they are gone.
    EXPECT_EQ(CachedCount(), 2);
    Pass(2);
    EXPECT_EQ(CachedCount(), 0);
    EXPECT_EQ(GetText("a"), "a");
    // Once its hold is over, a single member is fetched as its own file rather than with the whole
    // container again.
    EXPECT_EQ(Server().CountRequests("/cdn/a_"), 1);
}

TEST_F(Containers, OnlyAnOverrideRoutesToAReserve) {
    Start();
    const auto routeOf = [](std::string_view name) { return WebGLAssetBundleManifest::TryGetInfo(name)->lzmaName; };
    // "c" is listed in two containers, but neither is a route by itself: a reserve needs an
    // override, and the level-of-detail container, though valid, does not take the name either.
    EXPECT_EQ(routeOf("c"), "");
    EXPECT_TRUE(Lzma::IsValid("lzmas/uis_lod"));
    Lzma::SetOverrideLzmaName("lzmas/set", "lzmas/typo");
    EXPECT_EQ(routeOf("a"), "lzmas/set");
    EXPECT_TRUE(
        log.Has("[WebGLLzmaBundles] SetOverrideLzmaNameInLoader失败! "
                "lzma名字没有在WebGLLzmaBundleSetting中配置: lzmas/set=>lzmas/typo"));
    EXPECT_EQ(Lzma::TryGettOverrideLzmaName("lzmas/set"), std::nullopt);

    Lzma::SetOverrideLzmaName("lzmas/set", "lzmas/reserve_set");
    EXPECT_EQ(routeOf("a"), "lzmas/reserve_set");
    // While the override is in force, a member that the reserve lacks, like "b", has no container
    // left and is fetched on its own.
    EXPECT_EQ(routeOf("b"), "");
    EXPECT_EQ(Lzma::TryGettOverrideLzmaName("lzmas/set"), "lzmas/reserve_set");
}

/// The start-up loader keys the resident container by the asset version, whatever md5 the table gives it.
TEST_F(Containers, TheTableAnswersForKnownNamesAndTheResidentContainerTakesTheAssetVersion) {
    Start();
    const LzmaItem* set = Lzma::Find("lzmas/set");
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->md5.empty());
    EXPECT_EQ(Lzma::GetLzmaMd5("lzmas/set"), set->md5);
    EXPECT_EQ(Lzma::GetLzmaSize("lzmas/set"), set->size);
    EXPECT_GT(set->size, 0);
    EXPECT_EQ(Lzma::GetFirstABName("lzmas/set"), "a");
    ASSERT_TRUE(Lzma::GetAllABName("lzmas/set"));
    EXPECT_EQ(*Lzma::GetAllABName("lzmas/set"), (std::vector<std::string>{"a", "b", "native"}));

    // The asset version is shared state, so it is put back right after the check.
    const std::string version = WebGLUpdateUrl::GetAssetVersion();
    WebGLUpdateUrl::SetAssetVersion("not_the_tables");
    EXPECT_EQ(Lzma::GetLzmaMd5(Lzma::initResLzma), "not_the_tables");
    WebGLUpdateUrl::SetAssetVersion(version);

    for (const std::string_view unknown : {"", "lzmas/typo"}) {
        EXPECT_EQ(Lzma::GetLzmaMd5(unknown), "") << unknown;
        EXPECT_EQ(Lzma::GetLzmaSize(unknown), 0) << unknown;
        EXPECT_EQ(Lzma::GetFirstABName(unknown), "") << unknown;
        EXPECT_EQ(Lzma::GetAllABName(unknown), nullptr) << unknown;
        EXPECT_FALSE(Lzma::IsValid(unknown)) << unknown;
        // Changing or invalidating an unknown name must do nothing, above all not create an entry,
        // which the Find below would show.
        Lzma::InvalidLzmaItem(unknown);
        Lzma::TryChangeLzmaManifestForLang(unknown, "md5", 1);
        EXPECT_EQ(Lzma::Find(unknown), nullptr) << unknown;
    }
}

TEST_F(Containers, AFailedOrDamagedOneIsNotRetriedAndNotKept) {
    Start();
    Server().AddFault({.times = 1});
    EXPECT_EQ(GetText("a"), "BadError");

    Bytes damaged = ReadPublished("lzmas/set");
    // The first 12 bytes, the header, stay intact, so the sizes still agree and the failure comes
    // from decoding the payload. This is reported as ExceptionFile, unlike the BadError of a
    // failed download.
    std::fill(damaged.begin() + 12, damaged.end(), 0xFF);
    Server().AddFault({.times = 1, .status = 200, .body = std::string(AsText(damaged))});
    EXPECT_EQ(GetText("a"), "ExceptionFile");
    EXPECT_FALSE(host::FileExists(CachePathOf("lzmas/set")));
    // Bytes that are no container at all fail as a download does, and their cached copy goes first.
    std::fill(damaged.begin(), damaged.end(), 0xFF);
    Server().AddFault({.times = 1, .status = 200, .body = std::string(AsText(damaged))});
    EXPECT_EQ(GetText("a"), "BadError");
    EXPECT_TRUE(log.Has("[WebGLLoadUtility] RequestGetLzma 下载异常，调用宿主的删除缓存文件"));
    EXPECT_FALSE(host::FileExists(CachePathOf("lzmas/set")));

    EXPECT_EQ(GetText("a"), "a");
    // One request each for the failure, the damaged payload, the bytes that are no container and
    // the good file. A retry would make it more.
    EXPECT_EQ(Server().CountRequests("lzmas/set"), 4);
}

TEST_F(Containers, AMemberThatIsNoBundleIsNotCached) {
    Start();
    const Bytes good = ReadPublished("b_");
    const pack::ContainerMember members[] = {{"a", AsBytes("junk")}, {"b", good}};
    const Bytes file = pack::WriteContainer(pack::WriteContainerMembers(members), false);
    // The manifest must give the size of the changed file, or it would be refused for its length
    // before a member is looked at.
    Lzma::TryChangeLzmaManifestForLang("lzmas/set", "changed", static_cast<int>(file.size()));
    Server().AddFault({.status = 200, .body = std::string(AsText(file))});

    // Requested before "a" is awaited, so both come out of the same file and the bad member is
    // seen not to spoil the good one.
    const auto b = Request("b");
    EXPECT_EQ(GetText("a"), "ExceptionFile");
    EXPECT_EQ(b->result, LoadResult::Succ);
}

TEST_F(Containers, ReadsAHandLaidContainerWhoseTableNeedNotFollowItsData) {
    Start();
    const Bytes a = ReadPublished("a_"), b = ReadPublished("b_");
    // The member table lists a before b, whose bytes come first, after three that no member uses.
    pack::ByteWriter table;
    // Offsets count from the end of the member table. The unused "xyz" takes 0 to 2, so b starts
    // at 3 and a at 3 plus the size of b.
    table.ShortString("a").Int(3 + std::ssize(b)).Int(std::ssize(a));
    table.ShortString("b").Int(3).Int(std::ssize(b));
    pack::ByteWriter payload;
    payload.Int(table.Size()).Raw(table.View()).Raw("xyz").Raw(b).Raw(a);
    // The container header: total size, the flag of a payload stored as it is, the payload's size.
    pack::ByteWriter file;
    // The total includes the header itself, three integers of 4 bytes, hence the 12.
    file.Int(12 + payload.Size()).Int(0).Int(payload.Size()).Raw(payload.View());
    Lzma::TryChangeLzmaManifestForLang("lzmas/set", "by_hand", file.Size());
    Server().AddFault({.status = 200, .body = std::string(AsText(file.View()))});

    const auto requestB = Request("b");
    EXPECT_EQ(GetText("a"), "a");
    EXPECT_EQ(requestB->result, LoadResult::Succ);
    EXPECT_EQ(GetText("b"), "b");
}

TEST_F(Containers, NoTruncationLoadsAnything) {
    Connect();
    const Bytes payload = MakePayload(2, "m");
    const int arraysBefore = NativeMems::totalCount;
    // Each cut payload gets a header that matches its length, so the size check passes and the
    // member table or the data must be found too short by the reader. Nothing may be cached and no
    // array may be left over, whichever byte it ends at.
    for (std::size_t size = 0; size < payload.size(); ++size)
        EXPECT_FALSE(Lzma::ReadLzmaAndLoadAB(
            "lzmas/x", "0", WebGLNativeData::Copy(pack::WriteContainer(ByteSpan(payload).first(size), false)), ""));
    // A file that lost its end is told by the total in its header.
    Bytes file = pack::WriteContainer(payload, false);
    file.pop_back();
    EXPECT_FALSE(Lzma::ReadLzmaAndLoadAB("lzmas/x", "0", WebGLNativeData::Copy(file), ""));
    EXPECT_TRUE(log.Has(
        Format("[WebGLLzmaBundles] ReadLzmaAndLoadAB Fail, 大小不一致， {0}, {1}", file.size(), file.size() + 1)));
    EXPECT_EQ(CachedCount(), 0);
    EXPECT_EQ(NativeMems::totalCount, arraysBefore);
}

TEST_F(Containers, LoadsThreeMembersAFrameInOrder) {
    Connect();
    std::string finished;
    const auto load = [&](int memberCount, std::string name) {
        ASSERT_TRUE(Lzma::AsyncReadLzmaAndLoadAB(
            name, "0", WebGLNativeData::Copy(pack::WriteContainer(MakePayload(memberCount, name))), "",
            [&, name] { finished += name; }));
    };
    load(7, "x");
    load(3, "y");
    load(9, "z");
    // Three members a frame over 7, 3 and 9: frames one and two take six of x. Frame three takes
    // its last one and two of y, so x is finished at 9. Frame four takes the last of y and two of
    // z.
    for (const auto& [count, names] : {std::pair(3, ""), {6, ""}, {9, "x"}, {12, "xy"}}) {
        StepFrames();
        EXPECT_EQ(CachedCount(), count);
        EXPECT_EQ(finished, names);
    }
    // Seven members of z are still waiting. The stop drops them with their callback, so z is never
    // reported as finished.
    Stop();
    Connect();
    StepFrames(5);
    EXPECT_EQ(finished, "xy");
}

// Level-of-detail members are taken at once, so they go after the cache's usual second; others are held longer.
TEST_F(Containers, OnlyTheMembersOfUILevelOfDetailContainersAreNotHeld) {
    Connect();
    // The container's name decides: "lzmas/uis_x" has the prefix of the level-of-detail containers
    // and "lzmas/x" does not.
    for (const auto& [lzmaName, prefix] : {std::pair("lzmas/uis_x", "u"), {"lzmas/x", "m"}}) {
        ASSERT_TRUE(Lzma::ReadLzmaAndLoadAB(lzmaName, "0",
                                            WebGLNativeData::Copy(pack::WriteContainer(MakePayload(2, prefix))), ""));
    }
    EXPECT_EQ(CachedCount(), 4);
    Pass(2);
    EXPECT_EQ(CachedCount(), 2);
    EXPECT_TRUE(WebGLBundleCache::IsExistsBundle("m0"));
    EXPECT_TRUE(WebGLBundleCache::IsExistsBundle("m1"));
}

TEST_F(Containers, TheHostsUnpackedCopySparesTheDecode) {
    Connect();
    CachingHost cachingHost;
    WebGLLoadUtility::SetWebGlLoadInterface(&cachingHost);
    Bytes file = pack::WriteContainer(MakePayload(2, "m"));
    const auto read = [&] { return Lzma::ReadLzmaAndLoadAB("lzmas/x", "7", WebGLNativeData::Copy(file), "lzmas/x_7"); };
    ASSERT_TRUE(read());

    Stop();
    Connect();
    // The payload is ruined behind an intact header, so the second read can only succeed with the
    // copy that the host kept from the first, under the name given as the last argument.
    std::fill(file.begin() + 12, file.end(), 0xFF);
    EXPECT_TRUE(read());
    EXPECT_EQ(CachedCount(), 2);
}

/// A member that fills the shared buffer, or more, grows it and is logged; one that the cache holds already is passed
/// over and does not stop the container from completing.
TEST_F(Containers, AMemberAsLargeAsTheSharedBufferGrowsItAndACachedOneIsPassedOver) {
    using Buffers = WebGLSharedBuffers;
    constexpr auto kSizeType = Buffers::BufferSizeType::AssetBundle;
    Connect();
    // The asset alone is as large as the buffer, so a bundle around it is larger.
    const Bytes text(Buffers::GetBufferSize(kSizeType), 'x');
    const pack::HostAsset assets[] = {{"text", "text", text}};
    const Bytes big0 = pack::WriteHostBundle("big0", assets), big1 = pack::WriteHostBundle("big1", assets);
    // Equal sizes matter: after big0 has grown the buffer, big1 fills it exactly, which is the
    // limit case.
    ASSERT_EQ(big0.size(), big1.size());

    const pack::ContainerMember first[] = {{"big0", big0}};
    ASSERT_TRUE(Lzma::ReadLzmaAndLoadAB(
        "lzmas/x", "0", WebGLNativeData::Copy(pack::WriteContainer(pack::WriteContainerMembers(first))), ""));
    EXPECT_EQ(Buffers::GetBufferSize(kSizeType), std::ssize(big0));

    bool isComplete = false;
    const pack::ContainerMember second[] = {{"big0", big0}, {"big1", big1}};
    ASSERT_TRUE(Lzma::AsyncReadLzmaAndLoadAB(
        "lzmas/y", "0", WebGLNativeData::Copy(pack::WriteContainer(pack::WriteContainerMembers(second))), "",
        [&] { isComplete = true; }));
    Lzma::Update();
    EXPECT_TRUE(isComplete);
    EXPECT_TRUE(WebGLBundleCache::IsExistsBundle("big1"));
    // Logged once for big0 and once for big1. The latter needs no more room than there is, but a
    // member equal to the buffer's size counts as too large as well, hence the same number twice
    // in the message.
    EXPECT_EQ(log.Count("[WebGLLzmaBundles] 解压后的的AB文件过大，检查是否有问题！"), 2);
    EXPECT_TRUE(log.Has(Format("lzmas/y， {0},  {0}，执行扩容", big1.size())));
}

}  // namespace
}  // namespace skiff::test
