/*
 * Exposes skeleton animation to Lua as two classes: the animation state with its notices, and the
 * graphic, which derives from the bound RGUIGraphic and hands out that state through a property. A
 * script can therefore drive a track through the state or through the graphic's own SetAnimation
 * and SetEmptyAnimation.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "world/animation/skeleton/skeleton_graphic.h"

namespace skiff {

void BindSkeletons(lua::State& state) {
    using S = RGUISkeletonAnimationState;
    lua::Class<S>(state, "Skeletal.AnimationState")
        .Method<&S::SetAnimation>("SetAnimation")
        .Method<&S::AddAnimation>("AddAnimation")
        .Method<&S::SetEmptyAnimation>("SetEmptyAnimation")
        .Method<&S::ClearTracks>("ClearTracks")
        .Property<&S::GetTimeScale, &S::SetTimeScale>("TimeScale")
        .Event<&S::onStart>("Start")
        .Event<&S::onComplete>("Complete")
        .Event<&S::onEnd>("End")
        .Event<&S::onEvent>("Event");
    lua::Delegates(state, "Skeletal.AnimationState", {"TrackEntryDelegate", "TrackEntryEventDelegate"});

    using G = RGUISkeletonGraphic;
    // IsValid and AnimationState are given a getter only. A script must write timeScale here but
    // TimeScale on the state, as the two names differ in case.
    lua::Class<G, RGUIGraphic>(state, ComKinds::LuaClass<G>())
        .Property<&G::IsValid>("IsValid")
        .Property<&G::GetAnimationState>("AnimationState")
        .Property<&G::GetTimeScale, &G::SetTimeScale>("timeScale")
        .Method<&G::SetAnimation>("SetAnimation")
        .Method<&G::SetEmptyAnimation>("SetEmptyAnimation")
        .Method<&G::Initialize>("Initialize")
        .Method<&G::Clear>("Clear");
    // The runtime's own graphic class, by which scripts ask for the component, with its two callback types.
    lua::NameOnlyClass(state, "Skeletal.UI.SkeletonGraphic");
    lua::Delegates(state, "Skeletal.UI.SkeletonGraphic", {"UpdateBonesDelegate", "MeshGeneratorDelegate"});
}

}  // namespace skiff
