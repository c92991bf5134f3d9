/*
 * Plays generated tones through the mixer and measures what comes out, so pitch, loudness, side
 * and timing are checked on the mixed samples and not only on the state of the sources. The usual
 * path is to decode a clip, finish its loading, give it to a source on a new game object, play it,
 * step the frames and read a window of the capture. Windows are in seconds since the capture was
 * last cleared, so a test clears it before it measures a change. The last two tests need a mixer
 * that has not been opened yet and therefore run in processes of their own.
 */
#include <gmock/gmock.h>

#include "host/audio/audio_clip.h"
#include "host/audio/audio_device.h"
#include "host/audio/audio_source.h"
#include "host/http/audio_clip_handler.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "support/audio.h"
#include "support/frames.h"
#include "support/log_capture.h"
#include "support/own_process.h"

namespace skiff::host {
namespace {

using test::MixCapture;
using test::StepSeconds;
using testing::DoubleNear;
using testing::FloatNear;

// Finishes the loading at once, so callers can play the clip without stepping frames first. A
// failed decode is recorded with its error and gives null, so a test that goes on to use the
// clip's members has to check it.
Ref<AudioClip> Decoded(const Bytes& bytes, AudioType type = AudioType::Unknown) {
    std::string error;
    Ref<AudioClip> clip = AudioClip::Decode("tone", std::make_shared<const Bytes>(bytes), type, error);
    EXPECT_TRUE(clip) << error;
    if (clip) {
        EXPECT_TRUE(clip->FinishLoading()) << clip->GetError();
    }
    return clip;
}

// The game object owns the source, so the returned pointer is only borrowed. The tests keep their
// own reference to the clip for as long as they use the source.
AudioSource* MakeSource(std::string_view name, AudioClip* clip) {
    AudioSource* source = GameObject::Create(name)->AddComponent<AudioSource>();
    source->SetClip(clip);
    return source;
}

class Audio : public testing::Test {
protected:
    MixCapture mix;
};

TEST_F(Audio, AWavAndAnMp3ToneSoundAtTheirPitchAndVolume) {
    const Ref<AudioClip> wav = Decoded(test::MakeWav(440, 1.0));
    const Ref<AudioClip> mp3 = Decoded(test::MakeMp3(440, 1.0));
    ASSERT_TRUE(wav && mp3);
    EXPECT_EQ(wav->GetChannels(), 1);
    EXPECT_EQ(wav->GetFrequency(), 44100);
    EXPECT_EQ(wav->GetSamples(), 44100);
    EXPECT_THAT(mp3->GetLength(), FloatNear(1.0f, 0.1f));

    for (AudioClip* clip : {wav.Get(), mp3.Get()}) {
        AudioSource* source = MakeSource("source", clip);
        // Drops what the previous clip left, so the windows below count from this Play.
        mix.Clear();
        source->Play();
        EXPECT_TRUE(source->IsPlaying());
        StepSeconds(0.5);
        // The window leaves out the start and the end of the step, where the sound may still be
        // setting in.
        const float full = mix.Peak(0.1, 0.4);
        EXPECT_THAT(mix.DominantHz(0.1, 0.4), DoubleNear(440, 10));
        source->SetVolume(0.5f);
        mix.Clear();
        StepSeconds(0.3);
        EXPECT_THAT(mix.Peak(0.05, 0.25), FloatNear(full / 2, full * 0.05f));
        // Flat, a mono tone is as loud on both sides.
        EXPECT_THAT(mix.ChannelPeak(0, 0.05, 0.25), FloatNear(mix.ChannelPeak(1, 0.05, 0.25), 0.01f));
        // The steps add up to 1.3 seconds, past the end of either one-second tone even with the
        // MP3's tolerance of 0.1.
        StepSeconds(0.5);
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_EQ(AudioDevice::GetSourcesInUse(), 0) << "a silent source gives its mixer source back";
    }
}

TEST_F(Audio, AVolumeAboveOneIsKeptAndPlayedAtOne) {
    const Ref<AudioClip> clip = Decoded(test::MakeWav(440, 1.0));
    AudioSource* source = MakeSource("source", clip.Get());
    source->Play();
    StepSeconds(0.2);
    // The loudness at the default volume is the reference; 1.7 must read back unchanged but sound
    // no louder than this.
    const float atOne = mix.Peak(0.05, 0.2);
    source->SetVolume(1.7f);
    EXPECT_FLOAT_EQ(source->GetVolume(), 1.7f);
    mix.Clear();
    StepSeconds(0.2);
    EXPECT_THAT(mix.Peak(0.05, 0.2), FloatNear(atOne, 0.01f));
}

TEST_F(Audio, ALoopPlaysPastItsEndAndADelayedPlayWaitsOnTheMixersClock) {
    const Ref<AudioClip> clip = Decoded(test::MakeWav(440, 0.5));
    AudioSource* looped = MakeSource("looped", clip.Get());
    looped->SetLoop(true);
    looped->Play();
    StepSeconds(1.3);
    EXPECT_TRUE(looped->IsPlaying());
    // The clip lasts 0.5 seconds, so this window lies in its third pass.
    EXPECT_GT(mix.Peak(1.0, 1.25), 0.2f);
    // The loop would otherwise sound through the silence that the delayed source is measured by.
    looped->Stop();

    AudioSource* delayed = MakeSource("delayed", clip.Get());
    mix.Clear();
    const double start = AudioDevice::GetDspTime();
    delayed->PlayDelayed(0.5f);
    EXPECT_TRUE(delayed->IsPlaying()) << "true through the delay";
    StepSeconds(0.4);
    EXPECT_TRUE(delayed->IsPlaying());
    EXPECT_LT(mix.Peak(0, 0.4), 0.01f);
    StepSeconds(0.3);
    // The sound starts 0.5 seconds after the clear, so the window from 0.55 to 0.7 lies wholly
    // inside it, while the one up to 0.4 above had to be silent.
    EXPECT_GT(mix.Peak(0.55, 0.7), 0.2f);
    EXPECT_THAT(AudioDevice::GetDspTime() - start, DoubleNear(0.7, 0.05));
}

TEST_F(Audio, TimeSeeksAndReadsTheSourcesPosition) {
    const Ref<AudioClip> clip = Decoded(test::MakeWav(440, 2.0));
    AudioSource* source = MakeSource("source", clip.Get());
    // The position is set before Play and must survive it: playback starts at 1.5, reads 1.75
    // after a quarter of a second, and runs out 0.5 seconds after the start.
    source->SetTime(1.5f);
    source->Play();
    StepSeconds(0.25);
    EXPECT_THAT(source->GetTime(), FloatNear(1.75f, 0.05f));
    StepSeconds(0.35);
    EXPECT_FALSE(source->IsPlaying()) << "half a second was left";
}

TEST_F(Audio, ASpatialSoundIsPlacedRelativeToTheListener) {
    const Ref<AudioClip> clip = Decoded(test::MakeWav(440, 2.0));
    AudioSource* source = MakeSource("source", clip.Get());
    source->GetTransform()->SetPosition({5, 0, 0});
    source->SetSpatialBlend(1);
    source->Play();
    StepSeconds(0.2);
    // The source is to the right of a listener at the origin that looks along z.
    EXPECT_GT(mix.ChannelPeak(1, 0.05, 0.2), mix.ChannelPeak(0, 0.05, 0.2) * 1.5f);

    GameObject* ears = GameObject::Create("ears");
    ears->AddComponent<AudioListener>();
    // With the listener at x = 10 and the source still at x = 5, the source is 5 units to the
    // left. The source itself does not move, so the change of side comes from the listener alone.
    ears->GetTransform()->SetPosition({10, 0, 0});
    mix.Clear();
    StepSeconds(0.2);
    EXPECT_GT(mix.ChannelPeak(0, 0.05, 0.2), mix.ChannelPeak(1, 0.05, 0.2) * 1.5f) << "now it is on the left";

    // A blend of 0 takes the position out of the mix, so both sides are equally loud again
    // although the listener is still off to one side.
    source->SetSpatialBlend(0);
    mix.Clear();
    StepSeconds(0.2);
    EXPECT_THAT(mix.ChannelPeak(0, 0.05, 0.2), FloatNear(mix.ChannelPeak(1, 0.05, 0.2), 0.01f));
}

TEST_F(Audio, AMixerGroupScalesItsSources) {
    const Ref<AudioClip> clip = Decoded(test::MakeWav(440, 2.0));
    AudioSource* source = MakeSource("source", clip.Get());
    source->Play();
    StepSeconds(0.2);
    const float plain = mix.Peak(0.05, 0.2);
    const Ref<AudioMixerGroup> group = MakeRef<AudioMixerGroup>("Effects", 0.25f);
    source->SetOutputAudioMixerGroup(group.Get());
    mix.Clear();
    StepSeconds(0.2);
    EXPECT_THAT(mix.Peak(0.05, 0.2), FloatNear(plain / 4, plain * 0.03f));
    // The source is already playing and is not touched here, so a change to the group has to reach
    // it through the mixer. The expected peak is half the ungrouped one, not half of the quarter
    // before it.
    group->SetVolume(0.5f);
    mix.Clear();
    StepSeconds(0.2);
    EXPECT_THAT(mix.Peak(0.05, 0.2), FloatNear(plain / 2, plain * 0.03f));
}

TEST_F(Audio, WhenTheMixerHasNoSourceLeftAPlayIsRefused) {
    const Ref<AudioClip> clip = Decoded(test::MakeWav(440, 2.0));
    std::vector<AudioSource*> sources;
    // One more source than the mixer holds: the last Play finds none free and must leave its
    // source not playing, without taking one from the others.
    for (int i = 0; i < AudioDevice::kMaxSources + 1; ++i) {
        sources.push_back(MakeSource("source", clip.Get()));
        sources.back()->Play();
    }
    EXPECT_EQ(AudioDevice::GetSourcesInUse(), AudioDevice::kMaxSources);
    EXPECT_FALSE(sources.back()->IsPlaying());
    // No frame is stepped between the two calls, so Stop has to give the mixer source back at
    // once.
    sources.front()->Stop();
    sources.back()->Play();
    EXPECT_TRUE(sources.back()->IsPlaying()) << "one given back is used again";
}

TEST_F(Audio, UnloadingAClipStopsWhatPlaysItAndDeactivatingStopsASource) {
    const Ref<AudioClip> clip = Decoded(test::MakeWav(440, 2.0));
    AudioSource* a = MakeSource("a", clip.Get());
    AudioSource* b = MakeSource("b", clip.Get());
    a->Play();
    b->Play();
    // Only b is deactivated, so a is still playing when the clip is unloaded and shows that
    // unloading stops it.
    b->GetGameObject()->SetActive(false);
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(clip->GetLoadState(), AudioDataLoadState::Unloaded);
    a->Play();
    EXPECT_FALSE(a->IsPlaying()) << "nothing to play";
    StepSeconds(0.1);
    EXPECT_LT(mix.Peak(), 0.001f);
}

TEST_F(Audio, DamagedOrForeignBytesMakeNoClip) {
    const Bytes wav = test::MakeWav(440, 0.5);
    const Bytes mp3 = test::MakeMp3(440, 0.5);
    Bytes cut = wav;
    cut.resize(30);
    Bytes garbage(4000, 0x5A);
    const struct {
        const char* what;
        const Bytes* bytes;
        AudioType type;
    } cases[] = {{"a cut header", &cut, AudioType::Unknown},
                 {"noise", &garbage, AudioType::Unknown},
                 {"an MP3 said to be WAV", &mp3, AudioType::Wav},
                 {"a WAV said to be MP3", &wav, AudioType::Mp3}};
    // A stated type is binding: content of the other format is refused, not detected. Each refusal
    // must also leave an error text.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(AudioClip::Decode("x", std::make_shared<const Bytes>(*c.bytes), c.type, error)) << c.what;
        EXPECT_NE(error, "") << c.what;
    }
    // A body cut after its header decodes what there is.
    Bytes half(wav.begin(), wav.begin() + static_cast<long>(wav.size() / 2));
    std::string error;
    const Ref<AudioClip> clip = AudioClip::Decode("half", std::make_shared<const Bytes>(half), AudioType::Wav, error);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->FinishLoading());
    // Half the bytes of a 0.5 second tone give about 0.25 seconds; the tolerance covers the
    // header, which counts in the byte size but holds no sound.
    EXPECT_THAT(clip->GetLength(), FloatNear(0.25f, 0.01f));
}

