#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "render/components/skinned_mesh_renderer.h"
#include "world/actors/actor_attachment.h"
#include "world/actors/actor_render.h"
#include "world/actors/attach/attach_object.h"
#include "world/actors/attach/game_object_attach.h"
#include "world/actors/attach/shape_mesh_attach.h"

namespace skiff::pack {
namespace {

// Actors: their skinned renderers, looks, animation control and attachments.
constexpr UiKind kKinds[] = {
    {ComType::SkinnedMeshRenderer, WriteFields<SkinnedMeshRendererItem>},
    {ComType::ActorRender, WriteFields<ActorRenderItem>},
    {ComType::ActorAttachment, WriteFields<ActorAttachmentItem>},
    {ComType::AttachObject, WriteFields<AttachObjectItem>},
    {ComType::GameObjectAttach, WriteFields<GameObjAttachItem>},
    {ComType::ShapeMeshAttach, WriteFields<ShapeMeshAttachItem>},
};

}  // namespace

std::span<const UiKind> ActorKinds() {
    return kKinds;
}

}  // namespace skiff::pack
