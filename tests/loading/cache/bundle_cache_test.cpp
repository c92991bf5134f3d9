/*
 * Checks how long the static bundle cache keeps a bundle, what it unloads and what outlives a stop
 * or restart. Bundles arrive either through the loading path or straight from a helper, then
 * simulated time passes and the tests ask the cache, its statistics and the log. An unreferenced
 * bundle is held for a while and then let go, whereas references, residency and the shader
 * bundle's special standing keep one longer. Further tests cover the wrapper around host and
 * native bundles when it has nothing to give.
 */
#include "core/scheduling/frame_time.h"
#include "core/streams/mem_stream.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/bundle_profile.h"
#include "host/scene/game_object.h"
#include "loading/cache/base_res.h"
#include "loading/fixture.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/string_pool.h"
#include "render/batch/batch_types.h"
#include "render/objects/render_object.h"

namespace skiff::test {
namespace {

using Cache = WebGLBundleCache;

class BundleCache : public LoadingTest {
protected:
    // Puts a bundle without assets into the cache directly, without a download, under a stated
    // size of 100.
    static void Put(const std::string& name) {
        Cache::CacheAssetBundle(
            name, RGUIAssetBundle::Wrap(host::AssetBundle::LoadFromBytes(pack::WriteHostBundle(name, {}))), 100);
    }
};

TEST_F(BundleCache, UnloadsAfterASecondUnlessReferencedAndLeavesAssetsAlive) {
    for (const char* name : {"unused", "used"}) AddBundle(name);
    Start();
    const Ref<host::TextAsset> text = Get("unused").bundle->LoadAsset<host::TextAsset>("name.txt");
    const Ref<RGUIAssetBundle> used = Get("used").bundle;
    Cache::IncAssetBundleRef("used");
    // The hold lasts about one second: the unreferenced bundle is there at 0.9 and gone at 1.1.
    Pass(0.9);
    EXPECT_TRUE(Cache::IsExistsBundle("unused"));
    Pass(0.2);
    EXPECT_FALSE(Cache::IsExistsBundle("unused"));
    // The timed unload lets the bundle go without its assets, so the text can still be read.
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetText(), "unused");

    EXPECT_FALSE(used->IsInvalid());
    // The hold has run out by now, so dropping the last reference unloads the bundle at once, with
    // no frame in between.
    Cache::DecAssetBundleRef("used");
    EXPECT_TRUE(used->IsInvalid());
    EXPECT_EQ(Cache::GetStatistics().totalAssetBundleMemSize, 0);
    Cache::DecAssetBundleRef("used");
    EXPECT_TRUE(log.Has("DecAssetBundleRef, 找不到Bundle! used"));
}

TEST_F(BundleCache, KeepsTheFirstOfTwoAndUnloadsWhatItIsOfferedAfterAStop) {
    AddBundle("late");
    Start();
    Put("twice");
    RGUIAssetBundle* first = Cache::PeekAssetBundle("twice");
    Put("twice");
    EXPECT_EQ(Cache::PeekAssetBundle("twice"), first);
    EXPECT_TRUE(log.Has("[WebGLBundleCache] BigBug!!! CacheAssetBundle 重复Cache, twice"));

    const Ref<RGUIAssetBundle> late = RGUIAssetBundle::Wrap(host::AssetBundle::LoadFromBytes(ReadPublished("late")));
    const Ref<host::TextAsset> text = late->LoadAsset<host::TextAsset>("name.txt");
    ASSERT_TRUE(text);
    Stop();
    // A stopped cache takes nothing in. It unloads what it is offered together with its assets,
    // unlike the timed unload, so the text goes too.
    Cache::CacheAssetBundle("late", late, 100);
    EXPECT_FALSE(text);
    EXPECT_TRUE(late->IsInvalid());
    EXPECT_FALSE(Cache::IsExistsBundle("late"));
    // Releasing an unknown name is logged while the game runs, but passes silently after a stop.
    Cache::DecAssetBundleRef("late");
    EXPECT_FALSE(log.Has("DecAssetBundleRef, 找不到Bundle! late"));
}

TEST_F(BundleCache, ExaminesTenHoldsAFrameAndSurvivesLosingTheNextOne) {
    Connect();
    for (int i = 0; i < 26; ++i) Put(std::to_string(i));
    // All 26 holds have expired, but only ten are dealt with: 26 - 10 = 16.
    Pass(2);
    EXPECT_EQ(Cache::GetStatistics().totalAssetBundleCount, 16);
    // Bundles 0 to 9 are gone, so this removes the very one the cache would examine next. The
    // following frame must carry on from there and take ten more: 16 - 1 - 10 = 5.
    Cache::DecAssetBundleRef("10");
    StepFrames();
    EXPECT_EQ(Cache::GetStatistics().totalAssetBundleCount, 5);
}

TEST_F(BundleCache, TheFirstUserShortensABackgroundHold) {
    Connect();
    Put("ahead");
    // Without a user the bundle would be held for 60 seconds, so it is still there after 30.
    Cache::MarkWaitUseInStealDownload("ahead", 60);
    Pass(30);
    Cache::IncAssetBundleRef("ahead");
    // The count is back at 0, but the bundle is not unloaded at once: the first use replaced the
    // long hold by the usual second, which starts now.
    Cache::DecAssetBundleRef("ahead");
    EXPECT_TRUE(Cache::IsExistsBundle("ahead"));
    Pass(1.1);
    EXPECT_FALSE(Cache::IsExistsBundle("ahead"));
}

TEST_F(BundleCache, AWrapperWithoutAHostBundleAnswersEveryUnhurriedLoadWithOneEmptyRequest) {
    Start();
    RGUIAssetBundle& misc = *Get("misc/bundle").bundle;
    const Ref<host::AssetRequest> request = misc.LoadAssetAsync("name.txt", &host::TextAsset::kAssetType);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->IsDone());
    EXPECT_FALSE(request->GetAsset());
    // The very same request is returned whatever the name or type, so callers share it.
    EXPECT_EQ(misc.LoadAssetAsync("other.txt", nullptr), request);
}

