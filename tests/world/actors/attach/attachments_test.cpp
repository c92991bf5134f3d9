// Objects hung on nodes: templates instantiated after a delay, and nodes that follow another transform.

#include "world/actors/attach/attach_object.h"
#include "world/actors/attach/game_object_attach.h"
#include "world/actors/attach/shape_mesh_attach.h"

#include <gmock/gmock.h>

#include "assets/instance_pools.h"
#include "assets/mesh_pools.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/format.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "loading/database.h"
#include "loading/string_pool.h"
#include "object/data/data.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "pack/byte_writer.h"
#include "support/frames.h"
#include "support/game/ui.h"
#include "support/kept_values.h"
#include "support/math_matchers.h"

namespace skiff {
namespace {

using test::IsNear;

// Each test builds its own `ui`, which the constructor fills with the templates before showing an
// empty page. A test then instantiates one template by name and steps frames by hand, so every
// wait is measured in simulated time.
class AttachmentsTest : public testing::Test {
protected:
    AttachmentsTest() {
        ui.Define("lamp", R"({"name": "Lamp"})");
        // Doubled braces are escapes for `Format`, which replaces only `{0}`. The half-second
        // delay is what the waits in the tests are measured against.
        ui.Define("holder", Format(R"({{"name": "Holder", "GameObjectAttach": {{"bundleName": "{0}",
            "assetName": "lamp.prefab", "delayTime": 0.5}}}})",
                                   kResourceUIBundle));
        // The two presets share profession 3 but differ in position, so a test can tell which one
        // is taken. The target's scale of 2 and quarter turn make an offset that ignores either of
        // them land somewhere else.
        ui.Define("rider", R"({"name": "Rider", "children": [
            {"name": "Target", "Transform": {"position": [1, 2, 3], "eulerAngles": [0, 0, 90], "scale": [2, 2, 2]}},
            {"name": "Seat", "Transform": {"position": [0, 1, 0]}, "AttachObject": {"presets": [
                {"prof": 3, "position": [0, 0, 5], "rotation": [0, 90, 0], "scale": [1, 2, 1]},
                {"prof": 3, "position": [9, 9, 9]}]}}]})");
        ui.Write("assets/meshes/card.obj", "v -1 -1 0\nv -1 1 0\nv 1 1 0\nv 1 -1 0\nf 4 3 2 1");
        // The attach sits on the root and names its emitter by the child node's name. It lists a
        // single mesh, so one reference and one load item are expected for each instance.
        ui.Define("spray", R"({"name": "Spray", "ShapeMeshAttach": {"meshes": [
            {"mesh": "meshes/card.obj", "particleSystem": "Emitter"}]}, "children": [
            {"name": "Emitter", "ParticleSystem": {"emission": {"rateOverTime": 30}, "renderer": {}}}]})");
        ui.Show("{}");
    }

    // The holder template has no children of its own, so any child must be the attached instance.
    // It doesn't check which template that came from.
    static bool HasLamp(const RGUINode* holder) { return holder->transform->GetChildCount() > 0; }

    test::Ui ui;
};

TEST_F(AttachmentsTest, AGameObjectAttachMakesItsInstanceAfterItsDelayAndNoneWhenDisabledSooner) {
    RGUINode* holder = ui.Instantiate("holder");
    auto* attach = holder->GetCom<RGUIGameObjecAttach>();
    // The record names the template by ids of the init config's string pool, not of the file's own.
    const auto& records =
        static_cast<const RGUIGameObjectAttachComDataPool&>(*attach->rguiData->comDataPools.GetPool(attach->comType));
    ASSERT_EQ(records.GetCount(), 1);
    EXPECT_EQ(StringPool::GetString(records.GetItem(0).bundleNameStrId, true), kResourceUIBundle);
    EXPECT_EQ(StringPool::GetString(records.GetItem(0).assetNameStrId, true), "lamp.prefab");
    // The two waits add up: 0.4 s is short of the 0.5 s delay, and 0.4 + 0.15 = 0.55 s is just
    // past it.
    test::StepSeconds(0.4);
    EXPECT_FALSE(HasLamp(holder)) << "nothing before the delay";
    EXPECT_EQ(attach->GetGoItemId(), 0);
    test::StepSeconds(0.15);
    EXPECT_GT(attach->GetGoItemId(), 0) << attach->GetBundleName() << " " << attach->GetAssetName();
    // The id turns positive as soon as the instance is asked for, while the child may appear some
    // frames later. The two are therefore checked apart, the child with a wait.
    ASSERT_TRUE(test::StepUntil([&] { return HasLamp(holder); }, 30));
    EXPECT_TRUE(attach->IsLoadComplete());

    // Disabled before its delay, it makes nothing; its old instance went when it was disabled.
    holder->SetGoActive(false);
    test::StepFrames(2);
    EXPECT_EQ(attach->GetGoItemId(), 0);
    holder->SetGoActive(true);
    // 0.3 s is less than the delay, and the second that follows runs well past it. A countdown
    // that went on while disabled would have made an instance by then.
    test::StepSeconds(0.3);
    holder->SetGoActive(false);
    test::StepSeconds(1);
    EXPECT_EQ(attach->GetGoItemId(), 0);
    EXPECT_FALSE(HasLamp(holder));
}

