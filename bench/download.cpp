/*
 * Times a thousand bundle downloads made through the load utility against a parallel curl that
 * fetches the same files from a local nginx. The row packs a game of noise bundles, serves it,
 * reads its config and writes the list of addresses for curl, and then lets the two sides take
 * turns. Our side runs on the calling thread: it queues the requests first, then alternates
 * updates with loop steps until the callbacks have answered.
 */
#include <random>

#include "../tests/support/nginx.h"
#include "harness.h"
#include "host/loop/loop.h"
#include "host/prefs/folders.h"
#include "loading.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/load_cache.h"
#include "loading/download/download_queue.h"
#include "loading/manifest.h"

namespace skiff::bench {
namespace {

constexpr int kBundles = 1000;
constexpr int kBundleSize = 64 * 1024;
/// What the queue allows at `LoadPriority::High`.
constexpr int kConcurrency = 8;
constexpr int kRuns = 5;

std::string BundleName(int index) {
    return Format("bundles/b{0}", index);
}

// The generator keeps its default seed, so each packing gives the same bytes, and it runs on from
// bundle to bundle, so their contents differ.
void Generate(pack::Package& package) {
    std::minstd_rand random;
    for (int i = 0; i < kBundles; ++i) {
        Bytes noise(kBundleSize);
        std::ranges::generate(noise, [&] { return static_cast<uint8_t>(random()); });
        package.AddHostAsset(BundleName(i), "noise.bytes", "text", std::move(noise));
    }
}

void DownloadAll(const std::string& dataFolder) {
    host::Folders::SetPersistent(dataFolder);
    WebGLLoadCache::Initialize();
    WebGLBundleCache::Initialize();
    int answered = 0;
    int loaded = 0;
    const auto count = [&](ILoadItem*, RGUIAssetBundle* bundle, LoadResult) {
        // A failed load counts as answered too, so failures end the wait below and show up only as
        // a shortfall in `loaded`.
        ++answered;
        loaded += bundle != nullptr;
    };
    for (int i = 0; i < kBundles; ++i)
        WebGLLoadUtility::DownloadAssetBundle(BundleName(i), count, LoadPriority::High, LoadRequester::Unknown);
    // The callback refers to locals of this function, so it must not return while an answer is
    // outstanding.
    while (answered < kBundles) {
        WebGLLoadUtility::Update();
        host::Loop::Step();
    }
    WebGLBundleCache::OnGameStop();
    if (loaded != kBundles) throw std::runtime_error("a download failed");
}

const Row row("download", [] {
    const PackedGame game(Generate);
    const test::Nginx server(game.folder + "/cdn", game.folder);
    const std::string url = Format("http://127.0.0.1:{0}", server.GetPort());
    WebGLUpdateUrl::Init(url, "", nullptr);
    WebGLLoadUtility::Initialize("");
    game.ReadInitConfig();

    std::string urls;
    for (int i = 0; i < kBundles; ++i)
        urls +=
            Format("url = {0}/{1}_{2}\n", url, BundleName(i), WebGLAssetBundleManifest::TryGetInfo(BundleName(i))->md5);
    host::WriteTextFile(game.folder + "/urls", urls);

    int run = 0;
    // Both sides draw from one counter, giving data1, data2 and so on, so no run finds files that
    // an earlier one left.
    const auto freshFolder = [&] { return Format("{0}/data{1}", game.folder, ++run); };
    const auto runCurl = [&] {
        const std::string command = Format(
            "curl -sf --no-progress-meter --noproxy '*' --parallel --parallel-immediate --parallel-max {0} "
            "--remote-name-all --create-dirs --output-dir '{1}' -K '{2}/urls'",
            kConcurrency, freshFolder(), game.folder);
        if (std::system(command.c_str()) != 0) throw std::runtime_error("curl failed");
    };
    return MedianMillisecondsInTurns(
        kRuns, [&] { DownloadAll(freshFolder()); }, runCurl);
});

}  // namespace
}  // namespace skiff::bench
