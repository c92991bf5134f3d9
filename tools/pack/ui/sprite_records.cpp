/*
 * Lists the sprite and resource attachment kinds for the packer, each written from its item's
 * field list through WriteFields.
 */
#include "assets/sprites/resource_asset_attach.h"
#include "assets/sprites/sprite_attach.h"
#include "assets/sprites/sprite_renderer.h"
#include "pack/assets/atlas.h"
#include "pack/render/materials.h"
#include "pack/text/fonts.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"

namespace skiff::pack {
namespace {

constexpr UiKind kKinds[] = {
    {ComType::SpriteRenderer, WriteFields<SpriteRendererItem>, ComType::SpriteAttach, "material"},
    {ComType::SpriteAttach, WriteFields<SpriteAttachItem>},
    {ComType::ResourceAssetAttach, WriteFields<ResourceAssetAttachItem>},
};

}  // namespace

std::span<const UiKind> SpriteKinds() {
    // The span points into a table of static storage, so callers may keep it.
    return kKinds;
}

}  // namespace skiff::pack
