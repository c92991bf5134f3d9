/*
 * A single start-up call fills the host's registries: component types by name, then state
 * behaviours, then the animator's event hooks. Some entries are made here directly, others by the
 * Vantrel functions it calls. Nothing is returned or kept here; the results live in the registries
 * and hooks themselves.
 */
#include "gameplay/host_types.h"

#include "assets/host_components.h"
#include "gameplay/effects/effect_playback.h"
#include "gameplay/scene_details.h"
#include "gameplay/sky/sky.h"
#include "gameplay/ui/cell_node_list.h"
#include "gameplay/ui/component_shells.h"
#include "gameplay/ui/pass_through.h"
#include "gameplay/ui/press_activator.h"
#include "gameplay/ui/stored_shells.h"
#include "gameplay/world/constraints.h"
#include "gameplay/world/minimap_camera.h"

#include "gameplay/animation/actor_triggers.h"
#include "gameplay/animation/state_behaviours.h"
#include "world/animation/animator/animator.h"

namespace skiff {

void RegisterGameplayHostTypes() {
    // The string is the key, written out apart from the C++ type. Renaming or moving a class
    // therefore leaves its key alone, and the key has to go on matching what templates name.
    HostComponents::Register<Vantrel::EffectControl>("EffectControl");
    HostComponents::Register<SceneDetails>("SceneDetails");
    HostComponents::Register<Vantrel::Sky>("Sky");
    HostComponents::Register<Vantrel::FollowConstraint>("FollowConstraint");
    HostComponents::Register<Vantrel::LookAtConstraint>("LookAtConstraint");
    HostComponents::Register<Vantrel::PenetratEvent>("PenetratEvent");
    HostComponents::Register<Vantrel::PassDragEvent>("PassDragEvent");
    HostComponents::Register<Vantrel::PressActivator>("PressActivator");
    HostComponents::Register<Vantrel::BaseCellNodeList>("BaseCellNodeList");
    // This key carries the namespace prefix, unlike the others in this list, and is part of the
    // name.
    HostComponents::Register<Vantrel::QualityControlActive>("Vantrel.QualityControlActive");
    HostComponents::Register<Vantrel::LimitSceneEffects>("LimitSceneEffects");
    HostComponents::Register<Vantrel::UIPrefabPanel>("UIPrefabPanel");
    HostComponents::Register<Vantrel::TerrainBillBObjSC>("TerrainBillBObjSC");
    HostComponents::Register<ActorTriggers>("ActorTriggers");
    HostComponents::Register<ActorAttachEffect>("ActorAttachEffect");
    Vantrel::RegisterComponentShells();
    Vantrel::InstallMinimapCameraHooks();
    Vantrel::RegisterAnimatorStateBehaviours();
    // Registered as a factory: each call makes a fresh behaviour and hands its ownership to the
    // caller.
    host::StateMachineBehaviour::Register(ActorAnimStateMachineBehaviour::kName,
                                          [] { return std::make_unique<ActorAnimStateMachineBehaviour>(); });
    // The hooks are filled by position, so their order has to follow the struct's members. They
    // belong to the class, not to one animator, so this assignment replaces all three for every
    // RGUIAnimator.
    RGUIAnimator::hostEventHooks = {&Vantrel::AnimatorExtensions::ListenEvent, &Vantrel::AnimatorExtensions::WaitEvent,
                                    &Vantrel::AnimatorExtensions::SetEventCallback};
}

}  // namespace skiff
