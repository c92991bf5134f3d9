#include "assets/host_prefab_pools.h"
#include "pack/assets/stages.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kSuffix = ".object.json";

void WriteObject(ByteWriter& out, const Source& object, std::string_view defaultName, int parent, int& count) {
    const int index = count++;
    out.Int(parent).ShortString(object["name"].String(defaultName)).Bool(object["active"].Bool(true));
    out.Floats(object["position"].Floats<3>({}))
        .Floats(object["eulerAngles"].Floats<3>({}))
        .Floats(object["scale"].Floats<3>({1, 1, 1}));
    for (const Source& child : object["children"].Items()) WriteObject(out, child, "Object", index, count);
}

}  // namespace

void PackHostTemplates(Package& package) {
    for (const AssetFile& file : package.content.Assets(kSuffix)) {
        const std::string name = file.name.substr(0, file.name.size() - kSuffix.size());
        const Source root = package.content.ReadJson(file.path);
        ByteWriter objects;
        int count = 0;
        WriteObject(objects, root, name, -1, count);
        root.RejectUnreadFields();
        package.AddHostAsset(file.bundle, name + ".prefab", kPrefabType.name,
                             ByteWriter().Int(count).Raw(objects.View()).Take());
    }
}

}  // namespace skiff::pack
