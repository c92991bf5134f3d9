// The GPU-skin components of templates. Each writes the id of its entry in a shared section of the file, which it
// fills from the bake that it names: section 14 for the renderers, 15 for the players, 17 for the UI players.

#include "host/animation/controller.h"
#include "host/base/format.h"
#include "pack/animation/gpu_skins.h"
#include "pack/package.h"
#include "pack/ui/kinds.h"
#include "pack/ui/value_pools.h"

namespace skiff::pack {
namespace {

using Items = std::vector<std::pair<int, int>>;

/// The struct and entry pools that the three sections end with.
class StructSection : public UiValuePools::Section {
public:
    int AddStruct(int type, const Items& items) {
        structs.Byte(type).Byte(std::ssize(items));
        for (const auto& [key, index] : items) structs.Byte(key).Int(index);
        return structCount++;
    }
    int AddEntry(const std::vector<int>& structIds) {
        entries.Byte(std::ssize(structIds));
        for (const int id : structIds) entries.Int(id);
        return entryCount++;
    }
    int AddBounds(const Bounds& value) {
        bounds.Floats(std::array{value.center.x, value.center.y, value.center.z, value.extents.x, value.extents.y,
                                 value.extents.z});
        return boundsCount++;
    }

protected:
    void WriteBounds(ByteWriter& out) const { out.Int(boundsCount).Raw(bounds.View()); }
    void WriteStructs(ByteWriter& out) const {
        out.Int(structCount).Raw(structs.View()).Int(entryCount).Raw(entries.View());
    }

private:
    ByteWriter structs, entries, bounds;
    int structCount = 0, entryCount = 0, boundsCount = 0;
};

class RenderersSection final : public StructSection {
public:
    Bytes Write() const override {
        ByteWriter out;
        WriteBounds(out);
        WriteStructs(out);
        return out.Take();
    }
};

class PlayerSection final : public StructSection {
public:
    int AddTextureGroup(UiValuePools& pools, const GpuSkinBake::Group& group) {
        const auto [entry, isNew] = groupIds.try_emplace(group.bundle + "/" + group.asset, groupCount);
        if (!isNew) return entry->second;
        textures.Int(pools.IntId(entry->second)).Int(pools.StringId(group.bundle)).Int(pools.StringId(group.asset));
        textures.Int(pools.IntId(group.width)).Int(pools.IntId(group.height)).Int(pools.StringId(group.bundle));
        textures.Int(pools.StringId(group.simpleAsset)).Int(pools.IntId(group.width)).Int(pools.IntId(group.height));
        return groupCount++;
    }
    int AddState(UiValuePools& pools, const GpuSkinBake::State& state, int layer, int hash, std::string_view name) {
        states.Int(pools.ByteId(0)).Int(pools.ByteId(state.isLooping ? 1 : 0)).Int(pools.IntId(layer));
        states.Int(pools.IntId(hash)).Int(pools.IntId(state.frameLength)).Int(pools.IntId(state.firstTexel));
        states.Int(pools.IntId(state.group)).Int(pools.IntId(state.firstTexel)).Int(pools.StringId(name));
        states.Int(state.clipGuid).Int(0).Int(0);
        return stateCount++;
    }
    Bytes Write() const override {
        ByteWriter out;
        out.Int(0).Int(groupCount).Raw(textures.View()).Int(stateCount).Raw(states.View());
        WriteStructs(out);
        return out.Take();
    }

private:
    ByteWriter textures, states;
    int groupCount = 0, stateCount = 0;
    std::map<std::string, int> groupIds;
};

class AnimationPlayerSection final : public StructSection {
public:
    int AddState(UiValuePools& pools, const GpuSkinBake::State& state, std::string_view name) {
        states.Byte(0).Byte(state.isLooping ? 1 : 0).Int(state.frameLength).Int(state.firstTexel);
        states.Int(pools.StringId(name)).Int(state.clipGuid);
        return stateCount++;
    }
    Bytes Write() const override {
        ByteWriter out;
        WriteBounds(out);
        out.Int(stateCount).Raw(states.View());
        WriteStructs(out);
        return out.Take();
    }

private:
    ByteWriter states;
    int stateCount = 0;
};

/// Null without a bake, which leaves the component without data: it draws and moves nothing.
const GpuSkinBake* FindBake(UiRecord& record) {
    const Source name = record.source["bake"];
    if (!name) return nullptr;
    const std::map<std::string, GpuSkinBake>& bakes = record.package.Shared<GpuSkinBakes>().byName;
    const auto bake = bakes.find(name.String());
    if (bake == bakes.end()) name.Fail("names no .gpuskin.json of the package");
    return &bake->second;
}

/// Bone id, then link, for each bone that a node stands for.
Items BoneItems(UiRecord& record, const GpuSkinBake& bake, const Source& bones, int idKey, int linkKey) {
    Items items;
    for (const Source& bone : bones.Members()) {
        const auto id = bake.boneIds.find(bone.Key());
        if (id == bake.boneIds.end()) bone.Fail("is not a bone of the bake");
        items.emplace_back(idKey, id->second);
        items.emplace_back(linkKey, record.LinkId(bone));
    }
    return items;
}

const GpuSkinBake::State& FindState(const GpuSkinBake& bake, const Source& clip) {
    const auto state = bake.states.find(clip.String());
    if (state == bake.states.end()) clip.Fail("is not a clip of the bake");
    return state->second;
}

void WriteRenderers(UiRecord& record) {
    auto& section = record.pools.GetSection<RenderersSection>(SerializeID::GPUSkinRenderersPool);
    const GpuSkinBake* found = FindBake(record);
    if (!found) return void(record.out.Int(section.AddEntry({})));
    const GpuSkinBake& bake = *found;
    const std::vector<Source> renderers = record.source["renderers"].Items();
    Items links{{0, record.pools.IntId(static_cast<int>(renderers.size()))}};
    Items bounds{{0, static_cast<int>(renderers.size())}};
    for (const Source& path : renderers) {
        links.emplace_back(1, record.pools.IntId(record.LinkId(path)));
        bounds.emplace_back(1, section.AddBounds(bake.bounds));
    }
    const Source bones = record.source["bones"];
    Items boneItems{{0, static_cast<int>(bones.Members().size())}};
    for (const auto& item : BoneItems(record, bake, bones, 1, 2)) boneItems.push_back(item);
    record.out.Int(
        section.AddEntry({section.AddStruct(0, links), section.AddStruct(1, bounds), section.AddStruct(2, boneItems)}));
}

void WritePlayer(UiRecord& record) {
    auto& section = record.pools.GetSection<PlayerSection>(SerializeID::GPUSkinPlayerPool);
    const GpuSkinBake* found = FindBake(record);
    if (!found) return void(record.out.Int(section.AddEntry({})));
    const GpuSkinBake& bake = *found;
    UiValuePools& pools = record.pools;
    Items controller{{0, pools.ByteId(0)}, {1, pools.IntId(bake.boneCount)}};
    for (const GpuSkinBake::Group& group : bake.groups)
        controller.emplace_back(2, pools.IntId(section.AddTextureGroup(pools, group)));
    const std::vector<Source> layers = record.source["layers"].Items();
    controller.emplace_back(3, pools.IntId(static_cast<int>(layers.size())));
    for (int layer = 0; layer < std::ssize(layers); ++layer) {
        const std::string layerName = layers[layer]["name"].String(layer == 0 ? "Base Layer" : "");
        for (const Source& state : layers[layer]["states"].Members()) {
            const int hash = host::StringToHash(Format("{0}.{1}", layerName, state.Key()));
            const int id = section.AddState(pools, FindState(bake, state), layer, hash, state.Key());
            controller.emplace_back(5, pools.IntId(id));
        }
        layers[layer].RejectUnreadFields();
    }
    const Items links{{0, pools.IntId(record.LinkId(record.source["renderers"]))},
                      {1, pools.IntId(record.LinkId(record.source["animator"]))}};
    record.out.Int(section.AddEntry({section.AddStruct(0, controller), section.AddStruct(1, links)}));
}

void WriteAnimationPlayer(UiRecord& record) {
    auto& section = record.pools.GetSection<AnimationPlayerSection>(SerializeID::GPUSkinAnimationPlayerPool);
    const GpuSkinBake* found = FindBake(record);
    if (!found) return void(record.out.Int(section.AddEntry({})));
    const GpuSkinBake& bake = *found;
    UiValuePools& pools = record.pools;
    Items items;
    for (const Source& layer : record.source["layers"].Items()) {
        const std::vector<Source> states = layer["states"].Items();
        if (states.empty()) layer["states"].Fail("a layer needs a state");
        const GpuSkinBake::Group& group = bake.groups[FindState(bake, states[0]).group];
        items.insert(items.end(), {{0, bake.boneCount},
                                   {1, pools.StringId(group.bundle)},
                                   {2, pools.StringId(group.simpleAsset)},
                                   {3, group.width},
                                   {4, group.height}});
        const std::vector<Source> renderers = layer["renderers"].Items();
        items.emplace_back(5, static_cast<int>(renderers.size()));
        for (const Source& path : renderers) items.emplace_back(6, record.LinkId(path));
        items.emplace_back(7, static_cast<int>(renderers.size()));
        for (std::size_t i = 0; i < renderers.size(); ++i) items.emplace_back(8, section.AddBounds(bake.bounds));
        for (const Source& state : states) {
            const GpuSkinBake::State& baked = FindState(bake, state);
            if (baked.group != FindState(bake, states[0]).group) state.Fail("lies in another texture group");
            items.emplace_back(9, section.AddState(pools, baked, state.String()));
        }
        const Source bones = layer["bones"];
        items.emplace_back(10, bones.Members().empty() ? 0 : 1);
        items.emplace_back(11, static_cast<int>(bones.Members().size()));
        for (const auto& item : BoneItems(record, bake, bones, 12, 13)) items.push_back(item);
        layer.RejectUnreadFields();
    }
    record.out.Int(section.AddEntry({section.AddStruct(0, items)}));
}

constexpr UiKind kGpuSkinKinds[] = {
    {ComType::GPUSkinRenderers, WriteRenderers},
    {ComType::GPUSkinPlayer, WritePlayer},
    {ComType::GPUSkinAnimationPlayer, WriteAnimationPlayer},
};

}  // namespace

std::span<const UiKind> GpuSkinKinds() {
    return kGpuSkinKinds;
}

}  // namespace skiff::pack
