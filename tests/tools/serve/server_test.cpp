/*
 * Runs a Server over a temporary folder and asks it through curl, a separate process, so that the
 * replies are judged by another HTTP client. Checked are the launch reply, the limits of what is
 * served, injected faults and a port in use.
 */
#include "serve/server.h"

#include <gmock/gmock.h>

#include <cstdlib>

#include "core/json/json.h"
#include "host/base/files.h"
#include "host/base/format.h"
#include "support/temp_folder.h"

namespace skiff::serve {
namespace {

class Serving : public testing::Test {
protected:
    /// Asks with another client than ours, which leaves the path as it is. None for an error status.
    std::optional<std::string> Fetch(const std::string& url) const {
        const std::string answer = folder / "answer";
        // -f turns an error status into a failing exit code, so an answer left from an earlier
        // request is not read in its place. The quotes keep the shell from acting on ? and & in
        // the URL, which must not hold a single quote itself.
        if (std::system(Format("curl -fs --noproxy '*' --path-as-is -o '{0}' '{1}'", answer, url).c_str()) != 0)
            return {};
        return host::ReadTextFile(answer);
    }

    // Declared before the server, which takes its path when it is made and is destroyed first.
    test::TempFolder folder;
    Server server{{.folder = folder.GetPath()}};
};

TEST_F(Serving, TheLaunchReplyLeadsToTheFilesAndSuitsTheClientsReader) {
    folder.Write("cdn/version.txt", "abc_1\n");
    server.PatchQueryReply(
        R"({"param_list":{"channel_id":"c","switch_list":{"update_package":null,"newui_audit_version":null}}})");

    const auto root = JsonConvert::AnalysisJson(Fetch(server.GetQueryUrl() + "?os=linux").value());
    const JsonObject& reply = *root->As<JsonObject>();
    EXPECT_EQ(reply.GetValue("version_info", "assets_info", "version")->ToString(), "abc_1");
    EXPECT_EQ(reply.GetValue("param_list", "channel_id")->ToString(), "c");
    for (const char* key : {"update_url", "update_url2"}) {
        EXPECT_EQ(Fetch(reply.GetValue("param_list", key)->ToString() + "/version.txt?version=7"), "abc_1\n");
    }
}

TEST_F(Serving, NothingOutsideTheCdnFolderIsServed) {
    folder.Write("cdn/sub/file", "public");
    const std::string secret = folder.Write("secret", "secret");
    // Climbs out with plain dots, encoded dots and an absolute path, then asks for a folder and
    // for a path outside /cdn/.
    for (const std::string& path : {std::string("/cdn/../secret"),
                                    {"/cdn/sub/%2e%2e/%2e%2e/secret"},
                                    "/cdn/" + secret,
                                    {"/cdn/sub"},
                                    {"/secret"}}) {
        EXPECT_EQ(Fetch(server.GetUrl(path)), std::nullopt) << path;
    }
}

TEST_F(Serving, AFaultStrikesOnlyItsShareOfMatchingRequests) {
    folder.Write("cdn/file", "content");
    server.AddFault({.match = "/cdn/", .times = 2});
    EXPECT_FALSE(Fetch(server.GetUpdateUrl() + "/file"));
    EXPECT_TRUE(Fetch(server.GetBackupUrl() + "/file"));
    EXPECT_FALSE(Fetch(server.GetUpdateUrl() + "/file"));
    EXPECT_TRUE(Fetch(server.GetUpdateUrl() + "/file"));
    // The backup request does not match, so it neither fails nor uses up the fault: the three
    // update requests give two failures, then a success.
    EXPECT_EQ(server.CountRequests("/cdn/"), 3);
}

TEST_F(Serving, ATakenPortIsAnError) {
    EXPECT_THROW(Server({.port = server.GetPort()}), std::runtime_error);
}

}  // namespace
}  // namespace skiff::serve
