/*
 * Draws images, circle images and raw images in a test UI and checks what comes out: pixels on
 * screen, the vertices in their meshes, and the reference counts of the atlases they load from.
 * The fixture first writes small pictures with one to two flat colours each, so a probed colour
 * tells which part of a sprite is under a point. A typical test shows a JSON tree, waits for the
 * sprite, changes something from Lua or C++, steps frames so that the change is built, and then
 * probes. Held server requests freeze a load halfway, which lets tests disable, destroy or rename
 * things while it waits. Changes to the engine state or to the mesh pool go through KeptValues,
 * because those values are shared by the whole process.
 */
#include <gmock/gmock.h>

#include "assets/sprites/sprite_pools.h"
#include "assets/ui_lods.h"
#include "core/game_engine_state.h"
#include "object/com_kinds.h"
#include "render/objects/texture_object.h"
#include "support/game/ui.h"
#include "support/kept_values.h"
#include "support/temp_folder.h"
#include "ui/canvas/graphic_mesh_pool.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/images/circle_image.h"
#include "ui/widgets/images/image_attach.h"
#include "ui/widgets/images/raw_image.h"

namespace skiff::test {
namespace {

using Fault = serve::Fault;

// The order of the members' use matters: the pictures go into the fixture's own Ui before any test
// body calls Show, so a test only has to write the extra pictures it needs itself.
class Images : public ::testing::Test {
protected:
    Images() {
        // Red, in a blue frame of 4.
        WritePicture("assets/uis/a_atlas/frame.png", 16, [](int x, int y) {
            // The smallest of the four distances to an edge decides the colour. At x = 3 the
            // distance is 3, so the pixel is blue; at x = 4 and at x = 11 it is 4, so it is red as
            // long as y is also inside. The red middle is thus 8 by 8.
            return std::min({x, y, 15 - x, 15 - y}) < 4 ? kBlue : kRed;
        });
        // The border is read from a JSON file named after the picture with .json added. A picture
        // without such a file, like white.png, has no border, and the sliced tests depend on that
        // difference.
        ui.Write("assets/uis/a_atlas/frame.png.json", R"({"border": [4, 4, 4, 4]})");
        WritePicture("assets/uis/a_atlas/halves.png", 16, [](int x, int) { return x < 8 ? kRed : kGreen; });
        // A plain white sprite lets a drawn part stand out from the black background whatever
        // share of it is shown, which is what Octants needs.
        WritePicture("assets/uis/a_atlas/white.png", 16, [](int, int) { return kWhite; });
        WritePicture("assets/uis/b_atlas/green.png", 32, [](int, int) { return kGreen; });
    }

    void WritePicture(std::string_view path, int size, const std::function<Color32(int, int)>& paint) {
        host::Image image(size, size);
        // One index walks all pixels row by row: i % size is the column and i / size the row. With
        // a size of 16, i = 35 is column 3 of row 2.
        for (int i = 0; i < size * size; ++i) image.SetPixel(i % size, i / size, paint(i % size, i / size));
        ui.Write(path, AsText(host::EncodePng(image)));
    }
    /// The nodes go in a grid of 48 by 48 cells.
    void ShowCells(const std::vector<std::string>& cells) {
        std::string children;
        // Each entry holds only the inside of a node's JSON object, so the braces and the name are
        // added here. The name is the entry's index, which is how tests address a cell later. The
        // increment sits behind a comma operator, so it runs after the whole text for this cell
        // has been appended with the old index.
        for (int index = 0; const std::string& cell : cells)
            children += (index ? ", " : "") + (R"({"name": ")" + std::to_string(index) + "\", ") + cell + "}", ++index;
        ui.Show(R"({"RectTransform": {"stretch": true}, "GridLayoutGroup": {"cellSize": [48, 48], "spacing": [4, 4]},
                    "children": [)" +
                children + "]}");
    }
    // Works on nodes whose JSON gives only an Image with a sprite too, since those also have an
    // attach that does the loading. The assertion sits in a helper, so a failure leaves this
    // function and marks the test as failed, but the calling test runs on.
    void AwaitSprite(std::string_view path) {
        const auto* attach = ui.Get<RGUIImageAttach>(path);
        ASSERT_TRUE(
            ui.Await([&] { return attach->GetLoadState() == RGUIImageAttach::LoadState::LoadedAndNeedRelease; }));
        // The load state tells only that the sprite has arrived. The mesh and the pixels follow in
        // a frame, so they must not be read before some have been stepped.
        StepFrames(2);
    }
    /// The eight sectors of a node, clockwise from the top: '#' where it is drawn.
    std::string Octants(std::string_view path) const {
        std::string octants;
        // Each sample is taken in the middle of its sector, 22.5 degrees from either side, so a
        // fill edge on a multiple of 45 degrees never runs through it. For octant 0 the point is
        // about (0.61, 0.78), right of the middle and near the top.
        for (int octant = 0; octant < 8; ++octant) {
            const float angle = (22.5f + 45 * static_cast<float>(octant)) * kDeg2Rad;
            const Color32 color = ui.ColorAt(path, {0.5f + 0.3f * std::sin(angle), 0.5f + 0.3f * std::cos(angle)});
            // The threshold leaves room for blending and rounding, but a sprite has to be bright
            // to count as drawn, so use this with light pictures on the black background.
            octants += ColorDistance(color, kBlack) > 100 ? '#' : '.';
        }
        return octants;
    }
    // Counts the holders of one bundle's atlas across the pools, not those of a single sprite in
    // it. Tests use it to see that an attach takes exactly one reference and gives it back.
    static int References(std::string_view bundle) {
        return RGUISpriteAtlasPools::Instance().pools.GetRefCount(bundle, RGUISpriteAtlasPools::imageAtlasName);
    }

