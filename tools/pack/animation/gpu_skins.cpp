/*
 * Bakes each skin's clips into textures of skinning matrices, one for each group, and into curve
 * clips, then stores the result by name for the component writers. JSON and glTF sources are first
 * brought into the same form, so everything after that step handles one kind of skin. Each frame
 * is posed, multiplied by the bind poses, added to the texture and used to grow the bounds. Posing
 * takes a single pass over the bones and so relies on parents standing before their children.
 */
#include "pack/animation/gpu_skins.h"

#include <set>

#include "host/base/format.h"
#include "host/base/numeric.h"
#include "pack/animation/bone_texture.h"
#include "pack/animation/curve_clip_record.h"
#include "pack/gltf/gltf_import.h"
#include "pack/package.h"
#include "pack/render/mesh_source.h"

namespace skiff::pack {
namespace {

constexpr std::string_view kSuffix = ".gpuskin.json";
constexpr int kMaxBones = 1024;
constexpr float kDefaultFrameRate = 30;
using Channel = CurveClipNode::Channel;

/// A bone and its rest pose.
using Bone = GltfImport::Bone;

/// A clip's ten channels of each bone: a curve where keys were given, else the rest pose's value.
struct BakeClip {
    std::string name;
    float frameRate = kDefaultFrameRate;
    float length = 0;
    bool isLooping = false;
    std::vector<std::array<Channel, 10>> channels;

