/*
 * Keeps vertex streams, indices and sub-mesh ranges in step between a CPU copy and OpenGL buffers,
 * and refuses writes and draws that would reach outside them. Sizing passes through `Resize`,
 * which settles the CPU side, and then `Allocate` or `PlaceTogether`, which makes the device
 * storage; later data goes through `Write` to both. Two cached facts tie the parts together: the
 * highest index, which `IsInRange` holds against the vertex count, and the base vertex that the
 * vertex array was described with. Whatever changes the layout, the index format or the indices
 * must reset the one it affects. Buffers have to be sized before they are written, and
 * `BindForDraw` comes last.
 */
#include "host/gfx/mesh.h"

#include <algorithm>
#include <cstring>

#include "host/base/log.h"
#include "host/base/numeric.h"
#include "host/gfx/gl/context.h"

namespace skiff::host {
namespace {

/// Keeps a damaged count from asking for all of the memory.
constexpr std::size_t kMaxBufferSize = std::size_t{1} << 30;
/// Indices that follow the vertices in one buffer start on a multiple of the widest index.
constexpr std::size_t kIndexAlignment = sizeof(uint32_t);

// Copies the bytes out instead of casting the pointer, because vertex and index bytes may lie at
// addresses that are not aligned for `T`.
template <class T>
T Load(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
float ReadNumber(const uint8_t* at) {
    return static_cast<float>(Load<T>(at));
}

// Divides by the type's highest value, so a `uint8_t` of 255 gives 1. Signed types have one more
// step below zero: an `int8_t` of -128 gives about -1.008, which the clamp turns into -1.
template <class T>
float ReadNormalized(const uint8_t* at) {
    return std::max(-1.0f, ReadNumber<T>(at) / std::numeric_limits<T>::max());
}

float ReadHalf(const uint8_t* at) {
    return HalfToFloat(Load<uint16_t>(at));
}

struct VertexFormatRow {
    int size;
    GLenum type;
    bool isNormalized;
    float (*read)(const uint8_t*);
};
// Rows are looked up by the value of `VertexFormat`, so they must stay in the order of its
// enumerators. The rows without normalization from `UInt8` on are the integer formats, and
// `IsValidLayout` relies on that order too.
constexpr VertexFormatRow kVertexFormats[] = {
    {4, GL_FLOAT, false, ReadNumber<float>},
    {2, GL_HALF_FLOAT, false, ReadHalf},
    {1, GL_UNSIGNED_BYTE, true, ReadNormalized<uint8_t>},
    {1, GL_BYTE, true, ReadNormalized<int8_t>},
    {2, GL_UNSIGNED_SHORT, true, ReadNormalized<uint16_t>},
    {2, GL_SHORT, true, ReadNormalized<int16_t>},
    {1, GL_UNSIGNED_BYTE, false, ReadNumber<uint8_t>},
    {1, GL_BYTE, false, ReadNumber<int8_t>},
    {2, GL_UNSIGNED_SHORT, false, ReadNumber<uint16_t>},
    {2, GL_SHORT, false, ReadNumber<int16_t>},
    {4, GL_UNSIGNED_INT, false, ReadNumber<uint32_t>},
    {4, GL_INT, false, ReadNumber<int32_t>},
};

// An unknown format gives 0, which `IsValidLayout` takes as the sign to refuse it. Three
// components of `Float16` give 6.
int SizeOf(const VertexAttributeDescriptor& attribute) {
    return GetVertexFormatSize(attribute.format) * attribute.dimension;
}

std::size_t SizeOf(IndexFormat format) {
    return format == IndexFormat::UInt16 ? sizeof(uint16_t) : sizeof(uint32_t);
}

// Sums the attributes that lie in `stream`. Given just the leading part of a layout, the same sum
// is the offset of the attribute that follows, which is how `GetVertexAttributeOffset` uses it.
int StrideOf(std::span<const VertexAttributeDescriptor> layout, int stream) {
    int stride = 0;
    for (const VertexAttributeDescriptor& attribute : layout)
        stride += attribute.stream == stream ? SizeOf(attribute) : 0;
    return stride;
}

// Accepts an empty layout. A layout that passes has known formats, so later code may index
// `kVertexFormats` without checking again.
bool IsValidLayout(std::span<const VertexAttributeDescriptor> layout) {
    unsigned seen = 0;
    for (const VertexAttributeDescriptor& entry : layout) {
        const int location = ToUnderlying(entry.attribute);
        // The range is tested before the shift, which would be undefined for a negative location.
        // `seen` has a bit for each location met so far, so an attribute listed twice is refused.
        if (location < 0 || location >= kVertexAttributeCount || (seen & (1u << location)) != 0) return false;
        if (entry.dimension < 1 || entry.dimension > 4 || SizeOf(entry) == 0) return false;
        if (entry.stream < 0 || entry.stream >= Mesh::kMaxStreams) return false;
        // Formats before `UInt8` are read as floats, while `DescribeLayout` passes blend indices
        // through the integer call.
        if (entry.attribute == VertexAttribute::BlendIndices && entry.format < VertexFormat::UInt8) return false;
        seen |= 1u << location;
    }
    return true;
}

// The loop ends when `at` equals `end`, so the number of bytes must be a multiple of the index
// size; otherwise it would step over the end. No bytes give 0.
template <class Index>
uint32_t FindHighest(ByteSpan bytes) {
    Index highest = 0;
    const uint8_t* end = bytes.data() + bytes.size();
    for (const uint8_t* at = bytes.data(); at != end; at += sizeof(Index)) highest = std::max(highest, Load<Index>(at));
    return highest;
}

uint32_t FindHighest(ByteSpan bytes, IndexFormat format) {
    return format == IndexFormat::UInt16 ? FindHighest<uint16_t>(bytes) : FindHighest<uint32_t>(bytes);
}

Bounds BoundsOf(std::span<const Vector3> points) {
    if (points.empty()) return {};
    // Starts at the first point with no extent. Starting from default bounds would pull the origin
    // into the result.
    Bounds bounds{points[0], {}};
    for (const Vector3& point : points) bounds.Encapsulate(point);
    return bounds;
}

}  // namespace

int GetVertexFormatSize(VertexFormat format) {
    const auto index = static_cast<std::size_t>(format);
    // A negative format turns into a huge unsigned index, so this one comparison catches values on
    // both sides of the table.
    return index < std::size(kVertexFormats) ? kVertexFormats[index].size : 0;
}

void Mesh::FreeResources() {
    Clear(false);
    bindposes = {};
}

// The result is false in every case, so that a caller can log and fail in one return statement.
bool Mesh::Refuse(std::string_view reason) const {
    Log::Error("[Mesh] {0}: {1}", GetName(), reason);
    return false;
}

void Mesh::Return(Buffer& buffer, bool keepContents) {
    if (!buffer.borrowed) return;
    // Copies `buffer.size` bytes, so this has to run before the size changes and while the lent
    // memory is still valid.
    if (keepContents) buffer.copy.assign(buffer.borrowed, buffer.borrowed + buffer.size);
    buffer.borrowed = nullptr;
}

// Settles the CPU copy, size and offset of a buffer, but makes no device storage. A size of 0, or
// a mesh that is being destroyed, drops the buffer and gives false.
bool Mesh::Resize(Buffer& buffer, std::size_t size, bool keepContents, uint8_t* lent) {
    GlContext& context = GlContext::Get();
    // Borrowed memory was sized for the stream as it was; lent memory holds what the stream is to have.
    Return(buffer, keepContents && !lent && size > 0 && !IsBeingDestroyed());
    // The part sized anew leaves a shared device buffer to the other part.
    if (IsSharingDeviceBuffer() && (&buffer == &indexBuffer || &buffer == &streams[0])) buffer.name = 0;
    // Indices that were placed behind the vertices had an offset there; in a buffer of their own
    // they start at 0.
    buffer.offset = 0;
    if (size == 0 || IsBeingDestroyed()) {
        // A vertex array would keep the deleted buffer's memory alive.
        if (buffer.name != 0) context.DeleteVertexArray(vertexArray);
        context.DeleteBuffer(buffer.name);
        buffer = {};
        return false;
    }
    if (lent) {
        buffer.copy = Bytes();
        buffer.borrowed = lent;
    } else {
        // Clearing first keeps old bytes from surviving the resize. Without it the leading bytes
        // stay: growing from 100 to 160 bytes keeps the first 100.
        if (!keepContents) buffer.copy.clear();
        if (isReadable) buffer.copy.resize(size);
    }
    // Recorded even when there is no CPU copy, since the range checks in `Write` and
    // `FitsIndexBuffer` depend on it.
    buffer.size = size;
    return true;
}

// The result may point into `zeros`, which the caller must therefore keep alive until the upload
// is done.
ByteSpan Mesh::InitialContents(const Buffer& buffer, Bytes& zeros) const {
    if (isReadable) return buffer.GetData();
    if (&buffer != &indexBuffer) return {};
    zeros.assign(buffer.size, 0);
    return zeros;
}

void Mesh::CountUpload(const Buffer& buffer, std::size_t bytes) const {
    GraphicsCounters& counters = GlContext::Get().counters;
    (&buffer == &indexBuffer ? counters.indexBytes : counters.vertexBytes) += static_cast<int64_t>(bytes);
}

// An existing device buffer keeps its name and gets new storage, so vertex arrays that refer to
// the name need no change for that reason.
void Mesh::Allocate(Buffer& buffer, std::size_t size, bool keepContents, uint8_t* lent) {
    if (!Resize(buffer, size, keepContents, lent)) return;
    GlContext& context = GlContext::Get();
    if (buffer.name == 0) buffer.name = context.CreateBuffer();
    // Without a device buffer the CPU side stays sized, and writes to it still work.
    if (buffer.name == 0) return;
    Bytes zeros;
    const ByteSpan contents = InitialContents(buffer, zeros);
    context.EditBuffer(buffer.name);
    // A null pointer reserves storage with undefined contents, which is what a vertex stream
    // without a CPU copy gets until it is written.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), contents.empty() ? nullptr : contents.data(),
                 isDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    CountUpload(buffer, contents.size());
}

// Expects `Resize` to have set both sizes already, because the layout of the shared buffer is
// worked out from them.
void Mesh::PlaceTogether(ByteSpan indices) {
    Buffer& vertices = streams[0];
    const GLuint name = GlContext::Get().CreateBuffer();
    if (name == 0) return;
    vertices.name = indexBuffer.name = name;
    // Rounds up to the next multiple of 4: 30 bytes of vertices put the indices at (30 + 3) / 4 *
    // 4 = 32, and 32 bytes leave them at 32.
    indexBuffer.offset = (vertices.size + kIndexAlignment - 1) / kIndexAlignment * kIndexAlignment;
    // Reserves the whole buffer first, as `glBufferSubData` can fill only storage that exists.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBuffer.offset + indexBuffer.size), nullptr,
                 isDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    for (const Buffer* part : {&vertices, &indexBuffer}) {
        Bytes zeros;
        const ByteSpan contents = part == &indexBuffer && !indices.empty() ? indices : InitialContents(*part, zeros);
        // This is the vertex stream of a mesh without a CPU copy; its bytes remain undefined until
        // `SetVertexBufferData` supplies them.
        if (contents.empty()) continue;
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(part->offset), std::ssize(contents), contents.data());
        CountUpload(*part, contents.size());
    }
}

bool Mesh::Write(Buffer& buffer, ByteSpan bytes, std::size_t byteOffset) {
    // Subtracting after the first test avoids an overflow that adding offset and length could
    // cause. With a buffer of 16 and an offset of 12, 4 bytes fit and 8 are refused.
    if (byteOffset > buffer.size || bytes.size() > buffer.size - byteOffset) {
        return Refuse(Format("{0} bytes at {1} do not fit a buffer of {2}", bytes.size(), byteOffset, buffer.size));
    }
    if (bytes.empty()) return true;
    // The move allows for a source that overlaps the target, such as bytes taken from this mesh's
    // own copy.
    if (isReadable) {
        // Borrowed memory may hold these very bytes already.
        if (uint8_t* target = buffer.GetData() + byteOffset; target != bytes.data())
            std::memmove(target, bytes.data(), bytes.size());
    }
    CountUpload(buffer, bytes.size());
    if (buffer.name == 0) return true;
    GlContext::Get().EditBuffer(buffer.name);
    // `byteOffset` counts from the start of the part, so `buffer.offset` is added to reach indices
    // that lie behind stream 0.
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(buffer.offset + byteOffset), std::ssize(bytes),
                    bytes.data());
    return true;
}

