/*
 * Checks skeletal animation on the UI canvas, from the bytes of a packed record to the pixels
 * drawn. The fixture writes a small set of source assets; its tests show nodes laid by Gull, wait
 * in AwaitSkeleton, step time, and then compare the root bone's pose and the colours on the stage.
 * Other tests lay records byte by byte and read them through CreateSkeletonData or a component
 * data pool. The skeleton and the animation state of a graphic are to be asked for only once it
 * has loaded. The asset, texture, material and string pools are reached through static calls, so
 * counts of materials are compared with one taken at the start of the test.
 */
#include <gmock/gmock.h>

#include "assets/skeleton/skeleton_pools.h"
#include "assets/sprites/texture_pools.h"
#include "core/streams/mem_stream.h"
#include "host/gfx/image.h"
#include "host/loop/time.h"
#include "loading/string_pool.h"
#include "object/data/data.h"
#include "object/node_objects.h"
#include "pack/byte_writer.h"
#include "pack/package.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "support/log_capture.h"
#include "support/section_table.h"
#include "ui/canvas/canvas.h"
#include "world/animation/skeleton/skeleton_graphic.h"

namespace skiff {
namespace {

using namespace test;

/// A page of two pictures: a red body on the left, a blue wing on the right.
constexpr std::string_view kAtlas =
    "gull.png\nsize: 64, 16\nbody\n  xy: 0, 0\n  size: 32, 16\nwing\n  xy: 32, 0\n"
    "  size: 32, 16\n";

/// A body of 40 by 20 pixels on the root; "right" and "up" move the root 100 pixels in a second, and mix for half a
/// second from "right" to "up"; "a" shows the body quad, "b" the wing's one triangle in its place, "none" nothing.
constexpr std::string_view kSkeleton = R"({"defaultMix": 0,
    "mixes": [{"from": "right", "to": "up", "duration": 0.5}],
    "atlases": [{"material": "gull_page.mat", "texture": "uis/skeleton_pages/gull.png", "atlas": "gull.atlas"}],
    "bones": [{"name": "root"}],
    "slots": [{"name": "body", "bone": "root", "attachment": "body"}],
    "skins": [{"name": "default", "attachments": [
        {"slot": "body", "name": "body", "width": 40, "height": 20},
        {"slot": "body", "name": "wing", "type": "Mesh", "vertices": [-20, -10, 20, -10, 0, 10],
         "uvs": [0, 1, 1, 1, 0.5, 0], "triangles": [0, 1, 2]}]}],
    "events": [{"name": "beat", "int": 3}],
    "animations": [
        {"name": "right", "timelines": [{"type": "Translate", "bone": "root",
            "frames": [{"time": 0, "x": 0}, {"time": 1, "x": 100}]}, {"type": "Event", "frames": [{"time": 0.5, "event": "beat"}]}]},
        {"name": "up", "timelines": [{"type": "Translate", "bone": "root",
            "frames": [{"time": 0, "y": 0}, {"time": 1, "y": 100}]}]},
        {"name": "a", "duration": 1, "timelines": [{"type": "Attachment", "slot": "body", "frames": [{"name": "body"}]}]},
        {"name": "b", "duration": 1, "timelines": [{"type": "Attachment", "slot": "body", "frames": [{"name": "wing"}]}]},
        {"name": "none", "duration": 1, "timelines": [{"type": "Attachment", "slot": "body", "frames": [{"name": ""}]}]}]})";

/// A node of a skeleton graphic that starts "right"; `fields` are more of the graphic's, each after a comma.
std::string Gull(std::string_view name, std::string_view fields = {}, std::string_view starting = "right",
                 Vector2 place = {}) {
    // The braces are doubled because the text goes through Format. `fields` lands straight after
    // the last field of the graphic, which is why it has to bring its own leading comma: ",
    // \"freeze\": true" gives "startingLoop": false, "freeze": true. With no `place` the node sits
    // at its anchor.
    return Format(R"({{"name": "{0}", "RectTransform": {{"anchoredPosition": [{3}, {4}]}},
        "SkeletonGraphic": {{"skeleton": "uis/skeletons/gull.skeleton", "startingAnimation": "{2}",
        "startingLoop": false{1}}}}})",
                  name, fields, starting, place.x, place.y);
}

// Holds what the tests of shown graphics share: the source assets, written before any test body
// runs, and helpers that find a graphic by its path. A test that needs more assets writes them
// itself before it calls Show.
class Skeletons : public testing::Test {
protected:
    // Asset paths inside the sources leave out the "assets/" folder and the ".json" ending: a node
    // names "uis/skeletons/gull.skeleton" for the file assets/uis/skeletons/gull.skeleton.json
    // written here. Renaming a file means changing the text that names it too.
    Skeletons() {
        host::Image page(64, 16);
        // The colours follow the regions of kAtlas: x = 31 is the last red column, of the body,
        // and x = 32 the first blue one, of the wing. A test can so tell by colour alone which
        // attachment was drawn.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) page.SetPixel(x, y, x < 32 ? kRed : kBlue);
        ui.Write("assets/uis/skeleton_pages/gull.png", AsText(host::EncodePng(page)));
        // Two materials of the same shader: gull_page.mat is named by the skeleton's atlas entry,
        // while gull_ui.mat is for the test that gives the graphic a material of its own, so that
        // the two are counted apart.
        ui.Write("builtin/materials/gull_page.mat.json", R"({"shader": "ZQ/RGUIDefault"})");
        ui.Write("builtin/materials/gull_ui.mat.json", R"({"shader": "ZQ/RGUIDefault"})");
        ui.Write("assets/uis/skeletons/gull.atlas", kAtlas);
        ui.Write("assets/uis/skeletons/gull.skeleton.json", kSkeleton);
    }