TEST_F(BundleCache, AWrapperWhoseHostBundleWasUnloadedElsewhereHoldsNothing) {
    AddBundle("gone");
    Start();
    const Ref<host::AssetBundle> hostBundle = host::AssetBundle::LoadFromBytes(ReadPublished("gone"));
    const Ref<RGUIAssetBundle> wrapper = RGUIAssetBundle::Wrap(hostBundle);
    std::vector<std::string> names;
    // The list is left filled on purpose: the second call below has to clear it, not just add
    // nothing.
    wrapper->GetAllAssetNames(names);
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(wrapper->GetBundleName(), "gone");

    // Unloads behind the wrapper's back; the wrapper has to notice by itself, as nobody tells it.
    hostBundle->Unload(false);
    EXPECT_TRUE(wrapper->IsInvalid());
    EXPECT_EQ(wrapper->GetBundleName(), "");
    wrapper->GetAllAssetNames(names);
    EXPECT_THAT(names, testing::IsEmpty());
    const Ref<host::AssetRequest> request = wrapper->LoadAssetAsync("name.txt", &host::TextAsset::kAssetType);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->IsDone());
    EXPECT_FALSE(request->GetAsset());
}

TEST_F(BundleCache, EachWrongOrFailedLoadNamesItsBundleAndAsset) {
    AddNativeBundle("native", "not a mesh");
    Start();
    Put("host");
    RGUIAssetBundle& host = *Cache::PeekAssetBundle("host");
    RGUIAssetBundle& native = *Get("native").bundle;
    // The four loads match the four log lines below in order: a missing host asset, a native load
    // from a host bundle, a host load from a native bundle and a missing native record.
    EXPECT_FALSE(host.LoadAsset<host::TextAsset>("missing.txt"));
    EXPECT_FALSE(host.LoadAsset("record", RObjectType::Mesh, MemoryTag::Default));
    EXPECT_FALSE(native.LoadAsset<host::TextAsset>("record"));
    EXPECT_FALSE(native.LoadAsset("missing", RObjectType::Mesh, MemoryTag::Default));
    for (const char* line : {
             "[RGUIAssetBundle] LoadAsset，从AssetBundle中加载资源失败：host, host, missing.txt",
             "[RGUIAssetBundle] LoadAsset RObject，BigBug!!! 非数据化资源请不要用该接口：host, host, record",
             "[RGUIAssetBundle] LoadAsset，BigBug!!! 数据化资源请不要用该接口：native, record",
             "[RGUIAssetBundle] LoadAsset RObject，从NativeDataBundle中加载资源失败：native, missing",
         }) {
        // Exactly one line each, so a failure is neither swallowed nor reported twice.
        EXPECT_EQ(log.Count(line), 1) << line;
    }
}