    // 1.5 seconds at 30 frames a second give 45 frames, sampled at 0/30 to 44/30, so the end time
    // itself is not baked. A clip of length 0 still gets one frame.
    int GetFrameLength() const { return std::max(1, RoundToInt(frameRate * length)); }
};

// The order fixes the channel offsets used throughout: position from 0, rotation from 3 and scale
// from 7.
std::array<float, 10> RestValues(const Bone& bone) {
    const Vector3& p = bone.position;
    const Quaternion& r = bone.rotation;
    const Vector3& s = bone.scale;
    return {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z};
}

/// Straight lines between the keys, which the runtime's curves then evaluate exactly.
AnimationCurve LinearCurve(const std::vector<std::pair<float, float>>& keys) {
    AnimationCurve curve;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto slope = [&](std::size_t a, std::size_t b) {
            const float span = keys[b].first - keys[a].first;
            // Two keys at the same time get a flat tangent instead of a division by zero.
            return span > 0 ? (keys[b].second - keys[a].second) / span : 0.0f;
        };
        // The keys (0, 1), (0.5, 2), (1, 0) give the middle one an in-tangent of 2 and an
        // out-tangent of -4. The outer sides of the first and last key have no neighbour and stay
        // at 0.
        const float in = i > 0 ? slope(i - 1, i) : 0;
        const float out = i + 1 < keys.size() ? slope(i, i + 1) : 0;
        curve.keys.push_back({.time = keys[i].first, .value = keys[i].second, .inTangent = in, .outTangent = out});
    }
    return curve;
}

// Reads the bones in file order, and a bone's place becomes its index. A parent is looked up only
// among the bones already read, so its index is lower than its child's, which Pose and RestPose
// depend on.
std::vector<Bone> ReadBones(const Source& source) {
    std::vector<Bone> bones;
    std::map<std::string, int> byName;
    for (const Source& entry : source.Items()) {
        // Tested before the bone is added, so 1024 bones pass and the next entry fails.
        if (std::ssize(bones) == kMaxBones) entry.Fail(Format("a skin has at most {0} bones", kMaxBones));
        Bone bone{.name = entry["name"].String()};
        if (byName.contains(bone.name)) entry["name"].Fail("another bone has this name");
        if (const Source parent = entry["parent"]) {
            const auto found = byName.find(parent.String());
            if (found == byName.end()) parent.Fail("names no bone before this one");
            bone.parent = found->second;
        }
        const auto position = entry["position"].Floats<3>({0, 0, 0});
        const auto rotation = entry["rotation"].Floats<4>({0, 0, 0, 1});
        const auto scale = entry["scale"].Floats<3>({1, 1, 1});
        bone.position = {position[0], position[1], position[2]};
        bone.rotation = {rotation[0], rotation[1], rotation[2], rotation[3]};
        bone.scale = {scale[0], scale[1], scale[2]};
        entry.RejectUnreadFields();
        // Entered only after the parent lookup, so a bone cannot name itself as its parent.
        byName[bone.name] = static_cast<int>(bones.size());
        bones.push_back(std::move(bone));
    }
    if (bones.empty()) source.Fail("a skin needs bones");
    return bones;
}

// Starts every bone at its rest pose and then replaces only the parts that have keys. Channels are
// matched to bones by index, so the bones have to be the same list that is used later for posing.
BakeClip ReadClip(const Source& source, const std::vector<Bone>& bones) {
    BakeClip clip{.name = source.Key(),
                  .frameRate = source["frameRate"].Float(kDefaultFrameRate),
                  .length = source["length"].Float(),
                  .isLooping = source["loop"].Bool(false)};
    // The comparisons are negated so that a NaN, for which every comparison is false, fails as
    // well.
    if (!(clip.frameRate > 0) || !(clip.length >= 0)) source.Fail("a clip needs a positive frame rate and a length");
    for (const Bone& bone : bones) {
        std::array<Channel, 10> channels;
        const std::array<float, 10> rest = RestValues(bone);
        for (int i = 0; i < 10; ++i) channels[i] = rest[i];
        clip.channels.push_back(channels);
    }
    for (const Source& keyed : source["bones"].Members()) {
        const auto bone = std::ranges::find(bones, keyed.Key(), &Bone::name);
        if (bone == bones.end()) keyed.Fail("is not a bone of this skin");
        std::array<Channel, 10>& channels = clip.channels[bone - bones.begin()];
        // Maps each part to its place among the ten channels: a rotation, with first 3 and count
        // 4, fills channels 3 to 6.
        const struct {
            std::string_view field;
            int first, count;
        } kParts[] = {{"position", 0, 3}, {"rotation", 3, 4}, {"scale", 7, 3}};
        for (const auto& [field, first, count] : kParts) {
            const std::vector<Source> keys = keyed[field].Items();
            // A part without keys keeps the constants of the rest pose, so a clip that only turns
            // a bone need not repeat its position and scale.
            if (keys.empty()) continue;
            for (int component = 0; component < count; ++component) {
                std::vector<std::pair<float, float>> points;
                for (const Source& key : keys) {
                    const std::vector<Source> numbers = key.Items();
                    // A rotation key holds five numbers, the time and x, y, z, w; position and
                    // scale keys hold four.
                    if (std::ssize(numbers) != count + 1) key.Fail(Format("a key is a time and {0} numbers", count));
                    // Each component gets a curve of its own with the same times; the value lies
                    // one place further on because the time comes first.
                    points.emplace_back(numbers[0].Float(), numbers[component + 1].Float());
                }
                channels[first + component] = LinearCurve(points);
            }
        }
        keyed.RejectUnreadFields();
    }
    source.RejectUnreadFields();
    return clip;
}

float Evaluate(const Channel& channel, float time) {
    if (const float* constant = std::get_if<float>(&channel)) return *constant;
    return std::get<AnimationCurve>(channel).Evaluate(time);
}

/// Model-space matrices of every bone at a time, as the runtime's sampling composes them.
std::vector<Matrix4x4> Pose(const BakeClip& clip, const std::vector<Bone>& bones, float time) {
    std::vector<Matrix4x4> model(bones.size());
    for (std::size_t b = 0; b < bones.size(); ++b) {
        std::array<float, 10> v;
        for (int i = 0; i < 10; ++i) v[i] = Evaluate(clip.channels[b][i], time);
        // The four rotation components are interpolated apart, which shortens the quaternion
        // between keys. Halfway from (0, 0, 0, 1) to (0, 0, 1, 0) it is (0, 0, 0.5, 0.5) with
        // length 0.707, and dividing restores unit length. A zero quaternion has no direction and
        // becomes the identity.
        float norm = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6]);
        const Quaternion rotation =
            norm > 0 ? Quaternion(v[3] / norm, v[4] / norm, v[5] / norm, v[6] / norm) : Quaternion::Identity();
        const Matrix4x4 local = Matrix4x4::TRS({v[0], v[1], v[2]}, rotation, {v[7], v[8], v[9]});
        // Reads the parent's finished matrix from this same pass, so a parent has to come earlier
        // in the list; a negative index marks a root.
        model[b] = bones[b].parent >= 0 ? model[bones[b].parent] * local : local;
    }
    return model;
}

