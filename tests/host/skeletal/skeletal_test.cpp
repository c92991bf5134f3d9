/*
 * Follows one small hand-built skeleton from its data to a finished mesh. Parse sends the data
 * from Gull through Serialize and ParseSkeleton, so the tests play and draw what has survived the
 * binary format. A Skeleton holds local poses and attachments, AnimationState writes to them in
 * Apply, and UpdateWorldTransform must run after local changes before world poses are read.
 * MeshInstruction then counts what there is to draw, and MeshGenerator fills the mesh from that
 * count and the skeleton.
 */
#include <gmock/gmock.h>

#include "host/skeletal/animation_state.h"
#include "host/skeletal/atlas.h"
#include "host/skeletal/mesh_generator.h"

namespace skiff::host::skeletal {
namespace {

using testing::ElementsAre;

// Both regions are 64 by 32 on a 128 by 64 page: body in the top left, wing in the bottom right.
constexpr std::string_view kAtlas =
    "gull.png\nsize: 128, 64\nbody\n  xy: 0, 0\n  size: 64, 32\nwing\n  xy: 64, 32\n"
    "  size: 64, 32\n";

/// A body quad on the root, a wing mesh on a bone that "flap" turns, and "glide" moving the root.
SkeletonData Gull() {
    SkeletonData data;
    data.name = "gull";
    data.bones = {{"root"}, {"wing", 0, 10, 0}};
    data.slots = {{"body", 0, Color::White(), "body"}, {"wing", 1, Color::White(), "wing"}};
    AttachmentData body{"body", AttachmentType::Region};
    body.width = 4;
    body.height = 2;
    AttachmentData wing{"wing", AttachmentType::Mesh};
    wing.vertices = {0, 0, 2, 0, 2, 1};
    wing.uvs = {0, 1, 1, 1, 1, 0};
    wing.triangles = {0, 1, 2};
    AttachmentData folded = wing;
    folded.name = "folded";
    data.skins = {{"default", {{0, body}, {1, wing}, {1, folded}}}};
    data.events = {{"beat", 3, 0.5f, "down"}};
    // The second field is an index whose list depends on the timeline's type: bone 1 here, but
    // slot 1 for fold.
    TimelineData turn{TimelineType::Rotate, 1, {0, 1}, {0, 90}, {CurveType::Linear, CurveType::Linear}};
    TimelineData beat{TimelineType::Event, 0, {0.5f}};
    beat.events = {0};
    TimelineData fold{TimelineType::Attachment, 1, {0.75f}};
    fold.names = {"folded"};
    TimelineData move{TimelineType::Translate, 0, {0}, {5, 0}, {CurveType::Stepped}};
    data.animations = {{"flap", 1, {turn, beat, fold}}, {"glide", 1, {move}}};
    return data;
}

std::shared_ptr<const SkeletonData> Parse(const SkeletonData& data, const Atlas* atlas = nullptr) {
    return ParseSkeleton(data.Serialize(), 1,
                         [atlas](std::string_view name) { return atlas ? atlas->FindRegion(name) : nullptr; });
}

TEST(SkeletonData, ParsesWhatItWritesAndRefusesABrokenTree) {
    const auto data = Parse(Gull());
    EXPECT_EQ(data->FindBone("wing"), 1);
    EXPECT_EQ(data->FindAnimation("flap")->timelines.size(), 3u);
    EXPECT_EQ(ParseSkeleton(Gull().Serialize(), 2, nullptr)->bones[1].x, 20) << "scaled";

    struct Case {
        const char* what;
        std::function<void(SkeletonData&)> damage;
    };
    // The gull has two bones, two slots, three wing corners and one event, so bone 2, corner 3 and
    // event 1 are the first that do not exist. A parent must also come before its child, and a
    // second root is refused.
    const Case cases[] = {
        {"a parent after its child", [](SkeletonData& d) { d.bones[1].parent = 1; }},
        {"a parent out of range", [](SkeletonData& d) { d.bones[1].parent = 9; }},
        {"a second root", [](SkeletonData& d) { d.bones[1].parent = -1; }},
        {"a slot's bone", [](SkeletonData& d) { d.slots[0].bone = 2; }},
        {"a corner", [](SkeletonData& d) { d.skins[0].entries[1].attachment.triangles[2] = 3; }},
        {"a timeline's target", [](SkeletonData& d) { d.animations[0].timelines[0].target = 5; }},
        {"an event", [](SkeletonData& d) { d.animations[0].timelines[1].events[0] = 1; }},
        {"a weight list",
         [](SkeletonData& d) {
             d.skins[0].entries[1].attachment.bones = {2, 0};
         }},
    };
    for (const Case& c : cases) {
        SkeletonData broken = Gull();
        c.damage(broken);
        EXPECT_THROW(Parse(broken), std::runtime_error) << c.what;
    }
    const Bytes bytes = Gull().Serialize();
    // Cuts the data at many lengths, none of them the full one, so the parser must notice a
    // missing tail wherever it falls.
    for (std::size_t size = 0; size < bytes.size(); size += 11)
        EXPECT_THROW(ParseSkeleton(ByteSpan(bytes).first(size), 1, nullptr), std::runtime_error) << size;
}

TEST(Atlas, ReadsPagesAndRegionsWithVFlipped) {
    std::vector<std::string> loaded;
    const Atlas atlas(kAtlas, [&](AtlasPage& page, std::string_view path) {
        loaded.emplace_back(path);
        page.width *= 1;
    });
    EXPECT_THAT(loaded, ElementsAre("gull.png"));
    const AtlasRegion* wing = atlas.FindRegion("wing");
    ASSERT_NE(wing, nullptr);
    // On the 128 by 64 page wing spans x 64 to 128 and y 32 to 64, counted from the top. v counts
    // from the bottom: 1 - 32 / 64 = 0.5 for the upper edge and 1 - 64 / 64 = 0 for the lower.
    EXPECT_FLOAT_EQ(wing->u, 0.5f);
    EXPECT_FLOAT_EQ(wing->u2, 1);
    EXPECT_FLOAT_EQ(wing->v, 0.5f);
    EXPECT_FLOAT_EQ(wing->v2, 0);

    const Atlas sized("a.png\nregion\n  xy: 0, 0\n  size: 8, 8\n",
                      [](AtlasPage& page, std::string_view) { page.width = page.height = 16; });
    EXPECT_FLOAT_EQ(sized.FindRegion("region")->u2, 0.5f) << "the loader sized the page";
    EXPECT_THROW(Atlas("a.png\nregion\n", nullptr), std::runtime_error) << "a page nobody sized";
    EXPECT_THROW(Atlas("a.png\nsize: 4, x\n", nullptr), std::runtime_error);
    EXPECT_THROW(Atlas("size: 4, 4\n", nullptr), std::runtime_error);
}

TEST(Skeleton, PosesChildrenUnderTheirParentsAndFlips) {
    Skeleton skeleton(Parse(Gull()));
    // Turning the root by 90 degrees carries the wing's (10, 0) to (0, 10). World poses are
    // brought up to date by UpdateWorldTransform, so it follows each change.
    skeleton.GetLocalPoses()[0].rotation = 90;
    skeleton.UpdateWorldTransform();
    EXPECT_NEAR(skeleton.GetWorldPoses()[1].x, 0, 1e-4);
    EXPECT_NEAR(skeleton.GetWorldPoses()[1].y, 10, 1e-4);
    skeleton.SetFlipX(true);
    skeleton.GetLocalPoses()[0].rotation = 0;
    skeleton.UpdateWorldTransform();
    EXPECT_NEAR(skeleton.GetWorldPoses()[1].x, -10, 1e-4);
    EXPECT_TRUE(skeleton.SetAttachment(1, "folded"));
    EXPECT_FALSE(skeleton.SetAttachment(1, "missing"));
    EXPECT_EQ(skeleton.GetAttachments()[1]->name, "folded");
}

struct StateTest : testing::Test {
    StateTest() : skeleton(Parse(Gull())) {
        auto mixes = std::make_shared<AnimationStateData>(Parse(Gull()));
        mixes->SetMix("flap", "glide", 0.5f);
        state = std::make_unique<AnimationState>(mixes);
        const auto note = [this](std::string what) {
            return [this, what](const TrackEntry& entry) {
                notes.push_back(fmt::format("{} {}", what, entry.GetAnimationName()));
            };
        };
        state->OnStart().Add(note("start"));
        state->OnComplete().Add(note("complete"));
        state->OnEnd().Add(note("end"));
        state->OnEvent().Add([this](const TrackEntry&, const EventData& event) {
            notes.push_back(
                fmt::format("event {} {} {} {}", event.name, event.intValue, event.floatValue, event.stringValue));
        });
    }

