/*
 * Drives GPU-skinned characters through the client and checks what reaches the drawing. String
 * builders write a small two-bone bar as mesh, bake and template text, which the fixture registers
 * before a test boots the client, instantiates templates, steps time and reads the results back. A
 * state arrives at a player from a direct call or from an animator, the player's layer controllers
 * keep it in a chain, and the drawn layer's data goes on to the renderers, whose batch data holds
 * it as four vectors and a bone texture. Textures come asynchronously, so tests wait for a
 * renderer to switch on before they judge its drawing.
 */
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <numeric>

#include "host/animation/controller.h"
#include "host/gfx/image.h"
#include "host/scene/transform.h"
#include "host/timeline/director.h"
#include "object/entity.h"
#include "object/node_objects.h"
#include "render/batch/batch_engine.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/memory_tracker.h"
#include "render/objects/texture_object.h"
#include "support/frames.h"
#include "world/animation/animator/animator.h"
#include "world/animation/gpuskin/anim_state.h"
#include "world/animation/gpuskin/player.h"
#include "world/animation/gpuskin/skin_stage.h"
#include "world/animation/gpuskin/ui_player.h"
#include "world/animation/timeline/timeline_asset_attach.h"
#include "world/animation/timeline/timeline_tracks.h"

namespace skiff::test {
namespace {

// Pixels to one unit of the bar. Its top, four units above its origin, thus lies 80 pixels away,
// and the one-pixel tolerance of the hand's test is a twentieth of a unit.
constexpr float kScale = 20;
// Where AddBar puts a template's origin, in pixels of the picture. The test of the pair also
// splits the picture at this x.
constexpr Vector2 kPlace{100, 40};

/// The bar of `SkinnedBar` as a baked character: its mesh, its two bones and its two states as clips of a key a
/// frame, in one texture group, with a node standing for the upper bone.
std::string BarMesh(const SkinnedBar& bar) {
    // The first five lists take one entry a vertex in the same order, so that an entry's place
    // means the same vertex in each of them. The triangles count vertices by that place.
    std::string positions, normals, uvs, weights, bones, triangles;
    for (const SkinnedBar::Vertex& v : bar.vertices) {
        // Has to run before the vertex's own entries are appended, since it tells the first vertex
        // by the text still being empty: the first gets no separator, the second is preceded by ",
        // ".
        const auto comma = [](std::string& text) { text += text.empty() ? "" : ", "; };
        comma(positions), comma(normals), comma(uvs), comma(weights), comma(bones);
        positions += Format("[{0}, {1}, {2}]", v.position.x, v.position.y, v.position.z);
        normals += "[0, 0, -1]";
        uvs += "[0, 0]";
        // A vertex has four slots for bones and the bar uses two. The other two carry weight 0, so
        // that the bone index 0 beside them adds nothing.
        weights += Format("[{0}, {1}, 0, 0]", v.weights[0], v.weights[1]);
        bones += Format("[{0}, {1}, 0, 0]", v.bones[0], v.bones[1]);
    }
    for (const uint16_t index : bar.indices) triangles += (triangles.empty() ? "" : ", ") + std::to_string(index);
    // Doubled braces come out of Format as single ones. The lists are put in as arguments and not
    // parsed again, so braces inside an argument need no doubling, which the nested templates
    // further down rely on.
    return Format(R"({{"positions": [{0}], "normals": [{1}], "uv0": [{2}], "boneWeights": [{3}],
        "boneIndices": [{4}], "triangles": [{5}]}})",
                  positions, normals, uvs, weights, bones, triangles);
}

std::string BarClip(int state) {
    std::string slide, bend;
    for (int f = 0; f < SkinnedBar::kFrameCount; ++f) {
        const float t = static_cast<float>(f) / 30;
        // Of the lower bone only the slide along x is written, and of the upper bone only its
        // turn. The upper bone's place above the lower one comes from the bake's own bone list.
        const Matrix4x4 lower = SkinnedBar::Pose(state, f, 0);
        // The turn at frame 3 is 36 degrees in state 0 and -45 degrees in state 1. These have to
        // agree with SkinnedBar::Pose, because the hand's test compares the played clip with the
        // poses from there.
        const float degrees = state == 0 ? 12.0f * f : -15.0f * f;
        const Quaternion turn = Quaternion::Euler(0, 0, degrees);
        slide += Format("{0}[{1}, {2}, 0, 0]", f ? ", " : "", t, lower.GetPosition().x);
        bend += Format("{0}[{1}, {2}, {3}, {4}, {5}]", f ? ", " : "", t, turn.x, turn.y, turn.z, turn.w);
    }
    return Format(R"({{"frameRate": 30, "length": {0}, "loop": true,
        "bones": {{"lower": {{"position": [{1}]}}, "upper": {{"rotation": [{2}]}}}}}})",
                  static_cast<float>(SkinnedBar::kFrameCount) / 30, slide, bend);
}

// The three clips share one group and so one texture, in which they follow each other in the
// listed order: "back" starts where "swing" ends. The words behind @ are placeholders that the
// fixture's constructor replaces with clips.
constexpr std::string_view kBake = R"({"mesh": "bar.mesh.json",
    "bones": [{"name": "lower"}, {"name": "upper", "parent": "lower", "position": [0, 2, 0]}],
    "clips": {"swing": @swing, "back": @back, "once": @once}, "groups": [["swing", "back", "once"]],
    "nodes": ["upper"]})";

// The player and the renderers name the same bake. States go by names of their own, "Swing" for
// the baked clip "swing", and the bone "upper" drives the node "Hand", which is a child of the
// root and not of a bone.
constexpr std::string_view kCharacter = R"({"name": "Bar", "GPUSkinPlayer": {"bake": "skins/bar", "renderers": ".",
    "layers": [{"states": {"Swing": "swing", "Back": "back"}}]},
    "GPUSkinRenderers": {"bake": "skins/bar", "renderers": ["Body"], "bones": {"upper": "Hand"}},
    "children": [
        {"name": "Body", "MeshAttach": {"meshes": [{"mesh": "skins/bar.mesh"}]}, "MeshFilter": {},
         "MeshRenderer": {}, "MaterialAttach": {"materials": [{"material": "skinned.mat"}]}},
        {"name": "Hand", "Transform": {}}]})";

// The UI player's form of the bar: its layer names the renderers and bone links itself, so there
// is no separate renderers component, and its states go by the baked clips' names. The material
// already carries the simple keyword.
constexpr std::string_view kModel = R"({"name": "Model", "GPUSkinAnimationPlayer": {"bake": "skins/bar",
    "layers": [{"renderers": ["Body"], "states": ["swing", "once"], "bones": {"upper": "Hand"}}]},
    "children": [
        {"name": "Body", "MeshAttach": {"meshes": [{"mesh": "skins/bar.mesh"}]}, "MeshFilter": {},
         "MeshRenderer": {}, "MaterialAttach": {"materials": [{"material": "simple.mat"}]}},
        {"name": "Hand", "Transform": {}}]})";

/// The bar with the in-house animator on its root, whose states last 2 s and follow the baked ones by name.
constexpr std::string_view kAnimated = R"({"name": "Animated", "Animator": {"controller": "anims/bar/bar.controller"},
    "GPUSkinPlayer": {"bake": "skins/bar", "renderers": ".", "animator": ".",
        "layers": [{"states": {"Swing": "swing", "Wave": "back"}}]},
    "GPUSkinRenderers": {"bake": "skins/bar", "renderers": ["Body"], "bones": {}},
    "children": [
        {"name": "Body", "MeshAttach": {"meshes": [{"mesh": "skins/bar.mesh"}]}, "MeshFilter": {},
         "MeshRenderer": {}, "MaterialAttach": {"materials": [{"material": "skinned.mat"}]}}]})";

/// Two bars on the in-house animator of their root.
constexpr std::string_view kDuo = R"({"name": "Duo", "Animator": {"controller": "anims/bar/bar.controller"},
    "children": [@bar, @bar]})";
// One bar of the duo. Its animator path "/" leads to the template's root, so two of these bars
// listen to one animator, while "." in the other paths means the bar's own node.
constexpr std::string_view kDuoBar = R"({"name": "@name", "GPUSkinPlayer": {"bake": "skins/bar", "renderers": ".",
    "animator": "/", "layers": [{"states": {"Swing": "swing", "Wave": "back"}}]},
    "GPUSkinRenderers": {"bake": "skins/bar", "renderers": ["Body"], "bones": {}},
    "children": [{"name": "Body", "MeshAttach": {"meshes": [{"mesh": "skins/bar.mesh"}]}, "MeshFilter": {},
                  "MeshRenderer": {}, "MaterialAttach": {"materials": [{"material": "skinned.mat"}]}}]})";

/// Two characters of two bakes in one template, side by side: the bar and the bar with a third bone above its two.
constexpr std::string_view kPair = R"({"name": "Pair", "children": [
    {"name": "Short", "Transform": {"position": [-3, 0, 0]},
     "GPUSkinPlayer": {"bake": "skins/bar", "renderers": ".", "layers": [{"states": {"Swing": "swing"}}]},
     "GPUSkinRenderers": {"bake": "skins/bar", "renderers": ["Body"], "bones": {}},
     "children": [{"name": "Body", "MeshAttach": {"meshes": [{"mesh": "skins/bar.mesh"}]}, "MeshFilter": {},
                   "MeshRenderer": {}, "MaterialAttach": {"materials": [{"material": "skinned.mat"}]}}]},
    {"name": "Tall", "Transform": {"position": [3, 0, 0]},
     "GPUSkinPlayer": {"bake": "skins/tall", "renderers": ".", "layers": [{"states": {"Swing": "swing"}}]},
     "GPUSkinRenderers": {"bake": "skins/tall", "renderers": ["Body"], "bones": {}},
     "children": [{"name": "Body", "MeshAttach": {"meshes": [{"mesh": "skins/tall.mesh"}]}, "MeshFilter": {},
                   "MeshRenderer": {}, "MaterialAttach": {"materials": [{"material": "skinned.mat"}]}}]}]})";

