/*
 * Exercises the way Lua scripts travel from source folder to running game: packed into bundles,
 * published, downloaded in parts, joined, and served to a Lua state by name. The fixture's tests
 * write their content, call `Start` to pack it and bring up the loading layer, then `Load` a
 * bundle and look at it through `Eval` or `Datas`. The bundle data, the clock, the rename table
 * and several mode flags are process-wide, so the order of set-up and teardown matters. Later
 * tests lay bodies, bundle lists and string pools by hand, so that reader and packer cannot share
 * one mistake. The remaining tests take the file-name rules, the Lua log, the rename table and the
 * packer one at a time.
 */
#include <gmock/gmock.h>

#include <brotli/encode.h>

#include "app/lua/bundle_body.h"
#include "app/lua/bundle_loader.h"
#include "app/lua/confuse.h"
#include "app/lua/game_script.h"
#include "app/lua/lua_log.h"
#include "app/lua/native_datas.h"
#include "core/engine_behaviour.h"
#include "core/logs.h"
#include "core/streams/md5.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/prefs/folders.h"
#include "loading/cache/load_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "loading/download/update_url.h"
#include "loading/init_config.h"
#include "loading/string_pool.h"
#include "pack/byte_writer.h"
#include "pack/error.h"
#include "pack/formats.h"
#include "pack/lua/bytecode.h"
#include "support/frames.h"
#include "support/game/content.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "support/script.h"
#include "support/section_table.h"
#include "support/temp_folder.h"

namespace skiff {
namespace {

using test::EvalLua;
using test::RunLua;
using testing::HasSubstr;
using Datas = WebGLLuaNativeDatas;

/// A module that returns its name, with about `size` bytes of bytecode that compress well.
std::string Module(std::string_view name, int size = 0) {
    // The padding is a second return value, so it sits in the bytecode as one string constant. For
    // the name "a" and size 3 the source is `return 'a', 'xxx'`; `require` hands on the first
    // value alone.
    return Format("return '{0}', '{1}'", name, std::string(size, 'x'));
}

/// The loading layer and the Lua bridge, over the real packer and server.
class LuaBundles : public testing::Test {
protected:
    // What `Start` set up is stopped as a restart would, so that the next test of the process starts clean.
    ~LuaBundles() override {
        // `isStarted` goes up before the first step of `Start`, so the teardown also runs when
        // packing throws halfway through.
        if (!isStarted) return;
        // The loop outlives the fixture, so a callback left on it would go on running in the
        // frames of the next test.
        host::Loop::On(host::FramePhase::Begin).Remove<&Datas::Update>();
        Datas::OnGameStop();
        WebGLLoadUtility::Clear();
        WebGLLoadCache::Clear();
        WebGLUpdateUrl::OnGameStop();
        DIZEredor::DisposeEngine();
        SystemInfos::s_isAssetBundle = false;
        // `Start` stops the clock and some tests set a pace of their own, so the usual frame step
        // is put back here.
        host::Clock::UseManual(test::kFrameSeconds);
    }

    // Content has to be written before this call, because `Pack` publishes what is there at that
    // moment. The order follows the dependencies: the data folder is set before the cache starts,
    // the server's address is known before the config is read, and `Datas` is initialised before
    // its bundle list is filled. With a manual step of 0 frames pass but no time does, so the
    // delayed background downloads wait until a test moves the clock.
    void Start() {
        isStarted = true;
        content.Pack();
        host::Clock::UseManual(0);
        DIZEredor::OnApplicationLoad();
        SystemInfos::s_isAssetBundle = true;
        host::Folders::SetPersistent(content.GetDataFolder());
        WebGLLoadCache::Initialize();
        WebGLLoadUtility::Initialize("");
        WebGLUpdateUrl::Init(content.GetServer().GetUpdateUrl(), "", {});
        Datas::Initialize();
        ReadInitConfig();
        loader.SetLuaState(&script.GetState());
        host::Loop::On(host::FramePhase::Begin).Add<&Datas::Update>();
    }
    // The config is taken from the CDN folder on disk, so it adds nothing to the server's request
    // counts. A failed ASSERT leaves only this helper; the caller runs on, with the test marked as
    // failed.
    void ReadInitConfig() {
        const auto bytes = host::ReadFile(content.GetCdnFolder() + "/" + content.FindPublished("lzmas/initcfg_brotli"));
        ASSERT_TRUE(WebGLInitCfgLzmaBundle::ReadLzma("lzmas/initcfg_brotli", "", WebGLNativeData::Copy(*bytes), ""));
    }
    // Turns the callback of `LoadLuaAb` into a return value by stepping frames until it has been
    // called. The optional keeps "no answer yet" apart from "answered false"; an empty one does
    // not equal true, so a timeout returns false too, besides failing the test. Only a bundle that
    // arrived is made known to the loader, and scripts can `require` from it after that.
    bool Load(std::string_view bundle) {
        std::optional<bool> result;
        Datas::LoadLuaAb(bundle, [&](bool isSucc) { result = isSucc; });
        EXPECT_TRUE(test::AwaitFrames([&] { return result.has_value(); }));
        if (result == true) loader.TryAddLuaBundle(bundle);
        return result == true;
    }
    std::string Eval(std::string_view expression) { return EvalLua(script.GetState(), expression); }

