/*
 * Looks up how a kind of component is packed by asking each family's table in turn.
 */
#include "pack/ui/kinds.h"

namespace skiff::pack {
namespace {

// clang-format off
constexpr std::span<const UiKind> (*kFamilies[])() = {
    TreeKinds,
    CanvasKinds,
    TextKinds,
    WidgetKinds,
    ScrollKinds,
    ControlKinds,
    EffectKinds,
    RenderKinds,
    SpriteKinds,
    PipelineKinds,
    BehaviourKinds,
    DropdownKinds,
    PhysicsKinds,
    AudioKinds,
    AnimationKinds,
    WorldEffectKinds,
    CameraKinds,
    GpuSkinKinds,
    ParticleKinds,
    ActorKinds,
};
// clang-format on

}  // namespace

const UiKind* FindUiKind(ComType kind) {
    for (const auto family : kFamilies) {
        for (const UiKind& row : family()) {
            // The first match wins, so a kind listed in two families takes the row of the family
            // earlier in `kFamilies`.
            if (row.kind == kind) return &row;
        }
    }
    return nullptr;
}

}  // namespace skiff::pack
