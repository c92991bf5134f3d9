/*
 * Tests the download queue, WebGLLoadUtility, against a real local HTTP server whose faults hold,
 * cut, lengthen or replace its answers. Tests queue requests, step frames until the answers come
 * and then compare results with the number of requests that the server saw, which tells a fetch
 * from a bundle that came out of a cache. DownloadQueue tests run with the disk cache, WebPath
 * tests without it. The queue's state and the fail-over between addresses are global to the
 * process, so a test that depends on a fresh process wraps its body in InAProcessOfItsOwn.
 */
#include "core/game_engine_state.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/bundle/asset_bundle.h"
#include "host/http/request.h"
#include "loading/download/update_url.h"
#include "loading/fixture.h"
#include "support/nginx.h"
#include "support/own_process.h"

namespace skiff::test {
namespace {

using Queue = WebGLLoadUtility;
using DownloadQueue = LoadingTest;

TEST_F(DownloadQueue, RunsAtMostTenOfTwoHundredSlowRequests) {
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) AddBundle(Format("slow/b{0}", i));
    Start();
    // With no match this holds every request, so it is added after Start, which would otherwise
    // wait for whatever it fetches itself.
    Server().AddFault({.kind = Fault::Kind::Hold});

    constexpr LoadPriority kPriorities[] = {LoadPriority::Steal, LoadPriority::Low, LoadPriority::Normal,
                                            LoadPriority::High};
    std::vector<std::shared_ptr<Download>> downloads;
    // Each bundle is asked for twice, 200 requests apart. As 200 is a multiple of 4, both requests
    // have the same priority, and they have to share one fetch.
    for (int i = 0; i < 2 * kCount; ++i)
        downloads.push_back(Request(Format("slow/b{0}", i % kCount), kPriorities[i % 4]));
    ASSERT_TRUE(AwaitFrames([&] { return Server().GetHeldCount() == 10; }));
    // The total of 10 is made up of 8 in the high group and 2 in the middle one, so the lower
    // priorities cannot push the urgent ones out.
    EXPECT_EQ(Queue::GetDownloadingCountInGroup(LimitCountGroup::High), 8);
    EXPECT_EQ(Queue::GetDownloadingCountInGroup(LimitCountGroup::Middle), 2);

    Server().ClearFaults();
    ASSERT_TRUE(AwaitFrames([&] {
        return std::ranges::all_of(downloads, [](const auto& download) { return download->result.has_value(); });
    }));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(downloads[i]->result, LoadResult::Succ);
        // The same bundle object for both requesters shows that the second request joined the
        // first.
        EXPECT_EQ(downloads[i]->bundle, downloads[i + kCount]->bundle);
    }
    EXPECT_EQ(Server().CountRequests(), kCount);
    EXPECT_EQ(Server().GetPeakConcurrency(), 10);
    EXPECT_EQ(Queue::GetDownloadingCount(), 0);

    // A bundle counts as downloaded once in a run, however often it is asked for and fetched again.
    EXPECT_EQ(Queue::GetStatistics().downloadedAsstetBundleCount, kCount);
    const int64_t bytes = Queue::GetStatistics().downloadedAssetBundleSize;
    EXPECT_GT(bytes, 0);
    // A bundle that nobody uses leaves the cache after about a second. It has to be gone first, or
    // the request below would be answered from memory and prove nothing about the statistics.
    Pass(2);
    ASSERT_TRUE(AwaitFrames([] { return !WebGLBundleCache::IsExistsBundle("slow/b7"); }));
    const auto again = Request("slow/b7", LoadPriority::High);
    ASSERT_TRUE(AwaitFrames([&] { return again->result.has_value(); }));
    EXPECT_EQ(again->result, LoadResult::Succ);
    EXPECT_EQ(Queue::GetStatistics().downloadedAsstetBundleCount, kCount);
    EXPECT_EQ(Queue::GetStatistics().downloadedAssetBundleSize, bytes);
}