// Fills `sizes` with the bytes of each stream and changes nothing in the mesh. The sizes mean
// something only when the result is true.
bool Mesh::ValidateVertexParams(int count, std::span<const VertexAttributeDescriptor> layout, std::span<uint8_t> memory,
                                std::array<std::size_t, kMaxStreams>& sizes) const {
    if (!IsValidLayout(layout)) return Refuse("the vertex layout is not valid");
    for (int stream = 0; stream < kMaxStreams; ++stream)
        sizes[stream] = static_cast<std::size_t>(count) * StrideOf(layout, stream);
    // A negative count has by now given wrapped, unsigned sizes; they are not used, because the
    // count itself is tested here. The limit applies to each stream on its own, not to their sum.
    if (count < 0 || std::ranges::max(sizes) > kMaxBufferSize) return Refuse(Format("cannot hold {0} vertices", count));
    const bool isLent = memory.data() != nullptr;
    if (isLent && !isReadable) return Refuse("it is not readable");
    // Only stream 0 can be lent memory here; the other streams get copies of their own.
    if (isLent && memory.size() < sizes[0])
        return Refuse(Format("{0} bytes cannot hold a stream of {1}", memory.size(), sizes[0]));
    return true;
}

bool Mesh::SetVertexBufferParams(int count, std::span<const VertexAttributeDescriptor> layout,
                                 std::span<uint8_t> memory) {
    std::array<std::size_t, kMaxStreams> sizes;
    if (!ValidateVertexParams(count, layout, memory, sizes)) return false;
    const bool isLent = memory.data() != nullptr;
    // Has to be compared before `TakeLayout` replaces `attributes`. It decides both the early
    // return and whether old vertices are kept.
    const bool isSameLayout = std::ranges::equal(layout, attributes);
    // Nothing to size anew, so the contents stay. Lent memory goes on, since its bytes have to
    // become the stream's data and reach the device.
    if (isSameLayout && count == vertexCount && !isLent) return true;
    TakeLayout(count, layout);
    for (int stream = 0; stream < kMaxStreams; ++stream)
        Allocate(streams[stream], sizes[stream], isSameLayout, stream == 0 && isLent ? memory.data() : nullptr);
    return true;
}

