// The engine's own trails, in the real client: their ring of points, their strip mesh and what they draw.

#include <algorithm>
#include <cmath>

#include <gmock/gmock.h>

#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "object/runners.h"
#include "render/components/renderer.h"
#include "render/objects/mesh.h"
#include "support/allocations.h"
#include "support/frames.h"
#include "support/graphics.h"
#include "world/effects/effect_stage.h"
#include "world/effects/particles/library_pools.h"
#include "world/effects/particles/particle_simulation.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff::test {
namespace {

// Runs trail components through whole client frames and checks their ring of points, their strip's
// vertices and the picture drawn. A test writes a model whose child "Flare" carries the trail,
// boots, spawns it, then moves that child one step before each frame; the model has to be written
// before the boot and the spawn. The strip holds two vertices for each point: pair i lies at 2 * i
// and 2 * i + 1, and pair 0 is the head. The second fixture adds a mesh particle beside a circling
// trail and counts what their update steps allocate.
class Trails : public EffectStage {
protected:
    /// A model whose trail takes these settings.
    void WriteTrail(std::string_view name, std::string_view settings) {
        // The text goes through Format, so literal braces are doubled and only {0} is filled. The
        // settings go in as they stand and must be a whole JSON object, braces included.
        WriteModel(name, Format(R"({{
            "MaterialAttach": {{"materials": [{{"renderer": "Flare", "material": "effect.mat"}}]}},
            "children": [{{"name": "Flare", "MeshFilter": {{}}, "MeshRenderer": {{}}, "SRPTrailRenderer": {0}}}]}})",
                                settings));
    }

    // The child and its component are dereferenced unchecked, so the model must be one that
    // WriteTrail laid out, with its trail on a direct child named "Flare".
    static RGUISRPTrailRenderer& TrailOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Flare")->GetCom<RGUISRPTrailRenderer>();
    }
    static host::Transform& FlareOf(RGUINode* model) {
        return *model->FindChildNodeByPath("Flare")->GetGameObject()->GetTransform();
    }
};

TEST_F(Trails, TooFewPointsOrTooShortALifeAreRaisedToTheLeast) {
    WriteTrail("flare", R"({"maxPoints": 1, "lifeTime": 0})");
    Boot();
    RGUISRPTrailRenderer& trail = TrailOf(Spawn("flare"));
    // One point cannot make a quad, so the setting itself is raised, not just the size of the
    // ring.
    EXPECT_EQ(trail.maxPoints, 2);
    EXPECT_EQ(trail.lifeTime, RGUISRPTrailRenderer::kMinLifeTime);
    EXPECT_EQ(trail.GetPoints().size(), 2u);
    ASSERT_NE(trail.GetRenderMesh(), nullptr);
    // A strip of n points has n - 1 quads and 2 * n vertices; the least ring of 2 gives 1 quad and
    // 4 vertices.
    EXPECT_EQ(trail.GetRenderMesh()->GetMaxQualCount(), 1);
    EXPECT_EQ(trail.GetRenderMesh()->GetVertexCount(), 4);
}

TEST_F(Trails, TheStripMeshComesFromTheParticleLibrarysPoolsAndGoesBackThereCleared) {
    WriteTrail("flare", R"({"maxPoints": 8})");
    Boot();
    // The count is taken before the spawn and later compared as a difference, so meshes that
    // others hold at this moment do not matter.
    const int inUse = MulParticleMeshDataPool::GetInUseCount<RGUITrailRenderMesh>();
    RGUINode* model = Spawn("flare");
    const RGUITrailRenderMesh* mesh = TrailOf(model).GetRenderMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(MulParticleMeshDataPool::GetInUseCount<RGUITrailRenderMesh>(), inUse + 1);
    RGUIGameObjects::Destroy(model->GetGameObject());
    // The mesh is looked for in the pool only after some frames, so the test does not demand that
    // it returns within the destroying call itself.
    StepFrames(3);
    EXPECT_EQ(MulParticleMeshDataPool::GetInUseCount<RGUITrailRenderMesh>(), inUse);
    // Taking a mesh straight from the pool shows what the trail left in it. The old pointer is
    // compared by address only, and the new one has to be released at the end or the in-use count
    // would stay one too high for later tests.
    RGUITrailRenderMesh* again = MulParticleMeshDataPool::GetTrailRenderMesh();
    EXPECT_EQ(again, mesh) << "the last one given back";
    EXPECT_EQ(again->GetBakeMesh(), nullptr);
    EXPECT_EQ(again->GetVertexCount(), 0);
    MulParticleMeshDataPool::Release(again);
}

