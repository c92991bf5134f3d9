/*
 * Checks helpers for the world: finding transforms by path or name, constraints that follow or
 * face a target, a mesh that holds a ring of footprints, the minimap's mapping between world and
 * texture, and asset ids. The Hierarchy fixture gives its tests a root object, to which they add
 * children or components. Constraints work as frames pass, so their test steps a frame before
 * reading the transform, while the footprint mesh and the minimap are read right after the calls.
 */
#include <numbers>

#include <gmock/gmock.h>

#include "gameplay/world/asset_id.h"
#include "gameplay/world/constraints.h"
#include "gameplay/world/footprints.h"
#include "gameplay/world/minimap_camera.h"
#include "gameplay/world/transform_extensions.h"
#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/render/renderer.h"
#include "host/scene/game_object.h"
#include "support/frames.h"
#include "support/math_matchers.h"

namespace skiff::Vantrel {
namespace {

using host::GameObject;
using host::Transform;

struct Hierarchy : testing::Test {
    Hierarchy() { test::StepFrames(); }
    ~Hierarchy() override { root->Destroy(); }

    // With a null parent the object stands outside the root, so destroying the root does not take
    // it along.
    Transform* Make(std::string name, Transform* parent) {
        return GameObject::Create(std::move(name), parent)->GetTransform();
    }

