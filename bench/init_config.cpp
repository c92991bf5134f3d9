/*
 * Times reading a large generated init config against Brotli decompression alone of the same data.
 * The package is built once, before any timing, and the two then take turns.
 */
#include <brotli/decode.h>

#include "harness.h"
#include "loading.h"
#include "loading/native_data/container.h"

namespace skiff::bench {
namespace {

constexpr int kStrings = 100000;
constexpr int kBundles = 20000;
constexpr int kGuids = 50000;
constexpr int kAssetNames = 5000;
constexpr int kHeaderSize = 12;
constexpr int kRuns = 15;

std::string BundleName(int index) {
    return Format("actors/group{0}/model{1}_prefab", index % 97, index);
}

void Generate(pack::Package& package) {
    for (int i = 0; i < kBundles; ++i) package.AddHostAsset(BundleName(i), "name.txt", "text", {});
    // Ten GUIDs in a row share an asset name but go to different bundles: 20 to 29 all get
    // part2.asset.
    for (int i = 0; i < kGuids; ++i)
        package.Guid(BundleName(i % kBundles), Format("part{0}.asset", i * kAssetNames / kGuids));
    for (int i = 0; i < kBundles; ++i) package.StringId(BundleName(i));
    // Each bundle's digest is still to come.
    while (std::ssize(package.strings.Texts()) < kStrings - kBundles)
        package.StringId(Format("Text number {0}", package.strings.Texts().size()));
}

const Row row("init_config", [] {
    const PackedGame game(Generate);
    // The decoder takes the bare stream, without the container's header.
    const ByteSpan compressed = ByteSpan(game.initConfig).subspan(kHeaderSize);
    Bytes payload(ReadContainerHeader(game.initConfig).decompressSize);
    const auto decode = [&] {
        // Holds the capacity going in and the decoded size coming out, so it is set afresh for
        // each call.
        std::size_t size = payload.size();
        BrotliDecoderDecompress(compressed.size(), compressed.data(), &size, payload.data());
    };
    return MedianMillisecondsInTurns(
        kRuns, [&] { game.ReadInitConfig(); }, decode);
});

}  // namespace
}  // namespace skiff::bench