// Each case asks for 24 bundles, more than any limit, at a single priority and counts how many
// run. With a full-screen view open SceneActorHigh drops from 8 to 4, while UISprite keeps its 8.
// RenderSync is stopped at 10 by the total that applies below level 10; at level 10 the total
// rises to the 20 set here and the group's own limit of 12 shows.
TEST_F(DownloadQueue, LimitsEachGroupOfPriorities) {
    constexpr int kCount = 24;
    for (int i = 0; i < kCount; ++i) AddBundle(Format("b{0}", i));
    Start();
    // The match keeps the hold to the bundles, so that other requests, such as those a Restart may
    // make, go through.
    Server().AddFault({.kind = Fault::Kind::Hold, .match = "/cdn/b"});

    struct Case {
        LoadPriority priority;
        int running;
        bool isFullScreen = false;
        int roleLevel = 1;
    };
    for (const Case& test : std::initializer_list<Case>{{LoadPriority::Steal, 1},
                                                        {LoadPriority::AttachEffect, 4},
                                                        {LoadPriority::ActorAnimationClip, 6},
                                                        {LoadPriority::SceneActorHigh, 8},
                                                        {LoadPriority::SceneActorHigh, 4, true},
                                                        {LoadPriority::UISprite, 8, true},
                                                        {LoadPriority::RenderSync, 10},
                                                        {LoadPriority::RenderSync, 12, false, 10}}) {
        // Drops the held requests of the case before, so that each count starts from an empty
        // queue.
        Restart();
        Queue::SetMaxDownloadCount(20);
        gameEngineState.isInFullScreenView = test.isFullScreen;
        gameEngineState.roleLevel = test.roleLevel;
        for (int i = 0; i < kCount; ++i) Request(Format("b{0}", i), test.priority);
        StepFrames(2);
        EXPECT_EQ(Queue::GetDownloadingCount(), test.running) << EnumName(test.priority);
    }
}

// The limit is 1 KB, or 1,024 bytes, and each bundle holds a text of 700. With one running the
// total is still below the limit, so a second may start although it takes the total past it; the
// third has to wait. A file larger than the whole limit can therefore still be fetched.
TEST_F(DownloadQueue, StartsALargeFileWhileTheRunningBytesAreBelowTheLimit) {
    for (const char* name : {"a", "b", "c"}) content.Write(Format("assets/{0}/name.txt", name), std::string(700, 'x'));
    Start();
    Server().AddFault({.kind = Fault::Kind::Hold});
    Queue::SetMaxDownloadKbSize(1);
    for (const char* name : {"a", "b", "c"}) Request(name);
    StepFrames(2);
    EXPECT_EQ(Queue::GetDownloadingCount(), 2);
}