    // Members are destroyed after the destructor's body and in reverse order, so the script's Lua
    // state closes while the loader, the log capture and the content with its server still exist.
    test::Content content;
    test::LogCapture log;
    LuaBundleLoader loader;
    GameScript script;
    bool isStarted = false;
};

// Two bundles hold a `foo`: the first request is served by the login bundle, the second by the
// game bundle, and the third finds both used up and is sent to `lua/f`, which does not exist.
// Letter case, folders and extension play no part, so `A/Foo` and `FOO.lua` ask for the same name.
TEST_F(LuaBundles, FilesGoByBareNameAndAreServedOnceByEachBundle) {
    content.Write("game.json", R"({"lua": {"partSize": 100}})")
        .Write("lua/login/login_strpool.lua", "pooled = true")
        .Write("lua/login/ui/Foo.lua", Module("login foo", 300))
        .Write("lua/login/bar.lua", "\nerror 'thrown'")
        .Write("lua/game/foo.lua", Module("game foo"));
    Start();
    EXPECT_FALSE(Load("lua/unlisted_ab"));
    ASSERT_TRUE(Load("lua/game_ab") && Load("lua/login_ab"));
    // The part size of 100 cuts the login bundle up: the 300 padding characters of `Foo.lua` fill
    // three parts by themselves, so there must be more than three requests.
    EXPECT_GT(content.GetServer().CountRequests("lua/login_ab_"), 3);
    // Nothing required the string pool script. It ran when `Load` added the login bundle to the
    // loader.
    EXPECT_EQ(Eval("pooled"), "true");
    EXPECT_TRUE(Datas::IsCanRequireLuaFile("a.b/FOO.lua.txt") && !Datas::IsCanRequireLuaFile("foo/baz"));

    EXPECT_EQ(Eval("require 'A/Foo'"), "login foo");
    EXPECT_EQ(Eval("dofile 'FOO.lua'"), "game foo");
    EXPECT_THAT(Eval("require 'foo'"), HasSubstr("module 'foo' not found"));
    EXPECT_TRUE(log.Has("不存在luaAbItem foo , lua/f, foo"));
    EXPECT_EQ(Eval("require 'some.folder.bar'"), "bar.lua:2: thrown");

    // The last argument says whether a file that was served before may be read again. Without it
    // the repeat is refused and logged; with it the bytes are returned, as long as the bundle
    // still holds them.
    EXPECT_FALSE(Datas::LoadLuaBytes("lua/login_ab", "foo", false));
    EXPECT_TRUE(log.Has("重复加载lua文件，foo"));
    EXPECT_TRUE(Datas::LoadLuaBytes("lua/login_ab", "foo", true));
}

// The bundles are asked in one order, whatever order they came in: the tutorial comes right after the login bundle.
TEST_F(LuaBundles, ANameThatFourBundlesHoldIsServedByEachInTurnTheTutorialFirst) {
    content.Write("lua/login/login_strpool.lua", "")
        .Write("lua/xinshou/xinshou_strpool.lua", "")
        .Write("lua/misc/game_strpool.lua", "");
    for (const std::string_view folder : {"xinshou", "gamecfg", "game", "misc"})
        content.Write(Format("lua/{0}/common.lua", folder), "");
    Start();
    // The bundles arrive in exactly the reverse of the expected order, with the login bundle last,
    // so the order of arrival cannot produce the result by chance.
    for (const std::string_view bundle : {"lua/misc_ab", "lua/game_ab", "lua/gamecfg_ab", "lua/xinshou_ab"})
        ASSERT_TRUE(Load(bundle)) << bundle;
    ASSERT_TRUE(Load("lua/login_ab"));
    // Answering uses up a bundle's turn for the name. Five calls in a row therefore give the four
    // bundles and then the fallback named for the first letter, `lua/c`.
    for (const std::string_view bundle : {"lua/xinshou_ab", "lua/gamecfg_ab", "lua/game_ab", "lua/misc_ab", "lua/c"})
        EXPECT_EQ(loader.GetAbName("common"), bundle);
}

// A bundle's string pool normally runs as the bundle is added. With bundle mode off the names are
// still registered, but the pool script is neither run nor looked up.
TEST_F(LuaBundles, OutsideBundleModeABundleGetsItsNamesButRunsNoStringPool) {
    content.Write("lua/login/login_strpool.lua", "").Write("lua/misc/game_strpool.lua", "gamePooled = true");
    Start();
    ASSERT_TRUE(Load("lua/login_ab"));
    std::optional<bool> result;
    // The fixture's `Load` is not used here, since it would add the bundle to the loader while
    // bundle mode is still on. The flag is off for the one call of `TryAddLuaBundle`.
    Datas::LoadLuaAb("lua/misc_ab", [&](bool isSucc) { result = isSucc; });
    ASSERT_TRUE(test::AwaitFrames([&] { return result.has_value(); }) && *result);
    SystemInfos::s_isAssetBundle = false;
    loader.TryAddLuaBundle("lua/misc_ab");
    SystemInfos::s_isAssetBundle = true;
    EXPECT_EQ(Eval("gamePooled"), "nil");
    EXPECT_FALSE(log.Has("game_strpool")) << "nothing asked for it";
    EXPECT_EQ(loader.GetAbName("game_strpool"), "lua/misc_ab");
}

// Three files of about 10000 bytes share one bundle. With `b` read a third is used, which is under
// half, and nothing moves even after 200 frames. With `a` read as well two thirds are used, and
// the buffer is rebuilt around what has not been read.
TEST_F(LuaBundles, ABundleMoreThanHalfReadIsCompactedAndItsOtherFilesStillLoad) {
    for (const char* name : {"a", "b", "c"}) content.Write(Format("lua/login/{0}.lua", name), Module(name, 10000));
    Start();
    ASSERT_TRUE(Load("lua/login_ab"));
    const int whole = Datas::GetTotalNativeMemSize();
    Eval("require 'b'");
    test::StepFrames(200);
    EXPECT_EQ(Datas::GetTotalNativeMemSize(), whole);

    Eval("require 'a'");
    test::StepFrames(200);
    // The drop is that of `a` and `b` together, each a little over 10000 bytes. Their bytes are
    // gone for good, so even a permitted repeat read of `a` fails from here on.
    EXPECT_LT(Datas::GetTotalNativeMemSize(), whole - 20000);
    EXPECT_FALSE(Datas::LoadLuaBytes("lua/login_ab", "a", true));
    EXPECT_EQ(Eval("require 'c'"), "c");
    // By now `c` has been read too, so no unread file is left and the whole buffer can go.
    Datas::TryCompactionAllBuffer();
    EXPECT_EQ(Datas::GetTotalNativeMemSize(), 0);
}

// The login bundle is cached as plain `.txt` and the game bundle as `.br`, so both ways of
// checking a cached part are covered. The first load fails and removes the bad file; the second
// finds no cached copy and fetches a good one.
TEST_F(LuaBundles, ACachedPartThatFailsItsDigestIsDeletedAndFetchedAgain) {
    content.Write("game.json", R"({"brotli": ["lua/game_ab"]})").Write("lua/login/a.lua", Module("a"));
    Start();
    for (const std::string bundle : {"lua/login_ab", "lua/game_ab"}) {
        const bool isBrotli = bundle == "lua/game_ab";
        Bytes forged = *host::ReadFile(content.GetCdnFolder() + "/" + content.FindPublished(bundle, ".txt"));
        // One flipped bit in the last byte leaves the length as it was. The forged game bundle is
        // compressed after the change, so it unpacks without error and only the digest can tell.
        forged.back() ^= 1;
        const std::string name = content.FindPublished(bundle, isBrotli ? ".br" : ".txt");
        const std::string cached = content.GetDataFolder() + "/" + name;
        ASSERT_TRUE(host::WriteFile(cached, isBrotli ? pack::CompressBrotli(forged) : forged));

        log.Clear();
        EXPECT_FALSE(Load(bundle));
        EXPECT_TRUE(log.Has("does not match its md5") && log.Has("DownloadLuaAb 加载失败"));
        EXPECT_FALSE(host::FileExists(cached));
        EXPECT_TRUE(Load(bundle));
    }
}

// The load answers with the plain bundle first, so that the game can go on, and the compressed one
// is queued for later. The download waits for role level 10 and then for a delay of about 30
// seconds; when it is done, the compressed body takes the place of the plain one in memory.
TEST_F(LuaBundles, ASmallDeviceSwapsInTheCompressedBundleFromTheBackground) {
    content.Write("game.json", R"({"lua": {"compress": true, "partSize": 90}})")
        .Write("lua/misc/big.lua", Module("big", 3000));
    WebGLMemory::memoryCapacity = MemoryCapacity::Low;
    Start();
    ASSERT_TRUE(Load("lua/login_ab") && Load("lua/misc_ab"));
    const int plainSize = Datas::GetTotalNativeMemSize();
    EXPECT_EQ(log.Count("lua/misc_ab_compress Lua Br本地无缓存，加入偷偷下载", LogLevel::Info), 1);

    // The 40 seconds spent at level 9 do not count towards the delay. It starts when the level
    // reaches 10: after 29 seconds nothing has been requested, and after 31 the download is due.
    Datas::OnEnterGameScene(9);
    host::Clock::UseManual(0.25);
    test::StepSeconds(40);
    Datas::OnRoleLevelChange(10);
    test::StepSeconds(29);
    EXPECT_EQ(content.GetServer().CountRequests("_compress"), 0);
    test::StepSeconds(2);
    // Time stops again while the real transfer runs, so the frames spent waiting for it cannot set
    // off anything timed.
    host::Clock::UseManual(0);
    ASSERT_TRUE(test::AwaitFrames([&] { return log.Has("lua/misc_ab_compress 偷偷下载完成"); }));
    EXPECT_LT(Datas::GetTotalNativeMemSize(), plainSize - 2500);
    // The memory given back is a few thousand bytes, which the message rounds to 0Mb.
    EXPECT_TRUE(log.Has("卸载掉旧的Lua Native内存 lua/misc_ab: 0Mb"));
    EXPECT_EQ(Eval("require 'big'"), "big");
}

TEST_F(LuaBundles, ASmallDeviceComingFromTheTutorialLoadsTheCompressedBundleAtOnce) {
    content.Write("game.json", R"({"lua": {"compress": true}})").Write("lua/misc/big.lua", Module("big", 3000));
    WebGLMemory::memoryCapacity = MemoryCapacity::Low;
    Start();
    // What differs from the test before is the order: the scene is entered at level 1 before the
    // bundle is asked for. The compressed bundle is then part of the load itself. The clock stands
    // still throughout, so no delay can have been involved.
    Datas::OnEnterGameScene(1);
    ASSERT_TRUE(Load("lua/login_ab") && Load("lua/misc_ab"));
    EXPECT_EQ(log.Count("lua/misc_ab_compress 本地无缓存，但是从新手跑上来，有充足时间下载Lua Br压缩", LogLevel::Info),
              1);
    EXPECT_GT(content.GetServer().CountRequests("_compress"), 0);
    EXPECT_EQ(Eval("require 'big'"), "big");
}

// Packs twice to get two valid builds of one bundle. The first build plays the translation, and
// the second is the one that the config read by `Start` lists.
TEST_F(LuaBundles, ALanguageReplacesAPartByName) {
    content.Write("lua/login/title.lua", Module("Start the game")).Pack();
    const std::string path = content.FindPublished("lua/login_ab");
    const std::string translated = *host::ReadTextFile(content.GetCdnFolder() + "/" + path);
    content.Write("lua/login/title.lua", Module("开始"));
    Start();
    // The file goes back under its old published name, so the CDN has it whatever the second
    // packing did to the folder.
    ASSERT_TRUE(host::WriteTextFile(content.GetCdnFolder() + "/" + path, translated));

    // A published name is the part's name, an underscore, the digest and the extension. Cutting at
    // the last underscore leaves the part's name, by which the list finds the entry to change;
    // digest and size must describe the new file, or the download would fail its check.
    Datas::TryChangeLuaManifestForLang(path.substr(0, path.rfind('_')), MD52::GetMD5(translated),
                                       static_cast<int>(translated.size()));
    ASSERT_TRUE(Load("lua/login_ab"));
    EXPECT_EQ(Eval("require 'title'"), "Start the game");
}

TEST_F(LuaBundles, ALoadFromBeforeARestartIsNeverAnswered) {
    content.Write("lua/login/a.lua", Module("a"));
    Start();
    // The callback fails the test if it is ever called. The frames that the later `Load` steps
    // through give the abandoned request its chance to answer.
    Datas::LoadLuaAb("lua/login_ab", [](bool) { ADD_FAILURE(); });
    Datas::OnGameStop();
    Datas::Initialize();
    ReadInitConfig();
    // With profiling on, the bundle is still asked for as `lua/login_ab` but comes from
    // `lua/profile/login_ab`, as the message at the end shows.
    Datas::isOpenProfile = true;
    EXPECT_TRUE(Load("lua/login_ab"));
    EXPECT_EQ(Eval("require 'a'"), "a");
    EXPECT_FALSE(Datas::LoadLuaBytes("lua/login_ab", "b", false));
    EXPECT_TRUE(log.Has("b 不在lua/profile/login_ab包里"));
}

// The asserts inside the startup script count through `StartGame`, which returns false when the
// entry script raises an error. The rename table gives `GetFrameCount` a new name but leaves the
// class `LuaCall` and the metamethod `__add` alone.
TEST_F(LuaBundles, TheEntryScriptSeesItsWorldAndIsCalledBack) {
    // Lua finds a metamethod by its own name only, so a table that renames one leaves it as it is.
    content
        .Write(
            "game.json",
            R"({"lua": {"rename": {"GetFrameCount": "f1", "LuaCall": "classes keep their names", "__add": "plus"}}})")
        .Write("lua/login/lib/startup.lua", R"(
            assert(LuaCall.GetFrameCount == nil and type(LuaCall.f1()) == "number")
            assert((Vector3.one + Vector3.one).x == 2 and Vector3.plus == nil)
            assert(GAME_ASSETBUNDLE and ORVEL_ANDROID and AddLuaBundle == package.loaded)
            local meta = {__index = {id = 7}}
            assert(create_cfg_ud(meta).id == 7 and create_cfg_ud(meta) ~= create_cfg_ud(meta))
            assert(ListViewCell.RefreshCell(print, meta) == meta)
            local loop = {}
            loop[1] = loop
            print_log(1.5, nil, true, {}, loop)
            function GameUpdate() error "every frame" end
            function GameFocus(focus) focused = focus end
            function GetMainRoleLevel() return 12 end
            function GetLuaMemoryInfo() return Vector4.New(1, 2) end
        )");
    Start();
    ASSERT_TRUE(Load("lua/login_ab"));
    ASSERT_TRUE(script.StartGame());
    EXPECT_TRUE(log.Has("1.5    nil    true    {}    {1 = {1 = {1 = {1 = {...}}}}}"));
    EXPECT_EQ(log.Count("Register lua type cost time: ", LogLevel::Info), 1);
    script.GameFocus(false);
    EXPECT_EQ(Eval("focused"), "false");
    EXPECT_EQ(script.GetMainRoleLevel(), 12);
    // `Vector4.New(1, 2)` leaves out two components, which come back as 0. The script defines no
    // function for the report title, and the call then gives an empty text rather than an error.
    EXPECT_EQ(script.GetLuaMemoryInfo(), Vector4(1, 2, 0, 0));
    EXPECT_EQ(script.GetReportTitle(), "");

    for (int frame = 0; frame < 20; ++frame) script.Update();
    EXPECT_EQ(log.Count("stack traceback"), 1);
    EXPECT_EQ(log.Count("[Lua报错] lib/startup.lua:11: every frame"), 3);
}

// `GetMainRoleLevel` is defined before the error, yet it answers 0 and not 12: after a failed
// start the values are no longer asked of Lua. `Update` still reaches `GameUpdate`.
TEST_F(LuaBundles, AfterAnErrorInTheEntryScriptOnlyTheFrameGoesOn) {
    content.Write("lua/login/lib/startup.lua", R"(
        function GameUpdate() updated = true end
        function GetMainRoleLevel() return 12 end
        error "half-way")");
    Start();
    ASSERT_TRUE(Load("lua/login_ab"));
    EXPECT_FALSE(script.StartGame());
    EXPECT_TRUE(log.Has("half-way"));
    EXPECT_EQ(script.GetMainRoleLevel(), 0);
    script.Update();
    EXPECT_EQ(Eval("updated"), "true");
}

TEST(LuaFileSource, TheSearchPathsAnswerUntilTheLoginBundleIsIn) {
    test::TempFolder folder;
    folder.Write("ui/Foo.lua", "return 1");
    test::LogCapture log;
    LuaBundleLoader loader;
    loader.AddSearchPath(folder.GetPath());
    const auto read = [&] { return std::string(loader.ReadFile("ui/Foo").value_or("none")); };

    SystemInfos::s_isAssetBundle = true;
    EXPECT_EQ(read(), "return 1");
    SystemInfos::s_isAssetBundle = false;
    // Added with bundle mode off, where no string pool is run, since this loader has been given no
    // Lua state to run one in.
    loader.TryAddLuaBundle("lua/game_ab");
    EXPECT_EQ(read(), "return 1");
    EXPECT_EQ(log.Count("BigBug"), 0);
    // A bundle other than the login one is in, and the login bundle's names are not known yet.
    SystemInfos::s_isAssetBundle = true;
    // The search path still answers, but now with an error in the log: being in bundle mode with
    // some other bundle added and no login bundle is a state the loader does not expect.
    EXPECT_EQ(read(), "return 1");
    SystemInfos::s_isAssetBundle = false;
    EXPECT_TRUE(log.Has("[LuaBundleLoader] BigBug,  loginAB还没有初始完毕？不符合预期， ui/Foo"));
}

TEST(LuaFileSource, ANameLosesItsFoldersItsExtensionAndItsCapitals) {
    // The folders go first, up to the last slash, and then the extension, from the last dot of
    // what is left. `a.b/c` therefore gives `c`, as its dot belongs to a folder, and `a.b/c.d.lua`
    // gives `c.d`.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain", "plain"}, {"ui/Main.lua", "main"}, {"a.b/c", "c"}, {"a.b/c.d.lua", "c.d"}, {"Login.Strpool", "login"},
        {"ui/", ""},        {"ui/.lua", ""},         {"", ""},
    };
    for (const auto& [fileName, luaName] : cases) {
        EXPECT_EQ(LuaBundleLoader::GetLowerFileNameWithoutExtension(fileName), luaName) << fileName;
    }
}

// A name that no bundle holds is sent to a bundle named for its first character, which none is.
TEST(LuaFileSource, ANameNoBundleHoldsGoesToTheBundleOfItsFirstCharacter) {
    LuaBundleLoader loader;
    // The first character is a whole UTF-8 character, not a byte: two bytes for `ü`, three for `登`
    // and four for the emoji. Cutting after one byte would give a broken name. An empty name
    // leaves the bare prefix.
    const std::pair<std::string_view, std::string_view> cases[] = {{"foo", "lua/f"},
                                                                   {"", "lua/"},
                                                                   {"über", "lua/ü"},
                                                                   {"登录", "lua/登"},
                                                                   {"\xF0\x9F\x98\x80x", "lua/\xF0\x9F\x98\x80"}};
    for (const auto& [luaName, abName] : cases) EXPECT_EQ(loader.GetAbName(luaName), abName) << luaName;
}

// Damage is caught at two points. A table entry that reaches outside the data area, or claims an
// absurd unpacked size, stops the body from being built; an entry that is within range but does
// not unpack to the promised length makes only the `Load` of that file come back empty.
TEST(LuaBundleBody, DamageIsRefused) {
    const Bytes packed = pack::CompressBrotli(AsBytes("hello"));
    // Builds a body with one compressed file whose table entry can be wrong in three ways: where
    // it starts, how many bytes are stored, and how long it is unpacked. With 0, 0 and 5 the entry
    // is right, as "hello" has five characters.
    const auto make = [&](int offset, int extraSize, int deCompressSize) {
        pack::ByteWriter table;
        table.LongString("a").Int(offset).Int(std::ssize(packed) + extraSize).Int(deCompressSize);
        const Bytes bytes = pack::ByteWriter().Blob(table.View()).Raw(packed).Take();
        NativeArray<uint8_t> array = AllocateLuaBytes(static_cast<int>(bytes.size()), Allocator::Persistent);
        std::ranges::copy(bytes, array.begin());
        return LuaBundleBody(std::move(array), true);
    };
    EXPECT_EQ(make(0, 0, 5).Load("a"), "hello");
    // These three stay inside the data area: an unpacked size one too small, one too large, and a
    // stream that lacks its last byte.
    EXPECT_FALSE(make(0, 0, 4).Load("a") || make(0, 0, 6).Load("a") || make(0, -1, 5).Load("a"));
    EXPECT_THROW(make(-1, 0, 5), ReadError);
    // The stored size is unchanged, so starting one byte later also ends one byte past the data.
    EXPECT_THROW(make(1, 0, 5), ReadError);
    EXPECT_THROW(make(0, 1, 5), ReadError);
    EXPECT_THROW(make(0, 0, 1 << 30), ReadError);
}

TEST(LuaLog, EachFunctionWritesAtItsLevelAndLuaErrorsAreLimited) {
    test::LogCapture log;
    lua::State state;
    LuaLog::OpenLibs(state);
    WebGLLogs::isUseLogLimit = true;
    EXPECT_EQ(RunLua(state, R"(
        print_log(print, 1)
        c_print('c', {})
        print_warning('w', false)
        for i = 1, 5 do print_error('e') console_error('e') end)"),
              "");
    EXPECT_EQ(log.Count("    1", LogLevel::Info), 1);
    EXPECT_THAT(log.GetLines().front(), testing::MatchesRegex("function:0x[0-9A-F]+    1"));
    EXPECT_EQ(log.Count("c    {}", LogLevel::Info), 1);
    EXPECT_EQ(log.Count("w    false", LogLevel::Warning), 1);
    // The script raises ten errors with the same text, five through each function, and three lines
    // come out in all.
    EXPECT_EQ(log.Count(" e", LogLevel::Error), 3);
}

TEST(LuaLog, ValuesPrintAsTextAndTablesStopFourLevelsDown) {
    // In the `self` case four tables are written out and the fifth becomes `{...}`, which is what
    // ends the output for a table that contains itself. A table used as a key is written out like
    // a value.
    const struct {
        std::string_view arguments;
        std::string_view line;
    } cases[] = {
        {"1, nil, true", "1    nil    true"},
        {"", ""},
        {"{}", "{}"},
        {"{'x'}", "{1 = x}"},
        {"{[false] = 2.5}", "{false = 2.5}"},
        {"self", "{self = {self = {self = {self = {...}}}}}"},
        {"{[{}] = 1}", "{{} = 1}"},
    };
    for (const auto& [arguments, line] : cases) {
        test::LogCapture log;
        lua::State state;
        LuaLog::OpenLibs(state);
        // The text passes through `Format`, so the doubled braces reach Lua as `{}` and `{0}` is
        // replaced by the arguments of the case.
        EXPECT_EQ(RunLua(state, Format(R"(
            local self = {{}}
            self.self = self
            print_log({0}))",
                                       arguments)),
                  "");
        ASSERT_EQ(log.GetLines().size(), 1u) << arguments;
        EXPECT_EQ(log.GetLines().front(), line) << arguments;
    }
}