/// The real client, batch drawing, with the bar packed as a GPU-skinned template.
class Player : public BatchStage {
protected:
    // gtest builds a fresh fixture for each test and runs this before the test's body, so the
    // assets and templates stand before Boot. Tests with templates of their own define them ahead
    // of Boot as well.
    Player() {
        std::string bake(kBake);
        bake.replace(bake.find("@swing"), 6, BarClip(0));
        bake.replace(bake.find("@back"), 5, BarClip(1));
        // The same keys as "swing" with the loop flag turned off, so that a test can tell the two
        // by looping alone. The 12 is the length of the text that is replaced, and the other
        // counts in these replacements work the same way.
        std::string once = BarClip(0);
        once.replace(once.find("\"loop\": true"), 12, "\"loop\": false");
        bake.replace(bake.find("@once"), 5, once);
        ui.Write("assets/skins/bar.mesh.json", BarMesh(bar));
        ui.Write("assets/skins/bar.gpuskin.json", bake);
        // The tall character wears the same mesh as the bar; what sets it apart is the third bone
        // of its bake.
        ui.Write("assets/skins/tall.mesh.json", BarMesh(bar));
        std::string tall = bake;
        const std::string_view upper = R"("position": [0, 2, 0]})";
        // The bone list stands ahead of the clips in the bake, so the first match is the upper
        // bone's entry. The new bone goes in right behind it, as the upper bone's child.
        tall.replace(tall.find(upper), upper.size(),
                     R"("position": [0, 2, 0]}, {"name": "tip", "parent": "upper", "position": [0, 2, 0]})");
        ui.Write("assets/skins/tall.gpuskin.json", tall);
        ui.Write("materials/skinned.mat.json", R"({"shader": "Qel/Skinned"})");
        ui.Write("materials/simple.mat.json", R"({"shader": "Qel/Skinned", "keywords": ["ENABLE_SKIN_GPU_SIMPLE"]})");
        ui.Define("bar", kCharacter);
        ui.Define("model", kModel);
        ui.Define("animated", kAnimated);
        ui.Define("pair", kPair);
        ui.Define("pair_swapped", SwapChildren(kPair));
        // The same, culled completely when unseen, with a node for the upper bone.
        std::string culled(kAnimated);
        culled.replace(culled.find("\"bones\": {}"), 11, R"("bones": {"upper": "Hand"})");
        culled.replace(culled.find("\"anims/bar/bar.controller\""), 26,
                       R"("anims/bar/bar.controller", "cullingMode": 2)");
        // The last "]}" of the text closes the root's list of children and the root itself, so the
        // node lands beside "Body" and not inside it. A search from the front would hit an inner
        // list.
        culled.replace(culled.rfind("]}"), 2, R"(, {"name": "Hand", "Transform": {}}]})");
        ui.Define("culled", culled);
        // The same, with an upper layer that plays the other state.
        std::string layered(kAnimated);
        layered.replace(layered.find("\"anims/bar/bar.controller\""), 26, "\"anims/bar/layered.controller\"");
        // Adds a second layer to the player, matching the second layer of the controller written
        // below, which has weight 1. The name "Back" stands in both, as the layer's state here and
        // as the controller's state there.
        layered.replace(layered.find("\"Wave\": \"back\"}}]"), 17,
                        R"("Wave": "back"}}, {"name": "Upper", "states": {"Back": "back"}}])");
        ui.Define("layered", layered);
        ui.Write("assets/anims/bar/layered.controller.json", R"({"layers": [{"name": "Base Layer", "states": [
            {"name": "Swing", "clip": "anims/bar/long.anim"}]},
            {"name": "Upper", "weight": 1, "states": [{"name": "Back", "clip": "anims/bar/long.anim"}]}]})");
        // A clip that holds the mesh node's z at 0 from 0 s to 2 s. It moves nothing and is there
        // to give the animator's states a length of 2 s, unlike that of the baked clips.
        ui.Write("assets/anims/bar/long.anim.json", R"({"wrapMode": "Loop", "curves": [{"path": "Body",
            "component": "Orrin_Transform", "property": "m_LocalPosition_z", "keys": [[0, 0], [2, 0]]}]})");
        ui.Write("assets/anims/bar/bar.controller.json", R"({"layers": [{"name": "Base Layer", "states": [
            {"name": "Swing", "clip": "anims/bar/long.anim"}, {"name": "Wave", "clip": "anims/bar/long.anim"}]}]})");
        std::string duo(kDuo);
        // A search finds the first placeholder that is left, so "First" fills the first place and
        // "Second" the next. The name is put in before the bar goes into the template, and the
        // inserted text holds no "@bar" that the second round could hit.
        for (const std::string_view name : {"First", "Second"}) {
            std::string one(kDuoBar);
            one.replace(one.find("@name"), 5, name);
            duo.replace(duo.find("@bar"), 4, one);
        }
        ui.Define("duo", duo);
        ui.Set("isUseRAnimator", "true");
    }

    // Instantiates a template at the common place and scale without starting a state. The caller
    // steps some frames first where it needs the components ready, and may move or scale the node
    // afterwards.
    RGUINode& AddBar(std::string_view name = "bar") {
        RGUINode* node = ui.Instantiate(name);
        node->transform->SetPosition(Vector3(kPlace));
        node->transform->SetLocalScale({kScale, kScale, kScale});
        return *node;
    }

    /// A bar that swings, once its texture has come and its renderers are on.
    struct Swinging {
        // The members are references, so a structured binding gives a test names for the live
        // objects and copies nothing. Their order here is the order of the names in such a
        // binding.
        RGUINode& node;
        RGUIGPUSkinPlayer& player;
        RGUIGPUSkinRenderers& renderers;
    };
    // Boots the client itself, so a test that uses it does not boot on its own and defines any
    // further template beforehand. On return the state "Swing" has been playing for as long as the
    // texture took to come.
    Swinging AddSwingingBar() {
        Boot();
        RGUINode& node = AddBar();
        StepFrames(2);
        auto* player = node.GetCom<RGUIGPUSkinPlayer>();
        auto* renderers = node.GetCom<RGUIGPUSkinRenderers>();
        EXPECT_TRUE(player && renderers);
        player->PlayState(Hash("Swing"), 0, 0, 1);
        // The renderer stays forced off until the state's texture is there, so its coming on marks
        // the point from which the batch data and the picture can be judged.
        EXPECT_TRUE(ui.Await([&] { return renderers->GetRenderer(0)->GetForceRenderingOff() == false; }));
        return {node, *player, *renderers};
    }

    // States are looked up by the hash of "Base Layer.Swing" and the like, prefix included. A hash
    // of the bare "Swing" would be another number.
    static int Hash(std::string_view state) { return host::StringToHash(Format("Base Layer.{0}", state)); }
    // Counts whatever is not black over the whole picture, so it tells a drawn bar from none but
    // not one bar from another. It takes a new screenshot at each call.
    int LitPixels() {
        const host::Image picture = ui.Screenshot();
        return picture.width * picture.height - CountPixels(picture, kBlack);
    }

    /// The template with its two characters in the other order.
    static std::string SwapChildren(std::string_view pair) {
        // Cuts the text at the two children. The last "]}" closes the root, so everything from
        // "Tall" up to there is the second child with its own brackets intact.
        const std::size_t tall = pair.find(R"({"name": "Tall")"), end = pair.rfind("]}");
        const std::size_t shortStart = pair.find(R"({"name": "Short")");
        // The short character ends at the last comma before the tall one, which separates the two.
        // Leaving that comma out and writing a new one between the swapped children keeps the list
        // valid.
        return Format("{0}{1}, {2}{3}", pair.substr(0, shortStart), pair.substr(tall, end - tall),
                      pair.substr(shortStart, pair.rfind(',', tall) - shortStart), pair.substr(end));
    }

    // Members are initialised before the constructor's body runs, which already reads the vertices
    // from here to write the meshes.
    SkinnedBar bar;
};

TEST_F(Player, TheBarIsHiddenUntilItsTextureComesAndItsHandFollowsTheDrawnBone) {
    Boot();
    RGUINode& node = AddBar();
    StepFrames(2);
    auto* player = node.GetCom<RGUIGPUSkinPlayer>();
    auto* renderers = node.GetCom<RGUIGPUSkinRenderers>();
    ASSERT_TRUE(player && renderers);
    ASSERT_TRUE(player->IsInit());
    ASSERT_EQ(renderers->GetRendererCount(), 1);
    ASSERT_EQ(renderers->GetBoneNodes().size(), 1u);
    EXPECT_EQ(LitPixels(), 0) << "off until the first state";
    EXPECT_EQ(player->GetController()->updateFrameCount, -1) << "with nothing to draw, no load is polled";
    // An instance's load priority reaches its controller, no lower than the actors' own.
    RGUIGameObjects::UpdateAttachLoadPriority(node.GetGameObject(), LoadPriority::Sync);
    EXPECT_EQ(player->GetController()->loadPriority, LoadPriority::Sync);
    RGUIGameObjects::UpdateAttachLoadPriority(node.GetGameObject(), LoadPriority::Low);
    EXPECT_EQ(player->GetController()->loadPriority, LoadPriority::ActorAnimationClip);

    player->PlayState(Hash("Swing"), 0, 0, 1);
    EXPECT_EQ(LitPixels(), 0) << "the texture is still on its way";
    ASSERT_TRUE(ui.Await([&] { return renderers->GetRenderer(0)->GetForceRenderingOff() == false; }));
    EXPECT_GT(LitPixels(), 600);
    SavePicture("gpuskin_player_bar");

    // The hand's node is the upper bone's: the bar's top, two units above it, lies where the shader draws it. The
    // node turns along the arc between two frames and the shader along the chord, which part by less than a pixel
    // within the clip; its last frame jumps back to the first, which the samples stay short of.
    const host::Transform& hand = *renderers->GetBoneNodes()[0]->transform;
    for (int sample = 0; sample < 10; ++sample) {
        // Each sample starts the state afresh without a fade, so that the sampled time counts from
        // zero: 0.021 s for the first sample and 0.21 s for the last. Samples that ran on from
        // each other would soon cross the loop's jump.
        player->PlayState(Hash("Swing"), 0, 0, 1);
        StepSeconds(0.021 * (sample + 1));
        const float clock = GPUSkinUtil::Time();
        const RGUIGPUSkinAnimStateData& state =
            *player->GetLayerControllers()[0]->GetAnimState().currentAnimStateData();
        // Repeats the shader's choice of frames on the CPU. A time of 2.6 frames gives steps 2.6,
        // so the pose lies between frames 2 and 3, at 0.6 of the way. The remainder takes the last
        // frame's follower back to frame 0.
        const float passTime = clock - state.setStateTime;
        const float steps = passTime / GPUSkinAnimationClip::ANIM_FRAME_TIME;
        const int frame = static_cast<int>(std::floor(steps)) % SkinnedBar::kFrameCount;
        const int next = (frame + 1) % SkinnedBar::kFrameCount;
        const float between = steps - std::floor(steps);
        // The vertex is moved by both poses and the two results are mixed, as a straight line
        // between two points. Mixing the turns first would give the arc that the node follows.
        const Vector3 top = LerpUnclamped(SkinnedBar::Pose(0, frame, 1).MultiplyPoint3x4({0, 4, 0}),
                                          SkinnedBar::Pose(0, next, 1).MultiplyPoint3x4({0, 4, 0}), between);
        const Vector3 drawn = Vector3(kPlace) + top * kScale;
        // The upper bone sits two units up in the bind pose, so the mesh's point (0, 4, 0) is (0,
        // 2, 0) seen from the hand. Both sides therefore name the same point, one through the
        // poses and one through the node's matrix.
        const Vector3 followed = hand.GetLocalToWorldMatrix().MultiplyPoint3x4({0, 2, 0});
        EXPECT_LT(Distance(drawn, followed), 1.0f) << sample;
    }
}

