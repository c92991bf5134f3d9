/*
 * Plays generated tones through the audio manager and checks the result on the sources, on the
 * players it returns and in the captured mix. An item picks a sub-item, takes a source from the
 * pool and yields a controller; the manager starts that controller, advances its fades and gives
 * the source back when the sound is over. Items and groups can refuse a play, which then returns a
 * shared dummy player. Time passes only as the tests step frames, so intervals, fades and clip
 * lengths are chosen to fall clearly on one side of each step. The last tests load items from a
 * packed bundle and use them from Lua.
 */
#include "gameplay/audio/audio_manager.h"

#include <gmock/gmock.h>

#include <map>
#include <set>

#include "app/lua/binder.h"
#include "host/audio/audio_device.h"
#include "host/bundle/asset_bundle.h"
#include "host/loop/time.h"
#include "host/lua/binding.h"
#include "host/math/random.h"
#include "support/audio.h"
#include "support/frames.h"
#include "support/game/content.h"
#include "support/script.h"

namespace skiff::Vantrel {
namespace {

using test::StepSeconds;
using testing::FloatNear;

// Holds the helpers that build items in code and look at the manager's objects. The mix capture is
// a member, so it is still there while the destructor's body takes the manager down.
class FrameworkAudio : public testing::Test {
protected:
    ~FrameworkAudio() override {
        // Asks first whether there is a manager, since Instance would make one just to destroy it.
        // Removing it gives the next test a fresh manager and pool.
        if (AudioManager::InstanceExisted()) AudioManager::Instance().GetGameObject()->Destroy();
    }

    /// A loaded tone, named so that a test can tell which sub-item sounds.
    Ref<host::AudioClip> Tone(std::string_view name, double seconds, float hz = 440) {
        std::string error;
        Ref<host::AudioClip> clip = host::AudioClip::Decode(
            name, std::make_shared<const Bytes>(test::MakeWav(hz, seconds)), host::AudioType::Wav, error);
        // Waits until the clip is fully loaded, so that no test depends on when decoding ends; a
        // decoding error is shown with the failure.
        EXPECT_TRUE(clip && clip->FinishLoading()) << error;
        return clip;
    }

    AudioSubItem Sub(std::string_view name, double seconds, float weight = 1) {
        AudioSubItem sub;
        sub.audioClip = Tone(name, seconds);
        sub.weight = weight;
        return sub;
    }

    Ref<AudioItem> Item(AudioItem::AudioPlayMode mode, std::vector<AudioSubItem> subs) {
        Ref<AudioItem> item = MakeRef<AudioItem>();
        item->SetName("item");
        item->playMode = mode;
        item->subItems = std::move(subs);
        return item;
    }

    // A refused play gives the shared default dummy, so comparing with that one object tells a
    // refusal from a real player.
    static bool IsDummy(const Ref<IAudioPlayer>& player) {
        return player == Ref<IAudioPlayer>(AudioDummyController::Default());
    }

    /// The sources that hang under the manager, in use.
    static std::vector<host::AudioSource*> SourcesInUse() {
        std::vector<host::AudioSource*> sources;
        // Looks at direct children only. The pool's object is one of them but carries no source,
        // and freed sources hang one level deeper, so both are left out. Several tests rely on the
        // order of the list being the order in which the sounds were played.
        for (host::Transform* child = AudioManager::Instance().GetTransform()->GetFirstChild(); child;
             child = child->GetNextSibling()) {
            if (auto* source = child->GetGameObject()->GetComponent<host::AudioSource>()) sources.push_back(source);
        }
        return sources;
    }

    /// The names of the clips that sound now.
    static std::vector<std::string> Sounding() {
        std::vector<std::string> names;
        // A source in use may be silent, for instance when its controller was made but not
        // started, so being in use is not enough.
        for (host::AudioSource* source : SourcesInUse())
            if (source->IsPlaying() && source->GetClip()) names.push_back(source->GetClip()->GetName());
        return names;
    }

