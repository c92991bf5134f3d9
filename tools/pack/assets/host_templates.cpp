/*
 * Flattens the object trees of ".object.json" files into prefab records. PackHostTemplates reads a
 * file and WriteObject walks its tree, writing each object followed by its components.
 * WriteComponents picks the writer of a component from a table by its type name, and that writer
 * runs the type's field list through a SourceArchive. Paths to other objects are checked against
 * the whole tree, so the root is handed down through every call beside the current object.
 */
#include "assets/host_prefab_pools.h"
#include "gameplay/animation/actor_triggers.h"
#include "gameplay/effects/effect_playback.h"
#include "gameplay/scene_details.h"
#include "gameplay/sky/sky.h"
#include "gameplay/ui/cell_node_list.h"
#include "gameplay/ui/component_shells.h"
#include "gameplay/ui/pass_through.h"
#include "gameplay/ui/press_activator.h"
#include "gameplay/ui/stored_shells.h"
#include "gameplay/world/constraints.h"
#include "pack/assets/field_assets.h"
#include "pack/assets/stages.h"
#include "platform/audio/audio_source_com.h"
#include "render/pipeline/scene/markers.h"
#include "scene/draw/brush_plants.h"
#include "world/effects/particles/gpu_particle.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kSuffix = ".object.json";
// Both the lookup by path and the writing of children use this name, so a path can reach a child
// that has no "name".
constexpr std::string_view kDefaultChildName = "Object";

using WriteFieldsOf = void (*)(Package& package, std::string_view bundle, const Source& root, const Source& component,
                               ByteWriter& out);

/// Whether the object tree of a template has an object at a path of child names; the empty path is the root.
bool HasObject(const Source& root, std::string_view path) {
    // Follows one name per turn: "Body/Arm" looks for "Body" among the children of the root, then
    // for "Arm" among the children of that one. Among siblings of equal name the first is
    // followed, so a path that exists only under the second is not found.
    Source at = root;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        const std::vector<Source> children = at["children"].Items();
        const auto child = std::ranges::find_if(
            children, [&](const Source& item) { return item["name"].String(kDefaultChildName) == name; });
        if (child == children.end()) return false;
        at = *child;
    }
    return true;
}

/// The fields of a component, from its JSON object, through the list that the client reads them back by.
template <class T>
void WriteComponent(Package& package, std::string_view bundle, const Source& root, const Source& component,
                    ByteWriter& out) {
    // A type without a Describe gets an empty blob, so one blob follows the name of every
    // component.
    if constexpr (requires(T & value, host::FieldArchive & archive) { value.Describe(archive); }) {
        SourceArchive archive(package, bundle, {component});
        // Paths start at the root of the template, not at the object that carries the component.
        archive.hasObject = [&](std::string_view path) { return HasObject(root, path); };
        // The instance only supplies the default values of its constructor and the order of its
        // fields, and is dropped after the call.
        MakeRef<T>()->Describe(archive);
        out.Blob(archive.Take());
    } else {
        out.Blob({});
    }
}

// Pairs a name known only at run time with the function instantiated for its C++ type. A component
// missing from the table is refused unless it is a shell.
struct ComponentRow {
    std::string_view name;
    WriteFieldsOf write;
};