TEST_F(Player, StatesReachTheRenderersAsTheFourVectors) {
    Boot();
    RGUINode& node = AddBar();
    StepFrames(2);
    auto* player = node.GetCom<RGUIGPUSkinPlayer>();
    auto* renderers = node.GetCom<RGUIGPUSkinRenderers>();
    player->PlayState(Hash("Swing"), 0, 0, 1);
    ASSERT_TRUE(ui.Await([&] { return renderers->GetRenderer(0)->GetForceRenderingOff() == false; }));
    const auto& [info1, info2, info3, info4] = renderers->GetSkinInfo();
    const RBatchRendererData& data = renderers->GetRenderer(0)->batchData;
    // In the second vector y is the clip's number of frames, z the progress of a fade and w the
    // frames of the state faded into. Without a fade z is 0 and w is 1.
    EXPECT_EQ(info2, Vector4(2, SkinnedBar::kFrameCount, 0, 1));
    EXPECT_EQ(info3.x, 1);
    EXPECT_EQ(info3.z, static_cast<float>(data.GetBoneTexture()->GetWidth()));
    EXPECT_EQ(info4, Vector4(1, 1, 0, 0));
    // The batch data keeps its own copy of the vectors, and the instanced drawing reads from
    // there, so the first row has to equal the renderers' vector.
    EXPECT_EQ(data.GetSkinRows()[0], info1);

    // A fade into the other state: the second state's start, position and length join.
    player->PlayState(Hash("Back"), 0, 0.5f, 2);
    StepSeconds(0.1);
    // A copy, so that the four vectors compared below belong to one moment of the fade.
    const std::array<Vector4, 4> fading = renderers->GetSkinInfo();
    EXPECT_GT(fading[1].z, 0);
    EXPECT_LT(fading[1].z, 1);
    EXPECT_EQ(fading[1].w, SkinnedBar::kFrameCount);
    // The speed 2 that "Back" was started with stands beside the first state's own speed in x.
    EXPECT_EQ(fading[3].y, 2);
    // A bone takes three texels a frame, so with two bones "swing" fills 6 texels a frame, and
    // "back" begins after 6 times the number of frames.
    EXPECT_EQ(fading[0].w, static_cast<float>(SkinnedBar::kFrameCount * SkinnedBar::kBoneCount * 3));

    // Speed −2 plays at 0.00001, layer −1 on layer 0, and a layer past the count not at all.
    player->PlayState(Hash("Swing"), -1, 0, -2);
    EXPECT_FLOAT_EQ(player->GetLayerControllers()[0]->GetAnimState().currentAnimStateData()->speed, 0.00001f);
    // Comparing the pointers shows more than comparing the state's name would: a call that started
    // the same state anew would leave different data in the chain.
    const auto* before = player->GetLayerControllers()[0]->GetAnimState().currentAnimStateData();
    player->PlayState(Hash("Back"), 5, 0, 1);
    EXPECT_EQ(player->GetLayerControllers()[0]->GetAnimState().currentAnimStateData(), before);

    // Off and on again: the chain is dropped, and the next state starts without a fade.
    node.GetGameObject()->SetActive(false);
    StepFrames(1);
    node.GetGameObject()->SetActive(true);
    StepFrames(1);
    EXPECT_TRUE(player->GetLayerControllers()[0]->GetAnimState().isNone());
    player->PlayState(Hash("Back"), 0, 0.3f, 1);
    // The fade of 0.3 s is asked for but there is no earlier state to fade from. A chain of two
    // would mean that the state from before the switch-off had survived.
    EXPECT_EQ(player->GetLayerControllers()[0]->GetAnimState().GetStateDataCount(), 1);
}

/// Whether the renderer's batch data holds the vectors and texture that the player draws now, to the bit.
testing::AssertionResult RecordHolds(const RGUIGPUSkinRenderers& renderers, const RTexture* texture) {
    // Compares the batch data with the renderers' own vectors, so it catches a record that lags
    // behind its renderers. Whether the renderers agree with the player's layer is left to
    // DrawsLayer.
    const RBatchRendererData& data = renderers.GetRenderer(0)->batchData;
    const std::array<Vector4, 4>& record = data.GetSkinRows();
    const std::array<Vector4, 4>& drawn = renderers.GetSkinInfo();
    for (int row = 0; row < 4; ++row) {
        for (int i = 0; i < 4; ++i) {
            if (record[row][i] != drawn[row][i]) {
                return testing::AssertionFailure()
                       << "row " << row << " lane " << i << ": " << record[row][i] << " for " << drawn[row][i];
            }
        }
    }
    if (data.GetBoneTexture().Get() != texture) return testing::AssertionFailure() << "another texture";
    if (data.GetGPUSkinAnimMode() != ToUnderlying(renderers.AnimMode())) return testing::AssertionFailure() << "mode";
    return testing::AssertionSuccess();
}

// Guards against a shortcut going too far: when nothing has changed for some frames the records
// need no writing, but the next state, fade, mode or texture must still get through. Hence the
// runs of ten quiet frames between the steps.
TEST_F(Player, AStateFadeOrTextureAfterAQuietStretchStillReachesTheRecords) {
    auto [node, bar, skin] = AddSwingingBar();
    RGUIGPUSkinPlayer* player = &bar;
    RGUIGPUSkinRenderers* renderers = &skin;
    // A reference into the renderer, so the reads further down see the records as they are at that
    // moment and not as they were here.
    const RBatchRendererData& data = renderers->GetRenderer(0)->batchData;
    RTexture* const full = data.GetBoneTexture().Get();
    ASSERT_TRUE(full);
    StepFrames(10);
    EXPECT_TRUE(RecordHolds(*renderers, full)) << "quiet";

    // A new state after the quiet frames: its start and place.
    StepSeconds(0.1);
    // Read right before the state starts with no step in between, so that the start time in the
    // record can be compared exactly.
    float started = GPUSkinUtil::Time();
    player->PlayState(Hash("Back"), 0, 0, 1);
    StepFrames(1);
    EXPECT_TRUE(RecordHolds(*renderers, full)) << "a new state";
    EXPECT_EQ(data.GetSkinRows()[0].x, started);

    // A fade moves its progress every frame, and its end takes the faded state out.
    StepFrames(10);
    player->PlayState(Hash("Swing"), 0, 0.3f, 1);
    StepFrames(1);
    float progress = data.GetSkinRows()[1].z;
    // Three steps of 0.05 s after one frame, and the same again after the change of mode, come to
    // 0.2 s and a frame. The fade of 0.3 s is thus still running at the last of these looks, and
    // its progress has to grow at each.
    for (int frame = 0; frame < 3; ++frame) {
        StepSeconds(0.05);
        EXPECT_TRUE(RecordHolds(*renderers, full)) << "fading, frame " << frame;
        EXPECT_GT(data.GetSkinRows()[1].z, progress) << frame;
        progress = data.GetSkinRows()[1].z;
    }
    // A mode switched mid-fade reaches the records and the keywords, the texture staying and the fade going on.
    player->SetAnimMode(GPUSkinAnimMode::OneBone);
    StepSeconds(0.05);
    EXPECT_TRUE(RecordHolds(*renderers, full)) << "one bone, fading";
    EXPECT_GT(data.GetSkinRows()[1].z, progress);
    EXPECT_TRUE(renderers->GetRenderer(0)->GetMaterial()->IsKeywordEnabled("ENABLE_SKIN_GPU_ONE_RUNTIME"));
    // Takes the clock to more than 0.5 s after the start of the fade, well past its 0.3 s, and the
    // further frame lets the shortened chain reach the records.
    StepSeconds(0.3);
    StepFrames(1);
    EXPECT_TRUE(RecordHolds(*renderers, full)) << "after the fade";
    EXPECT_EQ(data.GetSkinRows()[1].z, 0);
    EXPECT_EQ(data.GetSkinRows()[1].w, 1);

    // Simple mode draws from the other texture once it arrives, with its keyword.
    StepFrames(10);
    player->SetAnimMode(GPUSkinAnimMode::Simple);
    player->PlayState(Hash("Back"), 0, 0, 1);
    ASSERT_TRUE(ui.Await([&] { return data.GetBoneTexture().Get() != full; }));
    // The wait above would also end on an empty texture, which differs from the full one too. This
    // makes sure that a texture really came.
    EXPECT_TRUE(data.GetBoneTexture());
    EXPECT_TRUE(RecordHolds(*renderers, data.GetBoneTexture().Get())) << "simple";
    EXPECT_EQ(data.GetGPUSkinAnimMode(), ToUnderlying(GPUSkinAnimMode::Simple));
    EXPECT_TRUE(renderers->GetRenderer(0)->GetMaterial()->IsKeywordEnabled("ENABLE_SKIN_GPU_SIMPLE"));

    // Off and on again, the renderers take the state anew.
    node.GetGameObject()->SetActive(false);
    StepFrames(1);
    node.GetGameObject()->SetActive(true);
    // The wait below takes frames, yet the record must show the time at which the state was
    // started and not the time at which the renderer came on.
    started = GPUSkinUtil::Time();
    player->PlayState(Hash("Swing"), 0, 0, 1);
    ASSERT_TRUE(ui.Await([&] { return renderers->GetRenderer(0)->GetForceRenderingOff() == false; }));
    EXPECT_TRUE(RecordHolds(*renderers, data.GetBoneTexture().Get())) << "on again";
    EXPECT_EQ(data.GetSkinRows()[0].x, started);
}

