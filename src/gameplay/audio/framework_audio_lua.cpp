/*
 * Registers the sound types with Lua, so that scripts can build a source pool, play an item
 * through it, and then query or stop the controller they get back. Sub-items and items are exposed
 * through getters, which leaves their authored fields read-only here.
 */
#include "gameplay/audio/audio_manager.h"
#include "host/lua/binding.h"

namespace skiff {

using namespace Vantrel;

namespace {

/// Only the two roots make a pool.
int NewSourcePool(lua_State* L) {
    constexpr std::string_view kRefusal = "invalid arguments to ctor method: Vantrel.AudioSourcePool.New";
    // The count must be exact: `New(a, b)` passes two, while the colon form
    // `AudioSourcePool:New(a, b)` also passes the table, makes three and is refused.
    if (lua_gettop(L) != 2) throw lua::Error(std::string(kRefusal));
    host::Transform* roots[2];
    try {
        // Lua's stack counts from 1, the array from 0. A value of the wrong type ends in the same
        // message as a wrong count.
        for (int index = 1; index <= 2; ++index) roots[index - 1] = lua::Read<host::Transform*>(L, index);
    } catch (const lua::ArgumentError&) {
        throw lua::Error(std::string(kRefusal));
    }
    lua::Push(L, MakeRef<AudioSourcePool>(roots[0], roots[1]));
    return 1;
}

}  // namespace

void BindGameplayAudio(lua::State& state) {
    lua::Enum<AudioItem::AudioPlayMode>(state, "AudioItem.AudioPlayMode");
    // `GetVolume`, `GetPitch`, `GetStartAt` and `GetDelay` draw a new spread at each call, so a
    // script that needs one value twice must store it.
    lua::Class<AudioSubItem>(state, "AudioSubItem")
        .Qualified("Vantrel.AudioSubItem")
        .Property<&AudioSubItem::Clip>("Clip")
        .Property<&AudioSubItem::MixerGroup>("MixerGroup")
        .Property<&AudioSubItem::Weight>("Weight")
        .Method<&AudioSubItem::GetVolume>("GetVolume")
        .Method<&AudioSubItem::GetPitch>("GetPitch")
        .Method<&AudioSubItem::GetStartAt>("GetStartAt")
        .Method<&AudioSubItem::GetDelay>("GetDelay")
        .Method<&AudioSubItem::GetFadeInTime>("GetFadeInTime")
        .Method<&AudioSubItem::GetFadeOutTime>("GetFadeOutTime");
    // What `AudioItem.Play` makes: scripts may ask it and stop it, not start it.
    lua::Class<IAudioController>(state, "IAudioController")
        .Qualified("Vantrel.IAudioController")
        .Property<&IAudioController::IsPlaying>("IsPlaying")
        .Property<&IAudioController::LeftTime>("LeftTime")
        .Method<&IAudioController::Stop>("Stop");
    lua::Class<AudioSourcePool>(state, "AudioSourcePool")
        .Qualified("Vantrel.AudioSourcePool")
        .RawFunction("New", NewSourcePool);
    lua::Class<AudioItem, host::Object>(state, "AudioItem")
        .Qualified("Vantrel.AudioItem")
        .Method<&AudioItem::Reset>("Reset")
        .Method<&AudioItem::Play>("Play")
        .Method<&AudioItem::IsValid>("IsValid")
        .Property<&AudioItem::GetDelay>("Delay")
        .Property<&AudioItem::GetPlayMode>("PlayMode")
        .Property<&AudioItem::GetSubItems>("SubItems");
}

}  // namespace skiff