TEST_F(Trails, AMeshOfTooManyQuadsIsCutToTheLimitAndATooLongRingWithIt) {
    WriteTrail("long", R"({"maxPoints": 400, "minDistance": 0.01, "lifeTime": 100})");
    Boot();
    RGUITrailRenderMesh mesh;
    // The mesh is sized here without a trail, to show that the cut is its own. 400 quads become
    // 314, which need 2 * (314 + 1) = 630 vertices and 314 * 6 = 1884 indices, and the message is
    // logged once.
    mesh.SetMeshData(400);
    EXPECT_EQ(game.log.Count("拖尾设置Qual数量超过上限 MAX : 314 Limit : 400 请修改!"), 1);
    EXPECT_EQ(mesh.GetMaxQualCount(), 314);
    EXPECT_EQ(mesh.GetVertexCount(), 630);
    EXPECT_EQ(mesh.GetVertices().size(), 630u);
    EXPECT_EQ(mesh.GetBakeMesh()->GetIndexCount(0), 314 * 6);

    // Every pair that the build writes must lie inside the mesh, so the ring is held to the mesh's size.
    RGUINode* model = Spawn("long");
    RGUISRPTrailRenderer& trail = TrailOf(model);
    EXPECT_EQ(trail.maxPoints, RGUISRPTrailRenderer::kMaxPoints);
    // 315 points make 314 quads and 630 vertices, so the ring fits the largest mesh exactly. A
    // ring of 400 would have its build write pairs past the last vertex.
    EXPECT_EQ(trail.GetPoints().size(), 315u);
    EXPECT_EQ(trail.GetRenderMesh()->GetVertexCount(), 630);
    // A moving node adds a point about every second frame, so 700 frames offer some 350 points,
    // more than the 315 slots. They last under 12 seconds at 60 frames a second, so with a life of
    // 100 no point expires and only the ring's size holds the count.
    for (int frame = 0; frame < 700; ++frame) {
        FlareOf(model).SetPosition({frame * 0.02f, 0, 0});
        StepFrames();
    }
    EXPECT_EQ(trail.GetPointUsedCount(), 315);
}

TEST_F(Trails, ANodeMovingFartherThanTheDistanceEachFrameAddsAPointEverySecondFrame) {
    // 50 places and a life of 10 seconds are far more than 8 frames can use, so no point is
    // dropped and the count can only show additions.
    WriteTrail("flare", R"({"maxPoints": 50, "minDistance": 0.1, "lifeTime": 10})");
    Boot();
    RGUINode* model = Spawn("flare");
    RGUISRPTrailRenderer& trail = TrailOf(model);
    std::vector<int> counts;
    for (int frame = 1; frame <= 8; ++frame) {
        FlareOf(model).SetPosition({frame * 0.2f, 0, 0});
        StepFrames();
        counts.push_back(trail.GetPointUsedCount());
    }
    // The first frame may have sampled the node before it moved.
    EXPECT_THAT(counts, testing::ElementsAre(testing::_, testing::_, counts[1] + 1, counts[1] + 1, counts[1] + 2,
                                             counts[1] + 2, counts[1] + 3, counts[1] + 3));
}