void Mesh::TakeLayout(int count, std::span<const VertexAttributeDescriptor> layout) {
    // The new vector is built before the old one is replaced, so `layout` may itself be a view of
    // `attributes`. Such a view must not be read after this call.
    if (!std::ranges::equal(layout, attributes)) attributes = std::vector(layout.begin(), layout.end());
    vertexCount = count;
    // Strides and offsets are stored in the vertex array, so -1 makes `BindForDraw` describe it
    // again; real base vertices are not negative.
    describedBaseVertex = -1;
}

bool Mesh::SetBufferParams(int count, std::span<const VertexAttributeDescriptor> layout, int indexCount,
                           IndexFormat format, ByteSpan indices) {
    // A negative `indexCount` turns into a huge size here and fails to match as well.
    if (!indices.empty() && indices.size() != static_cast<std::size_t>(indexCount) * SizeOf(format))
        return Refuse(Format("{0} bytes are not {1} indices", indices.size(), indexCount));
    // Only a mesh without device buffers for either part starts sharing one, so nothing that is kept has to move.
    const bool canShare = streams[0].name == 0 && indexBuffer.name == 0 && count > 0 && indexCount > 0 &&
                          StrideOf(layout, 0) > 0 && GlContext::Get().IsOpen();
    if (!canShare) {
        return SetVertexBufferParams(count, layout) && SetIndexBufferParams(indexCount, format) &&
               (indices.empty() || SetIndexBufferData(indices));
    }
    std::array<std::size_t, kMaxStreams> sizes;
    // Both parts are checked before either is touched, so a refusal on this path leaves the mesh
    // as it was.
    if (!ValidateVertexParams(count, layout, {}, sizes) || !ValidateIndexParams(indexCount, format)) return false;
    const bool isSameLayout = std::ranges::equal(layout, attributes);
    TakeLayout(count, layout);
    for (int stream = 1; stream < kMaxStreams; ++stream) Allocate(streams[stream], sizes[stream], isSameLayout);
    // `Resize` alone, without `Allocate`, because the device storage for this stream and the
    // indices is made together in `PlaceTogether`.
    Resize(streams[0], sizes[0], isSameLayout, nullptr);
    TakeIndexFormat(format);
    Resize(indexBuffer, indexCount * SizeOf(format), false, nullptr);
    if (!indices.empty()) {
        if (isReadable) std::ranges::copy(indices, indexBuffer.GetData());
        // Comes after `TakeIndexFormat`, which has set the value to 0. That stays right when no
        // indices are given, since the buffer then starts as zeros.
        highestIndex = FindHighest(indices, format);
    }
    PlaceTogether(indices);
    return true;
}