// Laid out by hand: length, the bundle's and the asset's init-config string ids, the delay; a longer record's tail is
// stepped over.
TEST(GameObjectAttachRecords, ReadTwoStringIdsAndADelayEach) {
    pack::ByteWriter records;
    // The length counts the bytes after itself: two ids and a float make 12, and the extra 77
    // makes 16. A reader that ignored the length would take 77 as the next record's length and 12
    // and 0 as its ids, so the second record's checks would fail.
    records.Int(12 + 4).Int(7).Int(9).Float(0.5f).Int(77);
    records.Int(12).Int(0).Int(3).Float(2);
    const Bytes bytes = records.Take();
    const Ref<RGUIData> file = MakeRef<RGUIData>();
    RGUIGameObjectAttachComDataPool pool;
    MemStream stream(bytes);
    // The number of records is passed in, not read from the stream. The bytes come to (4 + 16) +
    // (4 + 12) = 36.
    pool.ReadBuffer(*file, 2, stream, 0, static_cast<int>(bytes.size()));
    ASSERT_EQ(pool.GetCount(), 2);
    EXPECT_EQ(pool.GetItem(0).bundleNameStrId, 7);
    EXPECT_EQ(pool.GetItem(0).assetNameStrId, 9);
    EXPECT_EQ(pool.GetItem(0).delayTime, 0.5f);
    EXPECT_EQ(pool.GetItem(1).bundleNameStrId, 0);
    EXPECT_EQ(pool.GetItem(1).assetNameStrId, 3);
    EXPECT_EQ(pool.GetItem(1).delayTime, 2);
}

TEST_F(AttachmentsTest, ForcingRenderingOffKeepsTheHeldInstanceAndSwitchingEffectsOffDropsIt) {
    RGUINode* holder = ui.Instantiate("holder");
    // The script further down finds the object by the path `GameRoot/UILayer/Holder`, so the name
    // is set here to match.
    holder->GetGameObject()->SetName("Holder");
    auto* attach = holder->GetCom<RGUIGameObjecAttach>();
    // A positive id alone only shows that the instance was asked for, so completion is awaited
    // too. The limit of 120 frames leaves ample room for the half-second delay.
    ASSERT_TRUE(test::StepUntil([&] { return attach->IsLoadComplete() && attach->GetGoItemId() > 0; }, 120));
    const int held = attach->GetGoItemId();
    attach->SetIsForceRenderingOff(true);
    EXPECT_EQ(attach->GetGoItemId(), held);

    attach->SetIsDisableEffect(true);
    EXPECT_EQ(attach->GetGoItemId(), 0);
    // The two switches are independent: allowing rendering again must not bring the instance back
    // while effects are still disabled.
    attach->SetIsForceRenderingOff(false);
    EXPECT_EQ(attach->GetGoItemId(), 0) << "effects are still off";

    // Back on, it returns after its delay.
    attach->SetIsDisableEffect(false);
    // 0.3 s is inside the delay, so an id of 0 here shows that the countdown starts afresh instead
    // of the instance returning at once.
    test::StepSeconds(0.3);
    EXPECT_EQ(attach->GetGoItemId(), 0);
    ASSERT_TRUE(test::StepUntil([&] { return attach->GetGoItemId() > 0; }, 60));

    // The same names again do nothing and call nobody back; an empty name drops it at once.
    EXPECT_EQ(ui.Run(Format(R"(
        local attach = OrvelEngine.GameObject.Find("GameRoot/UILayer/Holder"):GetComponent(typeof(Game.GameObjectAttach))
        called = false
        attach:ChangeAsset(StringPool.LuaStringToId("{0}"), StringPool.LuaStringToId("lamp.prefab"),
            function() called = true end)
        bundle = attach.BundleName)",
                            kResourceUIBundle)),
              "");
    // A callback put off to a later frame would have its chance to run here, before `called` is
    // read.
    test::StepFrames(2);
    EXPECT_EQ(ui.Eval("called"), "false");
    EXPECT_EQ(ui.Eval("bundle"), kResourceUIBundle);
    // Ids of -1 stand for the empty names, and an empty callback is accepted. No frame is stepped
    // before the check, so the drop must happen inside the call.
    attach->ChangeAsset(-1, -1, {});
    EXPECT_EQ(attach->GetGoItemId(), 0);
}