TEST_F(Audio, ALongClipDecodesInSlicesOverFrames) {
    // Decodes directly, as the Decoded helper would finish the loading and hide the states in
    // between.
    const Ref<AudioClip> clip = [] {
        std::string error;
        return AudioClip::Decode("long", std::make_shared<const Bytes>(test::MakeMp3(440, 60, 2)), AudioType::Unknown,
                                 error);
    }();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetLoadState(), AudioDataLoadState::Loading);
    test::StepFrames(1);
    EXPECT_EQ(clip->GetLoadState(), AudioDataLoadState::Loading) << "a minute of MP3 takes more than one frame";
    // The wait ends on any state other than Loading, a failure included, so the next line has to
    // check which one it was.
    EXPECT_TRUE(test::StepUntil([&] { return clip->GetLoadState() != AudioDataLoadState::Loading; }));
    EXPECT_EQ(clip->GetLoadState(), AudioDataLoadState::Loaded);
    EXPECT_THAT(clip->GetLength(), FloatNear(60, 0.1f));
}

TEST_F(Audio, TheDownloadHandlerDecodesByTypeOrContent) {
    const Bytes wav = test::MakeWav(440, 0.5);
    const Ref<AudioClipDownloadHandler> handler = MakeRef<AudioClipDownloadHandler>();
    handler->ReceiveData(wav);
    // An empty string means success; otherwise the result is the error text.
    EXPECT_EQ(handler->CompleteContent(), "");
    ASSERT_TRUE(handler->GetAudioClip());
    EXPECT_TRUE(handler->GetAudioClip()->FinishLoading());
    EXPECT_EQ(handler->GetData().size(), wav.size()) << "the bytes stay readable";

    const Ref<AudioClipDownloadHandler> told = MakeRef<AudioClipDownloadHandler>(AudioType::Wav);
    told->ReceiveData(test::MakeMp3(440, 0.5));
    EXPECT_NE(told->CompleteContent(), "");
    EXPECT_FALSE(told->GetAudioClip());
}