TEST_F(Trails, BehindANodeMovingAtFiveUnitsASecondALifeOfOneSecondIsFiveUnitsLongAndFades) {
    // At a point every second frame, one second of life keeps about 30 points. With 120 places the
    // ring never fills, so it is the life, not the ring, that ends the trail.
    WriteTrail("flare", R"({"maxPoints": 120, "minDistance": 0.05, "lifeTime": 1, "baseWidth": 0.6})");
    Boot();
    RGUINode* model = Spawn("flare");
    constexpr float kStart = -3.5f, kSpeed = 5;
    float x = kStart;
    // The last frame is 1.5 seconds in, at x = -3.5 + 5 * 1.5 = 4. That is longer than one life,
    // so the oldest points have already gone and the tail should be near x = -1.
    for (int frame = 0; frame <= 90; ++frame) {
        x = kStart + kSpeed * frame / 60.0f;
        FlareOf(model).SetPosition({x, 0, 0});
        StepFrames();
    }
    const host::Image picture = game.Screenshot("trail");
    // The stage's grey is taken off, so 0 means that nothing of the trail is seen at that place.
    // Red alone is enough, since a white trail over grey changes the channels alike.
    const auto brightnessAt = [&](float pointX) { return ColorAt(picture, {pointX, 0, 0}).r - kStageGrey.r; };
    // From the head back, white fades to the grey behind it, and about five units back it is gone.
    EXPECT_GT(brightnessAt(x - 0.3f), 150);
    EXPECT_GT(brightnessAt(x - 0.3f), brightnessAt(x - 2.5f));
    EXPECT_GT(brightnessAt(x - 2.5f), brightnessAt(x - 4.3f));
    EXPECT_GT(brightnessAt(x - 4.3f), 0);
    // Five and a half units back is x = -1.5, which the node left 1.1 seconds ago, past the life
    // of 1. The sample after it lies ahead of the node. Both allow 2 steps of colour for rounding.
    EXPECT_LE(brightnessAt(x - 5.5f), 2);
    EXPECT_LE(brightnessAt(x + 0.3f), 2);
    // Where the width curve is 1, a base width of 0.6 puts each side 0.3 from the path, so a
    // sample 0.6 away from it must show the background alone.
    EXPECT_THAT(ColorAt(picture, {x - 1, 0.6f, 0}), IsColor(kStageGrey));
}

TEST_F(Trails, EveryEnableStartsEmptyAndADisabledTrailIsHidden) {
    WriteTrail("flare", R"({"maxPoints": 20, "minDistance": 0.1, "lifeTime": 5})");
    Boot();
    RGUINode* model = Spawn("flare");
    RGUINode* flare = model->FindChildNodeByPath("Flare");
    RGUISRPTrailRenderer& trail = TrailOf(model);
    for (int frame = 1; frame <= 6; ++frame) {
        FlareOf(model).SetPosition({frame * 0.5f, 0, 0});
        StepFrames();
    }
    // The trail must hold points before it is switched off, or the count of 0 after the next
    // enable would prove nothing.
    EXPECT_GT(trail.GetPointUsedCount(), 2);
    RGUIRenderer& renderer = *flare->GetEntity()->TryGetRendererCom();
    EXPECT_FALSE(renderer.GetForceRenderingOff());
    ASSERT_EQ(game.Run("flare.transform:Find('Flare').gameObject:SetActive(false)"), "");
    StepFrames();
    EXPECT_TRUE(renderer.GetForceRenderingOff());
    ASSERT_EQ(game.Run("flare.transform:Find('Flare').gameObject:SetActive(true)"), "");
    // Read before any frame runs, so it is the enable itself that empties the ring, not a later
    // update.
    EXPECT_EQ(trail.GetPointUsedCount(), 0);
    // Clearing a ring that is already empty must not show the renderer. It comes back only once
    // frames have run and given the strip something to draw.
    trail.Clear();
    EXPECT_TRUE(renderer.GetForceRenderingOff());
    StepFrames(2);
    EXPECT_FALSE(renderer.GetForceRenderingOff());
}

