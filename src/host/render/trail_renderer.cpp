/*
 * Records where an object has been and turns that into a strip of quads in world space. The first
 * trail to be constructed hooks StepAll into the frame loop; each frame it has every active trail
 * drop its old points, sample its position and rebuild its strip. GetMesh hands out the mesh only
 * if the latest build produced a strip. The shared list of enabled trails holds plain pointers, so
 * a trail has to leave it through OnDisable before it goes away.
 */
#include "host/render/trail_renderer.h"

#include <algorithm>

#include "host/base/bytes.h"
#include "host/base/numeric.h"
#include "host/gfx/mesh.h"
#include "host/loop/loop.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/layers.h"
#include "host/scene/transform.h"

namespace skiff::host {
namespace {

// Has to match the fields of Vertex in order and size.
constexpr VertexAttributeDescriptor kLayout[] = {
    {VertexAttribute::Position, VertexFormat::Float32, 3},
    {VertexAttribute::Color, VertexFormat::Float32, 4},
    {VertexAttribute::TexCoord0, VertexFormat::Float32, 2},
};
/// Points a trail keeps at most, so that its strip fits 16-bit indices.
constexpr std::size_t kMaxPoints = 16000;
// Compared with squared magnitudes: two positions count as the same up to 0.001 units apart.
constexpr float kLeastLength = 1e-6f;

struct TrailsState {
    std::vector<TrailRenderer*> enabled;
    std::vector<Ref<TrailRenderer>> stepping;

