// Skin changes in the real client: a part's mesh, materials and bones moved onto the actor's renderer of that part.

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/scene/game_object.h"
#include "object/entity.h"
#include "object/node.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/components/skinned_mesh_renderer.h"
#include "render/objects/material_object.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/graphics.h"
#include "world/actors/actor_render.h"
#include "world/actors/change_skin.h"

namespace skiff {
namespace {

// Forty bones are fewer than the 100 slots of an actor's bone table, which leaves two ways for a
// coat to name a missing bone: 60 falls on an empty slot inside the table, 150 falls past its end.
constexpr int kActorBones = 40;

/// An actor of 40 bones with a skinned "Body", and its GPU-skinned twin with a mesh renderer; an actor with both
/// bodies; coats to put on them, whose mesh comes from a bundle of its own.
class ChangeSkinTest : public testing::Test {
protected:
    // The settings, files and prefabs are all in place before the Show at the end, and a test
    // spawns its prefabs after that. The flag picks the kind of frame for the whole fixture, so a
    // test cannot change it later.
    explicit ChangeSkinTest(bool isBatchDraw = false) {
        const char* batch = isBatchDraw ? "true" : "false";
        // Both settings take the same value, so the tests see either plain forward frames or full
        // batch frames, never a mix of the two.
        ui.Set("isUseRBatch", batch).Set("isUseRBatchDraw", batch);
        ui.Write("shaders/plain.shader", test::kPlainShader);
        ui.Write("builtin/materials/plain.mat.json",
                 R"({"shader": "Test/Plain", "properties": {"_Color": "#ff0000"}})");
        ui.Write("builtin/materials/blue.mat.json", R"({"shader": "Test/Plain", "properties": {"_Color": "#0000ff"}})");
        ui.Write("builtin/materials/green.mat.json",
                 R"({"shader": "Test/Plain", "properties": {"_Color": "#00ff00"}})");
        // The card has four corners and the coat three, in separate files, so a body's mesh
        // pointer tells which of the two it wears. Only the coat's path contains "coats", the word
        // that the held requests are matched by.
        ui.Write("assets/meshes/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 4 3 2 1");
        ui.Write("assets/coats/coat.obj", "v -1 -1 0\nv 0 1 0\nv 1 -1 0\nf 3 2 1");
        std::string bonePaths, boneNodes;
        // Builds two JSON fragments side by side. The paths form a list of their own, so the first
        // has no comma: "B0", "B1" and so on. The nodes come after the Body node in the children
        // list, so each of them starts with a comma, the first included.
        for (int i = 0; i < kActorBones; ++i) {
            bonePaths += Format(R"({0}"B{1}")", i == 0 ? "" : ", ", i);
            boneNodes += Format(R"(, {{"name": "B{0}"}})", i);
        }
        // The argument is the JSON of the Body's own components, which lets one template serve
        // both the skinned and the GPU-skinned actor. Doubled braces come out of Format as single
        // ones; {0}, {1} and {2} take the bone paths, the renderer and the bone nodes.
        const auto actor = [&](std::string_view renderer) {
            return Format(R"({{"name": "Actor", "ChangeSkin": {{"bones": [{0}]}},
                "ActorRender": {{"renderers": [{{"renderer": "Body", "pbrMaterial": "plain.mat"}}]}},
                "MeshAttach": {{"meshes": [{{"renderer": "Body", "mesh": "meshes/card.obj"}}]}},
                "MaterialAttach": {{"materials": [{{"renderer": "Body", "material": "plain.mat"}}], "triggered": []}},
                "children": [{{"name": "Body", {1}}}{2}]}})",
                          bonePaths, renderer, boneNodes);
        };
        ui.Define("actor", actor(R"("SkinnedMeshRenderer": {"extent": [1, 1, 1]})"));
        ui.Define("gpuactor", actor(R"("MeshFilter": {}, "MeshRenderer": {})"));
        // The bones of a coat are indices into the bone list of the actor that puts it on, in the
        // order of the coat's own slots. With "3, 1", slot 0 follows the actor's B3 and slot 1 its
        // B1.
        const auto coat = [](std::string_view bones, std::string_view renderer) {
            return Format(R"({{"name": "Coat", "ActorRender": {{"bones": [{0}],
                "renderers": [{{"renderer": "CoatBody", "pbrMaterial": "blue.mat"}}]}},
                "MeshAttach": {{"meshes": [{{"renderer": "CoatBody", "mesh": "coats/coat.obj"}}]}},
                "MaterialAttach": {{"materials": [{{"renderer": "CoatBody", "material": "blue.mat"}}], "triggered": []}},
                "children": [{{"name": "CoatBody", {1}}}]}})",
                          bones, renderer);
        };
        ui.Define("coat", coat("3, 1", R"("SkinnedMeshRenderer": {"extent": [1, 1, 1]})"));
        // One index past the table, one on an empty slot of it and one good bone, in that order,
        // so the good one also shows that the two before it did not end the loop.
        ui.Define("badcoat", coat("150, 60, 2", R"("SkinnedMeshRenderer": {"extent": [1, 1, 1]})"));
        // A GPU-skinned coat lists no bones, and its mesh sits in a mesh filter instead of the
        // renderer.
        ui.Define("gpucoat", coat("", R"("MeshFilter": {}, "MeshRenderer": {})"));
        // A part of two skinned pieces: the coat in blue, then its belt in green on a mesh of its own.
        ui.Write("assets/coats/belt.obj", "v -1 0 0\nv 0 1 0\nv 1 0 0\nf 3 2 1");
        ui.Define("beltedcoat", R"({"name": "Coat", "ActorRender": {"bones": [3, 1],
            "renderers": [{"renderer": "CoatBody", "pbrMaterial": "blue.mat"},
                {"renderer": "CoatBelt", "pbrMaterial": "green.mat"}]},
            "MeshAttach": {"meshes": [{"renderer": "CoatBody", "mesh": "coats/coat.obj"},
                {"renderer": "CoatBelt", "mesh": "coats/belt.obj"}]},
            "MaterialAttach": {"materials": [{"renderer": "CoatBody", "material": "blue.mat"},
                {"renderer": "CoatBelt", "material": "green.mat"}], "triggered": []},
            "children": [{"name": "CoatBody", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}},
                {"name": "CoatBelt", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}}]})");
        // A part whose actor render lists no renderer.
        ui.Define("barecoat", R"({"name": "Coat", "ActorRender": {"bones": [3, 1], "renderers": []}})");
        // Both bodies, each with a coat of its own kind: the GPU-skinned one blue, the skinned one green.
        ui.Define("twins", Format(R"({{"name": "Actor", "ChangeSkin": {{"bones": [{0}]}},
            "ActorRender": {{"renderers": [{{"renderer": "Body"}}, {{"renderer": "FigureBody"}}]}},
            "MeshAttach": {{"meshes": [{{"renderer": "Body", "mesh": "meshes/card.obj"}},
                {{"renderer": "FigureBody", "mesh": "meshes/card.obj"}}]}},
            "MaterialAttach": {{"materials": [{{"renderer": "Body", "material": "plain.mat"}},
                {{"renderer": "FigureBody", "material": "plain.mat"}}], "triggered": []}},
            "children": [{{"name": "Body", "MeshFilter": {{}}, "MeshRenderer": {{}}}},
                {{"name": "FigureBody", "SkinnedMeshRenderer": {{"extent": [1, 1, 1]}}}}{1}]}})",
                                  bonePaths, boneNodes));
        // Two skinned renderers whose names end in "Body": the first that the child search finds is the body.
        ui.Define("twobodies", Format(R"({{"name": "Actor", "ChangeSkin": {{"bones": [{0}]}},
            "ActorRender": {{"renderers": [{{"renderer": "Body"}}, {{"renderer": "UnderBody"}}]}},
            "children": [{{"name": "Body", "SkinnedMeshRenderer": {{"extent": [1, 1, 1]}}}},
                {{"name": "UnderBody", "SkinnedMeshRenderer": {{"extent": [1, 1, 1]}}}}{1}]}})",
                                      bonePaths, boneNodes));
        // Both pieces use the same mesh file, so it is the material, blue or green, that tells
        // which piece a body was dressed from.
        ui.Define("twincoat", R"({"name": "Coat", "ActorRender": {"bones": [3, 1],
            "renderers": [{"renderer": "CoatBody", "pbrMaterial": "blue.mat"},
                {"renderer": "CoatFigureBody", "pbrMaterial": "green.mat"}]},
            "MeshAttach": {"meshes": [{"renderer": "CoatBody", "mesh": "coats/coat.obj"},
                {"renderer": "CoatFigureBody", "mesh": "coats/coat.obj"}]},
            "MaterialAttach": {"materials": [{"renderer": "CoatBody", "material": "blue.mat"},
                {"renderer": "CoatFigureBody", "material": "green.mat"}], "triggered": []},
            "children": [{"name": "CoatBody", "MeshFilter": {}, "MeshRenderer": {}},
                {"name": "CoatFigureBody", "SkinnedMeshRenderer": {"extent": [1, 1, 1]}}]})");
        ui.Show("{}");
    }

    // Renames the instance after its prefab, because the prefabs name their roots just "Actor" or
    // "Coat". The Lua lookups by path, such as GameRoot/UILayer/actor, and the expected log text
    // with "badcoat" both depend on the new name.
    RGUINode* Spawn(std::string_view name) {
        RGUINode* made = ui.Instantiate(name);
        made->GetGameObject()->SetName(std::string(name));
        made->transform->SetPosition({0, 0, 10});
        return made;
    }
    // The path must lead to an existing node, as the result of the search is used without a check.
    static RGUIRenderer* RendererOf(RGUINode* root, std::string_view path) {
        return root->FindChildNodeByPath(path)->GetEntity()->TryGetRendererCom();
    }
    // Tests the one bit that stands for a missing mesh. A renderer can be forced off for other
    // reasons in the same flag, and those do not count here.
    static bool IsHiddenForMesh(const RGUIRenderer* renderer) {
        // The enumerator is a bit position, not a mask, so it has to be shifted before it is
        // compared with the flag.
        constexpr int kMeshBit = 1 << ToUnderlying(RGUIRenderer::RenderingReason::Mesh);
        return (renderer->GetForceRenderingOffFlag() & kMeshBit) != 0;
    }
    // A skinned renderer holds its mesh itself, while a mesh renderer takes it from the filter on
    // the same node. The cast relies on comType, and a renderer of the second kind must have a
    // filter beside it. The result is null while no mesh has been set.
    static const RMesh* MeshOf(const RGUIRenderer* renderer) {
        return renderer->comType == ComType::SkinnedMeshRenderer
                   ? static_cast<const RGUISkinnedMeshRenderer*>(renderer)->GetSharedMesh()
                   : renderer->GetNode()->GetCom<RGUIMeshFilter>()->GetSharedMesh();
    }

    // Googletest makes a new fixture for each test, so held requests and logged lines do not carry
    // over to the next one. The pool of bone arrays is static and does carry over.
    test::Ui ui;
};

