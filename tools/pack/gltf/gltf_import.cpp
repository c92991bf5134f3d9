/*
 * Reads one glTF or GLB file into bones, meshes, baked clips, materials and images, mirroring x on
 * the way from glTF's space to the runtime's. tinygltf parses the file, with callbacks that
 * confine its reads to the file's folder and leave pictures encoded. Importer then runs its steps
 * in a fixed order, because later ones use what earlier ones leave in its fields: parents for the
 * skin, bones for meshes and clips, image uses for image names. Content that has no place in the
 * result mostly ends the import with a PackError instead of being dropped.
 */
#include "pack/gltf/gltf_import.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/base/text.h"
#include "host/math/color.h"
#include "pack/error.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>

namespace skiff::pack {
namespace {

namespace fs = std::filesystem;
using Attribute = host::VertexAttribute;

constexpr std::string_view kGltfSuffix = ".gltf";
constexpr std::string_view kGlbSuffix = ".glb";
/// The runtime's vertices take four bones each.
constexpr std::string_view kFirstBoneSet = "0";
constexpr int kMaxBones = 1024;
/// Longer than any clip a character plays; it bounds what sampling a damaged file would allocate.
constexpr float kMaxClipLength = 600;
/// A transform above the skeleton that is this close to none is none.
constexpr float kIdentityTolerance = 1e-5f;
/// A transform that position, rotation and scale give back this closely has no shear.
constexpr float kShearTolerance = 1e-3f;

/// Buffers and images that a `.gltf` names are read from its own folder or below it, and nowhere else.
struct Confinement {
    // Kept in canonical form, because Resolve compares it part by part with canonical paths and
    // does not look at the disk for it again.
    fs::path folder;
    /// The folder as the content folder names it, with its slash, for messages: never the machine's path.
    std::string shown;

    /// The text with the machine's path of the folder put as the content folder names it.
    std::string Show(std::string text) const {
        // With the folder "/w/content/art" and shown "art/", the text "/w/content/art/a.bin"
        // becomes "art/a.bin". The search goes on behind the inserted text, so it ends even if
        // that text held the machine's path again.
        const std::string machine = folder.string() + "/";
        for (std::size_t at = text.find(machine); at != std::string::npos; at = text.find(machine, at + shown.size()))
            text.replace(at, machine.size(), shown);
        return text;
    }

    std::optional<fs::path> Resolve(const std::string& path) const {
        // Canonical form follows symbolic links and removes "..", so a link inside the folder that
        // leads out of it counts as outside. The weak variant also takes a path whose file does
        // not exist, which is then reported as unreadable.
        const fs::path resolved = fs::weakly_canonical(fs::path(path));
        const fs::path relative = resolved.lexically_relative(folder);
        // A file in a neighbouring folder gives "../other/a.bin", whose first part is "..". The
        // relative path is empty when there is no way from one to the other, such as between two
        // drives.
        if (relative.empty() || *relative.begin() == "..") return std::nullopt;
        return resolved;
    }
};

/// A path outside counts as there, so that the read refuses it with the reason rather than "not found".
bool FileExistsWithin(const std::string& path, void* user) {
    const std::optional<fs::path> resolved = static_cast<Confinement*>(user)->Resolve(path);
    // With an error code, a failing disk query gives false here and does not throw through
    // tinygltf.
    std::error_code error;
    return !resolved || fs::is_regular_file(*resolved, error);
}

// tinygltf asks this callback to expand a path; giving it back unchanged leaves "~" and variables
// as plain letters.
std::string KeepPath(const std::string& path, void*) {
    return path;
}

bool ReadFileWithin(std::vector<unsigned char>* out, std::string* error, const std::string& path, void* user) {
    // Resolved again here, because tinygltf asks about existence and reads in separate calls and
    // passes the original path both times.
    const std::optional<fs::path> resolved = static_cast<Confinement*>(user)->Resolve(path);
    if (!resolved) {
        *error = Format("\"{0}\" lies outside the folder of the glTF file; keep its buffers beside it", path);
        return false;
    }
    std::ifstream in(*resolved, std::ios::binary);
    if (!in) {
        *error = Format("cannot read \"{0}\"", static_cast<Confinement*>(user)->Show(resolved->string()));
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Fills the write slot of tinygltf's callback table with a refusal.
bool WriteNothing(std::string* error, const std::string&, const std::vector<unsigned char>&, void*) {
    *error = "the packer writes no glTF";
    return false;
}

/// Keeps an image's bytes undecoded: the packer decodes them as it decodes the content folder's pictures.
bool KeepImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
               int size, void*) {
    // stb_image is compiled out, so tinygltf depends on this callback for its images. The field
    // that normally holds pixels holds the encoded file here, and ReadImages passes it on as such.
    image->image.assign(bytes, bytes + size);
    return true;
}

/// A URI's path with its "%20" and the like as the letters that they stand for.
std::string DecodeUri(std::string_view uri) {
    std::string text;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // Gives -1 for a letter that is no hexadecimal digit and for a place past the end, so a
        // "%" near the end of the text can be tested without a length check.
        const auto digit = [&](std::size_t at) {
            const char c = at < uri.size() ? uri[at] : ' ';
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        // In "a%20b" the digits 2 and 0 give 2 * 16 + 0 = 32, a space. The loop's own step adds to
        // the two here, so all three letters are passed. A "%" without two digits, as in "100%",
        // stays as it is.
        if (uri[i] == '%' && digit(i + 1) >= 0 && digit(i + 2) >= 0) {
            text += static_cast<char>(digit(i + 1) * 16 + digit(i + 2));
            i += 2;
        } else {
            text += uri[i];
        }
    }
    return text;
}

/// The letters that asset names take; any other becomes "_".
std::string AssetNameOf(std::string_view text) {
    for (const std::string_view suffix : {".png", ".jpg", ".jpeg"}) {
        // A text that is nothing but a suffix is kept, so that the name does not become empty. The
        // suffixes are tried in turn, so "a.jpg.png" loses both and becomes "a".
        if (text.size() > suffix.size() && text.ends_with(suffix)) text.remove_suffix(suffix.size());
    }
    std::string name(text);
    // This goes byte by byte, so a letter that takes two bytes in UTF-8 becomes two underscores.
    for (char& c : name) {
        const bool isKept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                            c == '-' || c == '.';
        if (!isKept) c = '_';
    }
    return name;
}

/// S × m × S, with S the mirror of x.
Matrix4x4 MirrorMatrix(Matrix4x4 m) {
    // S negates the first row from the left and the first column from the right. Element (0, 0)
    // would be negated twice and is left out. A translation of (2, 3, 4) becomes (-2, 3, 4), and
    // mirroring twice gives the matrix back.
    for (int i = 0; i < 4; ++i) {
        if (i != 0) m(0, i) = -m(0, i), m(i, 0) = -m(i, 0);
    }
    return m;
}

bool IsNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (std::abs(a(row, column) - b(row, column)) > tolerance) return false;
        }
    }
    return true;
}

