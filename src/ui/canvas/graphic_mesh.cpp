#include "ui/canvas/graphic_mesh.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/logs.h"
#include "host/font/text_generator.h"
#include "object/com_core.h"
#include "ui/canvas/graphic_mesh_pool.h"

namespace skiff {
namespace {

constexpr float kLeastVisibleAlpha = 0.001f;
constexpr int kGrowth = 30;
constexpr int kQuadIndices[] = {0, 1, 2, 2, 3, 0};

template <class T>
void Resize(NativeArray<T>& array, int length, int usedCount) {
    NativeArray<T> resized = NativeMems::CreateNativeArray<T>(
        length, Allocator::Persistent, NativeArrayOptions::UninitializedMemory, NativeMems::MemTag::UIMesh);
    std::copy_n(array.data(), usedCount, resized.data());
    array = std::move(resized);
}

/// Both zeros are one value, and so are all NaNs.
int HashOf(float value) {
    if (value == 0) return 0;
    return std::bit_cast<int>(std::isnan(value) ? kInfinity : value);
}

void LogOverflow(const RGUIGraphicMesh* mesh, int count, int capacity) {
    const auto hashCode = static_cast<int>(std::bit_cast<uintptr_t>(mesh));
    WebGLLogs::LogError(WebGLLogType::Error_One, Format("数组越界：{0}/{1}/{2}", hashCode, count, capacity));
}

/// Four floats in one register, so that a vertex is loaded and stored whole rather than a component at a time.
using Lanes [[gnu::vector_size(16)]] = float;
static_assert(sizeof(RGUIVertex) == 3 * sizeof(Lanes) && sizeof(Color) == sizeof(Lanes));

Lanes ToLanes(const Vector4& value) {
    return std::bit_cast<Lanes>(value);
}

using Bits [[gnu::vector_size(16)]] = uint32_t;

/// Shows `visit` each colour as a run of them starts, and the positions that bound each quad, and gives it back. It is
/// taken and given by value, so that what it keeps stays in registers while the vertices are stored through bytes.
template <class Visit>
[[gnu::always_inline]] inline Visit ConvertEachTextVertex(std::span<const host::TextVertex> layout, float unitsPerPixel,
                                                          RGUIVertex* to, Visit visit) {
    // A vertex is loaded as two registers, its first sixteen bytes and its last: from the one the position is kept, and
    // from the other the uv, moved down beside zeros.
    static_assert(offsetof(host::TextVertex, color) == 3 * sizeof(float) &&
                  offsetof(host::TextVertex, uv) + sizeof(Vector2) == sizeof(host::TextVertex) &&
                  sizeof(host::TextVertex) == sizeof(Lanes) + sizeof(Vector2));
    constexpr Bits kPositionLanes{~0u, ~0u, ~0u, 0};
    // Colours come in long runs, told apart by their four bytes at once. Before the first, the colour is clear, and so
    // converts to itself.
    uint32_t lastColor = std::bit_cast<uint32_t>(Color32());
    Color converted;
    const auto takeColor = [&](Color32 color) {
        if (const uint32_t bits = std::bit_cast<uint32_t>(color); bits != lastColor) {
            lastColor = bits;
            converted = RGUICore::ConvertColor(color.ToColor());
            visit.StartRun(converted);
        }
    };
    // The fourth lane keeps the 0 of a position made from three components.
    const Lanes scale{unitsPerPixel, unitsPerPixel, unitsPerPixel, 1};
    auto* out = reinterpret_cast<std::byte*>(to);
    const auto convert = [&](const host::TextVertex& vertex) {
        Lanes head;
        std::memcpy(&head, &vertex, sizeof head);
        const Lanes position = std::bit_cast<Lanes>(std::bit_cast<Bits>(head) & kPositionLanes) * scale;
        const Lanes color = std::bit_cast<Lanes>(converted);
        Lanes tail;
        std::memcpy(&tail, reinterpret_cast<const std::byte*>(&vertex + 1) - sizeof tail, sizeof tail);
        const Lanes uv = __builtin_shufflevector(tail, Lanes{}, 2, 3, 4, 4);
        std::memcpy(out, &position, sizeof position);
        std::memcpy(out + sizeof(Lanes), &color, sizeof color);
        std::memcpy(out + 2 * sizeof(Lanes), &uv, sizeof uv);
        out += sizeof(RGUIVertex);
        return position;
    };
    // A layout's quad is a rectangle in one colour, from its top-left corner round to its bottom-left. So its colour is
    // looked at once, and its top-left and bottom-right corners show the bounds every x and y of the four, each value
    // first where the four in turn would show it first: what they make of equal zeros stays the same.
    const std::size_t quads = layout.size() / 4;
    const host::TextVertex* vertex = layout.data();
    for (std::size_t quad = 0; quad < quads; ++quad, vertex += 4) {
        takeColor(vertex[0].color);
        const Lanes topLeft = convert(vertex[0]);
        convert(vertex[1]);
        const Lanes bottomRight = convert(vertex[2]);
        convert(vertex[3]);
        visit.Add(topLeft);
        visit.Add(bottomRight);
    }
    for (const host::TextVertex& rest : layout.subspan(quads * 4)) {
        takeColor(rest.color);
        visit.Add(convert(rest));
    }
    return visit;
}

struct SeesNothing {
    void StartRun(const Color& /*color*/) {}
    void Add(Lanes /*position*/) {}
};

}  // namespace

/// The bounds and the mark as quads one after another would leave them. The least and the negated greatest corner
/// share one register: `v < least ? v : least` is `std::min(least, v)`, and `-v < -greatest` holds exactly when
/// `greatest < v`, so each lane makes the comparison that `std::min` and `std::max` make, NaNs and zeros alike.
class RGUIGraphicMesh::QuadBounds {
public:
    QuadBounds(Vector2 least, Vector2 greatest) : lanes{least.x, least.y, -greatest.x, -greatest.y} {}

