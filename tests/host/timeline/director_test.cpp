/*
 * Drives a PlayableDirector over a small cut scene and checks which clip callbacks come, in which
 * order and with what time. The fixture registers a factory for recorders, builds the asset and
 * sets manual updates, so time moves by Advance() unless a test changes the mode. Recorders and
 * the stop event write into one shared list of notes, which the tests compare. A changed mute flag
 * is followed by RebuildGraph() before the graph is advanced again.
 */
#include "host/timeline/director.h"

#include <gmock/gmock.h>

#include "host/bundle/asset_bundle.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "pack/formats.h"
#include "support/frames.h"

namespace skiff::host {
namespace {

using testing::ElementsAre;

/// Writes down what it hears, by the clip's name.
struct Recorder final : PlayableBehaviour {
    Recorder(std::vector<std::string>& notes, std::string name) : notes(notes), name(std::move(name)) {}
    void OnGraphStart(const PlayableFrame&) override { notes.push_back(name + " start"); }
    void OnBehaviourPlay(const PlayableFrame& frame) override {
        // The time is local to the clip: with the director at 1.5, clip b, which starts at 1,
        // writes 0.5.
        notes.push_back(fmt::format("{} play {}", name, frame.time));
    }
    void ProcessFrame(const PlayableFrame& frame) override {
        notes.push_back(fmt::format("{} at {}", name, frame.time));
        // Calling an empty std::function throws, and a recorder has no hook until a test sets one.
        if (onFrame) onFrame(frame);
    }
    void OnBehaviourPause(const PlayableFrame&) override { notes.push_back(name + " pause"); }
    void OnPlayableDestroy(const PlayableFrame&) override { notes.push_back(name + " teardown"); }