bool IsNearIdentity(const Matrix4x4& m) {
    return IsNear(m, Matrix4x4::Identity(), kIdentityTolerance);
}

// Holds the state of a single import. Its methods hand results to each other through the fields
// below, so they depend on the order in Import, and Import can run only once on an object because
// it moves the result out.
class Importer {
public:
    Importer(const ContentFolder& content, std::string path, float frameRate)
        : content(content), path(std::move(path)), frameRate(frameRate) {}

    GltfImport Import() {
        // Load fills the model that the other steps read. FindParents must follow directly before
        // ReadSkin, which climbs the parents, as WorldMatrix does.
        Load();
        RefuseUnmapped();
        FindParents();
        ReadSkin();
        for (int node = 0; node < std::ssize(model.nodes); ++node) {
            // Goes by node and not by mesh, since a mesh asset is named after its node: two nodes
            // that share a mesh give two assets.
            if (model.nodes[node].mesh >= 0) ReadMesh(node);
        }
        // Comes after ReadSkin, because channels are matched to bones through boneOfNode.
        // ReadMaterials in turn precedes ReadImages, as it notes the uses from which nameless
        // images get their names.
        for (const tinygltf::Animation& animation : model.animations) ReadClip(animation);
        ReadMaterials();
        ReadImages();
        // A member is not moved by a plain return, so without std::move all vertices and keys
        // would be copied.
        return std::move(result);
    }

private:
    [[noreturn]] void Fail(std::string_view where, std::string_view reason) const {
        throw PackError(path, where, reason);
    }