    Ui ui;
};

TEST_F(Images, SimpleSlicedTiledAndCircleImagesDrawTheirSprites) {
    // This goes under builtin rather than assets because the ResourceAssetAttach cells load it by
    // the bare name photo. It must be written before ShowCells makes those nodes.
    WritePicture("builtin/photo.png", 16, [](int x, int) { return x < 8 ? kRed : kGreen; });
    ShowCells({R"("Image": {"sprite": "uis/a_atlas/frame.png"})",
               R"("Image": {"sprite": "uis/a_atlas/frame.png", "type": "Sliced"})",
               R"("Image": {"sprite": "uis/a_atlas/halves.png", "type": "Tiled"})",
               R"("Image": {"sprite": "uis/a_atlas/frame.png", "type": "Tiled"})",
               R"("CircleImage": {"sprite": "uis/a_atlas/halves.png"})",
               R"("CircleRawImage": {"fillPercent": 50}, "ResourceAssetAttach": {"type": "Texture", "name": "photo"})",
               R"("RawImage": {}, "ResourceAssetAttach": {"type": "Texture", "name": "photo"})",
               R"("Image": {}, "ResourceAssetAttach": {"name": "photo"})", R"("RawImage": {})",
               R"("Image": {}, "ImageAttach": {})", R"("Image": {"color": "#00ff0000"}, "ImageAttach": {})"});
    // Waiting for one cell stands for the others with a named sprite, since they all draw from the
    // same atlas.
    AwaitSprite("0");
    // The last cell starts green with an alpha of 0 and has an attach without a sprite name. Being
    // not white, it is not hidden by that attach, so raising the alpha is enough to make it show.
    ASSERT_EQ(ui.Run("Find('10', 'Image').color = Color.New(0, 1, 0, 1)"), "");
    StepFrames();
    ui.Screenshot("image_types");

    // Points are in pixels of a 48 pixel cell, from its bottom left. They are chosen where the
    // types differ: a simple image stretches the 4 pixel frame threefold to 12, so x = 8 is blue,
    // while a sliced one keeps it at 4, so the same point is red. Tiles of 16 put x = 20 at pixel
    // 4 of the second tile, which is red, and x = 28 at pixel 12, which is green. The disc leaves
    // (3, 3) black because that is about 30 from the middle and the radius is 24.
    const std::tuple<const char*, Vector2, Color32> probes[] = {
        {"0", {8, 24}, kBlue},   {"0", {24, 24}, kRed},   {"1", {8, 24}, kRed},    {"1", {2, 24}, kBlue},
        {"1", {46, 46}, kBlue},  {"2", {20, 24}, kRed},   {"2", {28, 24}, kGreen}, {"2", {36, 24}, kRed},
        {"3", {22, 22}, kRed},   {"3", {22, 46}, kBlue},  {"4", {10, 24}, kRed},   {"4", {38, 24}, kGreen},
        {"4", {3, 3}, kBlack},   {"5", {14, 14}, kRed},   {"5", {14, 34}, kBlack}, {"6", {3, 3}, kRed},
        {"6", {44, 44}, kGreen}, {"7", {44, 44}, kGreen}, {"8", {24, 24}, kBlack}, {"9", {24, 24}, kBlack},
        {"10", {24, 24}, kGreen}};
    // ColorAt takes shares of the rect, so the pixel point is divided by the cell size.
    for (const auto& [path, point, color] : probes)
        EXPECT_THAT(ui.ColorAt(path, point / 48), IsColor(color)) << path << " at " << ToText(point);
}

TEST_F(Images, EachFillShowsItsShare) {
    // Each first string is spliced in right after the fillMethod key, so it begins with the
    // method's value and may go on with more members. The second is what Octants must return. For
    // example, Radial360 with 0.25 fills 2 of 8 sectors clockwise from the bottom, sectors 4 and
    // 5, and with origin 2 it starts at the top. The last two cases show the limits: a tiny amount
    // draws nothing, and 7 draws no more than a full image.
    const std::pair<const char*, const char*> cases[] = {
        {R"("Horizontal", "fillAmount": 0.5)", "....####"},
        {R"("Horizontal", "fillAmount": 0.5, "fillOrigin": 1)", "####...."},
        {R"("Vertical", "fillAmount": 0.5, "fillOrigin": 2)", "..####.."},
        {R"("Vertical", "fillAmount": 0.5, "fillOrigin": 1)", "##....##"},
        {R"("Radial90", "fillAmount": 0.5)", "#....###"},
        {R"("Radial90", "fillAmount": 0.5, "fillClockwise": false)", ".####..."},
        {R"("Radial90", "fillAmount": 0.5, "fillOrigin": 1)", "###....#"},
        {R"("Radial180", "fillAmount": 0.5)", "....####"},
        {R"("Radial180", "fillAmount": 0.5, "fillOrigin": 1)", "##....##"},
        {R"("Radial360", "fillAmount": 0.25)", "....##.."},
        {R"("Radial360", "fillAmount": 0.375, "fillOrigin": 2)", "###....."},
        {R"("Radial360", "fillAmount": 0.625, "fillOrigin": 2, "fillClockwise": false)", "...#####"},
        {R"("Radial360", "fillAmount": 0.0005)", "........"},
        {R"("Radial360", "fillAmount": 7)", "########"},
    };
    std::vector<std::string> cells;
    for (const auto& [fill, octants] : cases)
        cells.push_back(R"("Image": {"sprite": "uis/a_atlas/white.png", "type": "Filled", "fillMethod": )" +
                        std::string(fill) + "}");
    ShowCells(cells);
    AwaitSprite("0");
    ui.Screenshot("image_fills");
    for (int index = 0; const auto& [fill, octants] : cases)
        EXPECT_EQ(Octants(std::to_string(index++)), octants) << fill;

    // Between the diagonals, a radial edge runs at the angle that the amount says: 30 degrees, then 60, past the top.
    ASSERT_EQ(ui.Run("clock = Find('10', 'Image'); clock.fillAmount = 1 / 12"), "");
    StepFrames();
    // Cell 10 fills clockwise from the top. This point lies 0.18 right of and 0.4 above the
    // middle, at about 24 degrees, inside the 30 that are filled; the next one, at 0.28 and 0.4,
    // is at 35 degrees and outside. The sectors of Octants are too coarse to see this.
    EXPECT_THAT(ui.ColorAt("10", {0.68f, 0.9f}), IsColor(kWhite));
    EXPECT_THAT(ui.ColorAt("10", {0.78f, 0.9f}), IsColor(kBlack));
    ASSERT_EQ(ui.Run("clock.fillAmount = 1 / 6"), "");
    StepFrames();
    // The same check past the corner, where the edge meets the right side of the rect instead of
    // its top: about 55 degrees is within the 60 filled and about 66 is not. The variable clock is
    // a Lua global, which is why it can still be used from an earlier Run.
    EXPECT_THAT(ui.ColorAt("10", {0.9f, 0.78f}), IsColor(kWhite));
    EXPECT_THAT(ui.ColorAt("10", {0.9f, 0.68f}), IsColor(kBlack));

    // The bottom half is what a vertical fill shows for origin 0 and, as the third case has it,
    // for origin 2 as well, so the origin itself is tested on cell 1 below.
    ASSERT_EQ(ui.Run("clock.fillMethod = RGUIImage.FillMethod.Vertical; clock.fillAmount = 0.5"), "");
    StepFrames();
    EXPECT_EQ(Octants("10"), "..####..");

    // The same method again keeps the origin; another one starts from origin 0.
    ASSERT_EQ(ui.Run("far = Find('1', 'Image'); far.fillMethod = RGUIImage.FillMethod.Horizontal"), "");
    StepFrames();
    EXPECT_EQ(Octants("1"), "####....");
    // Both assignments run in one script with no frame between them. The origin must therefore be
    // reset as the method is assigned, not when the mesh is next built.
    ASSERT_EQ(
        ui.Run("far.fillMethod = RGUIImage.FillMethod.Vertical; far.fillMethod = RGUIImage.FillMethod.Horizontal"), "");
    StepFrames();
    EXPECT_EQ(Octants("1"), "....####");
}

// A fill from the far edge measures its share back from that edge, which stays where it is.
TEST_F(Images, AFillFromTheFarEdgeMeasuresItsShareFromThatEdge) {
    // Format takes single braces as placeholders, so the braces of the JSON itself are doubled.
    const auto filled = [](std::string_view name, std::string_view method) {
        return Format(R"({{"name": "{0}", "RectTransform": {{"sizeDelta": [100, 100]}},
                          "Image": {{"sprite": "uis/a_atlas/white.png", "type": "Filled", "fillMethod": "{1}",
                                    "fillAmount": 0.7, "fillOrigin": 1}}}})",
                      name, method);
    };
    ui.Show(R"({"children": [)" + filled("x", "Horizontal") + ", " + filled("y", "Vertical") + "]}");
    AwaitSprite("x");
    // Axis 0 tests the horizontal image and axis 1 the vertical one, and the same number picks the
    // matching coordinate of a vertex.
    for (const int axis : {0, 1}) {
        RGUIGraphicMesh& mesh = *ui.Get<RGUIImage>(axis == 0 ? "x" : "y")->graphicMesh;
        // A size of 100 around a middle pivot reaches from -50 to 50. Filling 0.7 from the far
        // edge starts at 50 - 70 = -20 and ends at 50. The comparison is exact, so the order of
        // the float operations counts: working out the far edge from the near one could miss 50 by
        // a rounding error.
        EXPECT_EQ(mesh.GetVertex(0).position[axis], 50 - 100 * 0.7f) << axis;
        EXPECT_EQ(mesh.GetVertex(2).position[axis], 50) << axis;
    }
}

