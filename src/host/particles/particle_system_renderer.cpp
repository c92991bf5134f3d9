/*
 * Turns the live particles of one system into a single vertex and index list and fills a dynamic
 * mesh from it. Build finds the camera to turn to, sorts an index list rather than the particles,
 * then appends one quad or one mesh copy for each particle through AddQuad or AddMeshCopy, with
 * texture coordinates from GetSheetCell. GetMesh hands the result out only when the last Build
 * filled it. The mesh mode draws from arrays that SetRendererMesh has cached, so that call has to
 * come before Build.
 */
#include <algorithm>
#include <cmath>

#include "host/base/bytes.h"
#include "host/gfx/mesh.h"
#include "host/particles/particle_system.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/layers.h"
#include "host/scene/transform.h"

namespace skiff::host {
namespace {

// Has to follow the fields of Vertex in order and size, nine floats in all, since the vertices are
// handed over as they lie in memory.
constexpr VertexAttributeDescriptor kLayout[] = {
    {VertexAttribute::Position, VertexFormat::Float32, 3},
    {VertexAttribute::Color, VertexFormat::Float32, 4},
    {VertexAttribute::TexCoord0, VertexFormat::Float32, 2},
};
// Particles keep their rotation in radians, while the Euler call in the mesh mode is given
// degrees.
constexpr float kRadiansToDegrees = 57.29578f;
// Stretched particles at or under this speed have no usable direction, and dividing by it would
// blow up rounding noise.
constexpr float kMinSpeed = 1e-5f;

/// The camera whose view particles turn to: the main one if it draws the layer, else the first that does.
const Camera* FindViewer(int layer) {
    if (const Camera* main = Camera::GetMain(); main && Layers::IsInMask(layer, main->GetCullingMask())) return main;
    for (const Camera* camera : Camera::GetAllCameras())
        if (Layers::IsInMask(layer, camera->GetCullingMask())) return camera;
    // Build then takes the world's axes and an eye at the origin.
    return nullptr;
}

// Turns `axis` towards `other`, which should be perpendicular and as long: a quarter turn of right
// towards up gives up. Calling it with (right, up) and then (up, -right) turns a pair of axes by
// the same angle and keeps them perpendicular.
Vector3 Rotated(Vector3 axis, Vector3 other, float angle) {
    return axis * std::cos(angle) + other * std::sin(angle);
}

}  // namespace

ParticleSystemRenderer::ParticleSystemRenderer() = default;

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

// The built mesh belongs to this renderer and is destroyed with it; the renderer mesh was given
// from outside and is only let go.
void ParticleSystemRenderer::OnDestroy() {
    Renderer::OnDestroy();
    if (mesh) mesh->Destroy();
    mesh = nullptr;
    rendererMesh = nullptr;
}

void ParticleSystemRenderer::CopyOnto(GameObject& copy) const {
    ParticleSystemRenderer* other = copy.GetOrAddComponent<ParticleSystemRenderer>();
    CopyTo(*other);
    // Assigns the settings base alone. The built mesh stays out of it, as two renderers sharing
    // one would overwrite and destroy each other's.
    static_cast<ParticleSystemRendererSettings&>(*other) = *this;
    // Goes through the setter so that the copy's cached positions, triangles and texture
    // coordinates are filled too.
    other->SetRendererMesh(rendererMesh.Get());
    other->activeVertexStreams = activeVertexStreams;
}

// An early return from Build leaves the mesh with its earlier contents, so the flag, not the mesh,
// says whether there is something to draw.
Mesh* ParticleSystemRenderer::GetMesh() {
    return hasParticles ? mesh.Get() : nullptr;
}

// Takes copies of the geometry, so changes made to the mesh afterwards show only once it is set
// again. Null empties the arrays, and Build then draws nothing in the mesh mode.
void ParticleSystemRenderer::SetRendererMesh(Mesh* value) {
    rendererMesh = value;
    meshPositions = value ? value->GetVertices() : std::vector<Vector3>{};
    meshTriangles = value ? value->GetTriangles() : std::vector<int>{};
    // Kept as long as the positions, with zeros where the mesh offers no coordinates, because
    // AddMeshCopy reads both arrays by one index.
    meshUVs.assign(meshPositions.size(), Vector2{});
    if (value && value->HasVertexAttribute(VertexAttribute::TexCoord0)) {
        const std::vector<Vector4> uvs = value->GetAttributeValues(VertexAttribute::TexCoord0);
        for (std::size_t i = 0; i < uvs.size() && i < meshUVs.size(); ++i) meshUVs[i] = {uvs[i].x, uvs[i].y};
    }
    // An index outside the mesh's own vertices would point into another particle's copy or past
    // the end of the buffer.
    std::erase_if(meshTriangles, [&](int index) { return index < 0 || index >= std::ssize(meshPositions); });
    // Cuts a last incomplete triangle: 8 indices become 6.
    meshTriangles.resize(meshTriangles.size() / 3 * 3);
}

// Returns the cell's lower left corner in x and y and its size in z and w, or the whole texture
// when the sheet is off.
Vector4 ParticleSystemRenderer::GetSheetCell(const ParticleSystem& system, const Particle& particle) const {
    const ParticleTextureSheetAnimationModule& sheet = system.textureSheetAnimation;
    if (!sheet.enabled) return {0, 0, 1, 1};
    const int columns = std::clamp(sheet.numTilesX, 1, 1024);
    const int rows = std::clamp(sheet.numTilesY, 1, 1024);
    const bool isSingleRow = sheet.animation == ParticleSystemAnimationType::SingleRow;
    const int frames = isSingleRow ? columns : columns * rows;
    const uint32_t seed = particle.randomSeed;
    // The seed's upper 24 bits fit a float exactly and give a value from 0 to just under 1, the
    // same at each step of the particle's life.
    const float random = static_cast<float>(seed >> 8) / 16777216.0f;

    float frame = sheet.startFrame.Evaluate(0, random);
    const float age = particle.GetAge();
    switch (sheet.timeMode) {
        case ParticleSystemAnimationTimeMode::FPS:
            frame += (particle.startLifetime - particle.remainingLifetime) * sheet.fps;
            break;
        case ParticleSystemAnimationTimeMode::Speed: {
            const float range = sheet.speedRange.y - sheet.speedRange.x;
            const float share = range != 0 ? (Magnitude(particle.totalVelocity) - sheet.speedRange.x) / range : 0;
            // Stopping short of 1 keeps top speed on the last frame: with 16 frames 0.9999 gives
            // 15.99, while 1 would give 16 and wrap to the first.
            frame += std::clamp(share, 0.0f, 0.9999f) * static_cast<float>(frames);
            break;
        }
        case ParticleSystemAnimationTimeMode::Lifetime: {
            const float cycles = static_cast<float>(std::max(sheet.cycleCount, 1));
            const float through = sheet.frameOverTime.Evaluate(age, random) * cycles;
            // The fraction restarts with each cycle, but the end of the last one holds its final
            // frame. With 2 cycles a curve value of 0.6 gives 1.2, so share 0.2, which is frame 3
            // of 16.
            const float share = through >= cycles ? 0.9999f : through - std::floor(through);
            frame += share * static_cast<float>(frames);
            break;
        }
    }
    int index = static_cast<int>(std::floor(frame));
    // The remainder of a negative number is negative in C++, hence the second step: of 16 frames,
    // -1 becomes 15.
    index = ((index % frames) + frames) % frames;
    if (isSingleRow) {
        const int row = sheet.rowMode == ParticleSystemAnimationRowMode::Custom
                            ? std::clamp(sheet.rowIndex, 0, rows - 1)
                            : static_cast<int>(((seed * 0x9e3779b9U) >> 8) % static_cast<uint32_t>(rows));
        // Without a custom row the seed is scrambled first, so that the row doesn't simply follow
        // the random value used for the frame, yet stays the same for life.
        index = row * columns + index;
    }
    // On a sheet of 4 by 2, index 5 is column 1 of row 1, which gives x 0.25, y 0, width 0.25 and
    // height 0.5.
    const float width = 1.0f / static_cast<float>(columns);
    const float height = 1.0f / static_cast<float>(rows);
    // The sheet's first cell is its top left; textures start at the bottom.
    return {static_cast<float>(index % columns) * width, 1 - static_cast<float>(index / columns + 1) * height, width,
            height};
}

// `right` and `up` reach from the centre to the edges, so they are half the quad's width and
// height.
void ParticleSystemRenderer::AddQuad(Vector3 centre, Vector3 right, Vector3 up, const Particle& particle,
                                     const Vector4& cell) {
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    const auto uv = [&](float u, float v) { return Vector2{cell.x + u * cell.z, cell.y + v * cell.w}; };
    vertices.push_back({centre - right - up, particle.color, uv(0, 0)});
    vertices.push_back({centre - right + up, particle.color, uv(0, 1)});
    vertices.push_back({centre + right + up, particle.color, uv(1, 1)});
    vertices.push_back({centre + right - up, particle.color, uv(1, 0)});
    // Corners run lower left, upper left, upper right, lower right; both triangles share the first
    // diagonal and wind the same way.
    for (const uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(first + corner);
}

void ParticleSystemRenderer::AddMeshCopy(const Particle& particle, const Matrix4x4& toWorld, const Vector4& cell) {
    // Indices count from the start of the shared list, so each copy is shifted by the vertices
    // already in it.
    const uint32_t first = static_cast<uint32_t>(vertices.size());
    for (std::size_t i = 0; i < meshPositions.size(); ++i) {
        const Vector2 uv = meshUVs[i];
        vertices.push_back({toWorld.MultiplyPoint3x4(meshPositions[i]),
                            particle.color,
                            {cell.x + uv.x * cell.z, cell.y + uv.y * cell.w}});
    }
    for (const int index : meshTriangles) indices.push_back(first + static_cast<uint32_t>(index));
}

void ParticleSystemRenderer::Build(const ParticleSystem& system) {
    vertices.clear();
    indices.clear();
    // Cleared before the early returns, so that each of them leaves nothing to draw.
    hasParticles = false;
    const std::span<const Particle> particles = system.GetParticles();
    if (particles.empty() || renderMode == ParticleSystemRenderMode::None) return;
    if (renderMode == ParticleSystemRenderMode::Mesh && meshTriangles.empty()) return;

    const Camera* viewer = FindViewer(GetGameObject()->GetLayer());
    const Transform* eye = viewer ? viewer->GetTransform() : nullptr;
    const Vector3 eyePosition = eye ? eye->GetPosition() : Vector3{};
    const Vector3 viewRight = eye ? eye->GetRight() : Vector3::Right();
    const Vector3 viewUp = eye ? eye->GetUp() : Vector3::Up();
    const Vector3 viewForward = eye ? eye->GetForward() : Vector3::Forward();
    const Matrix4x4 toWorld = system.GetSimulationToWorld();
    const Transform& own = *GetTransform();

    order.resize(particles.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Signed distance along the view axis; particles behind the eye come out negative.
    const auto depth = [&](int i) {
        return Dot(toWorld.MultiplyPoint3x4(particles[i].position) - eyePosition, viewForward);
    };
    switch (sortMode) {
        case ParticleSystemSortMode::Distance:
        case ParticleSystemSortMode::Depth:
            // Farthest first, so that nearer particles are blended over them. Both modes use the
            // depth along the view axis.
            std::ranges::sort(order, [&](int a, int b) { return depth(a) > depth(b); });
            break;
        // Drawn last is in front.
        case ParticleSystemSortMode::OldestInFront:
            // Age is a share of the lifetime, not seconds: 2 s into 10 (0.2) counts as younger
            // than 1 s into 2 (0.5).
            std::ranges::sort(order, [&](int a, int b) { return particles[a].GetAge() < particles[b].GetAge(); });
            break;
        case ParticleSystemSortMode::YoungestInFront:
            std::ranges::sort(order, [&](int a, int b) { return particles[a].GetAge() > particles[b].GetAge(); });
            break;
        case ParticleSystemSortMode::None: break;
    }

    for (const int i : order) {
        const Particle& particle = particles[i];
        const Vector3 centre = toWorld.MultiplyPoint3x4(particle.position);
        const Vector3 half = particle.size * 0.5f;
        const Vector4 cell = GetSheetCell(system, particle);
        // Negated so that a positive rotation turns the quad clockwise as the viewer sees it.
        const float roll = -particle.rotation.z;
        switch (renderMode) {
            case ParticleSystemRenderMode::Billboard: {
                Vector3 right = viewRight;
                Vector3 up = viewUp;
                switch (alignment) {
                    case ParticleSystemRenderSpace::World:
                        right = Vector3::Right();
                        up = Vector3::Up();
                        break;
                    case ParticleSystemRenderSpace::Local:
                        right = own.GetRight();
                        up = own.GetUp();
                        break;
                    case ParticleSystemRenderSpace::Facing: {
                        const Vector3 towards = Normalized(centre - eyePosition);
                        // Builds the axes around the line from the eye to this particle, so quads
                        // at the edge of a wide view still face the eye and not the view plane.
                        right = Normalized(Cross(viewUp, towards));
                        up = Cross(towards, right);
                        break;
                    }
                    case ParticleSystemRenderSpace::Velocity: {
                        const Vector3 along = toWorld.MultiplyVector(particle.totalVelocity);
                        // A particle that hardly moves keeps the view's axes.
                        if (SqrMagnitude(along) > kMinSpeed) {
                            up = Normalized(along);
                            right = Normalized(Cross(up, viewForward));
                        }
                        break;
                    }
                    case ParticleSystemRenderSpace::View: break;
                }
                const Vector3 turnedRight = Rotated(right, up, roll);
                const Vector3 turnedUp = Rotated(up, -right, roll);
                // Follows the turned axes, so the quad spins about the particle's position and not
                // its own middle. With pivot x 0.5 a quad 2 wide moves by 1 and its left edge
                // lands on the particle.
                const Vector3 offset =
                    turnedRight * (pivot.x * particle.size.x) + turnedUp * (pivot.y * particle.size.y);
                AddQuad(centre + offset, turnedRight * half.x, turnedUp * half.y, particle, cell);
                break;
            }
            case ParticleSystemRenderMode::Stretch: {
                const Vector3 along = toWorld.MultiplyVector(particle.totalVelocity);
                const float speed = Magnitude(along);
                if (speed <= kMinSpeed) {
                    AddQuad(centre, viewRight * half.x, viewUp * half.y, particle, cell);
                    break;
                }
                const Vector3 direction = along / speed;
                // With size 0.5, lengthScale 2, velocityScale 0.1 and speed 3 the length is 1 +
                // 0.3 = 1.3.
                const float length = particle.size.y * lengthScale + speed * velocityScale;
                const Vector3 side = Normalized(Cross(direction, viewForward));
                // Moved back by half its length, so the leading edge sits on the particle and the
                // rest trails behind.
                AddQuad(centre - direction * (length * 0.5f), side * half.x, direction * (length * 0.5f), particle,
                        cell);
                break;
            }
            case ParticleSystemRenderMode::HorizontalBillboard:
                // Lies flat in the world's xz plane whatever the camera does; roll turns it about
                // the vertical.
                AddQuad(centre, Rotated(Vector3::Right(), Vector3::Forward(), roll) * half.x,
                        Rotated(Vector3::Forward(), -Vector3::Right(), roll) * half.y, particle, cell);
                break;
            case ParticleSystemRenderMode::VerticalBillboard: {
                const Vector3 flat = Normalized(Vector3{viewForward.x, 0, viewForward.z});
                // Looking straight up or down leaves no horizontal direction to face, so the
                // view's own right serves instead.
                const Vector3 right = SqrMagnitude(flat) > 0 ? Cross(Vector3::Up(), flat) : viewRight;
                AddQuad(centre, Rotated(right, Vector3::Up(), roll) * half.x,
                        Rotated(Vector3::Up(), -right, roll) * half.y, particle, cell);
                break;
            }
            case ParticleSystemRenderMode::Mesh: {
                // The size goes in whole, not halved, as the mesh brings its own extents. Of the
                // simulation space only the rotation is added to the centre.
                const Matrix4x4 pose = Matrix4x4::TRS(
                    centre, toWorld.GetRotation() * Quaternion::Euler(particle.rotation * kRadiansToDegrees),
                    particle.size);
                AddMeshCopy(particle, pose, cell);
                break;
            }
            case ParticleSystemRenderMode::None: break;
        }
    }
    if (vertices.empty()) return;

    FillDynamicMesh(mesh, kLayout, vertices, indices);
    // Set last, once the mesh holds this step's particles.
    hasParticles = true;
}

}  // namespace skiff::host