TEST_F(BundleCache, TotalsPastTwoGibibytesStayTrue) {
    Connect();
    const auto put = [](const std::string& name, int size) {
        Cache::CacheAssetBundle(
            name, RGUIAssetBundle::Wrap(host::AssetBundle::LoadFromBytes(pack::WriteHostBundle(name, {}))), size);
    };
    // Each size fits an int, but the sum of 3,000,000,000 is above 2,147,483,647, so the total
    // needs a wider type.
    put("a", 1500000000);
    put("b", 1500000000);
    EXPECT_EQ(Cache::GetStatistics().totalAssetBundleMemSize, 3000000000);
    // The reference keeps b past its hold, so only the share of a is taken off the total.
    Cache::IncAssetBundleRef("b");
    Pass(2);
    EXPECT_EQ(Cache::GetStatistics().totalAssetBundleMemSize, 1500000000);
}

TEST_F(BundleCache, TheRecorderHearsOfBundlesLetGoButNotOfThoseAStopUnloads) {
    Connect();
    WebGLProfiles::OpenProfile();
    WebGLABProfile& recorder = WebGLProfiles::GetProfile<WebGLABProfile>();
    // Started before the bundles are put in, so that the recorder hears of both.
    recorder.Start();
    Put("let-go");
    Put("held");
    Cache::IncAssetBundleRef("held");
    Pass(2);
    ASSERT_FALSE(Cache::IsExistsBundle("let-go"));
    // The stop unloads the held bundle without telling the recorder, so its last column stays
    // True, while let-go, which ran out of its hold, shows False.
    Cache::OnGameStop();
    const std::string report = recorder.BuildReport(SRPTime::GetFrameTime());
    EXPECT_THAT(report, testing::HasSubstr("let-go, 1, 0, 0.1, 2.0, False\n"));
    EXPECT_THAT(report, testing::HasSubstr("held, 1, 0, 0.1, 2.0, True\n"));
    WebGLProfiles::OnGameStop();
}

TEST_F(BundleCache, KeepsResidentBundlesUntilTheStop) {
    content.Write("game.json", R"({"resident": {"bundles": ["early", "late"], "neverUnload": ["icons", "hero.png"]}})");
    for (const char* name : {"early", "late"}) AddBundle(name);
    Start();
    const Ref<host::TextAsset> text = Get("early").bundle->LoadAsset<host::TextAsset>("name.txt");

    // Walks the records, each a name's index in the string pool, a length and that many bytes.
    // Another name's record is skipped by its length until the setting is found.
    MemStream misc(Get("misc/bundle").bundle->GetNativeDataBundle()->GetNativeArray());
    while (StringPool::GetString(misc.ReadInt()) != "baseressetting.asset") misc.MoveOffset(misc.ReadInt());
    // Steps over the length of the matching record, so that reading starts at its content.
    misc.ReadInt();
    // early was loaded before the setting is read and late comes after it; both have to become
    // resident.
    WebGLBaseRes::ReadSetting(misc);
    Get("late");
    Pass(10);
    // Dropping a reference would unload an ordinary bundle whose hold is over, but not a resident
    // one.
    Cache::DecAssetBundleRef("late");
    EXPECT_TRUE(Cache::IsExistsBundle("early") && Cache::IsExistsBundle("late"));

    WebGLBaseRes& baseRes = *Cache::GetBaseRes();
    // An entry matches either the bundle's name, as icons does here, or the asset's, as hero.png
    // does next.
    EXPECT_EQ(baseRes.GetAssetUnloadPolicy("icons", "any.png"), AssetUnloadPolicy::NotUnload);
    EXPECT_EQ(baseRes.GetAssetUnloadPolicy("any", "hero.png"), AssetUnloadPolicy::NotUnload);
    EXPECT_EQ(baseRes.GetAssetUnloadPolicy("any", "any.png"), AssetUnloadPolicy::Normal);

    int notices = 0;
    WebGLBaseRes::SetAssetPolicyChangeAction([&](auto...) { ++notices; });
    baseRes.SetDonotDestroyGoAndAttach("views", "bag.prefab");
    // Repeating the call changes nothing, so the listener hears of it once.
    baseRes.SetDonotDestroyGoAndAttach("views", "bag.prefab");
    EXPECT_EQ(notices, 1);
    // Naming the prefab is not enough: its policy changes when the object is actually loaded.
    EXPECT_EQ(baseRes.GetGoDestroyPolicy("bag.prefab"), GoDestroyPolicy::Normal);
    baseRes.OnLoadGameObject("bag.prefab", host::GameObject::Create("bag"));
    EXPECT_EQ(baseRes.GetGoDestroyPolicy("bag.prefab"), GoDestroyPolicy::NotDestroy);

    // The pools register again at the next start; what listened before hears nothing more.
    WebGLBaseRes::Dispose();
    EXPECT_FALSE(baseRes.isInitialized);
    WebGLBaseRes::NotifyAssetChangePolicy("views", "bag.png", AssetUnloadPolicy::NotUnload);
    EXPECT_EQ(notices, 1);

    // The stop ends residency too and unloads the assets with the bundle, so the text is gone.
    Stop();
    EXPECT_FALSE(text);
}

