// The row `list_fling`: whole frames of the client playing bench/list, with a long list and with a short one.

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "child.h"
#include "game.h"
#include "harness.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "ui/widgets/scroll/recycling_scroller.h"

namespace skiff::bench {
namespace {

constexpr double kFrameSeconds = 1.0 / 60;
constexpr double kPatienceSeconds = 60;
constexpr float kSpeed = 4000;
/// Flings alternate in direction, and each is too short to reach an end of the short list.
constexpr int kFlingFrames = 40;
constexpr int kWarmFlings = 4;
constexpr int kFlings = 25;

RGUIRecyclingScroller& AwaitList() {
    // The clock counts from the start of the program, which may have measured other rows first.
    const double deadline = host::Clock::Now() + kPatienceSeconds;
    while (!Game::GetGlobal("isReady").AsBool()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error("the list does not open");
        host::Loop::Step();
    }
    return *RGUINodeTree::GetNodeInGo(host::GameObject::Find("GameRoot/UILayer/View/List"))
                ->GetCom<RGUIRecyclingScroller>();
}

/// Rows come into view in some frames only, so a sample is the mean frame of one fling.
double MeasureFrame(const char* rowCount) {
    setenv("LIST_ROWS", rowCount, 1);
    const Game game("list");
    game.StartHere();
    RGUIRecyclingScroller& list = AwaitList();
    host::Clock::UseManual(kFrameSeconds);

    std::vector<double> samples;
    for (int fling = -kWarmFlings; fling < kFlings; ++fling) {
        const int firstRow = list.GetStartDataIndex();
        const double start = GetProcessorMilliseconds();
        list.SetLinearVelocity(fling % 2 == 0 ? kSpeed : -kSpeed);
        for (int frame = 0; frame < kFlingFrames; ++frame) host::Loop::Step();
        if (fling < 0) continue;
        samples.push_back((GetProcessorMilliseconds() - start) / kFlingFrames);
        if (list.GetStartDataIndex() == firstRow) throw std::runtime_error("the list does not move");
    }
    return Median(std::move(samples));
}

/// The two lists take turns, and each keeps its best round, so that a burst of load on a shared machine weighs on
/// both alike rather than on whichever ran during it.
Figure Measure() {
    constexpr int kRounds = 6;
    Figure figure{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (int round = 0; round < kRounds; ++round) {
        figure.ours = std::min(figure.ours, RunInChild([] { return MeasureFrame("100000"); }).value);
        figure.floor = std::min(figure.floor, RunInChild([] { return MeasureFrame("100"); }).value);
    }
    return figure;
}

const Row row("list_fling", Measure);

}  // namespace
}  // namespace skiff::bench
