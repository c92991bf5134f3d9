#include "assets/sprites/resource_asset_attach.h"
#include "pack/assets/atlas.h"
#include "pack/render/materials.h"
#include "pack/text/fonts.h"
#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"

namespace skiff::pack {
namespace {

void WriteSpriteRenderer(UiRecord& record) {
    record.ColorId("color", kWhite);
    record.Bool("flipX", false);
    record.Bool("flipY", false);
    record.out.Byte(0).Byte(0).Byte(0);  // The draw mode, mask interaction and sort point, which nothing uses.
    record.Short("orderInLayer");
}

void WriteSpriteAttach(UiRecord& record) {
    const Source sprite = record.source["sprite"];
    const auto [bundle, asset] = sprite ? SplitAssetName(sprite) : Package::AssetName();
    record.out.Int(sprite ? record.package.Guid(sprite) : 0).Int(MaterialId(record.package, record.source["material"]));
    record.out.Bool(IsAtlasBundle(bundle)).Int(record.pools.StringId(bundle)).Int(record.pools.StringId(asset));
}

void WriteResourceAssetAttach(UiRecord& record) {
    if (record.Enum("type", ResourceAssetType::Sprite) == ResourceAssetType::Font)
        UseFont(record.package, FontNames::kMinFont);
    record.StringId("name");
}

constexpr UiKind kKinds[] = {
    {ComType::SpriteRenderer, WriteSpriteRenderer, ComType::SpriteAttach, "material"},
    {ComType::SpriteAttach, WriteSpriteAttach},
    {ComType::ResourceAssetAttach, WriteResourceAssetAttach},
};

}  // namespace

std::span<const UiKind> SpriteKinds() {
    return kKinds;
}

}  // namespace skiff::pack