// The coat's mesh is held at the server first, so that the time between the change and the mesh's
// arrival can be looked at for as long as the test needs.
TEST_F(ChangeSkinTest, ABodyWaitsHiddenForItsNewMeshAndFollowsTheActorsBones) {
    // Has to come before the coat is spawned, or its mesh might already be on the way. The actor's
    // card does not match and loads as usual.
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "coats"});
    RGUINode* actor = Spawn("actor");
    RGUINode* coat = Spawn("coat");
    auto* body = static_cast<RGUISkinnedMeshRenderer*>(RendererOf(actor, "Body"));
    // The body starts hidden until its own first mesh is in. Without this wait, the checks for
    // hiding further down could not tell that first load from the change.
    ASSERT_TRUE(ui.Await([&] { return !IsHiddenForMesh(body); }));
    const RMesh* card = MeshOf(body);
    ASSERT_NE(card, nullptr);
    // A copy of the list, so it still holds the old bones after the body has been given others.
    const std::vector<host::Transform*> ownBones = body->GetBones();
    const RMaterial* wornMaterial = body->GetSharedMaterial();

    // Here skin and coat are globals on purpose: the later Run calls use them again, which a local
    // of this chunk would not allow.
    ASSERT_EQ(ui.Run(R"(
        local actor = OrvelEngine.GameObject.Find("GameRoot/UILayer/actor")
        skin = actor:GetComponent(typeof(ChangeSkin))
        coat = OrvelEngine.GameObject.Find("GameRoot/UILayer/coat"):GetComponent(typeof(ActorRender))
        skin:ChangeBody(coat, 0))"),
              "");
    test::StepFrames(2);
    EXPECT_EQ(MeshOf(body), card) << "resource 0 is the one worn";
    EXPECT_EQ(body->GetBones(), ownBones);

    // No part to put on, or no renderer to put it on: the worn one stays, materials and all.
    ASSERT_EQ(ui.Run("skin:ChangeBody(nil, 7); skin:Change(nil, coat, 0); skin:Change(nil, nil, coat, 0)"), "");
    test::StepFrames(2);
    EXPECT_FALSE(IsHiddenForMesh(body));
    EXPECT_EQ(MeshOf(body), card);
    EXPECT_EQ(body->GetSharedMaterial(), wornMaterial);

    // The same coat under a number other than 0 is now a real change. Bones and hiding take effect
    // while the mesh is still held.
    ASSERT_EQ(ui.Run("skin:ChangeBody(coat, 7)"), "");
    test::StepFrames(3);
    EXPECT_TRUE(IsHiddenForMesh(body)) << "the old body is gone until the new mesh is in";
    const std::vector<host::Transform*> bones = body->GetBones();
    // The body receives the pooled array at its full length, not one cut to the coat's two bones;
    // the slots after those two stay null.
    ASSERT_EQ(bones.size(), RGUIChangeSkin::kPooledBones);
    EXPECT_EQ(bones[0], actor->FindChildNodeByPath("B3")->GetGameObject()->GetTransform());
    EXPECT_EQ(bones[1], actor->FindChildNodeByPath("B1")->GetGameObject()->GetTransform());
    EXPECT_EQ(bones[2], nullptr);

    // Lets the held request finish, after which the body shows itself again without another call.
    ui.GetServer().ClearFaults();
    ASSERT_TRUE(ui.Await([&] { return !IsHiddenForMesh(body); }));
    // Compared with what the coat's own renderer holds, so the body must share the very same mesh
    // and not a copy of equal shape.
    EXPECT_EQ(MeshOf(body), MeshOf(RendererOf(coat, "CoatBody")));
    EXPECT_EQ(body->GetSharedMaterial(), RendererOf(coat, "CoatBody")->GetSharedMaterial()) << "the coat's material";
    // The list went back to the pool for the next change.
    EXPECT_GE(RGUIChangeSkin::GetPooledArrayCount(), 1);
}