TEST_F(Player, EachFrameOfAFadeShowsTheChainAsItStandsThen) {
    auto [node, player, renderers] = AddSwingingBar();
    // A reference to the layer, whose chain changes as fades end. The chain's current state is
    // therefore fetched anew in each round of the loop and not kept.
    const RGUIGPUSkinLayerController& layer = *player.GetLayerControllers()[0];
    // A fade into Back, overtaken by one into Swing: a chain of three, whose first two go when the second fade ends.
    player.PlayState(Hash("Back"), 0, 0.2f, 1);
    // Only 0.05 s of the first fade's 0.2 s pass before the second begins, so the state that is
    // faded from is itself still half faded in.
    StepSeconds(0.05);
    player.PlayState(Hash("Swing"), 0, 0.3f, 1);
    const float fadeStart = GPUSkinUtil::Time();
    int fadingFrames = 0;
    // The 25 steps of 0.02 s cover 0.5 s, of which the fade takes 0.3 s: some 14 frames show it
    // running and the rest show the state alone.
    for (int frame = 0; frame < 25; ++frame) {
        StepSeconds(0.02);
        const RGUIGPUSkinAnimStateData& current = *layer.GetAnimState().currentAnimStateData();
        // The newest state has a parent for as long as it fades in. During that time the parent is
        // the first state that the data describes and the newest the second; afterwards the newest
        // stands alone as the first.
        const bool isFading = current.parent != nullptr;
        const RGUIGPUSkinAnimStateData& shown = isFading ? *current.parent : current;
        const GPUSkinMaterialData& material = layer.GetMaterialData();
        const GPUSkinClipRuntimeData& clip = layer.GetClipData();
        fadingFrames += isFading;
        EXPECT_EQ(isFading, GPUSkinUtil::Time() - fadeStart < 0.3f) << frame;
        EXPECT_EQ(material.isBlend, isFading ? 1 : 0) << frame;
        EXPECT_EQ(material.setStateTime, shown.setStateTime) << frame;
        // The two progresses belong to different fades. The first is how far the parent has come
        // over the state before it, the second how far the newest has come over the parent. Both
        // are 0 once the newest stands alone.
        EXPECT_EQ(material.blendProgress, isFading ? shown.blendProgress : 0) << frame;
        EXPECT_EQ(material.blendProgress1, isFading ? current.blendProgress : 0) << frame;
        EXPECT_EQ(clip.blendProgress, shown.blendProgress) << frame;
        EXPECT_EQ(clip.currentClipData, shown.animClipData) << frame;
        EXPECT_EQ(clip.blendClipData1, isFading ? current.animClipData : nullptr) << frame;
        EXPECT_TRUE(RecordHolds(renderers, renderers.GetRenderer(0)->batchData.GetBoneTexture().Get())) << frame;
    }
    // Keeps the loop from passing without having seen both cases: a fade that ended at once or
    // never ended would agree with some of the checks above.
    EXPECT_TRUE(fadingFrames > 3 && fadingFrames < 25) << "the fade and its end, " << fadingFrames;
}

/// Whether the renderer's batch data holds, to the bit and shown, what the player's only layer draws now, and whether
/// that is its lone state as the chain holds it.
testing::AssertionResult DrawsLayer(const RGUIGPUSkinPlayer& player, const RGUIGPUSkinRenderers& renderers) {
    // Compares the batch data with vectors built afresh from the layer, so it notices renderers
    // that the player forgot to tell. It looks at the first layer and the first renderer.
    const RGUIMeshRenderer& renderer = *renderers.GetRenderer(0);
    const RBatchRendererData& data = renderer.batchData;
    const RGUIGPUSkinLayerController& layer = *player.GetLayerControllers()[0];
    const std::array<Vector4, 4> wanted = GetSkinInfo(layer.GetMaterialData());
    const std::array<Vector4, 4>& record = data.GetSkinRows();
    for (int row = 0; row < 4; ++row) {
        for (int i = 0; i < 4; ++i) {
            // Comparing the bits keeps 0 and -0 apart, which a comparison of the floats would take
            // as equal.
            if (std::bit_cast<uint32_t>(record[row][i]) != std::bit_cast<uint32_t>(wanted[row][i])) {
                return testing::AssertionFailure()
                       << "row " << row << " lane " << i << ": " << record[row][i] << " for " << wanted[row][i];
            }
        }
    }
    const RGUIGPUSkinAnimStateData& state = *layer.GetAnimState().currentAnimStateData();
    const bool isSimple = player.GetAnimMode() == GPUSkinAnimMode::Simple;
    // Simple mode reads from a texture of its own, in which a clip starts at another place, so the
    // expected start has to be chosen by the mode.
    const int place = isSimple ? state.animClipData->animPosIndexSimple : state.animClipData->animPosIndex;
    // Holds only when no fade is running. During one, the first lanes describe the older state,
    // while the chain's current state is the newer one.
    if (wanted[0].x != state.setStateTime || wanted[3].x != state.speed || wanted[0].z != static_cast<float>(place))
        return testing::AssertionFailure() << "the layer's data is not its state's";
    if (renderer.GetForceRenderingOff()) return testing::AssertionFailure() << "off";
    if (!data.GetBoneTexture()) return testing::AssertionFailure() << "no texture";
    if (data.GetGPUSkinAnimMode() != ToUnderlying(player.GetAnimMode())) return testing::AssertionFailure() << "mode";
    return testing::AssertionSuccess();
}

TEST_F(Player, TheFirstStateOfARendererDrawsWithItsOwnMaterialWhateverTheMode) {
    // A second bar whose shared material carries the simple keyword, not drawn by its player.
    std::string simple(kCharacter);
    simple.replace(simple.find("skinned.mat"), 11, "simple.mat");
    ui.Define("simple_bar", simple);
    // Boots the client, so the template with the simple material had to be defined above. This
    // first bar is here to provide a loaded bone texture.
    auto [node, bar, skin] = AddSwingingBar();
    const Ref<RTexture> texture = skin.GetRenderer(0)->batchData.GetBoneTexture();
    ASSERT_TRUE(texture);
    RGUINode& other = AddBar("simple_bar");
    auto* renderers = other.GetCom<RGUIGPUSkinRenderers>();
    ASSERT_TRUE(renderers);
    RGUIMeshRenderer* renderer = renderers->GetRenderer(0);
    ASSERT_TRUE(ui.Await([&] { return renderer->GetSharedMaterial() != nullptr; }));
    ASSERT_FALSE(renderer->GetSharedMaterial()->isCloned);

    // Mode None, which the batch data also holds before any state: the renderer still takes a clone of its own,
    // with every skinning keyword off.
    GPUSkinMaterialData material;
    material.boneTex = texture;
    material.animMode = GPUSkinAnimMode::None;
    // Goes to the renderers directly, past the player, since a player that draws would bring a
    // mode of its own. A renderer that compared just the mode would find None already in place and
    // skip taking its clone.
    renderers->PlayState(material);
    ASSERT_TRUE(renderer->GetSharedMaterial());
    EXPECT_TRUE(renderer->GetSharedMaterial()->isCloned);
    EXPECT_FALSE(renderer->GetSharedMaterial()->IsKeywordEnabled("ENABLE_SKIN_GPU_SIMPLE"));
    // The keyword is cleared on the clone alone. The original is shared, so switching it there
    // would change whatever else draws with it.
    EXPECT_TRUE(renderer->GetOrignalSharedMaterial()->IsKeywordEnabled("ENABLE_SKIN_GPU_SIMPLE"));
}

// A renderer that was given a shared material again, as a change of material quality or of clothes does, draws with
// a clone of it that carries the mode's keywords from the next state on, though the state itself did not change.
TEST_F(Player, ARendererGivenASharedMaterialAgainTakesACloneWithTheModesKeywordsAtTheNextState) {
    auto [node, bar, skin] = AddSwingingBar();
    RGUIMeshRenderer* renderer = skin.GetRenderer(0);
    // Filled once and handed over twice below without a change, so the second call can't be told
    // from the first by its data. What must be noticed is the renderer's material.
    GPUSkinMaterialData material;
    material.boneTex = renderer->batchData.GetBoneTexture();
    material.animMode = GPUSkinAnimMode::OneBone;
    const bool wasBatch = RBatchEngine::isUseRBatchDraw;
    // Runs the same steps with batch drawing and without it. The switch is static and outlives the
    // loop, which is why its earlier value goes back in afterwards.
    for (const bool isBatch : {true, false}) {
        RBatchEngine::isUseRBatchDraw = isBatch;
        skin.PlayState(material);
        ASSERT_TRUE(renderer->GetSharedMaterial()->isCloned) << isBatch;
        // Puts the shared original back in place of the clone, and the next line makes sure that
        // it did before the state is given again.
        renderer->SetSharedMaterial(renderer->GetOrignalSharedMaterial());
        ASSERT_FALSE(renderer->GetSharedMaterial()->isCloned);
        skin.PlayState(material);
        EXPECT_TRUE(renderer->GetSharedMaterial()->isCloned) << isBatch;
        EXPECT_TRUE(renderer->GetSharedMaterial()->IsKeywordEnabled("ENABLE_SKIN_GPU_ONE_RUNTIME")) << isBatch;
    }
    RBatchEngine::isUseRBatchDraw = wasBatch;
}

TEST_F(Player, ARecordWithoutStoredBoundsStillDraws) {
    auto [node, player, renderers] = AddSwingingBar();
    // As a record whose bounds struct holds none: the renderer keeps its mesh's bounds, and states still draw.
    renderers.localBounds.clear();
    // Switching the renderers off forces the player to hand its state over again in the next
    // frame, and that is when the missing bounds are met.
    renderers.SetRenderingOff(true);
    StepFrames(1);
    EXPECT_FALSE(renderers.GetRenderer(0)->GetForceRenderingOff());
}

