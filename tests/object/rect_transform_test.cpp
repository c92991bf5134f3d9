/*
 * Checks how a rect transform turns anchors, pivot, size and anchored position into a place on its
 * host transform, and how it takes in moves that other code makes there. The tests share the shape
 * of one tree, a panel around a stretched fill around a corner, built anew for each test. Order
 * matters in most of them: a move raises a flag on the host, the next look at the rect takes the
 * move in and clears the flag, and a setter called before that look must still count the move. The
 * last test drives the components from Lua.
 */
#include "ui/canvas/rect_transform.h"

#include <gmock/gmock.h>

#include "app/lua/binder.h"
#include "host/lua/binding.h"
#include "host/tween/tweens.h"
#include "object/entity.h"
#include "object/name_table.h"
#include "object/node_prefab_list.h"
#include "support/game/object_world.h"
#include "support/log_capture.h"
#include "support/math_matchers.h"
#include "support/script.h"

namespace skiff::test {
namespace {

// The panel's pivot is its lower left, so its rect is (0, 0, 200, 100) with its origin at (10,
// 20). The fill is 20 smaller both ways and centred in it at (100, 50). The corner hangs on the
// fill's upper right, (90, 40) from the fill's centre, so its local place is (90 - 1, 40 - 2) =
// (89, 38).
class RectTransform : public ::testing::Test {
protected:
    ObjectWorld world;
    RGUINode* root = world.Build(R"({
        "RectTransform": {"sizeDelta": [200, 100], "anchoredPosition": [10, 20], "pivot": [0, 0]},
        "NameTable": {"entries": {"corner": "fill/corner"}}, "NodePrefabList": {},
        "children": [{"name": "fill", "RectTransform": {"stretch": true, "sizeDelta": [-20, -20]}, "children": [
            {"name": "corner", "Transform": {"position": [7, 7, 5]},
             "RectTransform": {"anchorMin": [1, 1], "anchorMax": [1, 1], "sizeDelta": [30, 10], "anchoredPosition": [-1, -2],
                               "anchoredPositionZ": 9}}]}]})");
    RGUIRectTransform& panel = *root->rectTransform;
    RGUIRectTransform& fill = *root->firstChild->rectTransform;
    RGUIRectTransform& corner = *root->firstChild->firstChild->rectTransform;
};

TEST_F(RectTransform, AnchorsPlaceChildrenAndFollowAResize) {
    EXPECT_EQ(fill.GetRect(), Rect(-90, -40, 180, 80));
    EXPECT_EQ(corner.GetPosition(), Vector3(199, 108, 5));
    // The record's own z stays with the record; the node's depth is its transform's.
    const auto& records =
        *static_cast<const RGUIRectTransformDataPool*>(corner.rguiData->comDataPools.GetPool(ComType::RectTransform));
    std::vector<float> depths;
    for (int i = 0; i < records.GetCount(); ++i) depths.push_back(records.GetItem(i).anchoredPosition.z);
    EXPECT_THAT(depths, testing::ElementsAre(0, 0, 9));

    StepFrames(2);
    panel.SetSizeDelta({300, 100});
    // The wider panel moves the fill's centre to 150 and puts its right edge 140 further on, so x
    // is 10 + 150 + 140 - 1 = 299.
    EXPECT_EQ(corner.GetPosition(), Vector3(299, 108, 5));
    EXPECT_EQ(corner.GetAnchoredPosition(), Vector2(-1, -2));
    EXPECT_TRUE(fill.node->HasFlag(RGUINodeFlag::RectTransformDimensionsChange));
    EXPECT_FALSE(corner.node->HasFlag(RGUINodeFlag::Dirty));

    Vector3 corners[4];
    corner.GetWorldCorners(corners);
    EXPECT_THAT(corners, testing::ElementsAre(Vector3(284, 103, 5), Vector3(284, 113, 5), Vector3(314, 113, 5),
                                              Vector3(314, 103, 5)));
    LogCapture log;
    corner.GetWorldCorners(std::span(corners).first(3));
    EXPECT_TRUE(log.Has("Calling GetWorldCorners with an array"));
}

TEST_F(RectTransform, AMoveByOtherCodeIsTakenInAndCanBeOverridden) {
    host::Transform& transform = *corner.GetTransform();
    transform.Translate({4, 0, 0});
    EXPECT_EQ(corner.GetAnchoredPosition(), Vector2(3, -2));
    // The first wanted value equals the anchored position just reported, while the host has since
    // moved up by 9. A setter that skipped equal values without looking at the host would leave it
    // at y 47 instead of 38.
    for (const Vector2 wanted : {Vector2(3, -2), Vector2(50, 50)}) {
        transform.Translate({0, 9, 0});
        corner.SetAnchoredPosition(wanted);
        EXPECT_EQ(transform.GetLocalPosition().XY(), Vector2(90, 40) + wanted);
    }

    // Two observers each learn of one move, though the first clears the host's flag.
    const int seen = corner.GetChangedFrameCount(INT_MAX);
    panel.SetAnchoredPosition({0, 0});
    // This look is the first observer and clears the flag; the frame count has to tell the second
    // one of the move.
    corner.GetRect();
    EXPECT_EQ(corner.GetChangedFrameCount(seen), seen + 1);
}

TEST_F(RectTransform, NewAnchorsOrPivotAfterAnUnreadMoveKeepTheAnchoredPositionOfTheMovedPlace) {
    // Whether or not anything read the node after the move, the anchored position is that of the moved place, and
    // the node then follows its new anchors or pivot from there.
    host::Transform& transform = *corner.GetTransform();
    for (const bool isReadFirst : {false, true}) {
        // The first round leaves pivot, lower anchor and anchored position changed, so the second
        // starts by putting them back.
        corner.SetPivot({0.5f, 0.5f});
        corner.SetAnchorMin({1, 1});
        corner.SetAnchoredPosition({-1, -2});
        transform.Translate({4, 0, 0});
        if (isReadFirst) corner.GetAnchoredPosition();
        corner.SetAnchorMin({0, 1});
        // The anchors now span the fill's width, so the centred pivot is measured from its middle,
        // x = 0: (0 + 3, 40 - 2) = (3, 38).
        EXPECT_EQ(transform.GetLocalPosition().XY(), Vector2(3, 38)) << isReadFirst;
        EXPECT_EQ(corner.GetAnchoredPosition(), Vector2(3, -2)) << isReadFirst;

        transform.Translate({4, 0, 0});
        if (isReadFirst) corner.GetRect();
        corner.SetPivot({0, 0.5f});
        // The second move makes the anchored x 3 + 4 = 7. A pivot on the left is measured from x =
        // -90, hence -90 + 7 = -83.
        EXPECT_EQ(transform.GetLocalPosition().XY(), Vector2(-83, 38)) << isReadFirst;
        EXPECT_EQ(corner.GetAnchoredPosition(), Vector2(7, -2)) << isReadFirst;
    }
}

TEST_F(RectTransform, ALayoutsControlLastsUntilTheParentChanges) {
    corner.AddDrivenProperty(DrivenProperties::AnchoredPositionX | DrivenProperties::SizeDeltaY);
    corner.SetAnchoredPosition({10, 20});
    corner.SetSizeDelta({1, 1});
    corner.SetPositionAndRotation({}, Quaternion::Euler(0, 0, 90));
    EXPECT_EQ(corner.GetAnchoredPosition(), Vector2(-1, 20));
    EXPECT_EQ(corner.GetSizeDelta(), Vector2(1, 10));
    // With true passed, the driven x is written as well: (90 + 10, 40 + 20) = (100, 60).
    corner.SetAnchoredPosition({10, 20}, true);
    EXPECT_EQ(corner.GetLocalPosition(), Vector3(100, 60, 5));

    // The anchored position (10, 20) is kept and now measured from the panel's upper right, (200,
    // 100), which gives (210, 120).
    corner.node->SetTransformParent(root, false);
    EXPECT_EQ(corner.GetLocalPosition(), Vector3(210, 120, 5));
    EXPECT_EQ(corner.GetDrivenProperties(), DrivenProperties::None);
}

TEST_F(RectTransform, APoseWrittenBeforeTheFirstLookStands) {
    // Read again from its record, the node has not yet put itself at its anchors; a pose given then is kept, as a
    // position given alone is, and the anchored position is taken from it.
    const Vector2 anchors = corner.CalculateLocalPosition2() - corner.GetAnchoredPosition();
    const Quaternion turned = Quaternion::Euler(0, 0, 90);
    for (const bool isWorld : {false, true}) {
        // Record 2 is the corner's, the third in the pool after those of the panel and the fill.
        corner.ReadInPool(2);
        // With the anchors at (90, 40), the wanted places (50, 60) and (60, 60) mean anchored
        // positions of (-40, 20) and (-30, 20).
        const Vector3 wanted(50 + 10 * isWorld, 60, 5);
        if (isWorld) {
            corner.SetPositionAndRotation(corner.GetTransform()->GetParent()->TransformPoint(wanted), turned);
        } else {
            corner.SetLocalPositionAndRotation(wanted, turned);
        }
        EXPECT_THAT(corner.GetLocalPosition(), IsNear(wanted, 1e-3f)) << isWorld;
        EXPECT_THAT(corner.GetAnchoredPosition(), IsNear(wanted.XY() - anchors, 1e-3f)) << isWorld;
    }
}

TEST_F(RectTransform, ANodeTakenAgainWhereItsAnchorsPutItTakesInALaterMove) {
    // Taken again from the pool over a host that stands where the anchors say and whose flag was already seen, the
    // node must still count its place as its own at the first look, or a later move would be put back to the anchors.
    host::Transform& transform = *corner.GetTransform();
    const Vector3 placed = transform.GetLocalPosition();
    // Clears the host's flag, so nothing on the host tells the node taken again of a move.
    corner.GetAnchoredPosition();
    corner.Release();
    corner.ReadInPool(2);
    corner.OnAwakeInNodeTree();
    transform.Translate({4, 0, 0});
    EXPECT_EQ(corner.GetAnchoredPosition(), Vector2(3, -2));
    EXPECT_EQ(transform.GetLocalPosition(), placed + Vector3(4, 0, 0));
}

TEST_F(RectTransform, EdgesAndSizesAreSetInTheParentsTerms) {
    fill.SetOffsetMin({5, 6});
    fill.SetOffsetMax({-7, -8});
    EXPECT_EQ(fill.CalculateRectInParentSpace(), Rect::MinMax(5, 6, 193, 92));
    fill.SetSizeWithCurrentAnchors(RGUIRectTransform::Axis::Vertical, 40);
    EXPECT_EQ(fill.GetRect().GetSize(), Vector2(188, 40));
    fill.SetInsetAndSizeFromParentEdge(RGUIRectTransform::Edge::Right, 10, 50);
    // The height of 40 was laid about the old middle, y = (6 + 92) / 2 = 49, so it starts at 29.
    // The inset then gives x = 200 - 10 - 50 = 140 and leaves y alone.
    EXPECT_EQ(fill.CalculateRectInParentSpace(), Rect(140, 29, 50, 40));
    EXPECT_THROW(fill.SetSizeWithCurrentAnchors(static_cast<RGUIRectTransform::Axis>(2), 1), std::out_of_range);
}

TEST_F(RectTransform, ANodeBuiltOverItsHostKeepsTheHostsPlaceOnlyWhenTheHostMovedSinceTheLastLook) {
    // Under the switch that keeps host components, the rect keeps its zero anchored position; the first look takes
    // the host's place in only when the host was moved since some earlier look cleared its flag.
    RGUINodeTree::donotResetOrvelComponent = true;
    for (const bool isMovedSince : {true, false}) {
        host::GameObject* object = host::GameObject::Create("kept", world.GetLayer()->transform);
        object->AddComponent<RGUIEntity>()->componentGroupId = 1 | 2;
        object->GetTransform()->SetLocalPosition({30, 40, 5});
        // Set after the position, since placing the host counts as a move too. False stands for a
        // host whose move an earlier look has already seen.
        object->GetTransform()->SetHasChanged(isMovedSince);
        RGUIRectTransform& rect = *RGUINodeTree::CreateNodes(object)->rectTransform;
        EXPECT_EQ(rect.GetSizeDelta(), Vector2(0, 0)) << isMovedSince;
        const Vector2 anchors = rect.CalculateLocalPosition2() - rect.GetAnchoredPosition();
        // Were the anchors at (30, 40) themselves, both rounds would expect the same place and
        // tell nothing apart.
        ASSERT_NE(anchors, Vector2(30, 40));
        EXPECT_EQ(rect.GetAnchoredPosition(), isMovedSince ? Vector2(30, 40) - anchors : Vector2(0, 0)) << isMovedSince;
        EXPECT_EQ(object->GetTransform()->GetLocalPosition(),
                  isMovedSince ? Vector3(30, 40, 5) : Vector3(anchors.x, anchors.y, 5))
            << isMovedSince;
    }
    RGUINodeTree::donotResetOrvelComponent = false;
}

TEST_F(RectTransform, ScriptsReachComponentsUntilTheyAreReleased) {
    lua::State state;
    LuaBinder::Bind(state);
    // Static so that the lambda can use it without a capture. It is assigned separately because a
    // static's initialiser runs once, while the root is new for each run of the test.
    static RGUINode* view;
    view = root;
    lua::Library(state, "View").Function("Get", [](int kind) { return view->GetCom(static_cast<ComType>(kind)); });
    // RunLua returns the error text, so an empty string means that the asserts held. The panel
    // moves by 1 to x = 11, and at twice its scale its right side lies at 11 + 300 * 2 = 611. The
    // toggles after unregistering must add nothing to heard; the last Listen is there for the
    // destruction below.
    ASSERT_EQ(RunLua(state, R"(
        rect, names, switch = View.Get(1), View.Get(37), View.Get(84)
        assert(names:GetCount() == 1 and names:GetLinkNodeName(0) == "corner" and names:GetLinkNodeName(1) == nil)
        assert(names:GetLinkNodeGo(0).transform.position.x == 199)
        rect.sizeDelta = Vector2.New(300, 100)
        rect:Translate(1, 0, 0)
        rect.localScale = Vector3.New(2, 2, 2)
        assert(rect.anchoredPosition.x == 11 and rect.rect.width == 300 and rect:GetWorldCorners()[3].x == 611)
        assert(rect:GetChildRectTransform(0).parentRectTransform == rect)
        heard = ""
        local function Listen()
            switch:RegisterEnableCallback(function() heard = heard .. "+" end, function() heard = heard .. "-" end)
        end
        Listen()
        switch.enabled = false
        switch.enabled = true
        switch:UnRegisterEnableCallback()
        switch.enabled = false
        switch.enabled = true
        assert(heard == "-+", heard)
        Listen())"),
              "");

    host::Tweens::DelayedCall(9, {})->SetTarget(root->GetGameObject());
    EXPECT_EQ(EvalLua(state, "rect:DOKill()"), "1");
    RGUIGameObjects::Destroy(root->GetGameObject());
    world.Drain();
    EXPECT_EQ(EvalLua(state, "heard"), "-+-");
    // Even with a new rect alive, the old script handle must give an error and not reach a
    // component.
    world.Build(R"({"RectTransform": {}})");
    EXPECT_NE(RunLua(state, "rect.pivot = Vector2.New(0, 0)"), "");
}

}  // namespace
}  // namespace skiff::test