    // Looks the component up anew at each call and dereferences it at once, so the path must name
    // a node on the stage that has a skeleton graphic.
    RGUISkeletonGraphic& Graphic(std::string_view path) { return *ui.Get<RGUISkeletonGraphic>(path); }
    // Waits for two things, since the skeleton can be valid before its texture is in; a colour
    // read between the two would not show the body. Callers assert the result, because the helpers
    // below dereference what the load creates.
    bool AwaitSkeleton(std::string_view path) {
        return StepUntil([&] { return Graphic(path).IsValid() && Graphic(path).IsTextureLoaded(); });
    }
    /// The root's place, in pixels: the record's scale makes a hundredth of a unit of the source, and the canvas draws
    /// a unit as a hundred pixels.
    Vector2 Root(std::string_view path) {
        // The root is the one bone of kSkeleton, hence index 0. A second into "right" its x is 100
        // in the source, 1 unit in the pose, and 100 again after the multiplication.
        const host::skeletal::BoneLocal& root = Graphic(path).GetSkeleton()->GetLocalPoses()[0];
        return Vector2(root.x, root.y) * RGUICanvas::GetReferencePixelsPerUnit();
    }
    // Needs a loaded graphic, as Root does: the state's holder is dereferenced without a check.
    host::skeletal::AnimationState& State(std::string_view path) { return Graphic(path).GetAnimationState()->Get(); }
    /// Where the middle of the body is drawn, on the stage.
    Vector2 BodyAt(std::string_view path) { return ui.PointOf(path) + Root(path); }

    Ui ui;
};

// Nests the graphic in a stencil mask inside a rect mask, so one frame shows both cuts. The rect
// mask is 12 high and keeps y from -6 to 6; the stencil is 110 wide and keeps x from -55 to 55.
// The body is 40 by 20, so with the root at x = 40 it spans 20 to 60 and is cut by both.
TEST_F(Skeletons, PlaysTheStartingAnimationUnderBothMasksAndMixesByTheTable) {
    ui.Show(Format(R"({{"children": [{{"name": "Rect", "RectTransform": {{"sizeDelta": [400, 12]}}, "RectMask2D": {{}},
        "children": [{{"name": "Stencil", "RectTransform": {{"sizeDelta": [110, 100]}}, "Image": {{}},
            "Mask": {{"showMaskGraphic": false}}, "children": [{0}]}}]}}]}})",
                   Gull("Gull")));
    constexpr std::string_view kGull = "Rect/Stencil/Gull";
    ASSERT_TRUE(AwaitSkeleton(kGull));
    EXPECT_EQ(State(kGull).GetCurrent(0)->GetAnimationName(), "right");
    // At 100 pixels a second this brings the root to about x = 40. The bound of 35 leaves room for
    // the length of a frame, and from there the body's right edge, 20 pixels further, is past the
    // stencil's end at 55.
    StepSeconds(0.4);
    const float x = Root(kGull).x;
    EXPECT_GT(x, 35);
    ui.Screenshot("skeleton_masks");
    EXPECT_THAT(ui.ColorAt(BodyAt(kGull)), IsColor(kRed)) << x;
    // The body reaches 20 pixels to each side of its middle, so 25 to the left is just outside it.
    EXPECT_THAT(ui.ColorAt(BodyAt(kGull) + Vector2(-25, 0)), IsColor(kBlack)) << "left of the body";
    // 8 pixels up is still inside the body, which reaches 10, but outside the rect mask, which
    // ends at 6.
    EXPECT_THAT(ui.ColorAt(BodyAt(kGull) + Vector2(0, 8)), IsColor(kBlack)) << "the rect mask cuts it";
    // The body reaches past x = 55, where the stencil mask ends.
    EXPECT_THAT(ui.ColorAt(ui.PointOf(kGull) + Vector2(52, 0)), IsColor(kRed));
    EXPECT_THAT(ui.ColorAt(ui.PointOf(kGull) + Vector2(58, 0)), IsColor(kBlack)) << "the stencil mask cuts it";

    // From "right" to "up" the table mixes for half a second; the other way round has no entry and so no mix.
    const float before = Root(kGull).x;
    EXPECT_EQ(ui.Run("Find('Rect/Stencil/Gull', 'SkeletonGraphic').AnimationState:SetAnimation(0, 'up', false)"), "");
    // Half of the half-second mix. "up" alone would hold x at 0, so an x above 5 can only come
    // from a share of "right" that is still mixed in.
    StepSeconds(0.25);
    EXPECT_GT(Root(kGull).x, 5);
    EXPECT_LT(Root(kGull).x, before + 30);
    // Together 0.55 seconds, past the end of the mix: nothing of "right" is left in x, and "up"
    // has carried y to about 55.
    StepSeconds(0.3);
    EXPECT_NEAR(Root(kGull).x, 0, 1e-3);
    EXPECT_GT(Root(kGull).y, 40);
    // The pair from "up" to "right" falls back to the default mix of 0, so a single frame is
    // enough to take y from about 55 to 0. With a mix, some of that height would still be there.
    Graphic(kGull).SetAnimation("right", false);
    StepFrames(1);
    EXPECT_NEAR(Root(kGull).y, 0, 1e-3);
}

