/*
 * Turns a request to play an audio item into a controller that drives one pooled audio source.
 * Play checks the item's own limits, then its group's, picks by play mode, and returns a working
 * controller or the shared dummy. The controller sets up the source from the item, and its Update
 * advances the fades and, in a sequence, the clips. FinshAudio closes the path: it lowers the
 * counts that Play raised and hands the source back to the pool, so both limits and reuse depend
 * on it.
 */
#include "gameplay/audio/audio_items.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "host/base/format.h"
#include "host/loop/time.h"
#include "host/math/random.h"
#include "host/scene/game_object.h"

namespace skiff::Vantrel {
namespace {

constexpr std::string_view kFreeSourceName = "Free Audio Source";

/// Uniform in [-1, 1].
float Spread() {
    return Random::Range(-1.0f, 1.0f);
}

template <class Asset>
Ref<host::Object> ReadFieldAsset(host::AssetStream& stream, host::AssetBundle& bundle) {
    const Ref<Asset> asset = MakeRef<Asset>();
    host::ReadFields(stream, bundle, [&](host::FieldArchive& archive) { asset->Describe(archive); });
    return asset;
}

}  // namespace

float AudioNow() {
    return host::Time::GetRealtimeSinceStartup();
}

void FollowTransform(host::Transform* followed, host::AudioSource* source) {
    if (!followed || !source) return;
    host::Transform& target = *source->GetTransform();
    target.SetPositionAndRotation(followed->GetPosition(), followed->GetRotation());
    target.SetLocalScale(followed->GetLocalScale());
}

// AudioSubItem

float AudioSubItem::GetVolume() const {
    // Rolled anew on each call and not clamped: volume 0.8 with randomVolume 0.1 gives 0.7 to 0.9.
    return volume + Spread() * randomVolume;
}

float AudioSubItem::GetPitch() const {
    return pitch + Spread() * randomPitch;
}

float AudioSubItem::GetStartAt() const {
    return startAt + Spread() * randomStartAt;
}

float AudioSubItem::GetDelay() const {
    return delay + Spread() * randomDelay;
}

// AudioGroup

const host::AssetType AudioGroup::kAssetType{"audiogroup", ReadFieldAsset<AudioGroup>};

bool AudioGroup::IsPlayable() const {
    // With lastTime 10 and interval 0.5, this refuses until 10.5.
    if (AudioNow() < lastTime + interval) return false;
    return maxCount < 1 || playingCount < maxCount;
}

bool AudioGroup::CheckPlayableAndTryToEliminate() {
    if (IsPlayable()) return true;
    if (eliminationMode == EliminationMode::SkipCurrent || playgings.empty()) return false;
    IAudioController* soonest = nullptr;
    // Because the comparison with infinity is strict, a controller with endless time left is not
    // chosen, and the earlier of two equals wins.
    float least = std::numeric_limits<float>::infinity();
    for (IAudioController* controller : playgings) {
        if (!controller->IsPlaying()) continue;
        const float left = controller->LeftTime();
        if (left >= 0 && left < least) {
            least = left;
            soonest = controller;
        }
    }
    if (!soonest) return false;
    // It counts until the manager collects it, so the group may hold one more than its limit for a while.
    soonest->Stop();
    return true;
}

void AudioGroup::AddPlaying(IAudioController& controller) {
    ++playingCount;
    lastTime = AudioNow();
    // SkipCurrent stops no running sound to make room, so it needs the count but not the list.
    if (eliminationMode == EliminationMode::SkipCurrent) return;
    if (std::ranges::find(playgings, &controller) == playgings.end()) playgings.push_back(&controller);
    controller.joinedGroup = this;
}

void AudioGroup::StopPlaying(IAudioController& controller) {
    --playingCount;
    if (eliminationMode == EliminationMode::SkipCurrent) return;
    std::erase(playgings, &controller);
    if (controller.joinedGroup == this) controller.joinedGroup = nullptr;
}

// The list does not keep controllers alive, so one that dies while still joined takes itself out.
// The local Ref holds the group while its list is edited.
IAudioController::~IAudioController() {
    if (const Ref<AudioGroup> group = std::exchange(joinedGroup, nullptr)) std::erase(group->playgings, this);
}

// AudioItem

const host::AssetType AudioItem::kAssetType{"audioitem", ReadFieldAsset<AudioItem>};

namespace {

// Registers both types during static initialisation, which runs top to bottom within a source
// file, so the kAssetType objects above are built first.
[[maybe_unused]] const bool kTypesRegistered =
    (host::RegisterAssetType(AudioGroup::kAssetType, typeid(AudioGroup)),
     host::RegisterAssetType(AudioItem::kAssetType, typeid(AudioItem)), true);

}  // namespace

Ref<IAudioController> AudioItem::Play(AudioSourcePool& pool) {
    const Ref<IAudioController> dummy = AudioDummyController::Default();
    if (subItems.empty()) return dummy;
    const float now = AudioNow();
    if (now < lastTime + interval) return dummy;
    if (maxCount >= 1 && playingCount >= maxCount) return dummy;
    // The group comes last because asking it may stop another sound, which must not happen for a
    // play that the item's own limits refuse.
    if (audioGroup && !audioGroup->CheckPlayableAndTryToEliminate()) return dummy;
    ++playingCount;
    lastTime = now;
    Ref<IAudioController> controller = Dispatch(pool);
    if (controller == dummy) {
        // A dispatch that picks nothing gives its count back, or a limited item would be refused for good.
        --playingCount;
        return dummy;
    }
    if (audioGroup) audioGroup->AddPlaying(*controller);
    return controller;
}

// Needs at least one sub item, which Play has checked.
Ref<IAudioController> AudioItem::Dispatch(AudioSourcePool& pool) {
    const int count = static_cast<int>(subItems.size());
    switch (playMode) {
        case AudioPlayMode::SequencePick: {
            // Wrapping before the pick also covers a list that has shrunk. With three sub items
            // the picks go 0, 1, 2, and then 3 becomes 0.
            if (index >= count) index = 0;
            return MakeRef<AudioSingleController>(pool, *this, subItems[index++], false);
        }
        case AudioPlayMode::ShufflePick: {
            // The shuffled copy is made at first use and again when the sizes differ; otherwise
            // one order is played out before the next shuffle.
            if (sequence.size() != subItems.size()) {
                sequence = subItems;
                index = 0;
                Shuffle();
            } else if (index >= count) {
                index = 0;
                Shuffle();
            }
            return MakeRef<AudioSingleController>(pool, *this, sequence[index++], false);
        }
        case AudioPlayMode::RandomPick: {
            float total = 0;
            for (const AudioSubItem& sub : subItems) total += sub.weight;
            // Weights that add up to nothing leave no range to draw from, so the pick is uniform.
            if (std::fabs(total) < 8 * std::numeric_limits<float>::denorm_min()) {
                return MakeRef<AudioSingleController>(pool, *this, subItems[Random::Range(0, count)], false);
            }
            // The draw is walked down the weights: with 1 and 3, a draw of 0.4 stops at the first,
            // while 2.5 leaves 1.5, then -1.5, and picks the second.
            float r = Random::Range(0.0f, total);
            for (const AudioSubItem& sub : subItems) {
                r -= sub.weight;
                if (r <= 0) return MakeRef<AudioSingleController>(pool, *this, sub, false);
            }
            // Reached when rounding leaves a small rest after the last weight.
            return AudioDummyController::Default();
        }
        case AudioPlayMode::SequenceLoop: {
            // A single clip can loop in the source itself. Several need the source's loop off, so
            // that each clip ends and the controller can move on.
            if (count == 1) return MakeRef<AudioSingleController>(pool, *this, subItems[0], true);
            host::AudioSource* source = pool.Allocate(GetName());
            source->SetLoop(false);
            return MakeRef<AudioSequenceController>(pool, *this, source);
        }
        case AudioPlayMode::ShuffleLoop: break;
    }
    return AudioDummyController::Default();
}

void AudioItem::Shuffle() {
    // Every position swaps with one drawn from the whole array.
    const int count = static_cast<int>(sequence.size());
    for (int i = 0; i < count; ++i) std::swap(sequence[i], sequence[Random::Range(0, count)]);
}

void AudioItem::Reset() {
    index = 0;
    lastTime = 0;
    playingCount = 0;
}

// An item without sub items passes, although Play answers it with the dummy.
bool AudioItem::IsValid() const {
    for (const AudioSubItem& sub : subItems)
        if (!sub.audioClip) return false;
    return true;
}

void AudioItem::ReducePlayingCount(IAudioController& controller) {
    --playingCount;
    if (audioGroup) audioGroup->StopPlaying(controller);
}

void AudioItem::SetupAudioSource(host::AudioSource& source, const AudioSubItem& subItem) const {
    host::Transform& transform = *source.GetTransform();
    // A pooled source may still have the place and scale that its last user gave it.
    transform.SetLocalPositionAndRotation({}, Quaternion::Identity());
    transform.SetLocalScale(Vector3::One());
    source.SetClip(subItem.Clip());
    source.SetOutputAudioMixerGroup(subItem.MixerGroup() ? subItem.MixerGroup() : outputAudioMixerGroup.Get());
    // The volumes multiply: 0.5 and 0.8 give 0.4. The player takes this as the full level of its
    // fades, so it must be set before Play.
    source.SetVolume(volume * subItem.GetVolume());
    source.SetPitch(subItem.GetPitch());
    source.SetTime(subItem.GetStartAt());
    source.SetSpatialBlend(spatialBlend);
}

// AudioItemPlayer

bool AudioItemPlayer::IsPlaying() const {
    return source && source->IsPlaying();
}

float AudioItemPlayer::PlayTime() const {
    return source ? source->GetTime() : 0;
}

float AudioItemPlayer::TotalTime() const {
    return source && source->GetClip() ? source->GetClip()->GetLength() : 0;
}

void AudioItemPlayer::Play() {
    if (!source) return;
    startTime = AudioNow();
    stopTime = -1;
    volume = source->GetVolume();
    if (delay > 0) {
        source->PlayDelayed(delay);
    } else {
        source->Play();
    }
}

void AudioItemPlayer::Stop() {
    // With a fade-out the source keeps playing, and Update ends it once the fade is over.
    if (fadeoutTime > 0) {
        stopTime = AudioNow();
    } else {
        StopSource();
    }
}

void AudioItemPlayer::StopSource() {
    if (source) source->Stop();
    // Dropping the pointer makes IsPlaying false and both times zero. The controller keeps its own
    // reference, through which the source returns to the pool.
    source = nullptr;
}

void AudioItemPlayer::Update() {
    if (!source) return;
    const float now = AudioNow();
    if (stopTime > 0) {
        // With a fade-out of 2 begun at 10, the rest at 10.5 is 1.5 and the volume 0.75 of full.
        // The test below also catches a zero fade-out before the division.
        const float rest = fadeoutTime - (now - stopTime);
        if (rest <= 0) return StopSource();
        source->SetVolume(rest / fadeoutTime * volume);
    }
    // The fade-in counts from the play, delay included, and overrides the fade-out while it lasts.
    if (startTime > 0) {
        const float rest = fadeinTime - (now - startTime);
        if (rest > 0) {
            source->SetVolume((1 - rest / fadeinTime) * volume);
        } else {
            source->SetVolume(volume);
            startTime = -1;
        }
    }
}

// AudioSourcePool

host::AudioSource* AudioSourcePool::Allocate(std::string_view name) {
    host::AudioSource* source = nullptr;
    // Entries that no longer give a source are dropped until one does or the cache is empty.
    while (!source && !cache.empty()) {
        source = cache.back().Get();
        cache.pop_back();
    }
    if (source) {
        source->GetGameObject()->SetName(name);
    } else {
        source = host::GameObject::Create(name)->AddComponent<host::AudioSource>();
    }
    source->GetTransform()->SetParent(usingRoot.Get(), false);
    source->GetGameObject()->SetActive(true);
    return source;
}

void AudioSourcePool::Free(host::AudioSource* source) {
    if (!source) return;
    source->GetGameObject()->SetName(kFreeSourceName);
    source->GetTransform()->SetParent(cacheRoot.Get(), false);
    source->SetClip(nullptr);
    source->SetOutputAudioMixerGroup(nullptr);
    source->GetGameObject()->SetActive(false);
    // Call Free once for each Allocate: a source listed twice would be handed to two controllers.
    cache.emplace_back(source);
}

// Controllers

const Ref<AudioDummyController>& AudioDummyController::Default() {
    // Play compares against this one object to see that nothing was picked, so a second dummy
    // would be counted as a real controller.
    static const Ref<AudioDummyController> dummyDefault = MakeRef<AudioDummyController>();
    return dummyDefault;
}

// The player is built from the source member, so that member has to be declared before it in the
// class.
AudioSingleController::AudioSingleController(AudioSourcePool& pool, AudioItem& item, const AudioSubItem& subItem,
                                             bool loop)
    : item(&item), pool(&pool), source(pool.Allocate(item.GetName())), player(source.Get()) {
    item.SetupAudioSource(*source, subItem);
    source->SetLoop(loop);
    player.SetDelay(item.delay + subItem.GetDelay());
    player.SetFadeinTime(subItem.GetFadeInTime());
    player.SetFadeoutTime(subItem.GetFadeOutTime());
}

void AudioSingleController::SetPosition(Vector3 position) {
    if (source) source->GetTransform()->SetPosition(position);
}

void AudioSingleController::Update() {
    FollowTransform(trans3D.Get(), source.Get());
    player.Update();
}

void AudioSingleController::FinshAudio() {
    if (item) item->ReducePlayingCount(*this);
    if (pool) pool->Free(source.Get());
}

std::string AudioSingleController::ToString() const {
    return item ? item->GetName() : "";
}

AudioSequenceController::AudioSequenceController(AudioSourcePool& pool, AudioItem& item, host::AudioSource* source)
    : item(&item), pool(&pool), source(source), player(source), subItems(item.subItems) {}

void AudioSequenceController::SetPosition(Vector3 position) {
    if (source) source->GetTransform()->SetPosition(position);
}

void AudioSequenceController::Play() {
    stopped = false;
    playIndex = 0;
    PlayCurrent();
}

void AudioSequenceController::PlayCurrent() {
    if (!source || subItems.empty()) return;
    const AudioSubItem& sub = subItems[playIndex];
    item->SetupAudioSource(*source, sub);
    // A finished fade or a stop clears the player's pointer, so each clip hands it the source
    // again.
    player.SetSource(source.Get());
    player.SetDelay(item->delay + sub.GetDelay());
    player.SetFadeinTime(sub.GetFadeInTime());
    player.SetFadeoutTime(sub.GetFadeOutTime());
    player.Play();
}

void AudioSequenceController::Stop() {
    // Tells Update that the coming silence is the end and not the gap before the next clip.
    stopped = true;
    player.Stop();
}

void AudioSequenceController::Update() {
    if (stopped && !player.IsPlaying()) return;
    FollowTransform(trans3D.Get(), source.Get());
    player.Update();
    // The fade-out begins that long before the clip's end.
    if (player.GetFadeoutTime() >= player.TotalTime() - player.PlayTime() && !player.IsFadeout()) player.Stop();
    // With three sub items, index 2 is followed by 0.
    if (!stopped && !player.IsPlaying()) {
        playIndex = (playIndex + 1) % static_cast<int>(subItems.size());
        PlayCurrent();
    }
}

void AudioSequenceController::FinshAudio() {
    if (item) item->ReducePlayingCount(*this);
    if (pool) pool->Free(source.Get());
}

std::string AudioSequenceController::ToString() const {
    return item ? item->GetName() : "";
}

}  // namespace skiff::Vantrel
