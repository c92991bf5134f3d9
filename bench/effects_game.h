#pragma once

// What the rows on bench/effects share: starting the game with one set of effects on, and the three figures of a
// row (ours, the floor and a warm frame's allocations), each measured in a process of its own.

#include <functional>
#include <string_view>
#include <vector>

#include "harness.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"

namespace skiff::bench {

inline constexpr int kEffectFrames = 200;
inline constexpr int kEffectWarmFrames = 20;
/// Every frame advances the game clock by this much, so effects reach their steady state in known frames.
inline constexpr double kEffectFrameSeconds = 1.0 / 60;

enum class EffectPart { Ours, Floor, Allocations };

/// Starts bench/effects here, with the clock stepped by hand, and switches off every set of effects but `measured`
/// ("Billboards", "Meshes", "Trails", "Coins", "Sparks" or "SparksPlain"). Gives the measured set's object.
host::GameObject& StartEffectsGame(std::string_view measured);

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

/// Measures each part in a child process of its own.
Figure MeasureEffectParts(double (*measure)(EffectPart));

/// `count` vertex buffers of `bytes` each, for a floor to upload into every frame.
std::vector<unsigned> MakeFloorBuffers(int count, std::size_t bytes);

/// The allocations of one warm frame, averaged over a few.
double AllocationsPerFrame(const std::function<void()>& frame);

}  // namespace skiff::bench
