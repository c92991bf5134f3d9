// The rows `world_*`: workloads that other engines are measured on too, so they have no floor and give our figure.
// Each is a content folder in bench/ that the real client plays, printing its figures.

#include "game.h"
#include "harness.h"
#include "host/base/format.h"

namespace skiff::bench {
namespace {

constexpr int kPlays = 3;
constexpr std::string_view kForward = "--set isUseRBatch=false --set isUseRBatchDraw=false";
/// The game clock of the workloads that move with time advances by this much a frame.
constexpr double kFrameSeconds = 1.0 / 60;

using Play = std::function<std::map<std::string, double>(const Game&)>;

/// The median over plays of each figure that the script printed.
std::map<std::string, double> PlayMedians(std::string_view name, const Play& play) {
    const Game game(name);
    std::map<std::string, std::vector<double>> samples;
    for (int i = 0; i < kPlays; ++i) {
        for (const auto& [figure, value] : play(game)) samples[figure].push_back(value);
    }
    std::map<std::string, double> medians;
    for (auto& [figure, values] : samples) {
        if (std::ssize(values) != kPlays)
            throw std::runtime_error(Format("{0} printed no {1} in a play", name, figure));
        medians[figure] = Median(std::move(values));
    }
    return medians;
}

/// The client as it is run, with its own clock: these workloads step by frames, not by time.
Play Played(std::string_view arguments = {}) {
    return [arguments](const Game& game) { return game.Play({}, arguments); };
}

std::map<std::string, double> PlayedStepped(const Game& game) {
    return game.PlayStepped(kFrameSeconds);
}

Figure MeasureScene(std::string_view arguments) {
    const std::map<std::string, double> figures = PlayMedians("world_scene", Played(arguments));
    return {figures.at("scene_ms"), 0, "ms",
            Format("scene_build_ms {0:.1f}, peak {1:.0f} MiB", figures.at("scene_build_ms"), figures.at("peak_mib"))};
}

const Row scene("world_scene", [] { return MeasureScene({}); });
const Row sceneForward("world_scene_forward", [] { return MeasureScene(kForward); });

const Row raycast("world_raycast", [] {
    const std::map<std::string, double> figures = PlayMedians("world_raycast", Played());
    return Figure{figures.at("raycast_ns"), 0, "ns",
                  Format("{0:.1f} % of the rays hit", 100 * figures.at("raycast_hit_share"))};
});

const Row particles("world_particles", [] {
    const std::map<std::string, double> figures = PlayMedians("world_particles", PlayedStepped);
    return Figure{figures.at("particles_ms"), 0, "ms", Format("peak {0:.0f} MiB", figures.at("peak_mib"))};
});

Figure MeasureSkinned(const Play& play) {
    const std::map<std::string, double> figures = PlayMedians("world_skinned", play);
    return {figures.at("skinned_ms"), 0, "ms",
            Format("{0:.0f} figures, peak {1:.0f} MiB", figures.at("skinned_figures"), figures.at("peak_mib"))};
}

const Row skinned("world_skinned", [] { return MeasureSkinned(PlayedStepped); });
// The same figures through the skinned mesh renderer, skinned on the processor.
const Row skinnedForward("world_skinned_forward", [] {
    setenv("SKINNED_FORWARD", "1", 1);
    const Figure figure = MeasureSkinned([](const Game& game) {
        return game.PlayStepped(kFrameSeconds, {"isUseRBatch=false", "isUseRBatchDraw=false"});
    });
    unsetenv("SKINNED_FORWARD");
    return figure;
});

}  // namespace
}  // namespace skiff::bench