// Tiles are laid out from the rect's corner and then moved to where the rect is; the last one in a row is cut off at
// the share of it that fits, in position and in uv.
TEST_F(Images, TiledCellsAreLaidOutFromTheRectsCornerAndTheLastIsCutOff) {
    // The size and pivot are deliberately not round: the rect's corner is at about (-2.03,
    // -10.15), so adding it at a different step of the layout would change the last bits and fail
    // the exact comparisons below.
    ui.Show(R"({"RectTransform": {"sizeDelta": [20.3, 20.3], "pivot": [0.1, 0.5]},
                "Image": {"sprite": "uis/a_atlas/frame.png", "type": "Tiled"}})");
    AwaitSprite("");
    RGUIImage& image = *ui.Get<RGUIImage>();
    RGUIGraphicMesh& mesh = *image.graphicMesh;
    const Rect rect = ui.Find()->rectTransform->GetRect();
    const Vector4 inner = image.GetSprite()->GetInnerUV();
    // A border of 4 around tiles of 8: two columns, the second of them cut off.
    const float xMin = 4, xMax = rect.width - 4, tile = 16 - 4 - 4;
    // Two tiles and two borders each way make 4 by 4 cells, each with 4 vertices of its own, so 64
    // in all. The height equals the width, so the rows count the same as the columns.
    ASSERT_EQ(mesh.vertexCount, (2 + 2) * (2 + 2) * 4);
    for (int column = 0; column < 2; ++column) {
        const float x1 = xMin + static_cast<float>(column) * tile;
        float x2 = xMin + static_cast<float>(column + 1) * tile, u = inner.z;
        // The inside runs from 4 to 16.3. The first tile takes 4 to 12 and is whole; the second
        // would end at 20, so it stops at 16.3. Only 4.3 of its 8 fit, and u moves the same share,
        // about 0.54, from the inner left towards the inner right.
        if (x2 > xMax) {
            u = inner.x + (inner.z - inner.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
        // Vertices 0 and 2 of a quad are opposite corners, the low one first. Indexing by column
        // alone works because the middle tiles are written before the border cells, with the
        // bottom row first.
        const RGUIVertex &low = mesh.GetVertex(column * 4), &high = mesh.GetVertex(column * 4 + 2);
        EXPECT_EQ(low.position.x, x1 + rect.x) << column;
        EXPECT_EQ(low.position.y, 4 + rect.y) << column;
        EXPECT_EQ(high.position.x, x2 + rect.x) << column;
        EXPECT_EQ(high.position.y, 4 + tile + rect.y) << column;
        EXPECT_EQ(high.uv.x, u) << column;
    }
}

TEST_F(Images, TilesAreCappedWhateverTheShapeOfTheRect) {
    ui.Show(R"({"Image": {"sprite": "uis/a_atlas/frame.png", "type": "Tiled"}})");
    AwaitSprite("");
    // Each size overflows in another way: many tiles both ways, a single very long row, a single
    // very long column, and a width whose tile count fits no integer on a rect with no height left
    // between its borders of 4.
    for (const Vector2 size : {Vector2(1e5f, 1e5f), Vector2(1e7f, 10), Vector2(10, 1e7f), Vector2(1e30f, 8)}) {
        // Cleared for every size, so that the counts below belong to this one alone and an extra
        // message of another kind is noticed.
        ui.log.Clear();
        ui.Find()->rectTransform->SetSizeDelta(size);
        StepFrames();
        const RGUIGraphicMesh& mesh = *ui.Get<RGUIImage>()->graphicMesh;
        EXPECT_EQ(ui.log.GetLines().size(), 1u);
        EXPECT_EQ(ui.log.Count("Too many sprite tiles"), 1);
        EXPECT_LE(mesh.vertexCount, RGUIImage::kMaxTiledVertices);
        // Capacity may be more than the vertices in use, but it has to stay bounded too: a buffer
        // sized from the uncapped tile count would be huge even if few vertices were written.
        EXPECT_LT(mesh.vertexCapacity, 2 * RGUIImage::kMaxTiledVertices);
        // Capping must not leave part of the rect bare: fewer tiles are drawn, yet together they
        // still span the full width.
        EXPECT_TRUE(Approximately(mesh.bounds.GetSize().x, size.x));
    }
}

// A texture that repeats does the tiling itself in one quad, yet the image holds room for the tiles all the same.
TEST_F(Images, ATiledSpriteWhoseTextureRepeatsDrawsOneQuadInRoomForItsTiles) {
    ui.Show(
        R"({"RectTransform": {"sizeDelta": [48, 32]}, "Image": {"sprite": "uis/a_atlas/white.png", "type": "Tiled"}})");
    AwaitSprite("");
    RGUIImage* image = ui.Get<RGUIImage>();
    // The wrap mode is changed only once the sprite is there, after the image has already built a
    // mesh for the texture as it was.
    image->GetSprite()->texture->SetWrapMode(host::TextureWrapMode::Repeat);
    // The new height makes the image build its mesh again under the new wrap mode. It also moves
    // the tile count down from 2, which 32 fills exactly, to 3, of which the last is cut off at 1
    // of 16.
    ui.Find()->rectTransform->SetSizeDelta({48, 33});
    StepFrames();
    EXPECT_EQ(image->graphicMesh->vertexCount, 4);
    EXPECT_GE(image->graphicMesh->vertexCapacity, (3 + 2) * (3 + 2) * 4);  // 3 by 3 tiles of 16, and the borders
}

// A sliced image leaves out the cells of a side without border, draws a borderless sprite as one quad, and shrinks
// borders that do not fit in proportion, so that its cells meet and never overlap.
TEST_F(Images, ASlicedImageDrawsOnlyTheCellsItsBordersMake) {
    // One of the four borders is 0, so the row or column on that side falls away and 3 by 2 cells
    // are left.
    WritePicture("assets/uis/a_atlas/edge.png", 16, [](int, int) { return kRed; });
    ui.Write("assets/uis/a_atlas/edge.png.json", R"({"border": [0, 4, 4, 4]})");
    struct Case {
        const char* sprite;
        Vector2 size;
        int vertices;
    };
    // The last case has less width than its borders need: 4 and 4 shrink to 3 and 3 in a width of
    // 6, so the middle column has no width but its cells are still written, which keeps the count
    // at 9. The height of 12 has room for both borders and 4 between them.
    const Case cases[] = {
        {"frame", {48, 48}, 9 * 4}, {"edge", {48, 48}, 6 * 4}, {"white", {48, 48}, 4}, {"frame", {6, 12}, 9 * 4}};
    std::string children;
    for (int index = 0; const Case& c : cases) {
        // With the pivot in the corner the cells start at exactly 0, and the walk over the cells
        // below recognises a new column by that.
        children += Format(R"({0}{{"name": "{1}", "RectTransform": {{"sizeDelta": [{2}, {3}], "pivot": [0, 0]}},
                               "Image": {{"sprite": "uis/a_atlas/{4}.png", "type": "Sliced"}}}})",
                           index ? ", " : "", index, c.size.x, c.size.y, c.sprite);
        ++index;
    }
    ui.Show(R"({"children": [)" + children + "]}");
    AwaitSprite("0");
    for (int index = 0; const Case& c : cases) {
        RGUIGraphicMesh& mesh = *ui.Get<RGUIImage>(std::to_string(index++))->graphicMesh;
        ASSERT_EQ(mesh.vertexCount, c.vertices) << c.sprite;
        EXPECT_EQ(mesh.bounds.GetSize(), Vector3(c.size.x, c.size.y, 0)) << c.sprite;
        // Each cell starts where the one before it on its row or column ends.
        for (int cell = 0; cell + 1 < c.vertices / 4; ++cell) {
            // Cells are written column by column from the bottom up. The next one either begins at
            // this one's top, or starts a new column at height 0 and at this one's right edge. The
            // equality is exact, since even a tiny gap between neighbours could show as a seam.
            // The loop stops one cell early because the last has no successor, so a single quad is
            // not checked here at all.
            const Vector4 min = mesh.GetVertex(cell * 4).position, max = mesh.GetVertex(cell * 4 + 2).position;
            const Vector4 next = mesh.GetVertex(cell * 4 + 4).position;
            EXPECT_TRUE(next.y == max.y || (next.y == 0 && next.x == max.x)) << c.sprite << " cell " << cell;
            EXPECT_LE(min.x, max.x);
            EXPECT_LE(min.y, max.y);
        }
    }
}