TEST(LuaRenameTable, TheFirstPairCountsAndProfilingHasItsOwnHalf) {
    const std::string_view marker = WebGLLuaConfuse::openProfileConfuseSplitFlag;
    pack::ByteWriter section;
    // Read in pairs: a=1, a=2, marker=3, b=4, then marker and marker, which is the split, then
    // a=5. The first half gives a=1, because the later pair for `a` is ignored, and b=4; the
    // second half holds a=5 only.
    for (const std::string_view name :
         {"a", "1", "a", "2", marker.data(), "3", "b", "4", marker.data(), marker.data(), "a", "5"}) {
        section.ShortString(name);
    }
    const test::KeptValues keep(WebGLLuaConfuse::isOpenProfile, WebGLLuaConfuse::isReadLuaInAssetBundle);
    MemStream stream(section.View());
    WebGLLuaConfuse::ReadDataInBuffer(stream, 0, section.Size());
    EXPECT_EQ(WebGLLuaConfuse::TryGetNewName("a") + WebGLLuaConfuse::TryGetNewName("b"), "14");
    EXPECT_EQ(WebGLLuaConfuse::TryGetNewName(marker), "3") << "half a marker is an ordinary pair";
    WebGLLuaConfuse::isOpenProfile = true;
    // The profiling half does not fall back on the other one: `b` has no entry there and keeps its
    // name, although the first half renames it to 4.
    EXPECT_EQ(WebGLLuaConfuse::TryGetNewName("a") + WebGLLuaConfuse::TryGetNewName("b"), "5b");
    WebGLLuaConfuse::isReadLuaInAssetBundle = false;
    EXPECT_EQ(WebGLLuaConfuse::TryGetNewName("a"), "a");

    // Reading the section again replaces both halves, with nothing when it is empty.
    WebGLLuaConfuse::isReadLuaInAssetBundle = true;
    WebGLLuaConfuse::ReadDataInBuffer(stream, 0, 0);
    EXPECT_EQ(WebGLLuaConfuse::TryGetNewName("a"), "a");
    WebGLLuaConfuse::isOpenProfile = false;
    EXPECT_EQ(WebGLLuaConfuse::TryGetNewName("a"), "a");
}

