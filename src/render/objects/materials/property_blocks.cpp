/*
 * Stores shader values in one host property block per renderer, or passes them to the batch draw
 * buffers while batch drawing is on. The first write after a hand-over puts the renderer on a
 * dirty list, which OnPipelineMonitorRenderBegin walks to give the blocks to their renderers.
 * OnEffectAwake numbers slots for an effect's renderers, and shared writes go through these before
 * they land in the renderer's own block. The shared state is keyed by raw pointers, so a renderer
 * has to go through ClearPropertyBlock before it is destroyed.
 */
#include "render/objects/materials/property_blocks.h"

#include <algorithm>

#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/gfx/property_id.h"
#include "object/com_core.h"
#include "object/entity.h"
#include "render/batch/draw_buffers.h"
#include "render/components/renderer.h"
#include "render/objects/converter.h"

namespace skiff {
namespace {

constexpr std::size_t kExpectedBlockCount = 10000;
constexpr int kTreesPerDataFile = 100000;

// The flag is true while the renderer waits on the dirty list, so that further writes do not add
// it again.
struct RendererBlock {
    host::PropertyBlock block;
    bool isDirty = false;
};

struct GroupItem {
    /// The first of its slots.
    int groupId = 0;
    int effectCount = 0;
};

struct SharedPropertyBlockItem {
    /// The values belong to this frame, and to the renderer that wrote first in it.
    int64_t frame = -1;
    // Together with the sorting order this identifies the owner by value, so another renderer that
    // matches both counts as the owner too.
    int renderNodeId = 0;
    int sortingOrder = 0;
    host::PropertyBlock values;
};

struct State {
    std::unordered_map<RGUIRenderer*, RendererBlock> propertyBlockDic;
    /// May name renderers that have been cleared since.
    std::vector<RGUIRenderer*> dirtyRenderers;
    std::unordered_map<int, GroupItem> groupIdDic;
    // The verdict of a template's first instance, by group key. A false one has no group and stays
    // until the game stops.
    std::unordered_map<int, bool> isCanUseSharedBlockDic;
    std::unordered_map<const RGUIRenderer*, int> rendererBlockIdDic;
    std::unordered_map<int, SharedPropertyBlockItem> sharedPropertyBlockDic;
    /// Cleared blocks of renderers that let theirs go, kept with their storage for the next renderer to need one.
    std::vector<host::PropertyBlock> propertyBlockPool;
    int incGroupId = 0;
    int64_t frame = 0;
    bool isWarmingLog = true;
};

State state;

host::PropertyBlock& EditBlock(RGUIRenderer& renderer) {
    // Elements of an unordered_map stay in place when it grows, so the returned reference holds
    // until this renderer's entry is erased.
    const auto [found, isNew] = state.propertyBlockDic.try_emplace(&renderer);
    RendererBlock& entry = found->second;
    if (isNew && !state.propertyBlockPool.empty()) {
        entry.block = std::move(state.propertyBlockPool.back());
        state.propertyBlockPool.pop_back();
    }
    if (!std::exchange(entry.isDirty, true)) state.dirtyRenderers.push_back(&renderer);
    if (state.propertyBlockDic.size() > kExpectedBlockCount && std::exchange(state.isWarmingLog, false)) {
        Log::Error("[MaterialPropertyBlocks] GetOrNewMaterialPropertyBlock, 数量超过预期值10000，可能已经泄漏！{0}",
                   state.propertyBlockDic.size());
    }
    return entry.block;
}

/// Null unless the renderer has a slot, and that slot is its own in this frame.
host::PropertyBlock* FindSharedValues(const RGUIRenderer& renderer) {
    const auto slot = state.rendererBlockIdDic.find(&renderer);
    if (slot == state.rendererBlockIdDic.end()) return nullptr;
    SharedPropertyBlockItem& item = state.sharedPropertyBlockDic[slot->second];
    // A new slot has frame -1, which no current frame equals, so its first writer claims it.
    // Likewise a slot stamped 7 that is written in frame 8 is stamped 8, gets a new owner and
    // loses its old values; a second write in frame 8 leaves the owner alone.
    if (std::exchange(item.frame, state.frame) != state.frame) {
        item.renderNodeId = renderer.node->nodeId;
        item.sortingOrder = renderer.GetSortingOrder();
        item.values.Clear();
    }
    const bool isOwn = item.renderNodeId == renderer.node->nodeId && item.sortingOrder == renderer.GetSortingOrder();
    return isOwn ? &item.values : nullptr;
}

/// `write` stores the new value in the property that it is given. True when it went to the renderer's block alone,
/// not through a shared slot.
template <class Write>
bool WriteToHostBlock(RGUIRenderer& renderer, int id, bool isShared, Write write) {
    host::PropertyBlock& block = EditBlock(renderer);
    const bool isSharing = isShared && RGUIMaterialPropertyBlocks::isUseSharedProperytBlock;
    host::PropertyBlock* shared = isSharing ? FindSharedValues(renderer) : nullptr;
    if (!shared) {
        write(block.Edit(id));
        return true;
    }
    // If the owner writes 0.5 and then 0.8 to one property in the same frame, the second call
    // finds the property and copies 0.5 into the block again.
    if (!shared->HasProperty(id)) write(shared->Edit(id));
    block.Edit(id) = *shared->Find(id);
    return false;
}

// A mesh-particle system draws through objects of its own, which take these two from its node's renderer.
int ClipRectId() {
    static const int id = host::PropertyToId("_ClipRect");
    return id;
}
int PostEffectTypeId() {
    static const int id = host::PropertyToId("_PostEffectType");
    return id;
}

// Tree 25 of data file 3 gives 3 * 100000 + 25 = 300025. Tree ids from 0 to 99999 keep the files
// apart.
int GetGroupKey(const RGUICom& effect) {
    const RGUIEntity& entity = *effect.node->GetEntity();
    return WrapAdd(entity.GetTreeId(), WrapMul(entity.GetRguiDataId(), kTreesPerDataFile));
}

}  // namespace

void RGUIMaterialPropertyBlocks::SetPropertyBlockTexture(RGUIRenderer* renderer, int id, RTexture* texture,
                                                         bool isShared) {
    host::Texture* hostTexture = RObjectConverter::ConverToHost(texture);
    if (!renderer || !hostTexture || RGUICore::IsBatchDrawing()) return;
    WriteToHostBlock(*renderer, id, isShared, [&](host::PropertyValue& property) { property.SetTexture(hostTexture); });
}

void RGUIMaterialPropertyBlocks::SetPropertyBlockColor(RGUIRenderer* renderer, int id, const Color& value,
                                                       bool isShared) {
    if (!renderer) return;
    if (RGUICore::IsBatchDrawing()) return RBatchDrawBuffers::SetPropertyBlockColor(*renderer, id, value);
    WriteToHostBlock(*renderer, id, isShared,
                     [&](host::PropertyValue& property) { property.SetVector(value.ToVector4()); });
}

void RGUIMaterialPropertyBlocks::SetPropertyBlockVector(RGUIRenderer* renderer, int id, const Vector4& value,
                                                        bool isShared) {
    if (!renderer) return;
    if (RGUICore::IsBatchDrawing()) return RBatchDrawBuffers::SetPropertyBlockVector(*renderer, id, value);
    const bool isOwn =
        WriteToHostBlock(*renderer, id, isShared, [&](host::PropertyValue& property) { property.SetVector(value); });
    if (isOwn && id == ClipRectId() && renderer->IsMulMeshRenderer())
        renderer->SetMulMeshPropertyClipRect(value.x, value.y, value.z, value.w);
}

void RGUIMaterialPropertyBlocks::SetPropertyBlockFloat(RGUIRenderer* renderer, int id, float value, bool isShared) {
    if (!renderer) return;
    if (RGUICore::IsBatchDrawing()) return RBatchDrawBuffers::SetPropertyBlockFloat(*renderer, id, value);
    WriteToHostBlock(*renderer, id, isShared, [&](host::PropertyValue& property) { property.SetNumber(value); });
}

void RGUIMaterialPropertyBlocks::SetPropertyBlockInt(RGUIRenderer* renderer, int id, int value, bool isShared) {
    if (!renderer) return;
    if (RGUICore::IsBatchDrawing()) return RBatchDrawBuffers::SetPropertyBlockInt(*renderer, id, value);
    const auto number = static_cast<float>(value);
    const bool isOwn =
        WriteToHostBlock(*renderer, id, isShared, [&](host::PropertyValue& property) { property.SetNumber(number); });
    if (isOwn && value <= 1 && id == PostEffectTypeId() && renderer->IsMulMeshRenderer()) renderer->SetPostType(value);
}

// Null gets no further than the return below, since neither map holds a null key. The slot goes
// too, so later shared writes stay in the renderer's own block until an effect registers it again.
void RGUIMaterialPropertyBlocks::ClearPropertyBlock(RGUIRenderer* renderer) {
    if (renderer) RBatchDrawBuffers::ClearPropertyBlock(*renderer);
    state.rendererBlockIdDic.erase(renderer);
    const auto entry = state.propertyBlockDic.find(renderer);
    if (entry == state.propertyBlockDic.end()) return;
    // The renderer may have been given this block's address, so it is detached before the block is
    // emptied and moved.
    renderer->SetPropertyBlock(nullptr);
    entry->second.block.Clear();
    state.propertyBlockPool.push_back(std::move(entry->second.block));
    state.propertyBlockDic.erase(entry);
}

void RGUIMaterialPropertyBlocks::OnEffectAwake(const RGUICom& effect, std::span<RGUIRenderer* const> renderers,
                                               const LoopTest& isLooping) {
    const int key = GetGroupKey(effect);
    if (!isUseSharedProperytBlock || key < 0 || !effect.isEnabled) return;
    const auto [mayShare, isNewTemplate] = state.isCanUseSharedBlockDic.try_emplace(key);
    if (isNewTemplate) {
        // Nulls count as looping, and an empty list passes. Later instances take over this answer
        // without a test of their own.
        mayShare->second =
            std::ranges::all_of(renderers, [&](RGUIRenderer* each) { return !each || isLooping(*each); });
    }
    if (!mayShare->second) return;

    GroupItem& group = state.groupIdDic[key];
    // The first instance reserves one slot per list position: with the counter at 12 and four
    // renderers, the group starts at 12 and the counter moves to 16. Later instances reuse 12 to
    // 15 by position, so their lists must agree in length and order.
    if (group.effectCount++ == 0) group.groupId = std::exchange(state.incGroupId, state.incGroupId + renderers.size());
    for (int i = 0; i < std::ssize(renderers); ++i) {
        if (renderers[i]) state.rendererBlockIdDic.try_emplace(renderers[i], group.groupId + i);
    }
}

void RGUIMaterialPropertyBlocks::OnEffectDestroy(const RGUICom& effect, std::span<RGUIRenderer* const> renderers) {
    const auto group = state.groupIdDic.find(GetGroupKey(effect));
    if (!isUseSharedProperytBlock || group == state.groupIdDic.end()) return;
    for (const RGUIRenderer* renderer : renderers) state.rendererBlockIdDic.erase(renderer);
    if (--group->second.effectCount > 0) return;

    // The number of slots is not stored; it is taken from the list of the last instance.
    for (int i = 0; i < std::ssize(renderers); ++i) state.sharedPropertyBlockDic.erase(group->second.groupId + i);
    state.isCanUseSharedBlockDic.erase(group->first);
    state.groupIdDic.erase(group);
}

void RGUIMaterialPropertyBlocks::OnPipelineMonitorRenderBegin() {
    // While this is false, changed blocks stay on the list and the frame number stands still, so
    // slots keep their owners.
    if (!SystemInfos::s_isAssetBundle) return;
    // This alone outdates every slot; each is emptied when it is next written to.
    ++state.frame;
    for (RGUIRenderer* renderer : state.dirtyRenderers) {
        // The pointer is only a key until an entry is found, as its renderer may have been
        // cleared. One that was cleared and written again can be on the list twice, and the flag
        // lets only the first through.
        const auto entry = state.propertyBlockDic.find(renderer);
        if (entry != state.propertyBlockDic.end() && std::exchange(entry->second.isDirty, false)) {
            renderer->SetPropertyBlock(&entry->second.block);
        }
    }
    state.dirtyRenderers.clear();
}

void RGUIMaterialPropertyBlocks::OnGameStop() {
    state = {};
}

}  // namespace skiff