TEST_F(AttachmentsTest, AnAttachForcedOffPastItsDelayMakesItsInstanceOnceBackOnAndANewTemplateReplacesItAtOnce) {
    RGUINode* holder = ui.Instantiate("holder");
    auto* attach = holder->GetCom<RGUIGameObjecAttach>();
    // Rendering is forced off before the delay can end, and the full second then outlasts it. The
    // delay is thus used up while nothing may be made.
    attach->SetIsForceRenderingOff(true);
    test::StepSeconds(1);
    EXPECT_EQ(attach->GetGoItemId(), 0) << "forced off when its delay ended";
    attach->SetIsForceRenderingOff(false);
    // The id is read with no frame stepped in between, so the setter itself must ask for the
    // instance.
    const int first = attach->GetGoItemId();
    EXPECT_GT(first, 0) << "made without another delay";

    int calledBack = 0;
    // The callback writes to a local by reference, so the test waits for it before leaving the
    // scope. The new id is there as soon as `ChangeAsset` returns, but the callback comes later,
    // with that same id.
    attach->ChangeAsset(StringPool::LuaStringToId(kResourceUIBundle), StringPool::LuaStringToId("rider.prefab"),
                        [&](int id, host::GameObject*) { calledBack = id; });
    EXPECT_EQ(attach->GetAssetName(), "rider.prefab");
    const int second = attach->GetGoItemId();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    ASSERT_TRUE(test::StepUntil([&] { return calledBack != 0; }, 60));
    EXPECT_EQ(calledBack, second);
    // The count would be 2 if the replaced instance were still under the holder.
    EXPECT_EQ(holder->transform->GetChildCount(), 1) << "the lamp went when the rider came";
}

// In the studio's network a template that its UI data file lacks is reported, and asked for all the same: the instance
// pools decide what comes of it.
TEST_F(AttachmentsTest, InTheStudioATemplateItsFileLacksIsReportedAndStillAsked) {
    // The flag is static and so shared with other tests. Its value is handed to `keep` before the
    // next line overwrites it.
    const test::KeptValues keep(SystemInfos::s_isInsideNetWork);
    SystemInfos::s_isInsideNetWork = true;
    RGUINode* holder = ui.Instantiate("holder");
    auto* attach = holder->GetCom<RGUIGameObjecAttach>();
    // Calling the update directly skips the delay, so the id is positive without any frame being
    // stepped.
    EXPECT_GT(attach->DoUpdateAttachObj({}), 0);
    EXPECT_FALSE(ui.log.Has("加载的资源不存在")) << "the lamp is in the file";

    attach->SetAssetName("ghost.prefab");
    const int asked = attach->DoUpdateAttachObj({});
    EXPECT_GT(asked, 0);
    // The whole message is matched here, with the node's debug name, the bundle and the asset in
    // their places. The other checks look only for the fragment that doesn't vary.
    EXPECT_TRUE(ui.log.Has(Format("[RGUIGameObjectAttach] 加载的资源不存在, 请重提新提，{0},  挂载加载的资源：{1}, {2}",
                                  holder->GetDebugName(), kResourceUIBundle, "ghost.prefab")));
    // The id stands for a held request even though the template is missing. A repeated update
    // returns the same id and leaves the log count at 1.
    EXPECT_EQ(attach->DoUpdateAttachObj({}), asked) << "held, it is not asked or reported again";
    EXPECT_EQ(ui.log.Count("加载的资源不存在"), 1);
}