TEST(LuaRenameTable, ScriptsFindTheEngineUnderTheNamesOfTheTableOfTheirRun) {
    const std::string_view marker = WebGLLuaConfuse::openProfileConfuseSplitFlag;
    pack::ByteWriter section;
    for (const std::string_view name : {"Find", "Seek", marker.data(), marker.data(), "Find", "Look"})
        section.ShortString(name);
    const test::KeptValues keep(WebGLLuaConfuse::isOpenProfile, WebGLLuaConfuse::isReadLuaInAssetBundle);
    MemStream stream(section.View());
    WebGLLuaConfuse::ReadDataInBuffer(stream, 0, section.Size());
    // A new `GameScript` is made on every call, so each check looks at a Lua state opened under
    // the table and the flag of that moment.
    const auto namesSeen = [] {
        GameScript script;
        std::string seen;
        for (const char* name : {"Find", "Seek", "Look"})
            seen += EvalLua(script.GetState(), Format("type(UINameTable.{0})", name)) + " ";
        return seen;
    };
    // The three words stand for `Find`, `Seek` and `Look` in turn. A renamed function is found
    // under its new name alone; the old one is nil.
    EXPECT_EQ(namesSeen(), "nil function nil ");
    WebGLLuaConfuse::isOpenProfile = true;
    EXPECT_EQ(namesSeen(), "nil nil function ");
    WebGLLuaConfuse::ReadDataInBuffer(stream, 0, 0);
    EXPECT_EQ(namesSeen(), "function nil nil ");
}

