#pragma once

// What the rows on bench/effects share: starting the game with the sets of effects a row measures, and timing ours
// and its floor in turns in one process.

#include <functional>
#include <string_view>
#include <vector>

#include "harness.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"

namespace skiff::bench {

/// Ours and the floor take turns in this many blocks, each of this many frames (the first one untimed).
inline constexpr int kEffectBlocks = 10;
inline constexpr int kEffectFramesPerBlock = 21;
/// Frames that warm a side when a block enters it, and that count a warm frame's allocations.
inline constexpr int kEffectWarmFrames = 20;
/// Every frame advances the game clock by this much, so effects reach their steady state in known frames.
inline constexpr double kEffectFrameSeconds = 1.0 / 60;

/// Starts bench/effects here, with the clock stepped by hand, and opens the one set of effects `measured`
/// ("Billboards", "Meshes", "Trails", "Coins", "Sparks" or "SparksPlain"). Gives the set's object.
host::GameObject& StartEffectsGame(std::string_view measured);
/// Opens one more set in the game that `StartEffectsGame` started.
host::GameObject& OpenEffectSet(std::string_view name);

/// The components of a kind on the children of `parent`, in order.
template <class Com>
std::vector<Com*> ComsOfChildren(host::GameObject& parent) {
    std::vector<Com*> coms;
    for (host::Transform* child = parent.GetTransform()->GetFirstChild(); child; child = child->GetNextSibling()) {
        const RGUINode* node = RGUINodeTree::GetNodeInGo(child->GetGameObject());
        if (Com* com = node ? node->GetCom<Com>() : nullptr) coms.push_back(com);
    }
    return coms;
}

/// One side of a row: what puts the game in that side's state, and one frame of it.
struct EffectTurn {
    std::function<void()> enter;
    std::function<void()> frame;
};

/// A row's figures: ours and the floor in milliseconds, and the allocations of a warm frame of ours.
struct EffectFigures {
    double ours;
    double floor;
    double allocations;
};

/// Ours and the floor in turns, in blocks of frames: each block enters its side and warms it, uncounted, then times
/// its frames by this thread's processor time (each side's work runs here and never waits). Ends on our side, and
/// counts the allocations of its warm frames.
EffectFigures MeasureEffectTurns(const EffectTurn& ours, const EffectTurn& floor);

/// Runs a row's `measure`, which starts the game, in a process of its own: the game takes that process's output.
Figure MeasureEffectRow(EffectFigures (*measure)());

/// `count` vertex buffers of `bytes` each, for a floor to upload into every frame.
std::vector<unsigned> MakeFloorBuffers(int count, std::size_t bytes);

}  // namespace skiff::bench