// A rect turned inside out holds no tiles across, rather than fewer than none; so does a sprite that is all border on
// a rect that its borders fill, whose tile and inner size are both 0.
TEST_F(Images, ATiledImageWithNoRoomForTilesHoldsRoomOnlyForItsBorderCells) {
    // Borders of 8 on a 16 pixel picture leave an inner part of 0 by 0, so a tile count worked out
    // from it would divide by 0.
    WritePicture("assets/uis/a_atlas/corners.png", 16, [](int, int) { return kRed; });
    ui.Write("assets/uis/a_atlas/corners.png.json", R"({"border": [8, 8, 8, 8]})");
    ui.Show(R"({"children": [
        {"name": "Inverted", "RectTransform": {"sizeDelta": [-100, 32]},
         "Image": {"sprite": "uis/a_atlas/white.png", "type": "Tiled"}},
        {"name": "Corners", "RectTransform": {"sizeDelta": [16, 16]},
         "Image": {"sprite": "uis/a_atlas/corners.png", "type": "Tiled"}}]})");
    AwaitSprite("Inverted");
    AwaitSprite("Corners");
    // A negative width has to count as 0 tiles. Taken as it is, -100 / 16 would give a negative
    // count, and multiplied by the rows a negative capacity.
    EXPECT_GE(ui.Get<RGUIImage>("Inverted")->graphicMesh->vertexCapacity, (0 + 2) * (2 + 2) * 4);  // 2 tiles of 16 down
    const RGUIGraphicMesh& corners = *ui.Get<RGUIImage>("Corners")->graphicMesh;
    // Only the four corners have any area when the borders fill the rect exactly; cells for sides
    // and middle are not written.
    EXPECT_EQ(corners.vertexCount, 4 * 4);
    EXPECT_GE(corners.vertexCapacity, (0 + 2) * (0 + 2) * 4);
    EXPECT_EQ(corners.bounds.GetSize(), Vector3(16, 16, 0));
    // A tile size of 0 must not be taken for an endless number of tiles, which would be reported
    // as too many.
    EXPECT_EQ(ui.log.Count("Too many sprite tiles"), 0);
}

// Before its sprite comes, an image draws a plain rectangle but already holds room for what its type writes.
TEST_F(Images, WithoutASpriteAnImageDrawsOneQuadInAMeshSizedForItsType) {
    // The capacities are the most vertices each type may need: 9 cells of 4 for sliced, 4 quads
    // for filled. For tiled, a tile of 100 would fit 2.5 times across and 1.5 times down, rounded
    // up to 3 and 2, plus two border cells each way.
    const std::pair<std::string_view, int> cases[] = {
        {"Simple", 4}, {"Sliced", 36}, {"Filled", 16}, {"Tiled", (3 + 2) * (2 + 2) * 4},  // 250 by 150: 3 by 2 tiles
    };
    std::string children;
    for (const auto& [type, capacity] : cases) {
        // The type also serves as the node's name, so the loop below can find each image by its
        // type.
        children +=
            Format(R"({0}{{"name": "{1}", "RectTransform": {{"sizeDelta": [250, 150]}}, "Image": {{"type": "{1}"}}}})",
                   children.empty() ? "" : ", ", type);
    }
    ui.Show(R"({"children": [)" + children + "]}");
    StepFrames();
    for (const auto& [type, capacity] : cases) {
        const RGUIGraphicMesh& mesh = *ui.Get<RGUIImage>(type)->graphicMesh;
        // The count is the same for all types, so only the capacity can show that the type was
        // considered.
        EXPECT_EQ(mesh.vertexCount, 4) << type;
        EXPECT_GE(mesh.vertexCapacity, capacity) << type;
        EXPECT_EQ(mesh.bounds.GetSize(), Vector3(250, 150, 0)) << type;
    }
}

// A disc starts with a quad from its pivot to the rim, of no area, then one per segment; its radius is the distance
// from the pivot to the rect's left edge.
TEST_F(Images, ADiscWritesAQuadFromThePivotAndOnePerSegment) {
    // Holds what a disc is given and what it must write. The bounds are relative to the pivot, and
    // they stay zero for a disc that has collapsed onto it.
    struct Case {
        const char* name;
        int segments, percent;
        float pivotX;
        int vertices;
        Vector3 min, max;
    };
    // Vertices are 4 times one more than the segments: 36 give 37 quads and 148 vertices, whatever
    // the percentage, since the same segments are spread over a smaller angle. Half a disc fills
    // the lower half. With no segments only the first flat quad is left, and with -1 nothing at
    // all. A pivot on the left edge gives a radius of 0; one on the right edge gives 48, twice the
    // usual, so the disc reaches beyond its rect.
    const Case cases[] = {
        {"Whole", 36, 100, 0.5f, 148, {-24, -24, 0}, {24, 24, 0}},
        {"Half", 36, 50, 0.5f, 148, {-24, -24, 0}, {24, 0, 0}},
        {"None", 0, 100, 0.5f, 4, {-24, 0, 0}, {0, 0, 0}},
        {"Negative", -1, 100, 0.5f, 0, {}, {}},
        {"FromTheLeft", 4, 100, 0, 20, {}, {}},
        {"FromTheRight", 4, 100, 1, 20, {-48, -48, 0}, {48, 48, 0}},
    };
    std::string children;
    for (const Case& c : cases) {
        children += Format(
            R"({0}{{"name": "{1}", "RectTransform": {{"sizeDelta": [48, 48], "pivot": [{2}, 0.5]}},
                "CircleImage": {{"segmentCount": {3}, "fillPercent": {4}}}}})",
            children.empty() ? "" : ", ", c.name, c.pivotX, c.segments, c.percent);
    }
    children += R"(, {"name": "Raw", "RectTransform": {"sizeDelta": [48, 48]}, "CircleRawImage": {"segmentCount": 4}},
                   {"name": "Photo", "RectTransform": {"sizeDelta": [48, 48]}, "CircleRawImage": {"segmentCount": 4},
                    "ResourceAssetAttach": {"type": "Texture", "name": "photo"}},
                   {"name": "FinePhoto", "RectTransform": {"sizeDelta": [48, 48]}, "CircleRawImage": {"segmentCount": 36},
                    "ResourceAssetAttach": {"type": "Texture", "name": "photo"}})";
    // Has to be on disk before Show, as the nodes named Photo and FinePhoto load it then.
    WritePicture("builtin/photo.png", 16, [](int, int) { return kWhite; });
    ui.Show(R"({"children": [)" + children + "]}");
    // The renderer takes a new colour; the vertices have it only from the next build.
    ui.Get<RGUICircleImage>("Whole")->SetColor(Color(1, 0.5f, 0, 1));
    ui.Get<RGUICircleImage>("Whole")->SetVertexDirty();
    StepFrames(2);
    for (const Case& c : cases) {
        const RGUIGraphicMesh& mesh = *ui.Get<RGUICircleImage>(c.name)->graphicMesh;
        ASSERT_EQ(mesh.vertexCount, c.vertices) << c.name;
        // An empty mesh has no bounds worth comparing.
        if (!c.vertices) continue;
        // Rim points come from sines and cosines, so they miss round numbers by a little.
        const auto near = [](const Vector3& a, const Vector3& b) {
            return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f && std::abs(a.z - b.z) < 1e-3f;
        };
        EXPECT_TRUE(near(mesh.bounds.GetMin(), c.min)) << c.name << " " << ToText(mesh.bounds.GetMin());
        EXPECT_TRUE(near(mesh.bounds.GetMax(), c.max)) << c.name << " " << ToText(mesh.bounds.GetMax());
    }
    // Vertex 0 is the pivot and vertex 1 the first point on the rim, straight to the left at the
    // full radius of 24.
    const RGUIVertex& rim = ui.Get<RGUICircleImage>("Whole")->graphicMesh->GetVertices()[1];
    EXPECT_EQ(rim.position, Vector4(-24, 0, 0, 0));
    // The green of 0.5 comes back as 128 / 255 because vertex colours have 8 bits per channel: 0.5
    // * 255 is 127.5, rounded up.
    EXPECT_EQ(rim.color, Color(1, 128.0f / 255, 0, 1));

    // A raw circle without a texture draws nothing, unlike the circle images above, which draw a
    // disc without any sprite. Whether that means no mesh or an empty one is left open.
    EXPECT_TRUE(ui.Get<RGUICircleRawImage>("Raw")->graphicMesh == nullptr ||
                ui.Get<RGUICircleRawImage>("Raw")->graphicMesh->IsEmpty());
    RGUIGraphicMesh& photo = *ui.Get<RGUICircleRawImage>("Photo")->graphicMesh;
    ASSERT_EQ(photo.vertexCount, 20);
    EXPECT_NEAR(photo.GetVertices()[1].uv.x, 0, 1e-5f);
    EXPECT_NEAR(photo.GetVertices()[1].uv.y, 0.5f, 1e-5f);
    // The whole texture spans the rect: a point's uv is its offset from the middle as a share of the rect, to the bit.
    for (const RGUIVertex& vertex : ui.Get<RGUICircleRawImage>("FinePhoto")->graphicMesh->GetVertices()) {
        // The middle pivot puts the rect's left edge at -24, which gives 0, and x = 12 gives 0.75.
        // The equality is exact, so the mesh code has to divide and add in a way that rounds the
        // same.
        EXPECT_EQ(vertex.uv.x, vertex.position.x / 48 + 0.5f) << ToText(vertex.position);
        EXPECT_EQ(vertex.uv.y, vertex.position.y / 48 + 0.5f) << ToText(vertex.position);
    }
}

