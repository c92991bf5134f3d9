/*
 * Packs PNG and JPEG files as textures or as one atlas per bundle. PackPictures first lets the
 * glTF files claim their images, then groups the remaining pictures by bundle in state shared
 * through the package, and packs each group at full size. AddPictures reads that same state, so it
 * can add a bundle again under another name and smaller, but only after PackPictures has filled
 * it. The borders of built-in pictures go into a separate table.
 */
#include <algorithm>

#include "assets/sprites/resource_asset_attach.h"
#include "assets/sprites/sprite_pools.h"
#include "host/base/format.h"
#include "host/bundle/text_asset.h"
#include "host/gfx/texture.h"
#include "pack/assets/atlas.h"
#include "pack/assets/stages.h"
#include "pack/gltf/gltf_import.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kSuffixes[] = {".png", ".jpg"};
constexpr int kDefaultPageSize = 2048;
constexpr int kLeastPageSize = 16;
constexpr int kMostPageSize = 8192;

// Kept in the package so that later stages can find the pictures of a bundle again. The
// transparent comparison lets a string view be looked up without making a string.
struct PicturesByBundle {
    std::map<std::string, std::vector<AssetFile>, std::less<>> files;
};

// The settings of "icon.png" are in "icon.png.json", and may be absent.
Source ReadSettings(const Package& package, const AssetFile& file) {
    return package.content.ReadOptionalJson(file.path + ".json");
}

Bytes WriteTexture(const Package& package, const AssetFile& file, int divisor) {
    const host::Image image = ReadPicture(package, file.path);
    const Source settings = ReadSettings(package, file);
    const Sampling sampling = Sampling::Read(settings);
    const bool isCubemap = settings["cubemap"].Bool(false);
    // Has to come after the reads of the sampling and of "cubemap", or it would refuse them as
    // unknown.
    settings.RejectUnreadFields();
    // Only flat pictures are shrunk; a cubemap keeps its full size whatever the divisor.
    if (!isCubemap) return WriteTextureRecord(ShrinkBy(image, divisor), sampling);
    if (image.height != host::Cubemap::kFaceCount * image.width)
        settings["cubemap"].Fail("needs a picture six times as high as it is wide");
    return WriteCubemapRecord(image, sampling);
}

Bytes WriteAtlas(Package& package, std::span<const AssetFile> files, int divisor) {
    std::vector<AtlasSprite> sprites;
    std::set<std::string> names;
    for (const AssetFile& file : files) {
        const host::Image image = ReadPicture(package, file.path);
        const Source settings = ReadSettings(package, file);
        // The name ends at the first dot, so "coin.png" and "coin.big.png" would both be "coin"
        // and clash below. The border is checked against the picture before shrinking, since it is
        // given in those texels.
        AtlasSprite sprite{file.path, file.name.substr(0, file.name.find('.')), ShrinkBy(image, divisor),
                           ReadBorder(settings, image)};
        settings.RejectUnreadFields();
        if (!names.insert(sprite.name).second)
            throw PackError(file.path, "its atlas has another sprite of the same name");
        // Rounds down, as the picture's size does, so the sides still fit: sides of 7 and 9 on a
        // width of 16 become 1 and 2 on a width of 4 when the divisor is 4.
        for (int& side : sprite.border) side /= divisor;
        sprites.push_back(std::move(sprite));
    }

    // Needs at least one file. The settings are those of the folder the pictures come from, so a
    // smaller copy in another bundle uses the same ones, including the undivided page size.
    const Source settings = package.content.ReadOptionalJson("assets/" + files.front().bundle + "/atlas.json");
    const Sampling sampling = Sampling::Read(settings);
    const int maxSize = settings["maxSize"].IntIn(kLeastPageSize, kMostPageSize, kDefaultPageSize);
    settings.RejectUnreadFields();
    return WriteAtlasRecord(package, sprites, sampling, maxSize);
}