    std::vector<std::string>& notes;
    std::string name;
    std::function<void(const PlayableFrame&)> onFrame;
};

TimelineClip Span(std::string name, double start, double duration) {
    TimelineClip clip;
    clip.displayName = std::move(name);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

/// A group holding a custom track of two clips and an animation track; a control track at the top.
TimelineAsset::Data CutScene() {
    TimelineAsset::Data data;
    TrackAsset::Data group{"actors", TrackKind::Group};
    // The 0 is the parent's index in data.tracks, so the group has to stay first there; the
    // control track's -1 puts it at the top.
    TrackAsset::Data captions{
        "captions", TrackKind::Custom, "Test.Recorder", false, 0, {Span("a", 0, 1), Span("b", 1, 1)}};
    TimelineClip move = Span("move", 0, 2);
    // The animation is named, not held: the asset finds it through the lookup passed to its
    // constructor.
    move.clipName = "slide";
    TrackAsset::Data actor{"actor", TrackKind::Animation, "", false, 0, {move}};
    TrackAsset::Data control{"effects", TrackKind::Control, "", false, -1, {Span("fx", 0, 2)}};
    data.tracks = {group, captions, actor, control};
    return data;
}

struct DirectorTest : testing::Test {
    DirectorTest() {
        test::StepFrames();
        TimelineBehaviours::Register("Test.Recorder",
                                     [this](PlayableDirector&, const TrackAsset&, const TimelineClip& clip) {
                                         auto recorder = std::make_unique<Recorder>(notes, clip.displayName);
                                         // Borrowed: the unique_ptr goes to the caller, so this
                                         // pointer dangles once the recorder is destroyed.
                                         if (clip.displayName == "b") secondClip = recorder.get();
                                         return recorder;
                                     });
        // X runs from 0 to 10 in 2 seconds, so 0.5 seconds give 2.5.
        slide = MakeRef<AnimationClip>(
            "slide", 2, WrapMode::Once,
            std::vector{ClipCurve{"", AnimatedChannel::PositionX, AnimationCurve::Linear(0, 0, 2, 10)}});
        asset = MakeRef<TimelineAsset>("scene", CutScene(), [this](std::string_view) { return slide; });
        object = GameObject::Create("stage");
        actor = GameObject::Create("hero");
        director = object->AddComponent<PlayableDirector>();
        director->SetTimeUpdateMode(DirectorUpdateMode::Manual);
        director->SetPlayableAsset(asset);
        director->OnStopped().Add([this](PlayableDirector&) { notes.push_back("stopped"); });
    }
    // The body runs before the members are destroyed, so a note written during these calls still
    // finds its list.
    ~DirectorTest() override {
        object->Destroy();
        actor->Destroy();
    }

    // Searches the outputs only, so a group's name gives null, as an unknown name does.
    const TrackAsset* Track(std::string_view name) const {
        for (const PlayableBinding& output : asset->GetOutputs())
            if (output.streamName == name) return output.sourceObject;
        return nullptr;
    }

    std::vector<std::string> notes;
    Recorder* secondClip = nullptr;
    Ref<AnimationClip> slide;
    Ref<TimelineAsset> asset;
    GameObject* object;
    GameObject* actor;
    PlayableDirector* director;
};

TEST_F(DirectorTest, OutputsAreEveryTrackButGroupsInTreeOrder) {
    std::vector<std::string> names;
    for (const PlayableBinding& output : asset->GetOutputs()) names.push_back(output.streamName);
    EXPECT_THAT(names, ElementsAre("captions", "actor", "effects"));
    // The latest clip end sets the length: b ends at 1 + 1, move and fx at 0 + 2.
    EXPECT_DOUBLE_EQ(asset->GetDuration(), 2);
    EXPECT_EQ(asset->GetRootTracks()[0]->GetChildTracks().size(), 2u);
}

// Time goes to 0.5, inside a, then to 1.5, inside b. Both behaviours start with the graph, but the
// play call waits for the first evaluation inside the clip, and a is paused before b plays.
TEST_F(DirectorTest, CallsEachClipAsItsTimeComesAndGoes) {
    director->Play();
    director->Advance(0.5);
    director->Advance(1);
    director->Pause();
    EXPECT_THAT(notes, ElementsAre("a start", "b start", "a play 0.5", "a at 0.5", "a pause", "b play 0.5", "b at 0.5",
                                   "b pause"));
    notes.clear();
    // No clip is playing after Pause(), so the teardowns come without a second pause, and the stop
    // event comes last.
    director->Stop();
    EXPECT_THAT(notes, ElementsAre("a teardown", "b teardown", "stopped"));
    EXPECT_DOUBLE_EQ(director->GetTime(), 0);
}

TEST_F(DirectorTest, AnAnimationTrackMovesWhatIsBoundToIt) {
    director->SetGenericBinding(Track("actor"), actor);
    director->Play();
    director->Advance(0.5);
    EXPECT_FLOAT_EQ(actor->GetTransform()->GetLocalPosition().x, 2.5f);
    EXPECT_EQ(director->GetGenericBinding(Track("actor")), actor);
    // Track() still searches the fixture's first asset, so the key below is the same track; the
    // change of asset drops the binding.
    director->SetPlayableAsset(MakeRef<TimelineAsset>("other", CutScene()));
    EXPECT_EQ(director->GetGenericBinding(Track("actor")), nullptr) << "bindings belong to the asset";
}

TEST_F(DirectorTest, EndsByItsWrapMode) {
    director->SetExtrapolationMode(DirectorWrapMode::Hold);
    director->Play();
    // Hold clamps 5 to the length of 2 and goes on playing; b is evaluated at its very end, 2 - 1.
    director->Advance(5);
    EXPECT_EQ(director->GetState(), PlayState::Playing);
    EXPECT_DOUBLE_EQ(director->GetTime(), 2);
    EXPECT_THAT(notes.back(), "b at 1") << "held on the last frame";

    director->SetExtrapolationMode(DirectorWrapMode::Loop);
    // From the held 2, this reaches 2.25, which wraps to 0.25.
    director->Advance(0.25);
    EXPECT_DOUBLE_EQ(director->GetTime(), 0.25);

    notes.clear();
    director->SetExtrapolationMode(DirectorWrapMode::None);
    // 0.25 + 2 passes the end, so the director stops itself, drops the graph and raises the event
    // once.
    director->Advance(2);
    EXPECT_EQ(director->GetState(), PlayState::Paused);
    EXPECT_FALSE(director->HasGraph());
    EXPECT_EQ(std::ranges::count(notes, "stopped"), 1);
}

TEST_F(DirectorTest, AMutedGroupMutesWhatIsInIt) {
    asset->GetTracks()[0]->SetMuted(true);
    director->Play();
    director->Advance(0.5);
    EXPECT_TRUE(notes.empty());
    asset->GetTracks()[0]->SetMuted(false);
    // The director's time survives the rebuild: 0.5 + 0.1 gives 0.6.
    director->RebuildGraph();
    director->Advance(0.1);
    EXPECT_THAT(notes, ElementsAre("a start", "b start", "a play 0.6", "a at 0.6"));
}

TEST_F(DirectorTest, ABehaviourMayStopTheDirectorMidFrame) {
    director->SetTimeUpdateMode(DirectorUpdateMode::GameTime);
    director->Play();
    // Goes past 1, where b begins, so that the next frame is processed by b.
    test::StepSeconds(1.05);
    ASSERT_NE(secondClip, nullptr);
    // Stop() runs inside the recorder's own ProcessFrame(), while the director is still
    // evaluating.
    secondClip->onFrame = [this](const PlayableFrame& frame) { frame.director->Stop(); };
    test::StepFrames(2);
    EXPECT_EQ(director->GetState(), PlayState::Paused);
    EXPECT_EQ(std::ranges::count(notes, "stopped"), 1);
    EXPECT_EQ(std::ranges::count(notes, "b teardown"), 1);
}

TEST_F(DirectorTest, ReadsBackWhatItWrites) {
    const pack::HostAsset assets[] = {{"slide", "animationclip", slide->Serialize()},
                                      {"scene", "playable", asset->Serialize()}};
    // The timeline refers to its animation by name, so slide travels beside it in the same bundle.
    const Ref<AssetBundle> bundle = AssetBundle::LoadFromBytes(pack::WriteHostBundle("scenes", assets));
    const Ref<TimelineAsset> read = RefCast<TimelineAsset>(bundle->LoadAsset("scene", &TimelineAsset::kAssetType));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetOutputTrackCount(), 3);
    EXPECT_EQ(read->GetOutputs()[1].sourceObject->GetAnimationClip(0)->GetName(), "slide");

    TimelineAsset::Data looped = CutScene();
    // Track 1 names itself as its parent, a cycle that the constructor has to refuse.
    looped.tracks[1].parent = 1;
    EXPECT_THROW(TimelineAsset("bad", looped), DamagedAsset) << "a track may not hold itself";
}

}  // namespace
}  // namespace skiff::host