TEST_F(Player, ACharacterWithoutRenderersOrWithABoneLinkThatLeadsNowhereNamesItsTemplate) {
    ui.Define("hollow",
              R"({"name": "Hollow", "GPUSkinRenderers": {"bake": "skins/bar", "renderers": [], "bones": {}}})");
    // The template lists no renderers, so the message is due while it is instantiated. It has to
    // carry the bundle and asset names of the node's entity, by which a broken template can be
    // found.
    Boot();
    RGUINode* node = ui.Instantiate("hollow");
    const std::string names =
        Format("abName : {0}  assetName : {1}", node->GetEntity()->GetAbName(), node->GetEntity()->GetAssetName());
    EXPECT_TRUE(ui.log.Has("[GPUSkin] MeshRenderer 为空   " + names)) << names;
    EXPECT_EQ(node->GetCom<RGUIGPUSkinRenderers>()->GetRendererCount(), 0);
    EXPECT_EQ(LinkBoneNode(*node, 3, 999), nullptr);
    EXPECT_TRUE(ui.log.Has("[GPUSkin] MeshRenderer Link对象 为空   " + names));
}

// A player whose record names no bake has no controller: it says so at each attempt to start, and being switched off
// and on again, or destroyed, asks nothing of the controller that it lacks.
TEST_F(Player, APlayerWithoutAControllerSaysSoAndStaysIdleThroughEveryChange) {
    ui.Define("bare", R"({"name": "Bare", "GPUSkinPlayer": {}})");
    Boot();
    RGUINode* node = ui.Instantiate("bare");
    auto* player = node->GetCom<RGUIGPUSkinPlayer>();
    ASSERT_TRUE(player);
    const std::string line = Format("【GPUSkin】 AnimController 为空   gameObject : {0}", node->GetName());
    // The number of messages at the start is taken as it comes, and what follows counts from
    // there, so the test does not depend on how many attempts the start makes.
    const int atStart = ui.log.Count(line, LogLevel::Error);
    EXPECT_GE(atStart, 1);
    EXPECT_FALSE(player->IsInit());
    node->SetGoActive(false);
    node->SetGoActive(true);
    StepFrames(2);
    // Two frames have passed since the node came back, and there is one more message. An attempt
    // in every frame would have written more.
    EXPECT_EQ(ui.log.Count(line, LogLevel::Error), atStart + 1) << "once for the enable's attempt";
    EXPECT_FALSE(player->IsInit());
    // Nothing is checked after this call or after the destruction. Both have to run through
    // although there is no controller to pass them on to.
    player->PlayState(Hash("Swing"), 0, 0, 1);
    StepFrames(1);
    RGUIGameObjects::Destroy(node->GetGameObject());
    StepFrames(1);
}

// Runs through the ways in which a player's or its renderers' data can change, and looks after
// each whether the renderers show the layer again. A player that skips quiet frames must notice
// changes made behind its back as well.
TEST_F(Player, AQuietPlayerLeavesItsRenderersUntilSomethingThatFeedsThemChanges) {
    auto [node, bar, skin] = AddSwingingBar();
    RGUIGPUSkinPlayer& player = bar;
    RGUIGPUSkinRenderers& renderers = skin;
    StepFrames(3);
    ASSERT_TRUE(DrawsLayer(player, renderers));
    // Data of the player's own, shifted, as another hand might write it.
    const auto shifted = [&](float seconds) {
        // Built when a change is carried out and not when the list is written, so it starts from
        // the layer's data as the changes before have left it.
        GPUSkinMaterialData material = player.GetLayerControllers()[0]->GetMaterialData();
        material.boneTex = renderers.GetRenderer(0)->batchData.GetBoneTexture();
        material.animMode = player.GetAnimMode();
        material.setStateTime += seconds;
        return material;
    };
    // The changes run in this order on one bar and build on each other: the speed 2 of the second
    // and the one-bone mode of the third stay in force to the end, where the last two checks look
    // for them.
    const std::pair<std::string_view, std::function<void()>> changes[] = {
        {"the same state again, later", [&] { player.PlayState(Hash("Swing"), 0, 0, 1); }},
        {"the same state at another speed", [&] { player.PlayState(Hash("Swing"), 0, 0, 2); }},
        {"another mode without a state", [&] { player.SetAnimMode(GPUSkinAnimMode::OneBone); }},
        {"the renderers switched off", [&] { renderers.SetRenderingOff(true); }},
        {"other data written into the renderers", [&] { renderers.PlayState(shifted(5)); }},
        {"a cut-scene come and gone",
         [&] {
             player.PlayCG(shifted(-3), nullptr);
             StepFrames(2);
             player.CGEnd();
         }},
    };
    for (const auto& [change, make] : changes) {
        // Moves the clock on, so that the same state started again gets another start time.
        // Without it the first change would have nothing to show.
        StepSeconds(0.1);
        make();
        StepFrames(1);
        EXPECT_TRUE(DrawsLayer(player, renderers)) << change;
        // A second look after quiet frames, since data that is right in the frame of the change
        // might still be overwritten or dropped by the ones after it.
        StepFrames(3);
        EXPECT_TRUE(DrawsLayer(player, renderers)) << change << ", then quiet";
    }
    EXPECT_EQ(renderers.GetRenderer(0)->batchData.GetSkinRows()[3].x, 2);
    EXPECT_EQ(renderers.GetRenderer(0)->batchData.GetGPUSkinAnimMode(), ToUnderlying(GPUSkinAnimMode::OneBone));
}

TEST_F(Player, ACutSceneSetsItsProgressByTheClockAndOpensTheBoundsUntilItsEnd) {
    auto [node, bar, skin] = AddSwingingBar();
    RGUIGPUSkinPlayer* player = &bar;
    RGUIGPUSkinRenderers* renderers = &skin;
    const RBatchRendererData& data = renderers->GetRenderer(0)->batchData;
    // A copy made before the cut-scene widens the bounds, to compare with once it has ended.
    const Bounds stored = data.GetOverrideLocalBounds();

    // A replace clip without a curve clip: no bone requests and no sampling, and the cut-scene still draws.
    GPUSkinMaterialData material = player->GetLayerControllers()[0]->GetMaterialData();
    player->PlayCG(material, nullptr);
    ASSERT_TRUE(player->GetCG());
    EXPECT_TRUE(data.IsUseOverrideLocalBounds());
    // The stored bounds fit the character's own clips, while a cut-scene's clip may carry it
    // anywhere. A box of 10000 units a side keeps it from being culled.
    EXPECT_EQ(data.GetOverrideLocalBounds().GetSize(), Vector3(10000, 10000, 10000));
    StepFrames(2);
    EXPECT_GT(LitPixels(), 600);

    // Half of a 60-frame state: its start lies 30 frames back.
    const float clock = GPUSkinUtil::Time();
    // The clock was read just before and no time is stepped in between, so the start time can be
    // worked out from it.
    player->SetCGProgress(0.5f, 60);
    EXPECT_FLOAT_EQ(player->GetCG()->materialData.setStateTime,
                    clock - 60 * GPUSkinAnimationClip::ANIM_FRAME_TIME * 0.5f);

    player->CGEnd();
    EXPECT_FALSE(player->GetCG());
    EXPECT_EQ(data.GetOverrideLocalBounds().GetSize(), stored.GetSize());
}

/// A cut-scene of two replace tracks, each on a bar of its own: the first replays the swing, the second the way back.
std::string DuoCutScene() {
    // Gives each actor a name of its own, by which the track's binding finds it. The deduced
    // return type is a plain string, so the reference that replace returns to the local text is
    // copied out.
    const auto bar = [](std::string_view name) {
        std::string character(kCharacter);
        return character.replace(character.find("\"Bar\""), 5, Format("\"{0}\"", name));
    };
    // The two tracks name different curve clips and the same texture, which is how the bake keeps
    // them: two clips of one group.
    const auto track = [](std::string_view clip) {
        return Format(R"({{"type": "GPUSkinReplaceTrack", "assets": [
            {{"type": "GPUSkinAnimClip", "asset": "skins/bar_clips/{0}"}},
            {{"type": "GPUSkinAnimTex", "asset": "skins/bar_textures/bar_0_simple"}}]}})",
                      clip);
    };
    // The first track goes to the first binding and the second to the second, so "swing" plays on
    // A and "back" on B.
    return Format(R"({{"name": "Duo", "CGController": {{}},
        "TimelineAssetAttach": {{"timeline": "cg/duo.timeline", "tracks": [{0}, {1}], "bindings": ["A", "B"]}},
        "children": [{{"name": "Director", "PlayableDirector": {{"wrapMode": "Hold"}}}}, {2}, {3}]}})",
                  track("swing"), track("back"), bar("A"), bar("B"));
}

TEST_F(Player, TwoReplaceTracksOfACutSceneDriveTwoActors) {
    // The first clip's fields are given by hand; the packer writes the second's from the bake.
    const std::string clip = Format(R"({{"start": 0, "duration": 2, "fields": {{"boneCount": "{0}",
        "isLooping": "true", "frameLength": "{1}", "animPosIndexSimple": "0", "texSizeSimple": "16,9"}}}})",
                                    SkinnedBar::kBoneCount, SkinnedBar::kFrameCount);
    // Names the bake and the clip in place of the fields. What the packer makes of it is checked
    // on the second actor: the clip's length, its looping, its place and the size of its texture.
    const std::string baked = R"({"start": 0, "duration": 2, "baked": {"bake": "skins/bar", "clip": "back"}})";
    ui.Write("assets/cg/duo.timeline.json",
             Format(R"({{"tracks": [{{"name": "A", "type": "GPUSkinReplaceAnimTrack", "clips": [{0}]}},
                 {{"name": "B", "type": "GPUSkinReplaceAnimTrack", "clips": [{1}]}}]}})",
                    clip, baked));
    Boot(DuoCutScene());
    auto* attach = ui.Get<RGUITimelineAssetAttach>();
    ASSERT_NE(attach, nullptr);
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    std::array<RGUIGPUSkinPlayer*, 2> players{};
    for (int i = 0; i < 2; ++i) {
        RGUINode& node = *ui.Find(i == 0 ? "A" : "B");
        // Puts the two bars 120 pixels apart.
        node.transform->SetPosition(Vector3(kPlace.x + 120.0f * i, kPlace.y, 0));
        node.transform->SetLocalScale({kScale, kScale, kScale});
        players[i] = node.GetCom<RGUIGPUSkinPlayer>();
        ASSERT_NE(players[i], nullptr);
    }
    // Each track plays on its own actor, with its own clip.
    ASSERT_TRUE(ui.Await([&] { return players[0]->GetCG() && players[1]->GetCG(); }));
    // These refer into the players' cut-scene data and are good for as long as the cut-scene
    // plays, so nothing below ends it.
    const GPUSkinCG& first = *players[0]->GetCG();
    const GPUSkinCG& second = *players[1]->GetCG();
    ASSERT_TRUE(first.animClip && second.animClip);
    EXPECT_NE(first.animClip, second.animClip);
    EXPECT_TRUE(first.materialData.boneTex && second.materialData.boneTex);
    // The way back lies after the swing in the texture that they share.
    EXPECT_EQ(second.materialData.boneCount, SkinnedBar::kBoneCount);
    EXPECT_EQ(second.materialData.frameLength, SkinnedBar::kFrameCount);
    EXPECT_TRUE(second.materialData.isLooping);
    // The same layout as in the bar's own states: three texels a bone and frame, with the whole of
    // "swing" ahead of "back".
    EXPECT_EQ(second.materialData.animPosIndex, 3 * SkinnedBar::kBoneCount * SkinnedBar::kFrameCount);
    const RTexture& texture = *second.materialData.boneTex;
    EXPECT_EQ(second.materialData.boneTexSize, (std::array{texture.GetWidth(), texture.GetHeight()}));

    // Their bone nodes follow their own clips: one bar bends left, the other right.
    StepSeconds(0.1);
    // Local positions, so that neither the distance between the bars nor their scale enters into
    // the difference.
    const std::array<Vector3, 2> hands{ui.Find("A/Hand")->transform->GetLocalPosition(),
                                       ui.Find("B/Hand")->transform->GetLocalPosition()};
    EXPECT_GT(Distance(hands[0], hands[1]), 0.05f);
}