    TrailsState() {
        Loop::On(FramePhase::BeforeCanvases).Add([] { TrailRenderer::StepAll(Time::GetTime()); });
    }
    static TrailsState& Get() {
        static TrailsState state;
        return state;
    }
};

// Prefers the main camera, then takes the first one that shows the layer. Null when no camera
// does.
const Camera* FindViewer(int layer) {
    if (const Camera* main = Camera::GetMain(); main && Layers::IsInMask(layer, main->GetCullingMask())) return main;
    for (const Camera* camera : Camera::GetAllCameras())
        if (Layers::IsInMask(layer, camera->GetCullingMask())) return camera;
    return nullptr;
}

}  // namespace

TrailRenderer::TrailRenderer() {
    // Creates the shared state, and with it the frame callback, which is added just once however
    // many trails there are.
    TrailsState::Get();
}

TrailRenderer::~TrailRenderer() = default;

void TrailRenderer::StepAll(float now) {
    TrailsState& state = TrailsState::Get();
    // Walks a copy, so that trails enabled or disabled during a step cannot upset the loop.
    state.stepping.assign(state.enabled.begin(), state.enabled.end());
    for (const Ref<TrailRenderer>& trail : state.stepping)
        if (trail && trail->IsActiveAndEnabled()) trail->Step(now);
    state.stepping.clear();
}

void TrailRenderer::OnEnable() {
    Renderer::OnEnable();
    std::vector<TrailRenderer*>& enabled = TrailsState::Get().enabled;
    registryIndex = static_cast<int>(enabled.size());
    enabled.push_back(this);
}

void TrailRenderer::OnDisable() {
    Renderer::OnDisable();
    std::vector<TrailRenderer*>& enabled = TrailsState::Get().enabled;
    // Makes a repeated disable harmless: the index is -1 by then.
    if (registryIndex < 0 || registryIndex >= std::ssize(enabled) || enabled[registryIndex] != this) return;
    // Fills the gap with the last trail instead of shifting the rest: removing A from [A, B, C]
    // leaves [C, B], and C's index becomes 0. When this trail is itself the last, the next line
    // writes its own index, so the reset to -1 must come after it.
    enabled[registryIndex] = enabled.back();
    enabled[registryIndex]->registryIndex = registryIndex;
    enabled.pop_back();
    registryIndex = -1;
}

void TrailRenderer::OnDestroy() {
    Renderer::OnDestroy();
    if (mesh) mesh->Destroy();
    mesh = nullptr;
    points.clear();
}

void TrailRenderer::CopyOnto(GameObject& copy) const {
    TrailRenderer* other = copy.GetOrAddComponent<TrailRenderer>();
    CopyTo(*other);
    // The cast limits the assignment to the settings; the copy keeps its own points, mesh and
    // registry index.
    static_cast<TrailRendererSettings&>(*other) = *this;
}

Mesh* TrailRenderer::GetMesh() {
    return hasStrip ? mesh.Get() : nullptr;
}

float TrailRenderer::WidthAt(float share) const {
    const float width = widthCurve.keys.empty() ? Lerp(startWidth, endWidth, share) : widthCurve.Evaluate(share);
    return width * widthMultiplier;
}

Color TrailRenderer::ColorAt(float share) const {
    const bool hasGradient = !colorGradient.colorKeys.empty() || !colorGradient.alphaKeys.empty();
    return hasGradient ? colorGradient.Evaluate(share) : Lerp(startColor, endColor, share);
}

void TrailRenderer::Step(float now) {
    // A negative time counts as 0, and then every point from earlier steps is dropped.
    const float life = std::max(time, 0.0f);
    std::erase_if(points, [&](const Point& point) { return now - point.birthTime >= life; });
    const Vector3 here = GetTransform()->GetPosition();
    // Clamped before it is squared, since -0.1 would otherwise act like 0.1. At 0 any movement
    // leaves a point, but standing still does not.
    const float gap = std::max(minVertexDistance, 0.0f);
    if (emitting && (points.empty() || SqrMagnitude(here - points.back().position) > gap * gap)) {
        // Points are stored oldest first, so the front one makes room.
        if (points.size() >= kMaxPoints) points.erase(points.begin());
        points.push_back({here, now});
    }
    Build(now);
}

void TrailRenderer::Build(float now) {
    hasStrip = false;
    vertices.clear();
    indices.clear();
    // The strip runs from the object, newest first, to the oldest point.
    const Vector3 head = GetTransform()->GetPosition();
    std::vector<Point>& line = points;
    // When the newest point already lies at the object, a separate head would only add a segment
    // of no length.
    const bool headIsPoint = !line.empty() && SqrMagnitude(line.back().position - head) <= kLeastLength;
    const int count = static_cast<int>(line.size()) + (headIsPoint || !emitting ? 0 : 1);
    if (count < 2) return;

    // With three points and a separate head, i = 1 is line[2] and i = 3 is line[0]; without one, i
    // = 0 is line[2]. The separate head is born now, so its age is 0.
    const auto pointAt = [&](int i) -> Point {
        // i = 0 is the head.
        if (!headIsPoint && emitting) return i == 0 ? Point{head, now} : line[line.size() - i];
        return line[line.size() - 1 - i];
    };
    float total = 0;
    for (int i = 1; i < count; ++i) total += Distance(pointAt(i).position, pointAt(i - 1).position);

    const Camera* viewer = FindViewer(GetGameObject()->GetLayer());
    const Vector3 eye = viewer ? viewer->GetTransform()->GetPosition() : head - Vector3::Forward() * 10.0f;
    const Vector3 facing = GetTransform()->GetForward();
    // Kept above zero because ages are divided by it below.
    const float life = std::max(time, 1e-6f);
    float along = 0;
    for (int i = 0; i < count; ++i) {
        const Point point = pointAt(i);
        // The direction at a point runs between its two neighbours, which smooths the corners; the
        // ends use themselves as the missing neighbour.
        const Vector3 previous = pointAt(std::max(i - 1, 0)).position;
        const Vector3 next = pointAt(std::min(i + 1, count - 1)).position;
        if (i > 0) along += Distance(point.position, previous);
        Vector3 direction = next - previous;
        if (SqrMagnitude(direction) <= kLeastLength) direction = Vector3::Up();
        const Vector3 normal = alignment == LineAlignment::TransformZ ? facing : eye - point.position;
        Vector3 side = Cross(direction, normal);
        // The cross product vanishes when the strip runs straight along the normal, and
        // normalising it would then give no usable direction.
        side = SqrMagnitude(side) > kLeastLength ? Normalized(side) : Vector3::Right();
        // Width and colour follow age, not distance: a point 1.25 seconds old with a life of 5
        // gets 0.25.
        const float share = Clamp01((now - point.birthTime) / life);
        const Vector3 half = side * (WidthAt(share) * 0.5f);
        const Color color = ColorAt(share);
        // Stretch spreads 0 to 1 over the whole length; otherwise u is the distance from the head
        // in world units.
        const float u = textureMode == LineTextureMode::Stretch ? (total > 0 ? along / total : 0) : along;
        vertices.push_back({point.position - half, color, {u, 0}});
        vertices.push_back({point.position + half, color, {u, 1}});
    }
    for (int i = 0; i + 1 < count; ++i) {
        // At most 16000 points and a head give 32002 vertices, so the cast loses nothing. Segment
        // 1 gets the triangles 2, 4, 3 and 4, 5, 3.
        const auto first = static_cast<uint16_t>(2 * i);
        for (const int corner : {0, 2, 1, 2, 3, 1}) indices.push_back(static_cast<uint16_t>(first + corner));
    }
    FillDynamicMesh(mesh, kLayout, vertices, indices);
    hasStrip = true;
}

}  // namespace skiff::host
