/*
 * Builds small glTF files in memory, imports or packs them, and compares the outcome with numbers
 * worked out by hand. Most tests start from the same rig and change its JSON document before it is
 * written out, so a test differs from a working file by a few fields. The first half looks mainly
 * at what the importer returns: x mirrored, triangles turned, texture rows flipped, clips sampled.
 * The second half packs whole content folders and catches the pieces through the package's filter,
 * to see which textures and materials were made.
 */
#include "pack/gltf/gltf_import.h"

#include <gmock/gmock.h>
#include <stb/stb_image_write.h>

#include <nlohmann/json.hpp>

#include "host/base/format.h"
#include "host/gfx/image.h"
#include "host/math/color.h"
#include "pack/assets/picture.h"
#include "pack/error.h"
#include "pack/package.h"
#include "support/game/content.h"
#include "support/paths.h"
#include "support/temp_folder.h"
#include "tools/pack/error_of.h"
#include "tools/pack/gltf/gltf_writer.h"

namespace skiff::pack {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using json = nlohmann::ordered_json;

// Keys per second when clips are sampled: a clip of one second gives 30 steps and so 31 keys.
constexpr float kFrameRate = 30;
// glTF stores a MAT4 column by column, and nothing is transposed on the way into the accessor, so
// the matrix's own storage order matters here.
std::vector<float> Flatten(const Matrix4x4& m) {
    return std::vector<float>(m.GetData(), m.GetData() + 16);
}

/// An armature with two bones (a hip, and an arm turned a quarter about z) over one skinned triangle, a static
/// triangle, and a clip "wave" that turns the arm linearly and steps the hip up halfway.
GltfWriter Rig() {
    GltfWriter file;
    // The sine and cosine of 45 degrees, so the quaternion (0, 0, s, s) is a turn of 90 degrees
    // about z.
    const float s = std::sqrt(0.5f);
    const Matrix4x4 hips = Matrix4x4::Translate({1, 1, 0});
    // The bones' places in model space. They must agree with the translations and the rotation of
    // the nodes "hips" and "arm" below, or the inverse bind matrices no longer undo the rest pose.
    const Matrix4x4 arm = hips * Matrix4x4::TRS({0, 0.5f, 0}, {0, 0, s, s}, Vector3::One());
    // Tests refer to accessors by number: 0 is the positions, 2 the texture coordinates and 3 the
    // joints. A new accessor put in between would shift them.
    const int positions = file.Accessor({1, 1, 0, 2, 1, 0, 1, 2, 0}, "VEC3");
    const int normals = file.Accessor({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int uvs = file.Accessor({0, 0, 1, 0, 0, 0.25f}, "VEC2");
    // Joints count within the skin's list, not among the nodes: the first vertex follows joint 0,
    // the hip, and the other two follow joint 1, the arm. Each has its full weight on that one
    // bone.
    const int joints = file.Accessor({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", kUShort);
    const int weights = file.Accessor({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
    const int indices = file.Accessor({0, 1, 2}, "SCALAR", kUShort);
    // One matrix a joint, in the order of the skin's joints: the hip, then the arm.
    std::vector<float> bindposes = Flatten(hips.Inverse());
    std::ranges::copy(Flatten(arm.Inverse()), std::back_inserter(bindposes));
    const int inverseBinds = file.Accessor(bindposes, "MAT4");
    const int times = file.Accessor({0, 0.5f, 1}, "SCALAR");
    // Turns of 90, 135 and 180 degrees about z as x, y, z, w; 0.92387953 and 0.38268343 are the
    // sine and cosine of 67.5 degrees, half of 135.
    const int turns = file.Accessor({0, 0, s, s, 0, 0, 0.92387953f, 0.38268343f, 0, 0, 1, 0}, "VEC4");
    const int steps = file.Accessor({1, 1, 0, 1, 2, 0, 1, 2, 0}, "VEC3");
    const int staticPositions = file.Accessor({0, 0, 0, 0, 1, 0, 1, 0, 0}, "VEC3");

    json& doc = file.doc;
    // The JSON library takes a braced list for an object when all its elements are pairs that
    // begin with a string, and for an array otherwise. The outer braces here therefore make a list
    // of one scene. Nodes 0 and 4 are its roots.
    doc["scenes"] = {{{"nodes", {0, 4}}}};
    // The order gives the numbers that the skin, the channels and the tests use: 0 Armature, 1
    // hips, 2 arm, 3 Body, 4 Crate.
    doc["nodes"] = {
        {{"name", "Armature"}, {"children", {1, 3}}},
        {{"name", "hips"}, {"translation", {1, 1, 0}}, {"children", {2}}},
        {{"name", "arm"}, {"translation", {0, 0.5, 0}}, {"rotation", {0, 0, s, s}}},
        {{"name", "Body"}, {"mesh", 0}, {"skin", 0}},
        {{"name", "Crate"}, {"mesh", 1}, {"translation", {5, 0, 0}}},
    };
    // The crate has no index accessor and no joints, so it covers the unindexed and the static
    // path, while the body covers the indexed and the skinned one.
    doc["meshes"] = {
        {{"name", "BodyMesh"},
         {"primitives",
          {{{"attributes",
             {{"POSITION", positions},
              {"NORMAL", normals},
              {"TEXCOORD_0", uvs},
              {"JOINTS_0", joints},
              {"WEIGHTS_0", weights}}},
            {"indices", indices},
            {"material", 0}}}}},
        {{"name", "CrateMesh"},
         {"primitives",
          {{{"attributes", {{"POSITION", staticPositions}, {"NORMAL", normals}, {"TEXCOORD_0", uvs}}},
            {"material", 1}}}}},
    };
    // "wood" names a shader in its extras, from which the packer can make a material. "deckhand"
    // names none, so a test that packs the rig needs materials/deckhand.mat.json.
    doc["materials"] = {
        {{"name", "deckhand"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.25, 1, 1}}}}},
        {{"name", "wood"}, {"extras", {{"shader", "Qel/Skinned"}}}},
    };
    doc["skins"] = {{{"name", "Armature"}, {"joints", {1, 2}}, {"inverseBindMatrices", inverseBinds}}};
    // The arm has only its rotation animated and the hip only its translation; the other parts of
    // both bones have to come from their nodes.
    doc["animations"] = {{{"name", "wave"},
                          {"samplers",
                           {{{"input", times}, {"output", turns}, {"interpolation", "LINEAR"}},
                            {{"input", times}, {"output", steps}, {"interpolation", "STEP"}}}},
                          {"channels",
                           {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}},
                            {{"sampler", 1}, {"target", {{"node", 1}, {"path", "translation"}}}}}}}};
    return file;
}

// The folder is gone once this returns, so the result may not depend on the file being there
// still.
GltfImport Import(const std::string& text, std::string_view name = "model.gltf") {
    const test::TempFolder folder;
    folder.Write(name, text);
    return ImportGltf(ContentFolder(folder.GetPath(), {}), std::string(name), kFrameRate);
}

void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_LT(Distance(actual, expected), 1e-4f) << Format("({0}, {1}, {2}) is not ({3}, {4}, {5})", actual.x, actual.y,
                                                           actual.z, expected.x, expected.y, expected.z);
}

// Multiplies the local matrices from the bone up to the root, whose parent is -1. The recursion
// ends because the importer puts a bone after its parent.
Matrix4x4 ModelMatrix(const std::vector<GltfImport::Bone>& bones, int b) {
    const Matrix4x4 local = Matrix4x4::TRS(bones[b].position, bones[b].rotation, bones[b].scale);
    return bones[b].parent >= 0 ? ModelMatrix(bones, bones[b].parent) * local : local;
}

/// Each vertex bent by its bones' rest poses and bind poses lies where the mesh has it, whatever the axes did.
void ExpectRestPoseIsBindPose(const GltfImport& import, const GltfImport::Mesh& mesh) {
    const auto& positions = mesh.source.GetPositions();
    const auto& joints = mesh.source.attributes.at(host::VertexAttribute::BlendIndices);
    const auto& weights = mesh.source.attributes.at(host::VertexAttribute::BlendWeight);
    // Joint numbers index both lists below, so their sizes have to agree before the loop runs.
    ASSERT_EQ(mesh.source.bindposes.size(), import.bones.size());
    for (std::size_t v = 0; v < positions.size(); ++v) {
        Vector3 bent;
        for (int i = 0; i < 4; ++i) {
            // Joint numbers are kept as floats like the other vertex attributes, hence the cast.
            const int bone = static_cast<int>(joints[v][i]);
            // The bind pose takes the vertex into the bone's space and the rest pose brings it
            // back, weighted over four bones. The rig's first vertex, mirrored to (-1, 1, 0),
            // becomes the hip's origin and then (-1, 1, 0) again. If one of the two matrices were
            // not mirrored, it would land elsewhere.
            bent =
                bent +
                (ModelMatrix(import.bones, bone) * mesh.source.bindposes[bone]).MultiplyPoint3x4(positions[v].XYZ()) *
                    weights[v][i];
        }
        ExpectNear(bent, positions[v].XYZ());
    }
}

TEST(GltfImport, MirrorsXKeepsFrontFacesAndFlipsTextureRows) {
    // The text form and the binary form of the same rig have to import alike.
    for (const bool isBinary : {false, true}) {
        const GltfWriter file = Rig();
        const GltfImport import = isBinary ? Import(file.Glb(), "model.glb") : Import(file.Gltf());
        ASSERT_EQ(import.meshes.size(), 2u);
        const GltfImport::Mesh& body = import.meshes[0];
        EXPECT_EQ(body.node, "Body");
        EXPECT_EQ(body.material, "deckhand");
        EXPECT_TRUE(body.isSkinned);
        const auto& positions = body.source.GetPositions();
        // The second vertex is (2, 1, 0) in the file; its x changes sign.
        ExpectNear(positions[1].XYZ(), {-2, 1, 0});
        EXPECT_EQ(positions[1].w, 1);
        // Counter-clockwise in glTF, mirrored, is counter-clockwise still; the runtime's front is clockwise.
        EXPECT_THAT(body.source.indices, ElementsAre(0, 2, 1));
        // The third vertex has v = 0.25 in the file, and 1 - 0.25 = 0.75 as the rows are counted
        // from the other end.
        EXPECT_FLOAT_EQ(body.source.attributes.at(host::VertexAttribute::TexCoord0)[2].y, 0.75f);
        ExpectRestPoseIsBindPose(import, body);

        // The static mesh keeps its node's space: the node's offset is the scene's to give.
        const GltfImport::Mesh& crate = import.meshes[1];
        EXPECT_EQ(crate.node, "Crate");
        EXPECT_FALSE(crate.isSkinned);
        // The vertex is (1, 0, 0) in the file. With the node's offset of 5 put in, it would be at
        // -6.
        ExpectNear(crate.source.GetPositions()[2].XYZ(), {-1, 0, 0});
        EXPECT_THAT(crate.source.indices, ElementsAre(0, 2, 1)) << "no index accessor: in order, then turned";
        EXPECT_TRUE(crate.source.bindposes.empty());

        ASSERT_EQ(import.materials.size(), 2u);
        // The importer hands on the factor as the file has it, in linear light; the conversion
        // comes when the packer makes a material.
        EXPECT_EQ(import.materials[0].baseColor, (std::array<float, 4>{0.5f, 0.25f, 1, 1}));
        // The extras come through as JSON text, so the reader of a custom property parses them
        // itself.
        EXPECT_EQ(json::parse(import.materials[1].extras)["shader"], "Qel/Skinned");
    }
}

TEST(GltfImport, ReadsTheSkeletonAndSamplesClipsAtTheFrameRate) {
    const GltfImport import = Import(Rig().Gltf());
    ASSERT_EQ(import.bones.size(), 2u);
    EXPECT_EQ(import.bones[0].name, "hips");
    EXPECT_EQ(import.bones[0].parent, -1);
    EXPECT_EQ(import.bones[1].parent, 0);
    // The hip's translation (1, 1, 0), mirrored. The armature above it has no transform, so
    // nothing is added.
    ExpectNear(import.bones[0].position, {-1, 1, 0});
    // A quarter turn about z seen in the mirror turns the other way.
    const float s = std::sqrt(0.5f);
    EXPECT_TRUE(import.bones[1].rotation == Quaternion(0, 0, -s, s));

    ASSERT_EQ(import.clips.size(), 1u);
    const GltfImport::Clip& wave = import.clips[0];
    EXPECT_EQ(wave.name, "wave");
    EXPECT_FLOAT_EQ(wave.length, 1);
    const auto& arm = wave.bones[1];
    ASSERT_EQ(arm.rotation.size(), 31u) << "a key each frame, both ends included";
    EXPECT_TRUE(arm.position.size() == 31u && arm.scale.size() == 31u) << "unanimated parts keep the node's own";
    // Between the keys of 135 and 180 degrees about z, along the arc, mirrored.
    const auto& key = arm.rotation[23];
    // A rotation key holds the time first and then x, y, z, w. Key 23 lies at 23 / 30 = 0.767
    // seconds.
    EXPECT_FLOAT_EQ(key[0], 23 / kFrameRate);
    // The key is 0.267 seconds into the half second between 135 and 180 degrees, so 135 + 45 *
    // 0.533 = 159 degrees, negative for the mirror.
    const Quaternion expected = Quaternion::AngleAxis(-(135 + 45 * (23 / kFrameRate - 0.5f) / 0.5f), {0, 0, 1});
    // A quaternion and its negative are the same rotation, so the sign of the dot product does not
    // count here.
    EXPECT_GT(std::abs(Dot(Vector4(key[1], key[2], key[3], key[4]), expected.ToVector4())), 0.99999f);
    // Here the sign does count: a blend between two keys of opposite sign would take the long way
    // round, so the dot product of neighbours must be positive.
    for (std::size_t k = 1; k < arm.rotation.size(); ++k) {
        const auto& [t0, x0, y0, z0, w0] = arm.rotation[k - 1];
        const auto& [t1, x1, y1, z1, w1] = arm.rotation[k];
        EXPECT_GT(x0 * x1 + y0 * y1 + z0 * z1 + w0 * w1, 0) << "neighbouring keys lie on one side, so they blend";
    }
    // The hip steps: still down just before halfway, up from halfway on.
    const auto& hips = wave.bones[0].position;
    // Key 14 is at 0.467 seconds, before the step at 0.5, and key 15 is right on it. A blended
    // track would have key 14 almost at the top already.
    ExpectNear({hips[14][1], hips[14][2], hips[14][3]}, {-1, 1, 0});
    ExpectNear({hips[15][1], hips[15][2], hips[15][3]}, {-1, 2, 0});
}

TEST(GltfImport, FoldsWhatLiesAboveTheSkeletonIntoItsFirstBone) {
    GltfWriter file = Rig();
    // The armature is a node above the skeleton but no bone of the skin, so its offset would be
    // lost unless the first bone took it over.
    file.doc["nodes"][0]["translation"] = {0, 0, 2};
    const GltfImport import = Import(file.Gltf());
    ExpectNear(import.bones[0].position, {-1, 1, 2});
    const auto& hips = import.clips[0].bones[0].position;
    // The last key is (1, 2, 0) in the file. The armature's offset has to be in the sampled keys
    // as well as in the rest pose, or the figure would jump as soon as the clip plays.
    ExpectNear({hips[30][1], hips[30][2], hips[30][3]}, {-1, 2, 2});
}

TEST(GltfImport, RefusesWhatItCannotMapWithThePlaceAndTheReason) {
    // Each case is one change to a rig that imports, and the part of the message that has to name
    // the place and the reason.
    const struct {
        std::string_view what;
        std::function<void(GltfWriter&)> change;
        std::string_view message;
    } cases[] = {
        {"second UV set of a skinned mesh",
         [](GltfWriter& f) { f.doc["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_1"] = 2; },
         "model.gltf: accessor 2: node \"Body\", mesh \"BodyMesh\"'s TEXCOORD_1 is a UV set that the runtime has "
         "no use for"},
        {"third UV set", [](GltfWriter& f) { f.doc["meshes"][1]["primitives"][0]["attributes"]["TEXCOORD_2"] = 2; },
         "mesh \"CrateMesh\"'s TEXCOORD_2 is a UV set that the runtime has no use for"},
        {"morph target",
         [](GltfWriter& f) {
             // The target borrows accessor 0, which is valid, so the refusal is for the morph
             // target itself.
             f.doc["meshes"][1]["primitives"][0]["targets"] = {{{"POSITION", 0}}};
         },
         "node \"Crate\", mesh \"CrateMesh\": morph targets (shape keys) are not read"},
        {"sparse accessor",
         [](GltfWriter& f) {
             f.doc["accessors"][0]["sparse"] = {{"count", 1},
                                                {"indices", {{"bufferView", 5}, {"componentType", kUShort}}},
                                                {"values", {{"bufferView", 0}}}};
         },
         "accessor 0: sparse accessors are not read"},
        {"more than four bones",
         [](GltfWriter& f) { f.doc["meshes"][0]["primitives"][0]["attributes"]["JOINTS_1"] = 3; },
         "a vertex takes at most four bones here"},
        {"lines", [](GltfWriter& f) { f.doc["meshes"][1]["primitives"][0]["mode"] = 1; }, "only triangles are read"},
        {"a primitive that names a material past the list",
         [](GltfWriter& f) {
             // The crate's own primitive is copied and the copy's material set to 7, past the two
             // in the list. The message counts primitives from 0, so the second is "primitive 1".
             f.doc["meshes"][1]["primitives"].push_back(f.doc["meshes"][1]["primitives"][0]);
             f.doc["meshes"][1]["primitives"][1]["material"] = 7;
         },
         "model.gltf: node \"Crate\", mesh \"CrateMesh\", primitive 1: names no material"},
        {"a skinned mesh's primitive without bone weights",
         [](GltfWriter& f) { f.doc["meshes"][0]["primitives"].push_back(f.doc["meshes"][1]["primitives"][0]); },
         "model.gltf: node \"Body\", mesh \"BodyMesh\", primitive 1: the node has a skin, but the mesh has no "
         "JOINTS_0 and WEIGHTS_0"},
        {"bone weights in a primitive of a mesh without a skin",
         [](GltfWriter& f) { f.doc["meshes"][1]["primitives"].push_back(f.doc["meshes"][0]["primitives"][0]); },
         "node \"Crate\", mesh \"CrateMesh\", primitive 1's JOINTS_0: the node has bone weights but no skin"},
        {"camera",
         [](GltfWriter& f) {
             f.doc["cameras"] = {
                 {{"name", "Eye"}, {"type", "perspective"}, {"perspective", {{"yfov", 1}, {"znear", 0.1}}}}};
         },
         "camera \"Eye\": cameras come from the scene's templates"},
        {"extension", [](GltfWriter& f) { f.doc["extensionsUsed"] = {"KHR_materials_unlit"}; },
         "extension \"KHR_materials_unlit\": the packer reads plain glTF 2.0 only"},
        {"accessor past its buffer", [](GltfWriter& f) { f.doc["accessors"][0]["count"] = 4000; },
         "past the end of its buffer"},
        {"animated node that is no bone",
         [](GltfWriter& f) { f.doc["animations"][0]["channels"][0]["target"]["node"] = 4; },
         "animation \"wave\": moves node \"Crate\", which is no bone of the skin"},
        {"morph weights animated",
         [](GltfWriter& f) { f.doc["animations"][0]["channels"][0]["target"]["path"] = "weights"; },
         "animates weights, which has no place here"},
        {"weights without a skin", [](GltfWriter& f) { f.doc["nodes"][3].erase("skin"); },
         "the node has bone weights but no skin"},
        {"unnamed bone", [](GltfWriter& f) { f.doc["nodes"][2]["name"] = ""; }, "each needs a name of its own"},
        {"node that is its own ancestor", [](GltfWriter& f) { f.doc["nodes"][4]["children"] = {4}; },
         "node \"Crate\": is its own ancestor"},
        {"clip too long to sample",
         [](GltfWriter& f) {
             // The key times still rise, so the length alone is at fault: a million seconds at 30
             // keys a second would be some 30 million keys for a bone.
             f.doc["animations"][0]["samplers"][0]["input"] = f.Accessor({0, 0.5f, 1e6f}, "SCALAR");
         },
         "a clip lasts at most 600 seconds"},
        {"joint before its parent",
         [](GltfWriter& f) {
             // Puts the arm ahead of the hip, its parent. Code that walks the bones once from
             // first to last needs the parent's matrix to be ready.
             f.doc["skins"][0]["joints"] = {2, 1};
         },
         "a bone must come after its parent"},
    };
    for (const auto& [what, change, message] : cases) {
        // A new rig for each case, so that changes do not add up.
        GltfWriter file = Rig();
        change(file);
        EXPECT_THAT(ErrorOf([&] { Import(file.Gltf()); }), HasSubstr(message)) << what;
    }
    // JSON that breaks off has to give the packer's own error; another exception type would pass
    // through ErrorOf and fail the test.
    EXPECT_THAT(ErrorOf([] { Import("{\"asset\": "); }), HasSubstr("model.gltf: not a glTF 2.0 file that can be read"));
}

TEST(GltfImport, ReadsBuffersBesideTheFileAndNothingOutsideItsFolder) {
    const test::TempFolder folder;
    const GltfWriter file = Rig();
    const std::string& bytes = file.GetBuffer();
    // The same bytes lie in both places, so the second import can fail for the place of the buffer
    // but not for its content.
    folder.Write("art/model.bin", bytes);
    folder.Write("secret.bin", bytes);
    const ContentFolder content(folder.GetPath(), {});
    folder.Write("art/model.gltf", file.Gltf("model.bin"));
    EXPECT_EQ(ImportGltf(content, "art/model.gltf", kFrameRate).meshes.size(), 2u);
    // From art/ this leads to secret.bin, which is still inside the content folder. The limit is
    // the folder of the glTF file, not the content folder.
    folder.Write("art/model.gltf", file.Gltf("../secret.bin"));
    EXPECT_THAT(ErrorOf([&] { ImportGltf(content, "art/model.gltf", kFrameRate); }),
                HasSubstr("lies outside the folder of the glTF file"));
}

/// The committed deckhand, as Blender exported it.
TEST(GltfImport, TheSamplesDeckhandHasThirtyBonesAndItsFourClips) {
    const ContentFolder sample(test::SourcePath("sample"), {});
    const GltfImport import = ImportGltf(sample, "assets/actors/deckhand/deckhand.glb", kFrameRate);
    EXPECT_EQ(import.bones.size(), 30u);
    std::vector<std::string> clips;
    for (const GltfImport::Clip& clip : import.clips) clips.push_back(clip.name);
    EXPECT_THAT(clips, ElementsAre("idle", "walk", "wave", "welcome"));
    const auto body = std::ranges::find(import.meshes, "Body", &GltfImport::Mesh::node);
    // The iterator is dereferenced below, so the test has to stop here if there is no such mesh.
    ASSERT_NE(body, import.meshes.end());
    ExpectRestPoseIsBindPose(import, *body);
    // The figure stands on the ground, a metre and a half tall, facing +z: its toes are in front of its heels.
    float top = 0, front = -1, back = 1;
    for (const Vector4& p : body->source.GetPositions())
        top = std::max(top, p.y), front = std::max(front, p.z), back = std::min(back, p.z);
    EXPECT_NEAR(top, 1.47f, 0.02f);
    // The feet reach further forward than back. With front = 0.2 and back = -0.1 this is 0.2 >
    // 0.1; the same figure turned round would give 0.1 > 0.2 and fail.
    EXPECT_GT(front, -back);
}

TEST(GltfImport, ThePackerBakesAGltfSkinAndGivesTheSameBytesTwice) {
    const GltfWriter file = Rig();
    std::string trees[2];
    // Each round packs in a content folder of its own, so the second can take nothing over from
    // the first.
    for (std::string& tree : trees) {
        test::Content content;
        content.Write("assets/chars/rig.glb", file.Glb());
        content.Write(
            "assets/chars/rig.gpuskin.json",
            R"({"gltf": "rig.glb", "clips": {"wave": {"loop": true}}, "groups": [["wave"]], "nodes": ["arm"]})");
        content.Write("materials/deckhand.mat.json", R"({"shader": "Qel/Skinned"})");
        content.Pack();
        const ContentFolder output(content.GetOutputFolder(), {});
        // Both the paths and the bytes go into the text, in the order listed, so a file that is
        // missing, renamed or different in one byte shows.
        for (const std::string& path : output.List("")) tree += path + "\n" + output.ReadText(path);
    }
    EXPECT_EQ(trees[0], trees[1]);

    test::Content content;
    content.Write("assets/chars/rig.glb", file.Glb());
    // The clip is "wave" in the file and "wav" here. A setting for a clip that does not exist has
    // to be an error, as it would otherwise go unnoticed.
    content.Write("assets/chars/rig.gpuskin.json",
                  R"({"gltf": "rig.glb", "clips": {"wav": {"loop": true}}, "groups": [["wave"]]})");
    content.Write("materials/deckhand.mat.json", R"({"shader": "Qel/Skinned"})");
    EXPECT_THAT(ErrorOf([&] { content.Pack(); }),
                HasSubstr("rig.gpuskin.json: clips.wav: the glTF file has no animation of this name"));
}

TEST(GltfImport, AStaticMeshKeepsItsLightmapCoordinatesAndItsColoursAsTheRuntimeStoresThem) {
    GltfWriter file = Rig();
    json& attributes = file.doc["meshes"][1]["primitives"][0]["attributes"];
    // Accessor 2 is the rig's first UV set, used a second time. A skinned mesh is refused for such
    // a set, while a static one keeps it, with v flipped from 0.25 to 0.75 as in the first set.
    attributes["TEXCOORD_1"] = 2;
    // Three floats a vertex and no alpha, so the importer has to fill in the fourth component.
    attributes["COLOR_0"] = file.Accessor({0.5f, 0.25f, 1, 0, 0, 0, 1, 1, 1}, "VEC3");
    const GltfImport import = Import(file.Gltf());
    const MeshSource& crate = import.meshes[1].source;
    EXPECT_FLOAT_EQ(crate.attributes.at(host::VertexAttribute::TexCoord1)[2].y, 0.75f);
    const Vector4 color = crate.attributes.at(host::VertexAttribute::Color)[0];
    EXPECT_FLOAT_EQ(color.x, LinearToGamma(0.5f));
    EXPECT_FLOAT_EQ(color.y, LinearToGamma(0.25f));
    EXPECT_EQ(color.w, 1) << "three components are opaque";
}

/// The material section as the packer wrote it.
std::string PackMaterials(test::Content& content) {
    // Shared, because the generator stays with the content after this function returns, and a
    // later Pack may run it again. A reference to a local string would then dangle.
    auto section = std::make_shared<std::string>();
    content.Generate([section](Package& package) {
        package.filter = [section](std::string_view piece, Bytes& bytes) {
            // The filter is given each piece by its name; the bytes are copied out here and left
            // as they are.
            if (piece == Format("section/{0}", ToUnderlying(Section::MaterialDatas)))
                section->assign(bytes.begin(), bytes.end());
        };
    });
    content.Pack();
    return *section;
}

TEST(GltfImport, AMaterialNamesOneOfTheFoldersOrMakesOneWithItsShader) {
    GltfWriter file = Rig();
    file.doc["materials"][1]["extras"] = {{"shader", "Qel/Skinned"}};
    file.doc["materials"][1]["pbrMetallicRoughness"] = {{"baseColorFactor", {0.5, 0.25, 1, 1}}};
    test::Content content;
    content.Write("assets/props/crate.glb", file.Glb());
    // "deckhand" has neither a material file nor a shader of its own, so the packer can neither
    // find nor make it.
    EXPECT_THAT(ErrorOf([&] { content.Pack(); }),
                HasSubstr("assets/props/crate.glb: material \"deckhand\": there is no material "
                          "\"materials/deckhand.mat.json\", and the material has no custom property \"shader\""));

    content.Write("materials/deckhand.mat.json", R"({"shader": "Qel/Skinned"})");
    const std::string section = PackMaterials(content);
    EXPECT_THAT(section, HasSubstr("wood"));
    // The base colour, from linear to ours, is the made material's _Color.
    const std::array<float, 4> color{LinearToGamma(0.5f), LinearToGamma(0.25f), 1, 1};
    // Looks for the four floats as they lie in memory, one after the other, anywhere in the
    // section.
    EXPECT_THAT(section, HasSubstr(std::string(reinterpret_cast<const char*>(color.data()), sizeof color)));

    // "wood" is now both a file and a material that the glTF file makes through its shader
    // property, and the packer must not choose between them silently.
    content.Write("materials/wood.mat.json", R"({"shader": "Qel/Skinned"})");
    EXPECT_THAT(ErrorOf([&] { content.Pack(); }),
                HasSubstr("crate.glb: material \"wood\": another material has this name"));
}

}  // namespace
}  // namespace skiff::pack