TEST_F(Images, EqualImagesShareAMeshAndASpriteSetsSizeAndAspect) {
    ui.Show(R"({"children": [
        {"name": "A", "Image": {"sprite": "uis/a_atlas/white.png"}},
        {"name": "B", "Image": {"sprite": "uis/a_atlas/white.png"}},
        {"name": "Wide", "RectTransform": {"sizeDelta": [200, 40], "pivot": [0, 0]},
         "Image": {"sprite": "uis/a_atlas/white.png", "preserveAspect": true}}]})");
    AwaitSprite("A");
    // The pointers are compared, not the contents: two images with equal settings must hold one
    // and the same mesh.
    EXPECT_EQ(ui.Get<RGUIImage>("A")->graphicMesh, ui.Get<RGUIImage>("B")->graphicMesh);
    // The sprite is square, so in a rect of 200 by 40 the height decides and the picture is 40 by
    // 40. The pivot in the corner keeps it at the corner, which makes the maximum equal to the
    // size.
    EXPECT_EQ(ui.Get<RGUIImage>("Wide")->graphicMesh->bounds.GetMax(), Vector3(40, 40, 0));
    ASSERT_EQ(ui.Run("Find('A', 'Image'):SetNativeSize()"), "");
    StepFrames();
    EXPECT_EQ(ui.Get<RGUIImage>("A")->graphicMesh->bounds.GetSize(), Vector3(16, 16, 0));
    // Image A now needs a mesh of another size. It must get a different one rather than write into
    // the mesh it shared, or B would shrink along with it.
    EXPECT_EQ(ui.Get<RGUIImage>("B")->graphicMesh->bounds.GetSize(), Vector3(100, 100, 0));
}

// A damaged atlas may give a sprite no width or no height: the image still covers its rect, with no position left
// undefined.
TEST_F(Images, ASpriteOfNoSizeIsDrawnOverTheWholeRect) {
    ui.Show(R"({"children": [{"name": "A", "RectTransform": {"sizeDelta": [40, 30]},
                              "Image": {"sprite": "uis/a_atlas/white.png"}}]})");
    AwaitSprite("A");
    RGUIImage* image = ui.Get<RGUIImage>("A");
    // A shared mesh is keyed by the sprite's id, which stays, and would not be written again.
    const KeptValues keep(RGUIGraphicMeshPool::isUseSharedMesh);
    RGUIGraphicMeshPool::isUseSharedMesh = false;
    // Each size makes a different division by zero possible: the width over the height, the height
    // over the width, and 0 over 0, which is not a number.
    for (const auto& [width, height] : {std::pair(0, 16), std::pair(16, 0), std::pair(0, 0)}) {
        image->GetSprite()->width = static_cast<int16_t>(width);
        image->GetSprite()->height = static_cast<int16_t>(height);
        image->SetVertexDirty();
        StepFrames();
        RGUIGraphicMesh& mesh = *image->graphicMesh;
        ASSERT_EQ(mesh.vertexCount, 4);
        for (int vertex = 0; vertex < 4; ++vertex) {
            // The vertices are checked one by one because comparisons with a NaN are false, so it
            // could slip through the minimum and maximum that make up the bounds.
            const Vector4 position = mesh.GetVertex(vertex).position;
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y)) << width << " by " << height;
        }
        EXPECT_EQ(mesh.bounds.GetSize(), Vector3(40, 30, 0)) << width << " by " << height;
    }
}

// Native size leaves an anchor or a size alone where it is within the vector tolerance of the new one already, however
// small the values.
TEST_F(Images, NativeSizeKeepsValuesThatAreEqualAsVectorsAlready) {
    ui.Show(R"({"Image": {"sprite": "uis/a_atlas/white.png"}})");
    AwaitSprite("");
    RGUIRectTransform* rect = ui.Find()->rectTransform;
    rect->SetAnchorMin({0.5f, 0.5f});
    // Only 3e-6 away from the minimum, which counts as equal. The exact value must survive
    // SetNativeSize, which shows that the anchor was not written at all.
    rect->SetAnchorMax({0.500003f, 0.5f});
    rect->SetSizeDelta({4, 4});
    ui.Get<RGUIImage>()->SetNativeSize();
    EXPECT_EQ(rect->GetAnchorMax().x, 0.500003f);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2(16, 16));

    // A difference of 0.1 is real, so this time the maximum anchor is drawn to the minimum.
    // Otherwise the size would be added to the stretch between the anchors and not be the sprite's
    // own.
    rect->SetAnchorMax({0.6f, 0.5f});
    ui.Get<RGUIImage>()->SetNativeSize();
    EXPECT_TRUE(rect->GetAnchorMax().Equals(rect->GetAnchorMin()));
}

// An image that keeps making meshes no other image has stops asking the pool after its third, until it is disabled.
TEST_F(Images, AnImageThatMissesTheSharedMeshesThriceBuildsItsOwnUntilDisabled) {
    ui.Show(R"({"children": [{"name": "A", "Image": {"sprite": "uis/a_atlas/white.png"}}]})");
    AwaitSprite("A");
    RGUIImage* image = ui.Get<RGUIImage>("A");
    // One letter per build, s for a mesh from the pool and o for the image's own. The first stands
    // for the mesh made on loading, which is also the first miss.
    std::string shared = image->graphicMesh->IsSharedMesh() ? "s" : "o";
    // Gives the image a width that no other image has had, so every call is one more miss in the
    // pool.
    const auto recolour = [&](int step) {
        ui.Find("A")->rectTransform->SetSizeDelta({100.0f + static_cast<float>(step), 100});
        StepFrames();
        shared += image->graphicMesh->IsSharedMesh() ? "s" : "o";
    };
    for (int step = 1; step <= 3; ++step) recolour(step);
    ASSERT_EQ(ui.Run("local go = Find('A', 'Image').gameObject go:SetActive(false) go:SetActive(true)"), "");
    recolour(4);
    // Traced: the widths 100, 101 and 102 are the three misses and still get pooled meshes, and
    // 103 gets the image's own. Switching the node off and on starts the count again, so 104 is
    // shared once more.
    EXPECT_EQ(shared, "sssos");
}

TEST_F(Images, ScriptsTweenTheColourByItsChannelsAndFadeTheAlphaAlone) {
    ui.Show(R"({"Image": {}})");
    ASSERT_EQ(ui.Run("Find('', 'Image'):DOColor(0, 1, 0, 1, 0.1)"), "");
    // Twice the length of the tween, so it has ended and its last value is in place before the
    // next one starts.
    StepSeconds(0.2);
    ASSERT_EQ(ui.Run("Find('', 'Image'):DOFade(0.5, 0.1)"), "");
    StepSeconds(0.2);
    // The fade must leave the green from the first tween alone. At half alpha over black, 255
    // becomes 128.
    EXPECT_THAT(ui.ColorAt(""), IsColor({0, 128, 0}));
}

/// Adds a blue square to the right of the graphic.
struct BlueNeighbour : RGUICom {
    // Takes the place of an existing component type, because the engine creates and finds
    // components by their type.
    static constexpr ComType kComType = ComType::Shadow;
    // Announces as many vertices as ModifyMesh writes. The two must agree, since the room for a
    // mesh is worked out before it is filled.
    void TryGenerateModifyMeshCount(int& vertexCount) override { vertexCount += 4; }
    // The image is 100 wide around its pivot, so its right edge is at 50 and this square of the
    // same size begins right there.
    void ModifyMesh(RGUIGraphicMesh& mesh) override { mesh.WriteQuad({50, -50}, {150, 50}, kBlue.ToColor(), {}, {}); }
};

