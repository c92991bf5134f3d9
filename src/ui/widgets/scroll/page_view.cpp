/*
 * Lays out equal pages along one axis for the list view it derives from, and feeds that view from
 * a script. The overrides share three measures: the stride of a page with its gap, the margin that
 * lets an end page stand in the middle, and the scroll range. The delegate hands the page view its
 * count, create and recycle callbacks on awake, and can turn the fast end of a drag into a jump by
 * one page.
 */
#include "ui/widgets/scroll/page_view.h"

#include "host/loop/time.h"
#include "host/scene/game_object.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/scroll/scroll_rect.h"

namespace skiff {
namespace {

/// A snap lands once it is this many seconds of its speed away.
constexpr float kSnapLandingSeconds = 0.03f;
constexpr float kFlickSpeed = 5;
/// In normalized units a second.
constexpr float kFlickJumpSpeed = 1;

RGUIRectTransform* RectOf(const host::GameObject& cell) {
    const RGUINode* node = RGUINodeTree::GetNodeInGo(&cell);
    return node ? node->rectTransform : nullptr;
}

}  // namespace

void RGUIPageView::ReadInPool(int index) {
    settings = RGUIPageViewComDataPool::GetItem(*this, index);
}

void RGUIPageView::Release() {
    settings = {};
    RGUIListView::Release();
}

float RGUIPageView::GetViewLength() const {
    return GetScrollView()->GetRect().GetSize()[GetAxis()];
}

// With a view of 500 and five pages of 300 spaced by 20, the margin is 100, the stride 320 and the
// content 1780. The range is then 1280, exactly four strides, which is why snapping can divide by
// the stride without regard to the margin.
float RGUIPageView::GetScrollRange() const {
    return GetScrollContent()->GetRect().GetSize()[GetAxis()] - GetViewLength();
}

// With the numbers of GetScrollRange, the middle of the view at position 0 gives (250 - 100 + 10)
// / 320 = 0.5, halfway through page 0.
float RGUIPageView::GetPageAt(float normalizedPosition, float intoView) const {
    return (normalizedPosition * GetScrollRange() + intoView - GetMargin() + settings.spacing / 2) / GetStride();
}

Vector2 RGUIPageView::CalculateContentSize(int cellCount) {
    Vector2 size = settings.pageSize;
    const float gaps = settings.spacing * static_cast<float>(std::max(cellCount - 1, 0));
    size[GetAxis()] = size[GetAxis()] * static_cast<float>(cellCount) + gaps + 2 * GetMargin();
    return size;
}

RGUIListView::CellRange RGUIPageView::CalculateCurrentActiveCellRange(Vector2 scrollPosition) {
    const float position = scrollPosition[GetAxis()];
    // The ends are not held to pages that exist: a view of 500 with pages of 300 spaced by 20
    // gives -1 and 2 at position 0.
    return {FloorToInt(GetPageAt(position, 0)),
            FloorToInt(GetPageAt(position, GetViewLength() - settings.spacing) + 1)};
}

int RGUIPageView::GetActiveCellsMiddleIndex() {
    if (!GetScrollContent() || !GetScrollView()) return 0;
    return FloorToInt(GetPageAt(GetScrollRect()->GetNormalizedPosition(GetAxis()), GetViewLength() / 2));
}

void RGUIPageView::LayoutCell(host::GameObject& cell, int index) {
    RGUIRectTransform* rect = RectOf(cell);
    if (!rect) return;
    Vector2 center = settings.pageSize / 2;
    center[GetAxis()] += GetMargin() + GetStride() * static_cast<float>(index);
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetSizeDelta(settings.pageSize);
    // The pivot makes the anchored position the page's centre, and the scale set by UpdateCell
    // shrinks the page around it.
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchoredPosition(center);
}

Vector2 RGUIPageView::GetCellPositionAtIndex(int index) {
    // Jumps count from the top, and a column of pages from the bottom.
    const float fromFirst = GetStride() * static_cast<float>(index);
    return GetAxis() == 0 ? Vector2(fromFirst, 0) : Vector2(0, GetScrollRange() - fromFirst);
}

void RGUIPageView::UpdateCell(host::GameObject& cell, int) {
    RGUIRectTransform* rect = RectOf(cell);
    if (!rect || !(settings.scaleRange > 0)) return;
    const auto getCenter = GetAxis() == 0 ? &RGUIRectTransform::GetWorldCenterX : &RGUIRectTransform::GetWorldCenterY;
    const float distance = std::abs((rect->*getCenter)() - (GetScrollView()->*getCenter)());
    // Full size at distance 0, half at scaleRange and a quarter at three times that, but not below
    // pageScale; a pageScale of 1 therefore turns shrinking off.
    cell.GetTransform()->SetLocalScale(Vector3::One() *
                                       std::max(settings.pageScale, 1 / (distance / settings.scaleRange + 1)));
}

void RGUIPageView::UpdateSnapping() {
    if (!settings.snapping) return;
    const float range = GetScrollRange();
    const float page = Round(GetScrollRect()->GetNormalizedPosition(GetAxis()) * range / GetStride());
    // Half the range at page 0 and minus half at the last, so 640 and -640 for a range of 1280:
    // zero is the content standing centred.
    const float target = range / 2 - page * GetStride();
    // A stride of 0 would otherwise put a value that is no number into the content's position.
    if (!std::isfinite(target)) return;

    Vector2 position = GetScrollContent()->GetAnchoredPosition();
    float& along = position[GetAxis()];
    const bool isNear = std::abs(target - along) <= settings.snapSpeed * kSnapLandingSeconds;
    // Lerp alone only closes in on the target, so the last stretch, 0.3 at a snapSpeed of 10, is
    // covered in one go.
    along = isNear ? target : Lerp(along, target, host::Time::GetDeltaTime() * settings.snapSpeed);
    GetScrollContent()->SetAnchoredPosition(position);
}

void RGUIPageViewSimpleDelegate::ReadInPool(int index) {
    settings = RGUIPageViewSimpleDelegateComDataPool::GetItem(*this, index);
}

void RGUIPageViewSimpleDelegate::OnAwakeInNodeTree() {
    auto* listView = GetCom<RGUIPageView>();
    if (!listView) return;
    // The two components of one node are released together.
    listView->CellCountDel = [this] { return NumberOfCellsDel(); };
    listView->GetCellDel = [this](int index) { return CreatePage(index); };
    listView->RecycleCellDel = [this](int index, host::GameObject* cell) {
        // The script is told first, while the cell still exists.
        CellRecycleDel(index, cell);
        RGUIGameObjects::Destroy(cell);
    };
}

host::GameObject* RGUIPageViewSimpleDelegate::CreatePage(int index) {
    // Kept as a handle because the refresh callback may destroy the page; the list then gets null,
    // as it does while the template is not loaded.
    const Handle<RGUINode> page =
        cellTemplate.TryLoad() ? RGUIGameObjects::InstantiateNode(cellTemplate.prefab.Get(), nullptr) : nullptr;
    if (page) CellRefreshDel(index, page->GetGameObject());
    return page && !page->IsDie() ? page->GetGameObject() : nullptr;
}

void RGUIPageViewSimpleDelegate::Release() {
    cellTemplate.Release();
    settings = {};
    NumberOfCellsDel = nullptr;
    CellRefreshDel = nullptr;
    CellRecycleDel = nullptr;
}

void RGUIPageViewSimpleDelegate::OnEndDrag(host::PointerEvent&) {
    auto* listView = GetCom<RGUIPageView>();
    if (!settings.highSensitivity || !listView || listView->IsJumping() || !listView->GetScrollRect()) return;
    const float speed = listView->GetScrollRect()->GetVelocity()[listView->GetAxis()];
    if (std::abs(speed) <= kFlickSpeed) return;
    // Content moving towards higher coordinates brings the page before into view, so a positive
    // speed steps back by one.
    listView->JumpToIndex(WrapAdd(listView->GetActiveCellsMiddleIndex(), speed > 0 ? -1 : 1), 0, kFlickJumpSpeed);
}

void RGUIPageViewSimpleDelegate::GetInspectorInfo(InspectorInfo& info) const {
    info = {cellTemplate.prefab.Get(), cellTemplate.GetAbName(), cellTemplate.GetAssetName()};
}

}  // namespace skiff
