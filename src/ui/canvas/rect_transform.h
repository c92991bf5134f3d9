#pragma once

#include <limits>

#include "host/scene/transform.h"
#include "object/data/data_pool.h"
#include "object/node.h"

namespace skiff {

struct RectTransformItem {
    static constexpr std::string_view kPoolName = "RGUIRectTransformDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        constexpr fields::Float2 kCenter{0.5f, 0.5f};
        bool isStretched = false;
        f.PackOption("stretch", isStretched, false);
        Vector2 position = anchoredPosition.XY();
        f.Floats("anchoredPosition", position);
        anchoredPosition.x = position.x;
        anchoredPosition.y = position.y;
        // Kept with the record but not applied: depth is the Transform's.
        f.Float("anchoredPositionZ", anchoredPosition.z);
        f.Float2Id("anchorMin", anchorMinId, isStretched ? fields::Float2{0, 0} : kCenter);
        f.Float2Id("anchorMax", anchorMaxId, isStretched ? fields::Float2{1, 1} : kCenter);
        f.Float2Id("sizeDelta", sizeDeltaId, isStretched ? fields::Float2{0, 0} : fields::Float2{100, 100});
        f.Float2Id("pivot", pivotId, kCenter);
    }

    /// The z is kept, not applied.
    Vector3 anchoredPosition;
    uint16_t anchorMinId = 0;
    uint16_t anchorMaxId = 0;
    uint16_t sizeDeltaId = 0;
    uint16_t pivotId = 0;
};
using RGUIRectTransformDataPool = ComDataPool<RectTransformItem>;

/// What a layout controls, so that ordinary setters leave it alone.
// clang-format off
SKIFF_FLAGS(DrivenProperties, int32_t,
    None = 0,
    AnchoredPositionX = 2, AnchoredPositionY = 4, AnchoredPositionZ = 8, Rotation = 16,
    ScaleX = 32, ScaleY = 64, ScaleZ = 128,
    AnchorMinX = 256, AnchorMinY = 512, AnchorMaxX = 1024, AnchorMaxY = 2048,
    SizeDeltaX = 4096, SizeDeltaY = 8192, PivotX = 16384, PivotY = 32768,
    AnchoredPosition = 6, AnchorMin = 768, AnchorMax = 3072, Anchors = 3840, SizeDelta = 12288, Pivot = 49152,
    All = -1);
// clang-format on