TEST_F(Trails, TheStripTurnsToFaceACameraThatMovesWhileTheTrailStandsStill) {
    // A life of 100 keeps the points in place while the trail stands still and only the camera
    // moves.
    WriteTrail("flare", R"({"maxPoints": 20, "minDistance": 0.1, "lifeTime": 100, "baseWidth": 0.5})");
    Boot();
    RGUINode* model = Spawn("flare");
    RGUISRPTrailRenderer& trail = TrailOf(model);
    for (int frame = 1; frame <= 12; ++frame) {
        FlareOf(model).SetPosition({frame * 0.25f, 0, 0});
        StepFrames();
    }
    ASSERT_GT(trail.GetPointUsedCount(), 4);
    // Each older point's pair of sides spans its width across both the trail and the line of sight.
    const auto expectFacing = [&](Vector3 camera) {
        const std::span<const RGUITrailRenderMesh::Vertex_POS_COLOR_UV0> vertices =
            trail.GetRenderMesh()->GetVertices();
        // The mesh keeps its vertices in the node's space, so they are brought back to the world
        // before they are compared with the camera's position.
        const Matrix4x4 toWorld = FlareOf(model).GetLocalToWorldMatrix();
        // The head's pair and the tail's are left out. The check above for more than 4 points
        // leaves at least three pairs, for 5 points the pairs 1, 2 and 3, so the loop cannot pass
        // by doing nothing.
        for (int i = 1; i + 1 < trail.GetPointUsedCount(); ++i) {
            const Vector3 left = toWorld.MultiplyPoint3x4(vertices[2 * i].pos);
            const Vector3 right = toWorld.MultiplyPoint3x4(vertices[2 * i + 1].pos);
            const Vector3 across = Normalized(right - left), sight = Normalized((left + right) * 0.5f - camera);
            // The node moved along x alone, so a dot product of 0 with the x axis means square to
            // the trail; the next one means square to the line from the camera to the pair's
            // middle.
            EXPECT_NEAR(Dot(across, {1, 0, 0}), 0, 1e-4f) << i;
            EXPECT_NEAR(Dot(across, sight), 0, 1e-4f) << i << " seen from " << camera;
        }
    };
    host::Transform& camera = *host::Camera::GetMain()->GetTransform();
    expectFacing(camera.GetPosition());
    // The trail stands still while the camera goes round to look down on it. The trails read where the camera was
    // when it last drew, so each move shows in the second frame after it.
    camera.SetPosition({1.5f, 10, 0});
    camera.SetEulerAngles({90, 0, 0});
    StepFrames(2);
    expectFacing(camera.GetPosition());
    // Only the position changes here and the camera goes on looking straight down, so the strip
    // has to follow where the camera is, not which way it is turned.
    camera.SetPosition({1.5f, 3, -6});
    StepFrames(2);
    expectFacing(camera.GetPosition());
}

TEST_F(Trails, TheStripShowsEachChangeOfItsWidthOrColourSettingsAndEachCountAtTheNextFrame) {
    WriteTrail("flare", R"({"maxPoints": 12, "minDistance": 0.1, "lifeTime": 100, "baseWidth": 1})");
    Boot();
    RGUINode* model = Spawn("flare");
    RGUISRPTrailRenderer& trail = TrailOf(model);
    // Full width at the head, none at the tail.
    trail.widthCurve = AnimationCurve::Linear(0, 0, 1, 1);
    int frame = 0;
    const auto step = [&] {
        // The counter is shared by all the steps of the test and is never set back, so after a
        // clear the node goes on from where it was, 0.25 a frame, well past the minimum distance.
        FlareOf(model).SetPosition({++frame * 0.25f, 0, 0});
        StepFrames();
    };
    const auto widthAt = [&](int place) {
        const auto vertices = trail.GetRenderMesh()->GetVertices();
        return Distance(vertices[2 * place].pos, vertices[2 * place + 1].pos);
    };
    const auto headColour = [&] { return trail.GetRenderMesh()->GetVertices()[0].color; };
    // The widths spread over the points drawn, so every count has its own: the tail's is always nothing, as the trail
    // fills and as it fills again after a clear.
    const auto expectSpread = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            step();
            const int used = trail.GetPointUsedCount();
            // With fewer than two points there is no quad, and the vertices need not describe the
            // current points.
            if (used < 2) continue;
            // The curve is read at 1 - i / (used - 1), so the tail reads it at 0 and the head at 1
            // for any count. Dividing by the ring's size instead would leave a part-filled trail
            // with a tail of some width.
            EXPECT_EQ(widthAt(used - 1), 0) << used << " points";
            EXPECT_GT(widthAt(0), 0.9f) << used << " points";
            // With two points, used - 2 is the head, which has just been checked.
            if (used > 2) {
                EXPECT_GT(widthAt(used - 2), 0) << used << " points";
            }
        }
    };
    expectSpread(30);
    trail.Clear();
    expectSpread(6);
    expectSpread(30);
    // The ring has to be full from here on, as place 11 is read below as the tail.
    ASSERT_EQ(trail.GetPointUsedCount(), 12);
    const float headWidth = widthAt(0);
    trail.baseWidth = 2;
    step();
    EXPECT_NEAR(widthAt(0), 2 * headWidth, 1e-4f);
    // A flat curve gives both ends the same width: 0.25 times the base width of 2 is 0.5, half of
    // the first head's 1 * 1.
    trail.widthCurve = AnimationCurve::Linear(0, 0.25f, 1, 0.25f);
    step();
    EXPECT_NEAR(widthAt(0), 0.5f * headWidth, 1e-4f);
    EXPECT_NEAR(widthAt(11), 0.5f * headWidth, 1e-4f);

    EXPECT_EQ(headColour().g, 1);
    // Both keys hold the same red, so the colour does not depend on where along the gradient the
    // head reads. Green falling from 1 to 0 is what shows the change.
    trail.colorGradient.colorKeys = {{.color = {1, 0, 0, 1}, .time = 0}, {.color = {1, 0, 0, 1}, .time = 1}};
    step();
    EXPECT_EQ(headColour().r, 1);
    EXPECT_EQ(headColour().g, 0);
    // A moving colour offset moves the colours from frame to frame.
    trail.colorGradient.colorKeys = {{.color = {0, 0, 0, 1}, .time = 0}, {.color = {1, 1, 1, 1}, .time = 1}};
    trail.colorSpeed = 0.5f;
    step();
    const Color before = headColour();
    step();
    // At 60 frames a second a speed of 0.5 shifts the offset by about 0.0083 a frame, and from
    // black to white red follows the place in the gradient, so the change clears 0.005. The
    // absolute value allows for either direction and for a wrap.
    EXPECT_GT(std::abs(headColour().r - before.r), 0.005f);
}