std::vector<Matrix4x4> RestPose(const std::vector<Bone>& bones) {
    std::vector<Matrix4x4> model(bones.size());
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const Matrix4x4 local = Matrix4x4::TRS(bones[b].position, bones[b].rotation, bones[b].scale);
        model[b] = bones[b].parent >= 0 ? model[bones[b].parent] * local : local;
    }
    return model;
}

/// The curve clip of the bones that nodes stand for, with their ancestors so that they compose.
CurveClipSource CurveClipOf(const BakeClip& clip, const std::vector<Bone>& bones, const std::set<int>& sampled) {
    std::set<int> kept;
    // Climbs from each sampled bone to its root. If bone 5 hangs on 3 and 3 on 0, sampling 5 keeps
    // 0, 3 and 5. The set drops ancestors met twice and gives the nodes in ascending bone order.
    for (int bone : sampled) {
        for (; bone >= 0; bone = bones[bone].parent) kept.insert(bone);
    }
    CurveClipSource out{.isLooping = clip.isLooping,
                        .wrapMode = static_cast<uint8_t>(clip.isLooping ? 2 : 0),
                        .length = clip.length,
                        .frameRate = clip.frameRate};
    for (const int bone : kept) {
        // The node id is the bone's index in the whole skin, not its place in this shorter list,
        // so it matches the ids in the bake's boneIds.
        out.nodes.push_back({.nodeId = bone, .parentId = bones[bone].parent});
        out.nodes.back().channels = clip.channels[bone];
    }
    return out;
}

void Enclose(Bounds& bounds, bool& isEmpty, Vector3 point) {
    // The first point replaces the default box, which would otherwise count as part of the bounds.
    // The exchange clears the flag in the same step, so later points only extend the box.
    if (std::exchange(isEmpty, false)) bounds = {point, {}};
    bounds.Encapsulate(point);
}

/// The skin as its sources give it: a `.mesh.json` with bones and clips of keys, or a glTF file's skinned mesh,
/// skeleton and animations.
struct SkinSource {
    MeshSource mesh;
    std::vector<Bone> bones;
    std::map<std::string, BakeClip> clips;
};

SkinSource ReadJsonSkin(Package& package, const Source& source, const std::string& folder) {
    SkinSource skin{.mesh = ReadJsonMesh(package.content.ReadJson(folder + source["mesh"].String())),
                    .bones = ReadBones(source["bones"])};
    // BakeSkin reads this attribute without testing for it, so a mesh that lacks it is refused
    // here, where the error can point at the field.
    if (!skin.mesh.attributes.contains(host::VertexAttribute::BlendIndices))
        source["mesh"].Fail("the mesh has no bones");
    for (const Source& entry : source["clips"].Members()) skin.clips.emplace(entry.Key(), ReadClip(entry, skin.bones));
    return skin;
}

/// What a bake reads of a skinned mesh, its vertices and their bones, after those of the meshes before it. They share
/// the skin, and with it the bind poses.
void AppendSkinned(MeshSource& body, const MeshSource& mesh) {
    using enum host::VertexAttribute;
    // Only what posing and the bounds need is carried over. The bone indices are copied unshifted,
    // since the meshes use the same bone list.
    for (const host::VertexAttribute attribute : {Position, BlendWeight, BlendIndices}) {
        const std::vector<Vector4>& values = mesh.attributes.at(attribute);
        std::vector<Vector4>& into = body.attributes[attribute];
        into.insert(into.end(), values.begin(), values.end());
    }
    body.bindposes = mesh.bindposes;
}

/// Keys as glTF sampling gave them, one curve a channel.
BakeClip ClipOfKeys(const GltfImport::Clip& keys, const std::vector<Bone>& bones, float frameRate, bool isLooping) {
    BakeClip clip{.name = keys.name, .frameRate = frameRate, .length = keys.length, .isLooping = isLooping};
    for (std::size_t b = 0; b < bones.size(); ++b) {
        std::array<Channel, 10> channels;
        const std::array<float, 10> rest = RestValues(bones[b]);
        for (int i = 0; i < 10; ++i) channels[i] = rest[i];
        const struct {
            const std::vector<std::array<float, 5>>& keys;
            int first, count;
        } kParts[] = {{keys.bones[b].position, 0, 3}, {keys.bones[b].rotation, 3, 4}, {keys.bones[b].scale, 7, 3}};
        for (const auto& [list, first, count] : kParts) {
            if (list.empty()) continue;
            for (int component = 0; component < count; ++component) {
                std::vector<std::pair<float, float>> points;
                // A key is a time followed by up to four values; for position and scale only the
                // first three are read.
                for (const std::array<float, 5>& key : list) points.emplace_back(key[0], key[component + 1]);
                channels[first + component] = LinearCurve(points);
            }
        }
        clip.channels.push_back(channels);
    }
    return clip;
}