namespace skiff::pack {
namespace {

/// A picture of 2 by 2 texels, the top row red and green, as a PNG or a JPEG file.
host::Image Checker() {
    host::Image image(2, 2);
    // Rows count from the bottom, so y = 1 is the top row. Four different colours make a flip or a
    // mirror show.
    image.SetPixel(0, 1, {255, 0, 0, 255});
    image.SetPixel(1, 1, {0, 255, 0, 255});
    image.SetPixel(0, 0, {0, 0, 255, 255});
    image.SetPixel(1, 0, {255, 255, 255, 255});
    return image;
}
std::string Png() {
    const Bytes bytes = host::EncodePng(Checker());
    return {bytes.begin(), bytes.end()};
}
std::string Jpeg() {
    std::string out;
    const host::Image image = Checker();
    // The library may hand over the file in several parts, so the callback appends to the string
    // passed as its context.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
        },
        &out, image.width, image.height, 4, image.rgba.data(), 95);
    return out;
}

/// The rig whose made material "wood" has a base colour texture of `image`, an image object of the file.
GltfWriter Textured(json image) {
    // The chain is material 1, texture 0, image 0. An image that lives in the binary buffer gets
    // its view from the caller, since that needs the finished writer.
    GltfWriter file = Rig();
    file.doc["images"] = {std::move(image)};
    file.doc["textures"] = {{{"source", 0}}};
    file.doc["materials"][1]["pbrMetallicRoughness"] = {{"baseColorTexture", {{"index", 0}}}};
    return file;
}