// Nothing has opened the mixer when a clip starts decoding: the decoding must still go on over frames, and open the
// mixer when it is done.
TEST(AudioBeforeTheMixerOpens, AClipDecodesOverFramesAndOpensTheMixerWhenDone) {
    test::InAProcessOfItsOwn([] {
        // The drivers are read at the first open, so this has to be set before anything opens the
        // mixer. With no driver to be found, the test does not depend on the machine's sound
        // hardware.
        setenv("ALSOFT_DRIVERS", "none-such", 1);
        std::string error;
        const Ref<AudioClip> clip =
            AudioClip::Decode("first", std::make_shared<const Bytes>(test::MakeWav(440, 0.5)), AudioType::Wav, error);
        ASSERT_TRUE(clip) << error;
        // Starting to decode must not open the mixer; the check after the loading shows that
        // finishing does.
        EXPECT_EQ(AudioDevice::GetOutput(), AudioOutput::Closed);
        EXPECT_TRUE(test::StepUntil([&] { return clip->GetLoadState() != AudioDataLoadState::Loading; }));
        EXPECT_EQ(clip->GetLoadState(), AudioDataLoadState::Loaded) << clip->GetError();
        EXPECT_NE(AudioDevice::GetOutput(), AudioOutput::Closed);
    });
}

// The sound library reads which drivers it may use once a process, at the first open, so a device that cannot be
// found is seen only in a process that opens none before.
TEST(AudioWithoutADevice, SoundsStillStartPlayAndEndOnTime) {
    test::InAProcessOfItsOwn([] {
        setenv("ALSOFT_DRIVERS", "none-such", 1);
        Clock::UseManual(test::kFrameSeconds);
        // The capture has to exist before the mixer opens, since the message is logged during
        // Open.
        test::LogCapture log;
        EXPECT_EQ(AudioDevice::Open(), AudioOutput::Loopback);
        EXPECT_TRUE(log.Has("mixed and dropped"));
        const Ref<AudioClip> clip = Decoded(test::MakeWav(440, 0.5));
        AudioSource* source = MakeSource("source", clip.Get());
        source->Play();
        StepSeconds(0.4);
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_THAT(AudioDevice::GetDspTime(), DoubleNear(0.4, 0.05));
        // The steps now add up to 0.6 seconds, past the end of the 0.5 second tone, so the source
        // must have ended by the mixer's clock with no device to drive it.
        StepSeconds(0.2);
        EXPECT_FALSE(source->IsPlaying());
    });
}

}  // namespace
}  // namespace skiff::host