// Part files carry a digest in their names, so bytecode that varied between runs would rename
// files whose source had not changed and make players download them again.
TEST(LuaPacking, TheSameSourceGivesTheSameWorkingBytecode) {
    std::string fields = "1, 'two', [7.5] = false, [-3] = 1e300, ";
    for (int i = 0; i < 200; ++i) fields += Format("key{0} = {0}, ", i);
    // The source has the constants that are harder to write out: a 64-bit integer, a large table
    // with string, fractional and negative keys, and a nested function that uses a local of the
    // outer one. Addition binds tighter than `..`, so the result is 199 + 3 + 1 = 203, followed by
    // "two".
    const std::string source = Format(
        "local wide, t = 5LL, {{{0}}} local function f() return t, {{{0}}} end "
        "local a, b = f() sum = a.key199 + b.key3 + b[1] .. b[2]",
        fields);
    const Bytes first = pack::CompileLua(source, "t.lua", "t.lua");
    for (int run = 0; run < 5; ++run) ASSERT_EQ(pack::CompileLua(source, "t.lua", "t.lua"), first);
    lua::State state;
    EXPECT_EQ(RunLua(state, AsText(first)), "");
    EXPECT_EQ(EvalLua(state, "sum"), "203two");
}

TEST(LuaPacking, ABadScriptIsNamed) {
    // The second case clashes with `lua/login/a.lua`: within one bundle scripts go by bare
    // lower-case name, so `sub/A.lua` is `a` again. Two different bundles may share a name.
    const std::array<const char*, 3> cases[] = {
        {"lua/game/x.lua", "\nlocal = 1", "lua/game/x.lua:2: "},
        {"lua/login/sub/A.lua", "", "another script of this name"},
        {"lua/other/x.lua", "", "lua/other/x.lua: a script belongs in"},
    };
    for (const auto& [path, source, message] : cases) {
        test::Content content;
        content.Write("lua/login/a.lua", "").Write(path, source);
        EXPECT_THAT([&] { content.Pack(); }, testing::ThrowsMessage<pack::PackError>(HasSubstr(message)));
    }
}