TEST_F(BundleCache, TheShaderBundleSurvivesARestartUntilANewVersionBringsAnother) {
    Start();
    // Reads a container whose one member is a freshly written shader bundle, then returns what the
    // cache holds under that name, which need not be the bundle just read.
    const auto readResident = [] {
        const Bytes shaders = pack::WriteHostBundle("shaders", {});
        const pack::ContainerMember members[] = {{"shaders", shaders}};
        WebGLLzmaBundles::ReadLzmaAndLoadAB(
            "lzmas/x", "0", WebGLNativeData::Copy(pack::WriteContainer(pack::WriteContainerMembers(members))), "");
        return Ref<RGUIAssetBundle>(Cache::PeekAssetBundle("shaders"));
    };
    // Holding the wrapper keeps its address from being reused, so equal pointers below mean the
    // same object.
    const Ref<RGUIAssetBundle> first = readResident();
    Restart();
    EXPECT_EQ(readResident(), first);

    AddBundle("new");
    // Packing the added bundle makes a new version of the content, and the restart then drops the
    // kept shaders.
    content.Pack();
    Restart();
    EXPECT_NE(readResident(), first);
    EXPECT_TRUE(first->IsInvalid());
    EXPECT_EQ(Cache::GetStatistics().totalAssetBundleCount, 1);
}

TEST_F(BundleCache, AStopForgetsTheBufferFormSoAStartWithoutTheBatchRendererTakesThePlainShaders) {
    Start();
    Cache::SetBatchBufferType(4);
    ASSERT_EQ(Cache::GetShaderAbName(), "shaders_v5");
    Put("shaders_v5");
    // Kept alive so that the comparison after the restart cannot match a new wrapper at an old
    // address.
    const Ref<RGUIAssetBundle> kept(Cache::PeekAssetBundle("shaders_v5"));
    Restart();
    EXPECT_EQ(Cache::GetShaderAbName(), "shaders") << "nothing set a form for this run";
    // The kept bundle keeps its own name: the plain form must not take another form's shaders.
    EXPECT_EQ(Cache::PeekAssetBundle("shaders"), nullptr);
    // A run in the same form finds the bundle that the stop kept.
    Cache::SetBatchBufferType(4);
    EXPECT_EQ(Cache::PeekAssetBundle("shaders_v5"), kept.Get());
    // The form is static state of the cache, so it is put back for whatever runs next.
    Cache::SetBatchBufferType(0);
}

TEST_F(BundleCache, EachBufferFormLoadsTheShadersMadeForIt) {
    Start();
    using enum BatchBufferType;
    const std::pair<int, std::string_view> forms[] = {
        {ToUnderlying(CBuffer), "shaders"},
        {ToUnderlying(Texture), "shaders_v2"},
        {ToUnderlying(StructBuffer), "shaders_v3"},
        {ToUnderlying(RangeCBuffer), "shaders_v4"},
        {ToUnderlying(NoneBuffer), "shaders_v5"},
        {ToUnderlying(NoneBuffer) + 1, "shaders"},
        {-1, "shaders"},
    };
    // The last two entries lie just past the last form and below 0; both fall back to the plain
    // shaders.
    for (const auto& [form, name] : forms) {
        Cache::SetBatchBufferType(form);
        EXPECT_EQ(Cache::GetShaderAbName(), name) << form;
    }
    Cache::SetBatchBufferType(0);
}

}  // namespace
}  // namespace skiff::test