TEST_F(Skeletons, RequestsBeforeTheLoadWaitForTheSkeleton) {
    // The frozen graphic stands aside at (-100, -80) because the other two start at the centre and
    // move up and to the right; at the centre their bodies could cover the point where its colour
    // is read.
    ui.Show(Format(R"({{"children": [{0}, {1}, {2}]}})", Gull("Asked"), Gull("Emptied"),
                   Gull("Frozen", R"(, "freeze": true)", "right", {-100, -80})));
    // Before any update: nothing is loaded yet.
    Graphic("Asked").SetAnimation("up", true);
    Graphic("Emptied").SetAnimation("up", true);
    // The order of the two requests matters: the same pair the other way round would leave "up" as
    // the last thing asked for, and the starting animation would have no reason to follow.
    Graphic("Emptied").SetEmptyAnimation(0.3f);
    // Confirms that the requests above really came before the load; otherwise the test would only
    // repeat the plain case of a loaded graphic.
    EXPECT_FALSE(Graphic("Asked").IsValid());
    ASSERT_TRUE(AwaitSkeleton("Asked"));
    ASSERT_TRUE(AwaitSkeleton("Emptied"));
    ASSERT_TRUE(AwaitSkeleton("Frozen"));

    // The asked animation stands in for the starting one.
    EXPECT_EQ(State("Asked").GetCurrent(0)->GetAnimationName(), "up");
    // The empty animation went first and dropped the asked one, so the starting animation follows it.
    EXPECT_EQ(State("Emptied").GetCurrent(0)->GetAnimationName(), "right");

    StepSeconds(0.5);
    EXPECT_GT(Root("Asked").y, 20);
    // "up" moves y alone, so any x would show that the starting "right" had been played as well.
    EXPECT_NEAR(Root("Asked").x, 0, 1e-3);
    EXPECT_GT(Root("Emptied").x, 20);
    // Frozen, it loaded and drew its set-up pose, and holds it.
    EXPECT_EQ(Root("Frozen").x, 0);
    EXPECT_THAT(ui.ColorAt("Frozen"), IsColor(kRed));
}

// Two graphics differ only in `unscaledTime`, so the one that stands still proves the time scale
// is in force while the other moves.
TEST_F(Skeletons, OnlyAGraphicOnUnscaledTimeMovesWhileTimeStandsStill) {
    ui.Show(Format(R"({{"children": [{0}, {1}]}})", Gull("Scaled"), Gull("Unscaled", R"(, "unscaledTime": true)")));
    ASSERT_TRUE(AwaitSkeleton("Scaled"));
    ASSERT_TRUE(AwaitSkeleton("Unscaled"));
    // Time is stopped only after both have loaded, and the places are read before the first step,
    // so that the differences below come from the stopped time alone.
    host::Time::SetTimeScale(0);
    const float scaled = Root("Scaled").x;
    const float unscaled = Root("Unscaled").x;
    StepSeconds(0.3);
    EXPECT_EQ(Root("Scaled").x, scaled);
    // 0.3 seconds at 100 pixels a second is about 30 pixels; 20 leaves room for the length of a
    // frame.
    EXPECT_GT(Root("Unscaled").x, unscaled + 20);
}

TEST_F(Skeletons, OneOfTwoGraphicsLetsTheSharedTexturesGoOnlyWhenBothHaveAndHidesUntilTheyAreBack) {
    // A time scale of 0 on each graphic keeps its body on its node, so that the colour can be read
    // at the node's own place however long the loads take.
    ui.Show(Format(R"({{"children": [{0}, {1}]}})", Gull("First", R"(, "timeScale": 0)"),
                   Gull("Second", R"(, "timeScale": 0)")));
    ASSERT_TRUE(AwaitSkeleton("First"));
    ASSERT_TRUE(AwaitSkeleton("Second"));
    RGUISkeletonDataAsset* asset = SkeletonDataAssetPools::Instance().TryGetSkeleton("uis/skeletons", "gull.skeleton");
    ASSERT_NE(asset, nullptr);
    // The look-up is paired with its release at once. The pointer is used further on while the two
    // graphics, which use the same skeleton, are there.
    SkeletonDataAssetPools::Instance().ReleaseSkeleton("uis/skeletons", "gull.skeleton");
    // Both graphics show the same asset, and each counts as one holder of its textures.
    EXPECT_EQ(asset->GetTextureHolderCount(), 2);

    Graphic("First").SetIsEnabled(false);
    StepFrames(3);
    EXPECT_EQ(asset->GetTextureHolderCount(), 1);
    // One holder is left, so the page has to stay loaded after the first graphic is switched off.
    EXPECT_EQ(asset->GetAtlasAssets()[0]->GetLoadState(), SkeletonLoadState::Loaded);
    ui.Screenshot("skeleton_two_graphics");
    EXPECT_THAT(ui.ColorAt("Second"), IsColor(kRed)) << "the other still draws its texture";

    Graphic("Second").SetIsEnabled(false);
    // No frame is stepped before this check: the last holder's switching off has to let the
    // texture go within the call itself.
    EXPECT_EQ(asset->GetAtlasAssets()[0]->GetLoadState(), SkeletonLoadState::None);

    Graphic("Second").SetIsEnabled(true);
    // Again without a step in between: the graphic has to be hidden from the moment it is enabled,
    // or it could be drawn for a frame without its texture.
    EXPECT_TRUE(Graphic("Second").GetIsForceRenderingOff(ForceRenderingOffType::Default))
        << "hidden until the texture is back";
    ASSERT_TRUE(AwaitSkeleton("Second"));
    // The hiding is checked one frame after the texture is back, which gives the graphic an update
    // in which to lift it.
    StepFrames(1);
    EXPECT_FALSE(Graphic("Second").GetIsForceRenderingOff(ForceRenderingOffType::Default));
    EXPECT_THAT(ui.ColorAt("Second"), IsColor(kRed));
}

