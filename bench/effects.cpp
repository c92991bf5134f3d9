// The effect rows: trails, effects inside a view, and mesh-particle renderers, each a whole batch frame of
// bench/effects with the clock stepped by hand.

#include <GLES3/gl3.h>

#include <cmath>
#include <stdexcept>

#include "effects_game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/loop/loop.h"
#include "object/entity.h"
#include "object/runners.h"
#include "render/components/renderer.h"
#include "render/objects/materials/property_blocks.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/particles/shader_ids.h"
#include "world/effects/srp_trail_renderer.h"

namespace skiff::bench {
namespace {

// trails

constexpr int kTrails = 50;
// Both sides must handle the same number of points for the figures to compare, so `checkFull`
// holds the game's trails to this number.
constexpr int kTrailPoints = 64;
/// A point every second frame: the trails are full well before this.
constexpr int kTrailFillFrames = 3 * kTrailPoints;
/// Each flare circles its start at this radius and angular speed, several times its minimum distance a frame.
constexpr float kCircleRadius = 0.5f;
// In radians a second: with the radius of 0.5 the head moves 1.5 units a second, which is 0.025 in
// a frame of 1/60 second.
constexpr float kCircleSpeed = 3;

/// What the floor writes for each side of a trail point: position, colour and uv, 36 bytes.
struct TrailVertex {
    Vector3 position;
    Color color;
    Vector2 uv;
};
// The vertices are uploaded as raw bytes, so padding between the members (12, 16 and 8 bytes)
// would change how much the floor uploads.
static_assert(sizeof(TrailVertex) == 36);

Vector3 CirclePoint(Vector3 centre, float time) {
    return centre + Vector3(std::cos(kCircleSpeed * time), std::sin(kCircleSpeed * time), 0) * kCircleRadius;
}

/// Keeps 50 rings of 64 points, moves each head along its circle, writes the two sides of every point and uploads
/// each trail's 128 vertices.
class TrailFloor {
public:
    // `buffers` takes its size from `vertices`, so `vertices` must stay declared before it:
    // members are initialised in the order of their declaration. Each buffer holds 128 vertices of
    // 36 bytes, 4608 bytes.
    explicit TrailFloor(std::vector<Vector3> centres)
        : centres(std::move(centres)),
          vertices(kTrailPoints * 2),
          buffers(MakeFloorBuffers(kTrails, vertices.size() * sizeof(TrailVertex))),
          rings(kTrails * kTrailPoints) {}

