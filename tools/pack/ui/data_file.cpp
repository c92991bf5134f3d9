/*
 * Turns JSON templates into the bytes of one UI data file. AddTemplate reads a template into a
 * Tree, which completes each node's components and numbers the nodes; then it writes component
 * records, groups them into one block per node, and writes the tree that points at those blocks.
 * Records, blocks, trees and the value pools are shared by the templates of the file and only
 * grow, so the indices handed out stay valid. Write comes last and lays the gathered data out as
 * sections.
 */
#include "pack/ui/data_file.h"

#include <algorithm>

#include "host/base/format.h"
#include "host/base/text.h"
#include "pack/formats.h"
#include "pack/ui/kinds.h"

namespace skiff::pack {
namespace {

// Node counts and parent ids are written as shorts, so a template must not outgrow 32767 nodes.
constexpr int kMaxNodes = INT16_MAX;
// Bounds the recursion of Tree::Add. The root has depth 0, so the deepest node allowed has depth
// 999.
constexpr int kMaxDepth = 1000;
constexpr std::string_view kPrefabSuffix = ".prefab";
constexpr std::string_view kGpuSkinSuffix = "_gpuskin.prefab";

// A kind and the JSON it reads from. The source is empty for a component that was added as a
// requirement, so its fields take their defaults.
struct Component {
    ComType kind;
    Source source;
};

// The parent is -1 for the root, and children holds link ids in the order of the JSON.
struct Node {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    NodeCreateFlag flags = NodeCreateFlag::None;
    std::vector<Component> components;

    bool Has(ComType kind) const { return std::ranges::count(components, kind, &Component::kind) > 0; }
    bool HasAnyOf(const ComTypeSet& kinds) const {
        return std::ranges::any_of(components,
                                   [&](const Component& component) { return kinds.Contains(component.kind); });
    }
    // Leaves an existing component alone, so one named in the template keeps its own source.
    void Require(ComType kind, const Source& source = {}) {
        if (!Has(kind)) components.push_back({kind, source});
    }
};

bool IsGpuSkinKind(ComType kind) {
    return std::ranges::count(GpuSkinKinds(), kind, &UiKind::kind) > 0;
}

bool HasGpuSkin(const Node& node) {
    return std::ranges::any_of(node.components,
                               [](const Component& component) { return IsGpuSkinKind(component.kind); });
}

// These keys belong to the node itself; any other key has to be the name of a component kind.
bool IsNodeField(std::string_view key) {
    constexpr std::string_view kFields[] = {"name", "active", "layer", "flags", "children"};
    return std::ranges::count(kFields, key) > 0;
}

void ReadComponents(const Source& source, Node& node) {
    for (const Source& member : source.Members()) {
        if (IsNodeField(member.Key())) continue;
        const std::optional<ComType> kind = ParseEnum<ComType>(member.Key());
        if (!kind) member.Fail("is neither a field of a node nor a kind of component");
        if (!FindUiKind(*kind)) member.Fail("is a kind of component that cannot be packed");
        if (!member.IsObject()) member.Fail("must be an object");
        node.components.push_back({*kind, member});
    }
}

/// Adds what the named components cannot do without, and puts the host-backed kinds first, as the runtime expects.
void CompleteComponents(Node& node, bool isParentRect) {
    // Iterates over a copy, because Require may append to node.components and so invalidate
    // iterators into it.
    for (const Component& component : std::vector(node.components)) {
        // The lookup cannot be null here, as ReadComponents has already refused kinds without a
        // row.
        const UiKind& row = *FindUiKind(component.kind);
        // Max marks a row without a companion. The companion gets the same source object, so its
        // settings, "enabled" included, come from the component that called for it.
        if (row.companion != ComType::Max && component.source[row.companionField]) {
            node.Require(row.companion, component.source);
        }
    }
    // A skeleton graphic draws through a canvas renderer too, though the runtime's list does not name it.
    if (node.HasAnyOf(ComFamilies::requireCanvasRendererTypes) || node.HasAnyOf(ComFamilies::imageTypes) ||
        node.HasAnyOf(ComFamilies::rawImageTypes) || node.Has(ComType::SkeletonGraphic)) {
        // This comes before the RectTransform step, which tests for the canvas renderer.
        node.Require(ComType::CanvasRenderer);
    }
    // A child of a rect node becomes a rect node too, unless it names Transform outright.
    if (node.Has(ComType::CanvasRenderer) || node.HasAnyOf(ComFamilies::requireRectTransformTypes) ||
        (isParentRect && !node.Has(ComType::Transform))) {
        node.Require(ComType::RectTransform);
    }
    // The order matters: a SpriteRenderer brings in a MeshRenderer, which then brings in a
    // MeshFilter.
    if (node.Has(ComType::SpriteRenderer) || node.Has(ComType::TextMesh)) node.Require(ComType::MeshRenderer);
    if (node.Has(ComType::MeshRenderer)) node.Require(ComType::MeshFilter);
    node.Require(ComType::Transform);
    // Kinds from OrvelComponentTypeMax upwards all get the same sort key, so the stable sort keeps
    // them in their present order, behind the lower kinds, which are sorted by value.
    std::ranges::stable_sort(node.components, {}, [](const Component& component) {
        return std::min(component.kind, ComType::OrvelComponentTypeMax);
    });
}

NodeCreateFlag ReadFlags(const Source& source, bool isRect) {
    using enum NodeCreateFlag;
    constexpr NodeCreateFlag kLayers[] = {None,          UILayer,        Layer_Walkable, Layer_Water, Layer_Clickable,
                                          Layer_UIScene, Layer_UIEffect1};
    constexpr NodeCreateFlag kOptions[] = {LogicRootTransfom, BaseView, CreateSpeedX2, CreateSpeedX3};

    // The names and kLayers must stay in step, as the chosen position is the index: "Water" is 3
    // in both. Without a layer, a rect node falls to "UI" and any other to "Default".
    NodeCreateFlag flags = kLayers[source["layer"].Choice(
        {"Default", "UI", "Walkable", "Water", "Clickable", "UIScene", "UIEffect1"}, isRect ? 1 : 0)];
    if (!source["active"].Bool(true)) flags |= Disable;
    for (const Source& option : source["flags"].Items()) {
        flags |= kOptions[option.Choice({"LogicRoot", "BaseView", "CreateSpeedX2", "CreateSpeedX3"})];
    }
    return flags;
}

Bytes WithCount(int count, const ByteWriter& entries) {
    return ByteWriter().Int(count).Raw(entries.View()).Take();
}

}  // namespace

/// A template's nodes in depth-first order, so that a node's position is its link id.
class UiDataFile::Tree {
public:
    Tree(const Source& root, std::string_view rootName) { Add(root, -1, rootName, 0); }

