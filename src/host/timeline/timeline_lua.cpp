/*
 * Exposes timeline assets and their director to Lua. BindHostTimeline registers everything on the
 * state it is given: first the enums that the director's properties use, then the two classes with
 * their members. The C++ accessors are template arguments, so a renamed or retyped one fails at
 * compile time, while the quoted names are plain text that scripts depend on.
 */
#include "host/lua/binding.h"
#include "host/scene/scene_lua.h"
#include "host/timeline/director.h"

namespace skiff {

using namespace host;

void BindHostTimeline(lua::State& state) {
    AllowAddComponent<PlayableDirector>();
    lua::Enum<PlayState>(state, "OrvelEngine.Playables.PlayState");
    lua::Enum<DirectorUpdateMode>(state, "OrvelEngine.Playables.DirectorUpdateMode");
    lua::Enum<DirectorWrapMode>(state, "OrvelEngine.Playables.DirectorWrapMode");
    // Both properties have a getter alone, so a script has nothing to assign through.
    lua::Class<TimelineAsset, Object>(state, "OrvelEngine.Timeline.TimelineAsset")
        .Property<&TimelineAsset::GetDuration>("duration")
        .Property<&TimelineAsset::GetOutputTrackCount>("outputTrackCount");
    // State and duration are given no setter: scripts change the state through Play, Pause, Resume
    // and Stop instead. OnStopped is bound as an event, not as a method to call.
    lua::Class<PlayableDirector, Behaviour>(state, "OrvelEngine.Playables.PlayableDirector")
        .Property<&PlayableDirector::GetPlayableAsset, &PlayableDirector::SetPlayableAsset>("playableAsset")
        .Property<&PlayableDirector::GetState>("state")
        .Property<&PlayableDirector::GetTime, &PlayableDirector::SetTime>("time")
        .Property<&PlayableDirector::GetDuration>("duration")
        .Property<&PlayableDirector::GetInitialTime, &PlayableDirector::SetInitialTime>("initialTime")
        .Property<&PlayableDirector::GetTimeUpdateMode, &PlayableDirector::SetTimeUpdateMode>("timeUpdateMode")
        .Property<&PlayableDirector::GetExtrapolationMode, &PlayableDirector::SetExtrapolationMode>("extrapolationMode")
        .Property<&PlayableDirector::GetPlayOnAwake, &PlayableDirector::SetPlayOnAwake>("playOnAwake")
        .Method<&PlayableDirector::Play>("Play")
        .Method<&PlayableDirector::Pause>("Pause")
        .Method<&PlayableDirector::Resume>("Resume")
        .Method<&PlayableDirector::Stop>("Stop")
        .Method<&PlayableDirector::Evaluate>("Evaluate")
        .Method<&PlayableDirector::RebuildGraph>("RebuildGraph")
        .Event<&PlayableDirector::OnStopped>("stopped");
}

}  // namespace skiff