/// Places a UI node within the rect of its parent, by anchors, anchored position, size delta and pivot.
///
/// The host transform stays the truth about where the node is: this writes its x and y, and when other code has moved
/// it, works the anchored position out again. That is why the getters are not const. On a node with a rect transform,
/// nothing else may clear the host's changed flag: ask `GetChangedFrameCount` instead.
///
/// For rotation, scale and the rest, use `GetTransform()`. With `ignoreDriven`, a setter overrides a layout's control.
///
/// Its first cache line holds what a canvas asks of it every frame, the change count and the host transform; the
/// alignment keeps that line whole, and what only a setter reads on the next, which is the last.
class alignas(kCacheLineSize) RGUIRectTransform final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::RectTransform;
    SKIFF_MEMBER_ENUM(Axis, int, Horizontal, Vertical);
    SKIFF_MEMBER_ENUM(Edge, int, Left, Right, Top, Bottom);

    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void OnAwakeInNodeTree() override;
    void Release() override;
    /// Ends any layout's control.
    void OnParentChanged();

    Vector2 GetAnchorMin() const { return rectAnchorMin; }
    Vector2 GetAnchorMax() const { return rectAnchorMax; }
    Vector2 GetSizeDelta() const { return rectSizeDelta; }
    Vector2 GetPivot() const { return rectPivot; }
    Vector2 GetAnchoredPosition() {
        UpdateAnchorPositionIfTransformChanged();
        return rectAnchoredPosition;
    }
    Vector3 GetAnchoredPosition3D() { return Vector3(GetAnchoredPosition(), GetLocalPosition().z); }
    /// What the inspector shows. The anchored position is first brought up to date with the transform.
    void GetInspectorInfo(Vector2& outAnchorMin, Vector2& outAnchorMax, Vector2& outAnchoredPosition,
                          Vector2& outSizeDelta, Vector2& outPivot) {
        outAnchoredPosition = GetAnchoredPosition();
        outAnchorMin = rectAnchorMin;
        outAnchorMax = rectAnchorMax;
        outSizeDelta = rectSizeDelta;
        outPivot = rectPivot;
    }
    Vector2 GetOffsetMin() { return GetAnchoredPosition() - rectSizeDelta * rectPivot; }
    Vector2 GetOffsetMax() { return GetAnchoredPosition() + rectSizeDelta * (Vector2::One() - rectPivot); }
    /// In the node's own space, whose origin is the pivot.
    Rect GetRect() {
        UpdateAnchorPositionIfTransformChanged();
        return GetRectInternal();
    }
    Rect GetRectInternal() {
        if (invalidCachedRect) UpdatePosAndRectRecursive(false, true);
        return cachedRect;
    }

    void SetAnchorMin(Vector2 value, bool ignoreDriven = false);
    void SetAnchorMax(Vector2 value, bool ignoreDriven = false);
    void SetSizeDelta(Vector2 value, bool ignoreDriven = false);
    void SetAnchoredPosition(Vector2 value, bool ignoreDriven = false);
    void SetAnchoredPosition3D(Vector3 value);
    /// The anchored position stays, so the rect moves.
    void SetPivot(Vector2 value);
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    /// Overrides a layout's control. Throws std::out_of_range for a bad axis.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // While a layout controls the position, these leave it where it is.
    const Vector3& GetLocalPosition() const { return hostTransform->GetLocalPosition(); }
    Vector3 GetPosition() const { return hostTransform->GetPosition(); }
    void SetLocalPosition(Vector3 value, bool ignoreDriven = false);
    void SetPosition(Vector3 value, bool ignoreDriven = false);
    void SetLocalPositionAndRotation(Vector3 position, Quaternion rotation);
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);

    DrivenProperties GetDrivenProperties() const { return drivenProperties; }
    void AddDrivenProperty(DrivenProperties bits) { drivenProperties |= bits; }
    void RemoveDrivenProperty(DrivenProperties bits) { drivenProperties &= ~bits; }

    RGUIRectTransform* GetParentRectTransform() const { return node->parent ? node->parent->rectTransform : nullptr; }
    /// Of the host transform's child; null if it has none.
    RGUIRectTransform* GetChildRectTransform(int index) const;
    /// Zero when the parent has no rect.
    Vector2 GetParentSize() const;

    // Clockwise from the lower left. With room for fewer than four, they log and write nothing.
    void GetLocalCorners(std::span<Vector3> corners);
    void GetWorldCorners(std::span<Vector3> corners);
    float GetWorldCenterX() { return GetWorldCenter().x; }
    float GetWorldCenterY() { return GetWorldCenter().y; }

    /// Counts the moves of the host transform, an ancestor's included. Pass the last answer: a larger one means a move.
    int GetChangedFrameCount(int startFrame) {
        if (startFrame >= changeFrameCount && hostTransform && hostTransform->GetHasChanged()) {
            hostTransform->SetHasChanged(false);
            ++changeFrameCount;
        }
        return changeFrameCount;
    }
    void UpdateAnchorPositionIfTransformChanged() {
        const int version = GetChangedFrameCount(lastCheckTRSFrame);
        if (lastCheckTRSFrame >= version) return;
        UpdateRectTransform();
        lastCheckTRSFrame = version;
    }
    /// Takes the anchored position from where the host transform is.
    void UpdateRectTransform();
    /// Moves the host transform to where the anchors say, and gives whether the rect changed.
    bool UpdatePosAndRect(bool ignoreDriven);
    /// The same, and for the children of each node whose rect changed.
    void UpdatePosAndRectRecursive(bool ignoreDriven, bool recursive);

    /// Where the two anchors lie in the parent's space.
    void CalculateRefMinMax(Vector2& rectMin, Vector2& rectMax) const;
    Vector2 CalculateLocalPosition2() const { return CalculateAnchorPoint() + rectAnchoredPosition; }
    Rect CalculateRectInParentSpace() const;
    Rect CalculateRectInLocalSpace() const;

private:
    static constexpr Vector2 kCenter{0.5f, 0.5f};
    static constexpr Vector3 kNowhere = Vector3::One() * std::numeric_limits<float>::max();

    /// What the anchored position is counted from.
    Vector2 CalculateAnchorPoint() const;
    Vector3 GetWorldCenter();
    bool IsPositionDriven() const { return HasAny(drivenProperties, DrivenProperties::AnchoredPosition); }
    /// Stores a value, bar the components that are driven, and gives whether that changed it.
    bool Store(Vector2& field, Vector2 value, DrivenProperties xBit, DrivenProperties yBit, bool ignoreDriven);

    // In this order the fields take two cache lines, and the first two begin the first.
    int changeFrameCount = 0;
    /// The node's, kept here from the read on, so that a move reaches it without waiting for the node.
    host::Transform* hostTransform = nullptr;
    int lastCheckTRSFrame = 0;
    Rect cachedRect;
    bool invalidCachedRect = true;
    /// The host's x and y are not yet ours, so they must not be taken for a move.
    bool invalidLocalPosition = false;
    DrivenProperties drivenProperties = DrivenProperties::None;
    Vector2 rectAnchorMin = kCenter;
    Vector2 rectAnchorMax = kCenter;
    Vector2 rectPivot = kCenter;
    Vector2 rectSizeDelta;
    Vector2 rectAnchoredPosition;
    Vector3 lastCheckLocalPosition = kNowhere;
};

}  // namespace skiff
