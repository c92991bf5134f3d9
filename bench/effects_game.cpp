/*
 * Starts the effects game in the calling process, opens sets of effects through its script, and
 * times two sides in alternating blocks of frames. A row comes in through `MeasureEffectRow`,
 * whose child process runs the row's function; that starts the game, opens its sets and hands two
 * sides to `MeasureEffectTurns`. `OpenEffectSet` works through the running script, so
 * `StartEffectsGame` must come first.
 */
#include "effects_game.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "allocations.h"
#include "child.h"
#include "game.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"

namespace skiff::bench {
namespace {

constexpr double kPatienceSeconds = 60;
constexpr int kSettleFrames = 90;

// `name` is both the key of the lookup and the object's name in the scene under `layer`; `file` is
// what the script's `OpenEffects` receives.
struct EffectSet {
    std::string_view name;
    std::string_view file;
    std::string_view layer;
};
constexpr std::array<EffectSet, 6> kSets = {{{"Billboards", "billboards", "SceneObjLayer"},
                                             {"Meshes", "meshes", "SceneObjLayer"},
                                             {"Trails", "trails", "SceneObjLayer"},
                                             {"Coins", "coins", "SceneObjLayer"},
                                             {"Sparks", "sparks", "UILayer"},
                                             {"SparksPlain", "sparks_plain", "UILayer"}}};

// Tests before it steps, so a condition that already holds costs no frame. The error reads as
// `what` followed by "in time", so callers word `what` as the failure.
void StepUntil(const std::function<bool()>& done, std::string_view what) {
    const double deadline = host::Clock::Now() + kPatienceSeconds;
    while (!done()) {
        if (host::Clock::Now() > deadline) throw std::runtime_error(Format("{0} in time", what));
        host::Loop::Step();
    }
}

}  // namespace

host::GameObject& StartEffectsGame(std::string_view measured) {
    // Static, so that the packed game and its server stay alive after the return, while the row
    // still uses the returned object.
    static const Game game("effects");
    game.StartHere();
    host::Clock::UseManual(kEffectFrameSeconds);
    StepUntil([] { return Game::GetGlobal("OpenEffects").GetKind() == lua::Value::Kind::Function; },
              "the effects script does not start");
    return OpenEffectSet(measured);
}

host::GameObject& OpenEffectSet(std::string_view name) {
    const auto set = std::ranges::find(kSets, name, &EffectSet::name);
    if (set == kSets.end()) throw std::runtime_error(Format("there are no effects {0}", name));
    // The flag is cleared in the same script run that opens the set, because a true value left by
    // an earlier set would end the wait at once.
    Game::RunScript(Format("isReady = false; OpenEffects('{0}')", set->file));
    StepUntil([] { return Game::GetGlobal("isReady").AsBool(); }, "the effects do not open");
    host::GameObject* object = host::GameObject::Find(Format("GameRoot/{0}/{1}", set->layer, set->name));
    if (!object) throw std::runtime_error(Format("the effects {0} are missing", name));
    // The bundles that the load held are given back a second after it: that is over before anything is measured.
    for (int i = 0; i < kSettleFrames; ++i) host::Loop::Step();
    return *object;
}

EffectFigures MeasureEffectTurns(const EffectTurn& ours, const EffectTurn& floor) {
    // Null matches neither side, so the very first call always enters.
    const EffectTurn* current = nullptr;
    // The first call of a block is not timed: it switches sides and warms the side it enters.
    const auto side = [&current](const EffectTurn& turn) {
        // In a block of 21 calls, the first one enters, runs 20 warm frames and then one more; the
        // other 20 run a single frame each.
        return [&current, &turn] {
            if (current != &turn) {
                current = &turn;
                turn.enter();
                for (int i = 0; i < kEffectWarmFrames; ++i) turn.frame();
            }
            turn.frame();
        };
    };
    const Figure figure = MedianInBlocks(kEffectBlocks, kEffectFramesPerBlock, side(ours), side(floor), Clock::Thread);
    // If the last block was the floor's, our side is entered and warmed before the counter is
    // read, so the cost of switching stays out of the count.
    if (current != &ours) {
        ours.enter();
        for (int i = 0; i < kEffectWarmFrames; ++i) ours.frame();
    }
    const int64_t before = GetAllocationCount();
    for (int i = 0; i < kEffectWarmFrames; ++i) ours.frame();
    // An average, which may be a fraction: 5 allocations over the 20 frames give 0.25.
    const double allocations = static_cast<double>(GetAllocationCount() - before) / kEffectWarmFrames;
    return {figure.ours, figure.floor, allocations};
}

Figure MeasureEffectRow(EffectFigures (*measure)()) {
    // The figures cross from the child as a plain list of three numbers, so the order here must
    // match the indices read below.
    const std::vector<double> values = RunInChild(3, [measure] {
        const EffectFigures figure = measure();
        return std::vector<double>{figure.ours, figure.floor, figure.allocations};
    });
    return {values[0], values[1], "ms", Format("{0:.2f} allocations in a warm frame", values[2])};
}

std::vector<unsigned> MakeFloorBuffers(int count, std::size_t bytes) {
    std::vector<GLuint> buffers(count);
    glGenBuffers(count, buffers.data());
    for (const GLuint buffer : buffers) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // A null source allocates the storage without filling it, so the floor's uploads can later
        // replace the contents without a new allocation.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    }
    return buffers;
}

}  // namespace skiff::bench