// Every page is asked for on every try until all are in, and a page that came is taken once however often it is
// asked about.
TEST_F(Skeletons, ATexturePageThatComesLaterLeavesTheFirstPageTakenOnce) {
    host::Image tail(16, 16);
    ui.Write("assets/uis/skeleton_tails/tail.png", AsText(host::EncodePng(tail)));
    ui.Write("builtin/materials/tail_page.mat.json", R"({"shader": "ZQ/RGUIDefault"})");
    ui.Write("assets/uis/skeletons/tail.atlas", "tail.png\nsize: 16, 16\ntail\n  xy: 0, 0\n  size: 16, 16\n");
    std::string twoPages(kSkeleton);
    const std::string_view firstPage = R"("atlas": "gull.atlas"})";
    // Puts a second atlas entry right behind the first, so that index 0 below is the gull page and
    // index 1 the tail. The text looked for has to match kSkeleton letter for letter, or the entry
    // would land in the wrong place.
    twoPages.insert(
        twoPages.find(firstPage) + firstPage.size(),
        R"(, {"material": "tail_page.mat", "texture": "uis/skeleton_tails/tail.png", "atlas": "tail.atlas"})");
    ui.Write("assets/uis/skeletons/gulls.skeleton.json", twoPages);
    // The stage stays empty so that no graphic asks for the textures: the reference counts below
    // come from this test's own calls.
    ui.Show(R"({"children": []})");

    SkeletonDataAssetPools& skeletons = SkeletonDataAssetPools::Instance();
    skeletons.TryLoadSkeleton("uis/skeletons", "gulls.skeleton", LoadPriority::UIRenderSync, true);
    RGUISkeletonDataAsset* asset = nullptr;
    // The condition assigns as it tests, so the pointer found by the try that succeeds is the one
    // used afterwards.
    ASSERT_TRUE(StepUntil([&] { return (asset = skeletons.TryGetSkeleton("uis/skeletons", "gulls.skeleton")); }));
    ASSERT_EQ(asset->GetAtlasAssets().size(), 2U);
    const TexturePools& textures = TexturePools::Instance();
    // Holds back the tail's picture alone, and is set before the first texture request. The first
    // page can then arrive while the second is still on its way.
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "skeleton_tails"});
    // Each try has to answer false even once the first page is in, because the held page is still
    // missing. The wait ends when the first page alone is loaded.
    ASSERT_TRUE(StepUntil([&] {
        EXPECT_FALSE(asset->TryGetOrLoadTexture(LoadPriority::UIRawImage, false));
        return asset->GetAtlasAssets()[0]->GetLoadState() == SkeletonLoadState::Loaded;
    }));
    // Five more tries with the first page already loaded. If each of them took the page again, its
    // reference count below would be above 1.
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_FALSE(asset->TryGetOrLoadTexture(LoadPriority::UIRawImage, false));
        StepFrames(1);
    }
    EXPECT_EQ(asset->GetAtlasAssets()[1]->GetLoadState(), SkeletonLoadState::Loading);
    EXPECT_EQ(textures.pools.GetRefCount("uis/skeleton_pages", "gull.png"), 1);

    ui.GetServer().ClearFaults();
    // With the hold gone the tail arrives and the try that finds both pages answers true. That
    // last try must not take the gull page a second time either.
    ASSERT_TRUE(StepUntil([&] { return asset->TryGetOrLoadTexture(LoadPriority::UIRawImage, false); }));
    EXPECT_EQ(textures.pools.GetRefCount("uis/skeleton_pages", "gull.png"), 1);
    EXPECT_EQ(textures.pools.GetRefCount("uis/skeleton_tails", "tail.png"), 1);
    EXPECT_NE(asset->GetAtlasAssets()[1]->GetMaterial()->GetMainTexture(), nullptr);
    // Gives back the textures first and then the skeleton, undoing the requests above in reverse
    // order.
    asset->ReleaseAtlasTexture(true);
    skeletons.ReleaseSkeleton("uis/skeletons", "gulls.skeleton");
}

// Switches between a quad of 6 indices and a triangle of 3, and to and from no geometry, to catch
// a mesh that keeps the indices of an earlier pose.
TEST_F(Skeletons, TrianglesFollowTheGeometryTheMeshLastReceived) {
    ui.Show(Format(R"({{"children": [{0}, {1}]}})", Gull("Gull", {}, "a"), Gull("Bare", {}, "none", {200, 0})));
    ASSERT_TRUE(AwaitSkeleton("Gull"));
    const auto indexCount = [&] { return Graphic("Gull").graphicMesh->GetIndices().size(); };
    StepFrames(1);
    EXPECT_EQ(indexCount(), 6u);
    // A, B, A: the third mesh has A's geometry again, and must not keep B's triangle.
    for (const auto& [animation, indices] : {std::pair{"b", 3u}, {"a", 6u}, {"b", 3u}}) {
        // No mix is listed between these animations and the default is 0, so one frame after the
        // call the mesh holds the new attachment alone.
        Graphic("Gull").SetAnimation(animation, false);
        StepFrames(1);
        EXPECT_EQ(indexCount(), indices) << animation;
    }
    // A graphic that starts with nothing shown has a mesh all the same, which its first pose fills.
    ASSERT_TRUE(AwaitSkeleton("Bare"));
    EXPECT_TRUE(Graphic("Bare").graphicMesh->GetIndices().empty());
    EXPECT_EQ(Graphic("Bare").graphicMesh->GetVertexCapacity(), 0) << "room for what it generated, and no more";
    // The mesh had room for no vertices at all, so showing the body now makes it grow from nothing
    // rather than reuse old room.
    Graphic("Bare").SetAnimation("a", false);
    StepFrames(1);
    EXPECT_EQ(Graphic("Bare").graphicMesh->GetIndices().size(), 6u);

    // The wing's three vertices go into the body's mesh of four, whose last position is zeroed.
    RGUIGraphicMesh& mesh = *Graphic("Gull").graphicMesh;
    // The loop above ended on "b", so the mesh shows the wing's 3 vertices in the room made for
    // the body's 4. Index 3 is the one left over.
    ASSERT_EQ(mesh.GetVertexCapacity(), 4);
    EXPECT_EQ(mesh.GetVertex(3).position, Vector4()) << "beyond the wing's vertices";
    ui.Screenshot("skeleton_wing");
    // The triangle is 40 wide at y = -10 and closes to a point at y = 10. At y = -5 it still
    // reaches 15 pixels to each side, so the point is well inside.
    EXPECT_THAT(ui.ColorAt(ui.PointOf("Gull") + Vector2(0, -5)), IsColor(kBlue)) << "the wing's triangle";
}