TEST_F(Trails, EachSideOfTheStripIsItsPointMovedAcrossByHalfTheWidthInTheNodesSpaceToTheBit) {
    WriteTrail("flare", R"({"maxPoints": 10, "minDistance": 0.05, "lifeTime": 100, "baseWidth": 0.37})");
    Boot();
    RGUINode* model = Spawn("flare");
    RGUISRPTrailRenderer& trail = TrailOf(model);
    trail.widthCurve = AnimationCurve::Linear(0, 0.3f, 1, 1.1f);
    // A node turned, scaled and moved, so that every product and sum of its inverse rounds.
    host::Transform& flare = FlareOf(model);
    flare.SetEulerAngles({17.3f, -48.1f, 71.9f});
    flare.SetLocalScale({1.3f, 0.7f, 2.1f});
    for (int frame = 1; frame <= 25; ++frame) {
        flare.SetPosition({frame * 0.31f, std::sin(frame * 0.7f), 0.2f * frame});
        StepFrames();
    }
    const int used = trail.GetPointUsedCount();
    // The ring must be full, since the index below uses the number of used points as the size of
    // the ring.
    ASSERT_EQ(used, 10);
    const std::span<const RGUISRPTrailRenderer::TrailPointData> points = trail.GetPoints();
    // The head is the point that stands exactly where the node is now. Its slot is not known
    // beforehand, because a full ring goes on overwriting its slots in turn.
    const auto head =
        std::ranges::find_if(points, [&](const auto& point) { return point.worldPos == flare.GetPosition(); });
    ASSERT_NE(head, points.end());
    const Matrix4x4 toLocal = flare.GetWorldToLocalMatrix();
    const auto vertices = trail.GetRenderMesh()->GetVertices();
    for (int i = 0; i < used; ++i) {
        // Walks from the head to older points, wrapping at the start of the ring. With the head in
        // slot 2, pair 3 is (2 - 3 + 10) % 10 = slot 9; without the added size the remainder would
        // be negative.
        const auto& point = points[(head - points.begin() - i + used) % used];
        // The head reads the curve at 1, so its width is 1.1 * 0.37 = 0.407, and the tail at 0 has
        // 0.3 * 0.37 = 0.111. The comparisons below are exact, so grouping these products
        // differently may change the last bit and fail them.
        const float width =
            trail.widthCurve.Evaluate(1 - static_cast<float>(i) / static_cast<float>(used - 1)) * trail.baseWidth;
        const Vector3 half = point.rightDir * (width * 0.5f);
        const Vector3 left = toLocal.MultiplyPoint3x4(point.worldPos - half);
        const Vector3 right = toLocal.MultiplyPoint3x4(point.worldPos + half);
        EXPECT_EQ(vertices[2 * i].pos.x, left.x) << i;
        EXPECT_EQ(vertices[2 * i].pos.y, left.y) << i;
        EXPECT_EQ(vertices[2 * i].pos.z, left.z) << i;
        EXPECT_EQ(vertices[2 * i + 1].pos.x, right.x) << i;
        EXPECT_EQ(vertices[2 * i + 1].pos.y, right.y) << i;
        EXPECT_EQ(vertices[2 * i + 1].pos.z, right.z) << i;
    }
}