TEST_F(Images, AMeshModifierKeepsItsOwnColourWhenTheImagesChanges) {
    // Kept in a variable so that the replacement lasts for the whole test.
    const auto neighbourKind = ComKinds::Replace(Kind<BlueNeighbour>());
    ui.Show(R"({"Image": {"color": "#ff0000"}})")->GetOrAddCom<BlueNeighbour>();
    // The component is added only after Show, so the mesh has to be built once more to take in its
    // quad.
    ui.Get<RGUIImage>()->SetVertexDirty();
    StepFrames();
    ASSERT_EQ(ui.Run("Find('', 'Image').color = Color.New(0, 1, 0, 1)"), "");
    StepFrames();
    EXPECT_THAT(ui.ColorAt(""), IsColor(kGreen));
    // At 1.5 widths the point is in the middle of the neighbour. Its blue must still be there: a
    // colour change that simply rewrote all vertices of the mesh would have turned it green.
    EXPECT_THAT(ui.ColorAt("", {1.5f, 0.5f}), IsColor(kBlue));
}

TEST_F(Images, OnASlowServerTheLowResolutionSpriteShowsFirst) {
    ui.Write("game.json", R"({"uiLods": {"packs": {"b": ["uis/b_atlas"]}, "background": ["b"]}})");
    // Holds back the full atlas only. The low resolution pack is not matched by this name and can
    // still arrive.
    ui.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "uis/b_atlas"});
    ui.Show(R"({"Image": {"sprite": "uis/b_atlas/green.png"}})");
    EXPECT_THAT(ui.ColorAt(""), IsColor(kBlack));
    UILods::StartSteal();
    const RGUIImage& image = *ui.Get<RGUIImage>();
    // Asks the image and not the attach, as AwaitSprite would, because the attach's own atlas is
    // still being held at this point.
    ASSERT_TRUE(ui.Await([&] { return image.IsUsingVaildSprite(); }));
    StepFrames();
    EXPECT_THAT(ui.ColorAt(""), IsColor(kGreen));
    EXPECT_EQ(image.GetSprite()->width, 8);
    ui.GetServer().ClearFaults();
    AwaitSprite("");
    EXPECT_EQ(image.GetSprite()->width, 32);
}

// An attach that names no sprite hides a white image only while it has none, and never a coloured one; a sprite given
// by a script later does not undo what it hid.
TEST_F(Images, AnAttachWithoutNamesHidesOnlyAWhiteImageThatHasNoSprite) {
    ui.Show(R"({"children": [{"name": "Plain", "Image": {}, "ImageAttach": {}},
                             {"name": "Red", "Image": {"color": "#ff0000"}, "ImageAttach": {}},
                             {"name": "Icon", "Image": {"sprite": "uis/a_atlas/white.png"}}]})");
    const RGUIImage& plain = *ui.Get<RGUIImage>("Plain");
    EXPECT_TRUE(plain.GetIsForceRenderingOff(ForceRenderingOffType::Attach));
    EXPECT_FALSE(ui.Get<RGUIImage>("Red")->GetIsForceRenderingOff(ForceRenderingOffType::Attach));
    const RGUIImage& icon = *ui.Get<RGUIImage>("Icon");
    ASSERT_TRUE(ui.Await([&] { return icon.IsUsingVaildSprite(); }));
    // Lends Plain a sprite that is already loaded, then enables its attach again. Even though the
    // image has a sprite by then, the enable must not lift the hiding.
    ASSERT_EQ(ui.Run(R"(Find('Plain', 'Image').sprite = Find('Icon', 'Image').sprite
                        Find('Plain'):SetActive(false); Find('Plain'):SetActive(true))"),
              "");
    EXPECT_TRUE(plain.IsUsingVaildSprite());
    EXPECT_TRUE(plain.GetIsForceRenderingOff(ForceRenderingOffType::Attach));
}

// Enabled again, an attach maps the names it has in use: an alias atlas it took stays, though the game has moved on.
TEST_F(Images, AnAttachEnabledAgainKeepsTheAliasItTook) {
    // The same sprite has an alias under two atlases, and the state of the game decides which one
    // applies. That makes it visible if an enable chooses anew.
    ui.Write("game.json", R"({"aliasAtlases": {
        "Login": {"bundle": "uis/alias_login", "sprites": {"uis/view/mainui/images_atlas/gem": "gem_l"}},
        "MainUI": {"bundle": "main", "sprites": {"uis/view/mainui/images_atlas/gem": "gem_m"}}}})");
    const KeptValues keep(gameEngineState.loginStepAction, gameEngineState.roleLevel);
    gameEngineState.loginStepAction = GameEngineState::LoginStepAction::LoginStep_OpenLoginView;
    ui.Show(R"({"ImageAttach": {}})");
    // The atlas never arrives, so what follows is about names alone and no sprite is involved.
    ui.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "uis/alias_login"});
    ASSERT_EQ(ui.Run("Find('', 'ImageAttach'):LoadSprite('uis/view/mainui/images_atlas', 'gem')"), "");
    StepFrames(2);
    const auto& attach = *ui.Get<RGUIImageAttach>();
    // Reads back the names the attach is using right now, after any alias has been applied, not
    // those the script passed.
    const auto names = [&] {
        RGUIImageAttach::InspectorInfo info;
        attach.GetInspectorInfo(info);
        return info.bundleName + "/" + info.assetName;
    };
    EXPECT_EQ(names(), "uis/alias_login/gem_l");
    ASSERT_EQ(ui.Run("Find(''):SetActive(false)"), "");
    ASSERT_EQ(attach.GetLoadState(), RGUIImageAttach::LoadState::None);
    // From here on a fresh lookup of the original names would lead to the MainUI alias, so an
    // attach that started over from them would be found out below.
    gameEngineState.loginStepAction = GameEngineState::LoginStepAction::LoginStep_CloseLoginView;
    gameEngineState.roleLevel = 20;
    ASSERT_EQ(ui.Run("Find(''):SetActive(true)"), "");
    EXPECT_EQ(names(), "uis/alias_login/gem_l");
}

// A script's load under way was counted under the names it asked by, so an enable does not move it to an alias.
TEST_F(Images, AnAttachEnabledWhileItsScriptsLoadWaitsKeepsItsNames) {
    ui.Write("game.json",
             R"({"aliasAtlases": {"MainUI": {"bundle": "main", "sprites": {"uis/b_atlas/green": "gem_m"}}}})");
    const KeptValues keep(gameEngineState.loginStepAction, gameEngineState.roleLevel);
    gameEngineState.loginStepAction = GameEngineState::LoginStepAction::LoginStep_CloseLoginView;
    gameEngineState.roleLevel = 20;
    ui.Show(R"({"ImageAttach": {}})");
    ui.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "uis/b_atlas"});
    // The load is asked for while the node is inactive. It still goes out, and the callback makes
    // it a load that the script is waiting for.
    ASSERT_EQ(ui.Run(R"(attach = Find('', 'ImageAttach'); Find(''):SetActive(false)
                        attach:LoadSprite('uis/b_atlas', 'green', function() done = true end))"),
              "");
    StepFrames(2);
    const auto& attach = *ui.Get<RGUIImageAttach>();
    ASSERT_EQ(attach.GetLoadState(), RGUIImageAttach::LoadState::Loading);
    // The alias for this very sprite becomes available just before the enable. If the names moved
    // to it now, the reference that is coming would be given back under another name than it was
    // taken by.
    ASSERT_EQ(ui.Run("attach:SetUseAliasType(WebGLAliasAtlas.AliasAtlasType.MainUI); Find(''):SetActive(true)"), "");
    RGUIImageAttach::InspectorInfo info;
    attach.GetInspectorInfo(info);
    EXPECT_EQ(info.bundleName + "/" + info.assetName, "uis/b_atlas/green");
    ui.GetServer().ClearFaults();
    // Once the server lets go, the callback still has to arrive: the enable must neither drop nor
    // restart the load in a way that loses it.
    EXPECT_TRUE(ui.AwaitLua("done"));
}