// Slot 0 asks for bone 150 and slot 1 for bone 60. Both end up null, but only the first is logged,
// since 60 is a valid index of the 100-slot table that this actor of 40 bones never filled.
TEST_F(ChangeSkinTest, ABoneOutsideTheTableIsReportedAndOneInsideItsPoolIsSilentlyEmpty) {
    RGUINode* actor = Spawn("actor");
    RGUINode* coat = Spawn("badcoat");
    test::StepFrames(3);
    auto* skin = actor->GetCom<RGUIChangeSkin>();
    skin->ChangeBody(coat->GetCom<RGUIActorRender>(), 3);
    auto* body = static_cast<RGUISkinnedMeshRenderer*>(RendererOf(actor, "Body"));
    const std::vector<host::Transform*> bones = body->GetBones();
    EXPECT_EQ(bones[0], nullptr);
    EXPECT_EQ(bones[1], nullptr);
    EXPECT_EQ(bones[2], actor->FindChildNodeByPath("B2")->GetGameObject()->GetTransform()) << "the change goes on";
    EXPECT_TRUE(ui.log.Has("[RGUIChangeSkin] BigBug 获取不存在的骨骼点 actor newPartAR:badcoat boneID:150"));
    EXPECT_FALSE(ui.log.Has("boneID:60"));
}

