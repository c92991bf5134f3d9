#pragma once

#include <map>
#include <string>
#include <vector>

#include "pack/content_folder.h"
#include "pack/render/mesh_source.h"

namespace skiff::pack {

/// What the packer takes from a glTF 2.0 file (`.gltf` with its buffers beside it, or `.glb`), already in the
/// runtime's space. glTF is right-handed with y up and the model facing +z; the runtime is left-handed with y up and
/// z forward. Mirroring x turns one into the other and keeps the model's front, left and right; it also turns the
/// triangles' winding, which is put back, since the runtime's front faces are clockwise. Texture coordinates have
/// their origin at the bottom here, so v is flipped. Metres stay metres.
///
/// Everything in the file is either taken or refused with the file, the node, mesh or accessor, and the reason: a
/// second UV set, morph targets, sparse accessors, more than four bones a vertex, lines and points, cameras, lights,
/// extensions, a skinned node's primitive without bone weights. A value the importer keeps is never silently changed,
/// bar the mirroring above.
struct GltfImport {
    /// A mesh of one material (one primitive of a node's mesh), in the space of the node that holds it (the node's
    /// own transform is the scene's business). A skinned mesh's bone indices count into `skin.bones`, and it has one
    /// bind pose for each bone.
    struct Mesh {
        /// The node's name, which names the asset.
        std::string node;
        /// Its place among the primitives of the node's mesh, and their number: a mesh of several materials is several
        /// of these, in the file's order.
        int part = 0;
        int partCount = 1;
        /// "" for a primitive without one.
        std::string material;
        bool isSkinned = false;
        MeshSource source;
    };
    /// A joint of the skin, with its rest pose relative to its parent bone (the first joint's pose includes the
    /// nodes above it).
    struct Bone {
        std::string name;
        int parent = -1;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale = Vector3::One();
    };
    /// One animation, sampled at the importer's frame rate from glTF's own interpolation (step, linear with the
    /// rotations along the shorter arc, cubic spline), so that the runtime's straight lines between keys match it at
    /// every frame. Bones that the animation does not move have no keys.
    struct Clip {
        struct Keys {
            /// Time, then x, y, z (and w for rotations).
            std::vector<std::array<float, 5>> position, rotation, scale;
        };
        std::string name;
        float length = 0;
        std::vector<Keys> bones;
    };
    struct Material {
        std::string name;
        /// `extras` as JSON text, "" if there are none: Blender writes an object's custom properties there.
        std::string extras;
        /// Linear RGBA of the metallic-roughness base colour.
        std::array<float, 4> baseColor{1, 1, 1, 1};
        /// Of `images`, or -1.
        int baseColorImage = -1;
        /// "OPAQUE", "MASK" or "BLEND".
        std::string alphaMode = "OPAQUE";
        float alphaCutoff = 0.5f;
        /// The texture slots that it fills and the runtime's shaders do not take, such as "normal".
        std::vector<std::string> unusedSlots;
    };
    /// A picture of the file, undecoded: from a buffer view, a data URI, or a file beside a `.gltf`.
    struct Image {
        /// Its name in the file, else its file's stem, else the first material and slot that use it; told apart from
        /// the others of the file, and kept to the letters that asset names take.
        std::string name;
        /// The content folder's path of the file that holds it, for an image beside a `.gltf`; else "".
        std::string file;
        Bytes bytes;
    };

    std::vector<Mesh> meshes;
    std::vector<Bone> bones;
    std::vector<Clip> clips;
    std::vector<Material> materials;
    std::vector<Image> images;
};

/// The textures that the packer made of each glTF file's images, by the file's path and then in the file's order, as
/// guids.
struct GltfTextures {
    std::map<std::string, std::vector<int>> guidsByFile;
};

/// Reads `path` of the content folder. A buffer that a `.gltf` names must lie beside it, or below its folder.
/// Throws PackError.
GltfImport ImportGltf(const ContentFolder& content, const std::string& path, float frameRate);

/// Whether the packer reads this file as glTF.
bool IsGltfPath(std::string_view path);

}  // namespace skiff::pack