bool Mesh::SetVertexBufferData(ByteSpan bytes, std::size_t byteOffset, int stream) {
    if (stream < 0 || stream >= kMaxStreams) return Refuse(Format("there is no stream {0}", stream));
    return Write(streams[stream], bytes, byteOffset);
}

// Only swaps the CPU side: nothing is copied out of `memory` and nothing is sent to the device. A
// buffer must be sized first, as one of size 0 is refused.
bool Mesh::Borrow(Buffer& buffer, std::span<uint8_t> memory, std::string_view what) {
    if (!isReadable) return Refuse("it is not readable");
    if (buffer.size == 0 || memory.size() < buffer.size)
        return Refuse(Format("{0} bytes cannot hold {1} of {2}", memory.size(), what, buffer.size));
    buffer.borrowed = memory.data();
    buffer.copy = Bytes();
    return true;
}

bool Mesh::BorrowVertexData(std::span<uint8_t> memory, int stream) {
    if (stream < 0 || stream >= kMaxStreams) return Refuse(Format("there is no stream {0}", stream));
    return Borrow(streams[stream], memory, "a stream");
}

bool Mesh::BorrowIndexData(std::span<uint8_t> memory) {
    return Borrow(indexBuffer, memory, "indices");
}

void Mesh::ReturnIndexData() {
    Return(indexBuffer, true);
}

void Mesh::ReturnVertexData(int stream) {
    if (stream >= 0 && stream < kMaxStreams) Return(streams[stream], true);
}

bool Mesh::IsBorrowingVertexData(int stream) const {
    return stream >= 0 && stream < kMaxStreams && streams[stream].borrowed;
}

bool Mesh::ValidateIndexParams(int count, IndexFormat format) const {
    // The negative test comes first, so the unsigned product is formed only from a count of 0 or
    // more.
    if (count < 0 || count * SizeOf(format) > kMaxBufferSize) return Refuse(Format("cannot hold {0} indices", count));
    return true;
}

