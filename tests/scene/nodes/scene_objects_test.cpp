/*
 * Boots a game on small scenes written into a test server's content, then checks how a scene
 * brings its objects in and lets them go. Load shows a scene through the Lua loader and looks up
 * its focus; MoveFocus shifts that focus and steps frames, so that culling asks for meshes,
 * materials and effects by distance. Several tests also build a loader or a culling of their own
 * beside the shown scene's and turn it by hand with Update. Content and most server faults must be
 * in place before Boot or Load, because results are read from request counts, load states, logs
 * and the nodes themselves.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "assets/instance_pools.h"
#include "assets/mesh_pools.h"
#include "assets/sprites/texture_pools.h"
#include "core/streams/mem_stream.h"
#include "host/base/files.h"
#include "host/gfx/image.h"
#include "host/http/request.h"
#include "host/render/reflection_probe.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "loading/cache/bundle_cache.h"
#include "loading/database.h"
#include "loading/download/update_url.h"
#include "object/engine_layers.h"
#include "object/entity.h"
#include "render/batch/global_buffers.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/shader_object.h"
#include "render/objects/texture_object.h"
#include "scene/nodes/reflection_probes.h"
#include "scene/nodes/renderer_node.h"
#include "scene/nodes/scene_culling.h"
#include "scene/nodes/scene_effects.h"
#include "scene/nodes/scene_materials.h"
#include "scene/nodes/scene_meshs.h"
#include "scene/scene_engine.h"
#include "scene/scene_loads.h"
#include "scene/single_scenes.h"
#include "serve/server.h"
#include "support/allocations.h"
#include "support/game/game.h"
#include "support/math_matchers.h"
#include "world/effects/srp_effect.h"
#include "world/physics/raycast_scene.h"

namespace skiff::test {
namespace {

using Slot = RScenePartSlot;

// Renderers stand where their numbers say, measured from the origin, which is where the focus starts.
constexpr std::string_view kTown = R"({
    "id": 2001,
    "renderers": [
        {"name": "water", "mesh": "scenes/mesh/town/high/quad.mesh", "material": "stone.mat",
         "cullingDistance": "CullNone", "priority": "High"},
        {"name": "crate", "mesh": "scenes/mesh/town/props/crate/crate.mesh", "material": "stone.mat",
         "position": [65, 0, 0], "cullingDistance": "Cull30"},
        {"name": "barrel", "mesh": "scenes/mesh/town/props/barrel/barrel.mesh", "material": "stone.mat",
         "position": [75, 0, 0], "cullingDistance": "Cull30"},
        {"name": "house", "mesh": "scenes/mesh/town/multi/house.mesh", "material": "stone.mat",
         "position": [0, 0, 10], "cullingDistance": "Cull50", "priority": "Low"},
        {"name": "roof", "mesh": "scenes/mesh/town/multi/roof.mesh", "material": "stone.mat",
         "position": [0, 0, 500], "cullingDistance": "Cull50"},
        {"name": "quay", "mesh": "scenes/mesh/town/high/quad.mesh", "position": [20, 0, 0],
         "cullingDistance": "Cull30", "collider": true, "layer": 8}
    ],
    "effects": [
        {"prefab": "effects/lantern/lantern.prefab", "position": [20, 0, 0], "cullingDistance": "Cull30"},
        {"prefab": "effects/lantern/lantern.prefab", "position": [0, 0, 900], "cullingDistance": "CullNone"}
    ],
    "reflectionProbes": [{"cubemap": "scenes/tex/probe.png", "position": [0, 0, 0]},
                         {"cubemap": "scenes/tex/probe2.png", "position": [0, 0, 50], "intensity": 0.5}],
    "emptys": [{"link": "focus"}]
})";

// Load looks up the focus link in whatever scene it shows, so even a scene without renderers
// carries one.
constexpr std::string_view kEmpty = R"({"id": 2002, "renderers": [], "emptys": [{"link": "focus"}]})";

/// A flat triangle about the origin, so that a renderer's culling point is its position.
constexpr std::string_view kMesh =
    R"({"positions": [[-1, 0, -1], [1, 0, -1], [0, 0, 1]], "normals": [[0, 1, 0], [0, 1, 0], [0, 1, 0]],
        "uv0": [[0, 0], [1, 0], [0, 1]], "triangles": [0, 2, 1], "readable": true})";

// Fills the image with one colour and returns the encoded file as a string. PNG data contains zero
// bytes, so the string is built from pointer and size; building it from the pointer alone would
// cut it at the first zero.
std::string Png(int width, int height, Color32 color) {
    host::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.SetPixel(x, y, color);
    }
    const Bytes png = host::EncodePng(image);
    return {reinterpret_cast<const char*>(png.data()), png.size()};
}

// Writes the shared content but leaves Boot to the tests, so that a test can first add scenes,
// files or server faults of its own.
class SceneObjects : public ::testing::Test {
protected:
    // Lays down two scenes, the meshes, one material with a full and a reduced texture, two
    // cubemaps and an effect prefab. The sizes and folders matter: tests tell textures apart by
    // width and bundles by folder.
    void SetUp() override {
        game.Write("scenes/town_main.scene.json", kTown).Write("scenes/empty_main.scene.json", kEmpty);
        // The crate and the barrel each have a folder to themselves, while the house and the roof
        // share "multi". Bundles go by folder, so the first two give single-asset bundles and the
        // last a bundle of two, which cancelling treats differently.
        for (const char* mesh :
             {"high/quad", "props/crate/crate", "props/barrel/barrel", "multi/house", "multi/roof"}) {
            game.Write(Format("assets/scenes/mesh/town/{0}.mesh.json", mesh), kMesh);
        }
        game.Write("materials/stone.mat.json",
                   R"({"shader": "Qel/Lit", "properties": {"_MainTex": {"texture": "scenes/tex/stone.png",
                       "reduced": "env_textures_lod1/stone.png"}}})");
        // The full texture is 256 wide and its reduced copy 64, so the width alone shows which of
        // the two a material holds.
        game.Write("assets/scenes/tex/stone.png", Png(256, 256, {200, 180, 160, 255}));
        game.Write("assets/env_textures_lod1/stone.png", Png(64, 64, {200, 180, 160, 255}));
        // 8 by 48 pixels has room for six faces of 8 by 8. The JSON file beside the image is what
        // marks it as a cubemap.
        game.Write("assets/scenes/tex/probe.png", Png(8, 48, {40, 80, 160, 255}));
        game.Write("assets/scenes/tex/probe.png.json", R"({"cubemap": true})");
        game.Write("assets/scenes/tex/probe2.png", Png(8, 48, {160, 80, 40, 255}));
        game.Write("assets/scenes/tex/probe2.png.json", R"({"cubemap": true})");
        game.Write("assets/effects/lantern/lantern.prefab.json",
                   R"({"name": "Lantern", "SRPEffect": {"renderers": []}})");
        // Nodes then draw through their own renderers, whose forced-off flag and layer the tests
        // can read. Tests that want the batch behaviour call UseBatchDraw on the nodes.
        game.Set("isUseRBatch", "false");
    }

    // Starts the load in Lua, turns the game until the callback has set `loaded`, then clears that
    // global so that the next call waits for its own answer. An ASSERT that fails in here leaves
    // this function but not the test that called it.
    void Load(std::string_view name) {
        ASSERT_EQ(game.Run(Format("RSceneLoads.LoadScene('{0}', function(ok) loaded = ok end)", name)), "");
        ASSERT_TRUE(game.AwaitLua("loaded ~= nil"));
        ASSERT_EQ(game.Eval("loaded"), "true");
        // The link belongs to the scene just shown, so `focus` is looked up again after each load.
        // Setting it does not make the scene follow it; tests pass it to
        // RSceneEngine.SetFocusTransform for that.
        ASSERT_EQ(game.Run("loaded = nil; focus = RSceneEngine.GetLinkTransform('focus')"), "");
    }
    /// Moves the focus and turns enough frames for whole sweeps.
    void MoveFocus(float x, float z = 0) {
        // Works on the Lua global that Load sets, so a scene must have been loaded first. The
        // height stays 0.
        ASSERT_EQ(game.Run(Format("focus.position = Vector3.New({0}, 0, {1})", x, z)), "");
        StepFrames(4);
    }

    // Asks for the shown scene at each call. After another Load, Get and Node therefore speak of
    // the new scene, while a reference taken earlier may still belong to the one that was left.
    RScene& Shown() { return RSceneEngine::GetMainScenes().Shown(); }
    template <class Part>
    Part& Get(Slot slot) {
        // A cast to a reference throws std::bad_cast when the slot holds a part of another type,
        // so a wrong pairing of Part and Slot stops the test at once.
        return dynamic_cast<Part&>(*Shown().GetPart(slot));
    }
    /// The mesh guid of renderer record `index`.
    int sceneDataGuid(int index) { return Shown().GetSceneData()->renderers[static_cast<size_t>(index)].meshGuidStrId; }
    // The index is the record's place in the scene's JSON. In the town 0 is the water, 1 the
    // crate, 2 the barrel, 3 the house, 4 the roof and 5 the quay. Nodes are pooled, so a
    // reference can outlive the scene it was taken from.
    RSceneRendererNode& Node(int index) { return *Shown().GetNodeTree().GetRendererNodes()[index]; }
    // Goes through the water, which shares the stone material with the other town renderers except
    // the quay. Gives null when the node has no material.
    RTexture* MainTexture() {
        RMaterial* material = Node(0).GetMeshRenderer().GetSharedMaterial();
        return material ? material->GetTexture(RShader::PropertyToID("_MainTex")) : nullptr;
    }

    // gtest builds the fixture anew for each test, so requests, logs and written files start over
    // with it.
    Game game;
};

// Follows renderers through coming into view, being hidden and coming back. For renderers Cull30
// reaches 70 units, so from the origin the crate at 65 is in and the barrel at 75 is out; for
// effects the same name means 30.
TEST_F(SceneObjects, LoadsWhatIsNearTheFocusAndLetsGoOfWhatIsLeftBehind) {
    game.Boot();
    Load("town_main");
    serve::Server& server = game.GetServer();
    // Read straight after Load with no further wait: the water is the one high-priority record,
    // and the load's callback comes after its mesh. The crate and the house have lower priorities
    // and must be awaited.
    EXPECT_NE(Node(0).GetMesh(), nullptr) << "high-priority meshes are there when the scene shows";
    EXPECT_EQ(Node(2).GetMesh(), nullptr);
    EXPECT_FALSE(Node(2).isRendererVisibility) << "the barrel at 75 is beyond Cull30's 70";
    EXPECT_EQ(server.CountRequests("props/barrel"), 0) << "no renderer in view asked for it";
    ASSERT_TRUE(game.Await([&] { return Node(1).GetMesh() && Node(3).GetMesh(); })) << "the crate at 65 is in view";
    EXPECT_TRUE(Node(1).isRendererVisibility);
    EXPECT_EQ(Node(4).GetMesh(), nullptr) << "the roof shares a bundle with the house, but is far away";

    // Hidden: the renderer is forced off and goes to the Invisible layer; the quay's own layer stays Walkable.
    ASSERT_EQ(game.Run("RSceneEngine.SetFocusTransform(focus)"), "");
    // At 300 the crate is 235 away and the quay 280, both far beyond 70, so both are hidden; they
    // differ in what happens to their layers.
    MoveFocus(300);
    EXPECT_FALSE(Node(1).isRendererVisibility);
    EXPECT_TRUE(Node(1).GetMeshRenderer().GetForceRenderingOff());
    EXPECT_EQ(Node(1).GetGameObject().GetLayer(), RGameLayers::GetInvisible());
    EXPECT_FALSE(Node(5).isRendererVisibility);
    EXPECT_EQ(Node(5).GetGameObject().GetLayer(), RGameLayers::GetWalkable());

    // The skiff comes near the barrel: only now is its bundle fetched.
    MoveFocus(80);
    // From 80 the barrel is 5 units away. The await covers both the download and the frame that
    // reads the mesh out of the bundle.
    ASSERT_TRUE(game.Await([&] { return Node(2).GetMesh() != nullptr; }));
    // Exactly one request: the frames in which the barrel stayed in view while its bundle was on
    // the way must not ask again.
    EXPECT_EQ(server.CountRequests("props/barrel"), 1);
    EXPECT_TRUE(Node(2).isRendererVisibility);
    EXPECT_EQ(Node(2).GetGameObject().GetLayer(), RGameLayers::GetDefault());
    const RSceneMeshs& meshs = Get<RSceneMeshs>(Slot::Meshs);
    EXPECT_EQ(meshs.GetAbItem("scenes/mesh/town/props/barrel"), nullptr) << "read whole, the bundle went";
    EXPECT_EQ(meshs.GetDownloadingCount(), 0);
}

// A scene being left has handed its renderer nodes back for the next scene to take, and still runs until the switch
// completes: its culling, meshes and materials must not reach those nodes again.
TEST_F(SceneObjects, ASceneThatLetItsRenderersGoLoadsNothingMoreForThem) {
    game.Boot();
    Load("town_main");
    ASSERT_EQ(game.Run("RSceneEngine.SetFocusTransform(focus)"), "");
    ASSERT_TRUE(game.Await([&] { return Node(1).GetMesh() != nullptr; }));
    // Taken before the release, because the scene gives its nodes back there. The pool keeps the
    // node objects, so the pointers stay usable for the checks below.
    const RSceneRendererNode* crate = &Node(1);
    const RSceneRendererNode* barrel = &Node(2);
    Shown().ReleaseRenderers();
    // The flags are noted after the release, not assumed. What the test asks is that later sweeps
    // leave them as they are, whatever the release itself made of them.
    const bool crateShown = crate->isRendererVisibility, barrelShown = barrel->isRendererVisibility;
    // From 80 the barrel would be 5 units away and the crate 15, so a culling that still held its
    // list would show the barrel and fetch its bundle.
    MoveFocus(80);
    StepFrames(10);
    EXPECT_EQ(game.GetServer().CountRequests("props/barrel"), 0) << "the barrel at 75 came into view";
    EXPECT_EQ(barrel->GetMesh(), nullptr);
    EXPECT_EQ(barrel->isRendererVisibility, barrelShown);
    // The opposite move: at 300 a sweep that still knew the crate would hide it and change its
    // flag.
    MoveFocus(300);
    EXPECT_EQ(crate->isRendererVisibility, crateShown);
    EXPECT_TRUE(Get<RSceneCulling>(Slot::Culling).GetCullingList().empty());
}

// Walks the two phases of material loading, then uses loaders of its own for the order that the
// phases require, and last returns to the town to see its meshes reused.
TEST_F(SceneObjects, ShowsReducedTexturesFirstAndTheFullOnesOnceTheSceneIsUp) {
    game.Boot();
    Load("town_main");
    RSceneMaterials& materials = Get<RSceneMaterials>(Slot::Materials);
    EXPECT_EQ(materials.GetLodLoadState(), RSceneMaterials::LoadState::LoadSucc);
    ASSERT_NE(MainTexture(), nullptr);
    EXPECT_EQ(MainTexture()->GetWidth(), 64) << "the reduced copy, at the switch";
    // The full phase begins by itself once the scene is up, so it is enough to turn frames until
    // the material's texture has changed from 64 to 256.
    ASSERT_TRUE(game.Await([&] { return MainTexture()->GetWidth() == 256; }));
    EXPECT_EQ(materials.GetRendererItem(&Node(5)), nullptr) << "a record without a material has no item";
    EXPECT_EQ(Node(5).GetMeshRenderer().GetSharedMaterial(), nullptr);

    // Asked for before the reduced phase succeeded, the full one logs and changes nothing.
    RSceneMaterials fresh;
    // This loader has not been initialized with a scene, so it has no materials. That is enough
    // here, since the refusal depends on its reduced phase, which is still in state None.
    fresh.StartLoadMaterial(false, {});
    EXPECT_TRUE(game.log.Has("清晰图必须在LOD加载完成后才能启动"));
    EXPECT_EQ(fresh.GetLodLoadState(), RSceneMaterials::LoadState::None);
    {
        // Nor do the frames after it fetch the full textures of a material that a shown renderer waits for.
        RSceneMaterials early;
        early.Initialize(Shown());
        // A hand-made culling item needs nothing but its renderer to stand for a shown one, so no
        // culling has to run for the request.
        RSceneCulling::CullingRenderItem crate;
        crate.renderer = &Node(1);
        early.TryLoadMaterial(crate);
        // The request above has put the stone material in the wait queue. If this refused call
        // nevertheless opened the full phase, the Update after it would take the material out of
        // WaitLoad.
        early.StartLoadMaterial(false, {});
        early.Update();
        EXPECT_EQ(early.GetItem(Node(1).GetMeshRenderer().GetSharedMaterial())->loadState,
                  RSceneMaterials::LoadState::WaitLoad);
        early.Release();
    }
    // Without materials that have a whole reduced set, the reduced phase succeeds in the call.
    std::optional<bool> reported;
    // An optional tells "not called" from "called with false". It is read right after the call,
    // with no frame between, because with nothing to fetch the report comes from within
    // StartLoadMaterial.
    fresh.StartLoadMaterial(true, [&](bool isSucc) { reported = isSucc; });
    EXPECT_EQ(reported, true);
    EXPECT_EQ(fresh.GetLodLoadState(), RSceneMaterials::LoadState::LoadSucc);

    // Back in the town after another scene, its meshes come from the scene mesh cache, with no download.
    ASSERT_TRUE(game.Await([&] { return Node(1).GetMesh() != nullptr; }));
    // Taken after the crate's mesh has come, so the bundle's fetch is already in the number. An
    // equal count after the round trip then means no second download.
    const int fetches = game.GetServer().CountRequests("props/crate");
    Load("empty_main");
    Load("town_main");
    // Even from the cache the mesh is not there at the switch, since the crate is not high
    // priority; the node gets it in a later frame.
    ASSERT_TRUE(game.Await([&] { return Node(1).GetMesh() != nullptr; }));
    EXPECT_EQ(game.GetServer().CountRequests("props/crate"), fetches);
    // The very mesh that the town left parked, not a copy read again from the local caches.
    const SceneMeshPools::MeshItem* pooled =
        SceneMeshPools::Instance().TryGetMeshItem("scenes/mesh/town/props/crate", "crate.mesh");
    ASSERT_NE(pooled, nullptr);
    // Active, since the crate's node uses the mesh again. The comparison of pointers after it
    // rules out a second copy.
    EXPECT_EQ(pooled->state, SceneMeshPools::State::Active);
    EXPECT_EQ(pooled->mesh.Get(), Node(1).GetMesh());
}

/// A reduced texture that can never load would hold the scene's base assets back for good.
TEST_F(SceneObjects, AReducedTextureThatCannotLoadStillLetsTheSceneShow) {
    game.Boot();
    // Removed after Boot has published the content and before the scene asks for it, so the
    // texture is known to the database but its download fails.
    ASSERT_TRUE(host::RemoveFile(game.GetCdnFolder() + "/" + game.FindPublished("env_textures_lod1")));
    // Runs the loader directly, without the Load helper, because the point is that the callback
    // comes at all; a load held back for good would show up as a failed wait here.
    ASSERT_EQ(game.Run("RSceneLoads.LoadScene('town_main', function(ok) loaded = ok end)"), "");
    ASSERT_TRUE(game.AwaitLua("loaded ~= nil")) << "the load ends";
    EXPECT_EQ(game.Eval("loaded"), "true");
    // The reduced phase counts as succeeded although one of its textures is missing, which is what
    // lets the scene show and the full textures follow.
    EXPECT_EQ(Get<RSceneMaterials>(Slot::Materials).GetLodLoadState(), RSceneMaterials::LoadState::LoadSucc);
}

TEST_F(SceneObjects, ATextureTheDatabaseDoesNotKnowIsReportedAndEndsTheReducedPhaseAsFailed) {
    // The town is loaded with the proper database first, so its materials exist and the loader
    // below has something to look up in the empty one.
    game.Boot();
    Load("town_main");
    // A content database that knows none of the town's textures, as when the content is out of step with it.
    constexpr int32_t kNoRecords[] = {0};
    // The stream is read straight from the array's bytes: a single 32-bit zero, which makes a
    // database without records.
    MemStream stream(ByteSpan(reinterpret_cast<const uint8_t*>(kNoRecords), sizeof(kNoRecords)));
    // Boot has already read a database, so the flag that says so is cleared before the second one
    // is read.
    WebGLUpdateUrl::SetIsInitConfigRead(false);
    WebGLDatabase::ReadDataInBuffer(stream, 0, sizeof(kNoRecords));

    // The shown scene's own loader finished its reduced phase under the old database, so a new one
    // is needed to run that phase against the emptied records.
    RSceneMaterials stale;
    stale.Initialize(Shown());
    // A list, not a flag, so that a second report would appear as a second element.
    std::vector<bool> reported;
    stale.StartLoadMaterial(true, [&](bool isSucc) { reported.push_back(isSucc); });
    EXPECT_THAT(reported, testing::ElementsAre(false));
    EXPECT_EQ(game.log.Count("[SceneMaterialLoader] 资源需要重新提取, 否则将影响渲染效果! town_main"), 1);
    // The report and the state differ on purpose of this check: the callback gets false, yet the
    // state is LoadSucc, because the full phase refuses to start from any state before that.
    EXPECT_EQ(stale.GetLodLoadState(), RSceneMaterials::LoadState::LoadSucc) << "the full textures may follow";
    stale.Update();
    EXPECT_THAT(reported, testing::ElementsAre(false)) << "reported once";
    stale.Release();
}

TEST_F(SceneObjects, AMaterialWaitsWhileAShownRendererNeedsItAndIsCancelledWithTheLastOne) {
    game.Boot();
    Load("town_main");
    using LoadState = RSceneMaterials::LoadState;
    // A loader apart from the scene's own, so that its queue and states change through the calls
    // below and not through the scene's culling. Its Update is not called, hence nothing leaves
    // the queue by loading.
    RSceneMaterials materials;
    materials.Initialize(Shown());
    RMaterial* stone = Node(1).GetMeshRenderer().GetSharedMaterial();
    ASSERT_NE(materials.GetItem(stone), nullptr);
    // Looks the item up at each call, so each check sees the state as it is then.
    const auto state = [&] { return materials.GetItem(stone)->loadState; };
    // The crate and the barrel are both of stone.
    RSceneCulling::CullingRenderItem crate, barrel;
    crate.renderer = &Node(1);
    barrel.renderer = &Node(2);
    materials.TryLoadMaterial(crate);
    materials.TryLoadMaterial(barrel);
    EXPECT_EQ(state(), LoadState::WaitLoad);
    // The count is of materials, not of renderers: two requests for the same stone make one entry.
    EXPECT_EQ(materials.GetWaitLoadCount(), 1);
    EXPECT_FALSE(crate.isMaterialCanRendering) << "the reduced phase has not succeeded";
    // A cancel takes back one renderer's need. With crate and barrel both waiting, the first
    // cancel leaves one need and the state stays WaitLoad; the second leaves none and gives
    // LoadBeCancel.
    materials.TryCancelLoadMaterial(crate);
    EXPECT_EQ(state(), LoadState::WaitLoad) << "the barrel still needs it";
    materials.TryCancelLoadMaterial(barrel);
    EXPECT_EQ(state(), LoadState::LoadBeCancel);
    materials.TryLoadMaterial(crate);
    EXPECT_EQ(state(), LoadState::WaitLoad);
    // The cancelled material may be asked for again, and must then stand in the queue once, with
    // no entry left over from before the cancel.
    EXPECT_EQ(materials.GetWaitLoadCount(), 1) << "queued again, once";
    materials.Release();
}

/// A scene entered with a focus is swept twice in its first frame, and in between its materials tell the shown
/// renderers that they may render. The second sweep leaves everything as it is when nothing that it reads changed,
/// and runs whole after any change.
TEST_F(SceneObjects, ASecondForcedSweepRunsAfterAnyChangeThatItWouldSee) {
    // Each case below runs a first forced sweep, readies the materials, changes one thing and
    // sweeps again. The outcome is compared with visibility worked out independently from
    // distances.
    game.Boot();
    Load("town_main");
    // The meshes near the origin are read, and the scene's own sweeps have gone idle.
    ASSERT_TRUE(game.Await([&] { return Node(0).GetMesh() && Node(1).GetMesh() && Node(3).GetMesh(); }));
    // Extra frames after the meshes came, so that the shown scene's own culling no longer touches
    // the nodes that the cases share with it.
    StepFrames(10);
    using Item = RSceneCulling::CullingRenderItem;
    using LoadState = RSceneMaterials::LoadState;
    // One change between two sweeps and what must come of it. The trailing fields have defaults
    // for the usual case: reduced phase done, materials present, sweep starting at the first
    // renderer.
    struct Case {
        std::string_view name;
        // Where the first sweep is centred. The second uses the same centre unless `between` sets
        // another.
        Vector3 firstCenter;
        // Runs after the materials have told the shown renderers and before the second sweep.
        std::function<void(RSceneCulling&)> between;
        // True when the second sweep is expected to find nothing changed and leave all as it is.
        bool isSettled;
        // False skips the reduced phase, so shown renderers whose material is waiting may not
        // render yet.
        bool isReducedPhaseDone = true;
        // False hands the culling a null materials pointer, so requests for materials are neither
        // made nor given up.
        bool hasMaterials = true;
        /// The first renderer that the second sweep reaches: it starts at the sweep's cursor.
        int firstSwept = 0;
    };
    const auto nothing = [](RSceneCulling&) {};
    // The slice at 300 hides the crate, and then the centre goes back to the origin. The centre
    // now equals that of the first sweep while the renderers' states do not, so comparing centres
    // alone would wrongly call this settled.
    const auto hideTheCrateAndComeBack = [](RSceneCulling& c) {
        c.SetCenterPosition({300, 0, 0});
        c.UpdateCull(RSceneCulling::kWholeSweepCheckCount);
        c.SetCenterPosition({});
    };
    const std::vector<Case> cases = {
        {"nothing", {}, nothing, true},
        // Shown by the first sweep, whose bundle nobody had asked for.
        {"the barrel's mesh was still to come", {10, 0, 0}, nothing, false},
        {"the focus moved",
         {},
         [](RSceneCulling& c) {
             // The move matters for the barrel: at 75 it is 75 from the origin, beyond 70, but 65
             // from the new centre, and must now be shown.
             c.SetCenterPosition({10, 0, 0});
         },
         false},
        {"a new factor", {}, [](RSceneCulling& c) { c.SetCullingDistanceFactor(2); }, false},
        {"culling switched off for the sweep", {}, [](RSceneCulling& c) { c.SetCullEnable(false, false); }, false},
        {"a slice hid the crate, then the focus came back", {}, hideTheCrateAndComeBack, false},
        // Nothing then tells materials that a request was given up.
        {"the same without materials", {}, hideTheCrateAndComeBack, false, false, false},
        {"the crate's material was said to be unready",
         {},
         [](RSceneCulling& c) { c.GetCullingList()[1]->SetIsMaterialCanRendering(false); },
         false},
        {"the materials had not told the shown renderers yet", {}, nothing, false, false},
        {"a frame's slice moved the sweep on", {}, [](RSceneCulling& c) { c.UpdateCull(2); }, false, true, true, 2},
        {"the house's node was made anew",
         {},
         [&](RSceneCulling&) {
             // The node starts afresh while the culling's item for it keeps its flags, so the
             // sweep must tell the node its visibility again. Batch drawing is switched on again
             // too, as for the other nodes of the case.
             Node(3).Initialize();
             Node(3).UseBatchDraw();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the culling, which keeps a pointer to it: locals are destroyed in
        // reverse order, so the culling goes first.
        RSceneMaterials materials;
        materials.Initialize(Shown());
        RSceneCulling culling;
        // Uses the scene's own mesh loader but the case's own materials. Meshes that are already
        // read therefore count as there, while each case sees its material requests from the
        // beginning.
        culling.Initialize(Shown().GetSceneData(), Shown().GetNodeTree(), &Get<RSceneMeshs>(Slot::Meshs),
                           c.hasMaterials ? &materials : nullptr);
        const auto items = culling.GetCullingList();
        // The nodes belong to the shown scene and pass from case to case. Batch-drawn, they just
        // store the visibility they are told, which is the value the checks read.
        for (const Item* item : items) item->renderer->UseBatchDraw();
        culling.SetCenterPosition(c.firstCenter);
        culling.StartCullingForLoad();
        // Renderers that are shown but whose material is not ready. From the origin these are the
        // water, the crate and the house: the quay is a collider and counts as ready, and the
        // barrel and the roof are out of range. From 10 the barrel joins them.
        const auto waiting = std::ranges::count_if(
            items, [](const Item* item) { return item->isActive && !item->isMaterialCanRendering; });
        // The reading before the reduced phase, so that the difference afterwards is what this
        // phase alone told.
        const uint64_t told = materials.GetShownMadeReady();
        EXPECT_GT(waiting, 0);
        if (c.isReducedPhaseDone) {
            materials.StartLoadMaterial(true, {});
            ASSERT_TRUE(game.Await([&] {
                // No scene turns this loader, so its Update is called between the game's frames
                // until the phase has ended.
                materials.Update();
                return materials.GetLodLoadState() == LoadState::LoadSucc;
            }));
            // Each shown renderer that was waiting is told once, and no other: three from the
            // origin, four when the barrel is shown as well.
            EXPECT_EQ(materials.GetShownMadeReady() - told, static_cast<uint64_t>(waiting));
        }
        c.between(culling);
        // Takes the four flags that a sweep or the materials can change, for all renderers in
        // order, so that two snapshots compare with ==.
        const auto snapshot = [&] {
            std::vector<std::tuple<bool, bool, bool, bool>> flags;
            for (const Item* item : items) {
                flags.emplace_back(item->isActive, item->isMaterialCanRendering, item->isWaitingForMaterial,
                                   item->renderer->isRendererVisibility);
            }
            return flags;
        };
        const auto before = snapshot();
        culling.StartCullingForLoad();
        // The culling is new in each case and the first sweep ran whole, so the counter is 1 when
        // the second one was settled and 0 when it was not.
        EXPECT_EQ(culling.GetSettledSweeps(), c.isSettled ? 1 : 0);
        if (c.isSettled) {
            EXPECT_EQ(snapshot(), before);
        }
        // Holds for a settled sweep too: it reports all six renderers as checked, just as a whole
        // sweep would.
        EXPECT_EQ(culling.GetLastCheckCount(), 6 - c.firstSwept);
        // What a whole sweep gives, from the distance table.
        const Vector4 param = culling.GetShaderCullingParam();
        const Vector3 center(param.x, param.y, param.z);
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& item = *items[i];
            // The renderer's table distance times the factor, compared in squares below. With
            // factor 2 the barrel gives 75 * 75 = 5625 against 140 * 140 = 19600, so it is
            // visible.
            const float distance = RSceneCullingUtility::GetCullingDistance(item.cullingDisType) * param.w;
            const bool isVisible =
                static_cast<int>(i) >= c.firstSwept &&
                (!culling.IsCullEnable() || SqrMagnitude(item.postion - center) <= distance * distance);
            EXPECT_EQ(item.isActive, isVisible) << "renderer " << i;
            if (isVisible) {
                // Checked for visible renderers alone. Without the reduced phase just the collider
                // may render, since the quay has no material to wait for.
                EXPECT_EQ(item.isMaterialCanRendering, c.isReducedPhaseDone || item.isCollider) << "renderer " << i;
            }
            EXPECT_EQ(item.renderer->isRendererVisibility, isVisible && item.isMaterialCanRendering)
                << "renderer " << i;
            // Null for the quay, whose record has no material. Without materials in the culling
            // nobody asked for anything, so the state is not checked then either.
            const RSceneMaterials::MaterialItem* own = materials.GetRendererItem(item.renderer);
            if (c.hasMaterials && isVisible && own) {
                EXPECT_TRUE(own->loadState == LoadState::WaitLoad || own->loadState == LoadState::LoadSucc);
            }
        }
        // The culling is released while the materials that it points to are still there.
        culling.Release();
        materials.Release();
    }
}

// The first lantern stands at x = 20 with a reach of 30, the second at z = 900 with no limit.
// Hiding an effect parks its instance in the pool, and showing it again should take the same one
// back.
TEST_F(SceneObjects, InstancesEffectsWithinTheirDistanceAndReusesThem) {
    game.Boot();
    Load("town_main");
    ASSERT_EQ(game.Run("RSceneEngine.SetFocusTransform(focus)"), "");
    const RSceneEffects& effects = Get<RSceneEffects>(Slot::Effects);
    ASSERT_EQ(effects.GetEffectList().size(), 2u);
    // Refers to the scene's item, which stays while its instance `go` comes and goes, so the
    // checks below see each change.
    const RSceneEffects::EffectItem& lantern = *effects.GetEffectList()[0];
    ASSERT_TRUE(game.Await([&] { return lantern.go != nullptr; })) << "20 units from the focus, within 30";
    EXPECT_EQ(lantern.go->GetName(), "Lantern");
    EXPECT_TRUE(effects.GetEffectList()[1]->isActive) << "CullNone is shown at 900";
    // Effects are tested a few a frame, at most three, which the test with the long scene also
    // holds them to.
    EXPECT_LE(effects.GetLastCheckCount(), 3);

    host::GameObject* first = lantern.go;
    // The lantern is at 20, so the distance is 55 - 20 = 35, beyond 30.
    MoveFocus(55);
    EXPECT_FALSE(lantern.isActive) << "35 units away";
    EXPECT_EQ(lantern.go, nullptr);
    EXPECT_EQ(lantern.goItemId, 0);
    MoveFocus(0);
    ASSERT_TRUE(game.Await([&] { return lantern.go != nullptr; }));
    EXPECT_EQ(lantern.go, first) << "the parked instance comes back";

    ASSERT_EQ(game.Run("RSceneEngine.SetCullingDistanceFactor(0.5)"), "");
    // Half of 30 is 15, and from 4 the lantern is 20 - 4 = 16 away: hidden by the factor, since 16
    // would be well within the full distance.
    MoveFocus(4);
    EXPECT_FALSE(lantern.isActive) << "16 units, beyond 15";

    // Leaving the town gives back the instance still shown, parked in the next pass.
    ASSERT_TRUE(game.Await([&] { return effects.GetEffectList()[1]->go != nullptr; }));
    // Counted with the first lantern hidden and its instance already parked. The second is the one
    // still shown, hence the one more that is expected after the scene is left.
    const int parked = GameObjects::GetStatistics().goCountInPool;
    Load("empty_main");
    StepFrames(2);
    EXPECT_EQ(GameObjects::GetStatistics().goCountInPool, parked + 1);
}

// Effects of a main scene must not draw while a UI scene's environment is active, whether their
// instance was made before the switch or during it.
TEST_F(SceneObjects, AnInactiveScenesEffectsAreForcedOffAndComeBackWhenItIsActiveAgain) {
    game.Boot();
    Load("town_main");
    ASSERT_EQ(game.Run("RSceneEngine.SetFocusTransform(focus)"), "");
    const RSceneEffects::EffectItem& lantern = *Get<RSceneEffects>(Slot::Effects).GetEffectList()[0];
    ASSERT_TRUE(game.Await([&] { return lantern.go != nullptr; }));
    // Reads the instance through the item at each call, because it is replaced along the way. It
    // must not be null when this runs, which is why the calls follow a wait for it.
    const auto isForcedOff = [&] {
        auto* effect = static_cast<RGUISRPEffect*>(RGUIEntity::Of(lantern.go)->GetCom(ComType::SRPEffect));
        return HasAny(effect->GetUsingCalcRenderingFlag(), RGUISRPEffect::CalcRenderingFlag::ForceRenderingOff);
    };
    EXPECT_FALSE(isForcedOff());

    // Keeps to its own global and does not go through Load, which would put another main scene in
    // place and point `focus` at that scene's link.
    ASSERT_EQ(game.Run("RSceneLoads.LoadUIScene('empty_main', function(ok) uiDone = ok end)"), "");
    ASSERT_TRUE(game.AwaitLua("uiDone ~= nil"));
    ASSERT_EQ(game.Run("RSceneEngine.SwitchSceneEnvironment(true)"), "");
    EXPECT_TRUE(isForcedOff()) << "the main scene is not the active one";
    // An instance made while the scene is inactive starts forced off.
    MoveFocus(55);
    ASSERT_EQ(lantern.go, nullptr);
    // The move to 55 took the instance away and this brings one in while the main scene is still
    // inactive, so the flag has to be set on arrival and not just at the switch.
    MoveFocus(0);
    ASSERT_TRUE(game.Await([&] { return lantern.go != nullptr; }));
    EXPECT_TRUE(isForcedOff());

    ASSERT_EQ(game.Run("RSceneEngine.SwitchSceneEnvironment(false)"), "");
    EXPECT_FALSE(isForcedOff());
}

TEST_F(SceneObjects, AStillFocusCostsNoRendererTestAndNoAllocationAndAMovingOneStaysWithinItsBudgets) {
    // 450 renderers and 12 lanterns along the x axis, one every unit.
    std::string renderers, lanterns;
    // The records are joined by commas, with none before the first. Doubled braces come out of
    // Format as single ones, which the JSON needs.
    for (int i = 0; i < 450; ++i) {
        renderers += Format(R"({0}{{"mesh": "scenes/mesh/town/high/quad.mesh", "material": "stone.mat",
                               "position": [{1}, 0, 0], "cullingDistance": "Cull30"}})",
                            i ? ", " : "", i);
    }
    // The lanterns stand ten units apart, from 0 to 110.
    for (int i = 0; i < 12; ++i) {
        lanterns += Format(R"({0}{{"prefab": "effects/lantern/lantern.prefab", "position": [{1}, 0, 0],
                              "cullingDistance": "Cull30"}})",
                           i ? ", " : "", i * 10);
    }
    game.Write("scenes/long_main.scene.json",
               Format(R"({{"id": 2003, "renderers": [{0}], "effects": [{1}], "emptys": [{{"link": "focus"}}]}})",
                      renderers, lanterns));
    game.Boot();
    Load("long_main");
    ASSERT_EQ(game.Run("RSceneEngine.SetFocusTransform(focus)"), "");
    const auto& culling = Get<RSceneCulling>(Slot::Culling);
    const auto& effects = Get<RSceneEffects>(Slot::Effects);
    int mostRenderers = 0, mostEffects = 0;
    // Twenty steps of 5 units with one frame each, so the focus is on the move in each measured
    // frame and the sweeps do not come to rest.
    for (int step = 1; step <= 20; ++step) {
        ASSERT_EQ(game.Run(Format("focus.position = Vector3.New({0}, 0, 0)", step * 5)), "");
        StepFrames();
        mostRenderers = std::max(mostRenderers, culling.GetLastCheckCount());
        mostEffects = std::max(mostEffects, effects.GetLastCheckCount());
    }
    // The largest number tested in any one frame. With 201 a frame the 450 renderers take three
    // frames: 201, 201 and 48.
    EXPECT_EQ(mostRenderers, 201) << "a moving focus";
    // At three a frame the twelve lanterns take four frames.
    EXPECT_EQ(mostEffects, 3);

    // Loads or requests still under way would allocate during the measured update, so all of them
    // must have ended first.
    ASSERT_TRUE(game.Await([&] { return RSceneLoads::GetQueueCount() == 0 && host::Http::GetRunningCount() == 0; }));
    StepFrames(30);
    // Counts the allocations of a single engine update after the focus has stood still for 30
    // frames.
    EXPECT_EQ(CountAllocations([&] { RSceneEngine::Update(); }), 0) << "a still focus";
    EXPECT_EQ(culling.GetLastCheckCount(), 0);
}

// Two consumers take different probes: the scene's specular cube is that of the last probe in the
// list, while the host probe gets the cube of the first.
TEST_F(SceneObjects, GivesTheProbeItsCubeAndTheSceneItsSpecularCube) {
    game.Boot();
    Load("town_main");
    RSceneReflectionProbes& probes = Get<RSceneReflectionProbes>(Slot::ReflectionProbes);
    EXPECT_TRUE(probes.IsUseReflectionProbe());
    ASSERT_TRUE(game.Await([&] { return probes.GetLoadState() == RSceneReflectionProbes::LoadState::Loaded; }));
    ASSERT_EQ(probes.GetLoadProbeList().size(), 2u);
    EXPECT_EQ(probes.GetSpecCubeTexture(), probes.GetLoadProbeList()[1]->texture.Get()) << "the last probe's";
    EXPECT_NE(dynamic_cast<RCubemap*>(probes.GetSpecCubeTexture()), nullptr);
    // Batch frames light with that one cube, at the strength that forward frames give its probe.
    EXPECT_EQ(RBatchGlobalBuffers::GetRow(RBatchGlobalBuffers::SpecCube0HDR), Vector4(0.5f, 1, 0, 0));
    EXPECT_EQ(game.Eval("RSceneEngine.GetReflectionProbe() ~= nil"), "true");
    const host::ReflectionProbe* probe = RSceneEngine::GetReflectionProbe();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->customBakedTexture.Get(), probes.GetLoadProbeList()[0]->texture->GetHostTexture())
        << "the first probe node's host probe, with its own cube";

    // A scene without probes, in the same scene object later on, has none.
    Load("empty_main");
    EXPECT_EQ(RBatchGlobalBuffers::GetRow(RBatchGlobalBuffers::SpecCube0HDR), Vector4(1, 1, 0, 0))
        << "the strength of no probe";
    // Another round through the town, so that the empty scene is checked in a scene object that
    // held probes before and could have kept them.
    Load("town_main");
    Load("empty_main");
    RSceneReflectionProbes& none = Get<RSceneReflectionProbes>(Slot::ReflectionProbes);
    StepFrames(1);
    // With no probes to wait for, loading counts as finished and not as still to come.
    EXPECT_EQ(none.GetLoadState(), RSceneReflectionProbes::LoadState::Loaded);
    EXPECT_FALSE(none.IsUseReflectionProbe());
    EXPECT_EQ(none.GetSpecCubeTexture(), nullptr);
}

TEST_F(SceneObjects, ALeftSceneGivesBackTheProbeTexturesThatCameAndTakesNoneLater) {
    game.Write("scenes/probes_main.scene.json", R"({"id": 2004, "renderers": [], "emptys": [{"link": "focus"}],
        "reflectionProbes": [{"cubemap": "scenes/tex/probe.png"}, {"cubemap": "scenes/late/probe.png"}]})");
    game.Write("assets/scenes/late/probe.png", Png(8, 48, {160, 80, 40, 255}));
    game.Write("assets/scenes/late/probe.png.json", R"({"cubemap": true})");
    // Set before the scene asks for its probes, so the first texture arrives and the second hangs
    // for as long as the test wants.
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "scenes/late"});
    game.Boot();
    Load("probes_main");
    const RSceneReflectionProbes& probes = Get<RSceneReflectionProbes>(Slot::ReflectionProbes);
    ASSERT_EQ(probes.GetLoadProbeList().size(), 2u);
    const RSceneReflectionProbes::LoadItem& first = *probes.GetLoadProbeList()[0];
    const RSceneReflectionProbes::LoadItem& late = *probes.GetLoadProbeList()[1];
    ASSERT_TRUE(game.Await([&] { return first.loadState == RSceneReflectionProbes::LoadState::Loaded; }));
    // A few frames more, in which a loader that did not wait for all its probes would publish the
    // first cube.
    StepFrames(5);
    EXPECT_EQ(probes.GetLoadState(), RSceneReflectionProbes::LoadState::Loading) << "the late texture holds all back";
    EXPECT_EQ(probes.GetSpecCubeTexture(), nullptr);
    // The names are copied, because the items belong to the scene that is about to be left and the
    // pool is asked about them afterwards.
    const std::pair<std::string, std::string> came{first.abName, first.assetName}, held{late.abName, late.assetName};
    RAssetPools& pools = TexturePools::Instance().pools;
    // One reference, held by the probe item. It is the reading that the zero after leaving is
    // measured against.
    EXPECT_EQ(pools.GetRefCount(came.first, came.second), 1);

    Load("empty_main");
    EXPECT_EQ(pools.GetRefCount(came.first, came.second), 0) << "given back";
    // The held answer now arrives with its scene gone. If it were taken anyway, its reference
    // would have no owner to give it back.
    game.GetServer().ReleaseHeld();
    StepFrames(30);
    EXPECT_EQ(pools.GetRefCount(held.first, held.second), 0)
        << "a texture that comes after its scene left is not taken";
}

TEST_F(SceneObjects, CancelsAWaitingBundleOnlyWhenNoOtherRendererWaitsForIt) {
    game.Boot();
    Load("town_main");
    RSceneMeshs& meshs = Get<RSceneMeshs>(Slot::Meshs);
    using LoadState = RSceneMeshs::LoadState;
    serve::Server& server = game.GetServer();
    // Far from the focus, so that the culling leaves these requests alone.
    RSceneRendererNode& barrel = Node(2);
    RSceneRendererNode& roof = Node(4);
    // No frame is turned between this request and its cancel, so the bundle is still waiting and
    // no download has begun.
    meshs.TryLoadMesh(&barrel);
    ASSERT_NE(meshs.GetAbItem("scenes/mesh/town/props/barrel"), nullptr);
    meshs.TryCancelLoadMesh(&barrel);
    EXPECT_EQ(meshs.GetAbItem("scenes/mesh/town/props/barrel"), nullptr) << "single-asset and waiting: cancelled";
    EXPECT_EQ(meshs.GetRendererItem(&barrel)->loadState, LoadState::LoadBeCancel);

    // A guid request of the plants keeps it, and a bundle of several assets is never cancelled.
    meshs.TryLoadMesh(&barrel);
    // Asks for the same mesh by its guid, without a renderer. This need is counted apart from the
    // barrel's, so the barrel's cancel below leaves the bundle in place.
    meshs.TryLoadMesh(sceneDataGuid(2));
    meshs.TryCancelLoadMesh(&barrel);
    EXPECT_NE(meshs.GetAbItem("scenes/mesh/town/props/barrel"), nullptr) << "the guid request still waits";
    meshs.TryLoadMesh(&roof);
    meshs.TryCancelLoadMesh(&roof);
    ASSERT_NE(meshs.GetAbItem("scenes/mesh/town/multi"), nullptr);
    EXPECT_GE(meshs.GetAbItem("scenes/mesh/town/multi")->totalAssetCount, 2);

    // The guid request runs to its end although the renderer that shares the bundle gave up.
    ASSERT_TRUE(game.Await([&] { return meshs.GetMesh(sceneDataGuid(2)) != nullptr; }));
    EXPECT_EQ(server.CountRequests("props/barrel"), 1) << "the cancelled item was dropped from the queue";
    // The roof's cancel took no effect, as the house shares its bundle, so the roof still gets its
    // mesh. The barrel, whose cancel did count, gets none even though the same mesh was read for
    // the guid.
    ASSERT_TRUE(game.Await([&] { return roof.GetMesh() != nullptr; }));
    EXPECT_EQ(barrel.GetMesh(), nullptr) << "hidden before its mesh came";
}

TEST_F(SceneObjects, GivesUpABundleAfterNineTriesAndIgnoresAnswersOfAReleasedScene) {
    // The crate's bundle is answered with 404 from the start. It is not high priority, so the
    // scene still shows and the retries go on behind it.
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Reply, .match = "props/crate", .status = 404});
    game.Boot();
    Load("town_main");
    RSceneMeshs& meshs = Get<RSceneMeshs>(Slot::Meshs);
    StepSeconds(12);
    ASSERT_TRUE(game.Await([&] { return game.log.Has("下载mesh失败"); }));
    // Time for another try, if the loader made one; the log count and the retry count must stay
    // where they are.
    StepSeconds(5);
    EXPECT_EQ(game.log.Count("下载mesh失败 abName:scenes/mesh/town/props/crate"), 1);
    // Eight retries after the first attempt make the nine tries.
    EXPECT_EQ(meshs.GetAbItem("scenes/mesh/town/props/crate")->downloadRetryCount, 8);
    EXPECT_EQ(Node(1).GetMesh(), nullptr);
    EXPECT_EQ(meshs.GetDownloadingCount(), 0);

    // A slowed CDN: the barrel's answer comes after its scene was left.
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "props/barrel"});
    // Asked for by hand, because the barrel at 75 is out of view and the culling would not do it.
    meshs.TryLoadMesh(&Node(2));
    StepFrames(2);
    // Makes sure that the download is really in flight before the scene is left; otherwise the
    // released answer would have nothing to reach.
    ASSERT_EQ(meshs.GetDownloadingCount(), 1);
    Load("empty_main");
    game.GetServer().ReleaseHeld();
    StepFrames(20);
    EXPECT_EQ(meshs.GetDownloadingCount(), 0);
    EXPECT_EQ(meshs.GetAbItem("scenes/mesh/town/props/barrel"), nullptr);
    EXPECT_TRUE(Shown().GetNodeTree().GetRendererNodes().empty());

    // A loader that is gone before its answer comes: the answer reaches neither it nor the scene's own loader.
    game.GetServer().ClearFaults();
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "props/barrel"});
    StepSeconds(2);
    Load("town_main");
    const RSceneMeshs& shownMeshs = Get<RSceneMeshs>(Slot::Meshs);
    // The shown scene's own downloads must be done first, so that a count other than 0 at the end
    // could come from nothing but the late answer.
    ASSERT_TRUE(game.Await([&] { return shownMeshs.GetDownloadingCount() == 0; }));
    {
        // Lives in this block alone and is destroyed with its download still open, without a
        // Release.
        RSceneMeshs gone;
        gone.Initialize(Shown());
        gone.StartLoadMesh({});
        gone.TryLoadMesh(&Node(2));
        gone.Update();
        // Had the bundle come from a cache, no request would be open when the loader goes and the
        // rest would prove nothing.
        ASSERT_EQ(gone.GetDownloadingCount(), 1) << "the barrel's bundle was still cached";
    }
    game.GetServer().ReleaseHeld();
    StepFrames(20);
    EXPECT_EQ(shownMeshs.GetDownloadingCount(), 0);
    EXPECT_EQ(shownMeshs.GetAbItem("scenes/mesh/town/props/barrel"), nullptr);
    EXPECT_EQ(Node(2).GetMesh(), nullptr);
}

TEST_F(SceneObjects, ABundleThatBecomesHighPriorityWhileItDownloadsHoldsTheNextHighPriorityGroupOnlyUntilItComes) {
    game.Boot();
    Load("town_main");
    // Added after the town has loaded, so it holds nothing but the request that the loader below
    // makes for the barrel.
    game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "props/barrel"});
    RSceneRendererNode& barrel = Node(2);
    // The node belongs to the shown scene, so its mask is kept here and put back at the end.
    const uint32_t mask = barrel.renderingLayerMask;
    RSceneMeshs meshs;
    meshs.Initialize(Shown());
    int completions = 0;
    // One number tells both count and outcome: a success adds 1 and a failure 100. Two successes
    // give 2, a success and a failure 101.
    const auto complete = [&](bool isSucc) { completions += isSucc ? 1 : 100; };
    meshs.StartLoadMesh(complete);
    meshs.Update();
    ASSERT_EQ(completions, 1) << "nothing high-priority was asked for";
    meshs.TryLoadMesh(&barrel);
    meshs.Update();
    ASSERT_EQ(meshs.GetDownloadingCount(), 1) << "a normal download";

    // Shown again as a high-priority renderer while its bundle is on its way.
    barrel.renderingLayerMask = mask | RSceneMeshs::kHighPriorityBit;
    meshs.TryLoadMesh(&barrel);
    // Starts a second high-priority group while the barrel's bundle is already downloading as a
    // normal one. The group must take that download over, not finish without it and not ask for it
    // again.
    meshs.StartLoadMesh(complete);
    meshs.Update();
    EXPECT_EQ(meshs.GetHighPriorityDownloadingCount(), 1);
    EXPECT_EQ(completions, 1) << "the high-priority group waits for the bundle";
    // The request must have reached the server before the release, or there would be nothing held
    // to let go.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1; }));
    game.GetServer().ReleaseHeld();
    ASSERT_TRUE(game.Await([&] {
        // The game's frames do not turn this loader, so it is turned by hand until the group
        // reports.
        meshs.Update();
        return completions > 1;
    }));
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(meshs.GetHighPriorityDownloadingCount(), 0);
    EXPECT_NE(meshs.GetRendererItem(&barrel)->mesh, nullptr);
    barrel.renderingLayerMask = mask;
}

/// A scene of `count` renderers of one priority in view of the focus, renderer i with the mesh that `meshOf(i)` names.
std::string CrowdScene(int count, const std::function<std::string(int)>& meshOf, std::string_view priority = "Normal",
                       int id = 2003) {
    // Renderer i stands at x = i. The callers ask for 8 or 12, so all are well within the 70 units
    // of Cull30 and are asked for at once.
    std::string renderers;
    for (int i = 0; i < count; ++i) {
        if (i > 0) renderers += ", ";
        renderers += R"({"name": "r)" + std::to_string(i) + R"(", "mesh": ")" + meshOf(i) +
                     R"(", "material": "stone.mat", "position": [)" + std::to_string(i) +
                     R"(, 0, 0], "cullingDistance": "Cull30", "priority": ")" + std::string(priority) + R"("})";
    }
    // The id is a parameter because tests that write two such scenes give each its own, 2003 and
    // 2004.
    return Format(R"({{"id": {0}, "renderers": [{1}], "emptys": [{{"link": "focus"}}]}})", id, renderers);
}

// Eight bundles are asked for at once with their answers held, so the number in flight stays at
// the limit and can be read.
TEST_F(SceneObjects, RunsAtMostFiveNormalOrTwoLowBundleDownloadsAtOnce) {
    const struct {
        std::string_view priority;
        int downloading;
        int sceneId;
    } cases[] = {{"Normal", 5, 2003}, {"Low", 2, 2004}};
    // A folder for each mesh makes a bundle for each mesh, since it is bundles, not meshes, that
    // the limit counts.
    const auto meshOf = [](std::string_view priority, int i) {
        return Format("scenes/mesh/crowd{0}/post{1}/post.mesh", priority, i);
    };
    for (const auto& [priority, downloading, sceneId] : cases) {
        // bind_front fixes the priority and leaves a function of the index, which is the form that
        // CrowdScene takes. Both scenes are written before the one Boot.
        game.Write(Format("scenes/crowd{0}_main.scene.json", priority),
                   CrowdScene(8, std::bind_front(meshOf, priority), priority, sceneId));
        for (int i = 0; i < 8; ++i) game.Write("assets/" + meshOf(priority, i) + ".json", kMesh);
    }
    game.Boot();
    for (const auto& [priority, downloading, sceneId] : cases) {
        SCOPED_TRACE(priority);
        // Nothing is high, so the scene shows at once and its eight bundles wait behind the first few.
        game.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "mesh/crowd"});
        Load(Format("crowd{0}_main", priority));
        const RSceneMeshs& meshs = Get<RSceneMeshs>(Slot::Meshs);
        StepFrames(3);
        EXPECT_EQ(meshs.GetDownloadingCount(), downloading);
        // What does not fit in flight waits: 8 - 5 = 3 bundles for Normal and 8 - 2 = 6 for Low.
        EXPECT_EQ(meshs.GetWaitDownloadCount(), static_cast<size_t>(8 - downloading));
        // From here the answers come through, and the bundles left waiting must take the places
        // that become free until all eight renderers have their meshes.
        game.GetServer().ClearFaults();
        ASSERT_TRUE(game.Await([&] {
            for (int i = 0; i < 8; ++i) {
                if (!Node(i).GetMesh()) return false;
            }
            return true;
        }));
        EXPECT_EQ(meshs.GetDownloadingCount(), 0);
    }
}

// All twelve meshes lie in one folder and thus in one bundle, so the download comes as a whole and
// the frames after it show the reading pace.
TEST_F(SceneObjects, ReadsTenMeshesOfTheNormalListOrThreeOfTheLowAFrameAndLetsTheBundleGoAfterItsLast) {
    const struct {
        std::string_view priority;
        int readsPerFrame;
        int sceneId;
    } cases[] = {{"Normal", 10, 2003}, {"Low", 3, 2004}};
    const auto bundleOf = [](std::string_view priority) { return Format("scenes/mesh/crowd{0}/many", priority); };
    for (const auto& [priority, readsPerFrame, sceneId] : cases) {
        const auto meshOf = [&](int i) { return Format("{0}/m{1}.mesh", bundleOf(priority), i); };
        game.Write(Format("scenes/crowd{0}_main.scene.json", priority), CrowdScene(12, meshOf, priority, sceneId));
        for (int i = 0; i < 12; ++i) game.Write("assets/" + meshOf(i) + ".json", kMesh);
    }
    game.Boot();
    for (const auto& [priority, readsPerFrame, sceneId] : cases) {
        SCOPED_TRACE(priority);
        Load(Format("crowd{0}_main", priority));
        const RSceneMeshs& meshs = Get<RSceneMeshs>(Slot::Meshs);
        const auto readCount = [&] {
            int count = 0;
            for (int i = 0; i < 12; ++i) count += Node(i).GetMesh() != nullptr;
            return count;
        };
        // The bundle is held until all twelve are read, which takes some frames.
        ASSERT_TRUE(game.Await([&] {
            const RSceneMeshs::MeshAbItem* bundle = meshs.GetAbItem(bundleOf(priority));
            return bundle && bundle->ab && readCount() > 0;
        }));
        // Normal reads 10 and then the last 2, so the body runs once. Low reads 3, 6 and 9 in turn
        // and ends with 12, so it runs three times.
        for (int read = readsPerFrame; read < 12; read += readsPerFrame) {
            EXPECT_EQ(readCount(), read);
            EXPECT_NE(meshs.GetAbItem(bundleOf(priority)), nullptr);
            StepFrames(1);
        }
        EXPECT_EQ(readCount(), 12);
        // The last mesh and the bundle go in the same frame: no step lies between the two checks.
        EXPECT_EQ(meshs.GetAbItem(bundleOf(priority)), nullptr);
    }
}

TEST_F(SceneObjects, LogsAMeshThatItsBundleCannotGiveAndLeavesTheRendererWithoutOne) {
    // The record names an image as its mesh. The bundle downloads well, but the asset inside it is
    // not a mesh, so the failure comes at reading. CullNone makes sure that it is asked for.
    game.Write("scenes/odd_main.scene.json",
               R"({"id": 2003, "renderers": [{"mesh": "scenes/mesh/odd/flat/flat.png", "material": "stone.mat",
                   "cullingDistance": "CullNone"}], "emptys": [{"link": "focus"}]})");
    game.Write("assets/scenes/mesh/odd/flat/flat.png", Png(4, 4, {90, 90, 90, 255}));
    game.Boot();
    Load("odd_main");
    const RSceneMeshs& meshs = Get<RSceneMeshs>(Slot::Meshs);
    ASSERT_TRUE(game.Await([&] { return game.log.Has("加载mesh失败"); }));
    EXPECT_TRUE(game.log.Has("[RsceneMeshs] UpdateLoading，加载mesh失败 scenes/mesh/odd/flat,"));
    // More frames, in which an item left on the read list would be tried again.
    StepFrames(3);
    EXPECT_EQ(Node(0).GetMesh(), nullptr);
    EXPECT_EQ(meshs.GetWaitReadCount(), 0) << "taken off its read list";
    EXPECT_EQ(meshs.GetAbItem("scenes/mesh/odd/flat"), nullptr) << "its one asset was read, so the bundle goes";
}

// The mirror is a second renderer that copies the node's pose, bounds, material, mesh and
// visibility. The later parts cover batch drawing, the collider, and what a node drops when its
// scene is left.
TEST_F(SceneObjects, KeepsAMirroredRendererInStepWithTheNode) {
    game.Boot();
    Load("town_main");
    RSceneRendererNode& node = Node(0);
    // Set before the mirror is made, with a position, a turn and an uneven scale, so that a pose
    // that was not copied shows up in each of the three checks.
    node.GetTransform().SetLocalPose({3, 4, 5}, Quaternion::Euler(0, 90, 0), {2, 3, 4});
    node.CreateRGUIRenderer();
    RGUIMeshRenderer* mirror = node.GetRGUIRenderer();
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->GetGameObject()->GetName(), "renderer_0(RguiRenderer)");
    // Without a parent of its own, the mirror takes the node's world pose, and its world scale as its own scale.
    const host::Transform& pose = *mirror->GetTransform();
    EXPECT_THAT(pose.GetPosition(), IsNear(node.GetTransform().GetPosition()));
    EXPECT_THAT(pose.GetRotation().ToVector4(), IsNear(node.GetTransform().GetRotation().ToVector4()));
    EXPECT_THAT(pose.GetLocalScale(), IsNear(node.GetTransform().GetLossyScale()));
    // Guards the check above: with a scale of one it would pass even if nothing had been copied.
    EXPECT_NE(node.GetTransform().GetLossyScale(), Vector3(1, 1, 1));
    EXPECT_EQ(mirror->GetGameObject()->GetLayer(), node.GetGameObject().GetLayer());
    EXPECT_EQ(mirror->GetBounds(), node.GetMeshRenderer().GetBounds());
    EXPECT_EQ(mirror->GetSharedMaterial(), node.GetMeshRenderer().GetSharedMaterial());
    ASSERT_NE(mirror->GetMeshFilter(), nullptr);
    EXPECT_EQ(mirror->GetMeshFilter()->GetSharedMesh(), node.GetMesh());

    // Only the scene node's reason follows the shim.
    mirror->SetForceRenderingOff(true, RendererVisibles::RenderingReason::Anim);
    node.SetRendererVisibility(false);
    const int sync = 1 << static_cast<int>(RendererVisibles::RenderingReason::SyncSceneRendererNode);
    const int anim = 1 << static_cast<int>(RendererVisibles::RenderingReason::Anim);
    EXPECT_EQ(mirror->GetForceRenderingOffFlag(), sync | anim);
    node.SetRendererVisibility(true);
    // Showing the node clears its own bit and leaves the other in place.
    EXPECT_EQ(mirror->GetForceRenderingOffFlag(), anim);
    node.SetNodeActive(false);
    EXPECT_FALSE(mirror->GetGameObject()->GetActiveSelf());
    node.SetNodeActive(true);

    // Batch-drawn, a node only stores its visibility, and stays on the Invisible layer.
    node.UseBatchDraw();
    node.SetRendererVisibility(false);
    EXPECT_FALSE(node.IsActive());
    // Its own renderer is not forced off although the node is hidden: in batch drawing the stored
    // state alone, read by IsActive, says whether it is shown.
    EXPECT_FALSE(node.GetMeshRenderer().GetForceRenderingOff());
    EXPECT_EQ(node.GetGameObject().GetLayer(), RGameLayers::GetInvisible());
    node.SetRendererVisibility(true);
    EXPECT_TRUE(node.IsActive());

    // The collider stands where the node does, and its node goes with the scene.
    RSceneRendererNode& quay = Node(5);
    ASSERT_NE(quay.GetMeshCollider(), nullptr);
    EXPECT_EQ(quay.GetMeshCollider()->GetGameObject()->GetName(), "renderer_5(RguiRMeshCollider)");
    EXPECT_EQ(quay.GetMeshCollider()->GetTransform()->GetPosition(), Vector3(20, 0, 0));

    // Rays find the quay once its mesh is on the collider.
    ASSERT_TRUE(game.Await([&] { return quay.GetMesh() != nullptr; }));
    Vector3 hit;
    // The quay stands at x = 20. At z = 0 its triangle is half a unit wide to either side, so a
    // ray at 20.2 hits and one at 24 passes by. The mask -1 has all bits set and takes in all
    // layers.
    EXPECT_TRUE(RPhysics::Raycast({20.2f, 10, 0}, {0, -1, 0}, hit, 100, -1));
    EXPECT_NEAR(hit.y, 0, 1e-4f);
    EXPECT_FALSE(RPhysics::Raycast({24, 10, 0}, {0, -1, 0}, hit, 100, -1)) << "beside the triangle";

    // Leaves the town while `node` and `quay` still refer to its pooled nodes, to see what they
    // hold once they are back in the pool.
    Load("empty_main");
    EXPECT_FALSE(RPhysics::Raycast({20.2f, 10, 0}, {0, -1, 0}, hit, 100, -1)) << "the collider went with its scene";
    EXPECT_EQ(node.GetRGUIRenderer(), nullptr);
    EXPECT_EQ(quay.GetMeshCollider(), nullptr);
    EXPECT_EQ(node.GetMeshFilter().GetSharedMesh(), nullptr) << "a pooled node keeps no mesh";
    EXPECT_EQ(node.GetMeshRenderer().GetSharedMaterial(), nullptr);
    // Filled with ones beforehand, so that the zero found in `center` shows that TryGetBounds
    // writes its outputs even when it returns false.
    Vector3 center(1, 1, 1), extents(1, 1, 1);
    EXPECT_FALSE(node.TryGetBounds(center, extents));
    EXPECT_EQ(center, Vector3());
}

}  // namespace
}  // namespace skiff::test