TEST_F(DownloadQueue, ComputesItsLimitsAndTimeOuts) {
    // The time-out fits one second for each 70,000 bytes, rounded down, and never less than 15:
    // 1,119,999 bytes still give 15, 1,120,000 give 16 and 7,000,000 give 100.
    for (const auto& [size, seconds] : {std::pair(0, 15), {1'119'999, 15}, {1'120'000, 16}, {7'000'000, 100}})
        EXPECT_EQ(Queue::CalTimeoutBySize(size), seconds) << size;

    Start();
    const int roleLevel = gameEngineState.roleLevel;
    Queue::SetMaxDownloadCount(20);
    struct Case {
        float ratio;
        int roleLevel;
        int count;
        int bytes;
    };
    // The ratio is applied to the ceiling of 20 before the cap of 10 for roles below level 10: a
    // quarter gives 5, not a quarter of 10. The bytes scale from 10 MiB, so a quarter is 10 << 18.
    // A ratio of 0 does not stop loading, as at least 1 download and 102,400 bytes remain.
    for (const Case& test : std::initializer_list<Case>{
             {1, 9, 10, 10 << 20}, {1, 10, 20, 10 << 20}, {0.25f, 1, 5, 10 << 18}, {0, 10, 1, 102'400}}) {
        Queue::SetDoloadSpeedRatio(test.ratio);
        gameEngineState.roleLevel = test.roleLevel;
        EXPECT_EQ(Queue::GetLimitMaxDownloadCount(), test.count) << test.ratio << " " << test.roleLevel;
        EXPECT_EQ(Queue::GetLimitMaxDownloadByteSize(), test.bytes) << test.ratio;
    }
    gameEngineState.roleLevel = roleLevel;
}

// Only one download runs at the Steal priority, so the held "running" blocks the two behind it.
// Asking for "raised" again at Low moves the waiting item itself ahead instead of adding a second
// one, which is why both requesters get the same bundle.
TEST_F(DownloadQueue, ARequestAtAHigherPriorityRaisesTheWaitingItem) {
    for (const char* name : {"running", "behind", "raised"}) AddBundle(name);
    Start();
    Server().AddFault({.kind = Fault::Kind::Hold, .match = "running"});
    Request("running", LoadPriority::Steal);
    const auto behind = Request("behind", LoadPriority::Steal);
    const auto first = Request("raised", LoadPriority::Steal);
    StepFrames(2);
    const auto second = Request("raised", LoadPriority::Low);
    // A lower priority never takes it back.
    Request("raised", LoadPriority::StealLow);
    ASSERT_TRUE(AwaitFrames([&] { return second->result.has_value(); }));
    EXPECT_EQ(first->result, LoadResult::Succ);
    EXPECT_EQ(first->bundle, second->bundle);
    // "behind" still waits in the Steal group, which shows that the group was blocked throughout
    // and that "raised" got past by its priority alone.
    EXPECT_FALSE(behind->result);
    EXPECT_EQ(Server().CountRequests("behind"), 0);
}

TEST_F(DownloadQueue, CancelsOnlyAWaitingItemThatEveryoneHasLeft) {
    for (const char* name : {"running", "left", "shared", "raised"}) AddBundle(name);
    Start();
    Server().AddFault({.kind = Fault::Kind::Hold, .match = "running"});
    const auto running = Request("running", LoadPriority::Steal, LoadRequester::MeshPool);
    // MeshPool is the only requester of "left", so its cancel empties the item, which is answered
    // with Cancel and never fetched. "shared" keeps the Scene as a requester, and "running" has
    // already started.
    const auto left = Request("left", LoadPriority::Steal, LoadRequester::MeshPool);
    const auto shared = Request("shared", LoadPriority::Steal, LoadRequester::MeshPool);
    Request("shared", LoadPriority::Steal, LoadRequester::Scene);
    const auto raised = Request("raised", LoadPriority::Steal);
    StepFrames();
    for (const char* name : {"running", "left", "shared"}) Queue::CancleDownload(name, LoadRequester::MeshPool);
    StepFrames();
    EXPECT_EQ(left->result, LoadResult::Cancel);

    // GetText asks at a higher priority, so "raised" overtakes the queue while "running" is still
    // held. It shows that the items left after a cancel can still be raised.
    EXPECT_EQ(GetText("raised"), "raised");
    EXPECT_EQ(raised->result, LoadResult::Succ);
    EXPECT_FALSE(shared->result);

    Server().ClearFaults();
    ASSERT_TRUE(AwaitFrames([&] { return running->result && shared->result; }));
    EXPECT_EQ(running->result, LoadResult::Succ);
    EXPECT_EQ(shared->result, LoadResult::Succ);
    EXPECT_EQ(Server().CountRequests("left"), 0);
    // No frame is stepped for these two: an unknown name and a bundle already in the cache are
    // both answered within the call.
    EXPECT_EQ(Request("unknown")->result, LoadResult::NotExists);
    EXPECT_EQ(Request("shared")->result, LoadResult::Succ);
}

// StealDownload returns true only if it starts a fetch, yet its callback is called either way.
// "unknown" is no bundle and "member" lives in a container, so both fail. "asked" was already
// fetched in this run and succeeds without a new request.
TEST_F(DownloadQueue, FetchesInTheBackgroundOnlyStandAloneBundlesThatThisRunHasNotAskedFor) {
    content.Write("game.json", R"({"containers": {"lzmas/set": ["member"]}})");
    for (const char* name : {"member", "asked", "ahead"}) AddBundle(name);
    Start();
    EXPECT_EQ(GetText("asked"), "asked");
    Pass(2);
    // With "asked" gone from memory, the answer below can only rest on what the run remembers, not
    // on a bundle that is still loaded.
    ASSERT_TRUE(AwaitFrames([] { return !WebGLBundleCache::IsExistsBundle("asked"); }));

    std::vector<std::pair<std::string, bool>> answers;
    const auto steal = [&](std::string_view name) {
        return Queue::StealDownload(
            name, [&](const std::string& answered, bool isSucc) { answers.emplace_back(answered, isSucc); }, 60);
    };
    EXPECT_FALSE(steal("unknown"));
    EXPECT_FALSE(steal("member"));
    EXPECT_FALSE(steal("asked"));
    using Answers = decltype(answers);
    EXPECT_EQ(answers, (Answers{{"unknown", false}, {"member", false}, {"asked", true}}));

    EXPECT_TRUE(steal("ahead"));
    ASSERT_TRUE(AwaitFrames([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers.back(), (std::pair<std::string, bool>("ahead", true)));
    // Held for the time asked, where a bundle that nobody uses goes after a second.
    Pass(30);
    // After 30 of the 60 s asked for, the bundle must still be there, although nobody has used it.
    StepFrames(2);
    EXPECT_TRUE(WebGLBundleCache::IsExistsBundle("ahead"));
    EXPECT_EQ(Server().CountRequests("asked"), 1);
    EXPECT_EQ(Server().CountRequests("lzmas"), 0);
}

// Up to level 3 the priority is High whether or not a full-screen view is open. From level 4 an
// open view gives Normal, and otherwise it is Low so that loading stays behind the game.
TEST(BackgroundLoading, GoesFirstForANewRoleAndThenBehindTheGameUnlessAFullScreenViewIsOpen) {
    KeptValues keep(gameEngineState.roleLevel, gameEngineState.isInFullScreenView);
    // KeptValues puts back the two variables it was given; the engine's priority is set through a
    // function, so it is saved and restored by hand.
    const auto before = host::AssetRequest::GetPriority();
    struct Case {
        int roleLevel;
        bool isInFullScreenView;
        host::BackgroundPriority expected;
    };
    for (const Case& test :
         {Case{3, false, host::BackgroundPriority::High}, Case{3, true, host::BackgroundPriority::High},
          Case{4, true, host::BackgroundPriority::Normal}, Case{4, false, host::BackgroundPriority::Low},
          Case{60, true, host::BackgroundPriority::Normal}}) {
        gameEngineState.roleLevel = test.roleLevel;
        gameEngineState.isInFullScreenView = test.isInFullScreenView;
        Queue::CalcBackgroundLoadingPriority();
        EXPECT_EQ(host::AssetRequest::GetPriority(), test.expected) << test.roleLevel << " " << test.isInFullScreenView;
    }
    host::AssetRequest::SetPriority(before);
}

TEST_F(DownloadQueue, BundlesAskedForFromInsideAnswersGetTheirOwnRecords) {
    // Answered downloads lend their strings' room to the next ones while their own attempts are still on the stack.
    constexpr int kCount = 24;
    for (int i = 0; i < kCount; ++i) AddNativeBundle(Format("chain/n{0}", i), Format("record {0}", i));
    Start();
    // The second round restarts, so the bundles are loaded again but come from the files that the
    // first round left on disk.
    for (const bool isFromDiskCache : {false, true}) {
        if (isFromDiskCache) Restart();
        std::vector<std::string> records(kCount);
        int answers = 0;
        std::function<void(int)> ask = [&](int i) {
            // The index is captured by value, because the answer comes after this call has
            // returned. The rest, `ask` itself included, is captured by reference and has to live
            // until the last answer, which the wait below sees to.
            const auto answer = [&, i](ILoadItem*, RGUIAssetBundle* bundle, LoadResult result) {
                // Appends instead of assigning, so that a missing answer, a double one or another
                // bundle's record all change the text.
                records[i] += bundle ? ReadName(*bundle) : Format("{0}", result);
                ++answers;
                if (i + 1 < kCount) ask(i + 1);
            };
            Queue::DownloadAssetBundle(Format("chain/n{0}", i), answer, LoadPriority::High, LoadRequester::Unknown);
        };
        // Two chains in step: each download has two requesters, and the first answer asks for the next bundle before
        // the second is given.
        ask(0);
        ask(0);
        ASSERT_TRUE(AwaitFrames([&] { return answers == 2 * kCount; }));
        // Both chains add to the same element, so a good entry reads "record 5record 5" for bundle
        // 5.
        for (int i = 0; i < kCount; ++i) EXPECT_EQ(records[i], Format("record {0}record {0}", i)) << isFromDiskCache;
        EXPECT_EQ(Server().CountRequests("chain/"), isFromDiskCache ? 0 : kCount);
    }
}

TEST_F(DownloadQueue, GivesUpOnAShortBundleAfterSixteenAttemptsAndReturnsToThePrimary) {
    // The fail-over waits for an address that failed less than ten seconds ago, so this needs a process that has
    // just started.
    InAProcessOfItsOwn([&] {
        AddBundle("short");
        Start();
        Server().AddFault({.kind = Fault::Kind::ShortBody, .match = "short"});

        // So early, the backup counts as having failed a moment ago.
        EXPECT_EQ(GetText("short"), "BadError");
        // All 16 attempts go to the primary, because the backup may not be tried until ten seconds
        // after its last failure.
        EXPECT_EQ(Server().CountRequests("/cdn/short"), 16);

        Server().ClearRequests();
        // More than ten seconds, so the backup may now be used. The 16 attempts split into 7 on
        // the primary and 9 on the backup, and the log counts the attempts of both rounds, 32.
        Pass(12);
        EXPECT_EQ(GetText("short"), "BadError");
        EXPECT_EQ(Server().CountRequests("/cdn/short"), 7);
        EXPECT_EQ(Server().CountRequests("/backup/short"), 9);
        EXPECT_EQ(log.Count("CoroutineDownloadInFileSystem 下载失败"), 32);

        // While the backup is in use, the primary is checked now and then with a request for
        // "SdkUse". Two faults make the first check fail on both of its requests.
        Server().AddFault({.match = "SdkUse", .times = 2});
        // Nothing runs after 8 s; at 11 s the check has gone out and failed, and the backup stays
        // in use.
        Pass(8);
        EXPECT_EQ(host::Http::GetRunningCount(), 0);
        Pass(3);
        ASSERT_TRUE(AwaitFrames(
            [&] { return Server().CountRequests("/cdn/game/SdkUse") == 2 && host::Http::GetRunningCount() == 0; }));
        EXPECT_EQ(WebGLUpdateUrl::GetUpdateUrl(), Server().GetBackupUrl());
        // The next check finds the faults used up and succeeds with its first request, the third
        // in all, so the update URL goes back to the primary.
        Pass(11);
        EXPECT_TRUE(AwaitFrames([&] { return WebGLUpdateUrl::GetUpdateUrl() == Server().GetUpdateUrl(); }));
        EXPECT_EQ(Server().CountRequests("SdkUse"), 3);
    });
}

TEST_F(DownloadQueue, RetriesThroughEveryKindOfBadAnswer) {
    AddBundle("host");
    AddNativeBundle("native", "native record");
    Start();
    // The count of native arrays must be back at this value after Stop, or one of the failed
    // attempts has kept its buffer.
    const int arraysBefore = NativeMems::totalCount;
    for (const char* name : {"host", "native"}) {
        // Each fault serves one request: five kinds here, then a 404 and a stall, so the first
        // seven requests fail in different ways and the eighth gets the good file.
        for (const Fault::Kind kind : {Fault::Kind::Reply, Fault::Kind::Reset, Fault::Kind::CloseInBody,
                                       Fault::Kind::ShortBody, Fault::Kind::OverlongBody})
            Server().AddFault({.kind = kind, .match = name, .times = 1});
        Server().AddFault({.match = name, .times = 1, .status = 404});
        Server().AddFault({.kind = Fault::Kind::Stall, .match = name, .times = 1});

        const auto download = Request(name);
        ASSERT_TRUE(AwaitFrames([&] { return Server().CountRequests(name) == 7; }));
        // A small file has a time-out of 15 s. At 14 s the stalled request must still be waited
        // for, and 2 s later it is given up and the eighth attempt follows.
        Pass(14);
        EXPECT_EQ(Server().CountRequests(name), 7);
        Pass(2);
        ASSERT_TRUE(AwaitFrames([&] { return download->result.has_value(); }));
        ASSERT_EQ(download->result, LoadResult::Succ);
        EXPECT_THAT(ReadName(*download->bundle), ::testing::StartsWith(name));
    }
    Stop();
    EXPECT_EQ(NativeMems::totalCount, arraysBefore);
}

TEST_F(DownloadQueue, ReportsAFileThatHoldsNoBundle) {
    AddBundle("junk");
    Start();
    // The body has the length of the published file, so a check of the size lets it through and
    // the failure comes only when it is opened as a bundle.
    Server().AddFault({.match = "junk", .status = 200, .body = std::string(ReadPublished("junk").size(), 'x')});
    EXPECT_EQ(GetText("junk"), "ExceptionFile");
    EXPECT_EQ(Server().CountRequests("junk"), 16);

    Server().ClearFaults();
    // The good file loads in the same run, so neither the failure nor the bad bytes were kept.
    EXPECT_EQ(GetText("junk"), "junk");
}

/// A download-only request is answered from the disk cache even while the bundle is cached, so an answer that asks
/// again at once would be answered again in the same walk, and again, for ever. What an answer asks for waits for the
/// next step.
TEST_F(DownloadQueue, ADownloadOnlyAnswerThatAsksAgainIsAnsweredAgainInTheNextStep) {
    constexpr int kMostAnswers = 50;
    const std::vector<std::string> names = {"again/a", "again/b"};
    for (const std::string& name : names) AddBundle(name);
    Start();
    // Puts both files into the disk cache; the restart then drops the loaded state, and from there
    // on no request may reach the server.
    for (const std::string& name : names) EXPECT_EQ(GetText(name), name);
    Restart();

    std::map<std::string, int> answers;
    std::function<void(const std::string&)> ask = [&](const std::string& name) {
        const auto answer = [&, name](ILoadItem*, RGUIAssetBundle*, LoadResult result) {
            EXPECT_EQ(result, LoadResult::Succ) << name;
            // The bound ends the chain even if answers were given within one walk. The test then
            // fails on the counts instead of hanging.
            if (++answers[name] < kMostAnswers) ask(name);
        };
        Queue::DownloadAssetBundle(name, answer, LoadPriority::StealLow, LoadRequester::Unknown);
    };
    for (const std::string& name : names) ask(name);
    // Each step of the queue gives each name just one answer: after the first Pass the counts are
    // 1, after the second 2.
    for (const int step : {1, 2}) {
        Pass(0);
        for (const std::string& name : names) EXPECT_EQ(answers[name], step) << name;
    }
    EXPECT_EQ(Server().CountRequests("again/"), 0);
}

TEST_F(DownloadQueue, ForgetsRequestsAtAStopEvenFromInsideACallback) {
    for (const char* name : {"first", "held"}) AddBundle(name);
    AddNativeBundle("held_native", "record");
    Start();
    Server().AddFault({.kind = Fault::Kind::Hold, .match = "held"});
    // Stops everything from within the queue's own answer, while the other requesters of "first"
    // and the two held downloads are still on its books. The queue must not go on to them
    // afterwards.
    Queue::DownloadAssetBundle(
        "first", [&](auto...) { Stop(); }, LoadPriority::High, LoadRequester::Unknown);
    const auto dropped = {Request("first"), Request("held"), Request("held_native")};
    // The update URL is empty once the stop has been carried out, which makes it the sign to wait
    // for.
    ASSERT_TRUE(AwaitFrames([] { return WebGLUpdateUrl::GetUpdateUrl().empty(); }));

    Server().ClearFaults();
    Restart();
    EXPECT_EQ(GetText("held"), "held");
    EXPECT_EQ(GetText("held_native"), "record");
    // The new run fetched "held" and "held_native" again, yet the requesters from before the stop
    // get no answer from it.
    for (const auto& download : dropped) EXPECT_FALSE(download->result);
    EXPECT_EQ(Queue::GetDownloadingCount(), 0);
}

TEST_F(DownloadQueue, TheDownloadRecorderSeesEachBundleFetchedIntoTheDiskCache) {
    AddBundle("host");
    AddNativeBundle("native", "native");
    Start();
    WebGLProfiles::OpenProfile();
    auto& recorder = WebGLProfiles::GetProfile<WebGLDownloadProfile>();
    recorder.Start();
    // "host" is asked for at Steal and given a few frames before GetText asks again, so its row
    // has to keep Steal. "native" is asked for only through GetText and is listed as High.
    Request("host", LoadPriority::Steal);
    StepFrames(3);
    for (const char* name : {"host", "native"}) EXPECT_EQ(GetText(name), name);
    const std::string report = recorder.BuildReport();
    // Called before the checks, so that the profile settings are forgotten whatever the report
    // holds.
    WebGLProfiles::ForgetSettings();
    // Index, name, time, cost, frames waited, from the host's cache, kilobytes, priority, level, count. Each download
    // ends once: the native-data loader reports the end of its own, and the queue that of the others.
    EXPECT_THAT(report, ::testing::ContainsRegex(
                            ", host_[0-9a-f]+, [0-9.]+, [0-9.]+, [1-9], False, [0-9.]+, Steal, Lv.-?[0-9]+, 1\n"))
        << report;
    EXPECT_THAT(report, ::testing::ContainsRegex(
                            ", native_[0-9a-f]+.txt, [0-9.]+, [0-9.]+, [0-9]+, False, [0-9.]+, High, Lv.-?[0-9]+, 1\n"))
        << report;
}

TEST_F(DownloadQueue, GetsTextsAndStoresEachUnderItsUrlLessTheUpdateUrl) {
    Start();
    const auto get = [&](const std::string& url, int tries) {
        std::optional<std::string> answer;
        // The answer comes in a later frame through a reference to a local, so the wait must stay
        // inside this lambda. No answer at all gives an empty text, which is different from
        // "failed".
        Queue::RequestGet(
            url, [&](bool isSucc, const std::string& text) { answer = isSucc ? text : "failed"; }, tries, 15);
        AwaitFrames([&] { return answer.has_value(); });
        return answer.value_or("");
    };
    const std::string updateUrl = Server().GetUpdateUrl();
    EXPECT_EQ(get(updateUrl + "/missing", 0), "failed");
    EXPECT_EQ(get(updateUrl + "/missing", 8), "failed");
    EXPECT_EQ(Server().CountRequests("missing"), 9);

    // Another spelling of the server's address is not below the update URL; its text goes below one of its own name.
    const std::string portAndPath = updateUrl.substr(updateUrl.rfind(':') + 1);
    const std::string elsewhere = "http://localhost:" + portAndPath;
    // The part below the update URL becomes the file name with its query, so
    // "version.txt?version=7" and "version.txt" are two files. For a URL from elsewhere the whole
    // URL is the path, where the double slash after the scheme becomes a single one.
    const std::pair<std::string, std::string> cases[] = {
        {updateUrl + "/version.txt?version=7", "version.txt?version=7"},
        {updateUrl + "/version.txt", "version.txt"},
        {elsewhere + "/version.txt", "http:/localhost:" + portAndPath + "/version.txt"},
    };
    const std::string version = content.GetAssetVersion() + "_skiff";
    for (const auto& [url, cacheName] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(get(url, 1), version);
        EXPECT_EQ(host::ReadTextFile(content.GetDataFolder() + "/" + cacheName), version);
    }
}

TEST_F(DownloadQueue, LoadsFromNginxOverHttpsAndRefusesACertificateForAnotherName) {
    AddBundle("secure");
    // Nginx serves the folder directly, so the content must be packed before the server starts.
    content.Pack();
    // Declared before nginx and therefore destroyed after it, so that the certificate's folder
    // exists for as long as the server runs.
    const TempFolder work;
    Nginx::MakeCertificate(work.GetPath());
    const Nginx nginx(content.GetCdnFolder(), work.GetPath());
    // The test's own certificate is in no system store, so it is given as the authority to check
    // against.
    host::Http::SetCaFile(work / "cert.pem");

    // The same server and certificate, but addressed by number instead of by name. The certificate
    // does not cover that, so the connection is refused and not even the first configuration
    // loads.
    updateUrl = Format("https://127.0.0.1:{0}", nginx.GetPort());
    Connect();
    EXPECT_FALSE(LoadInitConfig());

    updateUrl = Format("https://localhost:{0}", nginx.GetPort());
    Restart();
    EXPECT_EQ(GetText("secure"), "secure");
    // The fixture's plain HTTP server saw no request, so everything came through nginx.
    EXPECT_EQ(Server().CountRequests(), 0);
}

/// Without a disk cache, which a process never gives up once it has started one: each test runs in a process of its
/// own.
class WebPath : public LoadingTest {
protected:
    // Has to be set before the test calls Start, which is when the disk cache would be started.
    WebPath() { isUseDiskCache = false; }
};

TEST_F(WebPath, DownloadsEveryKindAndWritesNothing) {
    InAProcessOfItsOwn([&] {
        content.Write("game.json", R"({"containers": {"lzmas/set": ["member"]}})");
        for (const char* name : {"plain", "member", "later", "damaged"}) AddBundle(name);
        AddNativeBundle("native", "native");
        Start();
        for (const char* name : {"plain", "member", "native"}) EXPECT_EQ(GetText(name), name);

        // StealLow asks for the download alone, so it succeeds without giving a bundle.
        const Download downloadOnly = Get("later", LoadPriority::StealLow);
        EXPECT_EQ(downloadOnly.result, LoadResult::Succ);
        EXPECT_FALSE(downloadOnly.bundle);
        // Fetched only for the host's own cache, but as a bundle: bytes that the engine cannot take are no file to
        // keep.
        Server().AddFault(
            {.match = "damaged", .status = 200, .body = std::string(ReadPublished("damaged").size(), 'x')});
        EXPECT_EQ(Get("damaged", LoadPriority::StealLow).result, LoadResult::ErrorFile);
        // None of the downloads above may even create the data folder.
        EXPECT_FALSE(host::FolderExists(content.GetDataFolder()));
    });
}

TEST_F(WebPath, GivesUpAtOnceWhenAGoodBundleHasTheWrongSizeTwice) {
    InAProcessOfItsOwn([&] {
        AddBundle("long");
        Start();
        // The fault has no count, so the second attempt gets an overlong body as well. The same
        // wrong size twice ends the matter after 2 requests, where the path with a disk cache
        // makes 16 attempts at a short file.
        Server().AddFault({.kind = Fault::Kind::OverlongBody});
        EXPECT_EQ(GetText("long"), "ErrorFile");
        EXPECT_EQ(Server().CountRequests(), 2);
    });
}

TEST_F(WebPath, GetsPastAHostsBadCopy) {
    InAProcessOfItsOwn([&] {
        for (const char* name : {"bypassed", "deleted"}) AddBundle(name);
        Start();
        // Only the first answer for each name is bad, though it has the right length; the next
        // request gets the real file.
        for (const char* name : {"bypassed", "deleted"})
            Server().AddFault(
                {.match = name, .times = 1, .status = 200, .body = std::string(ReadPublished(name).size(), 'x')});

        EXPECT_EQ(GetText("bypassed"), "bypassed");
        // With no delete action set, the retry adds "?v=" to the URL, which makes it a different
        // address for any cache on the way.
        EXPECT_EQ(Server().CountRequests("?v="), 1);

        std::vector<std::string> deleted;
        // Once an action is set, the host is told to delete its copy, by the published name, and
        // the plain URL is asked for again. The count of "?v=" requests therefore stays at 1.
        Queue::SetDelDiskCacheFileAction([&](const std::string& name) { deleted.push_back(name); });
        EXPECT_EQ(GetText("deleted"), "deleted");
        EXPECT_THAT(deleted, ::testing::ElementsAre(content.FindPublished("deleted")));
        EXPECT_EQ(Server().CountRequests("?v="), 1);
    });
}

// "raised" waits six frames at Steal behind the held download before GetText raises it. The report
// must show at least 6 frames; a count begun anew at the raise would come out lower.
TEST_F(WebPath, ReportsTheFramesAnItemWaitedSinceItWasFirstAskedFor) {
    InAProcessOfItsOwn([&] {
        for (const char* name : {"running", "raised"}) AddBundle(name);
        Start();
        auto& downloads = WebGLProfiles::GetProfile<WebGLDownloadProfile>();
        downloads.Start();
        Server().AddFault({.kind = Fault::Kind::Hold, .match = "running"});
        Request("running", LoadPriority::Steal);
        Request("raised", LoadPriority::Steal);
        StepFrames(6);
        EXPECT_EQ(GetText("raised"), "raised");
        const std::string report = downloads.BuildReport();
        // Index, name, time, cost, frames waited.
        EXPECT_THAT(report, ::testing::ContainsRegex(", raised_[0-9a-f]+, [0-9.]+, [0-9.]+, [6-9],")) << report;
    });
}

TEST_F(WebPath, TakesAFewBundlesEachStepFromTheHostsCache) {
    InAProcessOfItsOwn([&] {
        const std::string names[] = {"a", "b", "c"};
        for (const std::string& name : names) AddBundle(name);
        Start();
        CachingHost cachingHost;
        for (const std::string& name : names) cachingHost.files[name] = ReadPublished(name + "_");
        Queue::SetWebGlLoadInterface(&cachingHost);
        // At most two bundles are taken from the host in one go, so of the three requests the
        // flush serves two and the next step serves the last. Nothing is downloaded.
        Queue::SetMaxSynLoadCountOnce(2);

        for (const std::string& name : names) Request(name, LoadPriority::WxSync);
        Queue::FlushWxSyncReqDownload();
        EXPECT_EQ(WebGLBundleCache::GetStatistics().totalAssetBundleCount, 2);
        StepFrames();
        EXPECT_EQ(WebGLBundleCache::GetStatistics().totalAssetBundleCount, 3);
        EXPECT_EQ(Queue::GetStatistics().totaDownloadCount, 0);
    });
}

TEST_F(WebPath, TakesAViewsBundleFromTheHostsCacheOnlyBehindAFullScreenViewWhileTheQueueIsBusy) {
    InAProcessOfItsOwn([&] {
        const struct {
            bool isInFullScreenView;
            int busyQueueDownloadingCount;
            bool isUseSyncLoadFromWxCache;
            // Only the first row meets all three conditions, and each other row breaks one of
            // them. The queue is busy when more downloads run than the number given: the one held
            // makes it busy for 0 but not for 1.
            bool isFromHost;
        } tests[] = {
            {true, 0, true, true},
            {false, 0, true, false},
            {true, 1, true, false},
            {true, 0, false, false},
        };
        AddBundle("held");
        for (std::size_t i = 0; i < std::size(tests); ++i) AddBundle(Format("view{0}", i));
        Start();
        CachingHost cachingHost;
        for (std::size_t i = 0; i < std::size(tests); ++i)
            cachingHost.files[Format("view{0}", i)] = ReadPublished(Format("view{0}_", i));
        Queue::SetWebGlLoadInterface(&cachingHost);
        KeptValues keep(gameEngineState.isInFullScreenView);
        Server().AddFault({.kind = Fault::Kind::Hold, .match = "held"});
        Request("held", LoadPriority::Low);
        StepFrames();
        // The rows count on exactly one running download; with any other number the busy threshold
        // would mean something else.
        ASSERT_EQ(Queue::GetDownloadingCount(), 1);

        for (std::size_t i = 0; i < std::size(tests); ++i) {
            const auto& test = tests[i];
            const std::string name = Format("view{0}", i);
            gameEngineState.isInFullScreenView = test.isInFullScreenView;
            Queue::SetBusyQueueDownloadingCount(test.busyQueueDownloadingCount);
            Queue::SetIsUseSyncLoadFromWxCache(test.isUseSyncLoadFromWxCache);
            const auto download = Request(name, LoadPriority::UIRenderSync);
            StepFrames();
            // One step is enough for a bundle from the host's cache, while the others are still on
            // their way from the server. They arrive in the wait below, so a row that misses the
            // shortcut still gets its bundle.
            EXPECT_EQ(download->result.has_value(), test.isFromHost) << i;
            EXPECT_TRUE(AwaitFrames([&] { return download->result.has_value(); })) << i;
            EXPECT_TRUE(download->bundle) << i;
            EXPECT_EQ(Server().CountRequests(name), test.isFromHost ? 0 : 1) << i;
        }
    });
}

}  // namespace
}  // namespace skiff::test