    // Walks the path step by step from the given node, or from the root if it starts with '/'.
    // "../Icon" goes to the parent and then to its child Icon; an empty path or "." is the node
    // itself. Going above the root gives -1 and fails. The whole tree must be built first, since a
    // path may lead to a later node.
    int Resolve(const Source& path, int from) const {
        const std::string text = path.String();
        int current = text.starts_with('/') ? 0 : from;
        for (const std::string_view step : Split(text, '/')) {
            if (step.empty() || step == ".") continue;
            current = step == ".." ? nodes[current].parent : FindChild(current, step);
            if (current < 0) path.Fail(Format("\"{0}\" leads to no node of this template", text));
        }
        return current;
    }

    std::vector<Node> nodes;

private:
    void Add(const Source& source, int parent, std::string_view defaultName, int depth) {
        if (!source.IsObject()) source.Fail("must be an object");
        if (std::ssize(nodes) == kMaxNodes) source.Fail(Format("a template holds at most {0} nodes", kMaxNodes));
        if (depth == kMaxDepth) source.Fail("is nested too deeply");

        Node node;
        node.name = source["name"].String(defaultName);
        node.parent = parent;
        ReadComponents(source, node);
        // The parent was completed and stored before its children are read, so its RectTransform,
        // even an implied one, is already visible here.
        CompleteComponents(node, parent >= 0 && nodes[parent].Has(ComType::RectTransform));
        node.flags = ReadFlags(source, node.Has(ComType::RectTransform));

        // A node is stored before its children, so its parent's id is always smaller than its own.
        // Index into nodes after this point and hold no references, because the recursion can
        // reallocate the vector.
        const int linkId = static_cast<int>(nodes.size());
        nodes.push_back(std::move(node));
        if (parent >= 0) nodes[parent].children.push_back(linkId);
        for (const Source& child : source["children"].Items()) Add(child, linkId, "GameObject", depth + 1);
    }

