#pragma once

#include <vector>

#include "host/bundle/field_archive.h"
#include "host/gfx/material.h"
#include "host/gfx/mesh.h"
#include "host/scene/component.h"

namespace skiff::Vantrel {

/// One footprint decal: its material, the texture corners, its size and how long it stays.
struct Footprint {
    host::Material* GetMaterial() const { return material.Get(); }
    Vector2 GetUV1() const { return uv1; }
    Vector2 GetUV2() const { return uv2; }
    Vector2 GetUV3() const { return uv3; }
    Vector2 GetUV4() const { return uv4; }
    Vector2 GetSize() const { return size; }
    float GetDuration() const { return duration; }
    float GetFadeout() const { return fadeout; }
    float GetGroundOffset() const { return groundOffset; }

    Ref<host::Material> material;
    Vector2 uv1{0, 0};
    Vector2 uv2{1, 0};
    Vector2 uv3{0, 1};
    Vector2 uv4{1, 1};
    /// x across the foot, y along it.
    Vector2 size{0.15f, 0.5f};
    float duration = 5;
    float fadeout = 1;
    /// Lift above the ground along world up.
    float groundOffset = 0.02f;
    SKIFF_FIELDS(material, uv1, uv2, uv3, uv4, size, duration, fadeout, groundOffset);
};

/// The most recent footprints in one mesh, a ring of `maxFootprints` quads: the newest overwrites the oldest. Each
/// vertex carries, in its second texture channel, the time at which its footprint starts to fade and how long the
/// fading lasts, for the material to use. Usable after `Initialize`.
class FootprintMesh final : public host::Behaviour {
public:
    static constexpr int kDefaultMaxFootprints = 64;

    void Initialize(int maxCount, host::Material* material);
    /// `fwd` and `rht` are the foot's forward and right unit vectors in world space.
    void AddFootprint(Vector3 pos, Vector3 fwd, Vector3 rht, const Footprint& footprint);

    host::Mesh* GetMesh() const { return mesh.Get(); }
    int GetFootprintIndex() const { return footprintIndex; }

private:
    Ref<host::Mesh> mesh;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<Vector2> times;
    std::vector<int> triangles;
    int footprintIndex = 0;
    int maxFootprints = kDefaultMaxFootprints;
};

}  // namespace skiff::Vantrel
