#include "ui/canvas/rect_transform.h"

#include "host/base/log.h"
#include "object/node_tree.h"
#include "ui/canvas/ui_math.h"

namespace skiff {

// A script that moves a node fetches the whole of its rect transform, and a large interface has thousands of them.
static_assert(sizeof(RGUIRectTransform) == 2 * kCacheLineSize, "a rect transform fits two cache lines");

namespace {

using Driven = DrivenProperties;

constexpr Vector2 kDefaultSize{100, 100};
constexpr std::size_t kCornerCount = 4;

Vector2 WithComponent(Vector2 vector, int axis, float value) {
    vector[axis] = value;
    return vector;
}

bool HasRoomForCorners(std::span<Vector3> corners, std::string_view caller) {
    if (corners.size() < kCornerCount)
        Log::Error("Calling {0} with an array that is null or has less than 4 elements.", caller);
    return corners.size() >= kCornerCount;
}

}  // namespace

void RGUIRectTransform::NoneReadInPool() {
    node->SetRectTransform(this);
    hostTransform = node->transform;
    // The flag is left as it is: the first look takes the host's place in only if the host moved since the last look,
    // and otherwise the awakening puts the node at its anchors.
    if (!RGUINodeTree::donotResetOrvelComponent) rectSizeDelta = kDefaultSize;
}

void RGUIRectTransform::ReadInPool(int index) {
    const RectTransformItem& item = RGUIRectTransformDataPool::GetItem(*this, index);
    node->SetRectTransform(this);
    hostTransform = node->transform;
    // A host taken again may have had its flag seen already. The first look must still run, to end
    // `invalidLocalPosition`, or a later move by other code would be put back to the anchors.
    hostTransform->SetHasChanged(true);
    rectAnchorMin = rguiData->float2Pool[item.anchorMinId];
    rectAnchorMax = rguiData->float2Pool[item.anchorMaxId];
    rectSizeDelta = rguiData->float2Pool[item.sizeDeltaId];
    rectPivot = rguiData->float2Pool[item.pivotId];
    rectAnchoredPosition = item.anchoredPosition.XY();
    invalidLocalPosition = true;
}

void RGUIRectTransform::Release() {
    // `hostTransform` stays, as `node` does, for the node's other components to finish with.
    changeFrameCount = lastCheckTRSFrame = 0;
    cachedRect = {};
    invalidCachedRect = true;
    invalidLocalPosition = false;
    drivenProperties = Driven::None;
    rectAnchorMin = rectAnchorMax = rectPivot = kCenter;
    rectSizeDelta = rectAnchoredPosition = {};
    lastCheckLocalPosition = kNowhere;
}

void RGUIRectTransform::OnAwakeInNodeTree() {
    UpdatePosAndRectRecursive(false, false);
}

void RGUIRectTransform::OnParentChanged() {
    drivenProperties = Driven::None;
    UpdatePosAndRectRecursive(false, false);
}

// Geometry

void RGUIRectTransform::CalculateRefMinMax(Vector2& rectMin, Vector2& rectMax) const {
    RGUIRectTransform* parent = GetParentRectTransform();
    const Rect reference = parent ? parent->GetRectInternal() : Rect();
    rectMin = reference.GetMin() + reference.GetSize() * rectAnchorMin;
    rectMax = reference.GetMin() + reference.GetSize() * rectAnchorMax;
}

Vector2 RGUIRectTransform::CalculateAnchorPoint() const {
    Vector2 rectMin, rectMax;
    CalculateRefMinMax(rectMin, rectMax);
    return rectMin + (rectMax - rectMin) * rectPivot;
}

Rect RGUIRectTransform::CalculateRectInParentSpace() const {
    Vector2 rectMin, rectMax;
    CalculateRefMinMax(rectMin, rectMax);
    return {rectMin + rectAnchoredPosition - rectSizeDelta * rectPivot, rectMax - rectMin + rectSizeDelta};
}

Rect RGUIRectTransform::CalculateRectInLocalSpace() const {
    const Vector2 size = CalculateRectInParentSpace().GetSize();
    return {-size * rectPivot, size};
}

Vector2 RGUIRectTransform::GetParentSize() const {
    RGUIRectTransform* parent = GetParentRectTransform();
    return parent ? parent->GetRect().GetSize() : Vector2();
}

RGUIRectTransform* RGUIRectTransform::GetChildRectTransform(int index) const {
    const host::Transform* child = hostTransform->GetChild(index);
    const RGUINode* childNode = child ? RGUINodeTree::GetNodeInGo(child->GetGameObject()) : nullptr;
    return childNode ? childNode->rectTransform : nullptr;
}

void RGUIRectTransform::GetLocalCorners(std::span<Vector3> corners) {
    if (!HasRoomForCorners(corners, "GetLocalCorners")) return;
    const Rect rect = GetRect();
    corners[0] = {rect.x, rect.y, 0};
    corners[1] = {rect.x, rect.GetYMax(), 0};
    corners[2] = {rect.GetXMax(), rect.GetYMax(), 0};
    corners[3] = {rect.GetXMax(), rect.y, 0};
}

void RGUIRectTransform::GetWorldCorners(std::span<Vector3> corners) {
    if (!HasRoomForCorners(corners, "GetWorldCorners")) return;
    GetLocalCorners(corners);
    for (Vector3& corner : corners.first(kCornerCount)) corner = hostTransform->TransformPoint(corner);
}

Vector3 RGUIRectTransform::GetWorldCenter() {
    Vector3 corners[kCornerCount];
    GetWorldCorners(corners);
    return (corners[0] + corners[2]) / 2;
}

// Keeping in step with the host transform

void RGUIRectTransform::UpdateRectTransform() {
    const Vector3 local = GetLocalPosition();
    if (local == lastCheckLocalPosition) return;
    lastCheckLocalPosition = local;

    Vector2 used = local.XY();
    if (invalidLocalPosition) {
        used = CalculateLocalPosition2();
        SetLocalPosition(Vector3(used, local.z));
        invalidLocalPosition = false;
    }
    rectAnchoredPosition = used - CalculateAnchorPoint();
}

bool RGUIRectTransform::UpdatePosAndRect(bool ignoreDriven) {
    Vector2 rectMin, rectMax;
    CalculateRefMinMax(rectMin, rectMax);
    const Vector3 position(rectMin + (rectMax - rectMin) * rectPivot + rectAnchoredPosition, GetLocalPosition().z);
    if (position != GetLocalPosition()) SetLocalPosition(position, ignoreDriven);

    const Vector2 size = rectMax - rectMin + rectSizeDelta;
    const Rect rect(-size * rectPivot, size);
    invalidCachedRect = false;
    if (rect == cachedRect) return false;
    if (!RGUIMathEx::Approximately(rect, cachedRect)) RGUINodeTree::OnRectTransformDimensionsChange(node);
    cachedRect = rect;
    return true;
}

void RGUIRectTransform::UpdatePosAndRectRecursive(bool ignoreDriven, bool recursive) {
    UpdateAnchorPositionIfTransformChanged();
    // Children are placed in the local rect, which a mere move leaves as it is.
    if (!UpdatePosAndRect(ignoreDriven) || !recursive) return;
    for (RGUINode* child = node->firstChild; child; child = child->nextBrother) {
        if (child->rectTransform) child->rectTransform->UpdatePosAndRectRecursive(true, true);
    }
}

// Setters

bool RGUIRectTransform::Store(Vector2& field, Vector2 value, Driven xBit, Driven yBit, bool ignoreDriven) {
    // A move by other code is taken in first, under the old values, or it would overwrite the new one.
    UpdateAnchorPositionIfTransformChanged();
    if (!ignoreDriven && HasAny(drivenProperties, xBit)) value.x = field.x;
    if (!ignoreDriven && HasAny(drivenProperties, yBit)) value.y = field.y;
    if (RGUIMathEx::Approximately(value, field)) return false;
    field = value;
    return true;
}

void RGUIRectTransform::SetAnchorMin(Vector2 value, bool ignoreDriven) {
    if (Store(rectAnchorMin, value, Driven::AnchorMinX, Driven::AnchorMinY, ignoreDriven))
        UpdatePosAndRectRecursive(ignoreDriven, true);
}

void RGUIRectTransform::SetAnchorMax(Vector2 value, bool ignoreDriven) {
    if (Store(rectAnchorMax, value, Driven::AnchorMaxX, Driven::AnchorMaxY, ignoreDriven))
        UpdatePosAndRectRecursive(ignoreDriven, true);
}

void RGUIRectTransform::SetSizeDelta(Vector2 value, bool ignoreDriven) {
    if (!Store(rectSizeDelta, value, Driven::SizeDeltaX, Driven::SizeDeltaY, ignoreDriven)) return;
    invalidCachedRect = true;
    UpdatePosAndRectRecursive(ignoreDriven, true);
}

void RGUIRectTransform::SetPivot(Vector2 value) {
    if (Store(rectPivot, value, Driven::PivotX, Driven::PivotY, true)) UpdatePosAndRectRecursive(true, true);
}

void RGUIRectTransform::SetAnchoredPosition(Vector2 value, bool ignoreDriven) {
    // Scripts move many nodes in a row, which are seldom in the cache. What the move reads is fetched at once, so that
    // the fetches overlap instead of each waiting for the one before.
    Prefetch(this);
    PrefetchBytes(node, kCacheLineSize);
    hostTransform->PrefetchMoveWalk();
    // Even an unchanged value is applied: a driven node may not be where its anchors say.
    Store(rectAnchoredPosition, value, Driven::AnchoredPositionX, Driven::AnchoredPositionY, ignoreDriven);
    UpdatePosAndRectRecursive(ignoreDriven, true);
}

void RGUIRectTransform::SetAnchoredPosition3D(Vector3 value) {
    SetAnchoredPosition(value.XY());
    SetLocalPosition(Vector3(GetLocalPosition().XY(), value.z));
}

void RGUIRectTransform::SetOffsetMin(Vector2 value) {
    const Vector2 shift = value - GetOffsetMin();
    SetSizeDelta(rectSizeDelta - shift);
    SetAnchoredPosition(GetAnchoredPosition() + shift * (Vector2::One() - rectPivot));
}

void RGUIRectTransform::SetOffsetMax(Vector2 value) {
    const Vector2 shift = value - GetOffsetMax();
    SetSizeDelta(rectSizeDelta + shift);
    SetAnchoredPosition(GetAnchoredPosition() + shift * rectPivot);
}

void RGUIRectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int axis = edge == Edge::Top || edge == Edge::Bottom ? 1 : 0;
    const bool isFar = edge == Edge::Right || edge == Edge::Top;
    SetAnchorMin(WithComponent(rectAnchorMin, axis, isFar ? 1 : 0));
    SetAnchorMax(WithComponent(rectAnchorMax, axis, isFar ? 1 : 0));
    SetSizeDelta(WithComponent(rectSizeDelta, axis, size));
    const float position = isFar ? -inset - (1 - rectPivot[axis]) * size : inset + rectPivot[axis] * size;
    SetAnchoredPosition(WithComponent(GetAnchoredPosition(), axis, position));
}

void RGUIRectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    if (axis != Axis::Horizontal && axis != Axis::Vertical) throw std::out_of_range("Invalid Vector2 index!");
    const int index = ToUnderlying(axis);
    const float stretch = GetParentSize()[index] * (rectAnchorMax[index] - rectAnchorMin[index]);
    SetSizeDelta(WithComponent(rectSizeDelta, index, size - stretch), true);
}

void RGUIRectTransform::SetLocalPosition(Vector3 value, bool ignoreDriven) {
    if ((!ignoreDriven && IsPositionDriven()) || RGUIMathEx::Approximately(value, GetLocalPosition())) return;
    invalidLocalPosition = false;
    hostTransform->SetLocalPosition(value);
    UpdateRectTransform();
}

void RGUIRectTransform::SetPosition(Vector3 value, bool ignoreDriven) {
    if (!ignoreDriven && IsPositionDriven()) return;
    invalidLocalPosition = false;
    hostTransform->SetPosition(value);
    UpdateRectTransform();
}

// The position goes through the rect transform's own setters, so that one given before the node's first look at its
// host is kept as the caller's rather than replaced by the anchors' place.
void RGUIRectTransform::SetLocalPositionAndRotation(Vector3 position, Quaternion rotation) {
    hostTransform->SetLocalRotation(rotation);
    SetLocalPosition(position);
}

void RGUIRectTransform::SetPositionAndRotation(Vector3 position, Quaternion rotation) {
    hostTransform->SetRotation(rotation);
    SetPosition(position);
}

}  // namespace skiff