/// A bundle body laid out byte by byte as the format describes it: the table's length, then per file its name's
/// length, the name, its offset in the data area and its stored size, with its unpacked size in a compressed bundle;
/// then the data area.
NativeArray<uint8_t> LayBody(bool isCompressed) {
    const std::string_view plain = "return 'b'";
    std::string packed(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
    size_t packedSize = packed.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                      reinterpret_cast<const uint8_t*>(plain.data()), &packedSize,
                                      reinterpret_cast<uint8_t*>(packed.data())));
    packed.resize(packedSize);
    const std::string_view b = isCompressed ? std::string_view(packed) : plain;
    // The data area: two bytes that no file uses, then "a", then "b".
    const std::string data = "--return 'a'" + std::string(b);
    pack::ByteWriter table;
    table.Int(std::string_view("login/a").size()).Raw("login/a").Int(2).Int(10);
    // An unpacked size of 0 marks a file that is stored as it is, even in a compressed bundle. "a"
    // is such a file, while "b" is really compressed.
    if (isCompressed) table.Int(0);
    table.Int(std::string_view("login/b").size()).Raw("login/b").Int(12).Int(std::ssize(b));
    if (isCompressed) table.Int(std::ssize(plain));
    pack::ByteWriter body;
    body.Int(table.Size()).Raw(table.View()).Raw(data);
    NativeArray<uint8_t> bytes = AllocateLuaBytes(body.Size(), Allocator::Persistent);
    std::ranges::copy(body.View(), bytes.data());
    return bytes;
}

TEST(LuaBundleBody, ReadsAHandLaidBodyPlainAndCompressed) {
    for (const bool isCompressed : {false, true}) {
        LuaBundleBody body(LayBody(isCompressed), isCompressed);
        EXPECT_THAT(body.GetLuaNames(), testing::ElementsAre("login/a", "login/b"));
        ASSERT_NE(body.FindHeader("login/b"), nullptr);
        EXPECT_EQ(body.FindHeader("login/b")->offset, 12);
        EXPECT_EQ(body.Load("login/a"), "return 'a'") << isCompressed;
        EXPECT_EQ(body.Load("login/b"), "return 'b'") << isCompressed;
    }
    // A file that reaches past the data area.
    NativeArray<uint8_t> bytes = LayBody(false);
    // The index skips the table's length (4), the name's length (4), the name (7) and the offset
    // (4), and lands on the first byte of the stored size of "login/a". That size grows from 10 to
    // at least 127, while the data area has 22 bytes.
    bytes[4 + 4 + 7 + 4] = 0x7f;
    EXPECT_THROW(LuaBundleBody(std::move(bytes), false), ReadError);
}

/// A bundle list laid out byte by byte as the format describes it, apart from the packer: a bundle of two plain
/// parts, whose files the CDN serves, and one JIT part, and a bundle of no parts at all; then the names' string pool.
TEST_F(LuaBundles, ReadsAHandLaidBundleListAndJoinsItsParts) {
    Start();
    const NativeArray<uint8_t> laid = LayBody(false);
    const Bytes body(laid.begin(), laid.end());
    // The cut after 7 bytes falls inside the length field of the first name, so neither part can
    // be read without the other.
    const Bytes first(body.begin(), body.begin() + 7), second(body.begin() + 7, body.end());
    const std::string firstMd5 = MD52::GetMD5(AsText(first)), secondMd5 = MD52::GetMD5(AsText(second));
    ASSERT_TRUE(host::WriteFile(Format("{0}/lua/hand_ab_1_{1}.txt", content.GetCdnFolder(), firstMd5), first));
    ASSERT_TRUE(host::WriteFile(Format("{0}/lua/hand_ab_2_{1}.txt", content.GetCdnFolder(), secondMd5), second));

    // The list refers to these strings by position, counted from 0: 1 is the bundle, 2 and 3 are
    // the first part's name and digest, 4 and 5 the second's, 6 and 7 the JIT part's, and 8 is the
    // bundle without parts.
    const Bytes strings = test::LayStrings({"", "lua/hand_ab", "lua/hand_ab_1", firstMd5, "lua/hand_ab_2", secondMd5,
                                            "lua/hand_ab_jit", "0", "lua/misc_ab"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));

    pack::ByteWriter list;
    // Five filler bytes put the section at offset 5, so a reader that started at the beginning of
    // the stream would take them for the count.
    list.Raw(Bytes(5, 0xEE));
    list.Int(2);
    // A bundle is its name, the number of plain parts, size, name and digest for each of them, and
    // then the same for its JIT parts, which are on the next line.
    list.Int(1).Byte(2).Int(std::ssize(first)).Int(2).Int(3).Int(std::ssize(second)).Int(4).Int(5);
    list.Byte(1).Int(99999).Int(6).Int(7);
    list.Int(8).Byte(0).Byte(0);
    const Bytes section = list.Take();
    MemStream stream(section);
    Datas::ReadDataInBuffer(stream, 5, std::ssize(section) - 5);
    EXPECT_TRUE(Datas::IsListed("lua/hand_ab") && Datas::IsListed("lua/misc_ab"));
    EXPECT_FALSE(Datas::IsListed("lua/login_ab")) << "the list replaces the one read before";

    ASSERT_TRUE(Load("lua/hand_ab"));
    EXPECT_EQ(content.GetServer().CountRequests("lua/hand_ab_jit"), 0) << "the larger JIT build is not fetched";
    EXPECT_THAT(Datas::GetAllAssetNames("lua/hand_ab"), testing::ElementsAre("login/a", "login/b"));
    EXPECT_EQ(Datas::LoadLuaBytes("lua/hand_ab", "login/b", false), "return 'b'");
    // Being listed is not enough: a bundle without parts has nothing to fetch, and its load
    // answers false just as for an unlisted one.
    EXPECT_FALSE(Load("lua/misc_ab"));
    EXPECT_FALSE(Load("lua/unlisted_ab"));
}

