/*
 * Rewrites a template's JSON so that a renderer whose mesh has several materials keeps the first
 * part, and a new child node draws each other part. An Expander lists the nodes and changes the
 * tree in place: it collects the renderers from the mesh attachments, splits their materials,
 * repeats them in the lists of renderers, and adds the children. Paths are resolved throughout
 * against the nodes listed at the start, so new ones are not found. The changed tree becomes text
 * again and is parsed as if it were the file.
 */
#include "pack/render/part_renderers.h"

#include <nlohmann/json.hpp>

#include "host/base/format.h"
#include "host/base/text.h"
#include "pack/error.h"
#include "pack/package.h"
#include "pack/render/materials.h"
#include "pack/render/meshes.h"

namespace skiff::pack {
namespace {

using Json = nlohmann::ordered_json;

/// The components that draw a part, copied from the renderer that draws the first.
constexpr std::string_view kRendererKinds[] = {"MeshFilter", "MeshRenderer", "SkinnedMeshRenderer"};
/// Components that list renderers, each by a path or by an object with one in `renderer`.
constexpr std::string_view kRendererLists[] = {"GPUSkinRenderers", "ActorRender", "SRPEffect"};

struct Node {
    Json* json;
    int parent;
    /// As the template names it, for messages.
    std::string field;
};

/// A renderer of a mesh of several parts, and the nodes that it gets for them.
struct Expansion {
    // The index of its node. childNames[i] is the node for parts[i + 1], as the renderer itself
    // keeps parts[0].
    int renderer;
    std::vector<MeshPart> parts;
    std::vector<std::string> childNames;
};

class Expander {
public:
    // Keeps references to the path and into the tree, so both must outlive the expander. The list
    // of nodes is made once and not renewed.
    Expander(Package& package, const std::string& path, Json& root) : package(package), path(path) {
        Collect(root, -1, "");
    }

    /// Whether the template has a renderer of several parts.
    bool Expand() {
        std::vector<Expansion> expansions;
        for (int holder = 0; holder < std::ssize(nodes); ++holder) {
            Json* attach = Component(holder, "MeshAttach");
            if (!attach || !attach->contains("meshes") || !(*attach)["meshes"].is_array()) continue;
            // Held back until the loop ends, because growing the array would break the iteration
            // over it. The entry itself stays, since its mesh is already the first part.
            std::vector<Json> added;
            for (const Json& entry : (*attach)["meshes"]) {
                if (!entry.is_object() || !entry.contains("mesh") || !entry["mesh"].is_string()) continue;
                const std::vector<MeshPart>* parts = FindMeshParts(package, entry["mesh"].get<std::string>());
                if (!parts) continue;
                const std::string renderer = RendererPath(entry);
                const int target = Resolve(renderer, holder);
                if (target < 0) continue;
                Expansion expansion{.renderer = target, .parts = *parts};
                for (std::size_t i = 1; i < parts->size(); ++i) {
                    // A renderer "Body" with three parts gets "Body.1" and "Body.2", under the
                    // paths "Body/Body.1" and "Body/Body.2". An entry without a path gives
                    // "./Body.1".
                    expansion.childNames.push_back(Format("{0}.{1}", NameOf(target), i));
                    added.push_back({{"renderer", Format("{0}/{1}", renderer, expansion.childNames.back())},
                                     {"mesh", (*parts)[i].mesh}});
                }
                expansions.push_back(std::move(expansion));
            }
            for (Json& entry : added) (*attach)["meshes"].push_back(std::move(entry));
        }
        for (const Expansion& expansion : expansions) GiveMaterials(expansion);
        for (const Expansion& expansion : expansions) NameInLists(expansion);
        // Children last: adding them moves the nodes that the steps above point at.
        for (const Expansion& expansion : expansions) AddChildren(expansion);
        return !expansions.empty();
    }

private:
    void Collect(Json& json, int parent, const std::string& field) {
        if (!json.is_object()) return;
        const int index = static_cast<int>(nodes.size());
        // A node comes before its children, so the root is at 0, where Resolve starts for a
        // leading slash.
        nodes.push_back({&json, parent, field});
        if (!json.contains("children") || !json["children"].is_array()) return;
        Json& children = json["children"];
        for (std::size_t i = 0; i < children.size(); ++i)
            Collect(children[i], index, Format("{0}children[{1}]", field.empty() ? "" : field + ".", i));
    }

    // Null covers both a missing component and one that is not an object, so callers skip either.
    Json* Component(int node, std::string_view kind) const {
        Json& json = *nodes[node].json;
        const auto found = json.find(kind);
        return found != json.end() && found->is_object() ? &*found : nullptr;
    }

    std::string NameOf(int node) const { return nodes[node].json->value("name", std::string("GameObject")); }

    // Without a path, the entry means the node that holds the component.
    static std::string RendererPath(const Json& entry) {
        return entry.contains("renderer") && entry["renderer"].is_string() ? entry["renderer"].get<std::string>()
                                                                           : std::string(".");
    }