    test::MixCapture mix;
};

TEST_F(FrameworkAudio, AnIntervalAndACountRefusePlaysUntilTheManagerCollectsAFinishedOne) {
    const Ref<AudioItem> spaced = Item(AudioItem::AudioPlayMode::SequencePick, {Sub("tick", 0.2)});
    // The interval counts from a last play at time 0, so it holds at the start too: here it ends half a second from
    // now, however long the process took to get here.
    const double interval = host::Clock::Now() + 0.5;
    // The interval is the clock's present value plus 0.5. If the clock reads 4, it is 4.5 seconds,
    // and the first play is allowed when the clock passes 4.5.
    spaced->interval = static_cast<float>(interval);
    EXPECT_TRUE(IsDummy(AudioManager::Play(spaced.Get())));
    StepSeconds(0.55);
    EXPECT_FALSE(IsDummy(AudioManager::Play(spaced.Get())));
    EXPECT_TRUE(IsDummy(AudioManager::Play(spaced.Get())));
    // After a real play the whole interval has to pass again, not just the half second from
    // before, so the wait is as long as the interval itself.
    StepSeconds(interval + 0.05);
    EXPECT_FALSE(IsDummy(AudioManager::Play(spaced.Get())));
    EXPECT_GT(mix.Peak(), 0.2f);

    const Ref<AudioItem> counted = Item(AudioItem::AudioPlayMode::SequencePick, {Sub("tock", 0.3)});
    counted->maxCount = 2;
    const auto first = AudioManager::Play(counted.Get());
    EXPECT_FALSE(IsDummy(first));
    EXPECT_FALSE(IsDummy(AudioManager::Play(counted.Get())));
    EXPECT_TRUE(IsDummy(AudioManager::Play(counted.Get())));
    // The refused third play is not counted; otherwise the count could never return to 0 through
    // the two that finish.
    EXPECT_EQ(counted->playingCount, 2);
    // Longer than the 0.3 second clip, which leaves the manager frames in which to notice the end
    // and lower the count.
    StepSeconds(0.5);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_EQ(counted->playingCount, 0) << "the manager finished both";
    EXPECT_FALSE(IsDummy(AudioManager::Play(counted.Get())));

    // A group spaces the plays of all its items alike.
    const Ref<AudioGroup> group = MakeRef<AudioGroup>();
    group->interval = 0.3f;
    const Ref<AudioItem> grouped = Item(AudioItem::AudioPlayMode::SequencePick, {Sub("tap", 0.1)});
    grouped->audioGroup = group;
    StepSeconds(0.35);
    EXPECT_FALSE(IsDummy(AudioManager::Play(grouped.Get())));
    EXPECT_TRUE(IsDummy(AudioManager::Play(grouped.Get())));
    StepSeconds(0.35);
    EXPECT_FALSE(IsDummy(AudioManager::Play(grouped.Get())));

    // Finished sources wait, inactive and renamed, under the pool's object.
    host::Transform* pool = AudioManager::Instance().GetTransform()->Find(AudioManager::kPoolObjectName);
    ASSERT_TRUE(pool);
    ASSERT_NE(pool->GetFirstChild(), nullptr);
    EXPECT_EQ(pool->GetFirstChild()->GetName(), "Free Audio Source");
    EXPECT_FALSE(pool->GetFirstChild()->GetGameObject()->GetActiveSelf());
}

TEST_F(FrameworkAudio, AFullGroupCutsTheSoundThatEndsSoonestOrRefuses) {
    const Ref<AudioGroup> group = MakeRef<AudioGroup>();
    group->eliminationMode = AudioGroup::EliminationMode::StopByLeftTime;
    group->maxCount = 1;
    AudioSubItem fading = Sub("long", 3);
    // The cut sound needs a fade-out long enough to be observed: cut at 0.5 seconds, it is at half
    // volume at 1.0 and gone by 1.6.
    fading.fadeOutTime = 1;
    const Ref<AudioItem> item = Item(AudioItem::AudioPlayMode::SequencePick, {fading});
    item->audioGroup = group;
    const auto first = AudioManager::Play(item.Get());
    StepSeconds(0.5);
    const auto second = AudioManager::Play(item.Get());
    ASSERT_FALSE(IsDummy(second));
    StepSeconds(0.5);
    EXPECT_TRUE(second->IsPlaying()) << "the new one starts at once";
    EXPECT_TRUE(first->IsPlaying()) << "the cut one fades for its fade-out time";
    const std::vector<host::AudioSource*> sources = SourcesInUse();
    ASSERT_EQ(sources.size(), 2u);
    // The first source belongs to the older sound, half a second into its one-second fade. For
    // that time the group has two sources in use although its limit is 1.
    EXPECT_THAT(sources[0]->GetVolume(), FloatNear(0.5f, 0.05f));
    StepSeconds(0.6);
    EXPECT_FALSE(first->IsPlaying());

    group->eliminationMode = AudioGroup::EliminationMode::SkipCurrent;
    // Emptying this list does not make room: the second sound is still going, and the group goes
    // on refusing.
    group->playgings.clear();
    EXPECT_TRUE(IsDummy(AudioManager::Play(item.Get())));
}

TEST_F(FrameworkAudio, AmongSoundsThatEndAlikeTheGroupCutsTheOneThatBeganFirst) {
    const Ref<AudioGroup> group = MakeRef<AudioGroup>();
    group->eliminationMode = AudioGroup::EliminationMode::StopByLeftTime;
    group->maxCount = 3;
    const Ref<AudioItem> item = Item(AudioItem::AudioPlayMode::SequencePick, {Sub("tone", 3)});
    item->audioGroup = group;
    std::vector<Ref<IAudioPlayer>> players;
    // All four start without a frame between them, so their remaining times are equal and the
    // fourth play has to choose by age. There is no fade-out here, so the first stops within the
    // call itself.
    for (int play = 0; play < 4; ++play) players.push_back(AudioManager::Play(item.Get()));
    ASSERT_FALSE(IsDummy(players[3]));
    EXPECT_FALSE(players[0]->IsPlaying());
    for (int play = 1; play < 4; ++play) EXPECT_TRUE(players[play]->IsPlaying()) << play;
}

TEST_F(FrameworkAudio, AGroupOutlivesTheManagerThatStoppedItsSounds) {
    const Ref<AudioGroup> group = MakeRef<AudioGroup>();
    group->eliminationMode = AudioGroup::EliminationMode::StopByLeftTime;
    group->maxCount = 1;
    const Ref<AudioItem> item = Item(AudioItem::AudioPlayMode::SequencePick, {Sub("tone", 3)});
    item->audioGroup = group;
    Ref<IAudioPlayer> held = AudioManager::Play(item.Get());
    // Destroys the manager while its sound is still playing and the test still holds the player.
    AudioManager::Instance().GetGameObject()->Destroy();
    StepSeconds(0.1);
    // The stopped sound still fills the group, and no longer plays, so there is none to cut.
    EXPECT_FALSE(held->IsPlaying());
    EXPECT_TRUE(IsDummy(AudioManager::Play(item.Get())));
    // Letting go of the last reference held here does not free the place in the group either.
    held = nullptr;
    EXPECT_TRUE(IsDummy(AudioManager::Play(item.Get())));
}

TEST_F(FrameworkAudio, AShuffleSoundsEachSubItemOnceBeforeAnyRepeats) {
    const Ref<AudioItem> item =
        Item(AudioItem::AudioPlayMode::ShufflePick, {Sub("a", 0.1), Sub("b", 0.1), Sub("c", 0.1)});
    // Three plays make one pass through the shuffle. The set must hold all three names after each
    // pass, so a repeat inside a pass would leave one out; the order within a pass is left open.
    for (int round = 0; round < 3; ++round) {
        std::set<std::string> heard;
        for (int play = 0; play < 3; ++play) {
            AudioManager::Play(item.Get());
            const std::vector<std::string> sounding = Sounding();
            ASSERT_EQ(sounding.size(), 1u);
            heard.insert(sounding[0]);
            // Twice the length of a clip, so the last one has ended and exactly one sounds when
            // the next is played.
            StepSeconds(0.2);
        }
        EXPECT_EQ(heard, (std::set<std::string>{"a", "b", "c"})) << "round " << round;
    }
}

TEST_F(FrameworkAudio, ARandomPickFollowsTheWeightsOrIsUniformWithoutThem) {
    // A fixed seed gives the same picks in each run, so the tolerances below cannot fail by chance
    // now and then.
    Random::Seed(7);
    AudioSourcePool& pool = *AudioManager::Instance().GetSourcePool();
    // Calls the item directly, which makes a controller with its clip already set but does not
    // start it. Finishing it at once frees the source, so the next round again finds its own at
    // index 0 and thousands of picks need no frames.
    const auto tally = [&](AudioItem& item) {
        std::map<std::string, int> counts;
        for (int play = 0; play < 4000; ++play) {
            const Ref<IAudioController> controller = item.Play(pool);
            ++counts[SourcesInUse().at(0)->GetClip()->GetName()];
            controller->FinshAudio();
        }
        return counts;
    };
    const Ref<AudioItem> weighted =
        Item(AudioItem::AudioPlayMode::RandomPick, {Sub("one", 0.1, 1), Sub("three", 0.1, 3)});
    std::map<std::string, int> counts = tally(*weighted);
    // Weights 1 and 3 share 4000 picks as about 1000 and 3000, a ratio of 3.
    EXPECT_THAT(static_cast<double>(counts["three"]) / counts["one"], testing::DoubleNear(3, 0.3));

    const Ref<AudioItem> flat = Item(AudioItem::AudioPlayMode::RandomPick, {Sub("x", 0.1, 0), Sub("y", 0.1, 0)});
    counts = tally(*flat);
    // With no weight at all each of the two is expected 2000 times. The standard deviation is
    // about 32, so the 200 allowed on either side is wide.
    EXPECT_THAT(counts["x"], testing::AllOf(testing::Gt(1800), testing::Lt(2200)));

    // A walk that picks nothing (a weight that is not a number) gives its count back.
    const Ref<AudioItem> broken =
        Item(AudioItem::AudioPlayMode::RandomPick, {Sub("n", 0.1, std::numeric_limits<float>::quiet_NaN())});
    broken->maxCount = 1;
    // The play is first counted and then finds nothing to pick. If the count stayed at 1, the
    // limit of 1 would shut the item for good.
    EXPECT_TRUE(IsDummy(broken->Play(pool)));
    EXPECT_EQ(broken->playingCount, 0);
    // This mode yields the dummy even for an item with a playable sub-item.
    EXPECT_TRUE(IsDummy(Item(AudioItem::AudioPlayMode::ShuffleLoop, {Sub("s", 0.1)})->Play(pool)));
}

TEST_F(FrameworkAudio, ASequenceLoopPlaysItsSubItemsInTurnOnOneSourceAndFadesBeforeAnEnd) {
    AudioSubItem fading = Sub("second", 2);
    fading.fadeOutTime = 1;
    // One pass lasts 0.5 + 2 + 0.5 = 3 seconds, so the 3.3 seconds below run into the first
    // sub-item again.
    const Ref<AudioItem> item =
        Item(AudioItem::AudioPlayMode::SequenceLoop, {Sub("first", 0.5), fading, Sub("third", 0.5)});
    const auto player = AudioManager::Play(item.Get());
    std::vector<std::string> order;
    float volumeLate = 1;
    for (int frame = 0; frame < 3.3 * 60; ++frame) {
        test::StepFrames(1);
        // Checked in each frame: the loop goes from one clip to the next without ever holding a
        // second source.
        ASSERT_EQ(SourcesInUse().size(), 1u);
        const std::vector<std::string> sounding = Sounding();
        // Notes a name only when it differs from the last one, which turns many frames of one clip
        // into a single entry.
        if (!sounding.empty() && (order.empty() || order.back() != sounding[0])) order.push_back(sounding[0]);
        host::AudioSource& source = *SourcesInUse()[0];
        // Half way into the second's last second.
        if (source.GetClip()->GetName() == "second" && std::fabs(source.GetTime() - 1.5f) < 0.02f)
            volumeLate = source.GetVolume();
    }
    EXPECT_THAT(order, testing::ElementsAre("first", "second", "third", "first"));
    // The fade starts at 1 second of the 2 second clip, so at 1.5 the volume is half. Had no frame
    // come close enough to 1.5, the starting value of 1 would make this fail.
    EXPECT_THAT(volumeLate, FloatNear(0.5f, 0.1f));
    EXPECT_TRUE(player->IsPlaying());
    player->Stop();
    // Long enough for the loop to have moved on to its next sub-item, had the stop not ended it.
    StepSeconds(0.6);
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(FrameworkAudio, AFadeInCountsItsDelayAndASubItemWithoutGroupTakesTheItems) {
    const Ref<host::AudioMixerGroup> itemGroup = MakeRef<host::AudioMixerGroup>("item", 1.0f);
    const Ref<host::AudioMixerGroup> ownGroup = MakeRef<host::AudioMixerGroup>("own", 1.0f);
    AudioSubItem delayed = Sub("delayed", 2);
    delayed.delay = 0.5f;
    // The fade runs from the moment of the play and not from the first sound: when the delay of
    // 0.5 ends, the volume is already at half.
    delayed.fadeInTime = 1;
    AudioSubItem own = Sub("own", 2);
    own.outputAudioMixerGroup = ownGroup;
    const Ref<AudioItem> item = Item(AudioItem::AudioPlayMode::SequencePick, {delayed, own});
    item->outputAudioMixerGroup = itemGroup;

    const auto player = AudioManager::Play(item.Get());
    host::AudioSource& source = *SourcesInUse().at(0);
    // The first sub-item has no mixer group of its own and falls back to the item's.
    EXPECT_EQ(source.GetOutputAudioMixerGroup(), itemGroup.Get());
    StepSeconds(0.55);
    EXPECT_THAT(source.GetVolume(), FloatNear(0.55f, 0.05f)) << "the delay already counted towards the fade";
    // Drops what was captured during the delay, so that the peak below can come only from the time
    // after it.
    mix.Clear();
    StepSeconds(0.2);
    EXPECT_GT(mix.Peak(), 0.1f);

    // The sequence moves on by one for each play, so this one takes the second sub-item, whose own
    // group wins over the item's.
    AudioManager::Play(item.Get());
    EXPECT_EQ(SourcesInUse().at(1)->GetOutputAudioMixerGroup(), ownGroup.Get());
    AudioManager::StopAll();
    StepSeconds(0.1);
    EXPECT_FALSE(player->IsPlaying());
}

// A stop during a fade-in starts the fade-out, but the fade-in sets the volume while it lasts; the fade-out's end
// still ends the sound.
TEST_F(FrameworkAudio, AStopDuringAFadeInKeepsToTheFadeInAndEndsWhenTheFadeOutRunsOut) {
    AudioSubItem sub = Sub("swell", 4);
    sub.fadeInTime = 2;
    sub.fadeOutTime = 1;
    const auto player = AudioManager::Play(Item(AudioItem::AudioPlayMode::SequencePick, {sub}).Get());
    host::AudioSource& source = *SourcesInUse().at(0);
    StepSeconds(0.5);
    player->Stop();
    StepSeconds(0.3);
    EXPECT_THAT(source.GetVolume(), FloatNear(0.4f, 0.03f)) << "0.8 s into a 2 s fade-in, not 0.3 s into the fade-out";
    EXPECT_TRUE(player->IsPlaying());
    // By now 1.1 seconds have passed since the stop, more than the one-second fade-out, while the
    // clip itself has seconds left.
    StepSeconds(0.8);
    EXPECT_FALSE(player->IsPlaying());
}

// Each play draws the volume, the pitch and the start offset afresh, each within its spread.
TEST_F(FrameworkAudio, ASourceTakesTheSubItemsVolumePitchAndStartEachWithinItsSpread) {
    AudioSubItem sub = Sub("wide", 4);
    sub.volume = 0.5f;
    sub.randomVolume = 0.1f;
    sub.pitch = 1.2f;
    sub.randomPitch = 0.1f;
    sub.startAt = 2;
    sub.randomStartAt = 0.5f;
    const Ref<AudioItem> item = Item(AudioItem::AudioPlayMode::SequencePick, {sub});
    item->volume = 0.8f;
    std::set<float> pitches, starts;
    for (int play = 0; play < 8; ++play) {
        AudioManager::Play(item.Get());
        const host::AudioSource& source = *SourcesInUse().back();
        // The spread is applied to the sub-item's volume before the item's factor: 0.8 times 0.4
        // to 0.6 gives 0.32 to 0.48.
        EXPECT_THAT(source.GetVolume(), FloatNear(0.8f * 0.5f, 0.8f * 0.1f + 1e-6f)) << play;
        EXPECT_THAT(source.GetPitch(), FloatNear(1.2f, 0.1f + 1e-6f)) << play;
        EXPECT_THAT(source.GetTime(), FloatNear(2, 0.5f + 1e-3f)) << play;
        pitches.insert(source.GetPitch());
        starts.insert(source.GetTime());
    }
    // More than one value among eight plays shows that the draw is made for each play and not once
    // for the item.
    EXPECT_GT(pitches.size(), 1u);
    EXPECT_GT(starts.size(), 1u);
}

TEST_F(FrameworkAudio, ASoundStaysWhereItWasPlayedOrFollowsItsTransformUntilThatIsDestroyed) {
    const Ref<AudioItem> item = Item(AudioItem::AudioPlayMode::SequencePick, {Sub("a", 2)});
    item->spatialBlend = 1;
    AudioManager::Play(item.Get(), Vector3(1, 2, 3));
    host::GameObject* walker = host::GameObject::Create("walker");
    walker->GetTransform()->SetPosition({5, 0, -2});
    walker->GetTransform()->SetLocalScale({2, 2, 2});
    AudioManager::Play(item.Get(), walker->GetTransform());
    ASSERT_EQ(SourcesInUse().size(), 2u);
    // The sources are in order of play: the first was given a fixed point, the second a transform
    // to follow.
    host::AudioSource& placed = *SourcesInUse()[0];
    host::AudioSource& following = *SourcesInUse()[1];
    EXPECT_EQ(placed.GetSpatialBlend(), 1);

    test::StepFrames();
    EXPECT_EQ(placed.GetTransform()->GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(following.GetTransform()->GetPosition(), Vector3(5, 0, -2));
    // The following source takes over the scale of its target as well as the position.
    EXPECT_EQ(following.GetTransform()->GetLocalScale(), Vector3(2, 2, 2));
    walker->GetTransform()->SetPosition({6, 0, -2});
    test::StepFrames();
    EXPECT_EQ(following.GetTransform()->GetPosition(), Vector3(6, 0, -2));

    walker->Destroy();
    test::StepFrames();
    // With its target gone, the source keeps the last position it copied and plays on to its end.
    EXPECT_EQ(following.GetTransform()->GetPosition(), Vector3(6, 0, -2));
    EXPECT_TRUE(following.IsPlaying());
}

TEST_F(FrameworkAudio, TheManagerIsMadeOnFirstUseAndHangsFreedSourcesUnderItsPool) {
    // Holds only if earlier tests took their manager down, which the fixture's destructor sees to.
    ASSERT_FALSE(AudioManager::InstanceExisted());
    // There is nothing to stop; the call serves to show that even this creates the manager.
    AudioManager::StopAll();
    ASSERT_TRUE(AudioManager::InstanceExisted()) << "every static operation reaches the manager through Instance";
    host::Transform* pool = AudioManager::Instance().GetTransform()->GetFirstChild();
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->GetGameObject()->GetName(), "Audio Source Pool");

    Ref<IAudioPlayer> player = AudioManager::Play(Item(AudioItem::AudioPlayMode::SequencePick, {Sub("a", 0.1)}).Get());
    ASSERT_EQ(SourcesInUse().size(), 1u);
    StepSeconds(0.3);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(SourcesInUse().empty());
    ASSERT_TRUE(pool->GetFirstChild());
    EXPECT_EQ(pool->GetFirstChild()->GetGameObject()->GetName(), "Free Audio Source");
    EXPECT_FALSE(pool->GetFirstChild()->GetGameObject()->GetActiveSelf());
}

// Items, groups, mixer groups and clips come from a packed bundle, the clip decoding as it loads.
TEST_F(FrameworkAudio, APackedItemLoadsWithItsClipGroupAndMixerAndSounds) {
    test::Content content;
    const Bytes wav = test::MakeWav(440, 1);
    // The length is passed explicitly because the sound is binary data, and a zero byte in it
    // would otherwise end the text.
    content.Write("assets/sounds/clips/chime.wav",
                  std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()));
    content.Write("assets/sounds/mixers/ui.mixer.json", R"({"volume": 0.5})");
    content.Write("assets/sounds/groups/ui.audiogroup.json", R"({"eliminationMode": "StopByLeftTime", "maxCount": 2})");
    content.Write("assets/sounds/chime.audioitem.json", R"({
        "playMode": "RandomPick", "volume": 0.8, "interval": 0.25, "audioGroup": "assets/sounds/groups/ui.audiogroup.json",
        "outputAudioMixerGroup": "assets/sounds/mixers/ui.mixer.json",
        "subItems": [{"audioClip": "assets/sounds/clips/chime.wav", "weight": 2, "fadeOutTime": 0.1}]})");
    content.Pack();
    const auto bundle =
        host::AssetBundle::LoadFromFile(content.GetCdnFolder() + "/" + content.FindPublished("sounds_"));
    ASSERT_TRUE(bundle);
    const Ref<AudioItem> item = bundle->Load<AudioItem>("chime.asset");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetPlayMode(), AudioItem::AudioPlayMode::RandomPick);
    EXPECT_FLOAT_EQ(item->volume, 0.8f);
    ASSERT_TRUE(item->audioGroup && item->outputAudioMixerGroup);
    EXPECT_EQ(item->audioGroup->eliminationMode, AudioGroup::EliminationMode::StopByLeftTime);
    EXPECT_EQ(item->audioGroup->maxCount, 2);
    EXPECT_FLOAT_EQ(item->outputAudioMixerGroup->GetVolume(), 0.5f);
    ASSERT_EQ(item->GetSubItems().size(), 1u);
    const AudioSubItem& sub = item->GetSubItems()[0];
    EXPECT_FLOAT_EQ(sub.weight, 2);
    EXPECT_FLOAT_EQ(sub.fadeOutTime, 0.1f);
    // The clip may still be decoding after the item has loaded, so its length is read only once
    // loading has finished.
    ASSERT_TRUE(sub.Clip() && sub.Clip()->FinishLoading());
    EXPECT_THAT(sub.Clip()->GetLength(), FloatNear(1, 0.01f));
    EXPECT_TRUE(item->IsValid());

