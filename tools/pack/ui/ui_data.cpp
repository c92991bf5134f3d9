/*
 * Packs the UI templates into data files and builds the index section that lists them. PlanFiles
 * sorts templates into files by bundle, and a file's place in that list is its id from then on.
 * PackUiData declares all the assets, then builds and publishes file by file, adding each result
 * to the index. The built-in file is always first, as id 0, and is also stored whole in the index
 * and as a builtin of the package.
 */
#include "pack/ui/ui_data.h"

#include <algorithm>

#include "host/base/format.h"
#include "host/base/text.h"
#include "pack/package.h"
#include "pack/render/part_renderers.h"
#include "pack/ui/data_file.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kTemplateSuffix = ".prefab.json";
constexpr int kResourceDataId = 0;

struct Template {
    std::string path;
    std::string bundle;
    std::string asset;
};

struct FilePlan {
    std::string name;
    std::vector<Template> templates;
};

Template MakeTemplate(const std::string& path, std::string_view bundle) {
    const std::size_t start = path.rfind('/') + 1;
    // Cuts only the last extension: ui/shop.prefab.json gives the asset shop.prefab. Without a
    // slash rfind gives npos, and adding 1 wraps to 0, the start of the path.
    return {path, std::string(bundle), path.substr(start, path.rfind('.') - start)};
}

/// The file of each bundle that "uiData" in game.json names.
std::map<std::string, std::string> ReadGroups(const Package& package) {
    std::map<std::string, std::string> fileOfBundle;
    for (const Source& group : package.game["uiData"].Members()) {
        // The name becomes part of a published path, so it may hold no separator or dot.
        if (group.Key().empty() || group.Key().find_first_of("/\\.") != std::string::npos)
            group.Fail("must be a plain name");
        if (group.Key() == kResourceUIDataName) group.Fail("is the name of the built-in file");
        for (const Source& bundle : group.Items()) {
            // emplace refuses a bundle already seen, in this group or an earlier one.
            if (!fileOfBundle.emplace(bundle.String(), group.Key()).second) bundle.Fail("is in two files");
        }
    }
    return fileOfBundle;
}

/// The files by id, the built-in one first.
std::vector<FilePlan> PlanFiles(const Package& package) {
    std::vector<FilePlan> files{{std::string(kResourceUIDataName), {}}};
    for (const std::string& path : package.content.List(Format("builtin/{0}", kResourceUIDataName), kTemplateSuffix)) {
        files[kResourceDataId].templates.push_back(MakeTemplate(path, kResourceUIBundle));
    }

    const std::map<std::string, std::string> groups = ReadGroups(package);
    for (const AssetFile& asset : package.content.Assets(kTemplateSuffix)) {
        if (asset.bundle == kResourceUIBundle)
            throw PackError(asset.path, "lies in the bundle of the built-in templates");
        const auto group = groups.find(asset.bundle);
        // A bundle ui/shop that no group names gets the file rgui_ui_shop.
        const std::string name = group != groups.end() ? group->second : "rgui_" + ReplaceAll(asset.bundle, "/", "_");
        auto file = std::ranges::find(files, name, &FilePlan::name);
        // New files go at the end, so ids follow the order of first use. The iterator is taken
        // from insert because growth may invalidate the old one.
        if (file == files.end()) file = files.insert(file, {name, {}});
        file->templates.push_back(MakeTemplate(asset.path, asset.bundle));
    }
    return files;
}

Bytes BuildFile(Package& package, const FilePlan& plan, int id) {
    UiDataFile file(package);
    for (const auto& [path, bundle, asset] : plan.templates) {
        file.AddTemplate(bundle, asset, ReadWithPartRenderers(package, path));
    }
    package.AddUIStrings(id, file.GetPools().GetTranslatableTexts());
    return file.Write();
}

}  // namespace

void PackUiData(Package& package) {
    const std::vector<FilePlan> files = PlanFiles(package);
    std::map<std::string, int> idOfBundle;
    // A pass of its own, so that every template is declared before the first file is built.
    for (int id = 0; id < std::ssize(files); ++id) {
        for (const Template& source : files[id].templates) {
            package.DeclareAsset(source.bundle, source.asset);
            idOfBundle[source.bundle] = id;
        }
    }

    ByteWriter index;
    Bytes resourceFile;
    index.Int(std::ssize(files));
    for (int id = 0; id < std::ssize(files); ++id) {
        Bytes bytes = BuildFile(package, files[id], id);
        // Copied here, since the next line moves the bytes away.
        if (id == kResourceDataId) resourceFile = bytes;
        const PublishedFile published = package.Publish("rguis/" + files[id].name, std::move(bytes));
        index.ShortString(files[id].name).ShortString(published.md5).Int(published.size);
    }
    index.Int(std::ssize(idOfBundle));
    for (const auto& [bundle, id] : idOfBundle) index.Int(package.StringId(bundle)).Short(id);

    // The index carries the built-in templates too, so that an old client shows them as this content has them.
    index.Int(kResourceDataId).Raw(resourceFile);
    package.SetSection(Section::RGUIDatas, index.Take());
    package.AddBuiltin(kResourceUIDataName, "text", std::move(resourceFile));
}

}  // namespace skiff::pack