// The part still has bones 3 and 1, so the bone step has work to do while the mesh and material
// steps find nothing to take.
TEST_F(ChangeSkinTest, APartWithoutRenderItemsIsReportedOnceAndChangesBonesAndVisibilityButNotTheMaterial) {
    RGUINode* actor = Spawn("actor");
    RGUINode* coat = Spawn("barecoat");
    auto* body = static_cast<RGUISkinnedMeshRenderer*>(RendererOf(actor, "Body"));
    ASSERT_TRUE(ui.Await([&] { return !IsHiddenForMesh(body); }));
    const RMaterial* material = body->GetSharedMaterial();
    const RMesh* mesh = MeshOf(body);
    auto* skin = actor->GetCom<RGUIChangeSkin>();
    skin->ChangeBody(coat->GetCom<RGUIActorRender>(), 5);
    // A different number makes this a second change and not a repeat of the worn one, yet the
    // count of the message below stays at 1.
    skin->ChangeBody(coat->GetCom<RGUIActorRender>(), 6);
    test::StepFrames(3);
    EXPECT_EQ(ui.log.Count("时装部位的renderList为空，请检查资源barecoat的Actor Render组件"), 1);
    EXPECT_EQ(body->GetBones()[0], actor->FindChildNodeByPath("B3")->GetGameObject()->GetTransform());
    // No mesh will come from this part, so the body is still hidden three frames later, although
    // it keeps its old mesh.
    EXPECT_TRUE(IsHiddenForMesh(body));
    EXPECT_EQ(body->GetSharedMaterial(), material);
    EXPECT_EQ(MeshOf(body), mesh);
}