// Index contents are expected to be replaced right after this. A highest index of 0 suits a buffer
// of zeros, and callers that start with other indices must raise it.
void Mesh::TakeIndexFormat(IndexFormat format) {
    indexFormat = format;
    highestIndex = 0;
    for (SubMesh& subMesh : subMeshes) subMesh.highestIndex = -1;
    // The vertex array also remembers which index buffer is bound, and sizing the indices may
    // change that buffer.
    describedBaseVertex = -1;
}

bool Mesh::SetIndexBufferParams(int count, IndexFormat format, std::span<uint8_t> memory) {
    if (!ValidateIndexParams(count, format)) return false;
    const std::size_t size = count * SizeOf(format);
    const bool isLent = memory.data() != nullptr;
    if (isLent && !isReadable) return Refuse("it is not readable");
    if (isLent && memory.size() < size)
        return Refuse(Format("{0} bytes cannot hold {1} indices", memory.size(), count));
    TakeIndexFormat(format);
    Allocate(indexBuffer, size, false, isLent ? memory.data() : nullptr);
    // Lent memory arrives with indices in it, so the 0 from `TakeIndexFormat` would let
    // `IsInRange` pass indices that are too high.
    if (isLent) highestIndex = FindHighest(ByteSpan(indexBuffer.GetData(), size), format);
    return true;
}

bool Mesh::SetIndexBufferData(ByteSpan bytes, std::size_t byteOffset) {
    // Index sizes are powers of two, so one test covers both numbers. For 4-byte indices, 8 bytes
    // at offset 6 give 8 | 6 = 14, which leaves a remainder of 2 and is refused.
    if ((bytes.size() | byteOffset) % SizeOf(indexFormat) != 0) return Refuse("the bytes are not whole indices");
    if (!Write(indexBuffer, bytes, byteOffset)) return false;
    // A full write starts the search afresh; a partial one can only raise the value. If the
    // highest was 90 and a part is overwritten with indices up to 10, it stays 90: an upper bound,
    // not necessarily an index still present.
    highestIndex = std::max(bytes.size() == indexBuffer.size ? 0 : highestIndex, FindHighest(bytes, indexFormat));
    for (SubMesh& subMesh : subMeshes) subMesh.highestIndex = -1;
    return true;
}

void Mesh::SetSubMeshCount(int count) {
    // A negative count leaves no sub-meshes. Added ones are empty, with their highest index not
    // yet looked for.
    subMeshes.resize(std::max(count, 0));
}

SubMeshDescriptor Mesh::GetSubMesh(int index) const {
    return index >= 0 && index < GetSubMeshCount() ? subMeshes[index].descriptor : SubMeshDescriptor{};
}

// Negative fields are ruled out before the sum is taken in `std::size_t`. With 16-bit indices, a
// start of 6 and a count of 3 need 18 bytes. The base vertex is not compared with the vertex count
// here.
bool Mesh::FitsIndexBuffer(const SubMeshDescriptor& subMesh) const {
    return std::min({subMesh.indexStart, subMesh.indexCount, subMesh.baseVertex}) >= 0 &&
           (static_cast<std::size_t>(subMesh.indexStart) + subMesh.indexCount) * SizeOf(indexFormat) <=
               indexBuffer.size;
}

ByteSpan Mesh::GetIndexData(const SubMeshDescriptor& subMesh) const {
    if (!isReadable || !FitsIndexBuffer(subMesh)) return {};
    return GetIndexData().subspan(subMesh.indexStart * SizeOf(indexFormat), subMesh.indexCount * SizeOf(indexFormat));
}

// Tries the cheap bound for the whole buffer first and reads the sub-mesh's own indices only if
// that fails, storing the result in `subMesh` so that later draws need not search again.
bool Mesh::IsInRange(SubMesh& subMesh) const {
    const SubMeshDescriptor& range = subMesh.descriptor;
    if (!FitsIndexBuffer(range)) return false;
    // With 100 vertices and a base vertex of 40, 60 are available, so index 59 passes and 60 does
    // not. A base vertex past the end gives a negative number, which no index is below.
    const int64_t available = vertexCount - range.baseVertex;
    if (range.indexCount == 0 || highestIndex < available) return true;
    // Indices left over beyond the sub-mesh may be the only ones that are too high.
    if (subMesh.highestIndex < 0 && isReadable) subMesh.highestIndex = FindHighest(GetIndexData(range), indexFormat);
    // When the mesh is not readable and the highest index was not found earlier, the range counts
    // as out of bounds.
    return subMesh.highestIndex >= 0 && subMesh.highestIndex < available;
}

