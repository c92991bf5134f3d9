#include "world/animation/clips/clip_runtime.h"

#include <algorithm>
#include <cmath>

#include "assets/animation_pools.h"
#include "core/containers/object_pool.h"
#include "core/logs.h"
#include "host/scene/game_object.h"
#include "object/com_block.h"
#include "object/entity.h"
#include "object/node.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/rect_mask.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/effects/ui_gradient.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/images/raw_image.h"

namespace skiff {
namespace {

constexpr int kNone = 0, kOnce = 1, kLoop = 2, kPingPong = 4, kClampForever = 8;
constexpr float kLeastPositive = 1.401298e-45f;

void LogOnce(std::string_view text) {
    WebGLLogs::LogError(WebGLLogType::Error_One, text);
}

std::string_view NameOf(AnimComponentType type) {
    return GetEnumInfo<AnimComponentType>().FindName(ToUnderlying(type));
}
std::string_view NameOf(AnimProperty property) {
    return GetEnumInfo<AnimProperty>().FindName(ToUnderlying(property));
}

/// One channel of a colour, the other three kept.
Color WithChannel(Color color, AnimProperty property, float value) {
    switch (property) {
        case AnimProperty::m_Color_r: color.r = value; break;
        case AnimProperty::m_Color_g: color.g = value; break;
        case AnimProperty::m_Color_b: color.b = value; break;
        default: color.a = value; break;
    }
    return color;
}

/// The components whose float properties `WriteFloat` drives. A float curve of any other drives nothing, as the
/// clips of GPU-skinned characters do, and is neither looked up nor evaluated.
constexpr bool IsDrivenByFloat(AnimComponentType type) {
    using enum AnimComponentType;
    switch (type) {
        case Orrin_GameObject:
        case Orrin_RectTransform:
        case Orrin_UI_Image:
        case Orrin_CanvasGroup:
        case Orrin_UI_Text:
        case Orrin_UI_RawImage:
        case Vantrel_UIFlippable:
        case Orrin_UI_Toggle:
        case Orrin_UI_RectMask2D: return true;
        default: return false;
    }
}

bool IsColorChannel(AnimProperty property) {
    return property == AnimProperty::m_Color_a || property == AnimProperty::m_Color_r ||
           property == AnimProperty::m_Color_g || property == AnimProperty::m_Color_b;
}

ObjectPool<RGUIAnimationClipRuntime>& RuntimeClipPool() {
    // Never destroyed: components give their runtimes back while the process exits.
    static auto* const pool = new ObjectPool<RGUIAnimationClipRuntime>(&RGUIAnimationClipRuntime::Clear);
    return *pool;
}

}  // namespace

RGUIAnimationClipRuntime* RGUIAnimationClips::TakeRuntime() {
    return RuntimeClipPool().Get();
}

void RGUIAnimationClips::ReturnRuntime(RGUIAnimationClipRuntime* runtime) {
    RuntimeClipPool().Release(runtime);
}

bool IsCurveOn(float value) {
    return std::abs(1 - value) < std::max(1e-6f * std::max(std::abs(value), 1.0f), 8 * kLeastPositive);
}

float RepeatClip(float time, float length) {
    return time - std::floor(time / length) * length;
}

double RepeatClipD(double time, double length) {
    return time - std::floor(static_cast<float>(time / length)) * length;
}

double RepeatClipD(double time, double begin, double end) {
    const double span = end - begin;
    return time - begin - span * std::floor(static_cast<float>((time - begin) / span)) + begin;
}

float PingPongClip(float time, float length) {
    return length - std::abs(time - 2 * length * std::floor(time / (2 * length)) - length);
}

float PingPongClip(float time, float begin, float end) {
    const float span = end - begin;
    return begin + span - std::abs(time - begin - 2 * span * std::floor((time - begin) / (2 * span)) - span);
}

RGUINode* RGUITargetNodes::Find(int pathHash) const {
    for (const auto& [hash, node] : nodes)
        if (hash == pathHash) return node.Get();
    return nullptr;
}

bool RGUITargetNodes::Contains(int pathHash) const {
    return std::ranges::any_of(nodes, [&](const auto& entry) { return entry.first == pathHash; });
}

void RGUITargetNodes::Add(int pathHash, RGUINode* node) {
    if (!Contains(pathHash)) nodes.emplace_back(pathHash, node);
}

void RGUITargetNodes::Search(const RGUIAnimationClip& clip, RGUINode& root) {
    const std::vector<RGUIAnimationCurve>& curves = clip.GetCurves();
    for (auto curve = curves.rbegin(); curve != curves.rend(); ++curve) {
        if (Contains(curve->targetPathHash)) continue;
        if (RGUINode* found = root.FindChildNodeByPath(curve->targetPath)) Add(curve->targetPathHash, found);
    }
}

void RGUIAnimationClipRuntime::Initialize(Ref<RGUIAnimationClip> newClip) {
    clip = std::move(newClip);
    overrideLength = 0;
    wrappedTime = 0;
    accumulateTime = 0;
    speed = 1;
    overrideWrapMode = 0;
}

void RGUIAnimationClipRuntime::Clear() {
    if (clip && !abName.empty() && !assetName.empty())
        RGUIAnimationClipPools::Instance().ReleaseClip(abName, assetName);
    clip = nullptr;
    abName.clear();
    assetName.clear();
    targetNodes = nullptr;
    overrideWrapMode = 0;
    speed = 1;
    speedMultiplierHashName = 0;
    overrideLength = 0;
    wrappedTime = 0;
    accumulateTime = 0;
}

std::string_view RGUIAnimationClipRuntime::GetName() const {
    return clip ? std::string_view(clip->GetName()) : "";
}

void RGUIAnimationClipRuntime::EvaluateAnimation(float deltaT, float speedMultiplier) {
    const float step = speed * speedMultiplier * deltaT;
    if (step == 0 || !clip) return;
    accumulateTime += step;
    const float time = wrappedTime + step;
    const float begin = GetBeginTime();
    const float length = GetLength();
    switch (const int mode = GetWrapMode()) {
        case kNone: wrappedTime = time; break;
        case kOnce:
        case kClampForever:
            wrappedTime = accumulateTime < begin    ? begin
                          : accumulateTime > length ? length
                                                    : static_cast<float>(accumulateTime);
            break;
        case kLoop:
            // A span of nothing has nowhere to go round: the time stays at its begin.
            if (length == begin)
                wrappedTime = begin;
            else if (time >= length || time < begin)
                wrappedTime = static_cast<float>(RepeatClipD(accumulateTime, begin, length));
            else
                wrappedTime = time;
            break;
        case kPingPong:
            wrappedTime = length != begin ? PingPongClip(static_cast<float>(accumulateTime), begin, length) : begin;
            break;
        default:
            LogOnce(Format("[RGUIAnimationClip] Unknown WrapMode {0}", mode));
            wrappedTime = time;
            break;
    }
    UpdateCurves();
}

void RGUIAnimationClipRuntime::JumpToFrame(float normalizedTime) {
    const float length = GetLength();
    wrappedTime = !(normalizedTime > 0) && speed < 0 ? length : length * normalizedTime;
    accumulateTime = wrappedTime;
    UpdateCurves();
}

void RGUIAnimationClipRuntime::UpdateCurves() {
    if (!clip || !targetNodes) return;
    const Ref<RGUIAnimationClip> hold = clip;
    for (const RGUIAnimationCurve& curve : hold->GetCurves()) {
        if (curve.curveType == AnimCurveType::Float && !IsDrivenByFloat(curve.compType)) continue;
        RGUINode* node = targetNodes->Find(curve.targetPathHash);
        if (!node || node->IsInValid()) continue;
        switch (curve.curveType) {
            case AnimCurveType::TransformEuler:
                node->transform->SetLocalEulerAngles(curve.EvaluateVector3(*this, wrappedTime));
                break;
            case AnimCurveType::TransformPosition:
                node->transform->SetLocalPosition(curve.EvaluateVector3(*this, wrappedTime));
                break;
            case AnimCurveType::TransformScale:
                node->transform->SetLocalScale(curve.EvaluateVector3(*this, wrappedTime));
                break;
            case AnimCurveType::Float: WriteFloat(*node, curve); break;
            default:
                LogOnce(Format("[RGUIAnimationClip] UpdateCurves BigBug!!! {0}, {1}-{2}-{3} Unknown CurveType",
                               GetName(), curve.targetPath, NameOf(curve.compType), NameOf(curve.property)));
                return;
        }
        // A writer may have ended the clip's player, and with it this runtime's clip.
        if (!clip) return;
    }
}

void RGUIAnimationClipRuntime::WriteFloat(RGUINode& node, const RGUIAnimationCurve& curve) {
    switch (curve.compType) {
        case AnimComponentType::Orrin_GameObject: return EvaluateGameObject(node, curve);
        case AnimComponentType::Orrin_RectTransform: return EvaluateRectTransform(node, curve);
        case AnimComponentType::Orrin_UI_Image: return EvaluateImage(node, curve);
        case AnimComponentType::Orrin_CanvasGroup: return EvaluateCanvasGroup(node, curve);
        case AnimComponentType::Orrin_UI_Text: return EvaluateText(node, curve);
        case AnimComponentType::Orrin_UI_RawImage: return EvaluateRawImage(node, curve);
        case AnimComponentType::Vantrel_UIFlippable: return EvaluateFlippable(node, curve);
        case AnimComponentType::Orrin_UI_Toggle: return EvaluateToggle(node, curve);
        case AnimComponentType::Orrin_UI_RectMask2D: return EvaluateRectMask2D(node, curve);
        default: return;  // mesh renderers and the rest are not driven (`IsDrivenByFloat`)
    }
}

void RGUIAnimationClipRuntime::LogUnknownProperty(const RGUIAnimationCurve& curve, std::string_view writer,
                                                  std::string_view component) const {
    LogOnce(Format("[RGUIAnimationClip] {0} BigBug!!! {1}, {2}-{3}-{4} Unknown Property", writer, GetName(),
                   curve.targetPath, component, NameOf(curve.property)));
}

void RGUIAnimationClipRuntime::LogMissingComponent(const RGUIAnimationCurve& curve, std::string_view writer,
                                                   std::string_view what) const {
    LogOnce(Format("[RGUIAnimationClip] {0} BigBug!!! {1}, {2}-{3}-{4} is not {5}", writer, GetName(), curve.targetPath,
                   NameOf(curve.compType), NameOf(curve.property), what));
}

void RGUIAnimationClipRuntime::EvaluateGameObject(RGUINode& node, const RGUIAnimationCurve& curve) {
    host::GameObject* object = node.GetGameObject();
    if (!object) return LogMissingComponent(curve, "EvaluateGameObject", "GameObject");
    if (curve.property != AnimProperty::m_IsActive)
        return LogUnknownProperty(curve, "EvaluateGameObject", "Orrin_GameObject");
    object->SetActive(IsCurveOn(curve.EvaluateFloat(*this, wrappedTime)));
}

void RGUIAnimationClipRuntime::EvaluateRectTransform(RGUINode& node, const RGUIAnimationCurve& curve) {
    RGUIRectTransform* rect = node.rectTransform;
    if (!rect) return LogMissingComponent(curve, "EvaluateRectTransform", "RectTransform");
    const float v = curve.EvaluateFloat(*this, wrappedTime);
    const auto setAxis = [&](Vector2 value, int axis) {
        value[axis] = v;
        return value;
    };
    switch (const AnimProperty property = curve.property) {
        case AnimProperty::m_AnchoredPosition_x:
        case AnimProperty::m_AnchoredPosition_y:
        case AnimProperty::m_AnchoredPosition_z: {
            Vector3 position = rect->GetAnchoredPosition3D();
            position[property == AnimProperty::m_AnchoredPosition_x   ? 0
                     : property == AnimProperty::m_AnchoredPosition_y ? 1
                                                                      : 2] = v;
            rect->SetAnchoredPosition3D(position);
            return;
        }
        case AnimProperty::m_AnchorMin_x: return rect->SetAnchorMin(setAxis(rect->GetAnchorMin(), 0));
        case AnimProperty::m_AnchorMin_y: return rect->SetAnchorMin(setAxis(rect->GetAnchorMin(), 1));
        case AnimProperty::m_AnchorMax_x: return rect->SetAnchorMax(setAxis(rect->GetAnchorMax(), 0));
        case AnimProperty::m_AnchorMax_y: return rect->SetAnchorMax(setAxis(rect->GetAnchorMax(), 1));
        case AnimProperty::m_SizeDelta_x: return rect->SetSizeDelta(setAxis(rect->GetSizeDelta(), 0));
        case AnimProperty::m_SizeDelta_y: return rect->SetSizeDelta(setAxis(rect->GetSizeDelta(), 1));
        case AnimProperty::m_Pivot_x: return rect->SetPivot(setAxis(rect->GetPivot(), 0));
        case AnimProperty::m_Pivot_y: return rect->SetPivot(setAxis(rect->GetPivot(), 1));
        case AnimProperty::m_LocalPosition_z: {
            Vector3 position = rect->GetLocalPosition();
            position.z = v;
            rect->SetLocalPosition(position);
            return;
        }
        default: return LogUnknownProperty(curve, "EvaluateRectTransform", "Orrin_RectTransform");
    }
}

void RGUIAnimationClipRuntime::EvaluateImage(RGUINode& node, const RGUIAnimationCurve& curve) {
    RGUIImage* image = node.comBlock ? node.comBlock->TryGetImageCom() : nullptr;
    if (!image) return LogMissingComponent(curve, "EvaluateImage", "Image");
    const AnimProperty property = curve.property;
    const float v = curve.EvaluateFloat(*this, wrappedTime);
    if (IsColorChannel(property)) return image->SetColor(WithChannel(image->GetColor(), property, v));
    if (property == AnimProperty::m_Enabled) return image->SetIsEnabled(IsCurveOn(v), true);
    if (property == AnimProperty::m_FillAmount) return image->SetFillAmount(v);
    LogUnknownProperty(curve, "EvaluateImage", "Orrin_UI_Image");
}

void RGUIAnimationClipRuntime::EvaluateCanvasGroup(RGUINode& node, const RGUIAnimationCurve& curve) {
    auto* group = dynamic_cast<RGUICanvasGroup*>(node.GetCom(ComType::CanvasGroup));
    if (!group) {
        const RGUIEntity* entity = node.GetEntity();
        LogOnce(
            Format("[RGUIAnimationClip] EvaluateCanvasGroup，不存在Canvas!!!  {0}, {1} {2}, {3}-{4}-{5} is not "
                   "CanvasGroup",
                   entity ? entity->GetAbName() : "", entity ? entity->GetAssetName() : "", GetName(), curve.targetPath,
                   NameOf(curve.compType), NameOf(curve.property)));
        return;
    }
    const float v = curve.EvaluateFloat(*this, wrappedTime);
    if (curve.property == AnimProperty::m_Alpha) return group->SetAlpha(v);
    if (curve.property == AnimProperty::m_BlocksRaycasts) return group->BlockRaycasts(IsCurveOn(v));
    LogUnknownProperty(curve, "EvaluateCanvasGroup", "Orrin_CanvasGroup");
}

void RGUIAnimationClipRuntime::EvaluateText(RGUINode& node, const RGUIAnimationCurve& curve) {
    RGUIText* text = node.comBlock ? node.comBlock->TryGetTextCom() : nullptr;
    if (!text) return LogMissingComponent(curve, "EvaluateText", "Text");
    if (!IsColorChannel(curve.property)) return LogUnknownProperty(curve, "EvaluateText", "Orrin_UI_Text");
    text->SetColor(WithChannel(text->GetColor(), curve.property, curve.EvaluateFloat(*this, wrappedTime)));
}

void RGUIAnimationClipRuntime::EvaluateRawImage(RGUINode& node, const RGUIAnimationCurve& curve) {
    RGUIRawImage* raw = node.comBlock ? node.comBlock->TryGetRawImageCom() : nullptr;
    if (!raw) return LogMissingComponent(curve, "EvaluateRawImage", "RawImage");
    if (!IsColorChannel(curve.property)) return LogUnknownProperty(curve, "EvaluateRawImage", "Orrin_UI_RawImage");
    raw->SetColor(WithChannel(raw->GetColor(), curve.property, curve.EvaluateFloat(*this, wrappedTime)));
}

void RGUIAnimationClipRuntime::EvaluateFlippable(RGUINode& node, const RGUIAnimationCurve& curve) {
    auto* flippable = dynamic_cast<RGUIUIFlippable*>(node.GetCom(ComType::UIFlippable));
    if (!flippable) return LogMissingComponent(curve, "EvaluateFlippable", "Flippable");
    const bool on = IsCurveOn(curve.EvaluateFloat(*this, wrappedTime));
    if (curve.property == AnimProperty::horizontal) return flippable->SetHorizontabl(on);
    if (curve.property == AnimProperty::veritical) return flippable->SetVertical(on);
    LogUnknownProperty(curve, "EvaluateFlippable", "Orrin_UI_Flippable");
}

void RGUIAnimationClipRuntime::EvaluateToggle(RGUINode& node, const RGUIAnimationCurve& curve) {
    RGUIToggle* toggle = node.comBlock ? node.comBlock->TryGetToggleCom() : nullptr;
    if (!toggle) return LogMissingComponent(curve, "EvaluateToggle", "Toggle");
    if (curve.property != AnimProperty::m_Interactable)
        return LogUnknownProperty(curve, "EvaluateToggle", "Orrin_UI_Toggle");
    toggle->SetInteractable(IsCurveOn(curve.EvaluateFloat(*this, wrappedTime)));
}

void RGUIAnimationClipRuntime::EvaluateRectMask2D(RGUINode& node, const RGUIAnimationCurve& curve) {
    auto* mask = dynamic_cast<RGUIRectMask2D*>(node.GetCom(ComType::RectMask2D));
    if (!mask) return LogMissingComponent(curve, "EvaluateRectMask2D", "RectMask2D");
    if (curve.property != AnimProperty::m_Enabled)
        return LogUnknownProperty(curve, "EvaluateRectMask2D", "Orrin_UI_RectMask2D");
    mask->SetIsEnabled(IsCurveOn(curve.EvaluateFloat(*this, wrappedTime)), true);
}

}  // namespace skiff