    // Among siblings of the same name the first one wins.
    int FindChild(int parent, std::string_view name) const {
        for (const int child : nodes[parent].children) {
            if (nodes[child].name == name) return child;
        }
        return -1;
    }
};

void UiDataFile::AddTemplate(std::string_view bundle, std::string_view asset, const Source& root) {
    const Tree tree(root, asset.substr(0, asset.rfind('.')));
    std::vector<std::vector<BlockEntry>> entries;
    std::vector<int> blockIds;
    for (int linkId = 0; linkId < std::ssize(tree.nodes); ++linkId) {
        // The entries are kept so that the form without GPU skin can reuse the record indices
        // already written.
        entries.push_back(AddEntries(tree, linkId));
        blockIds.push_back(AddBlock(entries.back()));
    }
    // Has to follow the tree and the records, which do the reading; a field still unread now is
    // one that nothing knows.
    root.RejectUnreadFields();

    // The GPU-skin components read their data only where the batch renderer draws, and there the "_gpuskin" form of a
    // template is served in place of the plain one. So a template that has them is written twice: whole as its
    // "_gpuskin" form, and without them under its own name for the other frames, which draw its host parts instead.
    if (!std::ranges::any_of(tree.nodes, HasGpuSkin) || !asset.ends_with(kPrefabSuffix) ||
        asset.ends_with(kGpuSkinSuffix)) {
        return AddTree(root, bundle, asset, tree, blockIds);
    }
    // For example, "hero.prefab" has the stem "hero" and is written first as
    // "hero_gpuskin.prefab".
    const std::string_view stem = asset.substr(0, asset.size() - kPrefabSuffix.size());
    AddTree(root, bundle, Format("{0}{1}", stem, kGpuSkinSuffix), tree, blockIds);
    for (int linkId = 0; linkId < std::ssize(tree.nodes); ++linkId) {
        // Other nodes share their blocks between both forms. Only nodes with GPU-skin components
        // get a second block, which still points at the same records for what remains.
        if (!HasGpuSkin(tree.nodes[linkId])) continue;
        std::erase_if(entries[linkId], [](const BlockEntry& entry) { return IsGpuSkinKind(entry.kind); });
        blockIds[linkId] = AddBlock(entries[linkId]);
    }
    AddTree(root, bundle, asset, tree, blockIds);
}

void UiDataFile::AddTree(const Source& root, std::string_view bundle, std::string_view asset, const Tree& tree,
                         std::span<const int> blockIds) {
    if (asset.ends_with(kGpuSkinSuffix) && !gpuSkinForms.insert(Format("{0}/{1}", bundle, asset)).second) {
        root.Fail(
            Format("would be a second {0} in {1}: the packer writes a template's GPU-skinned form from the plain "
                   "one, so keep only the plain one",
                   asset, bundle));
    }
    ByteWriter& out = trees.bytes;
    // The node count precedes the nodes, which follow in link id order, so a node's id need not be
    // written.
    out.Short(0).Int(pools.StringId(bundle)).Int(pools.StringId(asset)).Short(std::ssize(tree.nodes));
    for (int linkId = 0; linkId < std::ssize(tree.nodes); ++linkId) {
        const Node& node = tree.nodes[linkId];
        out.UShort(ToUnderlying(node.flags)).Int(pools.StringId(node.name)).Short(node.parent).Int(blockIds[linkId]);
    }
    ++trees.count;
}

std::vector<UiDataFile::BlockEntry> UiDataFile::AddEntries(const Tree& tree, int linkId) {
    std::vector<BlockEntry> entries;
    for (const auto& [kind, source] : tree.nodes[linkId].components)
        entries.push_back({kind, source["enabled"].Bool(true), AddRecord(kind, source, tree, linkId)});
    return entries;
}

// Returns the block's index in the file. Equal blocks are not merged.
int UiDataFile::AddBlock(std::span<const BlockEntry> entries) {
    blocks.bytes.Byte(std::ssize(entries));
    for (const BlockEntry& entry : entries) {
        blocks.bytes.Byte(ToUnderlying(entry.kind)).Bool(entry.isEnabled).Int(entry.record);
    }
    return blocks.count++;
}

// Returns an index that counts within the kind: the first record of each kind is 0. The result is
// -1 for a kind without a writer, or without a row, as a required component may be.
int UiDataFile::AddRecord(ComType kind, const Source& source, const Tree& tree, int linkId) {
    const UiKind* row = FindUiKind(kind);
    if (!row || !row->writeRecord) return -1;

    ByteWriter fields;
    // Paths in the component's JSON are resolved from the node that holds it.
    UiRecord record(source, fields, pools, package, [&](const Source& path) { return tree.Resolve(path, linkId); });
    row->writeRecord(record);
    records[kind].bytes.Blob(fields.View());
    return records[kind].count++;
}

// The map is walked in the order of the kind values, so the order in which templates brought in
// the kinds does not affect the layout.
Bytes UiDataFile::WriteRecords() const {
    ByteWriter out;
    out.Int(std::ssize(records));
    for (const auto& [kind, pool] : records) out.Byte(ToUnderlying(kind)).Int(pool.count).Blob(pool.bytes.View());
    return out.Take();
}

Bytes UiDataFile::Write() const {
    SectionTable sections;
    pools.AddSections(sections);
    // The ids after GradientPool are visited one by one. Three of them are filled from the data
    // gathered here, and the value pools answer for the rest.
    for (int id = ToUnderlying(SerializeID::GradientPool) + 1; id < ToUnderlying(SerializeID::Max); ++id) {
        switch (static_cast<SerializeID>(id)) {
            case SerializeID::ComDataPool: sections.Add(id, WriteRecords()); break;
            case SerializeID::ComBlockPool: sections.Add(id, WithCount(blocks.count, blocks.bytes)); break;
            case SerializeID::NodeTrees: sections.Add(id, WithCount(trees.count, trees.bytes)); break;
            default: sections.Add(id, pools.WriteSection(static_cast<SerializeID>(id)));
        }
    }
    return sections.Write();
}

}  // namespace skiff::pack