TEST_F(Trails, TheStripsUGrowsWithItsLengthInTileModeAndSpansTheLengthOnceInStretchMode) {
    WriteTrail("flare", R"({"maxPoints": 10, "minDistance": 0.05, "lifeTime": 100})");
    Boot();
    RGUINode* model = Spawn("flare");
    RGUISRPTrailRenderer& trail = TrailOf(model);
    trail.uvScale = {2, 0.75f};
    host::Transform& flare = FlareOf(model);
    const auto uOf = [&](int pair) { return trail.GetRenderMesh()->GetVertices()[2 * pair].uv0.x; };
    // Both modes run on the same trail, so each round begins by bringing the node back and
    // clearing what the round before left behind.
    for (const auto mode : {RGUISRPTrailRenderer::TextureMode::Tile, RGUISRPTrailRenderer::TextureMode::Stretch}) {
        SCOPED_TRACE(EnumName(mode));
        trail.textureMode = mode;
        // Standing still, the trail has no length; the strip's u stays 0 rather than a quotient of zeros.
        flare.SetPosition({0, 0, 0});
        trail.Clear();
        StepFrames(3);
        ASSERT_GE(trail.GetPointUsedCount(), 2);
        EXPECT_EQ(uOf(0), 0);
        EXPECT_EQ(uOf(1), 0);

        // Drops the points gathered while standing still, so that the ring holds the moving run
        // alone.
        trail.Clear();
        for (int frame = 1; frame <= 25; ++frame) {
            flare.SetPosition({frame * 0.31f, 0, 0});
            StepFrames();
        }
        const int used = trail.GetPointUsedCount();
        ASSERT_EQ(used, 10);
        const auto vertices = trail.GetRenderMesh()->GetVertices();
        // The path runs along x only, so the distance between two pairs is simply the difference
        // of their x.
        const float length = vertices[0].pos.x - vertices[2 * (used - 1)].pos.x;
        // Stretch divides by the segments of every live point, the oldest's to the point already gone included.
        float total = 0;
        for (const auto& point : trail.GetPoints()) total += point.distance;
        const float stretch = mode == RGUISRPTrailRenderer::TextureMode::Tile ? 1 : total;
        EXPECT_EQ(uOf(0), 0);
        // For a pair 1.24 behind the head, Tile gives 2 * 1.24 = 2.48; Stretch over a total of 6.2
        // gives 0.4. As that total counts one segment beyond the strip, the tail in Stretch mode
        // stays a little short of 2.
        EXPECT_NEAR(uOf(used - 1), 2 * length / stretch, 1e-4f);
        for (int i = 1; i < used; ++i) {
            const float back = vertices[0].pos.x - vertices[2 * i].pos.x;
            EXPECT_NEAR(uOf(i), 2 * back / stretch, 1e-4f) << i;
            EXPECT_EQ(vertices[2 * i].uv0.y, 0) << i;
            EXPECT_EQ(vertices[2 * i + 1].uv0.y, 0.75f) << i;
        }
    }
}

