#include "core/scheduling/frame_time.h"
#include "core/string_utility.h"
#include "host/loop/time.h"
#include "loading/decode_utility.h"
#include "loading/download/update_url.h"
#include "loading/fixture.h"

namespace skiff::test {
namespace {

using Urls = LoadingTest;

TEST_F(Urls, AnAddressThatJustFailedIsNotReturnedToUnlessForced) {
    std::string cdn;
    WebGLUpdateUrl::Init("http://a/game/Web1", "http://b", [&](const std::string& address) { cdn = address; });
    EXPECT_EQ(cdn, "http://a/game/1");
    struct Step {
        int seconds;
        std::string_view failUrl;
        bool isForced;
        std::string_view expected;
    };
    for (const Step& step : std::initializer_list<Step>{{100, "http://b/file", false, "http://a/game/1"},
                                                        {0, "http://a/game/Web1/file", false, "http://b"},
                                                        {5, "http://b/file", false, "http://b"},
                                                        {6, "http://b/file", false, "http://a/game/1"},
                                                        {0, "http://a/game/Web1", true, "http://b"}}) {
        host::Clock::Advance(step.seconds);
        SRPTime::Update();
        WebGLUpdateUrl::SwitchUpdateUrl(step.failUrl, step.isForced);
        EXPECT_EQ(cdn, step.expected);
    }
}

TEST_F(Urls, ProbesThePrimaryBesideItsFirstGameFolder) {
    content.Pack();
    // A primary without a game folder is itself the probe's base.
    const std::string primaries[] = {Server().GetUpdateUrl() + "/game/Web1/game/x", Server().GetUpdateUrl()};
    for (int probes = 1; const std::string& primary : primaries) {
        WebGLUpdateUrl::Init(primary, Server().GetBackupUrl(), nullptr);
        WebGLUpdateUrl::SwitchUpdateUrl(WebGLUpdateUrl::GetUpdateUrl(), true);
        // Well past the last probe of any earlier game in this process.
        Pass(1e6);
        // The file is there, so the probe brings the primary back.
        ASSERT_TRUE(AwaitFrames([&] { return WebGLUpdateUrl::GetUpdateUrl() == primary; })) << primary;
        EXPECT_EQ(Server().CountRequests("/cdn/game/SdkUse-NoDelete-DeleteWill-Crash-Crash-Crash.txt"), probes++)
            << primary;
    }
}

// The answer of a probe sent from the backup may come after the primary is back by other means; it leaves the primary
// current, also when the backup's address holds the primary's and the backup's failure is over ten seconds old.
TEST_F(Urls, AProbeThatAnswersOnThePrimaryLeavesItCurrent) {
    content.Pack();
    const std::string primary = Server().GetUpdateUrl();
    const std::string backup = primary + "/backup";
    const std::string_view probe = "/cdn/game/SdkUse-NoDelete-DeleteWill-Crash-Crash-Crash.txt";
    // The probe's first try waits until the primary is back and the backup's failure is old; its second try answers.
    Server().AddFault({.kind = Fault::Kind::Hold, .match = std::string(probe), .times = 1});
    WebGLUpdateUrl::Init(primary, backup, nullptr);
    WebGLUpdateUrl::SwitchUpdateUrl(primary, true);
    host::Clock::Advance(1e6);
    ASSERT_TRUE(AwaitFrames([&] { return Server().CountRequests(probe) == 1; }));
    WebGLUpdateUrl::SwitchUpdateUrl(backup + "/file", true);
    ASSERT_EQ(WebGLUpdateUrl::GetUpdateUrl(), primary);
    host::Clock::Advance(11);
    Server().ReleaseHeld();
    ASSERT_TRUE(AwaitFrames([&] { return Server().CountRequests(probe) == 2; }));
    StepFramesFor(0.5);
    EXPECT_EQ(WebGLUpdateUrl::GetUpdateUrl(), primary);
}

TEST_F(Urls, ALoginComparesItsAssetVersionWithTheLastLoginsAndSaysWhenItChanged) {
    WebGLUpdateUrl::SetAssetVersion("first");
    EXPECT_TRUE(WebGLUpdateUrl::IsAssetVersionChange());
    // An earlier game in this process may have logged its own change.
    const int changes = log.Count("资源版本发生变化");
    WebGLUpdateUrl::SetIsInitConfigRead(true);
    WebGLUpdateUrl::SetAssetVersion("first");
    EXPECT_FALSE(WebGLUpdateUrl::IsAssetVersionChange()) << "the tables of the last login stay";
    WebGLUpdateUrl::SetAssetVersion("second");
    EXPECT_TRUE(WebGLUpdateUrl::IsAssetVersionChange());
    EXPECT_EQ(WebGLUpdateUrl::GetAssetVersion(), "second");
    EXPECT_EQ(log.Count("资源版本发生变化"), changes + 1);
    EXPECT_TRUE(log.Has("[WebGLUpdateUrl] 此次重新登陆资源版本发生变化:first=>second"));

    // A login whose init config did not read left its tables empty, so the next one reads them again.
    WebGLUpdateUrl::SetIsInitConfigRead(false);
    WebGLUpdateUrl::SetAssetVersion("second");
    EXPECT_TRUE(WebGLUpdateUrl::IsAssetVersionChange()) << "the tables of a failed read are not kept";
    EXPECT_EQ(log.Count("资源版本发生变化"), changes + 1);
}

TEST_F(Urls, RelativePathsHoldWhenOneAddressBeginsTheOther) {
    WebGLUpdateUrl::Init("http://host/cdn", "http://host/cdn2", nullptr);
    EXPECT_EQ(WebGLUpdateUrl::GetRelativePath("http://host/cdn2/a/b"), "a/b");
    EXPECT_EQ(WebGLUpdateUrl::GetRelativePathIndex("http://host/cdn2//a"), 18);
    EXPECT_EQ(WebGLUpdateUrl::GetRelativePathIndex("http://other/a"), -1);
}

TEST_F(Urls, AStopForgetsTheAddressesAndTheHookButNotTheAssetVersion) {
    int heard = 0;
    WebGLUpdateUrl::Init("http://a/game/Web1", "http://b", [&](const std::string&) { ++heard; });
    WebGLUpdateUrl::SetAssetVersion("kept");
    const int heardBeforeStop = heard;
    WebGLUpdateUrl::OnGameStop();

    EXPECT_EQ(heard, heardBeforeStop) << "the hook belongs to the game that stopped";
    EXPECT_EQ(WebGLUpdateUrl::GetUpdateUrl(), "");
    EXPECT_EQ(WebGLUpdateUrl::GetUpdateUrl1(), "");
    EXPECT_EQ(WebGLUpdateUrl::GetUpdateUrl2(), "");
    EXPECT_EQ(WebGLUpdateUrl::GetRelativePathIndex("http://a/game/Web1/x"), -1);
    EXPECT_EQ(WebGLUpdateUrl::GetAssetVersion(), "kept");
}

TEST_F(Urls, EscapesAreDecodedOnce) {
    for (const auto& [text, decoded] :
         {std::pair("%2541%41", "%41A"), {"a%2fb%2Fc", "a/b/c"}, {"%4%zz%-1 %4", "%4%zz%-1 %4"}, {"%e9", "é"}})
        EXPECT_EQ(DecodeUtility::UrlDecode(text), decoded);
}

TEST_F(Urls, AnAuditReplyLosesItsFillerAndKey) {
    for (const auto& [text, decoded] : {std::pair("2..ABC", "aCc"), {"0", ""}, {"9ab", ""}, {"x123", ""}})
        EXPECT_EQ(DecodeUtility::DecodeBase64(StringUtil::ToBase64Str(text), " \x01"), decoded);
    EXPECT_TRUE(log.Has("Base64Decode fail:x"));
}

}  // namespace
}  // namespace skiff::test
