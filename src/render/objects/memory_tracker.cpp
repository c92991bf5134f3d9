/*
 * Keeps running counts and byte sums by group, memory tag and debug tag in one file-level `state`.
 * `MemoryAccount` sits on top and remembers what a single object has added, so a new amount can
 * replace the old one. The run number links the two: each `Initialize` raises it, and an account
 * with another number starts again from zero instead of subtracting from tallies that never held
 * its bytes.
 */
#include "render/objects/memory_tracker.h"

#include <array>
#include <utility>

#include "host/base/log.h"
#include "host/base/numeric.h"
#include "loading/cache/memory_pressure.h"

namespace skiff {
namespace {

using GroupType = RMemoryTracker::GroupType;
using DebugTag = RMemoryTracker::DebugGraphicMemTag;

constexpr int kKilobyte = 1024;

struct DebugTally {
    int count = 0;
    int size = 0;
};

struct State {
    /// How often the tallies have been started afresh.
    int run = 0;
    bool isInitialized = false;
    std::array<RMemoryTracker::MemInfo, ToUnderlying(GroupType::Max)> groups{};
    std::array<int, ToUnderlying(MemoryTag::MaxCount)> graphicMemTags{};
    std::array<DebugTally, ToUnderlying(DebugTag::MaxCount)> debugTags{};
};

constinit State state;

RMemoryTracker::MemInfo& TallyOf(GroupType group) {
    return state.groups[ToUnderlying(group)];
}

void Add(int& tally, int amount) {
    // Plain signed addition would be undefined on overflow.
    tally = WrapAdd(tally, amount);
}

}  // namespace

void RMemoryTracker::Initialize() {
    // The right side is built before the assignment, so the run number carries over while
    // everything else is zeroed.
    state = {.run = state.run + 1, .isInitialized = true};
}

void RMemoryTracker::OnGameStop() {
    state.isInitialized = false;
}

bool RMemoryTracker::IsInitialized() {
    return state.isInitialized;
}

void RMemoryTracker::IncCounter(GroupType group) {
    ++TallyOf(group).counter;
}

void RMemoryTracker::DecCounter(GroupType group) {
    --TallyOf(group).counter;
}

void RMemoryTracker::IncGraphicMem(GroupType group, int size) {
    Add(TallyOf(group).graphiMem, size);
    // `DecGraphicMem` has to make the same exception, or bytes would be added to the budget and
    // never taken off.
    if (group != GroupType::RenderTexture) WebGLMemory::IncGraphicMem(size);
}

void RMemoryTracker::DecGraphicMem(GroupType group, int size) {
    Add(TallyOf(group).graphiMem, -size);
    if (group != GroupType::RenderTexture) WebGLMemory::DecGraphicMem(size);
}

void RMemoryTracker::IncNativeMem(GroupType group, int size) {
    Add(TallyOf(group).nativeMem, size);
}

void RMemoryTracker::DecNativeMem(GroupType group, int size) {
    IncNativeMem(group, -size);
}

void RMemoryTracker::IncGraphicMemTag(MemoryTag tag, int size) {
    Add(state.graphicMemTags[ToUnderlying(tag)], size);
}

void RMemoryTracker::DecGraphicMemTag(MemoryTag tag, int size) {
    IncGraphicMemTag(tag, -size);
}

void RMemoryTracker::IncDebugGraphicMem(DebugGraphicMemTag tag, int size) {
    DebugTally& tally = state.debugTags[ToUnderlying(tag)];
    ++tally.count;
    Add(tally.size, size);
}

void RMemoryTracker::DecDebugGraphicMem(DebugGraphicMemTag tag, int size) {
    DebugTally& tally = state.debugTags[ToUnderlying(tag)];
    --tally.count;
    Add(tally.size, -size);
}

RMemoryTracker::MemInfo RMemoryTracker::GetMemInfo(GroupType group) {
    return TallyOf(group);
}

int RMemoryTracker::GetGraphicMemTag(MemoryTag tag) {
    return state.graphicMemTags[ToUnderlying(tag)];
}

void RMemoryTracker::DebugGraphicMemInfo() {
    // Wider than the tallies, whose sum may exceed an int. It adds bytes, so it can differ from
    // the printed lines: two tags of 1536 bytes print 1kb each, but add 3kb to the total.
    int64_t total = 0;
    for (int tag = 0; tag < std::ssize(state.debugTags); ++tag) {
        const DebugTally& tally = state.debugTags[tag];
        Log::Error("[WebGLMemory] [{0}], count={1}, size={2}kb", DebugTag{tag}, tally.count, tally.size / kKilobyte);
        total += tally.size;
    }
    Log::Error("[WebGLMemory] 总显存：{0}kb/{1}kb", total / kKilobyte, WebGLMemory::GetGraphicMem() / kKilobyte);
}

void MemoryAccount::Open(GroupType newGroup) {
    // Must precede the join, which counts the object in this group. The default, `Max`, has no
    // tally, so an account needs `Open` before any amount is set.
    group = newGroup;
    JoinCurrentRun();
}

void MemoryAccount::Close() {
    // Without this test the setters would join the new run and count an object that is just going
    // away. The reset below puts the run back to -1, which matches no run, so a second `Close`
    // takes nothing off.
    if (run == state.run) {
        SetGraphicMem(0);
        SetNativeMem(0);
        SetTaggedMem(tag, 0);
        RMemoryTracker::DecCounter(group);
    }
    *this = {};
}

void MemoryAccount::SetGraphicMem(int size) {
    JoinCurrentRun();
    RMemoryTracker::DecGraphicMem(group, std::exchange(graphicMem, size));
    RMemoryTracker::IncGraphicMem(group, size);
}

void MemoryAccount::SetNativeMem(int size) {
    JoinCurrentRun();
    // Only the difference is added: going from 100 to 160 adds 60.
    RMemoryTracker::IncNativeMem(group, size - std::exchange(nativeMem, size));
}

void MemoryAccount::SetTaggedMem(MemoryTag newTag, int size) {
    JoinCurrentRun();
    // The old size comes off the old tag; by the next line `tag` is already the new one.
    RMemoryTracker::DecGraphicMemTag(std::exchange(tag, newTag), std::exchange(taggedMem, size));
    RMemoryTracker::IncGraphicMemTag(tag, size);
}

void MemoryAccount::JoinCurrentRun() {
    // `exchange` yields the run joined before. If an account held 100 bytes in run 1 and sets 40
    // in run 2, it is counted once more, takes off 0 and adds 40.
    if (std::exchange(run, state.run) == state.run) return;
    graphicMem = nativeMem = taggedMem = 0;
    RMemoryTracker::IncCounter(group);
}

}  // namespace skiff