bool Mesh::SetSubMesh(int index, const SubMeshDescriptor& descriptor, MeshUpdateFlags flags) {
    if (index < 0 || index >= GetSubMeshCount()) return Refuse(Format("there is no sub-mesh {0}", index));
    // Works on a local copy, so a refusal leaves the old sub-mesh in place. What `IsInRange` finds
    // is stored along with it.
    SubMesh subMesh{descriptor};
    // Checked whatever the flags say; they can skip only the look at the index values.
    if (!FitsIndexBuffer(descriptor)) return Refuse("the sub-mesh reaches past the indices");
    if (!HasAny(flags, MeshUpdateFlags::DontValidateIndices) && !IsInRange(subMesh))
        return Refuse("the sub-mesh reaches past the vertices");
    if (!HasAny(flags, MeshUpdateFlags::DontRecalculateBounds) && isReadable) {
        const std::vector<Vector3> positions = GetVertices();
        std::vector<Vector3> used;
        for (const int vertex : ReadIndices(descriptor)) {
            // With `DontValidateIndices` some indices may name no vertex; those are left out of
            // the bounds.
            if (vertex >= 0 && vertex < std::ssize(positions)) used.push_back(positions[vertex]);
        }
        subMesh.descriptor.bounds = BoundsOf(used);
    }
    subMeshes[index] = subMesh;
    return true;
}

bool Mesh::IsSubMeshInRange(int index) {
    return index >= 0 && index < GetSubMeshCount() && IsInRange(subMeshes[index]);
}

// Rebuilds the whole vertex buffer for one attribute. `values` holds `dimension` floats for each
// vertex, and for positions their number becomes the new vertex count.
bool Mesh::SetFloatAttribute(VertexAttribute attribute, int dimension, ByteSpan values) {
    const auto count = static_cast<int>(values.size() / (dimension * sizeof(float)));
    if (!isReadable) return Refuse("it is not readable");
    if (attribute != VertexAttribute::Position && count != vertexCount)
        return Refuse(Format("{0} values for {1} vertices", count, vertexCount));

    // Everything is decoded and laid out again as floats in one stream, in attribute order.
    std::vector<VertexAttributeDescriptor> layout{{attribute, VertexFormat::Float32, dimension}};
    for (const VertexAttributeDescriptor& other : attributes) {
        if (other.attribute != attribute) layout.push_back({other.attribute, VertexFormat::Float32, other.dimension});
    }
    std::ranges::sort(layout, {}, &VertexAttributeDescriptor::attribute);
    // Everything is `Float32` here, so a mesh that has blend indices is refused at this point.
    if (!IsValidLayout(layout)) return Refuse("its attributes cannot be set one by one");

    const std::size_t stride = StrideOf(layout, 0);
    Bytes vertices(stride * count);
    std::size_t offset = 0;
    for (const VertexAttributeDescriptor& entry : layout) {
        // Decoded from the present CPU copy, which is why the stream must not be sized anew until
        // this loop is over.
        const std::vector<Vector4> kept = GetAttributeValues(entry.attribute);
        const bool isNew = entry.attribute == attribute;
        const ByteSpan source = isNew ? values : BytesOf(kept);
        // New values are packed tightly, while kept ones come as `Vector4` and give up only their
        // leading components. A kept normal is read every 16 bytes but takes up 12.
        const std::size_t size = SizeOf(entry), step = isNew ? size : sizeof(Vector4);
        // A kept attribute may have fewer values than there are vertices now: going from 4 to 6
        // positions copies 4 normals, and nothing is copied for the last two.
        for (std::size_t i = 0; i < std::min<std::size_t>(count, source.size() / step); ++i)
            std::memcpy(&vertices[i * stride + offset], &source[i * step], size);
        offset += size;
    }
    return SetVertexBufferParams(count, layout) && SetVertexBufferData(vertices);
}

bool Mesh::SetVertices(std::span<const Vector3> positions) {
    return SetFloatAttribute(VertexAttribute::Position, 3, BytesOf(positions));
}

bool Mesh::SetNormals(std::span<const Vector3> normals) {
    return SetFloatAttribute(VertexAttribute::Normal, 3, BytesOf(normals));
}

bool Mesh::SetUVs(int channel, std::span<const Vector2> uvs) {
    const int location = ToUnderlying(VertexAttribute::TexCoord0) + channel;
    if (channel < 0 || location > ToUnderlying(VertexAttribute::TexCoord7))
        return Refuse(Format("there is no channel {0}", channel));
    return SetFloatAttribute(static_cast<VertexAttribute>(location), 2, BytesOf(uvs));
}