// The same held load as for the skinned body, but with no bones to compare: this kind of renderer
// has no bone list.
TEST_F(ChangeSkinTest, AGpuSkinnedBodySwapsMeshAndMaterialOnly) {
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "coats"});
    RGUINode* actor = Spawn("gpuactor");
    RGUINode* coat = Spawn("gpucoat");
    test::StepFrames(3);
    RGUIRenderer* body = RendererOf(actor, "Body");
    // Makes sure that the actor really has the other kind of renderer, since MeshOf and the change
    // both depend on it.
    ASSERT_EQ(body->comType, ComType::MeshRenderer);
    actor->GetCom<RGUIChangeSkin>()->ChangeBody(coat->GetCom<RGUIActorRender>(), 2);
    test::StepFrames(3);
    EXPECT_TRUE(IsHiddenForMesh(body));
    ui.GetServer().ClearFaults();
    ASSERT_TRUE(ui.Await([&] { return !IsHiddenForMesh(body); }));
    EXPECT_EQ(MeshOf(body), MeshOf(RendererOf(coat, "CoatBody")));
    EXPECT_EQ(body->GetSharedMaterial(), RendererOf(coat, "CoatBody")->GetSharedMaterial());
}

// Mesh and material come from different pieces: the belt is last and gives the mesh, the coat is
// first and gives its blue.
TEST_F(ChangeSkinTest, APartOfSeveralPiecesGivesTheMeshOfItsLastAndTheMaterialOfItsFirst) {
    RGUINode* actor = Spawn("actor");
    RGUINode* coat = Spawn("beltedcoat");
    RGUIRenderer* body = RendererOf(actor, "Body");
    ASSERT_TRUE(ui.Await([&] { return !IsHiddenForMesh(body); }));
    const RMesh* card = MeshOf(body);
    RGUIRenderer* belt = RendererOf(coat, "CoatBelt");
    // Both meshes are loaded before the change, so the comparison with the belt's mesh below
    // cannot pass by matching null with null.
    ASSERT_TRUE(ui.Await([&] { return MeshOf(belt) && MeshOf(RendererOf(coat, "CoatBody")); }));

    actor->GetCom<RGUIChangeSkin>()->ChangeBody(coat->GetCom<RGUIActorRender>(), 5);
    // Being visible is not enough to wait for, since the body was visible before the change too;
    // the mesh must also have stopped being the card.
    ASSERT_TRUE(ui.Await([&] { return MeshOf(body) != card && !IsHiddenForMesh(body); }));
    EXPECT_EQ(MeshOf(body), MeshOf(belt)) << "the mesh of the part's last skinned renderer";
    EXPECT_EQ(body->GetSharedMaterial(), RendererOf(coat, "CoatBody")->GetSharedMaterial())
        << "the material of the part's first render item";
}