TEST_F(Trails, TheStripsUvScrollsByTheParticleClockAndWrapsIntoOneTile) {
    WriteTrail("flare", R"({"maxPoints": 10, "minDistance": 0.05, "lifeTime": 100, "textureMode": "Tile"})");
    Boot();
    RGUINode* model = Spawn("flare");
    RGUISRPTrailRenderer& trail = TrailOf(model);
    ASSERT_EQ(trail.textureMode, RGUISRPTrailRenderer::TextureMode::Tile);
    trail.uvScale = {1, 0.75f};
    // A backward scroll wraps into the tile too.
    trail.uvScrollX = 0.25f;
    trail.uvScrollY = -0.5f;
    for (int frame = 1; frame <= 30; ++frame) {
        FlareOf(model).SetPosition({frame * 0.1f, 0, 0});
        StepFrames();
        const float now = ParticleCalcUtil::GetTime();
        // Subtracting the floor keeps the offset from 0 up to 1 for either sign. At 3 seconds u is
        // 0.75, and v is -1.5 - (-2) = 0.5. The comparisons are exact, so the clock has to read
        // here as it did when the strip was built.
        const float u = 0.25f * now - std::floor(0.25f * now), v = -0.5f * now - std::floor(-0.5f * now);
        const auto vertices = trail.GetRenderMesh()->GetVertices();
        if (trail.GetPointUsedCount() < 2) continue;
        // The head's u is none but the scroll; every pair moves by the same offset.
        EXPECT_EQ(vertices[0].uv0.x, u) << frame;
        EXPECT_EQ(vertices[0].uv0.y, v) << frame;
        // Only the offset is wrapped, not the sum: with v at 0.5 the other side has 1.25. Wrapping
        // each side by itself would tear the texture across the strip.
        EXPECT_EQ(vertices[1].uv0.y, v + 0.75f) << frame;
        EXPECT_EQ(vertices[2].uv0.y, v) << frame;
    }
}

TEST_F(Trails, ALockedStripSpansItsNodesUpAxisAndIsClearWhereItRunsAlongTheNodesForwardAxis) {
    WriteTrail("flare",
               R"({"maxPoints": 40, "minDistance": 0.05, "lifeTime": 100, "baseWidth": 0.5, "lockRotation": true})");
    Boot();
    RGUINode* model = Spawn("flare");
    RGUISRPTrailRenderer& trail = TrailOf(model);
    ASSERT_TRUE(trail.lockRotation);
    // A quarter turn about x: the node's up is the world's z, and its forward the world's -y.
    host::Transform& flare = FlareOf(model);
    flare.SetEulerAngles({90, 0, 0});
    const Vector3 up = flare.GetRotation() * Vector3{0, 1, 0};
    ASSERT_NEAR(up.z, 1, 1e-5f);
    // Across the forward axis, then along it.
    for (int frame = 1; frame <= 10; ++frame) {
        flare.SetPosition({frame * 0.2f, 0, 0});
        StepFrames();
    }
    for (int frame = 1; frame <= 10; ++frame) {
        // The second leg starts from x = 2, where the first one ended, so the path is an L with
        // its corner at (2, 0, 0) and its second leg runs down the node's forward axis.
        flare.SetPosition({2, -frame * 0.2f, 0});
        StepFrames();
    }
    const int used = trail.GetPointUsedCount();
    ASSERT_GT(used, 8);
    const auto vertices = trail.GetRenderMesh()->GetVertices();
    const Matrix4x4 toWorld = flare.GetLocalToWorldMatrix();
    int lastAcross = -1;
    float lastAcrossX = -1;
    for (int i = 0; i < used; ++i) {
        const Vector3 left = toWorld.MultiplyPoint3x4(vertices[2 * i].pos);
        const Vector3 right = toWorld.MultiplyPoint3x4(vertices[2 * i + 1].pos);
        const Vector3 at = (left + right) * 0.5f;
        const float alpha = vertices[2 * i].color.a;
        EXPECT_EQ(vertices[2 * i + 1].color.a, alpha) << i;
        // The sign of y tells the legs apart, since the first one lies at y = 0. Pairs just past
        // the corner, between the two limits, are not judged.
        if (at.y < -0.1f) {
            EXPECT_EQ(alpha, 0) << "along the forward axis, pair " << i;
            continue;
        }
        if (std::abs(at.y) > 1e-4f) continue;
        // Keeps the pair with the greatest x on the first leg, which is the newest point before
        // the corner. It is noted before the next line skips the pairs near the turn.
        if (at.x > lastAcrossX) lastAcross = i, lastAcrossX = at.x;
        if (at.x > 1.5f) continue;
        // Well back from the turn, the strip is seen, and lies across the node's up axis whatever the camera does.
        EXPECT_GT(alpha, 0.9f) << i;
        EXPECT_NEAR(Dot(Normalized(right - left), up), 1, 1e-4f) << i;
    }
    // The last point before the turn moved across the forward axis, but its newer neighbour ran along it.
    ASSERT_GE(lastAcross, 0);
    EXPECT_EQ(vertices[2 * lastAcross].color.a, 0);
}