bool Mesh::SetIndices(std::span<const int> indices, MeshTopology topology, int subMesh, bool calculateBounds,
                      int baseVertex) {
    if (!isReadable) return Refuse("it is not readable");
    if (subMesh < 0 || subMesh >= GetSubMeshCount()) return Refuse(Format("there is no sub-mesh {0}", subMesh));
    // Comparing with `vertexCount - baseVertex` avoids adding the base vertex to an index, which
    // could overflow.
    if (baseVertex < 0 ||
        std::ranges::any_of(indices, [&](int index) { return index < 0 || index >= vertexCount - baseVertex; })) {
        return Refuse("the indices reach past the vertices");
    }

    std::vector<int> all;
    for (int i = 0; i < GetSubMeshCount(); ++i) {
        SubMeshDescriptor& range = subMeshes[i].descriptor;
        // Other sub-meshes are read with the default base vertex of 0, so their indices stay as
        // stored; adding the base here would apply it twice at the draw. The buffer is still the
        // old one, so moving the ranges along the way does no harm.
        const std::vector<int> own = i == subMesh ? std::vector(indices.begin(), indices.end())
                                                  : ReadIndices({range.indexStart, range.indexCount});
        // Ranges are packed one after the other. If the first sub-mesh goes from 6 to 12 indices,
        // the second now starts at 12.
        range.indexStart = static_cast<int>(all.size());
        range.indexCount = static_cast<int>(own.size());
        all.insert(all.end(), own.begin(), own.end());
    }
    subMeshes[subMesh].descriptor.topology = topology;
    subMeshes[subMesh].descriptor.baseVertex = baseVertex;
    if (calculateBounds) RecalculateBounds();

    // The highest 16-bit value restarts a primitive, so it cannot name a vertex.
    const bool isWide = vertexCount > std::numeric_limits<uint16_t>::max();
    // With 65535 vertices the highest index is 65534 and 16 bits are enough; one vertex more needs
    // 32. The narrowed values are unused in that case.
    const std::vector<uint16_t> narrow(all.begin(), all.end());
    return SetIndexBufferParams(static_cast<int>(all.size()), isWide ? IndexFormat::UInt32 : IndexFormat::UInt16) &&
           SetIndexBufferData(isWide ? BytesOf(all) : BytesOf(narrow));
}

void Mesh::Clear(bool keepVertexLayout) {
    // If stream 0 shares its device buffer with the indices, `Resize` only lets go of the name
    // here, and the next call, which drops the indices, deletes the buffer.
    for (Buffer& stream : streams) Allocate(stream, 0, false);
    SetIndexBufferParams(0, indexFormat);
    if (!keepVertexLayout) attributes.clear();
    subMeshes.assign(1, {});
    vertexCount = 0;
    bounds = {};
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
    if (!markNoLongerReadable) return;
    // The last chance to look at each sub-mesh's own indices.
    for (SubMesh& subMesh : subMeshes) IsInRange(subMesh);
    // Follows the loop because `IsInRange` can read indices only while the mesh is readable. What
    // it stored there decides later whether a sub-mesh may be drawn.
    isReadable = false;
    for (Buffer& stream : streams) {
        Return(stream, false);
        stream.copy = Bytes();
    }
    Return(indexBuffer, false);
    indexBuffer.copy = Bytes();
}

// The pointer leads into `attributes` and holds only until the layout is replaced or cleared.
const VertexAttributeDescriptor* Mesh::FindAttribute(VertexAttribute attribute) const {
    const auto found = std::ranges::find(attributes, attribute, &VertexAttributeDescriptor::attribute);
    return found != attributes.end() ? &*found : nullptr;
}

int Mesh::GetVertexStride(int stream) const {
    return StrideOf(attributes, stream);
}

int Mesh::GetVertexAttributeOffset(VertexAttribute attribute) const {
    const VertexAttributeDescriptor* entry = FindAttribute(attribute);
    // Sums just the attributes listed before this one in the same stream. A normal after a
    // position of three 32-bit floats is at 12, whatever other streams hold.
    return entry ? StrideOf({attributes.data(), entry}, entry->stream) : -1;
}

ByteSpan Mesh::GetVertexData(int stream) const {
    return stream >= 0 && stream < kMaxStreams ? streams[stream].GetData() : ByteSpan();
}

std::vector<Vector4> Mesh::GetAttributeValues(VertexAttribute attribute) const {
    const VertexAttributeDescriptor* entry = FindAttribute(attribute);
    if (!entry || GetVertexData(entry->stream).empty()) return {};
    const VertexFormatRow& format = kVertexFormats[ToUnderlying(entry->format)];
    const uint8_t* first = GetVertexData(entry->stream).data() + GetVertexAttributeOffset(attribute);
    const std::size_t stride = GetVertexStride(entry->stream);

    std::vector<Vector4> values(vertexCount);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Components that the format lacks keep these defaults, so a two-component value comes out
        // as (x, y, 0, 1).
        float parts[] = {0, 0, 0, 1};
        for (int part = 0; part < entry->dimension; ++part)
            parts[part] = format.read(first + i * stride + part * format.size);
        values[i] = {parts[0], parts[1], parts[2], parts[3]};
    }
    return values;
}

std::vector<Vector3> Mesh::GetVertices() const {
    std::vector<Vector3> positions;
    for (const Vector4& value : GetAttributeValues(VertexAttribute::Position))
        positions.push_back({value.x, value.y, value.z});
    return positions;
}