    // Shares its name with the deepest object of the path test, which shows whether a search by
    // name counts its own start.
    GameObject* root = GameObject::Create("hand");
};

// The tree is hand with two children named bone; the first holds knuckle with another hand in it,
// the second holds tip.
TEST_F(Hierarchy, PathsPickTheFirstChildOfEachNameAndNamesGoDepthFirstFromTheTransformItself) {
    Transform* arm = root->GetTransform();
    Transform* first = Make("bone", arm);
    Transform* second = Make("bone", arm);
    Transform* tip = Make("tip", second);
    Transform* deep = Make("hand", Make("knuckle", first));
    EXPECT_EQ(TransformExtensions::FindHard(*arm, ""), arm);
    EXPECT_EQ(TransformExtensions::FindHard(*arm, "bone"), first);
    // Only the first "bone" is searched for the tip, which only the second has.
    EXPECT_EQ(TransformExtensions::FindHard(*arm, "bone/tip"), nullptr);
    EXPECT_EQ(TransformExtensions::FindHard(*second, "tip"), tip);
    EXPECT_EQ(TransformExtensions::FindHard(*arm, "bone/knuckle/hand"), deep);
    // Every part names a child, the empty one after a closing "/" too.
    EXPECT_EQ(TransformExtensions::FindHard(*arm, "bone/"), nullptr);
    EXPECT_EQ(TransformExtensions::FindHard(*arm, "/bone"), nullptr);

    EXPECT_EQ(TransformExtensions::FindByName(*arm, "hand"), arm);
    EXPECT_EQ(TransformExtensions::FindByName(*first, "hand"), deep);
    // With several names, the first object met that bears one of them wins, whatever the order of
    // the names. Depth first goes hand, bone, knuckle, so knuckle comes before tip, which lies
    // under the second bone.
    EXPECT_EQ(TransformExtensions::FindByName(*arm, "tip", "knuckle"), deep->GetParent());
    EXPECT_EQ(TransformExtensions::FindByName(*arm, "nail"), nullptr);
}

TEST_F(Hierarchy, AFollowerKeepsItsTurnedOffsetAndALookerFacesItsTarget) {
    Transform* target = Make("target", nullptr);
    target->SetPosition({1, 2, 3});
    target->SetRotation(Quaternion::Euler({0, 90, 0}));
    auto* follower = root->AddComponent<FollowConstraint>();
    follower->target = target;
    follower->offset = {0, 0, 1};
    follower->rotation = {0, 90, 0};
    test::StepFrames();
    // The target's yaw of 90 turns the offset from 0, 0, 1 to 1, 0, 0, and 1 + 1 gives x 2. The
    // two yaws add up to 180.
    EXPECT_THAT(root->GetTransform()->GetPosition(), test::IsNear(Vector3{2, 2, 3}));
    EXPECT_THAT(root->GetTransform()->GetEulerAngles(), test::IsNear(Vector3{0, 180, 0}));

    // The follower sets position and rotation itself, so it has to go before the looker works on
    // the same transform.
    follower->Destroy();
    root->GetTransform()->SetPosition({0, 0, 0});
    root->AddComponent<LookAtConstraint>()->target = target;
    target->SetPosition({0, 0, -5});
    test::StepFrames();
    EXPECT_THAT(root->GetTransform()->GetForward(), test::IsNear(Vector3{0, 0, -1}));
    // A destroyed target leaves the object where it is.
    target->GetGameObject()->Destroy();
    test::StepFrames();
    EXPECT_THAT(root->GetTransform()->GetForward(), test::IsNear(Vector3{0, 0, -1}));
}

TEST_F(Hierarchy, TheSixtyFifthFootprintTakesTheFirstOnesPlace) {
    root->AddComponent<host::MeshFilter>();
    auto* renderer = root->AddComponent<host::MeshRenderer>();
    auto* prints = root->AddComponent<FootprintMesh>();
    const auto material = MakeRef<host::Material>(nullptr);
    prints->Initialize(64, material.Get());
    EXPECT_EQ(renderer->GetSharedMaterial(), material.Get());
    ASSERT_NE(prints->GetMesh(), nullptr);
    EXPECT_EQ(prints->GetMesh()->GetName(), "Footprints Mesh");
    EXPECT_EQ(root->GetComponent<host::MeshFilter>()->GetSharedMesh(), prints->GetMesh());
    const Footprint print;
    // 64 prints fill the slots and bring the index back to 0, so the next one overwrites slot 0,
    // whose corners are vertices 0 to 3.
    for (int i = 0; i < 64; ++i)
        prints->AddFootprint({static_cast<float>(i), 0, 0}, Vector3::Forward(), Vector3::Right(), print);
    EXPECT_EQ(prints->GetFootprintIndex(), 0);
    Footprint newest;
    newest.duration = 7;
    newest.fadeout = 2;
    newest.uv1 = {0.25f, 0.5f};
    // Read in the same frame as the footprint is added, so it is the time the mesh counts from.
    // Fading then starts at this time plus the duration of 7.
    const float sinceSceneLoad = host::Time::GetTimeSinceSceneLoad();
    prints->AddFootprint({0, 0, 100}, Vector3::Forward(), Vector3::Right(), newest);
    EXPECT_EQ(prints->GetFootprintIndex(), 1);
    const host::Mesh& mesh = *prints->GetMesh();
    const auto vertices = mesh.GetVertices();
    // 64 slots of four vertices; with six indices a slot the triangles below come to 384.
    ASSERT_EQ(vertices.size(), 256u);
    // The front-left corner of the newest, in the first slot: half the length forward, half the width left, lifted.
    EXPECT_THAT(vertices[0], test::IsNear(Vector3{-0.075f, 0.02f, 100.25f}));
    EXPECT_THAT(vertices[3], test::IsNear(Vector3{0.075f, 0.02f, 99.75f}));
    EXPECT_THAT(vertices[4], test::IsNear(Vector3{1 - 0.075f, 0.02f, 0.25f}));

    // Each corner takes its own texture corner, the normal is world up, and the second channel holds when the fading
    // starts and how long it lasts.
    const auto uvs = mesh.GetAttributeValues(host::VertexAttribute::TexCoord0);
    const auto times = mesh.GetAttributeValues(host::VertexAttribute::TexCoord1);
    const auto normals = mesh.GetAttributeValues(host::VertexAttribute::Normal);
    ASSERT_EQ(uvs.size(), 256u);
    ASSERT_EQ(times.size(), 256u);
    ASSERT_EQ(normals.size(), 256u);
    // The new print changes uv1 alone, so the other three corners have their default values.
    const Vector2 corners[] = {{0.25f, 0.5f}, {1, 0}, {0, 1}, {1, 1}};
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(Vector2(uvs[corner].x, uvs[corner].y), corners[corner]) << corner;
        EXPECT_NEAR(times[corner].x, sinceSceneLoad + 7, 1e-4f) << corner;
        EXPECT_EQ(times[corner].y, 2) << corner;
        EXPECT_EQ(Vector3(normals[corner].x, normals[corner].y, normals[corner].z), Vector3::Up()) << corner;
    }
    EXPECT_EQ(times[4].y, 1) << "an older footprint keeps its own fading";
    const std::vector<int> triangles = mesh.GetTriangles();
    ASSERT_EQ(triangles.size(), 384u);
    EXPECT_THAT(std::vector<int>(triangles.begin(), triangles.begin() + 12),
                testing::ElementsAre(0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7));
}

TEST_F(Hierarchy, AMinimapCameraCentresItsViewTakesItsYawOnceAndGoesWithItsObject) {
    root->GetTransform()->SetPosition({100, 60, 200});
    root->GetTransform()->SetRotation(Quaternion::Euler({90, 30, 0}));
    // MinimapCamera uses the camera beside it and turns it off, so the camera is set up before
    // that component is added.
    auto* camera = root->AddComponent<host::Camera>();
    camera->SetOrthographic(true);
    // This is half the height of the view, so 100 units of world span one unit of UV, with 0, 0 in
    // the middle. A point 50 units off on an axis gives 0.5.
    camera->SetOrthographicSize(50);
    auto* minimap = root->AddComponent<MinimapCamera>();
    EXPECT_EQ(MinimapCamera::GetInstance(), minimap);
    EXPECT_EQ(minimap->GetMapCamera(), camera);
    EXPECT_FALSE(camera->GetEnabled()) << "it renders only when asked";
    EXPECT_NEAR(minimap->GetSnapEulerAnglesY(), 30, 1e-3f) << "no snap angle: the object's yaw";

    // Turned by 30 degrees, the middle stays in the middle and a point goes there and back.
    EXPECT_THAT(minimap->TransformWorldToUV({100, 0, 200}), test::IsNear(Vector2{0, 0}));
    // A UV carries no height, so the point comes back at y 0 and not at 5.
    EXPECT_THAT(minimap->TransformUVToWorld(minimap->TransformWorldToUV({70, 5, 180})),
                test::IsNear(Vector3{70, 0, 180}));

    // A snap angle of its own stays, and the texture's ratio scales x.
    minimap->SetSnapEulerAnglesY(0);
    root->GetTransform()->SetRotation(Quaternion::Euler({90, 0, 0}));
    minimap->Refresh();
    EXPECT_NEAR(minimap->GetSnapEulerAnglesY(), 0, 1e-3f);
    EXPECT_THAT(minimap->TransformWorldToUV({50, 0, 150}), test::IsNear(Vector2{-0.5f, -0.5f}));
    minimap->SetSnapEulerAnglesY(45);
    minimap->SetMapTextureHeight(256);
    minimap->Refresh();
    // The object's yaw is 0 here, so 45 shows that Refresh does not replace an angle that was set.
    EXPECT_EQ(minimap->GetSnapEulerAnglesY(), 45);
    const Vector2 uv = minimap->TransformWorldToUV({150, 0, 200});
    // 50 units along x are 0.5 of the view, the texture's ratio halves that, and the turn by 45
    // degrees brings in the cosine: about 0.177.
    EXPECT_NEAR(uv.x, 0.5f * 0.5f * std::cos(std::numbers::pi_v<float> / 4), 1e-4f);
    EXPECT_THAT(minimap->TransformUVToWorld(uv), test::IsNear(Vector3{150, 0, 200}));

    // The camera moved: Refresh takes its new place.
    root->GetTransform()->SetPosition({0, 60, 0});
    minimap->Refresh();
    EXPECT_THAT(minimap->TransformUVToWorld({0, 0}), test::IsNear(Vector3{0, 0, 0}));

    minimap->Destroy();
    EXPECT_EQ(MinimapCamera::GetInstance(), nullptr);
}

// Case counts in the name. Equal ids must hash alike, but nothing is asked of the hashes of
// different ids, which may collide.
TEST(AssetIds, EqualNamesAreEqualAndHashAlike) {
    const AssetID a("sounds/steps", "Step1"), b("sounds/steps", "Step1"), c("sounds/steps", "step1");
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_FALSE(a.Equals(c));
    EXPECT_EQ(a.ToString(), "sounds/steps: Step1");
    EXPECT_TRUE(AssetID("sounds/steps", "").IsEmpty());
    EXPECT_TRUE(AssetID::Empty.IsEmpty());
    EXPECT_FALSE(a.IsEmpty());
}

}  // namespace
}  // namespace skiff::Vantrel