    /// As the template's links resolve; -1 where the path leads nowhere, which the template's reading reports.
    int Resolve(const std::string& text, int from) const {
        // From node 3 with parent 1, "../Arm" goes to 1 and then to its child "Arm"; an empty path
        // stays at 3.
        int current = text.starts_with('/') ? 0 : from;
        for (const std::string_view step : Split(text, '/')) {
            if (step.empty() || step == ".") continue;
            // Above the root the parent is -1, which ends the walk below.
            if (step == "..") {
                current = nodes[current].parent;
            } else {
                const int parent = current;
                current = -1;
                // The search does not stop at a match, so among siblings of one name the last is
                // taken.
                for (int child = 0; child < std::ssize(nodes); ++child) {
                    if (nodes[child].parent == parent && NameOf(child) == step) current = child;
                }
            }
            if (current < 0) return -1;
        }
        return current;
    }

    [[noreturn]] void Fail(const std::string& field, std::string_view reason) const {
        throw PackError(path, field, reason);
    }

    /// Each entry of a material attachment for the renderer lists a material for each part.
    void GiveMaterials(const Expansion& expansion) {
        const std::size_t count = expansion.parts.size();
        for (int holder = 0; holder < std::ssize(nodes); ++holder) {
            Json* attach = Component(holder, "MaterialAttach");
            if (!attach || !attach->contains("materials") || !(*attach)["materials"].is_array()) continue;
            Json& entries = (*attach)["materials"];
            std::vector<Json> added;
            for (std::size_t e = 0; e < entries.size(); ++e) {
                Json& entry = entries[e];
                // Entries that an earlier expansion added name new nodes, which are not in the
                // list, so they resolve to -1 and are not split again.
                if (!entry.is_object() || Resolve(RendererPath(entry), holder) != expansion.renderer) continue;
                const std::string field = Format("{0}MaterialAttach.materials[{1}]",
                                                 nodes[holder].field.empty() ? "" : nodes[holder].field + ".", e);
                // A single "material" fails here too: it would leave the other parts without one.
                if (!entry.contains("materials") || !entry["materials"].is_array() ||
                    entry["materials"].size() != count) {
                    Fail(field, Format("the mesh \"{0}\" has {1} materials ({2}), so its renderer takes \"materials\", "
                                       "a list of {1}, one for each in this order",
                                       expansion.parts[0].mesh, count, MaterialNames(expansion)));
                }
                if (entry.contains("material")) Fail(field, "gives both \"material\" and \"materials\"");
                const Json materials = entry["materials"];
                // The ids are dropped: the call is for its error on an unknown name.
                for (std::size_t i = 0; i < count; ++i) {
                    // Checked here, where the list still stands as its author wrote it.
                    MaterialId(package,
                               Source::Parse(Format("{0}: {1}.materials[{2}]", path, field, i), materials[i].dump()));
                }
                entry.erase("materials");
                entry["material"] = materials[0];
                // With "a.mat" and "b.mat" for "Body", the entry keeps "a.mat" and a copy gives
                // "b.mat" to "Body/Body.1". Other fields of the entry go into the copy unchanged.
                for (std::size_t i = 1; i < count; ++i) {
                    Json part = entry;
                    part["renderer"] = Format("{0}/{1}", RendererPath(entry), expansion.childNames[i - 1]);
                    part["material"] = materials[i];
                    added.push_back(std::move(part));
                }
            }
            for (Json& entry : added) entries.push_back(std::move(entry));
        }
    }

    static std::string MaterialNames(const Expansion& expansion) {
        std::string text;
        for (const MeshPart& part : expansion.parts) {
            if (!text.empty()) text += ", ";
            text += part.material.empty() ? std::string("none") : Format("\"{0}\"", part.material);
        }
        return text;
    }

    // Repeats each entry for the renderer once per new node, in the form of the entry: a path
    // gives paths, an object gives objects with the same other fields.
    void NameInLists(const Expansion& expansion) {
        for (int holder = 0; holder < std::ssize(nodes); ++holder) {
            for (const std::string_view kind : kRendererLists) {
                Json* component = Component(holder, kind);
                if (!component || !component->contains("renderers") || !(*component)["renderers"].is_array()) continue;
                Json& list = (*component)["renderers"];
                std::vector<Json> added;
                for (std::size_t e = 0; e < list.size(); ++e) {
                    Json& entry = list[e];
                    const bool isPath = entry.is_string();
                    if (!isPath && !entry.is_object()) continue;
                    const std::string renderer = isPath ? entry.get<std::string>() : RendererPath(entry);
                    if (Resolve(renderer, holder) != expansion.renderer) continue;
                    std::vector<std::pair<std::string, Json>> ownMaterials;
                    if (kind == "ActorRender" && !isPath) {
                        const std::string field =
                            Format("{0}ActorRender.renderers[{1}]",
                                   nodes[holder].field.empty() ? "" : nodes[holder].field + ".", e);
                        // Before the entry is copied, since this takes the lists out of it and
                        // puts the first material in.
                        ownMaterials = TakeActorMaterials(expansion, entry, field);
                    }
                    for (std::size_t i = 0; i < expansion.childNames.size(); ++i) {
                        Json part = entry;
                        const std::string named = Format("{0}/{1}", renderer, expansion.childNames[i]);
                        if (isPath) {
                            part = named;
                        } else {
                            part["renderer"] = named;
                        }
                        // The copy still has the first part's material. Child i draws part i + 1,
                        // so it takes the material at that place.
                        for (const auto& [name, materials] : ownMaterials) part[name] = materials[i + 1];
                        added.push_back(std::move(part));
                    }
                }
                for (Json& entry : added) list.push_back(std::move(entry));
            }
        }
    }