/// A plain and a compressed misc bundle, laid out by hand so that their bodies are of one length: the compressed one's
/// table is four bytes longer, and the plain one's data area ends in four bytes that no file uses.
TEST_F(LuaBundles, TheSwapToTheCompressedBundleTellsOfTheMemoryItFreesOnlyWhenTheSizesDiffer) {
    WebGLMemory::memoryCapacity = MemoryCapacity::Low;
    Start();
    const auto lay = [](std::string_view text, bool isCompressed) {
        pack::ByteWriter table;
        table.Int(std::string_view("misc/a").size()).Raw("misc/a").Int(0).Int(std::ssize(text));
        // The 0 marks the text as stored unpacked, so the "compressed" bundle needs no Brotli data
        // and its length stays under the test's control.
        if (isCompressed) table.Int(0);
        pack::ByteWriter body;
        body.Int(table.Size()).Raw(table.View()).Raw(text);
        if (!isCompressed) body.Raw("----");
        return body.Take();
    };
    const Bytes plain = lay("return 'p'", false), compressed = lay("return 'c'", true);
    ASSERT_EQ(plain.size(), compressed.size());
    const std::string plainMd5 = MD52::GetMD5(AsText(plain)), compressedMd5 = MD52::GetMD5(AsText(compressed));
    ASSERT_TRUE(host::WriteFile(Format("{0}/lua/misc_ab_1_{1}.txt", content.GetCdnFolder(), plainMd5), plain));
    ASSERT_TRUE(
        host::WriteFile(Format("{0}/lua/misc_ab_c_{1}.txt", content.GetCdnFolder(), compressedMd5), compressed));

    const Bytes strings = test::LayStrings(
        {"", "lua/misc_ab", "lua/misc_ab_1", plainMd5, "lua/misc_ab_compress", "lua/misc_ab_c", compressedMd5});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    pack::ByteWriter list;
    list.Int(2);
    list.Int(1).Byte(1).Int(std::ssize(plain)).Int(2).Int(3).Byte(0);
    // The compressed variant is an entry of its own, tied to the plain bundle only by its name,
    // which has `_compress` at the end.
    list.Int(4).Byte(1).Int(std::ssize(compressed)).Int(5).Int(6).Byte(0);
    const Bytes section = list.Take();
    MemStream stream(section);
    Datas::ReadDataInBuffer(stream, 0, std::ssize(section));

    std::optional<bool> loaded;
    Datas::LoadLuaAb("lua/misc_ab", [&](bool isSucc) { loaded = isSucc; });
    ASSERT_TRUE(test::AwaitFrames([&] { return loaded.has_value(); }) && *loaded);
    // Level 10 is reached on entry, so the delay starts at once and 31 seconds are enough to pass
    // it.
    Datas::OnEnterGameScene(10);
    host::Clock::UseManual(0.25);
    test::StepSeconds(31);
    host::Clock::UseManual(0);
    ASSERT_TRUE(test::AwaitFrames([&] { return log.Has("lua/misc_ab_compress 偷偷下载完成"); }));
    // The answer tells the builds apart: the plain one holds 'p', so 'c' proves that the swap took
    // place although no message about freed memory was logged.
    EXPECT_EQ(Datas::LoadLuaBytes("lua/misc_ab", "misc/a", false), "return 'c'");
    EXPECT_FALSE(log.Has("卸载掉旧的Lua Native内存"));
}