/// What the packer made of a content folder: its pieces, and the guids of the textures that a test names.
struct Packed {
    // Keyed by piece name, such as "native/props/art/grain.png" for a texture.
    std::map<std::string, Bytes> pieces;
    // Keyed by bundle and name with a slash between, such as "props/art/grain.png".
    std::map<std::string, int> guids;
};

Packed PackFolder(test::Content& content, std::vector<std::pair<std::string, std::string>> textures = {}) {
    // Shared with the callbacks, which the content may keep for longer than this call.
    auto packed = std::make_shared<Packed>();
    content.Generate([packed, textures](Package& package) {
        // Guids are asked for while the package exists, since the tests see nothing of it after
        // the pack.
        for (const auto& [bundle, name] : textures) packed->guids[bundle + "/" + name] = package.Guid(bundle, name);
        package.filter = [packed](std::string_view piece, Bytes& bytes) { packed->pieces[std::string(piece)] = bytes; };
    });
    content.Pack();
    return *packed;
}

std::string MaterialSection(const Packed& packed) {
    const Bytes& bytes = packed.pieces.at(Format("section/{0}", ToUnderlying(Section::MaterialDatas)));
    return {bytes.begin(), bytes.end()};
}

/// How a made material refers to a texture in its record: the property's name, the guid, and no reduced copy.
std::string TextureEntry(int guid) {
    // The zero after the guid belongs to what is sought, so a number that merely equals the guid
    // is less likely to match by chance.
    const Bytes bytes = ByteWriter().Int(guid).Int(0).Take();
    return {bytes.begin(), bytes.end()};
}