    // Gets past the item's interval of 0.25, which counts from time 0 and could otherwise refuse
    // the first play.
    StepSeconds(0.3);
    const auto player = AudioManager::Play(item.Get());
    ASSERT_FALSE(IsDummy(player));
    mix.Clear();
    StepSeconds(0.3);
    // Measures inside the captured 0.3 seconds and away from both ends, so that the start of the
    // sound does not affect the result.
    const float played = mix.Peak(0.05, 0.25);
    EXPECT_THAT(mix.DominantHz(0.05, 0.25), testing::DoubleNear(440, 10));
    player->Stop();
    // Outlasts the 0.1 second fade-out, so the packed item is silent before the bare source is
    // measured alone.
    StepSeconds(0.5);

    // The same clip on a bare source: the item's 0.8 and its group's 0.5 make 0.4 of that.
    host::AudioSource* bare = host::GameObject::Create("bare")->AddComponent<host::AudioSource>();
    bare->SetClip(sub.Clip());
    bare->Play();
    mix.Clear();
    StepSeconds(0.3);
    EXPECT_THAT(played / mix.Peak(0.05, 0.25), FloatNear(0.4f, 0.03f));
}

TEST_F(FrameworkAudio, ScriptsReadAnItemAndMakeItsControllerWithoutStartingIt) {
    lua::State state;
    LuaBinder::Bind(state);
    const Ref<AudioItem> item = Item(AudioItem::AudioPlayMode::SequencePick, {Sub("a", 1), Sub("b", 1)});
    item->delay = 0.5f;
    host::GameObject* root = host::GameObject::Create("roots");
    lua::Push(state.Raw(), item);
    lua_setglobal(state.Raw(), "item");
    lua::Push(state.Raw(), root->GetTransform());
    lua_setglobal(state.Raw(), "root");
    // A single transform is not accepted; the working call below passes two, and the same object
    // may serve as both.
    EXPECT_THAT(test::RunLua(state, "AudioSourcePool.New(root)"),
                testing::HasSubstr("invalid arguments to ctor method: Vantrel.AudioSourcePool.New"));
    ASSERT_EQ(test::RunLua(state, R"(
        assert(item.Delay == 0.5 and item.PlayMode == AudioItem.AudioPlayMode.SequencePick, tostring(item.PlayMode))
        assert(#item.SubItems == 2 and item:IsValid())
        controller = item:Play(AudioSourcePool.New(root, root))
        assert(controller.LeftTime == 1 and not controller.IsPlaying)
    )"),
              "");
    // The count rises when the controller is made, not when it starts, so a script that never
    // starts one still takes up a place.
    EXPECT_EQ(item->playingCount, 1);
    StepSeconds(1);
    // The source was made under the transform the script handed to the pool, and it already has
    // the first sub-item's clip.
    auto* source = root->GetTransform()->GetFirstChild()->GetGameObject()->GetComponent<host::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetClip()->GetName(), "a");
    // A whole second has passed, beyond the item's delay of 0.5, so the silence is not just that
    // delay.
    EXPECT_FALSE(source->IsPlaying()) << "made, not started";
    ASSERT_EQ(test::RunLua(state, "item:Reset()"), "");
    // Reset returns the count to 0 although the controller was never finished.
    EXPECT_EQ(item->playingCount, 0);
}

TEST(FrameworkAudioPacking, NamesAFieldThatLeadsNowhere) {
    test::Content content;
    content.Write("assets/sounds/a.audioitem.json", R"({"subItems": [{"audioClip": "assets/sounds/missing.wav"}]})");
    // The error must name the field that refers to the absent file, so that an author can find the
    // entry to correct.
    EXPECT_THAT([&] { content.Pack(); }, testing::ThrowsMessage<std::exception>(testing::HasSubstr("audioClip")));
}

}  // namespace
}  // namespace skiff::Vantrel