/// The same actor of both bodies in forward frames (false) and in batch frames (true).
class BothBodies : public ChangeSkinTest, public testing::WithParamInterface<bool> {
protected:
    // The parameter goes to the base constructor because the settings must be written before the
    // UI is shown there.
    BothBodies() : ChangeSkinTest(GetParam()) {}
};

// Both bodies are dressed by one call, and the kind of frame decides which of them takes the coat.
// In batch frames it is the GPU-skinned Body with the blue piece, in forward frames the skinned
// FigureBody with the green one.
TEST_P(BothBodies, TheCoatGoesOnTheBodyThatIsDrawnWithTheMaterialOfItsKind) {
    RGUINode* actor = Spawn("twins");
    RGUINode* coat = Spawn("twincoat");
    RGUIRenderer* gpuBody = RendererOf(actor, "Body");
    RGUIRenderer* figure = RendererOf(actor, "FigureBody");
    ASSERT_TRUE(ui.Await([&] { return !IsHiddenForMesh(gpuBody) && !IsHiddenForMesh(figure); }));
    // Read from one body but compared below with whichever is not drawn. That works because both
    // bodies name the same mesh file and are expected to share one loaded mesh.
    const RMesh* card = MeshOf(gpuBody);
    const bool isBatchDraw = GetParam();
    RGUIRenderer* drawn = isBatchDraw ? gpuBody : figure;
    RGUIRenderer* undrawn = isBatchDraw ? figure : gpuBody;
    RGUIRenderer* source = RendererOf(coat, isBatchDraw ? "CoatBody" : "CoatFigureBody");

    actor->GetCom<RGUIChangeSkin>()->ChangeBody(coat->GetCom<RGUIActorRender>(), 4);
    ASSERT_TRUE(ui.Await([&] { return MeshOf(drawn) == MeshOf(source) && !IsHiddenForMesh(drawn); }));
    EXPECT_EQ(drawn->GetSharedMaterial(), source->GetSharedMaterial());
    EXPECT_EQ(MeshOf(undrawn), card) << "the body that these frames do not draw keeps its own";
    // Bones are checked in forward frames alone, as in batch frames the dressed body is a mesh
    // renderer and the cast would be wrong.
    if (!isBatchDraw) {
        EXPECT_EQ(static_cast<RGUISkinnedMeshRenderer*>(figure)->GetBones()[0],
                  actor->FindChildNodeByPath("B3")->GetGameObject()->GetTransform());
    }
}

