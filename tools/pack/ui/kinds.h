#pragma once

#include <span>

#include "object/com_type.h"
#include "pack/ui/record.h"

namespace skiff::pack {

/// How one kind of component is packed.
struct UiKind {
    ComType kind;
    /// Null for a kind without a record.
    void (*writeRecord)(UiRecord& record) = nullptr;
    /// Adds, to a node that has this kind, a component of another whose record is written from the same JSON object:
    /// the attachment that loads an image's sprite, say. Only done when the object has `companionField`.
    ComType companion = ComType::Max;
    std::string_view companionField = {};
};

/// Null for a kind that cannot be packed.
const UiKind* FindUiKind(ComType kind);

// One table for each family of kinds, in the file of its records.
std::span<const UiKind> TreeKinds();
std::span<const UiKind> CanvasKinds();
std::span<const UiKind> TextKinds();
std::span<const UiKind> WidgetKinds();
std::span<const UiKind> ScrollKinds();
std::span<const UiKind> ControlKinds();
std::span<const UiKind> EffectKinds();
std::span<const UiKind> RenderKinds();
std::span<const UiKind> SpriteKinds();
std::span<const UiKind> PipelineKinds();
std::span<const UiKind> BehaviourKinds();
std::span<const UiKind> DropdownKinds();
std::span<const UiKind> PhysicsKinds();
std::span<const UiKind> AudioKinds();
std::span<const UiKind> AnimationKinds();
std::span<const UiKind> WorldEffectKinds();
std::span<const UiKind> CameraKinds();
std::span<const UiKind> GpuSkinKinds();
std::span<const UiKind> ParticleKinds();
std::span<const UiKind> ActorKinds();

}  // namespace skiff::pack
