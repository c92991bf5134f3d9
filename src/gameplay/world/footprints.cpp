/*
 * Keeps footprints as quads in fixed-size arrays and uploads the whole arrays to one mesh whenever
 * a print is added. Initialize sizes the arrays and finds or makes the mesh, so it must run first.
 * Nothing is removed when a print has faded; its slot stays until the ring comes round to it.
 */
#include "gameplay/world/footprints.h"

#include "host/loop/time.h"
#include "host/render/renderer.h"
#include "host/scene/game_object.h"

namespace skiff::Vantrel {

void FootprintMesh::Initialize(int maxCount, host::Material* material) {
    // At least one slot, so that the ring index always has a valid place to write.
    maxFootprints = std::max(1, maxCount);
    if (auto* renderer = GetGameObject()->GetComponent<host::Renderer>()) renderer->SetSharedMaterial(material);
    const std::size_t corners = static_cast<std::size_t>(maxFootprints) * 4;
    vertices.assign(corners, {});
    normals.assign(corners, {});
    uvs.assign(corners, {});
    times.assign(corners, {});
    // Six zero indices make triangles without area, so unused slots draw nothing.
    triangles.assign(static_cast<std::size_t>(maxFootprints) * 6, 0);
    footprintIndex = 0;
    if (!mesh) {
        auto* filter = GetGameObject()->GetComponent<host::MeshFilter>();
        if (filter && filter->GetSharedMesh()) {
            mesh = filter->GetSharedMesh();
        } else {
            mesh = MakeRef<host::Mesh>();
            if (filter) filter->SetSharedMesh(mesh.Get());
        }
        mesh->SetName("Footprints Mesh");
    }
}

void FootprintMesh::AddFootprint(Vector3 pos, Vector3 fwd, Vector3 rht, const Footprint& footprint) {
    if (vertices.empty() || !mesh) return;
    const int i = footprintIndex;
    const float halfWidth = footprint.GetSize().x / 2, halfLength = footprint.GetSize().y / 2;
    const Vector3 lift = Vector3::Up() * footprint.GetGroundOffset();
    const Vector3 corners[4] = {
        pos + fwd * halfLength - rht * halfWidth + lift, pos + fwd * halfLength + rht * halfWidth + lift,
        pos - fwd * halfLength - rht * halfWidth + lift, pos - fwd * halfLength + rht * halfWidth + lift};
    const Vector2 cornerUvs[4] = {footprint.GetUV1(), footprint.GetUV2(), footprint.GetUV3(), footprint.GetUV4()};
    // An end time rather than an age, so a written quad needs no updates: a print made at 12 s
    // with the default settings stores (17, 1).
    const Vector2 fading{host::Time::GetTimeSinceSceneLoad() + footprint.GetDuration(), footprint.GetFadeout()};
    for (int corner = 0; corner < 4; ++corner) {
        vertices[4 * i + corner] = corners[corner];
        normals[4 * i + corner] = Vector3::Up();
        uvs[4 * i + corner] = cornerUvs[corner];
        times[4 * i + corner] = fading;
    }
    // Two triangles that share the edge between corners 1 and 2. Slot 2 owns vertices 8 to 11 and
    // gets the indices 8, 9, 10, 10, 9, 11.
    const int quad[6] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 2, 4 * i + 1, 4 * i + 3};
    std::copy(std::begin(quad), std::end(quad), triangles.begin() + 6 * i);
    // With three slots the index runs 0, 1, 2 and then 0 again.
    footprintIndex = i + 1 < maxFootprints ? i + 1 : 0;

    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
    mesh->SetUVs(0, uvs);
    mesh->SetUVs(1, times);
    mesh->SetIndices(triangles);
    mesh->RecalculateBounds();
}

}  // namespace skiff::Vantrel