    void Step(float seconds) {
        // The order matters: Update moves the time on, Apply writes the local poses for it, and
        // the world poses are then built from those.
        state->Update(seconds);
        state->Apply(skeleton);
        skeleton.UpdateWorldTransform();
    }

    Skeleton skeleton;
    std::unique_ptr<AnimationState> state;
    std::vector<std::string> notes;
};

TEST_F(StateTest, PlaysTellsAndMixesByTheTable) {
    state->SetAnimation(0, "flap", true);
    Step(0.5f);
    EXPECT_FLOAT_EQ(skeleton.GetLocalPoses()[1].rotation, 45);
    Step(0.3f);
    EXPECT_EQ(skeleton.GetAttachments()[1]->name, "folded");
    state->SetAnimation(0, "glide", false);
    Step(0.25f);  // half way through the mix: flap at 1.05 s, 4.5 degrees, towards glide's none
    EXPECT_NEAR(skeleton.GetLocalPoses()[1].rotation, 2.25f, 1e-3);
    EXPECT_FLOAT_EQ(skeleton.GetLocalPoses()[0].x, 2.5f);
    Step(0.25f);
    // flap passes its 1 s end while it is being mixed out, yet no complete is told for it, and its
    // own end comes only when the half-second mix is over.
    EXPECT_THAT(notes, ElementsAre("start flap", "event beat 3 0.5 down", "start glide", "end flap"));
}

TEST_F(StateTest, QueuesClearsAndMixesOutToTheSetUpPose) {
    state->SetAnimation(0, "flap", false);
    // A delay of 0 starts glide one mix length before flap's end, at 1 - 0.5 = 0.5 s, which the
    // 0.6 s step passes.
    state->AddAnimation(0, "glide", false, 0);
    Step(0.6f);
    EXPECT_EQ(state->GetCurrent(0)->GetAnimationName(), "glide") << "it starts the mix before flap's end";
    state->SetEmptyAnimation(0, 1);
    Step(0.5f);
    EXPECT_NEAR(skeleton.GetLocalPoses()[0].x, 2.5f, 1e-4);
    notes.clear();
    state->ClearTracks();
    EXPECT_EQ(state->GetCurrent(0), nullptr);
    EXPECT_THAT(notes, ElementsAre("end <empty>", "end glide"));
}

TEST_F(StateTest, AListenerMaySetAnimationsFromInsideAnother) {
    state->OnComplete().Add([this](const TrackEntry& entry) {
        // glide loops and may complete too; without the test on the name it would be set anew each
        // time.
        if (entry.GetAnimationName() == "flap") state->SetAnimation(0, "glide", true);
    });
    state->SetAnimation(0, "flap", false);
    Step(1.01f);
    EXPECT_EQ(state->GetCurrent(0)->GetAnimationName(), "glide");
    Step(0.6f);
    EXPECT_THAT(notes, testing::Contains("end flap"));
}

TEST(MeshGenerator, MakesColouredQuadsAndMeshesAndClips) {
    const Atlas atlas(kAtlas, nullptr);
    SkeletonData data = Gull();
    Skeleton skeleton(Parse(data, &atlas));
    skeleton.SetColor({1, 0.5f, 1, 0.5f});
    MeshInstruction instruction;
    instruction.Build(skeleton);
    EXPECT_EQ(instruction.vertexCount, 7);
    EXPECT_EQ(instruction.triangleCount, 3);
    MeshGenerator generator;
    generator.settings.zSpacing = -0.1f;
    SkeletonMesh mesh;
    generator.Generate(skeleton, instruction, mesh, 2);
    ASSERT_EQ(mesh.GetVertexCount(), 7);
    // The body is 4 wide around its bone, so its left edge is at -2 * 2 = -4. The z spacing
    // checked next stays at -0.1, as the scale of 2 does not touch it.
    EXPECT_FLOAT_EQ(mesh.positions[0].x, -4) << "scaled";
    EXPECT_FLOAT_EQ(mesh.positions[4].z, -0.1f);
    // Alpha 0.5 gives 128, and the colours are multiplied by it: red 1 * 0.5 gives 128, green 0.5
    // * 0.5 gives 64.
    EXPECT_EQ(mesh.colors[0], Color32(128, 64, 128, 128)) << "premultiplied";
    EXPECT_FLOAT_EQ(mesh.uvs[0].y, 0.5f) << "the body's bottom is half way up the page";
    EXPECT_EQ(mesh.boundsMax.x, 24);

    // A clipping square around the body's right half keeps that half.
    AttachmentData clip{"clip", AttachmentType::Clipping};
    clip.vertices = {0, -5, 10, -5, 10, 5, 0, 5};
    clip.endSlot = 1;  // the body, once the mask's slot comes first
    // The new slot at the front shifts the others by one, so skin entries and attachment timelines
    // must be moved too. Rotate and translate timelines name bones and stay as they are.
    data.slots.insert(data.slots.begin(), {"mask", 0, Color::White(), "clip"});
    for (SkinEntry& entry : data.skins[0].entries) ++entry.slot;
    data.skins[0].entries.push_back({0, clip});
    for (AnimationData& animation : data.animations)
        for (TimelineData& timeline : animation.timelines)
            if (timeline.type == TimelineType::Attachment) ++timeline.target;
    Skeleton clipped(Parse(data, &atlas));
    MeshInstruction other;
    other.Build(clipped);
    EXPECT_TRUE(other.hasActiveClipping);
    EXPECT_FALSE(other.HasEqualGeometry(instruction));
    generator.Generate(clipped, other, mesh);
    EXPECT_FLOAT_EQ(mesh.boundsMin.x, 0);
    // The cut at x = 0 meets the middle of the quad's diagonal: one of its triangles keeps a
    // four-cornered piece, which takes two triangles, and the other keeps a single triangle.
    EXPECT_EQ(mesh.triangles.size(), 4u * 3) << "three for the half quad, and the wing, past the end slot, whole";
    EXPECT_FLOAT_EQ(mesh.boundsMax.x, 12);
}

TEST(MeshGenerator, DoubleBuffersTakeTurns) {
    // A buffer handed out is left alone by the next GetNext and comes back with the one after.
    DoubleBufferedMesh buffers;
    DoubleBufferedMesh::Buffer* first = &buffers.GetNext();
    EXPECT_NE(&buffers.GetNext(), first);
    EXPECT_EQ(&buffers.GetNext(), first);
}

}  // namespace
}  // namespace skiff::host::skeletal
