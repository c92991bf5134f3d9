// The GPU-skin components of templates. Each writes the id of its entry in a shared section of the file, which it
// fills from the bake that it names: section 14 for the renderers, 15 for the players, 17 for the UI players.

#include "host/animation/controller.h"
#include "host/base/format.h"
#include "pack/animation/gpu_skins.h"
#include "pack/package.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/gpuskin/skin_renderers.h"
#include "world/animation/gpuskin/ui_player.h"

namespace skiff::pack {
namespace {

using Items = std::vector<std::pair<int, int>>;

/// One of the three sections, made in the client's own pool of it, which the section writer writes. `kEntries` is the
/// pool's entries.
template <class Pool, std::vector<SectionEntry> Pool::*kEntries>
class StructSection : public UiValuePools::Section {
public:
    // Items keep their order and a key may repeat, which is how the writers below store lists: a
    // count under one key, then one item for each element. Keys and the struct type are narrowed
    // to a byte.
    int AddStruct(int type, const Items& items) {
        StructItem& made = pool.structPool.emplace_back();
        made.structType = static_cast<uint8_t>(type);
        for (const auto& [key, index] : items)
            made.keyValues.push_back({.keyId = static_cast<uint8_t>(key), .index = index});
        return static_cast<int>(pool.structPool.size()) - 1;
    }
    // An empty list makes an entry without structs. The writers use that for a component that has
    // no bake, so its record still carries a valid entry id.
    int AddEntry(const std::vector<int>& structIds) {
        (pool.*kEntries).push_back({.moduleIndexs = structIds});
        return static_cast<int>((pool.*kEntries).size()) - 1;
    }
    Bytes Write() const override { return WriteSectionFields(pool); }

protected:
    mutable Pool pool;
};

class RenderersSection final
    : public StructSection<RGUIGPUSkinRenderersDataPool, &RGUIGPUSkinRenderersDataPool::renderersPool> {
public:
    // Equal boxes are not merged: each call stores another copy and gives a new index.
    int AddBounds(const Bounds& value) {
        pool.boundsPool.push_back(value);
        return static_cast<int>(pool.boundsPool.size()) - 1;
    }
};

class PlayerSection final : public StructSection<RGUIGPUSkinPlayerDataPool, &RGUIGPUSkinPlayerDataPool::playerPool> {
public:
    int AddTextureGroup(UiValuePools& pools, const GpuSkinBake::Group& group) {
        const int next = static_cast<int>(pool.textureRecords.size());
        // Bundle and asset together identify a texture, so components that use the same bake share
        // one record. The index is taken before the push and equals the new record's place.
        const auto [entry, isNew] = groupIds.try_emplace(group.bundle + "/" + group.asset, next);
        if (!isNew) return entry->second;
        // The ids are told apart by position: the record's own index, then bundle, asset, width
        // and height of the full-float texture, then the same four for the half-float one. Both
        // are written from the same texels, so the size is the same.
        pool.textureRecords.push_back(
            {.ids = {pools.IntId(entry->second), pools.StringId(group.bundle), pools.StringId(group.asset),
                     pools.IntId(group.width), pools.IntId(group.height), pools.StringId(group.bundle),
                     pools.StringId(group.simpleAsset), pools.IntId(group.width), pools.IntId(group.height)}});
        return next;
    }
    // Appends a record for each call, even when two states play the same clip, because layer, hash
    // and name belong to the state and not to the clip. The numbers pass through the shared value
    // pools and the record holds their ids by position, while the clip's guid is stored directly.
    int AddState(UiValuePools& pools, const GpuSkinBake::State& state, int layer, int hash, std::string_view name) {
        pool.stateRecords.push_back(
            {.ids = {pools.ByteId(0), pools.ByteId(state.isLooping ? 1 : 0), pools.IntId(layer), pools.IntId(hash),
                     pools.IntId(state.frameLength), pools.IntId(state.firstTexel), pools.IntId(state.group),
                     pools.IntId(state.firstTexel), pools.StringId(name)},
             .clipGuid = state.clipGuid});
        return static_cast<int>(pool.stateRecords.size()) - 1;
    }

private:
    std::map<std::string, int> groupIds;
};

class AnimationPlayerSection final : public StructSection<RGUIGPUSkinAnimationPlayerDataPool,
                                                          &RGUIGPUSkinAnimationPlayerDataPool::animationPlayerPool> {
public:
    int AddBounds(const Bounds& value) {
        pool.localBoundsPool.push_back(value);
        return static_cast<int>(pool.localBoundsPool.size()) - 1;
    }
    // Unlike the player's states, these keep their numbers in the record itself, and only the name
    // goes through the string pool.
    int AddState(UiValuePools& pools, const GpuSkinBake::State& state, std::string_view name) {
        pool.clipRecords.push_back({.isFrameRate60 = 0,
                                    .isLooping = static_cast<uint8_t>(state.isLooping ? 1 : 0),
                                    .frameLength = state.frameLength,
                                    .firstTexel = state.firstTexel,
                                    .nameId = pools.StringId(name),
                                    .clipGuid = state.clipGuid});
        return static_cast<int>(pool.clipRecords.size()) - 1;
    }
};

/// Null without a bake, which leaves the component without data: it draws and moves nothing.
const GpuSkinBake* FindBake(UiRecord& record) {
    // A missing name and an unknown one are different cases: the first gives null, the second is
    // an error. The names are "bundle/stem" as PackGpuSkins stores them, so the bakes have to be
    // made before a component is written.
    const Source name = record.source["bake"];
    if (!name) return nullptr;
    const std::map<std::string, GpuSkinBake>& bakes = record.package.Shared<GpuSkinBakes>().byName;
    const auto bake = bakes.find(name.String());
    if (bake == bakes.end()) name.Fail("names no .gpuskin.json of the package");
    return &bake->second;
}

/// Bone id, then link, for each bone that a node stands for.
Items BoneItems(UiRecord& record, const GpuSkinBake& bake, const Source& bones, int idKey, int linkKey) {
    // The member's key is the bone's name and its value the node. With the keys 1 and 2, a bone of
    // id 4 whose node has link 17 adds {1, 4} and {2, 17}, so there are two items for each bone.
    Items items;
    for (const Source& bone : bones.Members()) {
        const auto id = bake.boneIds.find(bone.Key());
        if (id == bake.boneIds.end()) bone.Fail("is not a bone of the bake");
        items.emplace_back(idKey, id->second);
        items.emplace_back(linkKey, record.LinkId(bone));
    }
    return items;
}

// The states of a bake are keyed by clip name. The result refers into the bake, so it is valid as
// long as the bake is.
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
    // Key 0 holds the count and key 1 follows once for each renderer. The links struct holds ids
    // from the int pool, while the bounds struct holds the count and the box indices directly.
    Items links{{0, record.pools.IntId(static_cast<int>(renderers.size()))}};
    Items bounds{{0, static_cast<int>(renderers.size())}};
    for (const Source& path : renderers) {
        links.emplace_back(1, record.pools.IntId(record.LinkId(path)));
        // A bake has a single box around all its clips, so each renderer gets the same one.
        bounds.emplace_back(1, section.AddBounds(bake.bounds));
    }
    const Source bones = record.source["bones"];
    // The count is of bones, not of items: three bones give a count of 3 with six items after it.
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
    // All groups of the bake go in, in the bake's order, whether or not a layer plays a state from
    // them.
    for (const GpuSkinBake::Group& group : bake.groups)
        controller.emplace_back(2, pools.IntId(section.AddTextureGroup(pools, group)));
    const std::vector<Source> layers = record.source["layers"].Items();
    controller.emplace_back(3, pools.IntId(static_cast<int>(layers.size())));
    for (int layer = 0; layer < std::ssize(layers); ++layer) {
        // The hash is taken over layer and state name joined by a dot, so a state "Walk" in an
        // unnamed first layer is hashed as "Base Layer.Walk".
        const std::string layerName = layers[layer]["name"].String(layer == 0 ? "Base Layer" : "");
        for (const Source& state : layers[layer]["states"].Members()) {
            const int hash = host::StringToHash(Format("{0}.{1}", layerName, state.Key()));
            // The member's key names the state and its value names the clip, so several states can
            // play one clip.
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
        // The layer takes its texture from its first state, so without a state there would be no
        // group to look up.
        if (states.empty()) layer["states"].Fail("a layer needs a state");
        const GpuSkinBake::Group& group = bake.groups[FindState(bake, states[0]).group];
        // All layers go into one flat list, where each layer starts again at key 0. Only the
        // half-float texture is named here.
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
            // A first texel counts from the start of its own group's texture, and the layer names
            // just one texture, so all its states have to lie in that group.
            if (baked.group != FindState(bake, states[0]).group) state.Fail("lies in another texture group");
            items.emplace_back(9, section.AddState(pools, baked, state.String()));
        }
        const Source bones = layer["bones"];
        // Key 10 only says whether there are bones; the count under key 11 is written even when it
        // is 0.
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

// The table has static storage, so the span stays valid after the call.
std::span<const UiKind> GpuSkinKinds() {
    return kGpuSkinKinds;
}

}  // namespace skiff::pack