// The tutorial's atlas stands in for a newbie's sprites. Once the role outgrows it, the next sprite that loads turns
// the attaches showing it back to the sprites they were given, and they let go of the tutorial's atlas.
TEST_F(Images, AnAttachOnTheTutorialsAtlasTurnsBackToItsOwnSpriteWhenTheRoleOutgrowsIt) {
    // White here against green in the real atlas, so the colour shows which of the two an attach
    // is drawing.
    WritePicture("assets/uis/icons/aliasatlas/xinshou0_atlas/green_x.png", 16, [](int, int) { return kWhite; });
    ui.Write("game.json", R"({"aliasAtlases": {"Xinshou0": {"bundle": "uis/icons/aliasatlas/xinshou0_atlas",
                                                            "sprites": {"uis/b_atlas/green": "green_x"}}}})");
    const KeptValues keep(gameEngineState.loginStepAction, gameEngineState.roleLevel);
    gameEngineState.loginStepAction = GameEngineState::LoginStepAction::LoginStep_CloseLoginView;
    // Low enough for the tutorial's atlas to apply; the 11 set further down is past it.
    gameEngineState.roleLevel = 5;
    ShowCells({R"("Image": {}, "ImageAttach": {})", R"("Image": {}, "ImageAttach": {})"});
    ASSERT_EQ(ui.Run("Find('0', 'ImageAttach'):LoadSprite('uis/b_atlas', 'green')"), "");
    AwaitSprite("0");
    EXPECT_THAT(ui.ColorAt("0"), IsColor(kWhite));
    EXPECT_EQ(References("uis/icons/aliasatlas/xinshou0_atlas"), 1);

    gameEngineState.roleLevel = 11;
    // Changing the level does nothing by itself. The load on the second attach, of a sprite with
    // no alias, is what sets off the check of the first.
    ASSERT_EQ(ui.Run("Find('1', 'ImageAttach'):LoadSprite('uis/a_atlas', 'white')"), "");
    AwaitSprite("1");
    const auto& attach = *ui.Get<RGUIImageAttach>("0");
    // Turning back needs a load of the other atlas, so it takes a while. The reference shows when
    // it has come, and the frames after it let the new sprite be drawn.
    ASSERT_TRUE(ui.Await([&] { return References("uis/b_atlas") == 1; }));
    StepFrames(2);
    RGUIImageAttach::InspectorInfo info;
    attach.GetInspectorInfo(info);
    EXPECT_EQ(info.bundleName + "/" + info.assetName, "uis/b_atlas/green");
    EXPECT_EQ(attach.GetLoadState(), RGUIImageAttach::LoadState::LoadedAndNeedRelease);
    EXPECT_THAT(ui.ColorAt("0"), IsColor(kGreen));
    // The old atlas has to be let go as well, or each turn back would leave one reference behind
    // for good.
    EXPECT_EQ(References("uis/icons/aliasatlas/xinshou0_atlas"), 0);
}

TEST_F(Images, ADisabledAttachGivesBackTheSpriteItHeldUnderItsOldName) {
    ui.Show(R"({"Image": {}, "ImageAttach": {}})");
    // The callback raises an error on purpose after setting done. The attach must come out of that
    // with its state in order, holding the sprite and one reference, although its node is
    // inactive.
    ASSERT_EQ(ui.Run(R"(attach = Find('', 'ImageAttach'); Find(''):SetActive(false)
                        attach:LoadSprite('uis/a_atlas', 'white', function() done = true; error('oops') end))"),
              "");
    ASSERT_TRUE(ui.AwaitLua("done"));
    EXPECT_EQ(References("uis/a_atlas"), 1);
    // The names change while the old sprite is still held. The attach has to remember what it
    // took: giving back under the new name would leave a_atlas at 1 and take one too many from
    // b_atlas.
    ASSERT_EQ(ui.Run("attach:LoadSprite('uis/b_atlas', 'green'); Find(''):SetActive(true)"), "");
    AwaitSprite("");
    EXPECT_THAT(ui.ColorAt(""), IsColor(kGreen));
    EXPECT_EQ(References("uis/a_atlas"), 0);
    ASSERT_EQ(ui.Run("Find(''):SetActive(false)"), "");
    // No frame is stepped in between, so the reference is given back during the disabling itself.
    EXPECT_EQ(References("uis/b_atlas"), 0);
}

// Asked again for the sprite it shows, an attach keeps it and its one reference; with a callback it loads it anew and
// calls back once.
TEST_F(Images, AScriptsLoadOfTheSpriteAnAttachShowsKeepsItUnlessItWantsACallback) {
    ui.Show(R"({"Image": {}, "ImageAttach": {}})");
    ASSERT_EQ(ui.Run("attach = Find('', 'ImageAttach'); attach:LoadSprite('uis/a_atlas', 'white')"), "");
    AwaitSprite("");
    const auto& attach = *ui.Get<RGUIImageAttach>();
    const RGUIImage& image = *ui.Get<RGUIImage>();
    const RGUISprite* shown = image.GetSprite();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(References("uis/a_atlas"), 1);

    ASSERT_EQ(ui.Run("attach:LoadSprite('uis/a_atlas', 'white')"), "");
    // Checked before any frame: the request is recognised as already met at once and does not even
    // start a load.
    EXPECT_EQ(attach.GetLoadState(), RGUIImageAttach::LoadState::LoadedAndNeedRelease);
    StepFrames(2);
    EXPECT_EQ(image.GetSprite(), shown);
    EXPECT_EQ(References("uis/a_atlas"), 1);

    ASSERT_EQ(ui.Run("attach:LoadSprite('uis/a_atlas', 'white', function() calls = (calls or 0) + 1 end)"), "");
    // With a callback the attach lets go of the sprite first and loads again, which the state
    // shows right after the call.
    EXPECT_EQ(attach.GetLoadState(), RGUIImageAttach::LoadState::None);
    ASSERT_TRUE(ui.AwaitLua("calls == 1"));
    // Extra frames give a second callback the time to appear, so a count of 1 afterwards means
    // that it was called just once.
    StepFrames(3);
    EXPECT_EQ(ui.Eval("calls"), "1");
    EXPECT_EQ(image.GetSprite(), shown);
    EXPECT_EQ(References("uis/a_atlas"), 1);
}

// A script's load that its node outlives no longer asks for the atlas, which then goes unfetched.
TEST_F(Images, AnAttachDestroyedWhileItsScriptsLoadWaitsWithdrawsIt) {
    ui.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "uis/b_atlas"});
    ui.Show(R"({"children": [{"name": "Icon", "Image": {}, "ImageAttach": {}}]})");
    ASSERT_EQ(ui.Run("Find('Icon', 'ImageAttach'):LoadSprite('uis/b_atlas', 'green', function() done = true end)"), "");
    StepFrames(3);
    // Makes sure the load is really waiting; destroying the node before it began would test
    // nothing.
    ASSERT_EQ(ui.Get<RGUIImageAttach>("Icon")->GetLoadState(), RGUIImageAttach::LoadState::Loading);
    ASSERT_EQ(ui.Run("OrvelEngine.Object.Destroy(Find('Icon'))"), "");
    StepFrames(3);
    ui.GetServer().ClearFaults();
    // With the fault gone, a request that was still wanted would be answered within these frames.
    // The atlas staying absent shows that it was withdrawn.
    StepFrames(30);
    EXPECT_FALSE(
        RGUISpriteAtlasPools::Instance().pools.IsExistsAsset("uis/b_atlas", RGUISpriteAtlasPools::imageAtlasName));
    // A global that was never set reads as nil, so the callback did not run.
    EXPECT_EQ(ui.Eval("done"), "nil");
}

TEST_F(Images, AnAttachWithoutAnImagePreloadsAgainFromItsOwnCallback) {
    ui.Show(R"({"ImageAttach": {}})");
    // The second load starts inside the first one's callback, while the attach is still finishing
    // that one. The state must be settled before the callback runs, or finishing would overwrite
    // the new request.
    ASSERT_EQ(ui.Run(R"(local attach = Find('', 'ImageAttach')
                        attach:LoadSprite('uis/a_atlas', 'white', function()
                            attach:LoadSprite('uis/b_atlas', 'green', function() done = true end)
                        end))"),
              "");
    ASSERT_TRUE(ui.AwaitLua("done"));
    // There is no image to show the sprite, so the pool is where the result can be seen.
    EXPECT_TRUE(RGUISpriteAtlasPools::Instance().IsExistsSprite("uis/b_atlas", "green"));
}

