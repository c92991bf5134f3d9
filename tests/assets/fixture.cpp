/*
 * Gives the asset tests their shared groundwork: a booted client with Lua helpers, pools restarted
 * for a memory class, generated asset files and jumps of the clock. Lua that uses the helpers can
 * run only after Boot, which installs them as the entry script.
 */
#include "assets/fixture.h"

#include "host/http/request.h"
#include "host/loop/time.h"
#include "loading/download/download_queue.h"

namespace skiff::test {
namespace {

// A function id is an index into `functions`, so the first is 1. `Note` reads the name under
// pcall, so an object whose name can't be read is noted as "3:object" instead of raising an error.
constexpr std::string_view kHelpers = R"(
    local functions, notes = {}, {}
    function LuaUtil_InvokeFun_Param_Number_Object(funId, id, object) functions[funId](id, object) end
    function Fun(f) functions[#functions + 1] = f return #functions end
    function Note(id, object) notes[#notes + 1] = id .. ":" .. (object and (pcall(function() return object.name end) and object.name or "object") or "nil") end
    function Notes() local text = table.concat(notes, " ") notes = {} return text end
    function NoteCount() return #notes end
    Id = StringPool.LuaStringToId
    Texture, Mesh, TextAsset, GameObject = typeof(OrvelEngine.Texture), typeof(OrvelEngine.Mesh), typeof(OrvelEngine.TextAsset), typeof(OrvelEngine.GameObject)
    Normal, Sync = LoadPriority.Normal, LoadPriority.Sync
)";

}  // namespace

void AssetsTest::Boot() {
    game.Write(Game::kEntryScript, kHelpers);
    game.Boot();
    ASSERT_EQ(game.Run("LuaCall.SetLoadUpdateLoopInHighPriority(1)"), "");
}

void AssetsTest::UseCapacity(MemoryCapacity capacity) {
    // Set before the pools start again, so that they start under the new class.
    WebGLMemory::memoryCapacity = capacity;
    MeshPools::Instance().Initialize();
    TexturePools::Instance().Initialize();
    GameObjects::OnGameStop();
    GameObjects::Initialize();
}

void AssetsTest::WritePicture(std::string_view path, int width, int height, Color32 color) {
    host::Image image(width, height);
    // Row by row: at width 2, texel 3 is x 1, y 1.
    for (int texel = 0; texel < width * height; ++texel) image.SetPixel(texel % width, texel / width, color);
    game.Write(Format("assets/{0}", path), AsText(host::EncodePng(image)));
}

void AssetsTest::WriteMesh(std::string_view path) {
    game.Write(Format("assets/{0}", path), "v 0 0 0\nv 0 1 0\nv 1 0 0\nf 1 2 3\n");
}

void AssetsTest::Pass(double seconds, int frames) {
    host::Clock::Advance(seconds);
    StepFrames(frames);
}

void AssetsTest::Cache(std::string_view bundle) {
    WebGLLoadUtility::DownloadAssetBundle(bundle, {}, LoadPriority::Sync, LoadRequester::Scene);
    ASSERT_TRUE(game.Await([&] { return WebGLBundleCache::IsExistsBundle(bundle); }));
    // Reached only once the bundle is cached; a failed wait returns above without taking a
    // reference.
    WebGLBundleCache::IncAssetBundleRef(bundle);
}

bool AssetsTest::AwaitWithTime(const std::function<bool()>& condition) {
    return game.Await([&] {
        // Time jumps only while no request runs, so a transfer under way isn't aged; a one-second
        // delay takes four such checks.
        if (host::Http::GetRunningCount() == 0) host::Clock::Advance(0.25);
        return condition();
    });
}

}  // namespace skiff::test