TEST_F(Player, TwoCurveClipEntriesFillTheFirstTwoOfThreeReplaceClipsAndTheTextureFillsAll) {
    // The three clips bring no data of their own, so whatever they hold in the end came from the
    // track's list of assets.
    ui.Write("assets/cg/trio.timeline.json", R"({"tracks": [{"name": "A", "type": "GPUSkinReplaceAnimTrack", "clips": [
        {"start": 0, "duration": 1}, {"start": 1, "duration": 1}, {"start": 2, "duration": 1}]}]})");
    std::string character(kCharacter);
    character.replace(character.find("\"Bar\""), 5, "\"A\"");
    Boot(Format(R"({{"name": "Trio", "CGController": {{}},
        "TimelineAssetAttach": {{"timeline": "cg/trio.timeline", "tracks": [{{"type": "GPUSkinReplaceTrack", "assets": [
            {{"type": "GPUSkinAnimClip", "asset": "skins/bar_clips/swing"}},
            {{"type": "GPUSkinAnimClip", "asset": "skins/bar_clips/back"}},
            {{"type": "GPUSkinAnimTex", "asset": "skins/bar_textures/bar_0_simple"}}]}}], "bindings": ["A"]}},
        "children": [{{"name": "Director", "PlayableDirector": {{}}}}, {0}]}})",
                character));
    auto* attach = ui.Get<RGUITimelineAssetAttach>();
    ASSERT_NE(attach, nullptr);
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    auto* director = ui.Find("Director")->GetGameObject()->GetComponent<host::PlayableDirector>();
    ASSERT_TRUE(director && director->GetPlayableAsset());
    // The director has a single track, so its first output is the replace track. The order of its
    // clips is the order in which the entries are given out.
    const std::span<const host::TimelineClip> clips =
        std::as_const(*director->GetPlayableAsset()->GetOutputs()[0].sourceObject).GetClips();
    ASSERT_EQ(clips.size(), 3u);
    std::array<const GPUSkinReplaceClipAssets*, 3> assets{};
    for (std::size_t i = 0; i < clips.size(); ++i) {
        assets[i] = RGUITimelineTracks::FindReplaceAssets(clips[i]);
        ASSERT_NE(assets[i], nullptr) << i;
        EXPECT_TRUE(assets[i]->animTex) << i;
        EXPECT_EQ(assets[i]->animTex, assets[0]->animTex) << i;
    }
    EXPECT_TRUE(assets[0]->animClip && assets[1]->animClip);
    EXPECT_NE(assets[0]->animClip, assets[1]->animClip);
    // With two curve clips for three replace clips the last stays empty: the second is not used
    // again, while the one texture goes to all three.
    EXPECT_EQ(assets[2]->animClip, nullptr) << "no third curve clip";
}

// A curve clip entry whose names another entry of the cut-scene loaded as a UI clip finds a UI clip there, which is no
// curve clip: its replace clip gets none.
TEST_F(Player, ACurveClipEntryThatNamesAUiClipFillsItsReplaceClipWithNone) {
    // An ordinary UI animation that moves a panel along x. It can be loaded but has no bone
    // curves.
    ui.Write("assets/anims/ui/slide.anim.json", R"({"wrapMode": "Loop", "curves": [{"path": "Panel",
        "component": "Orrin_RectTransform", "property": "m_AnchoredPosition_x", "keys": [[0, 0], [1, 10]]}]})");
    ui.Write("assets/cg/mixed.timeline.json", R"({"tracks": [
        {"name": "Caption", "type": "RAnimationTrack", "clips": [{"start": 0, "duration": 1}]},
        {"name": "A", "type": "GPUSkinReplaceAnimTrack", "clips": [{"start": 0, "duration": 1}]}]})");
    Boot(R"({"name": "Mixed", "CGController": {},
        "TimelineAssetAttach": {"timeline": "cg/mixed.timeline", "tracks": [
            {"type": "RAnimationTrack", "assets": [{"type": "RAnimationClip", "asset": "anims/ui/slide.anim"}]},
            {"type": "GPUSkinReplaceTrack", "assets": [{"type": "GPUSkinAnimClip", "asset": "anims/ui/slide.anim"}]}]},
        "children": [{"name": "Director", "PlayableDirector": {}}]})");
    auto* attach = ui.Get<RGUITimelineAssetAttach>();
    ASSERT_NE(attach, nullptr);
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    auto* director = ui.Find("Director")->GetGameObject()->GetComponent<host::PlayableDirector>();
    ASSERT_TRUE(director && director->GetPlayableAsset());
    // The second output is the replace track, as the tracks stand in the order of the timeline.
    // The first one, the caption's, is what loads the asset as a UI clip.
    const host::TimelineClip& clip =
        std::as_const(*director->GetPlayableAsset()->GetOutputs()[1].sourceObject).GetClips()[0];
    const GPUSkinReplaceClipAssets* assets = RGUITimelineTracks::FindReplaceAssets(clip);
    ASSERT_TRUE(assets);
    EXPECT_EQ(assets->animClip, nullptr);
}

// The bone texture counts against the memory tag of whoever loaded it first: a cut-scene loads its own as it loads its
// clips, under the default tag.
TEST_F(Player, ACutSceneLoadsItsBoneTextureUnderTheDefaultMemoryTag) {
    ui.Write(
        "assets/cg/lone.timeline.json",
        R"({"tracks": [{"name": "A", "type": "GPUSkinReplaceAnimTrack", "clips": [{"start": 0, "duration": 1}]}]})");
    // There is no character in this scene, so no player's controller can load the texture before
    // the cut-scene does, and the memory is counted by the cut-scene's load alone.
    Boot(R"({"name": "Lone", "CGController": {},
        "TimelineAssetAttach": {"timeline": "cg/lone.timeline", "tracks": [{"type": "GPUSkinReplaceTrack", "assets": [
            {"type": "GPUSkinAnimTex", "asset": "skins/bar_textures/bar_0_simple"}]}]},
        "children": [{"name": "Director", "PlayableDirector": {}}]})");
    auto* attach = ui.Get<RGUITimelineAssetAttach>();
    ASSERT_NE(attach, nullptr);
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    auto* director = ui.Find("Director")->GetGameObject()->GetComponent<host::PlayableDirector>();
    ASSERT_TRUE(director && director->GetPlayableAsset());
    const host::TimelineClip& clip =
        std::as_const(*director->GetPlayableAsset()->GetOutputs()[0].sourceObject).GetClips()[0];
    const GPUSkinReplaceClipAssets* assets = RGUITimelineTracks::FindReplaceAssets(clip);
    ASSERT_TRUE(assets && assets->animTex);
    EXPECT_EQ(RMemoryTracker::GetGraphicMemTag(MemoryTag::GpuSkinTexture), 0);
    EXPECT_GT(RMemoryTracker::GetGraphicMemTag(MemoryTag::Default), 0);
}

// The shader reads the bones from a flat texture. A cube texture named as a replace clip's bone texture still comes
// and is handed to the clip, but the character is played without a bone texture.
TEST_F(Player, AReplaceClipWhoseBoneTextureIsACubeTexturePlaysWithoutOne) {
    // A strip of 4 by 24 pixels holds the six faces of a cube, each 4 by 4, and the settings file
    // beside it has it loaded as a cube texture.
    ui.Write("assets/skies/sky.png", AsText(host::EncodePng(host::Image(4, 24))));
    ui.Write("assets/skies/sky.png.json", R"({"cubemap": true})");
    ui.Write("assets/cg/cube.timeline.json",
             Format(R"({{"tracks": [{{"name": "A", "type": "GPUSkinReplaceAnimTrack", "clips": [{{"start": 0,
                 "duration": 2, "fields": {{"boneCount": "{0}", "isLooping": "true", "frameLength": "{1}",
                 "animPosIndexSimple": "0", "texSizeSimple": "4,24"}}}}]}}]}})",
                    SkinnedBar::kBoneCount, SkinnedBar::kFrameCount));
    std::string character(kCharacter);
    character.replace(character.find("\"Bar\""), 5, "\"A\"");
    Boot(Format(R"({{"name": "Cube", "CGController": {{}},
        "TimelineAssetAttach": {{"timeline": "cg/cube.timeline", "tracks": [{{"type": "GPUSkinReplaceTrack", "assets": [
            {{"type": "GPUSkinAnimClip", "asset": "skins/bar_clips/swing"}},
            {{"type": "GPUSkinAnimTex", "asset": "skies/sky.png"}}]}}], "bindings": ["A"]}},
        "children": [{{"name": "Director", "PlayableDirector": {{}}}}, {0}]}})",
                character));
    auto* attach = ui.Get<RGUITimelineAssetAttach>();
    ASSERT_NE(attach, nullptr);
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState() == TimelineLoadState::Loaded; }));
    auto* director = ui.Find("Director")->GetGameObject()->GetComponent<host::PlayableDirector>();
    ASSERT_TRUE(director && director->GetPlayableAsset());
    const host::TimelineClip& clip =
        std::as_const(*director->GetPlayableAsset()->GetOutputs()[0].sourceObject).GetClips()[0];
    const GPUSkinReplaceClipAssets* assets = RGUITimelineTracks::FindReplaceAssets(clip);
    ASSERT_TRUE(assets);
    // Shows that the cube texture did arrive at the clip. Without this check the missing bone
    // texture further down might just as well come from a failed load.
    EXPECT_TRUE(dynamic_cast<RCubemap*>(assets->animTex.Get()));

    auto* player = ui.Find("A")->GetCom<RGUIGPUSkinPlayer>();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(ui.Await([&] { return player->GetCG().has_value(); }));
    EXPECT_TRUE(player->GetCG()->animClip);
    EXPECT_EQ(player->GetCG()->materialData.boneTex, nullptr);
    // The size comes from the clip's fields and not from a texture, so it is there although no
    // texture is.
    EXPECT_EQ(player->GetCG()->materialData.boneTexSize, (std::array{4, 24}));
}

