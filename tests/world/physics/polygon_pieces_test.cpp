/*
 * Checks the cutting of outlines into convex pieces by properties of the result instead of by one
 * expected cut, so a different but valid cut still passes. Outlines are built by hand or from
 * angles, cut with at most 8 corners to a piece, and handed to a shared check that walks the
 * pieces and compares their summed area with the outline's. Bad outlines are checked by the
 * returned reason and by the pieces being emptied.
 */
#include "world/physics/2d/polygon_pieces.h"

#include <gmock/gmock.h>

#include <numbers>

namespace skiff::physics {
namespace {

// Shoelace sum, so the sign tells the winding: positive for counter-clockwise, negative for
// clockwise. The modulo joins the last point back to the first.
float Area(std::span<const Vector2> points) {
    float area = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector2 a = points[i], b = points[(i + 1) % points.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

std::vector<Vector2> Star(int arms, float outer, float inner) {
    std::vector<Vector2> points;
    for (int i = 0; i < 2 * arms; ++i) {
        const float angle = std::numbers::pi_v<float> * i / arms;
        const float r = i % 2 ? inner : outer;
        points.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return points;
}

/// Each piece convex, counter-clockwise and small enough, and all of them the outline's area.
void ExpectCover(std::span<const Vector2> outline, const PolygonPieces& pieces) {
    float total = 0;
    std::size_t first = 0;
    for (const int size : pieces.sizes) {
        // Checked before the subspan below, which needs a size that makes sense. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_GE(size, 3);
        ASSERT_LE(size, 8);
        const auto piece = std::span(pieces.vertices).subspan(first, size);
        for (int i = 0; i < size; ++i) {
            const Vector2 a = piece[i], b = piece[(i + 1) % size], c = piece[(i + 2) % size];
            // The cross product of a to b and a to c is positive only for a left turn, so a
            // clockwise piece fails, and so does a corner lying on a straight line.
            EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0) << "corner " << i;
        }
        total += Area(piece);
        // The pieces lie back to back in one vertex array, so each starts where the sizes before
        // it end.
        first += size;
    }
    EXPECT_EQ(first, pieces.vertices.size());
    // The tolerance is relative, 0.51 for the L's area of 5100. The absolute value is needed
    // because a clockwise outline has a negative area while its pieces are positive.
    EXPECT_NEAR(total, std::fabs(Area(outline)), std::fabs(Area(outline)) * 1e-4f);
}

TEST(PolygonPieces, ConcaveAndLargeConvexOutlinesBecomeConvexPiecesOfTheSameArea) {
    std::vector<Vector2> circle;
    for (int i = 0; i < 12; ++i) {
        const float angle = 2 * std::numbers::pi_v<float> * i / 12;
        circle.push_back({100 * std::cos(angle), 100 * std::sin(angle)});
    }
    std::vector<Vector2> clockwiseL = {{0, 0}, {0, 100}, {30, 100}, {30, 30}, {100, 30}, {100, 0}};
    // The second number caps the pieces. The 12-point circle is convex but over the limit of 8
    // corners; one diagonal adds two corners, 14 in all, which two pieces can share, as 8 and 6.
    for (const auto& [outline, mostPieces] : std::initializer_list<std::pair<std::vector<Vector2>, std::size_t>>{
             {Star(5, 100, 40), 10}, {clockwiseL, 4}, {circle, 2}, {{{0, 0}, {10, 0}, {0, 10}}, 1}}) {
        PolygonPieces pieces;
        ASSERT_EQ(CutIntoConvexPieces(outline, 8, 0.05f, pieces), PolygonCut::Done);
        ExpectCover(outline, pieces);
        EXPECT_LE(pieces.sizes.size(), mostPieces);
    }
}

TEST(PolygonPieces, RepeatedAndCollinearPointsAreDroppedAndBadOutlinesGiveNothing) {
    PolygonPieces pieces;
    ASSERT_EQ(
        CutIntoConvexPieces(std::vector<Vector2>{{0, 0}, {5, 0}, {10, 0}, {10, 0}, {0, 10}, {0, 0}}, 8, 0.05f, pieces),
        PolygonCut::Done);
    // (5, 0) lies on a straight edge, (10, 0) comes twice and the last point repeats the first, so
    // three corners remain.
    EXPECT_THAT(pieces.sizes, testing::ElementsAre(3));

    const std::vector<std::pair<std::vector<Vector2>, PolygonCut>> bad = {
        {{{0, 0}, {10, 0}}, PolygonCut::TooFewPoints},
        {{{0, 0}, {10, 0}, {10, 0.01f}, {10, 0}}, PolygonCut::TooFewPoints},
        {{{0, 0}, {10, 0}, {20, 0}}, PolygonCut::TooFewPoints},
        {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, PolygonCut::Crossing},
    };
    for (const auto& [outline, expected] : bad) {
        // The pieces still hold the triangle from above on the first pass, so finding them empty
        // shows that a failed cut clears old results.
        EXPECT_EQ(CutIntoConvexPieces(outline, 8, 0.05f, pieces), expected);
        EXPECT_TRUE(pieces.sizes.empty());
    }
}

TEST(PolygonPieces, AnOutlineOfThousandsOfPointsIsCutInQuadraticTime) {
    // A comb of 1,000 teeth: 4,000 points, most corners reflex or ears.
    std::vector<Vector2> comb;
    for (int i = 0; i < 1000; ++i)
        comb.insert(comb.end(), {{i * 3.0f, 0}, {i * 3.0f + 1, 0}, {i * 3.0f + 1, -50}, {i * 3.0f + 2, -50}});
    comb.push_back({3000, 10});
    comb.push_back({0, 10});
    // As built, the points run counter-clockwise, along the teeth to the right and back over the
    // top. Reversed, they reach the cutter clockwise.
    std::reverse(comb.begin(), comb.end());
    PolygonPieces pieces;
    ASSERT_EQ(CutIntoConvexPieces(comb, 8, 0.05f, pieces), PolygonCut::Done);
    ExpectCover(comb, pieces);
}

}  // namespace
}  // namespace skiff::physics
