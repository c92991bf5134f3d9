#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/particles/particle_settings.h"
#include "host/render/renderer.h"

namespace skiff::host {

class ParticleSystemRenderer;

/// One live particle, in its system's simulation space.
struct Particle {
    Vector3 position;
    /// What the system gave it and what forces added; the velocity modules' share is apart.
    Vector3 velocity;
    /// Both, as it moved in its last step.
    Vector3 totalVelocity;
    Vector3 startSize{1, 1, 1};
    Vector3 size{1, 1, 1};
    /// Radians, applied z, x, y.
    Vector3 rotation;
    Color startColor = Color::White();
    Color color = Color::White();
    float startLifetime = 1;
    float remainingLifetime = 1;
    /// Picks this particle's values from each setting's two bounds.
    uint32_t randomSeed = 0;

    /// 0 when born, 1 at death.
    float GetAge() const { return startLifetime > 0 ? 1 - remainingLifetime / startLifetime : 1; }
};

/// Emits, moves and ages particles from its modules, once a frame before drawing, and gives them to the
/// `ParticleSystemRenderer` on its object, which it adds when it is made. It steps while its object is active and it is
/// enabled; a paused one keeps its particles as they are.
///
/// It holds its particles itself, no more than `kParticleCap`, and grows their storage as they come: a huge
/// `maxParticles` or rate costs nothing until particles exist.
class ParticleSystem final : public Behaviour, public ParticleSystemModules {
public:
    static constexpr int kParticleCap = 10000;
    static constexpr Vector3 kGravity{0, -9.81f, 0};

    ParticleSystem();
    ~ParticleSystem() override;

    static std::span<ParticleSystem* const> GetAllSystems();
    /// The frame's step of every system, then their meshes. The loop calls it before the canvases; tests call it
    /// to step by hand.
    static void StepAll(float deltaTime, float unscaledDeltaTime);

    // These act on this system alone, never on the systems of child objects.
    /// Starts emitting, or resumes a paused system. A stopped system starts its cycle from the beginning.
    void Play();
    void Pause();
    /// Stops emitting; the particles die out unless they are cleared as well.
    void Stop(bool clear = false);
    void Clear() { particles.clear(); }
    /// Emits `count` particles now, whether it plays or not.
    void Emit(int count);

    bool IsPlaying() const { return isPlaying && !isPaused; }
    bool IsPaused() const { return isPaused; }
    bool IsStopped() const { return !isPlaying && !isPaused; }
    bool IsEmitting() const { return isPlaying && isEmitting; }
    /// Playing, or with particles left.
    bool IsAlive() const { return isPlaying || !particles.empty(); }
    /// Into the cycle, in seconds.
    float GetTime() const { return time; }
    int GetParticleCount() const { return static_cast<int>(particles.size()); }
    std::span<const Particle> GetParticles() const { return particles; }

    /// When it is set, every play starts from a seed of its own.
    bool useAutoRandomSeed = true;
    uint32_t randomSeed = 0;

    /// Simulation space to world.
    Matrix4x4 GetSimulationToWorld() const;
    /// The renderer on its object, added when there is none.
    ParticleSystemRenderer* GetRenderer();

    /// What `properties` of a sub-emitter takes from the particle that set it off.
    struct Inherited {
        Vector3 worldPosition;
        const Particle* parent = nullptr;
        ParticleSystemSubEmitterProperties properties = ParticleSystemSubEmitterProperties::InheritNothing;
    };

private:
    void Awake() override;
    void CopyOnto(GameObject& copy) const override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Step(float deltaTime);
    void AdvanceTime(float deltaTime);
    int CountEmission(float previousTime, float deltaTime);
    void UpdateParticles(float deltaTime);
    void EmitParticles(int count, const Inherited* inherited);
    Particle MakeParticle(const Inherited* inherited);
    void PlaceOnShape(Vector3& position, Vector3& direction);
    void TriggerSubEmitters(ParticleSystemSubEmitterType type, const Particle& particle);
    void Restart();
    float NextRandom();
    int GetCapacity() const;