// No test code calls PlayState here. The state has to come from the animator on the same node,
// under the player's names for it.
TEST_F(Player, TheAnimatorsStatesReachThePlayerWithTheirFades) {
    Boot();
    ui.ShowDefined("animated");
    auto* player = ui.Get<RGUIGPUSkinPlayer>();
    ASSERT_TRUE(player && player->GetAnimator());
    ASSERT_TRUE(ui.Await([&] { return !player->GetLayerControllers()[0]->GetAnimState().isNone(); }));
    // Refers to the layer's chain itself, so the checks after the cross-fade see it with the
    // second state added.
    const RGUIGPUSkinAnimState& chain = player->GetLayerControllers()[0]->GetAnimState();
    EXPECT_EQ(chain.currentAnimStateData()->animClipData->nameHash, Hash("Swing"));
    EXPECT_EQ(chain.GetStateDataCount(), 1);

    // A fade of half a 2 s clip is a fade of 1 s into the state.
    ASSERT_EQ(ui.Run("Find('', 'Animator'):CrossFade('Wave', 0.5, -1)"), "");
    StepFrames(1);
    // The old state stays in the chain for as long as the new one fades in, hence two.
    ASSERT_EQ(chain.GetStateDataCount(), 2);
    EXPECT_EQ(chain.currentAnimStateData()->animClipData->nameHash, Hash("Wave"));
    EXPECT_FLOAT_EQ(chain.rootAnimStateData()->crossFadeTime, 1);
}

TEST_F(Player, OfTwoPlayersOnOneAnimatorTheOneThatHearsItKeepsHearingItWhenTheOtherIsSwitchedOff) {
    Boot();
    RGUINode& duo = *ui.ShowDefined("duo");
    // Gives both players time to find the animator and ask for its states, so that the lookup
    // below has its answer.
    StepFrames(2);
    RGUIGPUSkinPlayer* players[] = {duo.FindChildNodeByPath("First")->GetCom<RGUIGPUSkinPlayer>(),
                                    duo.FindChildNodeByPath("Second")->GetCom<RGUIGPUSkinPlayer>()};
    const RGUICom* animator = players[0]->GetAnimator();
    ASSERT_TRUE(animator && players[1]->GetAnimator() == animator);
    // An animator reports to one player: the first that asked.
    RGUIGPUSkinPlayer* hearing = GPUSkinStatePlayers::Find(*animator);
    ASSERT_TRUE(hearing == players[0] || hearing == players[1]);
    // Which of the two asked first is not laid down, so the test takes whichever hears the
    // animator and goes on with the other one.
    RGUIGPUSkinPlayer* other = hearing == players[0] ? players[1] : players[0];

    other->node->SetGoActive(false);
    StepFrames(1);
    // Switching a player off may take back its own claim to the animator but not the claim of
    // another. The cross-fade that follows then shows that states still arrive and not just that
    // the entry is there.
    EXPECT_EQ(GPUSkinStatePlayers::Find(*animator), hearing);
    ASSERT_EQ(ui.Run("Find('', 'Animator'):CrossFade('Wave', 0, -1)"), "");
    StepFrames(1);
    const RGUIGPUSkinAnimStateData* current = hearing->GetLayerControllers()[0]->GetAnimState().currentAnimStateData();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->animClipData->nameHash, Hash("Wave"));
}

TEST_F(Player, TheHighestLayerThatPlaysAndWeighsSomethingIsDrawn) {
    Boot();
    ui.ShowDefined("layered");
    auto* player = ui.Get<RGUIGPUSkinPlayer>();
    auto* renderers = ui.Get<RGUIGPUSkinRenderers>();
    ASSERT_TRUE(player && renderers && player->GetLayerControllers().size() == 2);
    ASSERT_TRUE(ui.Await([&] { return renderers->GetRenderer(0)->GetForceRenderingOff() == false; }));
    // The layers get their states separately, so the renderer can come on through the base before
    // the upper layer has anything to draw.
    ASSERT_TRUE(ui.Await([&] { return player->GetLayerControllers()[1]->CanRender(); }));
    // The z of the first vector is the texel at which the drawn clip starts. As the two states
    // start at different places in one texture, it tells which layer is drawn.
    const auto drawnTexel = [&] { return static_cast<int>(renderers->GetSkinInfo()[0].z); };
    StepFrames(1);
    EXPECT_EQ(drawnTexel(), bar.firstTexels[1]) << "the upper layer over the base";

    // Weighing nothing, it still plays, and the base is drawn.
    auto* animator = static_cast<RGUIAnimator*>(player->GetAnimator());
    animator->SetLayerWeight(1, 0);
    StepFrames(1);
    // Having a state to draw and being chosen for drawing are two things: the weight 0 affects the
    // second and leaves the first alone.
    EXPECT_TRUE(player->GetLayerControllers()[1]->CanRender());
    EXPECT_EQ(drawnTexel(), bar.firstTexels[0]);
    // Half a weight is enough to win. The layers are not mixed: the highest one with some weight
    // is drawn whole, so the texel is again exactly the upper one's.
    animator->SetLayerWeight(1, 0.5f);
    StepFrames(1);
    EXPECT_EQ(drawnTexel(), bar.firstTexels[1]);

    // A state that the layer does not have: an upper layer stops drawing, and the base keeps what it plays.
    player->PlayState(Hash("Nowhere"), 1, 0, 1);
    StepFrames(1);
    EXPECT_FALSE(player->GetLayerControllers()[1]->CanRender());
    EXPECT_TRUE(player->GetLayerControllers()[1]->GetAnimState().isNone());
    EXPECT_EQ(drawnTexel(), bar.firstTexels[0]);
    // The same unknown state for the base. There is no layer below to fall back on, so dropping
    // what it plays would leave nothing to draw.
    player->PlayState(Hash("Nowhere"), 0, 0, 1);
    StepFrames(1);
    const RGUIGPUSkinAnimStateData* base = player->GetLayerControllers()[0]->GetAnimState().currentAnimStateData();
    ASSERT_TRUE(base);
    EXPECT_EQ(base->animClipData->nameHash, Hash("Swing"));
    EXPECT_EQ(drawnTexel(), bar.firstTexels[0]);
}

TEST_F(Player, CulledCompletelyOffScreenItsBoneNodesStayWhileItsRenderersTakeTheStates) {
    Boot();
    RGUINode& node = *ui.ShowDefined("culled");
    node.transform->SetPosition(Vector3(kPlace));
    node.transform->SetLocalScale({kScale, kScale, kScale});
    auto* renderers = ui.Get<RGUIGPUSkinRenderers>();
    ASSERT_TRUE(renderers && renderers->GetBoneNodes().size() == 1);
    ASSERT_TRUE(ui.Await([&] { return renderers->GetRenderer(0)->GetForceRenderingOff() == false; }));
    const host::Transform& hand = *renderers->GetBoneNodes()[0]->transform;
    // Local to the character, so that moving the whole character below does not count as a
    // movement of the bone's node.
    Vector3 place = hand.GetLocalPosition();
    StepSeconds(0.1);
    EXPECT_NE(hand.GetLocalPosition(), place) << "seen, the node follows the bone";

    node.transform->SetPosition({-10000, kPlace.y, 0});
    StepFrames(2);
    // Makes sure that the renderers count as unseen before the state changes. Otherwise a node
    // that stays put would prove nothing.
    ASSERT_TRUE(renderers->IsAllRendererNotVisible());
    place = hand.GetLocalPosition();
    const Vector4 before = renderers->GetSkinInfo()[0];
    ASSERT_EQ(ui.Run("Find('', 'Animator'):CrossFade('Wave', 0, -1)"), "");
    StepSeconds(0.2);
    // The step of 0.2 s would have moved the node if it still followed its bone, as the 0.1 s
    // before did while the bar was in sight.
    EXPECT_EQ(hand.GetLocalPosition(), place) << "unseen, it stays put";
    EXPECT_NE(renderers->GetSkinInfo()[0], before) << "while the renderers take the new state";

    node.transform->SetPosition(Vector3(kPlace));
    StepFrames(2);
    StepSeconds(0.1);
    EXPECT_NE(hand.GetLocalPosition(), place) << "seen again, it follows again";
}

// Runs with the children in both orders, so that a template-wide mix-up, where the first child's
// bake served for both, shows up whichever child comes first.
TEST_F(Player, TwoCharactersOfTwoBakesInOneTemplateEachPlayTheirOwnAndBothDraw) {
    Boot();
    for (const std::string_view name : {"pair", "pair_swapped"}) {
        SCOPED_TRACE(name);
        RGUINode& pair = AddBar(name);
        StepFrames(2);
        RGUINode* bodies[] = {pair.FindChildNodeByPath("Short"), pair.FindChildNodeByPath("Tall")};
        ASSERT_TRUE(bodies[0] && bodies[1]);
        for (RGUINode* body : bodies) body->GetCom<RGUIGPUSkinPlayer>()->PlayState(Hash("Swing"), 0, 0, 1);
        // Waits for both, as the two bakes have textures of their own that may arrive at different
        // times.
        ASSERT_TRUE(ui.Await([&] {
            return std::ranges::all_of(bodies, [](RGUINode* body) {
                return body->GetCom<RGUIGPUSkinRenderers>()->GetRenderer(0)->GetForceRenderingOff() == false;
            });
        }));
        const RGUIGPUSkinAnimController* controllers[] = {bodies[0]->GetCom<RGUIGPUSkinPlayer>()->GetController(),
                                                          bodies[1]->GetCom<RGUIGPUSkinPlayer>()->GetController()};
        EXPECT_EQ(controllers[0]->boneCount, 2);
        EXPECT_EQ(controllers[1]->boneCount, 3) << "the tall one plays its own bake";
        StepFrames(1);
        // Each bar is drawn in its own half of the picture.
        const host::Image picture = ui.Screenshot();
        const auto lit = [&](int from, int to) {
            int count = 0;
            for (int y = 0; y < picture.height; ++y) {
                // A distance of more than 2 from black leaves out pixels that are off by a trace
                // of rounding.
                for (int x = from; x < to; ++x) count += ColorDistance(picture.GetPixel(x, y), kBlack) > 2;
            }
            return count;
        };
        // The characters stand 3 units to either side of the template's origin, which is 60 pixels
        // at the scale of 20: the short one around x = 40, the tall one around x = 160, with the
        // border at 100 between them.
        const int middle = static_cast<int>(kPlace.x);
        EXPECT_GT(lit(0, middle), 0) << "the short one";
        EXPECT_GT(lit(middle, picture.width), 0) << "the tall one";
        // Out of the way of the next.
        pair.transform->SetPosition({-10000, kPlace.y, 0});
        StepFrames(2);
    }
}