/// The host components that templates may carry, by the name that the client registers them under
/// (`assets/host_components.h`).
constexpr ComponentRow kComponents[] = {
    {"PlantsRenderer", WriteComponent<PlantsRenderer>},
    {"BillboardAutoBatch", WriteComponent<BillboardAutoBatch>},
    {"BillboardDynamicBatchStop", WriteComponent<BillboardDynamicBatchStop>},
    {"EffectControl", WriteComponent<Vantrel::EffectControl>},
    {"SceneDetails", WriteComponent<SceneDetails>},
    {"Sky", WriteComponent<Vantrel::Sky>},
    {"FollowConstraint", WriteComponent<Vantrel::FollowConstraint>},
    {"LookAtConstraint", WriteComponent<Vantrel::LookAtConstraint>},
    {"PenetratEvent", WriteComponent<Vantrel::PenetratEvent>},
    {"PassDragEvent", WriteComponent<Vantrel::PassDragEvent>},
    {"PressActivator", WriteComponent<Vantrel::PressActivator>},
    {"BaseCellNodeList", WriteComponent<Vantrel::BaseCellNodeList>},
    {"Vantrel.QualityControlActive", WriteComponent<Vantrel::QualityControlActive>},
    {"LimitSceneEffects", WriteComponent<Vantrel::LimitSceneEffects>},
    {"UIPrefabPanel", WriteComponent<Vantrel::UIPrefabPanel>},
    {"TerrainBillBObjSC", WriteComponent<Vantrel::TerrainBillBObjSC>},
    {"ActorTriggers", WriteComponent<ActorTriggers>},
    {"ActorAttachEffect", WriteComponent<ActorAttachEffect>},
    {"GPUParticle", WriteComponent<GPUParticle>},
    {"TimelineEffectPlayer", WriteComponent<TimelineEffectPlayer>},
    {"WebGLWXAudioSource", WriteComponent<WebGLWXAudioSource>},
    {"ShadowProjector", WriteComponent<ShadowProjector>},
    {"RotateThis", WriteComponent<RotateThis>},
    {"SceneBatchRenderer", WriteComponent<SceneBatchRenderer>},
    {"SceneStaticBatchRenderer", WriteComponent<SceneStaticBatchRenderer>},
    {"ToonEdgeMeshNormalMount", WriteComponent<ToonEdgeMeshNormalMount>},
    {"ToonEdgeToolMount", WriteComponent<ToonEdgeToolMount>},
    {"SceneOptimize", WriteComponent<SceneOptimize>},
};

void WriteComponents(Package& package, std::string_view bundle, ByteWriter& out, const Source& root,
                     const Source& object) {
    const std::vector<Source> components = object["components"].Items();
    // The count covers every listed component, which holds because each one below either writes
    // its name and a blob or fails the pack.
    out.Int(std::ssize(components));
    for (const Source& component : components) {
        const Source type = component["type"];
        const std::string name = type.String();
        const auto row = std::ranges::find(kComponents, name, &ComponentRow::name);
        if (row != std::end(kComponents)) {
            out.ShortString(row->name);
            row->write(package, bundle, root, component, out);
        } else if (Vantrel::IsComponentShell(name)) {
            // A type that stands only as a name: it has no fields to write.
            out.ShortString(name).Blob({});
        } else {
            type.Fail("no host component has this name");
        }
        // By now "type" and the described fields have been read, so what is left is a misspelling.
        // On a shell, any field besides "type" is refused.
        component.RejectUnreadFields();
    }
}

// Writes an object and then its children, depth first. `count` is shared by the whole walk and
// gives each object its index, while `parent` is the index of the object above.
void WriteObject(Package& package, std::string_view bundle, ByteWriter& out, const Source& root, const Source& object,
                 std::string_view defaultName, int parent, int& count) {
    // The index is taken before the children are visited, so a parent always precedes them. A root
    // with children A and B, where A has a child C, is written as root 0, A 1, C 2, B 3, with the
    // parents -1, 0, 1, 0.
    const int index = count++;
    out.Int(parent).ShortString(object["name"].String(defaultName)).Bool(object["active"].Bool(true));
    // An object without a transform sits at the origin of its parent, unrotated and at full size;
    // the scale needs its own default, since zeros would flatten it.
    out.Floats(object["position"].Floats<3>({}))
        .Floats(object["eulerAngles"].Floats<3>({}))
        .Floats(object["scale"].Floats<3>({1, 1, 1}));
    WriteComponents(package, bundle, out, root, object);
    for (const Source& child : object["children"].Items())
        WriteObject(package, bundle, out, root, child, kDefaultChildName, index, count);
}

}  // namespace

void PackHostTemplates(Package& package) {
    for (const AssetFile& file : package.content.Assets(kSuffix)) {
        const std::string name = file.name.substr(0, file.name.size() - kSuffix.size());
        const Source root = package.content.ReadJson(file.path);
        // The number of objects stands first in the record but is known only after the walk, so
        // the objects go into a buffer of their own.
        ByteWriter objects;
        int count = 0;
        // The root has the parent -1, and takes the file's name if it gives none:
        // "tree.object.json" has a root called "tree".
        WriteObject(package, file.bundle, objects, root, root, name, -1, count);
        // Only valid after the walk, which is what reads the fields.
        root.RejectUnreadFields();
        package.AddHostAsset(file.bundle, name + ".prefab", kPrefabType.name,
                             ByteWriter().Int(count).Raw(objects.View()).Take());
    }
}

}  // namespace skiff::pack