    /// An actor render's entry for the renderer gives each part its own material of each quality, as lists
    /// "pbrMaterials" and "uiMaterials"; the entry keeps the first, and gives back the lists by the field they fill.
    std::vector<std::pair<std::string, Json>> TakeActorMaterials(const Expansion& expansion, Json& entry,
                                                                 const std::string& field) {
        const std::size_t count = expansion.parts.size();
        std::vector<std::pair<std::string, Json>> lists;
        for (const std::string_view quality : {"pbrMaterial", "uiMaterial"}) {
            const std::string name(quality);
            const std::string plural = name + "s";
            // One material cannot serve several parts, so the singular field is refused before the
            // plural is looked at.
            if (entry.contains(name)) {
                Fail(field, Format("the mesh \"{0}\" has {1} materials ({2}), so its renderer takes \"{3}\" in place "
                                   "of \"{4}\", a list of {1}, one for each in this order",
                                   expansion.parts[0].mesh, count, MaterialNames(expansion), plural, name));
            }
            if (!entry.contains(plural)) continue;
            const Json materials = entry[plural];
            if (!materials.is_array() || materials.size() != count) {
                Fail(field, Format("\"{0}\" is a list of {1}, one for each material of the mesh \"{2}\" in this "
                                   "order: {3}",
                                   plural, count, expansion.parts[0].mesh, MaterialNames(expansion)));
            }
            for (std::size_t i = 0; i < count; ++i) {
                MaterialId(package,
                           Source::Parse(Format("{0}: {1}.{2}[{3}]", path, field, plural, i), materials[i].dump()));
            }
            entry.erase(plural);
            entry[name] = materials[0];
            // The whole list goes back, first material included, so the caller's index is that of
            // the part.
            lists.emplace_back(name, materials);
        }
        return lists;
    }

    // Each new node gets a name, the layer and copies of the components that draw, and nothing
    // else of the renderer.
    void AddChildren(const Expansion& expansion) {
        Json& renderer = *nodes[expansion.renderer].json;
        Json& children = renderer["children"];
        if (children.is_null()) children = Json::array();
        for (const std::string& name : expansion.childNames) {
            // All names are checked before a child is added. Two children of one name would make
            // the path to the new node ambiguous.
            for (const Json& child : children) {
                if (child.is_object() && child.value("name", std::string()) == name) {
                    Fail(nodes[expansion.renderer].field,
                         Format("has a child \"{0}\", the name of the node that draws a part of its mesh", name));
                }
            }
        }
        for (const std::string& name : expansion.childNames) {
            Json child = {{"name", name}};
            if (renderer.contains("layer")) child["layer"] = renderer["layer"];
            for (const std::string_view kind : kRendererKinds) {
                const auto found = renderer.find(kind);
                if (found == renderer.end()) continue;
                Json copy = *found;
                // Bones are named from the node that has them, one below.
                if (kind == "SkinnedMeshRenderer" && copy.is_object()) {
                    // "Hips" becomes "../Hips", which from the child leads to the same node as
                    // before. A path from the root holds anywhere and stays.
                    const auto below = [](Json& link) {
                        if (link.is_string() && !link.get<std::string>().starts_with('/'))
                            link = "../" + link.get<std::string>();
                    };
                    if (copy.contains("rootBone")) below(copy["rootBone"]);
                    if (copy.contains("bones") && copy["bones"].is_array()) {
                        for (Json& bone : copy["bones"]) below(bone);
                    }
                }
                child[std::string(kind)] = std::move(copy);
            }
            children.push_back(std::move(child));
        }
    }

    Package& package;
    const std::string& path;
    std::vector<Node> nodes;
};

}  // namespace

// PackMeshes must have run, since it fills the parts that are looked up here; before that every
// template comes back unchanged.
Source ReadWithPartRenderers(Package& package, const std::string& path) {
    const std::string text = package.content.ReadText(path);
    Source source = Source::Parse(path, text);
    // Templates without the component's name in their text skip the second parse. A match in a
    // comment or a node's name only costs time.
    if (package.Shared<MeshParts>().byMesh.empty() || text.find("MeshAttach") == std::string::npos) return source;
    // The ordered type keeps the fields in their order. Comments are skipped, and so are missing
    // from the text made below.
    Json root = Json::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/true);
    if (!Expander(package, path, root).Expand()) return source;
    // The same path keeps messages on the template's file. New nodes and entries stand at the ends
    // of their arrays, so the indices in field names still match what was written.
    return Source::Parse(path, root.dump());
}

}  // namespace skiff::pack
