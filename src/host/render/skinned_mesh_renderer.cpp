/*
 * Bends a mesh to its bones on the CPU and hands the result out as an ordinary mesh. GetMesh
 * drives it all: Prepare builds the output mesh and the skinning input when the source or the
 * quality has changed, BuildPalette gathers the bone matrices, and Skin writes new vertices if
 * those matrices differ from the last ones used. The output has two vertex streams, so that a new
 * pose uploads only positions, normals and tangents. A mesh that cannot be skinned is drawn as it
 * is.
 */
#include "host/render/skinned_mesh_renderer.h"

#include <algorithm>
#include <cstring>

#include "host/base/log.h"
#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"

namespace skiff::host {
namespace {

constexpr int kSkinnedStream = 0;
/// What skinning leaves as it is: colours and texture coordinates, copied once.
constexpr int kKeptStream = 1;

bool IsSkinnedAttribute(VertexAttribute attribute) {
    return attribute == VertexAttribute::Position || attribute == VertexAttribute::Normal ||
           attribute == VertexAttribute::Tangent;
}

bool IsBlendAttribute(VertexAttribute attribute) {
    return attribute == VertexAttribute::BlendWeight || attribute == VertexAttribute::BlendIndices;
}

int SizeOf(const VertexAttributeDescriptor& entry) {
    return GetVertexFormatSize(entry.format) * entry.dimension;
}

std::vector<Vector3> XYZ(const std::vector<Vector4>& values) {
    std::vector<Vector3> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = values[i].XYZ();
    return out;
}

}  // namespace

void SkinnedMeshRenderer::SetSharedMesh(Mesh* value) {
    if (sharedMesh == value) return;
    sharedMesh = value;
    isPrepared = false;
}

std::vector<Transform*> SkinnedMeshRenderer::GetBones() const {
    std::vector<Transform*> out(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) out[i] = bones[i].Get();
    return out;
}

void SkinnedMeshRenderer::SetBones(std::span<Transform* const> value) {
    bones.assign(value.begin(), value.end());
    // The influences refer to bones by index, so new bones need another skinning but no new
    // Prepare.
    isSkinStale = true;
}

void SkinnedMeshRenderer::SetQuality(SkinQuality value) {
    if (quality == value) return;
    quality = value;
    // The quality goes into the influences, which are built in Prepare.
    isPrepared = false;
}

Bounds SkinnedMeshRenderer::GetAutomaticBounds() {
    // localBounds is given in the space of the root bone, or of the renderer if there is none, so
    // the box follows the bone without a look at the vertices.
    const Transform* space = rootBone ? rootBone.Get() : GetTransform();
    return localBounds.Transformed(space->GetLocalToWorldMatrix());
}

Mesh* SkinnedMeshRenderer::GetMesh() {
    if (!sharedMesh) return nullptr;
    if (!isPrepared) {
        // Set before the attempt, so a mesh that fails is not tried again, and its warning not
        // repeated, at every call.
        isPrepared = true;
        canSkin = Prepare();
        isSkinStale = true;
    }
    if (!canSkin) return sharedMesh.Get();
    // Several lists may ask for the mesh in one frame, for example for shadows and for the camera,
    // and they share one skinning. A bone moved after the first call shows up in a later frame.
    if (const int frame = Time::GetFrameCount(); frame != lastSkinFrame) {
        lastSkinFrame = frame;
        BuildPalette();
        // Comparing the matrices spares the skinning and the upload while the pose stands still.
        if (isSkinStale || palette != skinnedPalette) Skin();
    }
    return skinnedMesh.Get();
}

bool SkinnedMeshRenderer::Prepare() {
    const Mesh& source = *sharedMesh;
    const std::vector<Vector4> weights = source.GetAttributeValues(VertexAttribute::BlendWeight);
    const std::vector<Vector4> indices = source.GetAttributeValues(VertexAttribute::BlendIndices);
    const std::vector<Vector4> positions = source.GetAttributeValues(VertexAttribute::Position);
    // A mesh without blend weights ends here silently; the warning is for one that has them but
    // cannot be read.
    if (weights.empty() || indices.empty() || positions.empty() || source.GetIndexData().empty()) {
        if (source.HasVertexAttribute(VertexAttribute::BlendWeight) && !source.IsReadable()) {
            Log::Warning("[SkinnedMeshRenderer] {0}: the mesh keeps no vertices to skin, so it is drawn unbent",
                         GetName());
        }
        return false;
    }

    std::vector<VertexAttributeDescriptor> outLayout;
    std::vector<VertexAttributeDescriptor> kept;
    // Offsets count floats and attributes that are absent take no room. Position, normal and
    // tangent lie at 0, 3 and 6 with a stride of 10; without normals the tangent moves to 3 and
    // the stride is 7.
    layout = {};
    for (const VertexAttribute attribute :
         {VertexAttribute::Position, VertexAttribute::Normal, VertexAttribute::Tangent}) {
        if (!source.HasVertexAttribute(attribute)) continue;
        // A tangent keeps its w, which holds the handedness of the bitangent.
        const int dimension = attribute == VertexAttribute::Tangent ? 4 : 3;
        (attribute == VertexAttribute::Position ? layout.position
         : attribute == VertexAttribute::Normal ? layout.normal
                                                : layout.tangent) = layout.strideFloats;
        layout.strideFloats += dimension;
        outLayout.push_back({attribute, VertexFormat::Float32, dimension, kSkinnedStream});
    }
    for (const VertexAttributeDescriptor& entry : source.GetVertexAttributes()) {
        // Blend weights and indices are left out, because the blending is over before the vertices
        // reach the GPU.
        if (IsSkinnedAttribute(entry.attribute) || IsBlendAttribute(entry.attribute)) continue;
        kept.push_back(entry);
        // Must be added in the same order as kept, since the byte offsets below follow from that
        // order.
        outLayout.push_back({entry.attribute, entry.format, entry.dimension, kKeptStream});
    }

    const int vertexCount = source.GetVertexCount();
    // Made once and refilled by later calls, whatever the source mesh is by then.
    if (!skinnedMesh) {
        skinnedMesh = MakeRef<Mesh>();
        skinnedMesh->SetName(GetName());
        // The CPU side of the skinned stream is `skinnedVertices`; the mesh needs no copy of its own.
        skinnedMesh->UploadMeshData(true);
        skinnedMesh->MarkDynamic();
    }
    Mesh& out = *skinnedMesh;
    if (!out.SetVertexBufferParams(vertexCount, outLayout)) return false;

    // The kept attributes are laid out one after the other, in the order of the source.
    int keptStride = 0;
    for (const VertexAttributeDescriptor& entry : kept) keptStride += SizeOf(entry);
    if (keptStride > 0) {
        std::vector<uint8_t> keptBytes(static_cast<std::size_t>(keptStride) * vertexCount);
        int offset = 0;
        for (const VertexAttributeDescriptor& entry : kept) {
            // The source may spread its attributes over several streams, so data, stride and
            // offset are looked up for each one.
            const ByteSpan from = source.GetVertexData(entry.stream);
            const int fromStride = source.GetVertexStride(entry.stream);
            const int fromOffset = source.GetVertexAttributeOffset(entry.attribute);
            const int size = SizeOf(entry);
            for (int v = 0; v < vertexCount; ++v) {
                // With a 4-byte colour and an 8-byte texture coordinate the stride is 12, and the
                // coordinate of vertex 5 goes to byte 5 * 12 + 4 = 64.
                std::memcpy(&keptBytes[static_cast<std::size_t>(v) * keptStride + offset],
                            &from[static_cast<std::size_t>(v) * fromStride + fromOffset], size);
            }
            offset += size;
        }
        if (!out.SetVertexBufferData(keptBytes, 0, kKeptStream)) return false;
    }

    // Vertices keep their number and order, so the indices can be copied byte for byte.
    const ByteSpan indexData = source.GetIndexData();
    const int indexSize = source.GetIndexFormat() == IndexFormat::UInt16 ? 2 : 4;
    if (!out.SetIndexBufferParams(static_cast<int>(indexData.size() / indexSize), source.GetIndexFormat()) ||
        !out.SetIndexBufferData(indexData)) {
        return false;
    }
    out.SetSubMeshCount(source.GetSubMeshCount());
    for (int i = 0; i < source.GetSubMeshCount(); ++i)
        out.SetSubMesh(i, source.GetSubMesh(i), MeshUpdateFlags::DontRecalculateBounds);
    // Bounds are taken from the source, as the skinned stream holds no positions yet.
    out.SetBounds(source.GetBounds());

    bindShape.positions = XYZ(positions);
    bindShape.normals = XYZ(source.GetAttributeValues(VertexAttribute::Normal));
    bindShape.tangents = source.GetAttributeValues(VertexAttribute::Tangent);
    // One more than there are bind poses. With three of them the palette has four entries, and
    // BuildPalette never writes the last, which stays the identity.
    const int paletteSize = static_cast<int>(source.GetBindposes().size()) + 1;
    BuildSkinInfluences(weights, indices, quality, paletteSize, influences);
    skinnedVertices.assign(static_cast<std::size_t>(layout.strideFloats) * vertexCount, 0.0f);
    palette.assign(paletteSize, SkinMatrix::Identity());
    // An empty palette equals no real one, so the next comparison is bound to find a difference.
    skinnedPalette.clear();
    return true;
}

void SkinnedMeshRenderer::BuildPalette() {
    const std::span<const Matrix4x4> bindposes = sharedMesh->GetBindposes();
    const Matrix4x4 worldToLocal = GetTransform()->GetWorldToLocalMatrix();
    for (std::size_t i = 0; i < bindposes.size() && i + 1 < palette.size(); ++i) {
        const Transform* bone = i < bones.size() ? bones[i].Get() : nullptr;
        // Read from right to left: from the mesh's space into the bone's at binding, out to the
        // world with the bone's present pose, then into the renderer's space. A missing bone gives
        // the identity, which leaves its vertices in the bind shape.
        palette[i] = bone ? SkinMatrix::From(worldToLocal * bone->GetLocalToWorldMatrix() * bindposes[i])
                          : SkinMatrix::Identity();
    }
}

void SkinnedMeshRenderer::Skin() {
    SkinVertices(bindShape, influences, palette, layout, skinnedVertices);
    // Replaces stream 0 only; the kept stream stays as Prepare uploaded it.
    skinnedMesh->SetVertexBufferData(BytesOf(std::span<const float>(skinnedVertices)), 0, kSkinnedStream);
    // Remembers the pose that the uploaded vertices show, for the comparison in GetMesh.
    skinnedPalette = palette;
    isSkinStale = false;
    ++skinCount;
}

void SkinnedMeshRenderer::OnDestroy() {
    sharedMesh = nullptr;
    rootBone = nullptr;
    bones.clear();
    // This mesh was made here and belongs to the renderer, so it is destroyed, whereas the shared
    // mesh is only let go.
    if (skinnedMesh) skinnedMesh->Destroy();
    skinnedMesh = nullptr;
    Renderer::OnDestroy();
}

// The copy refers to the same bones as the original. The skinned mesh is not passed on, since two
// renderers would overwrite each other's vertices in it.
void SkinnedMeshRenderer::CopyOnto(GameObject& copy) const {
    auto* made = copy.AddComponent<SkinnedMeshRenderer>();
    CopyTo(*made);
    made->sharedMesh = sharedMesh;
    made->rootBone = rootBone;
    made->bones = bones;
    made->quality = quality;
    made->localBounds = localBounds;
}

}  // namespace skiff::host
