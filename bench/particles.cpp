/*
 * Measures particle frames of the client against simple loops that do the least comparable work.
 * The billboard row sets whole client frames against moving points and uploading their quads,
 * without stepping the client. The mesh row keeps the client's frame on both sides and changes
 * only who moves the objects. Both start an effects game, check that the expected particles live,
 * take turns with the floor, and check the particles again, so that a figure never comes from a
 * scene that has emptied.
 */
#include <GLES3/gl3.h>

#include <cmath>

#include "effects_game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "world/effects/mul_mesh_renderer.h"
#include "world/effects/mul_particle_renderer.h"
#include "world/effects/particles/mesh_particle.h"

namespace skiff::bench {
namespace {

/// Two seconds: the billboards' life, after which each system holds its 50 quads.
constexpr int kFillFrames = 130;

constexpr int kSystems = 100;
constexpr int kQuadsPerSystem = 50;
constexpr int kMeshParticles = 500;

// particles_billboard

/// What the floor writes for each corner of a quad: position, colour and uv, 40 bytes.
struct QuadVertex {
    Vector3 position;
    Color color;
    Vector2 uv;
    float pad;
};
static_assert(sizeof(QuadVertex) == 40);

/// Moves 5,000 points, writes each as four camera-facing vertices and uploads one buffer a system.
class BillboardFloor {
public:
    BillboardFloor()
        : vertices(kQuadsPerSystem * 4),
          buffers(MakeFloorBuffers(kSystems, vertices.size() * sizeof(QuadVertex))),
          points(kSystems * kQuadsPerSystem),
          speeds(points.size()) {
        // Speeds run from 0.3 to 0.306 in a cycle of seven, so neighbouring points drift apart.
        for (std::size_t i = 0; i < points.size(); ++i) speeds[i] = {0, 0.3f + 0.001f * static_cast<float>(i % 7), 0};
    }

    void Frame() {
        const host::Transform* eye = host::Camera::GetMain()->GetTransform();
        // These are half the width and half the height, so a quad spans 0.5 by 0.5 and faces the
        // camera however it is turned.
        const Vector3 right = eye->GetRight() * 0.25f, up = eye->GetUp() * 0.25f;
        const auto dt = static_cast<float>(kEffectFrameSeconds);
        for (int system = 0; system < kSystems; ++system) {
            for (int quad = 0; quad < kQuadsPerSystem; ++quad) {
                const int i = system * kQuadsPerSystem + quad;
                points[i] += speeds[i] * dt;
                // Green falls from 1 at the first quad to 0.02 at the last, so colours have to be
                // written for each quad.
                const Color color{1, 1 - static_cast<float>(quad) / kQuadsPerSystem, 0, 1};
                const Vector3 p = points[i];
                QuadVertex* corner = &vertices[quad * 4];
                corner[0] = {p - right - up, color, {0, 0}, 0};
                corner[1] = {p - right + up, color, {0, 0.5f}, 0};
                corner[2] = {p + right + up, color, {0.5f, 0.5f}, 0};
                corner[3] = {p + right - up, color, {0.5f, 0}, 0};
            }
            glBindBuffer(GL_ARRAY_BUFFER, buffers[system]);
            // One scratch array of 200 vertices, 8000 bytes, serves all the systems in turn.
            // glBufferSubData has copied the data when it returns, so the next system may
            // overwrite it.
            glBufferSubData(GL_ARRAY_BUFFER, 0, vertices.size() * sizeof(QuadVertex), vertices.data());
        }
        glFlush();
    }

private:
    // The order of declaration matters: the size of `buffers` is taken from `vertices`, and that
    // of `speeds` from `points`.
    std::vector<QuadVertex> vertices;
    std::vector<GLuint> buffers;
    std::vector<Vector3> points, speeds;
};

int CountLive(const std::vector<RGUIMulParticleRendererCPU*>& systems) {
    int live = 0;
    for (const RGUIMulParticleRendererCPU* system : systems) live += system->PlayingParticleCount();
    return live;
}

EffectFigures MeasureBillboards() {
    const std::vector<RGUIMulParticleRendererCPU*> systems =
        ComsOfChildren<RGUIMulParticleRendererCPU>(StartEffectsGame("Billboards"));
    if (systems.size() != kSystems) throw std::runtime_error("the billboard systems are not all there");
    for (int frame = 0; frame < kFillFrames; ++frame) host::Loop::Step();
    // Births and deaths need not fall in the same frame, so the total may stray by one quad a
    // system: 4900 to 5100 pass for the expected 5000.
    const auto checkLive = [&systems] {
        const int live = CountLive(systems);
        if (std::abs(live - kSystems * kQuadsPerSystem) > kSystems)
            throw std::runtime_error(Format("{0} billboards live, not about {1}", live, kSystems * kQuadsPerSystem));
    };
    checkLive();
    BillboardFloor floor;
    // Neither side has anything to switch over. The floor's frame does not step the loop, so the
    // client's particles stand still during its turns.
    const EffectFigures figure =
        MeasureEffectTurns({[] {}, [] { host::Loop::Step(); }}, {[] {}, [&] { floor.Frame(); }});
    checkLive();
    return figure;
}

const Row billboards("particles_billboard", [] { return MeasureEffectRow(MeasureBillboards); });

// particles_mesh

EffectFigures MeasureMeshes() {
    // at(0) throws if the game has no such system, where an index would read past the end.
    RGUIMulMeshRendererCPU* system = ComsOfChildren<RGUIMulMeshRendererCPU>(StartEffectsGame("Meshes")).at(0);
    // The particles get at most five frames to appear; the check after the loop demands the exact
    // number.
    for (int frame = 0; frame < 5 && system->PlayingParticleCount() < kMeshParticles; ++frame) host::Loop::Step();
    if (system->PlayingParticleCount() != kMeshParticles) throw std::runtime_error("the mesh particles are not there");
    // The floor: the same renderers, no longer stepped by their system, moved by hand.
    std::vector<host::Transform*> objects;
    // Puts the system back among the late updates, from which a floor turn removes it.
    const EffectTurn ours{[system] { RGUIRunners::AddLateUpdate(system, RGUIMulMeshRendererCPU::kLateUpdatePriority); },
                          [] { host::Loop::Step(); }};
    const EffectTurn floor{[system, &objects] {
                               RGUIRunners::RemoveLateUpdate(system);
                               // The list is gathered anew at each floor turn, since the client
                               // may have changed what plays in between. Without the clear,
                               // objects from earlier turns would be moved twice a frame.
                               objects.clear();
                               for (const SubParticleData* particle : system->GetPlayingList())
                                   objects.push_back(particle->rguiMulMeshParticle->GetNode()->transform);
                           },
                           [&objects] {
                               const auto dt = static_cast<float>(kEffectFrameSeconds);
                               for (host::Transform* object : objects)
                                   object->SetLocalPosition(object->GetLocalPosition() + Vector3(0, 0.1f * dt, 0));
                               // The rest of the client's frame runs here as in our turn, so the
                               // two differ in the stepping of the particles alone.
                               host::Loop::Step();
                           }};
    const EffectFigures figure = MeasureEffectTurns(ours, floor);
    if (system->PlayingParticleCount() != kMeshParticles) throw std::runtime_error("mesh particles were lost");
    return figure;
}

const Row meshes("particles_mesh", [] { return MeasureEffectRow(MeasureMeshes); });

}  // namespace
}  // namespace skiff::bench