TEST_F(Skeletons, TheRecordsMaterialGoesBackAtTheRelease) {
    // The node is only defined here and is created after the count is taken, so that neither of
    // its materials is in `before`.
    ui.Define("gull", Gull("Gull", R"(, "material": "gull_ui.mat")"));
    ui.Show(R"({"children": []})");
    const int before = MaterialDatas::GetUsingMaterialCount();
    RGUINode* gull = ui.Instantiate("gull", ui.GetStage());
    ASSERT_TRUE(StepUntil([&] { return gull->GetCom<RGUISkeletonGraphic>()->IsValid(); }));
    // The graphic's own material and the page's.
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), before + 2);
    RGUIGameObjects::Destroy(gull->GetGameObject());
    // Gives the destruction two frames to take effect before the materials are counted again.
    StepFrames(2);
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), before + 1) << "the page's stays with the pooled asset";
}

/// Hand-laid records whose one atlas has no text, no material, or a text that does not read: each is logged in the
/// words of its own message, and the skeleton is built without it.
TEST_F(Skeletons, AnAtlasWithoutTextOrMaterialOrThatDoesNotReadIsLoggedAsItself) {
    // The graphic is shown only to have a real material id to borrow from its loaded atlas; the
    // records under test are laid further down.
    ui.Show(Format(R"({{"children": [{0}]}})", Gull("Gull")));
    ASSERT_TRUE(AwaitSkeleton("Gull"));
    SkeletonDataAssetPools& pools = SkeletonDataAssetPools::Instance();
    const int materialId =
        pools.TryGetSkeleton("uis/skeletons", "gull.skeleton")->GetAtlasAssets().at(0)->GetMaterialId();
    pools.ReleaseSkeleton("uis/skeletons", "gull.skeleton");
    // A single bone and no attachments: such a skeleton needs no region from an atlas, which is
    // why it can be built although its one atlas fails.
    const Bytes skeleton = host::skeletal::SkeletonData{.bones = {{"root"}}}.Serialize();
    // The atlas is named by any string of the pool.
    int nameId = 1;
    while (StringPool::GetString(nameId).empty()) ++nameId;
    // Lays a record in the order it is read: scale, default mix, number of mixes, number of
    // atlases; then for the atlas its material id, two name ids, and the length and bytes of its
    // text; last the length and bytes of the skeleton.
    const auto record = [&](int atlasMaterialId, std::string_view text) {
        pack::ByteWriter out;
        out.Float(0.01f).Float(0).Byte(0).Byte(1);
        out.UShort(atlasMaterialId).Int(nameId).Int(nameId).Int(std::ssize(text)).Raw(text);
        out.Int(std::ssize(skeleton)).Raw(skeleton);
        return out.Take();
    };
    // Each case breaks one thing: an empty text with a good material, material id 0 with a text,
    // and a good material with a size that is no number.
    for (const auto& [atlasMaterialId, text, message] :
         {std::tuple(materialId, "", "[RGUISkeletonAtlasAsset] Atlas file not set for atlas asset "),
          {0, "gull.png\n", "[RGUISkeletonAtlasAsset] Materials not set for atlas asset "},
          {materialId, "gull.png\nsize: x\n",
           "[RGUISkeletonAtlasAsset] Error reading atlas file for atlas asset \n"}}) {
        // A new capture for each case, so that the single line expected below cannot come from the
        // case before.
        LogCapture log;
        const Ref<RGUISkeletonDataAsset> asset =
            RGUISkeletonDataAssets::CreateSkeletonData(record(atlasMaterialId, text), 0, "uis/skeletons", "laid");
        ASSERT_TRUE(asset);
        EXPECT_NE(asset->GetSkeletonData(false), nullptr) << message;
        EXPECT_THAT(log.GetLines(), testing::ElementsAre(testing::StartsWith(message))) << message;
        // The first two messages end in a space and are the whole line, so they are compared in
        // full. The third goes on with details of the error, so only its beginning is fixed.
        if (std::string_view(message).ends_with(' ')) {
            EXPECT_THAT(log.GetLines(), testing::ElementsAre(message));
        }
        // The asset was created directly and not through the pools, so the test destroys it
        // itself.
        asset->Destroy();
    }
}

