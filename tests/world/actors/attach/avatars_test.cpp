// Avatars given to a template's host animators, and an offset kept over a transform that something else writes.

#include <gmock/gmock.h>

#include "host/animation/animator.h"
#include "host/animation/avatar.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "pack/package.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/math_matchers.h"
#include "world/actors/attach/avatars.h"

namespace skiff {
namespace {

using test::IsNear;
using LoadState = RGUIAvatarAttach::LoadState;

// Both bundles carry an avatar of the same name, so the server can hold back one bundle while the
// other loads. The tests address the attach's entries by their index in the template.
class AvatarsTest : public testing::Test {
protected:
    AvatarsTest() {
        ui.Generate([](pack::Package& package) {
            for (const std::string_view bundle : {"avatars/deck", "avatars/slow"}) {
                package.AddHostAsset(bundle, "rig.avatar", host::Avatar::kAssetType.name,
                                     host::Avatar("rig", {{"Arm", "Body/Arm"}}).Serialize());
            }
        });
        // The entries cover three cases in order: an animator whose avatar loads, a node without
        // an animator, and an animator whose bundle can be held back. `GetLoadState` takes these
        // positions as 0, 1 and 2.
        ui.Define("rigged", R"({"name": "Rigged", "AvatarAttach": {"avatars": [
                {"animator": "Body", "avatar": "avatars/deck/rig.avatar"},
                {"animator": "Plain", "avatar": "avatars/deck/rig.avatar"},
                {"animator": "Legs", "avatar": "avatars/slow/rig.avatar"}]},
            "children": [{"name": "Body", "Animator": {"isUIAnimator": false}, "children": [{"name": "Arm"}]},
                         {"name": "Legs", "Animator": {"isUIAnimator": false}}, {"name": "Plain"}]})");
        ui.Define("hip", R"({"name": "Hip", "AvatarOffset": {"position": [0, 1, 0], "rotation": [0, 90, 0]}})");
        ui.Show("{}");
    }
    // The path must name an existing child, since the node is used unchecked. Only the component
    // may be absent.
    static host::Animator* AnimatorOf(RGUINode* root, std::string_view path) {
        return root->FindChildNodeByPath(path)->GetGameObject()->GetComponent<host::Animator>();
    }

    test::Ui ui;
};

TEST_F(AvatarsTest, EachAnimatorGetsItsAvatarAndDestroyGivesBackWhatWasHadAndDropsWhatWasNot) {
    // The hold is set before instantiating because that is when the avatars are asked for.
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = "avatars/slow"});
    RGUINode* rigged = ui.Instantiate("rigged");
    auto* attach = rigged->GetCom<RGUIAvatarAttach>();
    ASSERT_TRUE(ui.Await([&] { return attach->GetLoadState(0) == LoadState::Loaded; }));
    ASSERT_NE(AnimatorOf(rigged, "Body")->GetAvatar(), nullptr);
    EXPECT_EQ(AnimatorOf(rigged, "Body")->GetAvatar()->GetName(), "rig");
    EXPECT_EQ(attach->GetLoadState(1), LoadState::UnNeedLoad) << "no animator there: nothing asked for";
    EXPECT_EQ(attach->GetLoadState(2), LoadState::Loading);

    host::Animator* legs = AnimatorOf(rigged, "Legs");
    // The rig is destroyed while the request for the third entry is still held; only then is the
    // hold lifted, with 20 frames for a late answer to arrive.
    RGUIGameObjects::Destroy(rigged->GetGameObject());
    test::StepFrames(2);
    ui.GetServer().ClearFaults();
    test::StepFrames(20);
    EXPECT_EQ(legs->GetAvatar(), nullptr) << "the request was withdrawn";
}

TEST_F(AvatarsTest, AnOffsetIsWrittenOnceAndThenOnlyOverWhatWasOverwritten) {
    RGUINode* hip = ui.Instantiate("hip");
    host::Transform* transform = hip->GetGameObject()->GetTransform();
    auto* offset = hip->GetCom<RGUIAvatarOffset>();
    const Quaternion turn = Quaternion::Euler(0, 90, 0);
    test::StepFrames(1);
    EXPECT_THAT(transform->GetLocalPosition(), IsNear(Vector3(0, 1, 0)));
    EXPECT_TRUE(transform->GetLocalRotation() == turn);
    // After a frame the transform still has what the offset wrote, so the call returns false. It
    // must also overwrite the matrix with zeros, so the result can't be used without checking the
    // return value.
    Matrix4x4 matrix;
    EXPECT_FALSE(offset->TryGetOffsetMatrix(matrix)) << "nothing moved it: it is not written again";
    EXPECT_EQ(matrix, Matrix4x4::Zero()) << "and what it gives then is no offset at all";
    // An offset added on every frame would have raised y to 3 by now.
    test::StepFrames(2);
    EXPECT_THAT(transform->GetLocalPosition(), IsNear(Vector3(0, 1, 0)));

    // A position alone: the written position plus the offset's, the rotation kept.
    transform->SetLocalPosition({5, 0, 0});
    test::StepFrames(1);
    EXPECT_THAT(transform->GetLocalPosition(), IsNear(Vector3(5, 1, 0)));
    EXPECT_TRUE(transform->GetLocalRotation() == turn);

    // A rotation alone: the offset's rotation turns the whole local transform, its position included.
    transform->SetLocalRotation({});
    test::StepFrames(1);
    EXPECT_THAT(transform->GetLocalPosition(), IsNear(turn * Vector3(5, 1, 0)));
    EXPECT_TRUE(transform->GetLocalRotation() == turn);

    // The same orientation as a negated quaternion counts as a change, and is turned once more.
    const Quaternion now = transform->GetLocalRotation();
    // Negating all four components leaves the orientation the same, so only a comparison by
    // component sees a change. The position is turned once more, from (0, 1, -5) to (-5, 1, 0).
    transform->SetLocalRotation({-now.x, -now.y, -now.z, -now.w});
    const Vector3 before = transform->GetLocalPosition();
    test::StepFrames(1);
    EXPECT_THAT(transform->GetLocalPosition(), IsNear(turn * before));
}

}  // namespace
}  // namespace skiff