/// Batch frames of a trail that circles and a mesh particle that moves, turns, scales and recolours.
class WarmEffects : public EffectStage {
protected:
    WarmEffects() : EffectStage({320, 240}, true) {
        // This text does not go through Format, so its braces are single, unlike those in
        // WriteTrail's.
        WriteModel("flare", R"({
            "MaterialAttach": {"materials": [{"renderer": "Flare", "material": "effect.mat"}]},
            "children": [{"name": "Flare", "MeshFilter": {}, "MeshRenderer": {},
                "SRPTrailRenderer": {"maxPoints": 64, "minDistance": 0.01, "lifeTime": 100}}]})");
        // A square of side 2 about the origin, as one face of four corners.
        game.Write("assets/meshes/quad.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 1 2 3 4");
        WriteModel("coin", R"({
            "MeshAttach": {"meshes": [{"renderer": "Coin", "mesh": "meshes/quad.obj"}]},
            "MaterialAttach": {"materials": [{"renderer": "Coin", "material": "effect.mat"}]},
            "children": [{"name": "Coin", "MeshFilter": {}, "MeshRenderer": {}, "MeshParticleRenderer": {
                "main": {"duration": 1, "isLoop": true, "isLocal": true, "forceInvisiblesUpdate": true},
                "move": {"type": "TargetDistance", "moveDistance": [2, 0, 0]},
                "rotation": {"type": "TargetEuler", "axesVelocity": [0, 0, 90]},
                "scale": {"type": "TargetScale", "scaleTarget": [2, 2, 2]},
                "colorGradient": {"gradient": {"colors": [{"color": "#FFFFFF", "time": 0},
                                                          {"color": "#00FFFF", "time": 1}]}}}}]})");
    }
};

TEST_F(WarmEffects, MovingTrailsAndMeshParticlesAllocateNothingOnceWarm) {
    Boot();
    RGUINode* flare = Spawn("flare");
    const host::Transform& coin = *Spawn("coin")->FindChildNodeByPath("Coin")->GetGameObject()->GetTransform();
    const RGUISRPTrailRenderer& trail = *flare->FindChildNodeByPath("Flare")->GetCom<RGUISRPTrailRenderer>();
    host::Transform& head = *flare->FindChildNodeByPath("Flare")->GetGameObject()->GetTransform();
    float angle = 0;
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            angle += 0.05f;
            head.SetPosition({std::cos(angle), std::sin(angle), 0});
            StepFrames();
        }
    };
    // At a point every second frame, 160 frames offer about 80 points for 64 places, so the ring
    // is full. They also take the coin past the end of its one-second loop more than once, so
    // whatever a restart needs has been allocated before the counting begins.
    frames(160);
    ASSERT_EQ(trail.GetPointUsedCount(), 64) << "a full ring, drawn whole every frame";
    const Vector3 coinAt = coin.GetLocalPosition();
    // Each frame's steps of theirs, counted apart from the frame itself: the graphics driver takes memory as it
    // draws, which is not theirs.
    int64_t allocations = 0;
    for (int frame = 0; frame < 20; ++frame) {
        // A whole frame, draw included, runs outside the count between the counted steps, so those
        // steps always follow a frame that was really drawn.
        frames(1);
        allocations += CountAllocations([&] {
            angle += 0.05f;
            head.SetPosition({std::cos(angle), std::sin(angle), 0});
            RGUIRunners::Update();
            RGUIRunners::LateUpdate();
        });
    }
    EXPECT_EQ(allocations, 0);
    // Without this, a coin that had stopped would also allocate nothing and the test would pass
    // for the wrong reason.
    EXPECT_NE(coin.GetLocalPosition(), coinAt) << "the coin was at work meanwhile";
}

}  // namespace
}  // namespace skiff::test