TEST(GltfImages, EveryKindOfImageBecomesATextureOfTheFileThatTheMadeMaterialTakes) {
    const Bytes expected = WriteTextureRecord(Checker(), Sampling{});
    // The texture takes the image's name, else that of the file it lies in, else the material's
    // name with its use, as in "wood_baseColor". "%20" is decoded to find the file, and the blank
    // becomes an underscore in the texture's name. The ending is .png even for a JPEG.
    const struct {
        std::string_view what;
        json image;
        std::string_view file;
        std::string_view beside;
        std::string_view texture;
    } cases[] = {
        {"in the binary file", {{"name", "grain"}, {"mimeType", "image/png"}}, "crate.glb", "", "grain.png"},
        {"a data URI", {{"uri", "data:image/png;base64," + Base64(Png())}}, "crate.gltf", "", "wood_baseColor.png"},
        {"a JPEG beside the file", {{"uri", "grain%20wood.jpg"}}, "crate.gltf", "grain wood.jpg", "grain_wood.png"},
        {"a PNG beside the file, named",
         {{"uri", "g.png"}, {"name", "Grain.001"}},
         "crate.gltf",
         "g.png",
         "Grain.001.png"},
    };
    for (const auto& [what, image, name, beside, texture] : cases) {
        SCOPED_TRACE(what);
        GltfWriter file = Textured(image);
        const bool isBinary = name.ends_with(".glb");
        // The view must be added before Glb() writes the file, as the picture's bytes go into the
        // same buffer as the meshes.
        if (isBinary) file.doc["images"][0]["bufferView"] = file.View(Png());
        test::Content content;
        content.Write("materials/deckhand.mat.json", R"({"shader": "Qel/Skinned"})");
        content.Write(Format("assets/props/{0}", name), isBinary ? file.Glb() : file.Gltf());
        if (!beside.empty())
            content.Write(Format("assets/props/{0}", beside), beside.ends_with(".jpg") ? Jpeg() : Png());
        const Packed packed = PackFolder(content, {{"props/crate_images", std::string(texture)}});
        const auto record = packed.pieces.find(Format("native/props/crate_images/{0}", texture));
        ASSERT_NE(record, packed.pieces.end());
        // JPEG loses detail, so its texels cannot be compared with the checker; for that case the
        // record just has to exist.
        if (!beside.ends_with(".jpg")) {
            EXPECT_EQ(record->second, expected);
        }
        EXPECT_THAT(MaterialSection(packed),
                    HasSubstr(TextureEntry(packed.guids.at(Format("props/crate_images/{0}", texture)))));
        // The picture lies in assets/props, where it could also be packed as a texture of the
        // folder. No piece below native/props/ may have a name that does not start with "crate".
        EXPECT_TRUE(std::ranges::none_of(packed.pieces, [](const auto& piece) {
            return piece.first.starts_with("native/props/") && !piece.first.starts_with("native/props/crate");
        })) << "a picture beside the file is the file's, not one of its folder";
    }
}