    void Load() {
        // Written as a negation so that NaN is refused too; "frameRate <= 0" would let it pass.
        if (!(frameRate > 0)) Fail({}, "a clip needs a positive frame rate");
        const Bytes bytes = content.ReadBytes(path);
        // The file's path is made canonical before its parent is taken, so for a linked file the
        // folder is the one where the real file lies.
        confinement.folder = fs::weakly_canonical(content.Locate(path)).parent_path();
        // "art/hero/hero.gltf" gives "art/hero/", and a path without a slash gives an empty text.
        confinement.shown = path.substr(0, path.rfind('/') + 1);
        tinygltf::TinyGLTF loader;
        // The callbacks get the confinement as a bare pointer. It is a field and so outlives the
        // local loader, and its folder must be set before the loader runs.
        loader.SetFsCallbacks({&FileExistsWithin, &KeepPath, &ReadFileWithin, &WriteNothing, &confinement});
        loader.SetImageLoader(&KeepImage, nullptr);
        // Without this, tinygltf leaves extras_json_string empty, and ReadMaterials would have no
        // extras to pass on.
        loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
        std::string error, warning;
        const std::string folder = confinement.folder.string();
        const bool isRead =
            path.ends_with(kGlbSuffix)
                ? loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(),
                                              static_cast<unsigned>(bytes.size()), folder)
                : loader.LoadASCIIFromString(&model, &error, &warning, reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<unsigned>(bytes.size()), folder);
        if (!isRead)
            Fail({}, Format("not a glTF 2.0 file that can be read: {0}", confinement.Show(std::string(Trim(error)))));
        // A warning ends the import just as an error does, so the author hears of anything that
        // the reader had doubts about.
        if (!warning.empty())
            Fail({}, Format("the glTF reader warns: {0}", confinement.Show(std::string(Trim(warning)))));
    }

    void RefuseUnmapped() const {
        // The loop ends at its first entry, since Fail throws. It goes by the extensions used, not
        // only those required, so an optional one is refused as well.
        for (const std::string& extension : model.extensionsUsed) {
            Fail(Format("extension \"{0}\"", extension),
                 "the packer reads plain glTF 2.0 only; export without compression or extensions");
        }
        if (!model.cameras.empty()) {
            Fail(Format("camera \"{0}\"", model.cameras[0].name),
                 "cameras come from the scene's templates, not from art; leave them out of the export");
        }
        if (!model.lights.empty()) {
            Fail(Format("light \"{0}\"", model.lights[0].name),
                 "lights come from the scene's templates, not from art; leave them out of the export");
        }
        // Later code relies on this: it reads skins[0] and knows no other, and boneOfNode has room
        // for one number per node.
        if (model.skins.size() > 1) {
            Fail(Format("skin \"{0}\"", model.skins[1].name),
                 "a file holds one skeleton; export each character to a file of its own");
        }
        // The read functions look at an accessor's buffer view only, so the replaced values of a
        // sparse one would be lost without notice.
        for (int i = 0; i < std::ssize(model.accessors); ++i) {
            if (model.accessors[i].sparse.isSparse) Fail(AccessorName(i), "sparse accessors are not read");
        }
    }

    /// Each node has at most one parent, and following parents ends: the nodes are a forest.
    void FindParents() {
        parents.assign(model.nodes.size(), -1);
        for (int node = 0; node < std::ssize(model.nodes); ++node) {
            for (const int child : model.nodes[node].children) {
                // A parent that is already set means that two nodes claim the child, or that one
                // node lists it twice.
                if (child < 0 || child >= std::ssize(model.nodes) || parents[child] >= 0)
                    Fail(NodeName(node), "its children are not a tree");
                parents[child] = node;
            }
        }
        for (int node = 0; node < std::ssize(model.nodes); ++node) {
            // In a tree of N nodes a climb takes at most N - 1 steps, so more than N steps prove a
            // circle. The climbs in ReadSkin and WorldMatrix have no such count and would not end
            // on one.
            int steps = 0;
            for (int above = parents[node]; above >= 0; above = parents[above]) {
                if (++steps > std::ssize(model.nodes)) Fail(NodeName(node), "is its own ancestor");
            }
        }
    }

    std::string NodeName(int node) const { return Format("node \"{0}\"", model.nodes[node].name); }
    std::string AccessorName(int accessor) const {
        const std::string& name = model.accessors[accessor].name;
        return name.empty() ? Format("accessor {0}", accessor) : Format("accessor {0} \"{1}\"", accessor, name);
    }

    /// In glTF's own space.
    Matrix4x4 LocalMatrix(int node) const {
        const tinygltf::Node& n = model.nodes[node];
        if (n.matrix.size() == 16) {
            Matrix4x4 m;
            // glTF stores matrices column by column: element 13 goes to row 13 % 4 = 1 and column
            // 13 / 4 = 3, which is the y of the translation.
            for (int i = 0; i < 16; ++i) m(i % 4, i / 4) = static_cast<float>(n.matrix[i]);
            return m;
        }
        return Matrix4x4::TRS(ReadVector3(n.translation, Vector3()), ReadRotation(n.rotation),
                              ReadVector3(n.scale, Vector3::One()));
    }

    Matrix4x4 WorldMatrix(int node) const {
        Matrix4x4 world;
        // Climbs from the node to its root, and puts each parent's matrix on the left, so that a
        // point is moved by the node first and by the root last. The node's own matrix is
        // included.
        for (; node >= 0; node = parents[node]) world = LocalMatrix(node) * world;
        return world;
    }

    static Vector3 ReadVector3(const std::vector<double>& values, Vector3 fallback) {
        // tinygltf leaves the list empty when the file gives no value, so this also supplies the
        // default: zero for a translation, one for a scale.
        if (values.size() != 3) return fallback;
        return {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2])};
    }
    static Quaternion ReadRotation(const std::vector<double>& values) {
        if (values.size() != 4) return {};
        return {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]),
                static_cast<float>(values[3])};
    }

    // Accessors.

    /// Every element of an accessor as up to four floats, normalised integers scaled as glTF says.
    std::vector<Vector4> ReadFloats(int index, std::string_view use, std::initializer_list<int> types) const {
        if (index < 0 || index >= std::ssize(model.accessors)) Fail(Format("{0}", use), "names no accessor");
        const tinygltf::Accessor& accessor = model.accessors[index];
        // The caller names the shapes it can use, so a two-part texture coordinate given as a
        // position fails here and is not padded.
        if (std::ranges::count(types, accessor.type) == 0)
            Fail(AccessorName(index), Format("has the wrong shape for {0}", use));
        const int components = tinygltf::GetNumComponentsInType(accessor.type);
        const int size = tinygltf::GetComponentSizeInBytes(accessor.componentType);
        constexpr int kComponentTypes[] = {TINYGLTF_COMPONENT_TYPE_BYTE,         TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                           TINYGLTF_COMPONENT_TYPE_SHORT,        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_COMPONENT_TYPE_FLOAT};
        if (components < 1 || components > 4 || std::ranges::count(kComponentTypes, accessor.componentType) == 0)
            Fail(AccessorName(index), "has an unknown type");
        // The range is checked against the buffer before the accessor's count sizes the vector
        // below.
        const ByteSpan bytes = AccessorBytes(index, components * size);
        const int stride = Stride(index, components * size);
        std::vector<Vector4> values(accessor.count);
        for (std::size_t e = 0; e < accessor.count; ++e) {
            for (int c = 0; c < components; ++c) {
                // The stride is the distance between elements and may exceed their size when
                // attributes are interleaved. With floats at a stride of 32, the second component
                // of the third element lies at 2 * 32 + 1 * 4 = 68.
                const uint8_t* at = bytes.data() + e * stride + c * size;
                values[e][c] = ReadComponent(at, accessor.componentType, accessor.normalized);
            }
        }
        return values;
    }

    std::vector<int> ReadIntegers(int index, std::string_view use, int type) const {
        if (index < 0 || index >= std::ssize(model.accessors)) Fail(Format("{0}", use), "names no accessor");
        const tinygltf::Accessor& accessor = model.accessors[index];
        const int components = tinygltf::GetNumComponentsInType(accessor.type);
        const int size = tinygltf::GetComponentSizeInBytes(accessor.componentType);
        // Signed and float components are refused, and so are normalised ones, whose numbers stand
        // for fractions and not for indices.
        const bool isInteger = accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                               accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
                               accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        if (accessor.type != type || !isInteger || accessor.normalized)
            Fail(AccessorName(index), Format("{0} must be unsigned integers", use));
        const ByteSpan bytes = AccessorBytes(index, components * size);
        const int stride = Stride(index, components * size);
        std::vector<int> values;
        // The result is flat: component c of element e lies at e * components + c. Callers with
        // four components step through it by four.
        values.reserve(accessor.count * components);
        for (std::size_t e = 0; e < accessor.count; ++e) {
            for (int c = 0; c < components; ++c) {
                const uint8_t* at = bytes.data() + e * stride + c * size;
                // Starting from zero matters: one, two or four bytes are copied into the low end,
                // and the others must be clear. This needs the little-endian order that the byte
                // writer also demands.
                uint32_t value = 0;
                std::memcpy(&value, at, size);
                // A larger value would turn negative as an int and slip past the callers' tests,
                // which look only for indices that are too high.
                if (value > static_cast<uint32_t>(std::numeric_limits<int>::max()))
                    Fail(AccessorName(index), "holds an index too large");
                values.push_back(static_cast<int>(value));
            }
        }
        return values;
    }

    int Stride(int index, int elementSize) const {
        const tinygltf::Accessor& accessor = model.accessors[index];
        // Expects a bufferView that is in range, which AccessorBytes has tested before it calls
        // this. ByteStride gives the element's own size when the view names no stride, and -1 for
        // one that is not allowed, which fails the test below as well.
        const int stride = accessor.ByteStride(model.bufferViews[accessor.bufferView]);
        if (stride < elementSize) Fail(AccessorName(index), "its buffer view's stride is shorter than an element");
        return stride;
    }

    /// The bytes from the accessor's first element to the end of its last, checked against its view and buffer.
    ByteSpan AccessorBytes(int index, int elementSize) const {
        const tinygltf::Accessor& accessor = model.accessors[index];
        if (accessor.bufferView < 0 || accessor.bufferView >= std::ssize(model.bufferViews))
            Fail(AccessorName(index), "has no buffer view; an accessor of zeros is not read");
        const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
        if (view.buffer < 0 || view.buffer >= std::ssize(model.buffers)) Fail(AccessorName(index), "has no buffer");
        const std::vector<unsigned char>& buffer = model.buffers[view.buffer].data;
        const int stride = Stride(index, elementSize);
        // The last element needs no padding behind it: three elements of 12 bytes at a stride of
        // 32 span 2 * 32 + 12 = 76 bytes, not 96. An empty accessor is set apart because count - 1
        // would wrap around.
        const uint64_t span = accessor.count == 0 ? 0 : uint64_t(accessor.count - 1) * stride + elementSize;
        const uint64_t start = uint64_t(view.byteOffset) + accessor.byteOffset;
        // The first test keeps the accessor inside its view, the second keeps the view inside its
        // buffer. Both are needed, since the file states these sizes independently of each other.
        if (accessor.byteOffset + span > view.byteLength || uint64_t(view.byteOffset) + view.byteLength > buffer.size())
            Fail(AccessorName(index), "reaches past the end of its buffer");
        return ByteSpan(buffer.data() + start, span);
    }

    static float ReadComponent(const uint8_t* at, int type, bool isNormalized) {
        // The argument serves only to choose T. The value is copied out with memcpy because its
        // address need not be aligned for T.
        const auto read = [&]<class T>(T) {
            T value;
            std::memcpy(&value, at, sizeof value);
            if constexpr (std::is_floating_point_v<T>) {
                return value;
            } else {
                const float number = static_cast<float>(value);
                if (!isNormalized) return number;
                // The largest value maps to 1: an unsigned byte of 51 gives 51 / 255 = 0.2. Signed
                // types reach one further below zero, so -128 / 127 would be just under -1 and is
                // raised to it.
                return std::max(number / static_cast<float>(std::numeric_limits<T>::max()), -1.0f);
            }
        };
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_BYTE: return read(int8_t{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return read(uint8_t{});
            case TINYGLTF_COMPONENT_TYPE_SHORT: return read(int16_t{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return read(uint16_t{});
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return read(uint32_t{});
            // Only floats arrive here, as ReadFloats has refused component types outside its list.
            default: return read(float{});
        }
    }

    // The skin.

    void ReadSkin() {
        if (model.skins.empty()) return;
        const tinygltf::Skin& skin = model.skins[0];
        if (skin.joints.empty()) Fail(Format("skin \"{0}\"", skin.name), "has no joints");
        if (std::ssize(skin.joints) > kMaxBones)
            Fail(Format("skin \"{0}\"", skin.name), Format("a skin has at most {0} bones", kMaxBones));
        std::set<std::string> names;
        for (int i = 0; i < std::ssize(skin.joints); ++i) {
            const int node = skin.joints[i];
            if (node < 0 || node >= std::ssize(model.nodes)) Fail(Format("skin \"{0}\"", skin.name), "names no node");
            // insert reports a name that is already in the set, which also catches a node listed
            // twice among the joints.
            if (model.nodes[node].name.empty() || !names.insert(model.nodes[node].name).second)
                Fail(NodeName(node), "bones are found by name, so each needs a name of its own");
            boneOfNode[node] = i;
        }
        // Bones come in the skin's order, so a parent must come before its children for the bake's one pass.
        for (int i = 0; i < std::ssize(skin.joints); ++i) {
            const int node = skin.joints[i];
            // The climb stops at the nearest ancestor that is a bone, or at -1 when there is none,
            // which makes this a root bone.
            int above = parents[node];
            while (above >= 0 && !boneOfNode.contains(above)) above = parents[above];
            GltfImport::Bone bone{.name = model.nodes[node].name};
            Matrix4x4 local = LocalMatrix(node);
            if (above >= 0) {
                bone.parent = boneOfNode.at(above);
                if (bone.parent > i) Fail(NodeName(node), "a bone must come after its parent in the skin's joints");
                // Only the joint's local matrix is kept, so the transform of a node in between
                // would be lost.
                if (parents[node] != above)
                    Fail(NodeName(node), "a node that is no bone lies between it and its parent bone");
            } else {
                // What lies above the skeleton (Blender's armature object) becomes part of the first bone.
                const Matrix4x4 above = parents[node] >= 0 ? WorldMatrix(parents[node]) : Matrix4x4();
                // ReadClip replaces the root's local transform with sampled ones, and those need
                // the same factor in front. A prefix close to identity is not stored, and the clip
                // then uses the sample alone.
                if (!IsNearIdentity(above)) rootPrefix[i] = above;
                local = above * local;
            }
            // The parts are multiplied in glTF's space and mirrored once at the end, in the same
            // order as ReadClip does, so that rest pose and clips agree.
            SetPose(bone, MirrorMatrix(local), NodeName(node));
            result.bones.push_back(std::move(bone));
        }
        // A joint's model matrix is the whole chain above it, the armature included, which is what glTF's inverse
        // bind matrices undo; the skinned mesh node's own transform plays no part.
        bindposeAccessor = skin.inverseBindMatrices;
    }

    // Splits a matrix into position, rotation and scale, then builds it again to see whether they
    // describe it. A sheared matrix comes back different, and a difference above the tolerance in
    // one element is enough to fail. ReadClip calls this for each sampled frame, so shear that
    // appears only in motion is found too.
    void SetPose(GltfImport::Bone& bone, const Matrix4x4& local, std::string_view where) const {
        bone.position = local.GetPosition();
        bone.rotation = local.GetRotation();
        bone.scale = local.GetLossyScale();
        if (!IsNear(Matrix4x4::TRS(bone.position, bone.rotation, bone.scale), local, kShearTolerance))
            Fail(where, "its transform shears; apply the scale in Blender (Ctrl+A) before export");
    }

    // Meshes.

    void ReadMesh(int nodeIndex) {
        const tinygltf::Node& node = model.nodes[nodeIndex];
        const std::string where = NodeName(nodeIndex);
        if (node.mesh >= std::ssize(model.meshes)) Fail(where, "names no mesh");
        const tinygltf::Mesh& mesh = model.meshes[node.mesh];
        if (node.name.empty()) Fail(where, "a node that holds a mesh needs a name, which names the mesh asset");
        // Names are compared with those of meshes already read, so this must run before the node's
        // own parts are added: they share its name.
        if (std::ranges::count(result.meshes, node.name, &GltfImport::Mesh::node) > 0)
            Fail(where, "another node that holds a mesh has this name");
        if (mesh.primitives.empty()) Fail(Format("{0}, mesh \"{1}\"", where, mesh.name), "has no primitives");
        if (!mesh.weights.empty()) MorphTargetsFail(where, mesh);
        const bool isSkinned = node.skin >= 0;
        // Skins beyond the first were refused earlier, so a skinned node can only mean skin 0.
        if (isSkinned && (model.skins.empty() || node.skin != 0)) Fail(where, "names no skin");

        const int count = static_cast<int>(mesh.primitives.size());
        for (int part = 0; part < count; ++part) {
            const tinygltf::Primitive& primitive = mesh.primitives[part];
            // Blender gives a primitive to each material of the object.
            const std::string place = count == 1 ? Format("{0}, mesh \"{1}\"", where, mesh.name)
                                                 : Format("{0}, mesh \"{1}\", primitive {2}", where, mesh.name, part);
            if (!primitive.targets.empty()) MorphTargetsFail(where, mesh);
            if (primitive.mode != TINYGLTF_MODE_TRIANGLES)
                Fail(place, "only triangles are read; lines, points, strips and fans are not");
            // Each primitive becomes a mesh of its own. The parts share the node's name and are
            // told apart by part and partCount.
            GltfImport::Mesh out{.node = node.name, .part = part, .partCount = count, .isSkinned = isSkinned};
            if (primitive.material >= std::ssize(model.materials)) Fail(place, "names no material");
            // A primitive without a material has the index -1 and leaves the name empty.
            if (primitive.material >= 0) out.material = model.materials[primitive.material].name;
            // Attributes come first, because ReadIndices checks its indices against the number of
            // positions.
            ReadAttributes(primitive, place, isSkinned, out.source);
            ReadIndices(primitive, place, out.source);
            if (isSkinned) out.source.bindposes = ReadBindposes();
            result.meshes.push_back(std::move(out));
        }
    }

    [[noreturn]] void MorphTargetsFail(const std::string& where, const tinygltf::Mesh& mesh) const {
        Fail(Format("{0}, mesh \"{1}\"", where, mesh.name), "morph targets (shape keys) are not read; remove them");
    }

    void ReadAttributes(const tinygltf::Primitive& primitive, const std::string& place, bool isSkinned,
                        MeshSource& mesh) const {
        std::size_t count = 0;
        // Converts one attribute and stores it under the runtime's name. Exact names are tested
        // before the prefixes, so the branches that end in Fail see only the sets that were not
        // taken.
        const auto take = [&](const std::string& name, int accessor) {
            const std::string use = Format("{0}'s {1}", place, name);
            std::vector<Vector4> values;
            if (name == "POSITION") {
                values = ReadFloats(accessor, use, {TINYGLTF_TYPE_VEC3});
                // A position gets w = 1 and a normal w = 0, so that a translation would move the
                // one and not the other. Both have x mirrored like the bones.
                for (Vector4& v : values) v = {-v.x, v.y, v.z, 1};
                mesh.attributes[Attribute::Position] = std::move(values);
            } else if (name == "NORMAL") {
                values = ReadFloats(accessor, use, {TINYGLTF_TYPE_VEC3});
                for (Vector4& v : values) v = {-v.x, v.y, v.z, 0};
                mesh.attributes[Attribute::Normal] = std::move(values);
            } else if (name == "TANGENT") {
                // The bitangent's sign turns with the handedness.
                values = ReadFloats(accessor, use, {TINYGLTF_TYPE_VEC4});
                for (Vector4& v : values) v = {-v.x, v.y, v.z, -v.w};
                mesh.attributes[Attribute::Tangent] = std::move(values);
            } else if (name == "TEXCOORD_0") {
                values = ReadFloats(accessor, use, {TINYGLTF_TYPE_VEC2});
                // glTF counts v from the top of the picture and the runtime from the bottom, so
                // 0.25 becomes 0.75.
                for (Vector4& v : values) v = {v.x, 1 - v.y, 0, 0};
                mesh.attributes[Attribute::TexCoord0] = std::move(values);
            } else if (name == "TEXCOORD_1" && !isSkinned) {
                // A scene's lightmap coordinates.
                values = ReadFloats(accessor, use, {TINYGLTF_TYPE_VEC2});
                for (Vector4& v : values) v = {v.x, 1 - v.y, 0, 0};
                mesh.attributes[Attribute::TexCoord1] = std::move(values);
            } else if (name == "COLOR_0") {
                // glTF's colours are linear; the runtime draws colours as they are stored.
                values = ReadFloats(accessor, use, {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4});
                // A colour of three components leaves w without a value from the file, so it is
                // set to 1 here. The alpha of a four-component colour is not converted, as only
                // the colour parts are linear.
                const bool isOpaque = model.accessors[accessor].type == TINYGLTF_TYPE_VEC3;
                for (Vector4& v : values)
                    v = {LinearToGamma(v.x), LinearToGamma(v.y), LinearToGamma(v.z), isOpaque ? 1 : v.w};
                mesh.attributes[Attribute::Color] = std::move(values);
            } else if (name == std::string("JOINTS_").append(kFirstBoneSet) && isSkinned) {
                const std::vector<int> joints = ReadIntegers(accessor, use, TINYGLTF_TYPE_VEC4);
                for (std::size_t v = 0; v < joints.size(); v += 4) {
                    Vector4 indices;
                    for (int i = 0; i < 4; ++i) {
                        // Joint numbers index the skin's list, which result.bones follows in
                        // order. ReadSkin must therefore have run.
                        if (joints[v + i] >= std::ssize(result.bones))
                            Fail(AccessorName(accessor), "names a joint that the skin lacks");
                        // The vertex format takes floats, and these hold the small bone numbers
                        // exactly.
                        indices[i] = static_cast<float>(joints[v + i]);
                    }
                    values.push_back(indices);
                }
                mesh.attributes[Attribute::BlendIndices] = std::move(values);
            } else if (name == std::string("WEIGHTS_").append(kFirstBoneSet) && isSkinned) {
                mesh.attributes[Attribute::BlendWeight] = ReadFloats(accessor, use, {TINYGLTF_TYPE_VEC4});
            } else if (name.starts_with("TEXCOORD_")) {
                // Reached by "TEXCOORD_2" and above on a static mesh, and from "TEXCOORD_1" on for
                // a skinned one, whose second set the branch above does not accept.
                Fail(AccessorName(accessor),
                     Format("{0} is a UV set that the runtime has no use for (a static mesh takes a second one for "
                            "its lightmap, a skinned mesh none); delete the extra UV map in Blender (Object Data > "
                            "UV Maps)",
                            use));
            } else if (name.starts_with("JOINTS_") || name.starts_with("WEIGHTS_")) {
                // On a skinned mesh this is a second set such as "JOINTS_1", a fifth to eighth
                // bone; without a skin even the first set ends here.
                Fail(AccessorName(accessor),
                     isSkinned ? Format("{0}: a vertex takes at most four bones here; limit them in Blender (Weights "
                                        "> Limit Total, 4) and export again",
                                        use)
                               : Format("{0}: the node has bone weights but no skin", use));
            } else {
                Fail(AccessorName(accessor), Format("{0} is an attribute that the runtime's meshes do not have", use));
            }
        };
        for (const auto& [name, accessor] : primitive.attributes) take(name, accessor);
        if (!mesh.attributes.contains(Attribute::Position)) Fail(place, "has no positions");
        count = mesh.GetPositions().size();
        if (count == 0) Fail(place, "a mesh needs vertices");
        // The attributes come from separate accessors, so nothing in the file itself makes their
        // counts agree. Vertex i must exist in all of them.
        for (const auto& [attribute, values] : mesh.attributes) {
            if (values.size() != count) Fail(place, "its attributes have different counts");
        }
        // Both lists must be present with a skin and both absent without one; a mesh with joints
        // but no weights fails too.
        if (isSkinned != mesh.attributes.contains(Attribute::BlendIndices) ||
            isSkinned != mesh.attributes.contains(Attribute::BlendWeight)) {
            Fail(place, isSkinned ? "the node has a skin, but the mesh has no JOINTS_0 and WEIGHTS_0"
                                  : "bone weights need a skin");
        }
    }

    void ReadIndices(const tinygltf::Primitive& primitive, const std::string& place, MeshSource& mesh) const {
        const int count = static_cast<int>(mesh.GetPositions().size());
        std::vector<int> indices;
        if (primitive.indices >= 0) {
            indices = ReadIntegers(primitive.indices, Format("{0}'s indices", place), TINYGLTF_TYPE_SCALAR);
        } else {
            // Without indices, glTF takes the vertices in order, three to a triangle. Writing 0,
            // 1, 2 and so on lets the rest treat both cases alike.
            indices.resize(count);
            for (int i = 0; i < count; ++i) indices[i] = i;
        }
        if (indices.size() % 3 != 0) Fail(place, "a triangle takes three indices");
        for (std::size_t i = 0; i < indices.size(); i += 3) {
            // Mirroring x turns each triangle's winding, so its last two corners change places:
            // (0, 1, 2) becomes (0, 2, 1). Otherwise front faces would become back faces.
            for (const std::size_t corner : {i, i + 2, i + 1}) {
                // Indices made up above are below the count, so this fails only where there is an
                // accessor to name.
                if (indices[corner] >= count) Fail(AccessorName(primitive.indices), "names a vertex that is not there");
                mesh.indices.push_back(indices[corner]);
            }
        }
    }

    /// glTF keeps a bind pose per joint (identity where the accessor is absent), in its own space.
    std::vector<Matrix4x4> ReadBindposes() const {
        std::vector<Matrix4x4> bindposes(result.bones.size());
        if (bindposeAccessor >= 0) {
            const std::vector<float> floats = ReadMatrixFloats(bindposeAccessor);
            // The floats lie flat, 16 to a matrix, so a skin with 20 joints needs 320.
            if (floats.size() != bindposes.size() * 16)
                Fail(AccessorName(bindposeAccessor), "needs one bind pose for each joint");
            for (std::size_t b = 0; b < bindposes.size(); ++b) {
                Matrix4x4 m;
                for (int i = 0; i < 16; ++i) m(i % 4, i / 4) = floats[b * 16 + i];
                // Mirrored like the bones, so that the two still fit: in (S × bone × S) × (S ×
                // bind pose × S) the inner pair cancels, which leaves the mirror of glTF's own
                // product.
                bindposes[b] = MirrorMatrix(m);
            }
        }
        return bindposes;
    }

    std::vector<float> ReadMatrixFloats(int index) const {
        const tinygltf::Accessor& accessor = model.accessors[index];
        if (accessor.type != TINYGLTF_TYPE_MAT4 || accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
            Fail(AccessorName(index), "bind poses must be 4×4 float matrices");
        constexpr int kMatrixBytes = 64;
        // One matrix is 16 floats of four bytes. The copy below goes matrix by matrix because the
        // stride may be longer than that.
        const ByteSpan bytes = AccessorBytes(index, kMatrixBytes);
        const int stride = Stride(index, kMatrixBytes);
        std::vector<float> floats(accessor.count * 16);
        for (std::size_t e = 0; e < accessor.count; ++e)
            std::memcpy(&floats[e * 16], bytes.data() + e * stride, kMatrixBytes);
        return floats;
    }

    // Clips.

    struct Channel {
        // In seconds and in rising order. ReadClip refuses an empty list, so Sample may read the
        // first and last time without a test.
        std::vector<float> times;
        /// Per key: the value, or for a cubic spline the in-tangent, value and out-tangent.
        std::vector<Vector4> values;
        std::string interpolation;
    };

    // Bakes an animation into keys at the frame rate. The channels are first read and checked and
    // grouped by bone; then each animated bone is sampled frame by frame, so that interpolation,
    // root prefix and mirroring are all settled here and the result holds plain poses.
    void ReadClip(const tinygltf::Animation& animation) {
        const std::string where = Format("animation \"{0}\"", animation.name);
        if (animation.name.empty()) Fail(where, "clips are found by name, so each animation needs one");
        if (std::ranges::count(result.clips, animation.name, &GltfImport::Clip::name) > 0)
            Fail(where, "another animation has this name");
        if (result.bones.empty()) Fail(where, "only a skeleton's bones are animated here, and the file has no skin");
        // The outer index is the bone, the inner one the part: 0 for translation, 1 for rotation,
        // 2 for scale. An empty entry means that the part is not animated.
        std::vector<std::array<std::optional<Channel>, 3>> channels(result.bones.size());
        float length = 0;
        for (const tinygltf::AnimationChannel& channel : animation.channels) {
            const auto bone = boneOfNode.find(channel.target_node);
            if (bone == boneOfNode.end()) {
                Fail(where, Format("moves {0}, which is no bone of the skin; only bones are animated here",
                                   channel.target_node >= 0 && channel.target_node < std::ssize(model.nodes)
                                       ? NodeName(channel.target_node)
                                       : "a node that is not there"));
            }
            const int part = channel.target_path == "translation" ? 0
                             : channel.target_path == "rotation"  ? 1
                             : channel.target_path == "scale"     ? 2
                                                                  : -1;
            if (part < 0)
                Fail(where,
                     Format("animates {0}, which has no place here; morph weights are not read", channel.target_path));
            if (channel.sampler < 0 || channel.sampler >= std::ssize(animation.samplers))
                Fail(where, "a channel names no sampler");
            const tinygltf::AnimationSampler& sampler = animation.samplers[channel.sampler];
            Channel read{.interpolation = sampler.interpolation};
            for (const Vector4& time : ReadFloats(sampler.input, "key times", {TINYGLTF_TYPE_SCALAR}))
                read.times.push_back(time.x);
            // A rotation is a quaternion with four components; the other two parts have three.
            read.values =
                ReadFloats(sampler.output, "key values", {part == 1 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3});
            // A cubic spline stores in-tangent, value and out-tangent for a key, so 10 key times
            // need 30 values.
            const std::size_t perKey = read.interpolation == "CUBICSPLINE" ? 3 : 1;
            if (read.times.empty() || read.values.size() != read.times.size() * perKey)
                Fail(AccessorName(sampler.output), "needs a value for each key time");
            // Equal neighbouring times pass, which allows a sudden change; Sample then takes the
            // later key. The negated test also refuses a first time that is NaN.
            if (!std::ranges::is_sorted(read.times) || !(read.times.front() >= 0))
                Fail(AccessorName(sampler.input), "key times must rise from zero or later");
            if (read.interpolation != "LINEAR" && read.interpolation != "STEP" && read.interpolation != "CUBICSPLINE")
                Fail(where, Format("the interpolation \"{0}\" is unknown", read.interpolation));
            if (channels[bone->second][part])
                Fail(where, Format("{0} is animated twice", NodeName(channel.target_node)));
            // SampleLocal starts from the node's separate parts, which are missing when the node
            // gives a matrix.
            if (model.nodes[channel.target_node].matrix.size() == 16)
                Fail(NodeName(channel.target_node), "an animated node must give its transform as parts, not a matrix");
            if (!(read.times.back() <= kMaxClipLength))
                Fail(AccessorName(sampler.input), Format("a clip lasts at most {0} seconds", kMaxClipLength));
            // The clip lasts until the latest key of all channels; a channel that ends sooner
            // holds its last value.
            length = std::max(length, read.times.back());
            channels[bone->second][part] = std::move(read);
        }
        GltfImport::Clip clip{.name = animation.name, .length = length};
        clip.bones.resize(result.bones.size());
        // Two seconds at 30 frames a second give 60 frames and 61 keys, as the loop includes both
        // ends. A clip of length 0 still gets one frame, and so two keys at time 0.
        const int frames = std::max(1, RoundToInt(length * frameRate));
        for (int b = 0; b < std::ssize(result.bones); ++b) {
            // A bone without channels keeps empty key lists, but keeps its place, so clip.bones
            // has the same indices as result.bones.
            if (!channels[b][0] && !channels[b][1] && !channels[b][2]) continue;
            const int node = model.skins[0].joints[b];
            for (int f = 0; f <= frames; ++f) {
                // Rounding up can put the last frame behind the end: 1.02 seconds at 30 give 31
                // frames, and 31 / 30 is cut back to 1.02.
                const float time = std::min(static_cast<float>(f) / frameRate, length);
                const Matrix4x4 local = SampleLocal(node, channels[b], time);
                GltfImport::Bone pose;
                // The prefix is applied in glTF's space, before mirroring, just as ReadSkin
                // applied it to the rest pose. Without it an animated root would lose the
                // armature's transform.
                SetPose(pose, MirrorMatrix(rootPrefix.contains(b) ? rootPrefix.at(b) * local : local), where);
                GltfImport::Clip::Keys& keys = clip.bones[b];
                // All three lists hold five floats per key, the time first; position and scale
                // need only three values and fill the last with 0.
                keys.position.push_back({time, pose.position.x, pose.position.y, pose.position.z, 0});
                // The runtime blends the components of neighbouring keys, so each stays on its predecessor's side.
                if (!keys.rotation.empty()) {
                    const auto& last = keys.rotation.back();
                    // A quaternion and its negative are the same rotation. A negative dot product
                    // means that they lie on opposite sides, where blending the components would
                    // take the long way round. Index 0 of the last key is its time, so the
                    // rotation starts at 1.
                    if (Dot(pose.rotation.ToVector4(), Vector4(last[1], last[2], last[3], last[4])) < 0)
                        pose.rotation = {-pose.rotation.x, -pose.rotation.y, -pose.rotation.z, -pose.rotation.w};
                }
                keys.rotation.push_back({time, pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w});
                keys.scale.push_back({time, pose.scale.x, pose.scale.y, pose.scale.z, 0});
            }
        }
        result.clips.push_back(std::move(clip));
    }

    /// The joint's local transform at a time, in glTF's space; parts without a channel keep the node's own value.
    Matrix4x4 SampleLocal(int node, const std::array<std::optional<Channel>, 3>& channels, float time) const {
        const tinygltf::Node& n = model.nodes[node];
        Vector3 position = ReadVector3(n.translation, Vector3());
        Quaternion rotation = ReadRotation(n.rotation);
        Vector3 scale = ReadVector3(n.scale, Vector3::One());
        // Position and scale are blended as plain vectors, which the false stands for.
        if (channels[0]) position = Sample(*channels[0], time, false).XYZ();
        // A cubic spline blends the four components separately, and the result is in general not
        // of length one, which TRS expects of a rotation.
        if (channels[1]) rotation = Quaternion(Sample(*channels[1], time, true)).Normalized();
        if (channels[2]) scale = Sample(*channels[2], time, false).XYZ();
        return Matrix4x4::TRS(position, rotation, scale);
    }

    static Vector4 Sample(const Channel& channel, float time, bool isRotation) {
        const std::vector<float>& times = channel.times;
        const bool isCubic = channel.interpolation == "CUBICSPLINE";
        // For a cubic spline this skips the in-tangent: the value of key 2 is at 2 * 3 + 1 = 7.
        const auto value = [&](std::size_t key) { return channel.values[isCubic ? key * 3 + 1 : key]; };
        // Times outside the keys hold the nearest value. A channel with a single key is answered
        // by these two lines, so below there is a key on either side of the time.
        if (time <= times.front()) return value(0);
        if (time >= times.back()) return value(times.size() - 1);
        // upper_bound finds the first key later than the time, so times[key] <= time <
        // times[next]. At exactly a key's time, that key is the earlier one and t is 0.
        const std::size_t next = std::ranges::upper_bound(times, time) - times.begin();
        const std::size_t key = next - 1;
        const float span = times[next] - times[key];
        const float t = span > 0 ? (time - times[key]) / span : 0;
        // A step holds the earlier key's value until the next key's time is reached.
        if (channel.interpolation == "STEP") return value(key);
        if (isCubic) {
            const float t2 = t * t, t3 = t2 * t;
            // glTF gives tangents per second, while t runs from 0 to 1 between the keys, so they
            // are scaled by the span. At t = 0.5 the four weights are 0.5 and 0.125 for the
            // earlier key's value and tangent, and 0.5 and -0.125 for the later one's.
            const Vector4 out = channel.values[key * 3 + 2] * span, in = channel.values[next * 3] * span;
            return value(key) * (2 * t3 - 3 * t2 + 1) + out * (t3 - 2 * t2 + t) + value(next) * (-2 * t3 + 3 * t2) +
                   in * (t3 - t2);
        }
        // Slerp keeps the turn at an even speed, which a blend of the components would not.
        if (isRotation) return Quaternion::Slerp(Quaternion(value(key)), Quaternion(value(next)), t).ToVector4();
        return value(key) + (value(next) - value(key)) * t;
    }

    // Materials.

    void ReadMaterials() {
        for (const tinygltf::Material& material : model.materials) {
            const std::string where = Format("material \"{0}\"", material.name);
            if (material.name.empty()) Fail(where, "materials are found by name, so each needs one");
            for (const auto& [name, value] : material.extensions) {
                // Catches an extension that a material carries although the file's own list, which
                // RefuseUnmapped reads, leaves it out.
                Fail(where, Format("the extension \"{0}\" is not read", name));
            }
            GltfImport::Material out{.name = material.name,
                                     .extras = material.extras_json_string,
                                     .alphaMode = material.alphaMode.empty() ? "OPAQUE" : material.alphaMode,
                                     .alphaCutoff = static_cast<float>(material.alphaCutoff)};
            const tinygltf::PbrMetallicRoughness& pbr = material.pbrMetallicRoughness;
            const std::vector<double>& color = pbr.baseColorFactor;
            // Reads at most four components; with a shorter list the others keep the value that
            // the material starts with.
            for (std::size_t i = 0; i < 4 && i < color.size(); ++i) out.baseColor[i] = static_cast<float>(color[i]);
            if (out.alphaMode != "OPAQUE" && out.alphaMode != "MASK" && out.alphaMode != "BLEND")
                Fail(where, Format("the alpha mode \"{0}\" is unknown", out.alphaMode));
            out.baseColorImage = ImageOf(pbr.baseColorTexture.index, where, "base colour");
            if (out.baseColorImage >= 0) {
                // Checked only when there is a picture, since the index of the UV map means
                // nothing without one.
                if (pbr.baseColorTexture.texCoord != 0)
                    Fail(where,
                         "its base colour texture reads a second UV map; give it the first (the UV map's "
                         "index 0 in Blender)");
                // The base colour is noted before the other slots, so within a material it has the
                // first claim on an image's name.
                NameImage(out.baseColorImage, material.name, "baseColor");
            }
            const std::pair<int, std::string_view> others[] = {
                {pbr.metallicRoughnessTexture.index, "metallicRoughness"},
                {material.normalTexture.index, "normal"},
                {material.occlusionTexture.index, "occlusion"},
                {material.emissiveTexture.index, "emissive"}};
            for (const auto& [texture, slot] : others) {
                const int image = ImageOf(texture, where, slot);
                if (image < 0) continue;
                // Only the slot's name is kept in the material, not its image. The image is still
                // given a name, because ReadImages brings in every image of the file, used or not.
                out.unusedSlots.emplace_back(slot);
                NameImage(image, material.name, slot);
            }
            result.materials.push_back(std::move(out));
        }
    }

    /// The image of a texture that a material names, or -1 for none.
    int ImageOf(int texture, std::string_view where, std::string_view slot) const {
        // A negative index is glTF's way to say that the slot is empty, so it is no error; an
        // index past the end is one.
        if (texture < 0) return -1;
        if (texture >= std::ssize(model.textures)) Fail(where, Format("its {0} texture names no texture", slot));
        const int image = model.textures[texture].source;
        if (image < 0 || image >= std::ssize(model.images)) Fail(where, Format("its {0} texture names no image", slot));
        return image;
    }

    /// An image without a name of its own is named after the first material and slot that use it.
    void NameImage(int image, std::string_view material, std::string_view slot) {
        // try_emplace leaves an entry that is already there, which is what keeps the first use.
        imageUses.try_emplace(image, Format("{0}_{1}", material, slot));
    }

    // Images.

    void ReadImages() {
        std::set<std::string> names;
        for (int i = 0; i < std::ssize(model.images); ++i) {
            const tinygltf::Image& image = model.images[i];
            GltfImport::Image out;
            // An image with a "data:" URI or in a buffer view is embedded and has no file to name.
            const bool isFile = !image.uri.empty() && !image.uri.starts_with("data:");
            const std::string uri = DecodeUri(image.uri);
            // The path is given as the content folder names it: in "art/hero/", the URI
            // "./tex/a%20b.png" becomes "art/hero/tex/a b.png".
            if (isFile) out.file = fs::path(confinement.shown + uri).lexically_normal().generic_string();
            // The image's own name comes first, then its file's name without the suffix, then its
            // first use, such as "Skin_baseColor", and at last its number.
            std::string name = image.name;
            if (name.empty() && isFile) name = fs::path(uri).stem().string();
            if (name.empty() && imageUses.contains(i)) name = imageUses.at(i);
            if (name.empty()) name = Format("image{0}", i);
            name = AssetNameOf(name);
            // Two of one name, which Blender allows across folders, are told apart by a number.
            out.name = name;
            // A second "wood" becomes "wood_2" and a third "wood_3"; a number that is already
            // taken is passed over. The names are compared after AssetNameOf, so two that differ
            // only in replaced letters are told apart too.
            for (int copy = 2; !names.insert(out.name).second; ++copy) out.name = Format("{0}_{1}", name, copy);
            if (image.image.empty())
                Fail(Format("image \"{0}\"", out.name), "has no picture; embed it or keep its file beside the file");
            out.bytes.assign(image.image.begin(), image.image.end());
            result.images.push_back(std::move(out));
        }
    }

    // Only a reference, so the content folder must outlive the importer; ImportGltf uses the
    // importer up within one call.
    const ContentFolder& content;
    const std::string path;
    const float frameRate;
    Confinement confinement;
    tinygltf::Model model;
    // By node, the index of its parent, or -1 for a root.
    std::vector<int> parents;
    // From a node's index to its place in the skin's joints, which is also its place in
    // result.bones and in a clip's bones.
    std::map<int, int> boneOfNode;
    /// Of root bones under nodes with a transform, in glTF's space.
    std::map<int, Matrix4x4> rootPrefix;
    // Set by ReadSkin and read by ReadBindposes; -1 means that the bind poses stay identity.
    int bindposeAccessor = -1;
    /// By image, the first material and slot that use it.
    std::map<int, std::string> imageUses;
    GltfImport result;
};

}  // namespace

// A new importer for each call, so nothing carries over from one file to the next.
GltfImport ImportGltf(const ContentFolder& content, const std::string& path, float frameRate) {
    return Importer(content, path, frameRate).Import();
}

bool IsGltfPath(std::string_view path) {
    // The case of the letters counts, so "hero.GLB" is not taken for a glTF file.
    return path.ends_with(kGltfSuffix) || path.ends_with(kGlbSuffix);
}

}  // namespace skiff::pack