std::vector<int> Mesh::ReadIndices(const SubMeshDescriptor& subMesh) const {
    const ByteSpan bytes = GetIndexData(subMesh);
    std::vector<int> indices;
    for (std::size_t at = 0; at < bytes.size(); at += SizeOf(indexFormat)) {
        // A 32-bit index above 2147483647 is read as a negative number, so callers that use the
        // result to reach vertices have to check both ends.
        indices.push_back(WrapAdd(subMesh.baseVertex, indexFormat == IndexFormat::UInt16 ? Load<uint16_t>(&bytes[at])
                                                                                         : Load<int32_t>(&bytes[at])));
    }
    return indices;
}

std::vector<int> Mesh::GetTriangles() const {
    std::vector<int> triangles;
    for (const SubMesh& subMesh : subMeshes) {
        if (subMesh.descriptor.topology != MeshTopology::Triangles) continue;
        const std::vector<int> indices = ReadIndices(subMesh.descriptor);
        triangles.insert(triangles.end(), indices.begin(), indices.end());
    }
    return triangles;
}

void Mesh::RecalculateBounds() {
    // A mesh without a CPU copy keeps the bounds it has, rather than having them replaced by empty
    // ones.
    if (isReadable) bounds = BoundsOf(GetVertices());
}

uint32_t Mesh::GetNativeVertexBufferId(int stream) const {
    return stream >= 0 && stream < kMaxStreams ? streams[stream].name : 0;
}

const SubMeshDescriptor* Mesh::BindForDraw(int index) {
    if (index < 0 || index >= GetSubMeshCount()) return nullptr;
    const SubMeshDescriptor& range = subMeshes[index].descriptor;
    // An empty sub-mesh is normal and returns before the range check, so it is not reported as an
    // error.
    if (range.indexCount == 0) return nullptr;
    if (!IsInRange(subMeshes[index])) {
        // Logs once in the mesh's lifetime; otherwise a bad sub-mesh would fill the log with a
        // line for each draw.
        if (!std::exchange(hasReportedRange, true))
            Refuse("a sub-mesh reaches past its indices or vertices, and is not drawn");
        return nullptr;
    }

    GlContext& context = GlContext::Get();
    if (vertexArray == 0) {
        vertexArray = context.CreateVertexArray();
        // A new vertex array holds no descriptions, so both records are reset to force them to be
        // written.
        describedBaseVertex = -1;
        describedOffsetsVersion = 0;
    }
    // Must come before the descriptions, which OpenGL stores in whichever vertex array is bound.
    context.BindVertexArray(vertexArray);
    // Sub-meshes with different base vertices share one vertex array, so alternating between them
    // describes it again at each change.
    if (describedBaseVertex != range.baseVertex) DescribeLayout(range.baseVertex);
    if (describedOffsetsVersion != context.GetDrawOffsetsLayoutVersion()) {
        context.DescribeDrawOffsets();
        describedOffsetsVersion = context.GetDrawOffsetsLayoutVersion();
    }
    // Points into `subMeshes`, so it must be used before the sub-meshes are resized or replaced.
    return &range;
}

// OpenGL ES 3.0 has no base vertex for draws, so it goes into the attributes' offsets.
void Mesh::DescribeLayout(int baseVertex) {
    // Goes through every location, not just the listed attributes, so that those left enabled by
    // an earlier layout are turned off.
    for (int location = 0; location < kVertexAttributeCount; ++location) {
        const VertexAttributeDescriptor* entry = FindAttribute(static_cast<VertexAttribute>(location));
        if (!entry) {
            glDisableVertexAttribArray(location);
            continue;
        }
        const VertexFormatRow& format = kVertexFormats[ToUnderlying(entry->format)];
        const int stride = GetVertexStride(entry->stream);
        // Moves the start of the attribute forward by whole vertices: base vertex 10, a stride of
        // 24 and an offset of 12 give 252, so index 0 reads vertex 10.
        const auto* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(baseVertex) * stride +
                                                           GetVertexAttributeOffset(entry->attribute));
        // `glVertexAttribPointer` records the array buffer bound at that moment, so the
        // attribute's own stream has to be current first.
        GlContext::Get().EditBuffer(streams[entry->stream].name);
        glEnableVertexAttribArray(location);
        // The integer call hands the values to the shader unconverted; the other one would turn
        // them into floats.
        if (entry->attribute == VertexAttribute::BlendIndices) {
            glVertexAttribIPointer(location, entry->dimension, format.type, stride, offset);
        } else {
            glVertexAttribPointer(location, entry->dimension, format.type, format.isNormalized, stride, offset);
        }
    }
    // This binding belongs to the vertex array, so it is made while that is bound and need not be
    // repeated for each draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer.name);
    describedBaseVertex = baseVertex;
}

}  // namespace skiff::host