    // Needs the GL context of the started game, but does not step the game. One `head` serves all
    // the rings, because each ring gets exactly one point a frame; the new point overwrites the
    // oldest.
    void Frame() {
        time += static_cast<float>(kEffectFrameSeconds);
        head = (head + 1) % kTrailPoints;
        const Vector3 side{0, 0, 0.1f};
        for (int trail = 0; trail < kTrails; ++trail) {
            Vector3* ring = &rings[trail * kTrailPoints];
            ring[head] = CirclePoint(centres[trail], time);
            for (int i = 0; i < kTrailPoints; ++i) {
                // Walks from the newest point back to the oldest. The ring's length is added
                // before the subtraction so that the remainder never goes negative: with `head` at
                // 0 and `i` at 1 this reads slot 63, the point of the frame before.
                const Vector3 point = ring[(head + kTrailPoints - i) % kTrailPoints];
                // Runs from 0 at the head to exactly 1 at the last point (63 / 63), so the alpha
                // falls from 1 to 0 along the trail.
                const float along = static_cast<float>(i) / (kTrailPoints - 1);
                const Color color{1, 1, 1, 1 - along};
                vertices[i * 2] = {point + side, color, {along, 0}};
                vertices[i * 2 + 1] = {point - side, color, {along, 1}};
            }
            glBindBuffer(GL_ARRAY_BUFFER, buffers[trail]);
            // GL copies the data before this call returns, which is why one vertex array can be
            // refilled for the next trail.
            glBufferSubData(GL_ARRAY_BUFFER, 0, vertices.size() * sizeof(TrailVertex), vertices.data());
        }
        // Hands the queued commands to the driver without waiting for them to finish.
        glFlush();
    }

private:
    std::vector<Vector3> centres;
    std::vector<TrailVertex> vertices;
    std::vector<GLuint> buffers;
    std::vector<Vector3> rings;
    int head = 0;
    float time = 0;
};

// Fills the trails by moving their objects, then times a game frame against a frame of
// `TrailFloor`. The trails are checked before and after the timing, so a trail that lost points on
// the way fails the row instead of making our side look cheap.
EffectFigures MeasureTrails() {
    host::GameObject& set = StartEffectsGame("Trails");
    const std::vector<RGUISRPTrailRenderer*> trails = ComsOfChildren<RGUISRPTrailRenderer>(set);
    if (trails.size() != kTrails) throw std::runtime_error("the trails are not all there");
    std::vector<host::Transform*> flares;
    std::vector<Vector3> centres;
    for (RGUISRPTrailRenderer* trail : trails) {
        flares.push_back(trail->GetTransform());
        // The starting positions are read before the first frame moves anything; both sides circle
        // round these same centres.
        centres.push_back(trail->GetTransform()->GetLocalPosition());
    }
    float time = 0;
    const auto frame = [&] {
        // This is a clock of the row's own, advanced by the same step as the game's manual clock,
        // so the circles and the game's time keep pace.
        time += static_cast<float>(kEffectFrameSeconds);
        // The objects move before the step, so the step already runs with this frame's positions.
        for (int i = 0; i < kTrails; ++i) flares[i]->SetLocalPosition(CirclePoint(centres[i], time));
        host::Loop::Step();
    };
    const auto checkFull = [&trails] {
        for (const RGUISRPTrailRenderer* trail : trails) {
            if (trail->GetPointUsedCount() != kTrailPoints)
                throw std::runtime_error(
                    Format("a trail holds {0} points, not {1}", trail->GetPointUsedCount(), kTrailPoints));
        }
    };
    // 3 * 64 = 192 frames, or 3.2 seconds of game time.
    for (int i = 0; i < kTrailFillFrames; ++i) frame();
    checkFull();
    TrailFloor floor(centres);
    // Neither side has anything to switch on entry. The floor's frames leave the game unstepped,
    // so its clock and the row's `time` both stand still until our next block.
    const EffectFigures figure = MeasureEffectTurns({[] {}, frame}, {[] {}, [&floor] { floor.Frame(); }});
    checkFull();
    return figure;
}

const Row trails("trails", [] { return MeasureEffectRow(MeasureTrails); });

// ui_effects

constexpr int kSettleFrames = 60;

// Looks exactly two levels down: the view's children are the effects and their children the
// bodies. A body without a node, an entity or a renderer counts as none, so an incomplete view
// gives a smaller number and fails the caller's check (200 effects of three bodies make 600).
int CountRenderers(host::GameObject& view) {
    int renderers = 0;
    for (host::Transform* fx = view.GetTransform()->GetFirstChild(); fx; fx = fx->GetNextSibling()) {
        for (host::Transform* body = fx->GetFirstChild(); body; body = body->GetNextSibling()) {
            const RGUINode* node = RGUINodeTree::GetNodeInGo(body->GetGameObject());
            const RGUIRenderer* renderer = node && node->GetEntity() ? node->GetEntity()->TryGetRendererCom() : nullptr;
            renderers += renderer ? 1 : 0;
        }
    }
    return renderers;
}

/// A still view: 200 effects of three renderers each, against the same 600 renderers as plain ones at fixed orders.
/// Both views are open; a side shows its own and hides the other.
EffectFigures MeasureViews() {
    host::GameObject& effects = StartEffectsGame("Sparks");
    host::GameObject& plain = OpenEffectSet("SparksPlain");
    for (host::GameObject* view : {&effects, &plain}) {
        if (const int renderers = CountRenderers(*view); renderers != 600)
            throw std::runtime_error(Format("{0} has {1} renderers, not 600", view->GetName(), renderers));
    }
    // Makes a side's `enter`. The closure refers to the two view objects themselves, so both must
    // live until the measuring ends.
    const auto show = [](host::GameObject& shown, host::GameObject& hidden) {
        return [&shown, &hidden] {
            hidden.SetActive(false);
            shown.SetActive(true);
            // The frames after the switch let the newly shown view settle. They run inside
            // `enter`, which the timing reaches only in the untimed first call of a block.
            for (int i = 0; i < kSettleFrames; ++i) host::Loop::Step();
        };
    };
    const auto frame = [] { host::Loop::Step(); };
    // Both sides run the very same frame, so the difference comes from which view is active.
    return MeasureEffectTurns({show(effects, plain), frame}, {show(plain, effects), frame});
}

const Row uiEffects("ui_effects", [] { return MeasureEffectRow(MeasureViews); });

// mesh_particle_renderers

constexpr int kCoins = 300;

/// The floor's side: the same 300 renderers, no longer stepped by their own component. A plain loop gives each a
/// transform and the colour, sheet cell and uv offset that the component would.
class CoinFloor {
public:
    // Keeps plain pointers to objects that the game owns, so the set must stay open while the
    // floor is in use. The start position is read once here, and `Frame` offsets it anew each
    // time, so the movement does not add up over the frames.
    explicit CoinFloor(const std::vector<RGUIMeshParticleRenderer*>& coins) {
        for (RGUIMeshParticleRenderer* coin : coins) {
            plain.push_back({coin->GetTransform(), coin->GetNode()->GetEntity()->TryGetRendererCom(),
                             coin->GetTransform()->GetLocalPosition()});
        }
    }

