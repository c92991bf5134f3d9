#pragma once

#include <gmock/gmock.h>

#include "assets/instance_pools.h"
#include "assets/load_pools.h"
#include "assets/mesh_pools.h"
#include "assets/sprites/texture_pools.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"
#include "pack/package.h"
#include "support/game/game.h"

namespace skiff::test {

using Fault = serve::Fault;

/// The real client, whose scripts have these helpers:
///
/// - `Id(text)` gives a name's id, and `Fun(f)` a function id that calls `f(id, object)`;
/// - `Note` is a completion that appends "id:name" or "id:nil" to the list that `Notes()` gives and empties.
class AssetsTest : public ::testing::Test {
protected:
    void Boot();
    /// Starts the pools again as on a device of this class, which detection might never choose.
    static void UseCapacity(MemoryCapacity capacity);

    /// Writes "assets/<path>" in one colour.
    void WritePicture(std::string_view path, int width, int height, Color32 color = kRed);
    void WriteMesh(std::string_view path);

    void Run(std::string_view code) { ASSERT_EQ(game.Run(code), ""); }
    /// Moves the clock on, then turns enough frames for every scan to come round.
    static void Pass(double seconds, int frames = 20);
    /// Brings a bundle into the cache, and keeps it there.
    void Cache(std::string_view bundle);
    /// Makes every download of a bundle fail until the server's faults are cleared.
    void Break(const std::string& bundle) { game.GetServer().AddFault({.match = bundle + "_"}); }
    /// Waits while the clock runs, so that retries come due.
    bool AwaitWithTime(const std::function<bool()>& condition);

    Game game;
    TexturePools& textures = TexturePools::Instance();
};

}  // namespace skiff::test