// Scripts may name the sprite by ids of the string pool, and ask for its own size; an image they switched off stays
// off.
TEST_F(Images, AScriptsLoadByIdsTakesTheSpritesSizeOnlyWhenAskedAndKeepsAnImageItSwitchedOff) {
    ui.Show(R"({"RectTransform": {"sizeDelta": [10, 10]}, "Image": {}, "ImageAttach": {}})");
    const RGUIImage& image = *ui.Get<RGUIImage>();
    ASSERT_EQ(ui.Run(R"(attach, Id = Find('', 'ImageAttach'), StringPool.LuaStringToId
                        attach:SetImageEnabled(false)
                        attach:LoadNativeSizeSpriteInId(Id 'uis/b_atlas', Id 'green', function() done = 1 end))"),
              "");
    ASSERT_TRUE(ui.AwaitLua("done == 1"));
    const RGUISprite* green = image.GetSprite();
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(image.node->rectTransform->GetSizeDelta(), green->GetSize());
    EXPECT_EQ(green->width, 32);
    // Delivering a sprite must not turn the image on when a script has turned it off itself.
    EXPECT_FALSE(image.IsEnabled());

    // Set back to a size that no sprite has, so that the second load, which does not ask for the
    // native size, can be seen to leave it alone.
    image.node->rectTransform->SetSizeDelta({10, 10});
    ASSERT_EQ(ui.Run("attach:LoadSpriteInId(Id 'uis/a_atlas', Id 'white', function() done = 2 end)"), "");
    ASSERT_TRUE(ui.AwaitLua("done == 2"));
    EXPECT_NE(image.GetSprite(), green);
    EXPECT_EQ(image.node->rectTransform->GetSizeDelta(), Vector2(10, 10));
}

TEST_F(Images, ARawImageShowsADownloadedPictureAndLogsAnythingElse) {
    // The image starts disabled, so the blue at the end also shows that a picture that arrives
    // switches it on.
    ui.Show(R"({"RawImage": {"enabled": false}})");
    host::Image picture(1, 1);
    picture.SetPixel(0, 0, kBlue);
    const TempFolder folder;
    folder.Write("blue.png", AsText(host::EncodePng(picture)));
    folder.Write("text.png", "no picture");
    // The file that is no picture goes first, and neither load waits for the other. The failed one
    // must log without calling back, which leaves shown at exactly 1.
    for (const char* file : {"text.png", "blue.png"}) {
        ASSERT_EQ(ui.Run("Find('', 'RawImage'):LoadUrlImg('file://" + folder / file +
                         "', function(texture) shown = (shown or 0) + 1 end)"),
                  "");
    }
    ASSERT_TRUE(ui.Await([&] { return ui.Eval("shown") == "1" && ui.log.Has("is not a image"); }));
    StepFrames();
    EXPECT_THAT(ui.ColorAt(""), IsColor(kBlue));
}

// A raw image destroyed while its picture downloads is left alone when the picture comes, and nobody is told.
TEST_F(Images, ARawImageDestroyedWhileItsPictureDownloadsIsLeftAlone) {
    host::Image picture(1, 1);
    picture.SetPixel(0, 0, kBlue);
    Fault answer{.kind = Fault::Kind::Reply, .match = "photo.png"};
    // The server itself answers with these bytes for any matching address, so no file has to
    // exist.
    answer.status = 200;
    answer.body = std::string(AsText(host::EncodePng(picture)));
    ui.GetServer().AddFault(answer);
    ui.Show(R"({"children": [{"name": "Photo", "RawImage": {}}, {"name": "Other", "RawImage": {}}]})");
    const std::string load =
        ":LoadUrlImg('" + ui.GetServer().GetUrl("/photo.png") + "', function() shown = (shown or 0) + 1 end)";
    // Both loads and the destruction happen in one script, before an answer can be handled. The
    // image named Other shows when the picture has come, without which the silence of the
    // destroyed one would prove nothing.
    ASSERT_EQ(ui.Run("Find('Other', 'RawImage')" + load + " Find('Photo', 'RawImage')" + load +
                     " OrvelEngine.Object.Destroy(Find('Photo'))"),
              "");
    ASSERT_TRUE(ui.Await([&] { return ui.Eval("shown") == "1"; }));
    // Leaves time for a late callback from the destroyed image, which would raise the count to 2.
    StepFrames(3);
    EXPECT_EQ(ui.Eval("shown"), "1") << "only the image that is still there";
}

// The quad spans the whole texture, and the native size is the texture's, with the anchors collapsed to their minimum.
TEST_F(Images, ARawImageDrawsItsWholeTextureAndTakesItsSize) {
    ui.Show(R"({"RawImage": {}, "RectTransform": {"anchorMin": [0.2, 0.3], "anchorMax": [0.6, 0.9]}})");
    const TempFolder folder;
    // Left unpainted, since only the size and the corners matter here; the two sides differ so
    // that a swap of width and height would show.
    folder.Write("wide.png", AsText(host::EncodePng(host::Image(256, 128))));
    ASSERT_EQ(ui.Run("Find('', 'RawImage'):LoadUrlImg('file://" + folder / "wide.png" +
                     "', function(texture) shown = true end)"),
              "");
    ASSERT_TRUE(ui.Await([&] { return ui.Eval("shown") == "true"; }));
    StepFrames();
    auto* raw = ui.Get<RGUIRawImage>();
    ASSERT_TRUE(raw->graphicMesh);
    std::vector<Vector2> uvs;
    for (const RGUIVertex& vertex : raw->graphicMesh->GetVertices()) uvs.emplace_back(vertex.uv.x, vertex.uv.y);
    // Goes from the bottom left up and then clockwise, so the first and third vertices are
    // opposite corners.
    EXPECT_EQ(uvs, (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));

    ASSERT_EQ(ui.Run("Find('', 'RawImage'):SetNativeSize()"), "");
    const RGUIRectTransform& rect = *raw->node->rectTransform;
    // Size delta is added to the distance between the anchors, so it equals the real size only
    // once they coincide. That is why the native size has to move the maximum anchor from (0.6,
    // 0.9) down to (0.2, 0.3).
    EXPECT_EQ(rect.GetSizeDelta(), Vector2(256, 128));
    EXPECT_EQ(rect.GetAnchorMin(), Vector2(0.2f, 0.3f));
    EXPECT_EQ(rect.GetAnchorMax(), rect.GetAnchorMin());
}

/// A destroyed texture already counts as none, but clearing it must still take the picture away: otherwise the quad
/// that showed it would be drawn on.
TEST_F(Images, ARawImageWhoseTextureWasDestroyedDrawsNothingOnceItIsCleared) {
    ui.Show(R"({"RawImage": {}})");
    host::Image picture(1, 1);
    picture.SetPixel(0, 0, kBlue);
    const TempFolder folder;
    folder.Write("blue.png", AsText(host::EncodePng(picture)));
    ASSERT_EQ(ui.Run("Find('', 'RawImage'):LoadUrlImg('file://" + folder / "blue.png" +
                     "', function(texture) shown = true end)"),
              "");
    ASSERT_TRUE(ui.Await([&] { return ui.Eval("shown") == "true"; }));
    StepFrames();
    // Proves that the picture was on screen, so that the black at the end comes from clearing it.
    ASSERT_THAT(ui.ColorAt(""), IsColor(kBlue));

    // Destroys the texture behind the image's back. The image still refers to it until the script
    // sets the texture to nil, so a setter that only compared the two as equal would skip the
    // update.
    RObject::Destroy(ui.Get<RGUIRawImage>()->GetTexture());
    ASSERT_EQ(ui.Run("Find('', 'RawImage').texture = nil"), "");
    StepFrames();
    EXPECT_THAT(ui.ColorAt(""), IsColor(kBlack));
}

}  // namespace
}  // namespace skiff::test