TEST(GltfImages, TwoImagesOfOneNameAreToldApartAndAPictureOfTheContentFolderIsTaken) {
    // The first image is a picture in a subfolder, which becomes a texture of its own bundle,
    // props/art. The material has to refer to that one instead of a second copy.
    GltfWriter file = Textured({{"uri", "art/grain.png"}});
    file.doc["images"].push_back({{"uri", "data:image/png;base64," + Base64(Png())}, {"name", "grain"}});
    file.doc["images"].push_back({{"uri", "data:image/png;base64," + Base64(Png())}, {"name", "grain"}});
    file.doc["textures"].push_back({{"source", 1}});
    file.doc["textures"].push_back({{"source", 2}});
    // The second and third image are used for a normal and an emissive texture. The made material
    // takes neither, which is worth a note but no error, and both images are still packed.
    file.doc["materials"][1]["normalTexture"] = {{"index", 1}};
    file.doc["materials"][1]["emissiveTexture"] = {{"index", 2}};
    test::Content content;
    content.Write("materials/deckhand.mat.json", R"({"shader": "Qel/Skinned"})");
    content.Write("assets/props/crate.gltf", file.Gltf());
    content.Write("assets/props/art/grain.png", Png());
    const Packed packed = PackFolder(content, {{"props/art", "grain.png"}});
    EXPECT_TRUE(packed.pieces.contains("native/props/art/grain.png"));
    EXPECT_FALSE(packed.pieces.contains("native/props/crate_images/grain.png")) << "the folder's picture is taken";
    // The names count on from the picture already called grain: the two embedded images become
    // grain_2 and grain_3, so none overwrites another.
    EXPECT_TRUE(packed.pieces.contains("native/props/crate_images/grain_2.png"));
    EXPECT_TRUE(packed.pieces.contains("native/props/crate_images/grain_3.png"));
    EXPECT_THAT(MaterialSection(packed), HasSubstr(TextureEntry(packed.guids.at("props/art/grain.png"))));
    EXPECT_THAT(content.GetNotes(), ElementsAre(HasSubstr("material \"wood\": its normal texture is not used"),
                                                HasSubstr("material \"wood\": its emissive texture is not used")));
}