    std::vector<Particle> particles;
    Ref<ParticleSystemRenderer> renderer;
    bool isPlaying = false;
    bool isPaused = false;
    bool isEmitting = false;
    float time = 0;
    float delayLeft = 0;
    /// Particles owed by the rates, carried from frame to frame.
    float emissionDebt = 0;
    std::vector<int> burstCyclesDone;
    Vector3 lastWorldPosition;
    bool hasLastPosition = false;
    uint32_t randomState = 1;
    std::vector<Particle> dying;
    /// The shape's mesh as last read, and its vertices.
    Ref<Mesh> shapeMesh;
    std::vector<Vector3> shapePositions;
    std::vector<Vector3> shapeNormals;
    std::size_t nextMeshVertex = 0;
    /// Its index among all systems, or -1.
    int registryIndex = -1;
};

SKIFF_ENUM(ParticleSystemRenderMode, uint8_t, Billboard, Stretch, HorizontalBillboard, VerticalBillboard, Mesh, None);
SKIFF_ENUM(ParticleSystemSortMode, uint8_t, None, Distance, OldestInFront, YoungestInFront, Depth);
SKIFF_ENUM(ParticleSystemRenderSpace, uint8_t, View, World, Local, Facing, Velocity);
SKIFF_ENUM(ParticleSystemMeshDistribution, uint8_t, UniformRandom, NonUniformRandom);
SKIFF_ENUM(SpriteMaskInteraction, uint8_t, None, VisibleInsideMask, VisibleOutsideMask);

struct ParticleSystemRendererSettings {
    ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
    ParticleSystemSortMode sortMode = ParticleSystemSortMode::None;
    /// How billboards turn: towards the view plane, or with the world, the object, or along their velocity.
    ParticleSystemRenderSpace alignment = ParticleSystemRenderSpace::View;
    /// In units of the particle's size.
    Vector3 pivot;
    /// The share of particles, per axis, whose texture is mirrored.
    Vector3 flip;
    // Stretched particles are `lengthScale` sizes long, plus `velocityScale` times their speed.
    float cameraVelocityScale = 0;
    float velocityScale = 0;
    float lengthScale = 2;
    float normalDirection = 1;
    float shadowBias = 0;
    float sortingFudge = 0;
    /// Shares of the view's height.
    float minParticleSize = 0;
    float maxParticleSize = 0.5f;
    SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;
    ParticleSystemMeshDistribution meshDistribution = ParticleSystemMeshDistribution::UniformRandom;
    bool enableGPUInstancing = true;
    bool allowRoll = true;
    bool freeformStretching = false;
    bool rotateWithStretchDirection = true;
};

/// Draws the particles of the system on its object, as a mesh that it rebuilds after each step, in world space and
/// turned to the camera that draws its layer (the main camera when that one does). Empty, it draws nothing.
class ParticleSystemRenderer final : public Renderer, public ParticleSystemRendererSettings {
public:
    /// What each vertex holds: position, colour, and the texture coordinates within the particle's sheet cell.
    struct Vertex {
        Vector3 position;
        Color color;
        Vector2 uv;
    };

    ParticleSystemRenderer();
    ~ParticleSystemRenderer() override;

    Mesh* GetMesh() override;
    Matrix4x4 GetRenderMatrix() const override { return Matrix4x4::Identity(); }

    /// Drawn once a particle in the mesh mode.
    Mesh* GetRendererMesh() const { return rendererMesh.Get(); }
    void SetRendererMesh(Mesh* value);
    /// The streams that its vertices offer to shaders, as ids; it keeps them and draws its own fixed layout.
    std::span<const int> GetActiveVertexStreams() const { return activeVertexStreams; }
    void SetActiveVertexStreams(std::span<const int> streams) {
        activeVertexStreams.assign(streams.begin(), streams.end());
    }

    /// Remakes the mesh from the system's particles.
    void Build(const ParticleSystem& system);
    std::span<const Vertex> GetVertices() const { return vertices; }

private:
    void OnDestroy() override;
    void CopyOnto(GameObject& copy) const override;
    void AddQuad(Vector3 centre, Vector3 right, Vector3 up, const Particle& particle, const Vector4& cell);
    void AddMeshCopy(const Particle& particle, const Matrix4x4& toWorld, const Vector4& cell);
    Vector4 GetSheetCell(const ParticleSystem& system, const Particle& particle) const;

    Ref<Mesh> mesh;
    Ref<Mesh> rendererMesh;
    /// The renderer mesh's vertices, read once when it is set.
    std::vector<Vector3> meshPositions;
    std::vector<Vector2> meshUVs;
    std::vector<int> meshTriangles;
    std::vector<int> activeVertexStreams;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    /// The order in which particles are drawn.
    std::vector<int> order;
    bool hasParticles = false;
};

}  // namespace skiff::host