/// With the JIT builds in use, a bundle whose JIT build is the smaller download is fetched as that build, and the plain
/// build's stale part files leave the disk cache.
TEST_F(LuaBundles, TheSmallerJitBuildIsFetchedAndThePlainBuildsStaleFilesGo) {
    const test::KeptValues keep(Datas::isUseJit, WebGLMemory::memoryCapacity);
    Datas::isUseJit = true;
    WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
    Start();
    const NativeArray<uint8_t> laid = LayBody(false);
    const Bytes jit(laid.begin(), laid.end());
    Bytes plain = jit;
    // Four unused bytes at the end make the plain build the larger download without changing what
    // its table describes.
    plain.insert(plain.end(), {'-', '-', '-', '-'});
    const std::string plainMd5 = MD52::GetMD5(AsText(plain)), jitMd5 = MD52::GetMD5(AsText(jit));
    ASSERT_TRUE(host::WriteFile(Format("{0}/lua/hand_ab_1_{1}.txt", content.GetCdnFolder(), plainMd5), plain));
    ASSERT_TRUE(host::WriteFile(Format("{0}/lua/hand_ab_jit_{1}.txt", content.GetCdnFolder(), jitMd5), jit));
    // The name has the plain part's name and digest with an extra `_0` between them, so it belongs
    // to the part but is not the file that the list names.
    const std::string stale = Format("{0}/lua/hand_ab_1_0_{1}.txt", content.GetDataFolder(), plainMd5);
    ASSERT_TRUE(host::WriteFile(stale, Bytes(3, 0)));

    const Bytes strings = test::LayStrings({"", "lua/hand_ab", "lua/hand_ab_1", plainMd5, "lua/hand_ab_jit", jitMd5});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    pack::ByteWriter list;
    list.Int(1).Int(1).Byte(1).Int(std::ssize(plain)).Int(2).Int(3).Byte(1).Int(std::ssize(jit)).Int(4).Int(5);
    const Bytes section = list.Take();
    MemStream stream(section);
    Datas::ReadDataInBuffer(stream, 0, std::ssize(section));

    ASSERT_TRUE(Load("lua/hand_ab"));
    EXPECT_EQ(content.GetServer().CountRequests("lua/hand_ab_jit_"), 1);
    EXPECT_EQ(content.GetServer().CountRequests("lua/hand_ab_1_"), 0);
    EXPECT_FALSE(host::FileExists(stale));
    EXPECT_EQ(Datas::LoadLuaBytes("lua/hand_ab", "login/b", false), "return 'b'");

    // A language's build of the part is another file, and whether it is cached is asked anew: here it is, so the
    // JIT build stays the smaller download although its part is now larger than the plain build.
    Bytes translated = jit;
    translated.insert(translated.end(), 8, '-');
    const std::string translatedMd5 = MD52::GetMD5(AsText(translated));
    ASSERT_TRUE(
        host::WriteFile(Format("{0}/lua/hand_ab_jit_{1}.txt", content.GetDataFolder(), translatedMd5), translated));
    Datas::TryChangeLuaManifestForLang("lua/hand_ab_jit", translatedMd5, static_cast<int>(translated.size()));
    ASSERT_TRUE(Load("lua/hand_ab"));
    // Both counts are what they were after the first load: the translated part came from the disk
    // cache, without any request.
    EXPECT_EQ(content.GetServer().CountRequests("lua/hand_ab_1_"), 0);
    EXPECT_EQ(content.GetServer().CountRequests("lua/hand_ab_jit_"), 1);
}

/// Once the role level is reached and the delay has passed, the JIT parts that the disk cache lacks are fetched in the
/// background, one at a time. A bundle load that wants a part the background is fetching waits for that transfer
/// rather than starting another, while it fetches its other parts itself.
TEST_F(LuaBundles, TheBackgroundFetchesTheMissingJitPartsAndALoadSharesThePartUnderWay) {
    const test::KeptValues keep(Datas::isUseJit, WebGLMemory::memoryCapacity);
    Datas::isUseJit = true;
    WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
    Start();
    const NativeArray<uint8_t> laid = LayBody(false);
    const Bytes body(laid.begin(), laid.end());
    // Two JIT parts are needed here: one for the background to be busy with, and one that the load
    // can fetch itself. Together they are four bytes smaller than the plain build, so the load
    // prefers them.
    const Bytes first(body.begin(), body.begin() + 7), second(body.begin() + 7, body.end());
    Bytes plain = body;
    plain.insert(plain.end(), {'-', '-', '-', '-'});
    const std::string plainMd5 = MD52::GetMD5(AsText(plain));
    const std::string firstMd5 = MD52::GetMD5(AsText(first)), secondMd5 = MD52::GetMD5(AsText(second));
    ASSERT_TRUE(host::WriteFile(Format("{0}/lua/hand_ab_1_{1}.txt", content.GetCdnFolder(), plainMd5), plain));
    ASSERT_TRUE(host::WriteFile(Format("{0}/lua/hand_ab_jit1_{1}.txt", content.GetCdnFolder(), firstMd5), first));
    ASSERT_TRUE(host::WriteFile(Format("{0}/lua/hand_ab_jit2_{1}.txt", content.GetCdnFolder(), secondMd5), second));

    const Bytes strings = test::LayStrings(
        {"", "lua/hand_ab", "lua/hand_ab_1", plainMd5, "lua/hand_ab_jit1", firstMd5, "lua/hand_ab_jit2", secondMd5});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    pack::ByteWriter list;
    list.Int(1).Int(1).Byte(1).Int(std::ssize(plain)).Int(2).Int(3);
    list.Byte(2).Int(std::ssize(first)).Int(4).Int(5).Int(std::ssize(second)).Int(6).Int(7);
    const Bytes section = list.Take();
    MemStream stream(section);
    Datas::ReadDataInBuffer(stream, 0, std::ssize(section));

    serve::Server& server = content.GetServer();
    // Holding the first JIT part on the server keeps the background transfer under way for as long
    // as the test needs.
    server.AddFault({.kind = serve::Fault::Kind::Hold, .match = "lua/hand_ab_jit1_"});
    // The clock stands still while a request is given the time to arrive.
    const auto countFetched = [&] {
        host::Clock::UseManual(0);
        test::StepFramesFor(0.5);
        host::Clock::UseManual(0.25);
        return server.CountRequests("lua/hand_ab_jit");
    };
    Datas::OnEnterGameScene(9);
    host::Clock::UseManual(0.25);
    test::StepSeconds(31);
    EXPECT_EQ(countFetched(), 0) << "below the role level nothing is fetched";
    Datas::OnRoleLevelChange(10);
    test::StepSeconds(29);
    EXPECT_EQ(countFetched(), 0) << "the delay has not passed";
    test::StepSeconds(2);
    host::Clock::UseManual(0);
    // A single held request also shows that the background takes one part at a time: the second
    // has not been asked for yet.
    ASSERT_TRUE(test::AwaitFrames([&] { return server.GetHeldCount() == 1; }));

    std::optional<bool> loaded;
    Datas::LoadLuaAb("lua/hand_ab", [&](bool isSucc) { loaded = isSucc; });
    // The load asks for the second part at once, without waiting for the first to arrive.
    ASSERT_TRUE(test::AwaitFrames([&] { return server.CountRequests("lua/hand_ab_jit2_") == 1; }));
    test::StepFrames(5);
    EXPECT_FALSE(loaded.has_value()) << "the part under way is still held";
    server.ReleaseHeld();
    ASSERT_TRUE(test::AwaitFrames([&] { return loaded.has_value(); }) && *loaded);
    EXPECT_EQ(Datas::LoadLuaBytes("lua/hand_ab", "login/b", false), "return 'b'");

    test::StepFrames(10);
    // One request for the first part in all means that the load took the result of the background
    // transfer. The frames stepped before this give a second request the time to show up.
    EXPECT_EQ(server.CountRequests("lua/hand_ab_jit1_"), 1);
    EXPECT_EQ(server.CountRequests("lua/hand_ab_jit2_"), 1) << "the load fetched its other part itself";
    EXPECT_EQ(server.CountRequests("lua/hand_ab_1_"), 0);
}

}  // namespace
}  // namespace skiff