/// `"gltf": "deckhand.glb"` with `"clips": {"walk": {"loop": true}}`: every animation of the file is a clip, and
/// says whether it loops here, since glTF does not.
SkinSource ReadGltfSkin(Package& package, const Source& source, const std::string& folder) {
    // The same rate goes to the import and into every clip, so the keys and the baked frames are
    // taken at one rate.
    const float frameRate = source["frameRate"].Float(kDefaultFrameRate);
    const std::string path = folder + source["gltf"].String();
    if (!package.content.Exists(path)) source["gltf"].Fail(Format("there is no file \"{0}\"", path));
    const GltfImport import = ImportGltf(package.content, path, frameRate);
    // Every skinned mesh of the file is bound to its one skin, and the bake moves them as one body.
    SkinSource skin{.bones = import.bones};
    for (const GltfImport::Mesh& mesh : import.meshes) {
        if (mesh.isSkinned) AppendSkinned(skin.mesh, mesh.source);
    }
    if (skin.mesh.attributes.empty()) source["gltf"].Fail("the file has no skinned mesh");
    const Source settings = source["clips"];
    // A setting whose name matches no animation is an error; otherwise a misspelled name would
    // leave its clip not looping without notice.
    for (const Source& entry : settings.Members()) {
        if (std::ranges::count(import.clips, entry.Key(), &GltfImport::Clip::name) == 0)
            entry.Fail("the glTF file has no animation of this name");
    }
    for (const GltfImport::Clip& keys : import.clips) {
        const Source setting = settings[keys.name];
        skin.clips.emplace(keys.name, ClipOfKeys(keys, skin.bones, frameRate, setting["loop"].Bool(false)));
        setting.RejectUnreadFields();
    }
    return skin;
}