TEST_F(AttachmentsTest, AnAttachObjectFollowsItsTargetScaledAndTakesTheFirstPresetOfAProfession) {
    RGUINode* rider = ui.Instantiate("rider");
    host::Transform* target = rider->FindChildNodeByPath("Target")->transform;
    RGUINode* seat = rider->FindChildNodeByPath("Seat");
    auto* attach = seat->GetCom<RGUIAttachObject>();
    attach->SetAttached(target);
    // Following is done by the frame step, so a position read right after `SetAttached` would not
    // show it yet.
    test::StepFrames(1);
    // Two units along the target's up, which a quarter turn about z points along -x.
    EXPECT_THAT(seat->transform->GetPosition(), IsNear(target->GetPosition() + target->GetUp() * 2));
    EXPECT_THAT(target->GetUp(), IsNear(Vector3(-1, 0, 0)));
    EXPECT_EQ(seat->transform->GetRotation(), target->GetRotation());

    // The seat's local (0, 1, 0) is scaled by 2 and turned to (-2, 0, 0), which puts it at (5, 5,
    // 5) + (-2, 0, 0) = (3, 5, 5).
    target->SetPosition({5, 5, 5});
    test::StepFrames(1);
    EXPECT_THAT(seat->transform->GetPosition(), IsNear(Vector3(3, 5, 5)));
    attach->CleanAttached();
    target->SetPosition({0, 0, 0});
    test::StepFrames(1);
    EXPECT_THAT(seat->transform->GetPosition(), IsNear(Vector3(3, 5, 5))) << "it stays where it was last put";

    // For a profession without a preset, `SetTransform` must leave the pose as it is instead of
    // resetting it.
    EXPECT_FALSE(attach->CheckHasProf(4));
    const Vector3 before = seat->transform->GetLocalPosition();
    attach->SetTransform(4);
    EXPECT_THAT(seat->transform->GetLocalPosition(), IsNear(before));
    ASSERT_TRUE(attach->CheckHasProf(3));
    // Both presets match profession 3; the first gives z = 5, while the second would give (9, 9,
    // 9).
    attach->SetTransform(3);
    EXPECT_THAT(seat->transform->GetLocalPosition(), IsNear(Vector3(0, 0, 5)));
    EXPECT_THAT(seat->transform->GetLocalScale(), IsNear(Vector3(1, 2, 1)));
    EXPECT_THAT(seat->transform->GetLocalEulerAngles(), IsNear(Vector3(0, 90, 0)));

    // Following again uses the preset's pose as the offset.
    attach->SetAttached(target);
    test::StepFrames(1);
    EXPECT_THAT(seat->transform->GetPosition(), IsNear(target->TransformPoint(Vector3(0, 0, 5))));
}

TEST_F(AttachmentsTest, AShapeMeshAttachLendsItsEmitterTheMeshWhileEnabledAndGivesItBackWhenDisabled) {
    RGUINode* spray = ui.Instantiate("spray");
    const auto* attach = spray->GetCom<RGUIShapeMeshAttach>();
    auto* emitter = spray->FindChildNodeByPath("Emitter")->GetGameObject()->GetComponent<host::ParticleSystem>();
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(attach->GetMeshs().size(), 1u);
    // The attach holds its mesh as a guid's string id, while the pools count by bundle and asset
    // name. The guid is resolved here so that the test can look up the same entry.
    const auto path = WebGLDatabase::GuidToPath(attach->GetMeshs()[0].guidStrId);
    ASSERT_TRUE(path);
    const std::string bundle(path->abName), asset(path->assetName);
    const auto references = [&] { return MeshPools::Instance().pools.GetRefCount(bundle, asset); };

    ASSERT_TRUE(test::StepUntil([&] { return emitter->shape.mesh != nullptr; }, 120));
    EXPECT_TRUE(emitter->shape.enabled);
    EXPECT_EQ(references(), 1);

    // Off, the mesh goes back; on again, it is asked for again and held once.
    spray->SetGoActive(false);
    // No frame is stepped first: disabling must give the reference back within the call.
    EXPECT_EQ(references(), 0);
    spray->SetGoActive(true);
    ASSERT_TRUE(test::StepUntil([&] { return references() == 1; }, 120));
    // The extra frames would let a second request finish; if the attach had asked twice, the count
    // would rise to 2.
    test::StepFrames(3);
    EXPECT_EQ(references(), 1);
    EXPECT_TRUE(emitter->shape.enabled);
}