    void Frame() {
        const GPUParticleShaderID& ids = GPUParticleShaderID::Get();
        time += static_cast<float>(kEffectFrameSeconds);
        for (int i = 0; i < kCoins; ++i) {
            const Coin& coin = plain[i];
            // Each coin runs through a cycle of two seconds, 0.01 seconds ahead of the one before
            // it, and `progress` is the part of it that is done, from 0 up to 1. Coin 100 at time
            // 1.5 has 2.5, leaves a remainder of 0.5 and gets 0.25.
            const float progress = TruncatedRemainder(time + static_cast<float>(i) * 0.01f, 2.0f) / 2;
            coin.transform->SetLocalPosition(coin.start + Vector3(0, 0.5f * progress, 0));
            coin.transform->SetLocalEulerAngles({0, 0, 180 * progress});
            coin.transform->SetLocalScale(Vector3::One() * (0.8f + 0.4f * progress));
            // Eight cells share the cycle evenly: a progress of 0.7 gives 5.6 and so cell 5. The
            // upper bound keeps the index inside the sheet even for a progress of exactly 1.
            const int cell = std::min(static_cast<int>(progress * 8), 7);
            RGUIMaterialPropertyBlocks::SetPropertyBlockColor(coin.renderer, ids.vertColorID,
                                                              {1 - 0.75f * progress, 1, 1, 1}, true);
            // The sheet has four columns and two rows, and the integer division picks the row:
            // cells 0 to 3 get a v offset of 0.5, cells 4 to 7 get 0. Cell 5 therefore gives
            // {0.25, 0, 4, 2}.
            RGUIMaterialPropertyBlocks::SetPropertyBlockVector(
                coin.renderer, ids.uvAnimationSheetID,
                {static_cast<float>(cell % 4) / 4, static_cast<float>(1 - cell / 4) / 2, 4, 2}, true);
            RGUIMaterialPropertyBlocks::SetPropertyBlockVector(coin.renderer, ids.uv0_ZWID, {progress, 0, 0, 0}, true);
        }
        // The floor steps the whole loop as our side does, so the two differ only in who updates
        // the coins.
        host::Loop::Step();
    }

private:
    struct Coin {
        host::Transform* transform;
        RGUIRenderer* renderer;
        Vector3 start;
    };
    std::vector<Coin> plain;
    float time = 0;
};

EffectFigures MeasureCoins() {
    host::GameObject& set = StartEffectsGame("Coins");
    const std::vector<RGUIMeshParticleRenderer*> coins = ComsOfChildren<RGUIMeshParticleRenderer>(set);
    if (coins.size() != kCoins) throw std::runtime_error("the coins are not all there");
    const auto frame = [] { host::Loop::Step(); };
    for (int i = 0; i < kSettleFrames; ++i) frame();
    // A hidden coin would make its side cheaper, so the row stops if one has its rendering forced
    // off after the settling frames.
    for (const RGUIMeshParticleRenderer* coin : coins) {
        if (coin->GetNode()->GetEntity()->TryGetRendererCom()->GetForceRenderingOff())
            throw std::runtime_error("a coin does not show");
    }
    CoinFloor floor(coins);
    // Entering our side registers the coins for updates and entering the floor removes them, so
    // the component and the floor's loop do not both drive a coin in the floor's frames. Both
    // closures refer to `coins`, which has to outlive the measuring.
    const EffectTurn ours{[&coins] {
                              for (RGUIMeshParticleRenderer* coin : coins) RGUIRunners::AddUpdate(coin);
                          },
                          frame};
    const EffectTurn plain{[&coins] {
                               for (RGUIMeshParticleRenderer* coin : coins) RGUIRunners::RemoveUpdate(coin);
                           },
                           [&floor] { floor.Frame(); }};
    return MeasureEffectTurns(ours, plain);
}

const Row coins("mesh_particle_renderers", [] { return MeasureEffectRow(MeasureCoins); });

}  // namespace
}  // namespace skiff::bench