void BakeSkin(Package& package, const AssetFile& file) {
    const Source source = package.content.ReadJson(file.path);
    // For "deckhand.gpuskin.json" the stem is "deckhand". The folder is the path with the file
    // name cut off, so it keeps its closing slash and other names can be appended directly.
    const std::string stem = file.name.substr(0, file.name.size() - kSuffix.size());
    const std::string folder = file.path.substr(0, file.path.size() - file.name.size());
    const SkinSource skin =
        source["gltf"] ? ReadGltfSkin(package, source, folder) : ReadJsonSkin(package, source, folder);
    const MeshSource& mesh = skin.mesh;
    const std::vector<Bone>& bones = skin.bones;
    const std::map<std::string, BakeClip>& clips = skin.clips;

    std::vector<Matrix4x4> bindposes = mesh.bindposes;
    if (bindposes.empty()) {
        // Without bind poses in the mesh, the inverted rest pose serves instead, so a bone at rest
        // gives an identity skin matrix and leaves its vertices where the mesh has them.
        for (const Matrix4x4& rest : RestPose(bones)) bindposes.push_back(rest.Inverse());
    }
    if (bindposes.size() != bones.size()) source["bones"].Fail("the mesh has a bind pose for each bone, or none");
    // The bounds pass below uses these indices to pick matrices without testing them against the
    // bone count, so the upper limit is checked once here.
    for (const Vector4& indices : mesh.attributes.at(host::VertexAttribute::BlendIndices)) {
        for (int i = 0; i < 4; ++i) {
            if (indices[i] >= static_cast<float>(bones.size())) source["mesh"].Fail("a vertex names a bone not here");
        }
    }

    GpuSkinBake bake{.boneCount = static_cast<int>(bones.size())};
    std::set<int> sampled;
    for (const Source& name : source["nodes"].Items()) {
        const auto bone = std::ranges::find(bones, name.String(), &Bone::name);
        if (bone == bones.end()) name.Fail("is not a bone of this skin");
        sampled.insert(static_cast<int>(bone - bones.begin()));
    }
    for (int b = 0; b < std::ssize(bones); ++b) bake.boneIds[bones[b].name] = b;

    const std::string textureBundle = Format("{0}/{1}_textures", file.bundle, stem);
    const std::string clipBundle = Format("{0}/{1}_clips", file.bundle, stem);
    bake.clipBundle = clipBundle;
    const std::vector<Vector4>& positions = mesh.GetPositions();
    const std::vector<Vector4>& weights = mesh.attributes.at(host::VertexAttribute::BlendWeight);
    const std::vector<Vector4>& indices = mesh.attributes.at(host::VertexAttribute::BlendIndices);
    // Declared outside the group loop so that one box grows over all frames of all groups.
    bool isEmpty = true;
    const std::vector<Source> groups = source["groups"].Items();
    if (groups.empty()) source["groups"].Fail("a skin needs a texture group");
    for (int g = 0; g < std::ssize(groups); ++g) {
        // Each group has its own texture, so first texels start again at 0 with every group.
        BoneTexture texture(bake.boneCount);
        for (const Source& name : groups[g].Items()) {
            const auto clip = clips.find(name.String());
            if (clip == clips.end()) name.Fail("is not a clip of this skin");
            // States are keyed by clip name and hold one group and one first texel, so a clip can
            // lie in one group only.
            if (bake.states.contains(clip->first)) name.Fail("lies in another group already");
            std::vector<Matrix4x4> skins;
            for (int f = 0; f < clip->second.GetFrameLength(); ++f) {
                const std::vector<Matrix4x4> pose =
                    Pose(clip->second, bones, static_cast<float>(f) / clip->second.frameRate);
                // Bones run inside frames, which gives the order f × boneCount + b that AddState
                // expects. The bind pose acts first, taking the vertex into the bone's space, and
                // the pose then takes it back into model space.
                for (int b = 0; b < bake.boneCount; ++b) skins.push_back(pose[b] * bindposes[b]);
                for (std::size_t v = 0; v < positions.size(); ++v) {
                    Vector3 blended;
                    for (int i = 0; i < 4; ++i) {
                        // The current frame's matrices are the last boneCount ones. With 20 bones,
                        // frame 2 brings the size to 60, and bone 7 lies at 60 - 20 + 7 = 47,
                        // which is 2 × 20 + 7.
                        const Matrix4x4& skin = skins[skins.size() - bake.boneCount + ToInt32(indices[v][i])];
                        blended = blended + skin.MultiplyPoint3x4(positions[v].XYZ()) * weights[v][i];
                        // The box also takes in the vertex as its first bone alone would move it,
                        // which can lie outside the blended position.
                        if (i == 0) Enclose(bake.bounds, isEmpty, skin.MultiplyPoint3x4(positions[v].XYZ()));
                    }
                    Enclose(bake.bounds, isEmpty, blended);
                }
            }
            // The clip's guid is still missing here and is filled in by the loop over the clips
            // below.
            bake.states[clip->first] = {.group = g,
                                        .frameLength = clip->second.GetFrameLength(),
                                        .firstTexel = texture.AddState(skins),
                                        .isLooping = clip->second.isLooping};
        }
        const GpuSkinBake::Group group{.bundle = textureBundle,
                                       .asset = Format("{0}_{1}", stem, g),
                                       .simpleAsset = Format("{0}_{1}_simple", stem, g),
                                       .width = texture.GetWidth(),
                                       .height = texture.GetHeight()};
        package.AddNativeAsset(textureBundle, group.asset, NativeType::Texture, texture.WriteRecord(false));
        package.AddNativeAsset(textureBundle, group.simpleAsset, NativeType::Texture, texture.WriteRecord(true));
        bake.groups.push_back(group);
    }
    // Runs over every clip of the skin, not just the grouped ones. A clip that no group lists has
    // to fail before the lookup by name below, which would otherwise create an empty state for it.
    for (const auto& [name, clip] : clips) {
        if (!bake.states.contains(name)) source["clips"][name].Fail("lies in no texture group");
        package.AddNativeAsset(clipBundle, name, NativeType::GPUSkinAnimationClip,
                               WriteCurveClipRecord(CurveClipOf(clip, bones, sampled)));
        bake.states[name].clipGuid = package.Guid(clipBundle, name);
    }
    // Comes after the last read of the source, since a field not read by then counts as unknown.
    source.RejectUnreadFields();
    package.Shared<GpuSkinBakes>().byName[Format("{0}/{1}", file.bundle, stem)] = std::move(bake);
}

}  // namespace

// Has to run before the components that name a bake are written, because they look it up in the
// package's shared data.
void PackGpuSkins(Package& package) {
    for (const AssetFile& file : package.content.Assets(kSuffix)) BakeSkin(package, file);
}

}  // namespace skiff::pack