// A mesh still loading when its attach is switched off is withdrawn, so nothing holds it; switched on again, the attach
// asks for it anew.
TEST_F(AttachmentsTest, AShapeMeshAttachSwitchedOffWhileItsMeshLoadsWithdrawsItAndAsksAgainWhenOn) {
    RGUINode* spray = ui.Instantiate("spray");
    const auto* attach = spray->GetCom<RGUIShapeMeshAttach>();
    auto* emitter = spray->FindChildNodeByPath("Emitter")->GetGameObject()->GetComponent<host::ParticleSystem>();
    const auto path = WebGLDatabase::GuidToPath(attach->GetMeshs()[0].guidStrId);
    ASSERT_TRUE(path);
    const std::string bundle(path->abName), asset(path->assetName);
    // Instantiating already asks for the mesh, so the attach is switched off before the hold is
    // set. Switching it on again makes a request that the hold is sure to catch.
    spray->SetGoActive(false);
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = bundle});
    spray->SetGoActive(true);
    test::StepFrames(3);
    EXPECT_EQ(emitter->shape.mesh, nullptr) << "still loading";

    // The attach goes off before the hold is lifted. In the other order the mesh could arrive
    // first, and the test would see a release instead of a withdrawal.
    spray->SetGoActive(false);
    ui.GetServer().ClearFaults();
    test::StepFrames(60);
    EXPECT_FALSE(MeshPools::Instance().pools.IsExistsAsset(bundle, asset)) << "the request was withdrawn";
    EXPECT_EQ(emitter->shape.mesh, nullptr);

    spray->SetGoActive(true);
    ASSERT_TRUE(test::StepUntil([&] { return emitter->shape.mesh != nullptr; }, 120));
    EXPECT_EQ(MeshPools::Instance().pools.GetRefCount(bundle, asset), 1);
}

// A node raised to a higher load priority takes the mesh requests of its shape-mesh attach still waiting with it; a
// lower one is kept for the next requests and leaves the waiting ones where they are.
TEST_F(AttachmentsTest, AShapeMeshAttachRaisesItsWaitingMeshRequestsButNeverLowersThem) {
    RGUINode* spray = ui.Instantiate("spray");
    auto* attach = spray->GetCom<RGUIShapeMeshAttach>();
    auto* emitter = spray->FindChildNodeByPath("Emitter")->GetGameObject()->GetComponent<host::ParticleSystem>();
    const auto path = WebGLDatabase::GuidToPath(attach->GetMeshs()[0].guidStrId);
    ASSERT_TRUE(path);
    const std::string bundle(path->abName), asset(path->assetName);
    spray->SetGoActive(false);
    ui.GetServer().AddFault({.kind = serve::Fault::Kind::Hold, .match = bundle});
    // Recording starts before the attach is switched on, so that the request made by that step
    // appears in the report.
    WebGLProfiles::OpenProfile();
    WebGLProfiles::GetProfile<WebGLLoadProfile>().Start();
    spray->SetGoActive(true);
    test::StepFrames(3);
    // The hold keeps the request waiting through both calls. Low comes last, so the report shows
    // High only if the second call left the waiting request alone.
    attach->SetLoadPriority(LoadPriority::High);
    attach->SetLoadPriority(LoadPriority::Low);
    test::StepFrames(3);
    ui.GetServer().ClearFaults();
    ASSERT_TRUE(test::StepUntil([&] { return emitter->shape.mesh != nullptr; }, 120));

    const std::string report = WebGLProfiles::GetProfile<WebGLLoadProfile>().BuildReport();
    const std::size_t row = report.find(asset + ", ");
    ASSERT_NE(row, std::string::npos) << report;
    // The search stays within the asset's own row, and the commas make High match as a whole
    // column. If the row is the last and has no newline, `substr` simply runs to the end of the
    // text.
    EXPECT_NE(report.substr(row, report.find('\n', row) - row).find(", High, "), std::string::npos) << report;
    WebGLProfiles::OnGameStop();
}

// The items that track each mesh's load are shared by every shape-mesh attach: a destroyed one gives them back, and
// the next one takes them again.
TEST_F(AttachmentsTest, AShapeMeshAttachTakesItsLoadItemsFromTheSharedPoolAndGivesThemBackWhenDestroyed) {
    auto& items = RGUIShapeMeshAttach::GetLoadedItemPool();
    RGUINode* spray = ui.Instantiate("spray");
    // The counts are taken while this attach has its item out. With one mesh listed, destroying it
    // adds one to the pool and the next attach takes one: from 0, say, to 1 and back to 0.
    const int made = items.GetNewCount();
    const int pooled = items.GetPooledCount();
    RGUIGameObjects::Destroy(spray->GetGameObject());
    test::StepFrames(1);
    EXPECT_EQ(items.GetPooledCount(), pooled + 1);
    ui.Instantiate("spray");
    EXPECT_EQ(items.GetPooledCount(), pooled);
    EXPECT_EQ(items.GetNewCount(), made) << "the item given back serves the next attach";
}

}  // namespace
}  // namespace skiff