TEST(GltfImages, AlphaModesReachTheMadeMaterial) {
    GltfWriter file = Rig();
    file.doc["materials"][1]["alphaMode"] = "MASK";
    // 0.375 is 3/8, which a float holds exactly, so the bytes sought below do not hang on
    // rounding.
    file.doc["materials"][1]["alphaCutoff"] = 0.375;
    test::Content content;
    content.Write("materials/deckhand.mat.json", R"({"shader": "Qel/Skinned"})");
    content.Write("assets/props/crate.glb", file.Glb());
    std::string section = MaterialSection(PackFolder(content));
    EXPECT_THAT(section, HasSubstr("_ALPHA_TEST"));
    const float cutoff = 0.375f;
    EXPECT_THAT(section, HasSubstr(std::string(reinterpret_cast<const char*>(&cutoff), sizeof cutoff)));

    // The cutoff stays in the document, but blending must not switch the alpha test on.
    file.doc["materials"][1]["alphaMode"] = "BLEND";
    content.Write("assets/props/crate.glb", file.Glb());
    section = MaterialSection(PackFolder(content));
    EXPECT_THAT(section, testing::Not(HasSubstr("_ALPHA_TEST")));
    // Blended as SrcAlpha, OneMinusSrcAlpha.
    for (const float factor : {5.0f, 10.0f})
        EXPECT_THAT(section, HasSubstr(std::string(reinterpret_cast<const char*>(&factor), sizeof factor)));
    // An unknown mode is refused rather than taken as opaque.
    file.doc["materials"][1]["alphaMode"] = "SMOKY";
    content.Write("assets/props/crate.glb", file.Glb());
    EXPECT_THAT(ErrorOf([&] { content.Pack(); }), HasSubstr("material \"wood\": the alpha mode \"SMOKY\" is unknown"));
}

