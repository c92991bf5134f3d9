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

constexpr int kFrames = kEffectFrames;
constexpr int kWarmFrames = kEffectWarmFrames;
constexpr double kFrameSeconds = kEffectFrameSeconds;
/// Two seconds: the billboards' life, after which each system holds its 50 quads.
constexpr int kFillFrames = 130;

constexpr int kSystems = 100;
constexpr int kQuadsPerSystem = 50;
constexpr int kMeshParticles = 500;

using Part = EffectPart;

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
double MeasureBillboardFloor() {
    const host::Camera* camera = host::Camera::GetMain();
    const Vector3 right = camera->GetTransform()->GetRight() * 0.25f, up = camera->GetTransform()->GetUp() * 0.25f;
    std::vector<QuadVertex> vertices(kQuadsPerSystem * 4);
    const std::vector<GLuint> buffers = MakeFloorBuffers(kSystems, vertices.size() * sizeof(QuadVertex));
    std::vector<Vector3> points(kSystems * kQuadsPerSystem), speeds(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) speeds[i] = {0, 0.3f + 0.001f * static_cast<float>(i % 7), 0};
    const auto dt = static_cast<float>(kFrameSeconds);
    return MedianMilliseconds(kFrames, [&] {
        for (int system = 0; system < kSystems; ++system) {
            for (int quad = 0; quad < kQuadsPerSystem; ++quad) {
                const int i = system * kQuadsPerSystem + quad;
                points[i] += speeds[i] * dt;
                const Color color{1, 1 - static_cast<float>(quad) / kQuadsPerSystem, 0, 1};
                const Vector3 p = points[i];
                QuadVertex* corner = &vertices[quad * 4];
                corner[0] = {p - right - up, color, {0, 0}, 0};
                corner[1] = {p - right + up, color, {0, 0.5f}, 0};
                corner[2] = {p + right + up, color, {0.5f, 0.5f}, 0};
                corner[3] = {p + right - up, color, {0.5f, 0}, 0};
            }
            glBindBuffer(GL_ARRAY_BUFFER, buffers[system]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, vertices.size() * sizeof(QuadVertex), vertices.data());
        }
        glFlush();
    });
}

double MeasureBillboardPart(Part part) {
    const std::vector<RGUIMulParticleRendererCPU*> systems =
        ComsOfChildren<RGUIMulParticleRendererCPU>(StartEffectsGame("Billboards"));
    if (systems.size() != kSystems) throw std::runtime_error("the billboard systems are not all there");
    if (part == Part::Floor) return MeasureBillboardFloor();
    for (int frame = 0; frame < kFillFrames; ++frame) host::Loop::Step();
    int live = 0;
    for (const RGUIMulParticleRendererCPU* system : systems) live += system->PlayingParticleCount();
    if (std::abs(live - kSystems * kQuadsPerSystem) > kSystems)
        throw std::runtime_error(Format("{0} billboards live, not about {1}", live, kSystems * kQuadsPerSystem));
    const auto frame = [] { host::Loop::Step(); };
    if (part == Part::Allocations) return AllocationsPerFrame(frame);
    return MedianMilliseconds(kFrames, frame);
}

const Row billboards("particles_billboard", [] { return MeasureEffectParts(MeasureBillboardPart); });

// particles_mesh

double MeasureMeshPart(Part part) {
    RGUIMulMeshRendererCPU* system = ComsOfChildren<RGUIMulMeshRendererCPU>(StartEffectsGame("Meshes")).at(0);
    for (int frame = 0; frame < 5 && system->PlayingParticleCount() < kMeshParticles; ++frame) host::Loop::Step();
    if (system->PlayingParticleCount() != kMeshParticles) throw std::runtime_error("the mesh particles are not there");
    if (part == Part::Floor) {
        // The same renderers, no longer stepped by their system, moved by hand.
        RGUIRunners::RemoveLateUpdate(system);
        host::Loop::Step();
        std::vector<host::Transform*> objects;
        for (const SubParticleData* particle : system->GetPlayingList())
            objects.push_back(particle->rguiMulMeshParticle->GetNode()->transform);
        const auto dt = static_cast<float>(kFrameSeconds);
        return MedianMilliseconds(kFrames, [&] {
            for (host::Transform* object : objects)
                object->SetLocalPosition(object->GetLocalPosition() + Vector3(0, 0.1f * dt, 0));
            host::Loop::Step();
        });
    }
    const auto frame = [] { host::Loop::Step(); };
    for (int warm = 0; warm < kWarmFrames; ++warm) frame();
    if (part == Part::Allocations) return AllocationsPerFrame(frame);
    return MedianMilliseconds(kFrames, frame);
}

const Row meshes("particles_mesh", [] { return MeasureEffectParts(MeasureMeshPart); });

}  // namespace
}  // namespace skiff::bench
