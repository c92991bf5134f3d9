#include <deque>
#include <string>

#include "allocations.h"
#include "core/string_utility.h"
#include "gameplay/path/grid_find_way.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/bundle/lzma_alone.h"

namespace skiff::bench {
namespace {

constexpr int kSide = 650;
/// Ours and the floor take turns in blocks, so that a spell of the machine falls on both alike.
constexpr int kBlocks = 10;
constexpr int kSearchesPerBlock = 6;
/// Walls every fourth column, open at the top and the bottom by turns: a way corner to corner visits most cells.
constexpr int kWallEvery = 4;

std::vector<uint8_t> Serpentine(bool isEndWalledOff) {
    std::vector<uint8_t> types(kSide * kSide, static_cast<uint8_t>(GridCellType::Way));
    for (int x = kWallEvery - 1, turn = 0; x < kSide - 1; x += kWallEvery, ++turn) {
        const int gap = turn % 2 ? 0 : kSide - 1;
        for (int y = 0; y < kSide; ++y) {
            if (y != gap) types[x + y * kSide] = static_cast<uint8_t>(GridCellType::Obstacle);
        }
    }
    if (isEndWalledOff) {
        // A ring round the far corner.
        for (int i = 0; i < 3; ++i) {
            types[(kSide - 3) + (kSide - 1 - i) * kSide] = static_cast<uint8_t>(GridCellType::Obstacle);
            types[(kSide - 1 - i) + (kSide - 3) * kSide] = static_cast<uint8_t>(GridCellType::Obstacle);
        }
    }
    return types;
}

int CountValued(const std::vector<uint8_t>& types) {
    int count = 0;
    for (const uint8_t type : types) count += type != static_cast<uint8_t>(GridCellType::Obstacle);
    return count;
}

/// What any finder must do: a breadth-first search over flat arrays, a queue of indices, eight neighbours, parents.
[[gnu::noipa]] bool BreadthFirst(const std::vector<uint8_t>& types, std::vector<int>& parents, std::vector<int>& queue,
                                 int start, int end) {
    constexpr int kSteps[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    std::fill(parents.begin(), parents.end(), -1);
    queue.clear();
    queue.push_back(start);
    parents[start] = start;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int at = queue[head], x = at % kSide, y = at / kSide;
        for (const auto& step : kSteps) {
            const int nx = x + step[0], ny = y + step[1];
            if (nx < 0 || ny < 0 || nx >= kSide || ny >= kSide) continue;
            const int next = nx + ny * kSide;
            if (types[next] == 0 || parents[next] >= 0) continue;
            parents[next] = at;
            if (next == end) return true;
            queue.push_back(next);
        }
    }
    return false;
}

Figure MeasureFindWay(bool isEndWalledOff) {
    const std::vector<uint8_t> types = Serpentine(isEndWalledOff);
    const int valued = CountValued(types);
    const std::vector<uint8_t> packed = host::EncodeLzmaWithoutSize(types);
    const std::string mask = StringUtil::ToBase64Str({reinterpret_cast<const char*>(packed.data()), packed.size()});
    GridFindWay finder(kSide, kSide, valued);
    finder.LoadData(kSide, kSide, mask, valued);
    const auto search = [&] {
        if (finder.FindWay(0, 0, kSide - 1, kSide - 1, false, false) == isEndWalledOff)
            throw std::runtime_error("the search does not end as it should");
        if (!isEndWalledOff) finder.GenerateInflexPoints(0);
    };
    search();
    const int64_t allocationsBefore = GetAllocationCount();
    search();
    const int64_t allocations = GetAllocationCount() - allocationsBefore;

    std::vector<int> parents(kSide * kSide), queue;
    queue.reserve(kSide * kSide);
    const auto floorSearch = [&] {
        if (BreadthFirst(types, parents, queue, 0, kSide * kSide - 1) == isEndWalledOff)
            throw std::runtime_error("the floor's search does not end as it should");
    };
    // Both search on this thread alone and never wait, so the thread's processor time is what each cost.
    const Figure figure = MedianInBlocks(kBlocks, kSearchesPerBlock, search, floorSearch, Clock::Thread);
    return {figure.ours, figure.floor, "ms", Format("{0} allocations in a search", allocations)};
}

const Row findWay("find_way", [] { return MeasureFindWay(false); });
const Row findWayBlocked("find_way_blocked", [] { return MeasureFindWay(true); });

}  // namespace
}  // namespace skiff::bench