/// The pictures of the glTF files, which become textures of the bundle "<bundle>/<file>_images" and take no part in
/// the pictures of their folder. One that is a picture of the content folder elsewhere is that picture.
std::set<std::string> PackGltfImages(Package& package) {
    std::map<std::string, const AssetFile*> pictures;
    std::vector<AssetFile> files;
    for (const std::string_view suffix : kSuffixes)
        std::ranges::move(package.content.Assets(suffix), std::back_inserter(files));
    // The map points into `files`, which must therefore be complete before this loop and stay
    // unchanged after it.
    for (const AssetFile& file : files) pictures[file.path] = &file;
    std::set<std::string> taken;
    // The import asks for a frame rate, but only its images are used here.
    constexpr float kUnusedFrameRate = 30;
    for (const std::string_view suffix : {".gltf", ".glb"}) {
        for (const AssetFile& file : package.content.Assets(suffix)) {
            const GltfImport import = ImportGltf(package.content, file.path, kUnusedFrameRate);
            const std::string bundle = Format("{0}/{1}_images", file.bundle, file.name.substr(0, file.name.rfind('.')));
            // Gets one GUID per image, in the order of the import, so an image's index in the file
            // is also its index here. A file without images still gets an empty list.
            std::vector<int>& guids = package.Shared<GltfTextures>().guidsByFile[file.path];
            for (const GltfImport::Image& image : import.images) {
                const auto picture = pictures.find(image.file);
                // A picture in another bundle is shared, not copied. Its GUID is asked for by
                // bundle and name, ahead of its packing in PackPictures. A picture in the glTF
                // file's own bundle goes on to be packed with the file's images instead.
                if (picture != pictures.end() && picture->second->bundle != file.bundle) {
                    guids.push_back(package.Guid(picture->second->bundle, picture->second->name));
                    continue;
                }
                // Only an image that names a file can be withheld from its folder.
                if (!image.file.empty()) taken.insert(image.file);
                const std::optional<host::Image> decoded = host::DecodeImage(image.bytes);
                if (!decoded)
                    throw PackError(file.path, Format("image \"{0}\"", image.name), "is not a PNG or JPEG picture");
                const std::string name = image.name + ".png";
                package.AddNativeAsset(bundle, name, NativeType::Texture, WriteTextureRecord(*decoded, Sampling{}));
                guids.push_back(package.Guid(bundle, name));
            }
        }
    }
    return taken;
}

void PackBuiltinBorders(Package& package) {
    ByteWriter entries;
    int count = 0;
    for (const std::string_view suffix : kSuffixes) {
        for (const AssetFile& file : package.content.Builtins(suffix)) {
            const Source settings = ReadSettings(package, file);
            // Built-in pictures without a border get no entry and are not even decoded.
            if (!settings["border"]) continue;
            ++count;
            entries.ShortString(file.name);
            // Four floats per entry, in the order left, bottom, right, top.
            for (const int side : ReadBorder(settings, ReadPicture(package, file.path)))
                entries.Float(static_cast<float>(side));
        }
    }
    constexpr int kReserved = 0;
    package.AddBuiltin(RGUIResourceSpriteDatas::kResourceName, host::TextAsset::kAssetType.name,
                       ByteWriter().Int(kReserved).Int(count).Raw(entries.View()).Take());
}

}  // namespace

// `bundle` says where the pictures come from and whether they form an atlas, and `target` where
// they go; the two are the same for full-size pictures.
bool AddPictures(Package& package, std::string_view bundle, std::string_view target, int divisor) {
    const auto& bundles = package.Shared<PicturesByBundle>().files;
    const auto found = bundles.find(bundle);
    if (found == bundles.end()) return false;
    if (IsAtlasBundle(bundle)) {
        package.AddNativeAsset(target, RGUISpriteAtlasPools::imageAtlasName, NativeType::SpriteAtlas,
                               WriteAtlas(package, found->second, divisor));
        // The sprites have no texture records of their own, as their texels are in the atlas; only
        // their file names are declared.
        for (const AssetFile& file : found->second) package.DeclareAsset(target, file.name);
    } else {
        for (const AssetFile& file : found->second)
            package.AddNativeAsset(target, file.name, NativeType::Texture, WriteTexture(package, file, divisor));
    }
    return true;
}

void PackPictures(Package& package) {
    // Must come first, since it decides which pictures are left for their folders.
    const std::set<std::string> taken = PackGltfImages(package);
    auto& bundles = package.Shared<PicturesByBundle>().files;
    for (const std::string_view suffix : kSuffixes) {
        for (const AssetFile& file : package.content.Assets(suffix)) {
            // An entry is made only together with its first file, so no bundle in the map is
            // empty. WriteAtlas relies on this when it takes the front file.
            if (!taken.contains(file.path)) bundles[file.bundle].push_back(file);
        }
    }
    // AddPictures only looks things up in this map, which keeps the loop over it valid.
    for (const auto& [bundle, files] : bundles) AddPictures(package, bundle, bundle, 1);
    PackBuiltinBorders(package);
}

}  // namespace skiff::pack
