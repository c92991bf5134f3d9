/*
 * Fits UI to the screen in three ways: insetting a rect to the device's safe area, choosing the
 * side that a canvas scaler matches, and scaling a picture until it covers its frame. The first
 * measures through `WebGLBridge`, keeps the result in the shared `state` in reference units and
 * applies it from there, so an adapter that awakes later can use it at once. The other two resolve
 * a linked component and are registered for updates while enabled.
 */
#include "ui/widgets/screen/adapters.h"

#include "host/loop/window.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "platform/bridge.h"
#include "ui/canvas/canvas_scaler.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/images/raw_image.h"

namespace skiff {
namespace {

constexpr Vector2 kCenter(0.5f, 0.5f);

/// The device's, so it outlasts a restart.
struct State {
    Vector2 referenceResolution;
    /// The safe area in the units of the reference resolution; empty until one with an inset has been measured.
    Rect referenceSafeArea;
} state;

Vector2 GetScreenSize() {
    return host::Window::GetSize().ToVector2();
}

void SetAnchors(RGUIRectTransform& rect, Vector2 least, Vector2 most) {
    rect.SetAnchorMin(least, false);
    rect.SetAnchorMax(most, false);
}

// Scales each axis on its own and rounds down: with a reference width of 1920 and a resolution of
// 2400, 125 pixels become 100.
Vector2 ToReference(Vector2 pixels, Vector2 resolution) {
    const Vector2 units = state.referenceResolution / resolution * pixels;
    return {std::floor(units.x), std::floor(units.y)};
}

// Counts from the top right corner, so an area that ends at 1820 of 1920 gives -100.
Vector2 GetSafeOffsetMax() {
    return state.referenceSafeArea.GetMax() - state.referenceResolution;
}

}  // namespace

RGUISafeAreaAdpater* RGUISafeAreaAdpater::Bind(host::GameObject& object) {
    if (!RGUINodeTree::GetNodeInGo(&object)) RGUINodeTree::CreateNodes(&object);
    RGUINode* node = RGUINodeTree::GetNodeInGo(&object);
    return node ? static_cast<RGUISafeAreaAdpater*>(node->GetOrAddCom(kComType)) : nullptr;
}

void RGUISafeAreaAdpater::OnAwakeInNodeTree() {
    if (!node->rectTransform) return;
    SetAnchors(*node->rectTransform, {}, Vector2::One());
    const RGUICom* scaler = node->GetComInParentNodes(ComType::CanvasScaler, true, false);
    // Taken once, before `AdjustLayout` widens the scaler's resolution; a later reading could give
    // the widened value.
    if (scaler && state.referenceResolution == Vector2())
        state.referenceResolution = static_cast<const RGUICanvasScaler*>(scaler)->GetReferenceResolution();
    AdjustLayout();
}

void RGUISafeAreaAdpater::OnEnableInNodeTree() {
    const auto& isInitialized = WebGLBridge::IsWebGLDeviceInitialized;
    if (node->rectTransform && isInitialized && isInitialized()) AdjustSafeArea();
}

void RGUISafeAreaAdpater::AdjustSafeArea() {
    Rect area;
    int width = 0, height = 0;
    if (WebGLBridge::GetScreenSafeArea) WebGLBridge::GetScreenSafeArea(area, width, height);
    const Vector2 screen = GetScreenSize();
    const Vector2 resolution(width == 0 ? screen.x : width, height == 0 ? screen.y : height);
    RGUIRectTransform& rect = *node->rectTransform;
    // A rect that already reaches past the left edge is left alone, as is an area of the window's
    // full size. The resolution is tested because it becomes a divisor.
    if (rect.GetOffsetMin().x < 0 || resolution.x <= 0 || resolution.y <= 0 || area.GetSize() == screen) return;

    const Vector2 corner = ToReference(area.GetMin(), resolution), size = ToReference(area.GetSize(), resolution);
    state.referenceSafeArea = {corner.x, corner.y, size.x, size.y};
    if (rect.GetOffsetMin() != corner || rect.GetOffsetMax() != GetSafeOffsetMax()) AdjustLayout();
}

void RGUISafeAreaAdpater::AdjustLayout() {
    const Vector2 size = state.referenceSafeArea.GetSize(), whole = state.referenceResolution;
    // With no area measured or no reference known, the rect keeps its present offsets.
    if (size.x == 0 || size.y == 0) return;
    node->rectTransform->SetOffsetMin(state.referenceSafeArea.GetMin());
    node->rectTransform->SetOffsetMax(GetSafeOffsetMax());
    // Starts from the stored resolution, not the scaler's own, so that repeated calls do not add
    // up: 1920 with an area 1720 wide gives 1920 + 100 = 2020.
    if (auto* scaler = node->parent ? node->parent->GetCom<RGUICanvasScaler>() : nullptr)
        scaler->SetReferenceResolution({whole.x + (whole.x - size.x) / 2, whole.y});
}

void RGUIResolutionAdapter::ReadInPool(int index) {
    settings = RGUIResolutionAdapterComDataPool::GetItem(*this, index);
}

void RGUIResolutionAdapter::OnLinkInNodeTree() {
    scaler = node->GetLinkCom<RGUICanvasScaler>(settings.canvasScalerLinkId);
}

void RGUIResolutionAdapter::OnEnableInNodeTree() {
    AdaptResolution();
    // A desktop's window can change its shape at any time.
    RGUIRunners::AddUpdate(this);
}

void RGUIResolutionAdapter::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIResolutionAdapter::Release() {
    settings = {};
    scaler = {};
    lastScreenSize = {};
}

void RGUIResolutionAdapter::AdaptResolution() {
    // A linked scaler takes precedence over the one on the node itself.
    if (!scaler) scaler = node->GetCom<RGUICanvasScaler>();
    const Vector2 screen = GetScreenSize();
    // The scaler is tested first, so that a screen size is not recorded as handled while there is
    // nothing to adapt.
    if (!scaler || std::exchange(lastScreenSize, screen) == screen) return;
    const Vector2 reference = scaler->GetReferenceResolution();
    // Compares the aspect ratios without dividing: 2400 x 1080 against 1920 x 1080 gives 2592000 >
    // 2073600, so 1. Equal shapes give 0.
    scaler->SetMatchWidthOrHeight(screen.x * reference.y > reference.x * screen.y ? 1 : 0);
}

void RGUIResolutionImageAdapter::ReadInPool(int index) {
    settings = RGUIResolutionImageAdapterComDataPool::GetItem(*this, index);
}

void RGUIResolutionImageAdapter::OnLinkInNodeTree() {
    rawimage = node->GetLinkCom<RGUIRawImage>(settings.rawimageLinkId);
}

void RGUIResolutionImageAdapter::OnAwakeInNodeTree() {
    if (RGUIRectTransform* picture = rawimage ? rawimage->node->rectTransform : nullptr) {
        SetAnchors(*picture, kCenter, kCenter);
        picture->SetPivot(kCenter);
    }
    if (node->rectTransform) {
        SetAnchors(*node->rectTransform, {}, Vector2::One());
        node->rectTransform->SetPivot(kCenter);
    }
    AdaptResolution();
}

void RGUIResolutionImageAdapter::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUIResolutionImageAdapter::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIResolutionImageAdapter::Release() {
    settings = {};
    rawimage = {};
}

void RGUIResolutionImageAdapter::AdaptResolution() {
    if (!rawimage || !rawimage->node->rectTransform || !node->rectTransform) return;
    ScaleToCover(*rawimage, node->rectTransform->GetRect().GetSize(), settings.isLimitScale);
}

void RGUIResolutionImageAdapter::ScaleToCover(RGUIRawImage& image, Vector2 frame, bool isLimitScale) {
    // The native size comes first, so that the measurement below does not depend on an earlier
    // size.
    image.SetNativeSize();
    const Vector2 picture = image.GetPixelAdjustedRect().GetSize();
    if (frame.x == 0 || frame.y == 0 || picture.x == 0 || picture.y == 0) return;

    // The larger ratio covers both sides: a 500 x 400 picture in a 1000 x 600 frame has 2 and 1.5,
    // and 2 makes it 1000 x 800.
    const float cover = std::max(frame.x / picture.x, frame.y / picture.y);
    // With the switch off, a picture larger than its frame is not shrunk below its native size.
    const float scale = isLimitScale ? cover : std::max(cover, 1.0f);
    host::Transform& transform = *image.node->transform;
    // Repeated calls leave the transform untouched while its scale is already right.
    if (transform.GetLocalScale().XY() != Vector2(scale, scale)) transform.SetLocalScale(Vector3::One() * scale);
}

void RGUIResolutionAdapter::GetInspectorInfo(InspectorInfo& info) const {
    info = {scaler.Get()};
}

void RGUIResolutionImageAdapter::GetInspectorInfo(InspectorInfo& info) const {
    info = {rawimage.Get(), settings.isLimitScale};
}

}  // namespace skiff