TEST(GltfImages, DamagedCopiesAreRefusedNamingTheFileAndThePart) {
    const struct {
        std::string_view what;
        // Writes crate.bin itself, since one case cuts the buffer and the others leave it whole.
        std::function<void(GltfWriter&, test::Content&)> damage;
        std::string_view message;
    } cases[] = {
        {"a cut buffer",
         [](GltfWriter& f, test::Content& c) {
             c.Write("assets/props/crate.bin", f.GetBuffer().substr(0, f.GetBuffer().size() / 2));
         },
         "assets/props/crate.bin"},
        {"a doubled accessor count",
         [](GltfWriter& f, test::Content& c) {
             // Six positions of 12 bytes need 72, while the accessor's data are still the 36 bytes
             // of three.
             f.doc["accessors"][0]["count"] = 6;
             c.Write("assets/props/crate.bin", f.GetBuffer());
         },
         "assets/props/crate.gltf: accessor 0: reaches past the end of its buffer"},
        {"an image that is no picture",
         [](GltfWriter& f, test::Content& c) {
             // The base64 text is valid and decodes, so the refusal comes from the picture check
             // and not from the URI.
             f.doc["images"] = {{{"name", "grain"}, {"uri", "data:image/png;base64," + Base64("not a picture")}}};
             c.Write("assets/props/crate.bin", f.GetBuffer());
         },
         "assets/props/crate.gltf: image \"grain\": is not a PNG or JPEG picture"},
    };
    for (const auto& [what, damage, message] : cases) {
        GltfWriter file = Rig();
        test::Content content;
        content.Write("materials/deckhand.mat.json", R"({"shader": "Qel/Skinned"})");
        damage(file, content);
        // Written after the damage, because some cases change the document that goes into this
        // file.
        content.Write("assets/props/crate.gltf", file.Gltf("crate.bin"));
        const std::string error = ErrorOf([&] { content.Pack(); });
        EXPECT_THAT(error, HasSubstr(message)) << what;
        // The message must give the path within the content folder and not the place on disk; five
        // characters are enough to catch a root such as "/tmp/".
        EXPECT_THAT(error, testing::Not(HasSubstr(content.GetOutputFolder().substr(0, 5)))) << what << ": " << error;
    }
}

TEST(GltfImages, AMaterialThatTwoFilesMakeIsRefusedNamingBoth) {
    test::Content content;
    content.Write("materials/deckhand.mat.json", R"({"shader": "Qel/Skinned"})");
    // Both files carry "wood" with a shader, so both would make it. They share "deckhand" without
    // a clash, because that one comes from the materials folder.
    content.Write("assets/props/crate.glb", Rig().Glb());
    content.Write("assets/props/barrel.glb", Rig().Glb());
    const std::string error = ErrorOf([&] { content.Pack(); });
    // The material and both files must be in the message, whichever of the two was read first.
    EXPECT_THAT(error, HasSubstr("material \"wood\""));
    EXPECT_THAT(error, HasSubstr("assets/props/barrel.glb"));
    EXPECT_THAT(error, HasSubstr("assets/props/crate.glb"));
}

}  // namespace
}  // namespace skiff::pack
