#pragma once

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "host/base/bytes.h"
#include "host/math/curve.h"
#include "host/math/vector.h"
#include "render/objects/render_object.h"

namespace skiff {

class RGUIAnimationClipRuntime;

/// What a curve drives: a transform vector (three curves), or one float property of a component.
SKIFF_ENUM(AnimCurveType, uint8_t, Invalid = 0, TransformEuler = 1, TransformPosition = 2, TransformScale = 4,
           TransformAll = 7, Float = 8);
SKIFF_ENUM(AnimComponentType, uint8_t, Invalid = 0, Orrin_Transform = 1, Orrin_GameObject = 2,
           Orrin_SkinnedMeshRenderer = 3, Orrin_Camera = 4, Orrin_LookAtConstraint = 5, Orrin_RectTransform = 6,
           DizEredor_Particle_TimelineEffectPlayer = 7, Orrin_ParticleSystemRenderer = 8, Orrin_MeshRenderer = 9,
           Orrin_Behaviour = 10, Orrin_Animator = 11, Orrin_TrailRenderer = 12, Orrin_UI_Image = 13,
           Orrin_ParticleSystem = 14, Orrin_CanvasGroup = 15, Orrin_UI_Text = 16, Orrin_UI_RawImage = 17,
           Vantrel_UIFlippable = 18, Orrin_UI_Toggle = 19, Orrin_UI_RectMask2D = 20, Orrin_SpriteRenderer = 21);
SKIFF_ENUM(AnimProperty, uint8_t, Invalid, m_AnchoredPosition_x, m_AnchoredPosition_y, m_IsActive, m_Alpha,
           m_AnchorMin_x, m_AnchorMin_y, m_AnchorMax_x, m_AnchorMax_y, m_SizeDelta_x, m_SizeDelta_y, m_Color_a,
           m_Enabled, material__MainColor_r, material__MainColor_g, material__MainColor_b, material__MainColor_a,
           m_Color_r, m_Color_g, m_Color_b, m_AnchoredPosition_z, m_LocalPosition_z, m_LocalPosition_x,
           m_LocalPosition_y, m_FillAmount, horizontal, veritical, m_BlocksRaycasts, m_Interactable, m_Pivot_x,
           m_Pivot_y, material__DecalTex_ST_x, material__DecalTex_ST_y, material__DecalTex_ST_z,
           material__DecalTex_ST_w, material__MainTex_ST_x, material__MainTex_ST_y, material__MainTex_ST_z,
           material__MainTex_ST_w, material__DissolveParam_x, material__DissolveParam_y, material__DissolveParam_z,
           material__DissolveParam_w, AnimTime, material__DissloveAmount, material__DissloveOutlineStep,
           material__Alpha, material__DissloveTex_ST_x, material__DissloveTex_ST_y, material__DissloveTex_ST_z,
           material__DissloveTex_ST_w, material__DissloveSoft, InitialModule_startColor_maxColor_a,
           material__MainColor_x, material__MainColor_y, material__MainColor_z, material__MainColor_w,
           material__AlphaMultiplier);

/// Whether a curve type stands for a transform vector: any of the low three bits.
constexpr bool IsTransformCurve(AnimCurveType type) {
    return (static_cast<uint8_t>(type) & 7) != 0;
}

/// One curve of a UI clip: a path below the animated node (with the authoring tool's hash of it), what it drives, and
/// one keyframe curve, or three for x, y and z. The first and last keys are kept apart, as evaluation holds them.
struct RGUIAnimationCurve {
    struct AnimationCurveItem {
        float firstKey = 0, firstValue = 0, lastKey = 0, lastValue = 0;
        AnimationCurve curve;
        bool hasCurve = false;
    };

    AnimCurveType curveType = AnimCurveType::Invalid;
    AnimProperty property = AnimProperty::Invalid;
    AnimComponentType compType = AnimComponentType::Invalid;
    std::string targetPath;
    int targetPathHash = 0;
    std::array<AnimationCurveItem, 3> items;
    int itemCount = 0;
    float beginTime = std::numeric_limits<float>::infinity();
    float endTime = -std::numeric_limits<float>::infinity();

    /// 0 without an item that has a curve. The runtime gives the wrap mode and length that the clip plays by.
    float EvaluateFloat(const RGUIAnimationClipRuntime& owner, float time) const;
    /// Zero without three items with curves.
    Vector3 EvaluateVector3(const RGUIAnimationClipRuntime& owner, float time) const;
    float InternalEvaluate(const RGUIAnimationClipRuntime& owner, int index, float time) const;
};

/// The curves of one UI animation, shared read-only by every runtime that plays it; loaded and counted by the UI clip
/// pool. Each runtime passes itself to evaluation for the wrap mode and length, so the curves keep no player state
/// and one clip serves any number of players in a frame.
class RGUIAnimationClip final : public RObject {
public:
    RGUIAnimationClip() : RObject(RObjectType::AnimationClip) {}

    /// Widens the clip's time range; a clip whose keys all sit at 0 or before lasts 1 s.
    void AddCurve(RGUIAnimationCurve curve);
    const std::vector<RGUIAnimationCurve>& GetCurves() const { return curves; }
    float GetBeginTime() const { return beginTime; }
    float GetEndTime() const { return endTime; }
    int GetWrapMode() const { return wrapMode; }
    void SetWrapMode(int value) { wrapMode = value; }

    /// The shared clip of states that name none: looping, 0 to 1, without curves. Made again after a destroy.
    static RGUIAnimationClip* GetEmptyClip();

private:
    void OnDestroy() override;

    std::vector<RGUIAnimationCurve> curves;
    float beginTime = std::numeric_limits<float>::infinity();
    float endTime = -std::numeric_limits<float>::infinity();
    int wrapMode = 0;
};

/// Reads the native-data records of UI clips.
class RGUIAnimationClips {
public:
    /// Null, with the failure logged, for a record that does not parse; nothing reads past `buffer`.
    static Ref<RGUIAnimationClip> CreateAnimationClip(ByteSpan buffer, int offset, std::string_view abName,
                                                      std::string_view assetName);
    static void OnGameStop();

    /// The clip runtimes of every player. Returning one clears it, which gives back the clip reference it names.
    static RGUIAnimationClipRuntime* TakeRuntime();
    static void ReturnRuntime(RGUIAnimationClipRuntime* runtime);
};

}  // namespace skiff