    [[gnu::always_inline]] void Add(Lanes position) {
        // The sign bits flipped, as `-` does, NaNs included.
        const Lanes corner = std::bit_cast<Lanes>(
            std::bit_cast<Bits>(__builtin_shufflevector(position, position, 0, 1, 0, 1)) ^ kNegateLast);
        lanes = corner < lanes ? corner : lanes;
    }
    void Store(Vector2& least, Vector2& greatest) const {
        least = {lanes[0], lanes[1]};
        greatest = {-lanes[2], -lanes[3]};
    }

private:
    using Bits [[gnu::vector_size(16)]] = uint32_t;
    static constexpr Bits kNegateLast = {0, 0, 0x80000000u, 0x80000000u};

    Lanes lanes;
};

void RGUIGraphicMeshIdentifier::Clear() {
    ints.clear();
    floats.clear();
}

int RGUIGraphicMeshIdentifier::GetHashCode() const {
    constexpr int kSeed = 17, kFactor = 23;
    int hash = kSeed;
    for (const int key : ints) hash = WrapAdd(WrapMul(hash, kFactor), key);
    for (const float value : floats) hash = WrapAdd(WrapMul(hash, kFactor), HashOf(value));
    return hash;
}

bool RGUIGraphicMeshIdentifier::Equals(const RGUIGraphicMeshIdentifier& other) const {
    return ints == other.ints && std::ranges::equal(floats, other.floats, Approximately);
}

void RGUIGraphicMesh::TakeSharedStorage(int capacity) {
    vertexCapacity = capacity;
    indexCapacity = IndexCapacityFor(capacity);
    indicesPtrOffset = indexCombineBuffer->Alloc(indexCapacity);
    verticesPtrOffset = vertexCombineBuffer->Alloc(vertexCapacity);
}

void RGUIGraphicMesh::Reallocate(int capacity) {
    vertexCapacity = capacity;
    indexCapacity = std::max(indexCapacity, IndexCapacityFor(capacity));
    Resize(vertices, vertexCapacity, vertexCount);
    Resize(indices, indexCapacity, indexCount);
}

void RGUIGraphicMesh::GrowFor(int newVertices) {
    if (vertexCount + newVertices <= vertexCapacity || !vertices.IsCreated()) return;
    // Written one at a time, the vertices would fill the mesh before it grows, so it grows from its capacity.
    Reallocate(vertexCapacity + std::max(kGrowth, newVertices));
}

void RGUIGraphicMesh::Clear() {
    RGUIGraphicMeshPool::ReleaseMeshIdentifier(std::exchange(identifier, nullptr));
    vertexCount = indexCount = refCount = 0;
    hasQuadIndices = true;
    isTransparentMesh = useVertexColor = false;
    lastReleaseTime = 0;
    ++meshID;
}

void RGUIGraphicMesh::ReleaseMesh() {
    Clear();
    vertexCapacity = indexCapacity = verticesPtrOffset = indicesPtrOffset = 0;
    vertices = {};
    indices = {};
}

void RGUIGraphicMesh::BeginWrite() {
    isTransparentMesh = true;
    useVertexColor = false;
    vertexCount = indexCount = 0;
    hasQuadIndices = true;
    writtenMin = {kFloatMax, kFloatMax};
    writtenMax = -writtenMin;
}

void RGUIGraphicMesh::EndWrite() {
    const Vector3 low(writtenMin), high(writtenMax);
    bounds = Bounds::FromMinMax(low, high);
    // Corners near the float limits, such as those of a write of nothing, are further apart than a float reaches:
    // halved first, they give the box they stand for.
    if (!std::isfinite(bounds.extents.x) || !std::isfinite(bounds.extents.y)) {
        bounds = {low * 0.5f + high * 0.5f, high * 0.5f - low * 0.5f};
    }
}

bool RGUIGraphicMesh::HasRoom(int newVertices, int newIndices) const {
    if (vertexCount + newVertices > vertexCapacity) {
        LogOverflow(this, vertexCount, vertexCapacity);
        return false;
    }
    if (indexCount + newIndices > indexCapacity) {
        LogOverflow(this, indexCount, indexCapacity);
        return false;
    }
    return true;
}

void RGUIGraphicMesh::CalcBounds(const Vector4& position) {
    writtenMin = {std::min(writtenMin.x, position.x), std::min(writtenMin.y, position.y)};
    writtenMax = {std::max(writtenMax.x, position.x), std::max(writtenMax.y, position.y)};
}

void RGUIGraphicMesh::Account(const RGUIVertex& vertex) {
    CalcBounds(vertex.position);
    if (vertex.color.a > kLeastVisibleAlpha) isTransparentMesh = false;
}

void RGUIGraphicMesh::AddVertex(const RGUIVertex& vertex) {
    // It may be one of the mesh's own, which growing moves.
    const RGUIVertex copy = vertex;
    GrowFor(1);
    AddVertex(copy.position, copy.color, copy.uv);
}

void RGUIGraphicMesh::AddVertex(const Vector4& position, const Color& color, const Vector4& uv) {
    if (HasRoom(1, 0)) GetVerticesPtr()[vertexCount++] = {position, color, uv};
}

void RGUIGraphicMesh::WriteUIVertex(const Vector4& position, const Color& color, const Vector4& uv) {
    Account({position, color, uv});
    AddVertex(position, color, uv);
}

void RGUIGraphicMesh::SetVertex(int index, const RGUIVertex& vertex) {
    if (index < 0 || index >= vertexCapacity) return;
    Account(vertex);
    GetVerticesPtr()[index] = vertex;
}

void RGUIGraphicMesh::AddIndex(int index) {
    if (!HasRoom(0, 1)) return;
    hasQuadIndices = false;
    IndicesData()[indexCount++] = index;
}

void RGUIGraphicMesh::WriteTriangleIndices(int idx0, int idx1, int idx2) {
    if (!HasRoom(0, 3)) return;
    hasQuadIndices = false;
    std::ranges::copy(std::array{idx0, idx1, idx2}, IndicesData() + indexCount);
    indexCount += 3;
}

void RGUIGraphicMesh::AppendQuad(std::span<const RGUIVertex, 4> quad) {
    if (!HasRoom(std::ssize(quad), std::ssize(kQuadIndices))) return;
    // The counts, the bounds and what else `Account` keeps are read into locals and stored once: the stores of
    // indices and vertices could otherwise be taken to write over the members, which are then read again after each.
    WritesQuadIndices();
    const int first = vertexCount;
    int* index = IndicesData() + indexCount;
    for (const int corner : kQuadIndices) *index++ = first + corner;
    Vector2 low = writtenMin, high = writtenMax;
    bool isTransparent = isTransparentMesh;
    for (const RGUIVertex& vertex : quad) {
        low = {std::min(low.x, vertex.position.x), std::min(low.y, vertex.position.y)};
        high = {std::max(high.x, vertex.position.x), std::max(high.y, vertex.position.y)};
        if (vertex.color.a > kLeastVisibleAlpha) isTransparent = false;
    }
    writtenMin = low;
    writtenMax = high;
    isTransparentMesh = isTransparent;
    std::memmove(GetVerticesPtr() + first, quad.data(), quad.size_bytes());
    vertexCount = first + static_cast<int>(quad.size());
    indexCount += std::ssize(kQuadIndices);
}

void RGUIGraphicMesh::WriteQuad(Vector2 posMin, Vector2 posMax, const Color& color, Vector2 uvMin, Vector2 uvMax) {
    const RGUIVertex quad[] = {{{posMin.x, posMin.y, 0, 0}, color, {uvMin.x, uvMin.y, 0, 0}},
                               {{posMin.x, posMax.y, 0, 0}, color, {uvMin.x, uvMax.y, 0, 0}},
                               {{posMax.x, posMax.y, 0, 0}, color, {uvMax.x, uvMax.y, 0, 0}},
                               {{posMax.x, posMin.y, 0, 0}, color, {uvMax.x, uvMin.y, 0, 0}}};
    AppendQuad(quad);
}

void RGUIGraphicMesh::WriteQuad(std::span<const Vector3, 4> quadPositions, const Color& color,
                                std::span<const Vector3, 4> quadUVs) {
    std::array<RGUIVertex, 4> quad;
    for (std::size_t i = 0; i < quad.size(); ++i) quad[i] = {Vector4(quadPositions[i]), color, Vector4(quadUVs[i])};
    AppendQuad(quad);
}

void RGUIGraphicMesh::WriteRGUIVertexQuadPosColorUV0(std::span<const RGUIVertex, 4> verts) {
    if (vertexCount + std::ssize(verts) <= vertexCapacity) return AppendQuad(verts);
    const std::array copy{verts[0], verts[1], verts[2], verts[3]};
    GrowFor(std::ssize(copy));
    AppendQuad(copy);
}

void RGUIGraphicMesh::WriteRGUIVertexQuadsPosColorUV0(std::span<const RGUIVertex> verts) {
    const auto count = static_cast<int>(verts.size() / 4 * 4);
    if (count == 0) return;
    RGUIVertex* const to = GetVerticesPtr() + vertexCount;
    // Growing, an overflow to log, or vertices that are the mesh's own: a quad at a time, as each would be written.
    const auto from = std::bit_cast<uintptr_t>(verts.data()), into = std::bit_cast<uintptr_t>(to);
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(RGUIVertex);
    const bool isApart = from + bytes <= into || into + bytes <= from;
    if (!HasRoomForQuads(count) || !isApart) {
        for (; verts.size() >= 4; verts = verts.subspan(4)) WriteRGUIVertexQuadPosColorUV0(verts.first<4>());
        return;
    }
    QuadBounds bounds(writtenMin, writtenMax);
    bool isVisible = false;
    for (const RGUIVertex& vertex : verts.first(static_cast<std::size_t>(count))) {
        bounds.Add(ToLanes(vertex.position));
        isVisible |= vertex.color.a > kLeastVisibleAlpha;
    }
    std::memcpy(to, verts.data(), bytes);
    TakeQuads(count, bounds, isVisible);
}

bool RGUIGraphicMesh::WriteTextQuads(std::span<const host::TextVertex> layout, float unitsPerPixel) {
    const auto count = static_cast<int>(layout.size() / 4 * 4);
    if (count == 0) return true;
    if (!HasRoomForQuads(count)) return false;
    struct Sight {
        QuadBounds bounds;
        bool isVisible = false;
        void StartRun(const Color& color) { isVisible |= color.a > kLeastVisibleAlpha; }
        void Add(Lanes position) { bounds.Add(position); }
    };
    const Sight sight = ConvertEachTextVertex(layout.first(static_cast<std::size_t>(count)), unitsPerPixel,
                                              GetVerticesPtr() + vertexCount, Sight{{writtenMin, writtenMax}});
    TakeQuads(count, sight.bounds, sight.isVisible);
    return true;
}

void RGUIGraphicMesh::ConvertTextVertices(std::span<const host::TextVertex> layout, float unitsPerPixel,
                                          RGUIVertex* to) {
    ConvertEachTextVertex(layout, unitsPerPixel, to, SeesNothing());
}

bool RGUIGraphicMesh::HasRoomForQuads(int count) const {
    return vertexCount + count <= vertexCapacity && indexCount + count / 4 * std::ssize(kQuadIndices) <= indexCapacity;
}

void RGUIGraphicMesh::TakeQuads(int count, const QuadBounds& bounds, bool isVisible) {
    WritesQuadIndices();
    // A quad's six indices go as four in one register and two in another, from registers that rise by four a quad.
    static_assert(std::size(kQuadIndices) == 6);
    using Ints [[gnu::vector_size(16)]] = int;
    using Pair [[gnu::vector_size(8)]] = int;
    Ints head{kQuadIndices[0], kQuadIndices[1], kQuadIndices[2], kQuadIndices[3]};
    Pair tail{kQuadIndices[4], kQuadIndices[5]};
    head += vertexCount;
    tail += vertexCount;
    auto* index = reinterpret_cast<std::byte*>(IndicesData() + indexCount);
    for (int quad = 0; quad < count / 4; ++quad) {
        std::memcpy(index, &head, sizeof head);
        std::memcpy(index + sizeof head, &tail, sizeof tail);
        index += sizeof head + sizeof tail;
        head += 4;
        tail += 4;
    }
    bounds.Store(writtenMin, writtenMax);
    if (isVisible) isTransparentMesh = false;
    vertexCount += count;
    indexCount += count / 4 * static_cast<int>(std::size(kQuadIndices));
}

void RGUIGraphicMesh::SetVertexBufferData(std::span<const Vector3> poss, std::span<const Color32> colors,
                                          std::span<const Vector2> uvs, bool isTransparent, bool useColors) {
    vertexCount = 0;
    for (std::size_t i = 0; i < std::min({poss.size(), colors.size(), uvs.size()}); ++i) {
        const Color color = colors[i].ToColor();
        AddVertex(Vector4(poss[i]), useColors ? RGUICore::ConvertColor(color) : color, Vector4(uvs[i]));
    }
    isTransparentMesh = isTransparent;
    useVertexColor = useColors;
}

void RGUIGraphicMeshSafe::EnsureCapacity(int capacity) {
    if (capacity > vertexCapacity || !vertices.IsCreated()) Reallocate(capacity);
}

void RGUIGraphicMeshSafe::SetTriangles(std::span<const int> triangles) {
    hasQuadIndices = false;
    indexCount = static_cast<int>(triangles.size());
    if (indexCount > indexCapacity) {
        indexCapacity = indexCount;
        Resize(indices, indexCapacity, 0);
    }
    std::ranges::copy(triangles, indices.data());
}

}  // namespace skiff