TEST_F(Player, TwoHundredBarsOfOneTextureAreDrawnInstanced) {
    Boot();
    std::vector<RGUIGPUSkinPlayer*> players;
    for (int i = 0; i < 200; ++i) {
        RGUINode& node = AddBar();
        // Twenty columns and ten rows: x runs from 10 to 295 and y from 10 to 208, with the bars
        // scaled down to 4 pixels a unit to fit.
        node.transform->SetPosition(Vector3(10 + 15 * (i % 20), 10 + 22 * (i / 20), 0));
        node.transform->SetLocalScale({4, 4, 4});
        players.push_back(node.GetCom<RGUIGPUSkinPlayer>());
    }
    StepFrames(2);
    for (RGUIGPUSkinPlayer* player : players) player->PlayState(Hash("Swing"), 0, 0, 1);
    ASSERT_TRUE(ui.Await([&] {
        return std::ranges::all_of(players, [](RGUIGPUSkinPlayer* player) {
            // The list of textures is empty until a load is asked for, so this is tested before
            // its first entry is read.
            return !player->GetController()->texLoadStates.empty() &&
                   player->GetController()->texLoadStates[0].state == GPUSkinAssetState::Override;
        });
    }));
    StepFrames(1);
    // Sharing the controller is what gives the bars one texture, and bars with different textures
    // could not go into one instanced draw.
    EXPECT_EQ(RGUIGPUSkinAnimControllerShared::GetCount(), 1) << "one controller for every instance";
    const std::vector<int> draws = DrawFrame();
    SavePicture("gpuskin_player_crowd");
    // The frame's draws come as a list of instance counts. Their sum shows that no bar was left
    // out, while their number shows the grouping: fewer than 20 draws for 200 bars is over ten
    // bars a draw on average.
    const int instanced = std::accumulate(draws.begin(), draws.end(), 0);
    EXPECT_GE(instanced, 200);
    EXPECT_LT(draws.size(), 20u) << "not one draw each";
}

TEST_F(Player, AnAnimationAttachPlaysTheDefaultStatesOfItsGpuSkinEntriesOnLayersInEntryOrder) {
    ui.Write("assets/anims/ui/still.anim.json", R"({"curves": [{"path": "", "component": "Orrin_RectTransform",
        "property": "m_SizeDelta_x", "keys": [[0, 1], [1, 1]]}]})");
    // The model with a second layer; of three entries, the first and the last drive the player's two layers.
    std::string model(kModel);
    const std::string_view firstLayerEnd = R"("bones": {"upper": "Hand"}}])";
    // Swaps the end of the layer list for the same end with a second layer behind it. Both layers
    // drive the same renderer and offer the same two states.
    model.replace(model.find(firstLayerEnd), firstLayerEnd.size(),
                  R"("bones": {"upper": "Hand"}}, {"renderers": ["Body"], "states": ["swing", "once"]}])");
    // Writes one entry, whose default state is also the name of its single clip. The flag decides
    // whether it goes to the GPU-skinned player or stays an ordinary animation.
    const auto entry = [](std::string_view animation, std::string_view state, bool isGPUSkin) {
        return Format(R"({{"animation": "{0}", "defaultName": "{1}", "isGPUSkin": {2},
            "clips": [{{"clip": "anims/ui/still.anim", "name": "{1}"}}]}})",
                      animation, state, isGPUSkin ? "true" : "false");
    };
    ui.Define("attached", Format(R"({{"name": "Attached", "AnimationAttach": {{"gpuSkinPlayer": "Model",
        "animations": [{0}, {1}, {2}]}}, "children": [{{"name": "First", "Animation": {{}}}},
        {{"name": "Plain", "Animation": {{}}}}, {{"name": "Last", "Animation": {{}}}}, {3}]}})",
                                 entry("First", "once", true), entry("Plain", "swing", false),
                                 entry("Last", "swing", true), model));
    Boot();
    RGUINode& node = AddBar("attached");
    auto* player = node.FindChildNodeByPath("Model")->GetCom<RGUIGPUSkinAnimationPlayer>();
    ASSERT_TRUE(player);
    ASSERT_EQ(player->simplePlayers.size(), 2u);
    // Layers are handed out by counting the GPU-skinned entries and not by their place in the
    // list. "Plain" stands between the other two, so "Last" is the third entry but gets layer 1.
    ASSERT_TRUE(ui.Await([&] { return player->GetPlaying().size() == 2; }));
    const RGUIAnimatorClipData* first = player->simplePlayers[0]->GetCurrentState();
    const RGUIAnimatorClipData* last = player->simplePlayers[1]->GetCurrentState();
    ASSERT_TRUE(first && last);
    // The two states are told apart by their looping. "once" is not the first state of the layer's
    // list, so a layer that simply began with its first state would be noticed.
    EXPECT_FALSE(first->isLooping) << "layer 0 plays the first entry's once";
    EXPECT_TRUE(last->isLooping) << "layer 1 plays the last entry's swing";
}

TEST_F(Player, TheUiPlayerStopsAStateThatDoesNotLoopAndShowsACutSceneProgressAtOnce) {
    Boot();
    RGUINode& node = AddBar("model");
    StepFrames(2);
    auto* player = node.GetCom<RGUIGPUSkinAnimationPlayer>();
    ASSERT_TRUE(player);
    ASSERT_EQ(player->simplePlayers.size(), 1u);
    RGUIGPUSkinSimplePlayer& layer = *player->simplePlayers[0];
    EXPECT_TRUE(layer.IsRenderingOff());

    // An unknown state leaves the layer as it was, but listed.
    player->PlayState(0, "nothing");
    // Being listed and being stopped are separate here: the list says that the layer was asked
    // for, the other that it has nothing to play.
    EXPECT_EQ(player->GetPlaying().size(), 1u);
    EXPECT_TRUE(layer.IsStop());
    player->PlayState(3, "swing");
    EXPECT_EQ(player->GetPlaying().size(), 1u) << "a layer past the count plays nothing";

    player->PlayState(0, "once");
    const float start = layer.GetSetStateTime();
    ASSERT_TRUE(ui.Await([&] { return !layer.IsRenderingOff(); }));
    EXPECT_GT(LitPixels(), 600);
    SavePicture("gpuskin_ui_player");
    // The clip's length in seconds, from its number of frames. It serves both the stop of the
    // state and the halfway point of the cut-scene below.
    const float length = SkinnedBar::kFrameCount * GPUSkinAnimationClip::ANIM_FRAME_TIME;
    // It stops at the first update after its length, and hides.
    while (GPUSkinUtil::Time() - start <= length) {
        // Checked before each step, while the time played is still within the length. The loop
        // ends with the first step that goes beyond it, and that step's update must already have
        // stopped and hidden the layer.
        EXPECT_FALSE(layer.IsStop());
        StepFrames(1);
    }
    EXPECT_TRUE(layer.IsStop());
    EXPECT_TRUE(layer.IsRenderingOff());
    EXPECT_TRUE(player->GetPlaying().empty());

    // A looping one does not.
    player->PlayState(0, "swing");
    StepSeconds(1);
    EXPECT_FALSE(layer.IsStop());

    // A cut-scene's progress starts the state that far back and draws at once.
    player->CGShow();
    player->CGProgress("once", 0.5f);
    // Half of the length back from now, so the shader, which works from the start time and the
    // clock, shows the middle of the clip.
    EXPECT_FLOAT_EQ(layer.GetSetStateTime(), GPUSkinUtil::Time() - length * 0.5f);
    EXPECT_FALSE(layer.IsRenderingOff());
    for (int frame = 0; frame < 3; ++frame) {
        StepFrames(1);
        // Setting the progress again moves the start along with the clock, so a state that doesn't
        // loop stays at its middle and does not run out, however long the cut-scene holds it.
        player->CGProgress("once", 0.5f);
    }
    player->CGHide();
    EXPECT_TRUE(layer.IsRenderingOff());
    EXPECT_TRUE(player->GetPlaying().empty());
}

TEST_F(Player, ACutSceneThatSetsItsProgressEveryFrameStillGetsItsStatesCurveClip) {
    Boot();
    RGUINode& node = AddBar("model");
    StepFrames(2);
    auto* player = node.GetCom<RGUIGPUSkinAnimationPlayer>();
    ASSERT_TRUE(player);
    // The node that the model links to the upper bone. It is moved by the state's curve clip, so
    // its place tells whether that clip has arrived.
    const host::Transform& hand = *node.FindChildNodeByPath("Hand")->transform;
    ASSERT_LT(hand.GetPosition().x, -9000.0f) << "parked until a clip drives it";

    // The same state shown again keeps the clip it holds or waits for, so that its load is not begun anew each frame.
    player->CGShow();
    EXPECT_TRUE(ui.Await([&] {
        // The progress is set twice within each round of waiting, which is harder than a cut-scene
        // that sets it once a frame. If a call threw away a load that is under way, the clip would
        // never come and the wait would fail.
        player->CGProgress("swing", 0.25f);
        player->CGProgress("swing", 0.25f);
        // The node leaves its parking place at the moment a clip first drives it, which is the
        // sign that the load went through.
        return hand.GetPosition().x > -9000.0f;
    }));
}

}  // namespace
}  // namespace skiff::test