// Drives the animation state from a script and collects its notices in one list, so that their
// order is checked along with their content.
TEST_F(Skeletons, ScriptsPlayTheStateAndHearItsNotices) {
    ui.Show(Format(R"({{"children": [{0}]}})", Gull("Gull")));
    ASSERT_TRUE(AwaitSkeleton("Gull"));
    // The calls with the unknown name 'nothing' and the track 123456789 must change nothing:
    // neither may end "right" or add a notice. `gull` and `notes` are globals because later
    // scripts read them.
    EXPECT_EQ(ui.Run(R"(
        gull = Find('Gull'):GetComponent(typeof(Skeletal.UI.SkeletonGraphic))
        notes = {}
        local state = gull.AnimationState
        state.Start:AddListener(function(track, name) notes[#notes + 1] = 'start ' .. name end)
        state.Complete:AddListener(function(track, name) notes[#notes + 1] = 'complete ' .. name end)
        state.End:AddListener(function(track, name) notes[#notes + 1] = 'end ' .. name end)
        state.Event:AddListener(function(track, name, event, i, f, s)
            notes[#notes + 1] = event .. ' ' .. i
            -- A listener may change what plays.
            state:AddAnimation(0, 'up', false, 0)
        end)
        state:SetAnimation(0, 'right', false)
        state:SetAnimation(0, 'nothing', true)
        state:SetAnimation(123456789, 'right', true)
        gull.timeScale = 2
    )"),
              "");
    // With the graphic's time scale of 2 this is 2.4 seconds of animation. "beat" comes at 0.5,
    // where "up" starts to mix in; the mix ends at 1.0, and "up" completes at about 1.5, inside
    // the time stepped.
    StepSeconds(1.2);
    const std::string notes = ui.Eval("table.concat(notes, ', ')");
    // The starting entry ends as the script's replaces it; "up", queued by the event, mixes in from half-way, as the
    // mix table says, and "right" ends when the mix is done.
    EXPECT_EQ(notes, "start right, end right, beat 3, start up, end right, complete up");
    EXPECT_EQ(ui.Eval("gull.IsValid"), "true");
    // The call on track 123456789 must not have made the list of tracks grow.
    EXPECT_EQ(State("Gull").GetTrackCount(), 1);
    EXPECT_NE(ui.Run("gull:SetAnimation(nil, false)"), "");

    // The state goes with the graphic's release, and a script's reference to it is dead.
    EXPECT_EQ(ui.Run("state = gull.AnimationState"), "");
    // `state` was set as a global just above, so the script still holds it after the graphic is
    // gone; the `state` of the first script was local to that script.
    RGUIGameObjects::Destroy(ui.Find("Gull")->GetGameObject());
    StepFrames(2);
    EXPECT_NE(ui.Run("state:ClearTracks()"), "");
}

/// Records laid out byte by byte as the format describes them, apart from the packer, after three bytes of another
/// record: one of two mixes and an atlas, and one whose mix lists are left out.
/// A record cut off after its atlases gives back the shared materials that the atlases had already taken.
TEST_F(Skeletons, ARecordThatFailsToReadGivesBackItsAtlasMaterials) {
    ui.Show(R"({"children": []})");
    // A material that nothing holds, so that a reference left behind would keep it in use.
    const int before = MaterialDatas::GetUsingMaterialCount();
    // Searches for a material not in use: taking one raises the number of materials in use by one
    // only if nobody held it before. For one already in use the number stays the same, and a lost
    // reference would not show.
    int materialId = 1;
    for (; materialId < MaterialDatas::GetMaterialDataCount(); ++materialId) {
        const bool isFree =
            MaterialDatas::GetSharedMaterial(materialId) && MaterialDatas::GetUsingMaterialCount() == before + 1;
        // Comes before the break so that the material chosen is given back as well, which the
        // assertion after the loop relies on.
        MaterialDatas::ReleaseSharedMaterial(materialId);
        if (isFree) break;
    }
    ASSERT_LT(materialId, MaterialDatas::GetMaterialDataCount());
    ASSERT_EQ(MaterialDatas::GetUsingMaterialCount(), before);
    int nameId = 1;
    while (StringPool::GetString(nameId).empty()) ++nameId;
    pack::ByteWriter out;
    out.Float(0.01f).Float(0).Byte(0).Byte(2);
    // Both atlases name the same material, so it is taken twice and has to be given back twice:
    // with even one reference left it would still count as in use. The 9 is the length of
    // "gull.png" and its line break.
    for (int i = 0; i < 2; ++i) out.UShort(materialId).Int(nameId).Int(nameId).Int(9).Raw("gull.png\n");
    // Announces 100 bytes of skeleton and then ends, so reading fails only after both atlases have
    // been read.
    const Bytes cut = out.Int(100).Take();

    LogCapture log;
    EXPECT_EQ(RGUISkeletonDataAssets::CreateSkeletonData(cut, 0, "uis/skeletons", "cut"), nullptr);
    EXPECT_TRUE(log.Has("[RGUISkeletonDataAssets] CreateSkeletonData BigBug!!!，反序列化失败: uis/skeletons, cut"));
    EXPECT_EQ(MaterialDatas::GetUsingMaterialCount(), before) << "no reference of the material is left behind";
}

TEST(SkeletonRecord, ReadsHandLaidRecords) {
    // The ids in the record are positions in this list: 1 is "right", 2 "up", 3 "uis/pages" and 4
    // "gull".
    const Bytes strings = LayStrings({"", "right", "up", "uis/pages", "gull"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, static_cast<int>(strings.size()));
    // Reading a record only stores these bytes, so they need not form a skeleton; the test does
    // not ask for the skeleton data.
    const Bytes skeleton = {1, 2, 3, 4, 5};

    pack::ByteWriter out;
    // Filler in front of the record, matched by the offset of 3 given to CreateSkeletonData below.
    // A reader that started at 0 would take it for the scale.
    out.Raw(Bytes(3, 0xEE));
    out.Float(0.5f).Float(0.2f).Byte(2);
    // The mixes are laid list by list, not pair by pair: both "from" ids, both "to" ids, then both
    // durations. Read across, that is "right" to "up" in 0.25 and "up" to "right" in 0.75.
    out.Int(1).Int(2).Int(2).Int(1).Float(0.25f).Float(0.75f);
    // 40000 is more than a signed 16-bit number holds; read as signed it would come out as -25536.
    out.Byte(1).UShort(40000).Int(3).Int(4).Int(9).Raw("gull.png\n");
    out.Int(static_cast<int>(skeleton.size())).Raw(skeleton);
    const Ref<RGUISkeletonDataAsset> asset =
        RGUISkeletonDataAssets::CreateSkeletonData(out.View(), 3, "uis/skeletons", "gull");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->scale, 0.5f);
    EXPECT_EQ(asset->defaultMix, 0.2f);
    EXPECT_THAT(asset->fromAnimation, testing::ElementsAre("right", "up"));
    EXPECT_THAT(asset->toAnimation, testing::ElementsAre("up", "right"));
    EXPECT_THAT(asset->duration, testing::ElementsAre(0.25f, 0.75f));
    ASSERT_EQ(asset->GetAtlasAssets().size(), 1u);
    const RGUISkeletonAtlasAsset& atlas = *asset->GetAtlasAssets()[0];
    EXPECT_EQ(atlas.GetMaterialId(), 40000) << "the material id is unsigned";
    EXPECT_EQ(atlas.GetAtlasBundleName(), "uis/pages");
    EXPECT_EQ(atlas.GetAtlasAssetName(), "gull");
    EXPECT_THAT(asset->skeletonNativeDatas.AsSpan(), testing::ElementsAreArray(skeleton));
    asset->Destroy();

    const Bytes bare = pack::ByteWriter().Float(1).Float(0).Byte(0).Byte(0).Int(0).Take();
    const Ref<RGUISkeletonDataAsset> plain =
        RGUISkeletonDataAssets::CreateSkeletonData(bare, 0, "uis/skeletons", "bare");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->fromAnimation.empty());
    EXPECT_TRUE(plain->GetAtlasAssets().empty());
    EXPECT_EQ(plain->skeletonNativeDatas.size(), 0);
    plain->Destroy();
}

/// The graphic's and the ghost's component records as another tool would lay them out, field by field. Negative ids
/// name no string, so that each id shows which field it was read into.
TEST(SkeletonRecord, GraphicAndGhostRecordsLaidByHandReadFieldByField) {
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    // The record names colour 1, so the pool needs a second entry for it.
    file->colorPool = {Color(), Color(1, 0, 0, 1)};
    pack::ByteWriter graphics, record;
    // The colour id is unsigned and the material id signed, two bytes each; the four name ids
    // follow at four bytes each.
    record.UShort(1).Short(7).Int(-2).Int(-3).Int(-4).Int(-5);
    // From `isSync` to `maskStencilable`; a flag is set only by 1.
    constexpr uint8_t kFlags[] = {1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 2, 1};
    for (const uint8_t flag : kFlags) record.Byte(flag);
    graphics.Blob(record.Float(0.5f).Float(2).Take());
    const Bytes section = graphics.Take();
    // The record has 4 bytes of ids for colour and material, 16 of names, 15 flags and 8 for two
    // floats, 43 in all, behind a length of 4 bytes.
    ASSERT_EQ(section.size(), 4u + 43u);
    RGUISkeletonGraphicComDataPool graphicPool;
    MemStream graphicStream(section);
    graphicPool.ReadBuffer(*file, 1, graphicStream, 0, static_cast<int>(section.size()));
    const RGUISkeletonGraphic::Item& graphic = graphicPool.GetItem(0);
    EXPECT_EQ(std::tuple(graphic.colorId, graphic.materialId, graphic.bundleNameStrId, graphic.assetNameStrId,
                         graphic.initialSkinNameStrId, graphic.startingAnimationStrId),
              std::tuple(1, 7, -2, -3, -4, -5));
    // Listed in the order of kFlags, so a swapped pair of fields shows up. The fourteenth flag,
    // `maskable`, was laid as 2 and has to read as false.
    EXPECT_THAT((std::vector{graphic.isSync, graphic.useClipping, graphic.pmaVertexColors, graphic.tintBlack,
                             graphic.calculateTangents, graphic.addNormals, graphic.initialFlipX, graphic.initialFlipY,
                             graphic.startingLoop, graphic.freeze, graphic.unscaledTime, graphic.isStaticSkeleton,
                             graphic.raycastTarget, graphic.maskable, graphic.maskStencilable}),
                testing::ElementsAre(true, false, false, true, true, false, true, false, false, false, true, true, true,
                                     false, true));
    EXPECT_EQ(std::pair(graphic.zSpacing, graphic.timeScale), std::pair(0.5f, 2.0f));

    pack::ByteWriter ghosts;
    // The ghost's record is one float, wrapped with its length in the same way as the graphic's.
    ghosts.Blob(record.Float(4).Take());
    const Bytes ghostSection = ghosts.Take();
    RGUISkeletonGhostRendererComDataPool ghostPool;
    MemStream ghostStream(ghostSection);
    ghostPool.ReadBuffer(*file, 1, ghostStream, 0, static_cast<int>(ghostSection.size()));
    EXPECT_EQ(ghostPool.GetItem(0).fadeSpeed, 4);
}

TEST(SkeletonRecord, MixesWithoutAFromOrToNameAreLeftOutOfTheTable) {
    const Bytes strings = LayStrings({"", "right", "up"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, static_cast<int>(strings.size()));
    // An animation of no name, so that a mix that names none would be found.
    const Bytes skeleton =
        host::skeletal::SkeletonData{.bones = {{"root"}}, .animations = {{""}, {"right"}, {"up"}}}.Serialize();
    pack::ByteWriter out;
    out.Float(1).Float(0.1f).Byte(3);
    // Read across the three lists: "right" to "up" in 0.5, no name to "up" in 0.3, and "up" to no
    // name in 0.2. Id 0 is the empty string.
    out.Int(1).Int(0).Int(2).Int(2).Int(2).Int(0).Float(0.5f).Float(0.3f).Float(0.2f);
    out.Byte(0).Int(static_cast<int>(skeleton.size())).Raw(skeleton);
    const Ref<RGUISkeletonDataAsset> asset =
        RGUISkeletonDataAssets::CreateSkeletonData(out.View(), 0, "uis/skeletons", "mixes");
    ASSERT_TRUE(asset);
    const std::shared_ptr<const host::skeletal::AnimationStateData> mixes = asset->GetAnimationStateData();
    ASSERT_NE(mixes, nullptr);
    const host::skeletal::SkeletonData& data = mixes->GetSkeletonData();
    const auto* unnamed = data.FindAnimation("");
    const auto* right = data.FindAnimation("right");
    const auto* up = data.FindAnimation("up");
    // Makes sure that the unnamed animation is really there; without it the checks on the default
    // would prove nothing about the entries left out.
    ASSERT_TRUE(unnamed && right && up);
    EXPECT_FLOAT_EQ(mixes->GetMix(right, up), 0.5f);
    // 0.1 and not the 0.3 laid in the record, which shows that the entry was dropped.
    EXPECT_FLOAT_EQ(mixes->GetMix(unnamed, up), 0.1f) << "the default";
    EXPECT_FLOAT_EQ(mixes->GetMix(up, unnamed), 0.1f);
    // This pair has no entry at all and shows what the default looks like for comparison.
    EXPECT_FLOAT_EQ(mixes->GetMix(up, right), 0.1f);
    asset->Destroy();
}

TEST_F(Skeletons, BadRecordsAreLoggedAndABrokenSkeletonIsTriedAgain) {
    // Writes the atlas count as given but lays no atlas. With a count of 0 the record is whole;
    // with 5 the reader looks for atlases where only the skeleton's length of 0 follows, and
    // fails.
    const auto record = [](int atlasCount, ByteSpan skeleton) {
        pack::ByteWriter out;
        out.Float(0.01f).Float(0).Byte(0).Byte(atlasCount);
        out.Blob(skeleton);
        return out.Take();
    };
    ui.Generate([&](pack::Package& package) {
        const Bytes regionless = record(0, host::skeletal::SkeletonData{.bones = {{"root"}}}.Serialize());
        package.AddNativeAsset("uis/bad_skeletons", "regionless", pack::NativeType::SkeletonData, regionless);
        package.AddNativeAsset("uis/bad_skeletons", "empty", pack::NativeType::SkeletonData, record(0, {}));
        package.AddNativeAsset("uis/bad_skeletons", "broken", pack::NativeType::SkeletonData,
                               record(0, AsBytes("not a skeleton")));
        package.AddNativeAsset("uis/bad_skeletons", "cut", pack::NativeType::SkeletonData, record(5, {}));
    });
    ui.Show(R"({"children": []})");
    LogCapture log;
    SkeletonDataAssetPools& pools = SkeletonDataAssetPools::Instance();
    // Waits for either the asset or the log line of a failed read, so that a record that cannot be
    // read ends the wait too. That line has a comma before the name, while the messages about
    // skeleton data have " # ", so those do not end it. The result is null on failure.
    const auto load = [&](std::string_view name) {
        pools.TryLoadSkeleton("uis/bad_skeletons", name, LoadPriority::Sync, true);
        RGUISkeletonDataAsset* asset = nullptr;
        StepUntil([&] {
            return (asset = pools.TryGetSkeleton("uis/bad_skeletons", name)) != nullptr ||
                   log.Has(Format("uis/bad_skeletons, {0}", name));
        });
        return asset;
    };

    RGUISkeletonDataAsset* regionless = load("regionless");
    ASSERT_NE(regionless, nullptr);
    EXPECT_NE(regionless->GetSkeletonData(false), nullptr) << "without atlases it is built region-less";
    EXPECT_NE(regionless->GetAnimationStateData(), nullptr);

    RGUISkeletonDataAsset* empty = load("empty");
    ASSERT_NE(empty, nullptr);
    // An empty skeleton does not stop the record from being read: the asset exists, and the fault
    // shows only when its skeleton data is asked for.
    EXPECT_EQ(empty->GetSkeletonData(false), nullptr);
    EXPECT_TRUE(log.Has("Skeleton JSON file not set for SkeletonData asset: uis/bad_skeletons # empty"));

    RGUISkeletonDataAsset* broken = load("broken");
    ASSERT_NE(broken, nullptr);
    // Asked twice on purpose: each call has to parse again and log again, so the count of 2 below
    // shows that a failure is not remembered.
    EXPECT_EQ(broken->GetSkeletonData(false), nullptr);
    EXPECT_EQ(broken->GetSkeletonData(false), nullptr);
    EXPECT_EQ(log.Count("Error reading skeleton JSON file for SkeletonData asset: uis/bad_skeletons # broken"), 2)
        << "a failed parse is tried again";

    EXPECT_EQ(load("cut"), nullptr);
    EXPECT_TRUE(log.Has("[RGUISkeletonDataAssets] CreateSkeletonData BigBug!!!，反序列化失败: uis/bad_skeletons, cut"));
}

}  // namespace
}  // namespace skiff