// Bool gives false and true, and the function turns them into the endings Forward and Batch of the
// test names.
INSTANTIATE_TEST_SUITE_P(FrameKinds, BothBodies, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batch" : "Forward"; });

// This actor attaches no meshes, so neither body is hidden at the start. The hidden bit on Body
// therefore comes from the change, and its absence on UnderBody shows that the second body was
// left alone.
TEST_F(ChangeSkinTest, OfTwoBodiesThePartGoesOnTheFirstThatTheChildSearchFinds) {
    RGUINode* actor = Spawn("twobodies");
    RGUINode* coat = Spawn("coat");
    auto* body = static_cast<RGUISkinnedMeshRenderer*>(RendererOf(actor, "Body"));
    auto* under = static_cast<RGUISkinnedMeshRenderer*>(RendererOf(actor, "UnderBody"));
    const std::vector<host::Transform*> underBones = under->GetBones();
    actor->GetCom<RGUIChangeSkin>()->ChangeBody(coat->GetCom<RGUIActorRender>(), 4);
    test::StepFrames(1);
    ASSERT_EQ(body->GetBones().size(), RGUIChangeSkin::kPooledBones);
    EXPECT_EQ(body->GetBones()[0], actor->FindChildNodeByPath("B3")->GetGameObject()->GetTransform());
    EXPECT_TRUE(IsHiddenForMesh(body));
    EXPECT_EQ(under->GetBones(), underBones) << "the second body keeps its bones";
    EXPECT_FALSE(IsHiddenForMesh(under));
}

// The part is read from the end of the name: "HeroBody" gives 0 and a bare "Hair" gives 2, while
// "Bodyguard" has the word at its start and gives -1, for no part.
TEST(ChangeSkinParts, TheNameOfANodeGivesItsPart) {
    EXPECT_EQ(RGUIChangeSkin::SkinTypeOfName("HeroBody"), 0);
    EXPECT_EQ(RGUIChangeSkin::SkinTypeOfName("HeroFace"), 1);
    EXPECT_EQ(RGUIChangeSkin::SkinTypeOfName("Hair"), 2);
    EXPECT_EQ(RGUIChangeSkin::SkinTypeOfName("Bodyguard"), -1);
}

// An actor's bone table is a pooled array too: it is taken when the actor links and given back when it is destroyed.
TEST_F(ChangeSkinTest, BoneArraysComeFromAPoolThatTheActorsBoneTableSharesWithTheBoneLists) {
    // The pool is static and may hold arrays from earlier tests, so it is emptied before the
    // counts begin.
    RGUIChangeSkin::ClearBoneArray();
    RGUINode* actor = Spawn("actor");
    EXPECT_EQ(RGUIChangeSkin::GetPooledArrayCount(), 0);
    // The table has 100 slots although the actor has 40 bones, which makes it the same size as a
    // pooled bone list and lets one be reused as the other.
    ASSERT_EQ(actor->GetCom<RGUIChangeSkin>()->GetAllBones().size(), 100u);
    host::GameObject* object = actor->GetGameObject();
    // The array comes back when the object is really destroyed, so a frame has to pass before the
    // pool is counted.
    object->Destroy();
    test::StepFrames(1);
    EXPECT_EQ(RGUIChangeSkin::GetPooledArrayCount(), 1) << "the table went back";
    RGUIChangeSkin::ClearBoneArray();

    // A request up to 100 gets a full array of 100, so 30 gives 100. A longer one gets just what
    // it asked for, so 120 gives 120 and is too long for the pool to take back.
    RGUIChangeSkin::BoneArray small = RGUIChangeSkin::GetUseBonesArray(30);
    EXPECT_EQ(small.size(), 100u);
    EXPECT_EQ(RGUIChangeSkin::GetUseBonesArray(120).size(), 120u);
    RGUIChangeSkin::ReleaseUseBonesArray(RGUIChangeSkin::BoneArray(120));
    EXPECT_EQ(RGUIChangeSkin::GetPooledArrayCount(), 0) << "a long array is dropped";
    // Puts something in a slot so that the clearing can be seen; an untouched array would be null
    // there anyway.
    small[5] = Spawn("coat")->GetGameObject()->GetTransform();
    // Moved in, since the pool takes the array over and the caller must not use it afterwards.
    RGUIChangeSkin::ReleaseUseBonesArray(std::move(small));
    EXPECT_EQ(RGUIChangeSkin::GetPooledArrayCount(), 1);
    // The pool holds exactly one array at this point, the one that was just dirtied, so a null in
    // slot 5 shows it was wiped.
    const RGUIChangeSkin::BoneArray again = RGUIChangeSkin::GetUseBonesArray(10);
    EXPECT_EQ(again[5], nullptr) << "cleared on return";
}

}  // namespace
}  // namespace skiff
