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
    const float v = curve.EvaluateFloat(*this, wrappedTime);
    const AnimProperty property = curve.property;
    const auto unknown = [&](std::string_view writer, std::string_view component) {
        LogOnce(Format("[RGUIAnimationClip] {0} BigBug!!! {1}, {2}-{3}-{4} Unknown Property", writer, GetName(),
                       curve.targetPath, component, NameOf(property)));
    };
    const auto missing = [&](std::string_view writer, std::string_view what) {
        LogOnce(Format("[RGUIAnimationClip] {0} BigBug!!! {1}, {2}-{3}-{4} is not {5}", writer, GetName(),
                       curve.targetPath, NameOf(curve.compType), NameOf(property), what));
    };
    switch (curve.compType) {
        case AnimComponentType::Orrin_GameObject: {
            host::GameObject* object = node.GetGameObject();
            if (!object) return missing("EvaluateGameObject", "GameObject");
            if (property != AnimProperty::m_IsActive) return unknown("EvaluateGameObject", "Orrin_GameObject");
            object->SetActive(IsCurveOn(v));
            return;
        }
        case AnimComponentType::Orrin_RectTransform: {
            RGUIRectTransform* rect = node.rectTransform;
            if (!rect) return missing("EvaluateRectTransform", "RectTransform");
            const auto setAxis = [&](Vector2 value, int axis) {
                value[axis] = v;
                return value;
            };
            switch (property) {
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
                case AnimProperty::m_AnchorMin_x: rect->SetAnchorMin(setAxis(rect->GetAnchorMin(), 0)); return;
                case AnimProperty::m_AnchorMin_y: rect->SetAnchorMin(setAxis(rect->GetAnchorMin(), 1)); return;
                case AnimProperty::m_AnchorMax_x: rect->SetAnchorMax(setAxis(rect->GetAnchorMax(), 0)); return;
                case AnimProperty::m_AnchorMax_y: rect->SetAnchorMax(setAxis(rect->GetAnchorMax(), 1)); return;
                case AnimProperty::m_SizeDelta_x: rect->SetSizeDelta(setAxis(rect->GetSizeDelta(), 0)); return;
                case AnimProperty::m_SizeDelta_y: rect->SetSizeDelta(setAxis(rect->GetSizeDelta(), 1)); return;
                case AnimProperty::m_Pivot_x: rect->SetPivot(setAxis(rect->GetPivot(), 0)); return;
                case AnimProperty::m_Pivot_y: rect->SetPivot(setAxis(rect->GetPivot(), 1)); return;
                case AnimProperty::m_LocalPosition_z: {
                    Vector3 position = rect->GetLocalPosition();
                    position.z = v;
                    rect->SetLocalPosition(position);
                    return;
                }
                default: return unknown("EvaluateRectTransform", "Orrin_RectTransform");
            }
        }
        case AnimComponentType::Orrin_UI_Image: {
            RGUIImage* image = node.comBlock ? node.comBlock->TryGetImageCom() : nullptr;
            if (!image) return missing("EvaluateImage", "Image");
            if (IsColorChannel(property)) return image->SetColor(WithChannel(image->GetColor(), property, v));
            if (property == AnimProperty::m_Enabled) return image->SetIsEnabled(IsCurveOn(v), true);
            if (property == AnimProperty::m_FillAmount) return image->SetFillAmount(v);
            return unknown("EvaluateImage", "Orrin_UI_Image");
        }
        case AnimComponentType::Orrin_CanvasGroup: {
            auto* group = dynamic_cast<RGUICanvasGroup*>(node.GetCom(ComType::CanvasGroup));
            if (!group) {
                const RGUIEntity* entity = node.GetEntity();
                LogOnce(
                    Format("[RGUIAnimationClip] EvaluateCanvasGroup，不存在Canvas!!!  {0}, {1} {2}, {3}-{4}-{5} is not "
                           "CanvasGroup",
                           entity ? entity->GetAbName() : "", entity ? entity->GetAssetName() : "", GetName(),
                           curve.targetPath, NameOf(curve.compType), NameOf(property)));
                return;
            }
            if (property == AnimProperty::m_Alpha) return group->SetAlpha(v);
            if (property == AnimProperty::m_BlocksRaycasts) return group->BlockRaycasts(IsCurveOn(v));
            return unknown("EvaluateCanvasGroup", "Orrin_CanvasGroup");
        }
        case AnimComponentType::Orrin_UI_Text: {
            RGUIText* text = node.comBlock ? node.comBlock->TryGetTextCom() : nullptr;
            if (!text) return missing("EvaluateText", "Text");
            if (IsColorChannel(property)) return text->SetColor(WithChannel(text->GetColor(), property, v));
            return unknown("EvaluateText", "Orrin_UI_Text");
        }
        case AnimComponentType::Orrin_UI_RawImage: {
            RGUIRawImage* raw = node.comBlock ? node.comBlock->TryGetRawImageCom() : nullptr;
            if (!raw) return missing("EvaluateRawImage", "RawImage");
            if (IsColorChannel(property)) return raw->SetColor(WithChannel(raw->GetColor(), property, v));
            return unknown("EvaluateRawImage", "Orrin_UI_RawImage");
        }
        case AnimComponentType::Vantrel_UIFlippable: {
            auto* flippable = dynamic_cast<RGUIUIFlippable*>(node.GetCom(ComType::UIFlippable));
            if (!flippable) return missing("EvaluateFlippable", "Flippable");
            if (property == AnimProperty::horizontal)
                flippable->SetHorizontabl(IsCurveOn(v));
            else if (property == AnimProperty::veritical)
                flippable->SetVertical(IsCurveOn(v));
            else
                unknown("EvaluateFlippable", "Orrin_UI_Flippable");
            return;
        }
        case AnimComponentType::Orrin_UI_Toggle: {
            RGUIToggle* toggle = node.comBlock ? node.comBlock->TryGetToggleCom() : nullptr;
            if (!toggle) return missing("EvaluateToggle", "Toggle");
            if (property == AnimProperty::m_Interactable)
                toggle->SetInteractable(IsCurveOn(v));
            else
                unknown("EvaluateToggle", "Orrin_UI_Toggle");
            return;
        }
        case AnimComponentType::Orrin_UI_RectMask2D: {
            auto* mask = dynamic_cast<RGUIRectMask2D*>(node.GetCom(ComType::RectMask2D));
            if (!mask) return missing("EvaluateRectMask2D", "RectMask2D");
            if (property == AnimProperty::m_Enabled)
                mask->SetIsEnabled(IsCurveOn(v), true);
            else
                unknown("EvaluateRectMask2D", "Orrin_UI_RectMask2D");
            return;
        }
        default: return;  // mesh renderers and the rest are not driven (`IsDrivenByFloat`)
    }
}

}  // namespace skiff
