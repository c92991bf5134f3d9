/*
 * Turns the group's settings into a start angle and a step per child, then sets each child's
 * centre on the circle by sine and cosine. The sizing and placing hooks all end in the same
 * calculation, which moves the children and also records the group's own size. It works on the
 * children that the base class has gathered.
 */
#include "ui/widgets/layout/circle_layout_group.h"

#include "host/base/numeric.h"
#include "object/com_core.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

/// Moves pivot and anchors to the middle, and gives the size, which stays.
Vector2 CenterOnParent(RGUIRectTransform& rect) {
    // The size is read before the anchors move, because it is written back against the new ones
    // below.
    const Vector2 size = rect.GetRect().GetSize();
    rect.SetPivot(RGUICore::vector2OneHalf);
    rect.AddDrivenProperty(DrivenProperties::AnchoredPosition | DrivenProperties::Anchors | DrivenProperties::Pivot);
    rect.SetAnchorMin(RGUICore::vector2OneHalf, true);
    rect.SetAnchorMax(RGUICore::vector2OneHalf, true);
    rect.SetSizeWithCurrentAnchors(RGUIRectTransform::Axis::Horizontal, size.x);
    rect.SetSizeWithCurrentAnchors(RGUIRectTransform::Axis::Vertical, size.y);
    return size;
}

}  // namespace

void RGUICircleLayoutGroup::ReadInPool(int index) {
    settings = RGUICircleLayoutGroupComDataPool::GetItem(*this, index);
}

void RGUICircleLayoutGroup::NoneReadInPool() {
    settings = {};
}

void RGUICircleLayoutGroup::Release() {
    settings = {};
    RGUILayoutGroup::Release();
}

void RGUICircleLayoutGroup::CalculateRadial() {
    // An empty group stops here: there is no child count to divide the circle by, and SetLayout
    // would have no bounds to measure.
    if (childNods.empty()) return;
    // Only the two modes place anything; any other value in a record leaves the children where they are.
    if (settings.mode == LayoutMode::Sector) return Sector();
    if (settings.mode == LayoutMode::Hypodispersion)
        SetLayout(settings.initAngle * kDeg2Rad, 2 * kPi / static_cast<float>(childNods.size()));
}

void RGUICircleLayoutGroup::Sector() {
    const float count = static_cast<float>(childNods.size());
    const float sector = settings.sectorAngle * kDeg2Rad;
    const float direction = settings.sectorClockwise ? 1 : -1;
    float start = settings.initAngle * kDeg2Rad;
    float step = 0;
    // Each turn of the start is rounded on its own, so that a set centred on a sector sits where it always has.
    if (settings.keepRadLen) {
        // An arc divided by its radius is an angle in radians: 50 on a radius of 100 steps by 0.5.
        // With radius zero the step stays 0.
        if (settings.radius != 0) step = settings.keepRadLenVal / settings.radius;
        if (settings.sectorAlignCenter) {
            start += sector * 0.5f * direction;
            // Steps back by half the span, so that the middle of the set lies on the middle of the
            // sector.
            if (count > 1) start -= (count - 1) * 0.5f * step * direction;
        }
    } else if (settings.sectorAlignCenter) {
        // Leaves a gap at both ends: two children in 90 degrees from 0 stand at 30 and 60.
        step = sector / (count + 1);
        start += step * direction;
    } else if (count > 1) {
        // Puts the first and last child on the sector's ends: three in 90 degrees from 0 stand at
        // 0, 45 and 90. A lone child stays at the start.
        step = sector / (count - 1);
    }
    SetLayout(start, step * direction);
}

void RGUICircleLayoutGroup::SetLayout(float initRad, float perRad) {
    // The bounds start inside out, so the first child sets all four.
    Vector2 min(kFloatMax, kFloatMax);
    Vector2 max = -min;
    for (std::size_t i = 0; i < childNods.size(); ++i) {
        RGUIRectTransform& rect = *childNods[i]->rectTransform;
        const Vector2 halfSize = CenterOnParent(rect) * rect.GetTransform()->GetLocalScale().XY() * 0.5f;
        const float angle = static_cast<float>(i) * perRad + initRad;
        const Vector2 center = Vector2(std::cos(angle), std::sin(angle)) * settings.radius;
        rect.SetLocalPosition(Vector3(center, rect.GetLocalPosition().z), true);
        for (const int axis : {0, 1}) {
            min[axis] = std::min(min[axis], center[axis] - halfSize[axis]);
            max[axis] = std::max(max[axis], center[axis] + halfSize[axis]);
        }
    }
    // The radius is the minimum size, and the extent of the scaled children the preferred one.
    for (const int axis : {0, 1}) SetLayoutInputForAxis(settings.radius, std::abs(max[axis] - min[axis]), 0, axis);
}

}  // namespace skiff
