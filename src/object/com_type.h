/*
 * Sorts component kinds into host-backed and other ones, gives each host-backed kind a bit, and
 * gathers related kinds into constant families. The order of the enum carries meaning:
 * `IsHostBacked` compares a kind with one marker, and `ComponentTypeMask` uses the same number as
 * a shift, so moving a kind changes both answers. The object pool keys its groups with such masks.
 * Families are filled at compile time into an ordered array and a table indexed by kind, and are
 * only read afterwards. Every tenth kind has its number written out, so an insertion in between
 * makes the kind before the next written number collide with it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "host/base/enum_names.h"

// The vocabulary that the runtime shares with the packer. UI data files store these numbers.
namespace skiff {

/// Every kind of component. Those before `OrvelComponentTypeMax` are host-backed; `Max` stands for no kind.
// clang-format off
SKIFF_ENUM(ComType, uint8_t,
    Transform = 0, RectTransform, CanvasRenderer, Canvas, CanvasGroup, MeshFilter, MeshRenderer, TrailRenderer,
    SkinnedMeshRenderer, Camera, ReflectionProbe = 10, Animator, Animation, Volume, ParticleSystem, Projector,
    PlayableDirector, Light, OrvelComponentTypeMax, SpriteRenderer, TextMesh = 20, LineRenderer, Image, RawImage,
    Text, RectMask2D, Mask, GridLayoutGroup, DirectionLayoutGroup, LayoutElement, ScrollRect = 30, GraphicRaycaster,
    Button, ToggleGroup, Toggle, Slider, CanvasScaler, NameTable, ImageAttach, RawImageAttach, FontAttach = 40,
    InputField, UIBlock, UIGradient, RecyclingScroller, ListViewSimpleDelegate, ListViewCell, ButtonClickScale,
    UITextExpand, UITextSpacing, Shadow = 50, Outline, ButtonClickSound, PageView, ListViewPageScroll,
    PageViewSimpleDelegate, UIGrey, UIOverrideOrder, EventTriggerListener, FloatTween, RotateFloatTween = 60,
    DelaySetDisactive, UITweener, EmojiText, WXInputField, WebGLInput, UIEffect, Accordion, AccordionElement,
    SkeletonGhostRenderer, SkeletonGraphic = 70, UIFollowDistance, UIJoystick, UIFlippable, SafeAreaAdpater,
    LoopScrollView, SelfRotate, LetterSpacing, UIAttachName, UIFollowTarget, VerticalText = 80, AttachTransform,
    FlowLayoutGroup2, PassPointerClickEvent, NodePrefabList, ContentSizeFitter, CameraFollow, ReflectionProbeAttach,
    ClickManager, DropDown, DropDownItem = 90, DropDownEx, UICameraSnapshotK7, TextInputLimitChar,
    PreserveAnimatorOnDisable, GameObjectAttach, MeshAttach, RadialLayoutGroup, CameraShake, Scrollbar,
    ResolutionAdapter = 100, MaterialAttach, ActorAnimController, ActorRender, SRPEffect, AttachObject, AvatarAttach,
    EffectControl, ChangeSkin, ActorAttachment, Projectile = 110, ProjectileSingle, UI3DModel, SpriteAttach,
    MeshParticleRenderer, ResolutionImageAdapter, UIMouseClick, FPSSampler, ShadowProjector, AnimatorEventDispatcher,
    AnimationAttach = 120, ClickSound, TimelineAssetAttach, CGController, ClickableObject, Clickable,
    ShapeMeshAttach, RotateThis, Billboard, Fazhen, MoveableObject = 130, WebGLWXAudioSource, LookTarget,
    LookAtConstraint, CircleRawImage, CircleImage, AvatarOffset, FightSceneObj, AsyncCreatePolicy,
    UIFightSceneFollow, UISceneCameraFollow = 140, CircleLayoutGroup, MulParticleRendererCPU, WebGLInputMobile,
    WebglInputXiaoMi, GPUSkinRenderers, GPUSkinPlayer, MulMeshRendererCPU, ResourceAssetAttach,
    GPUSkinAnimationPlayer, SRPTrailRenderer = 150, RRigidbody, RBoxCollider, RMeshCollider, RCapsuleCollider,
    RRigidbody2D, RPolygonCollider2D, RBoxCollider2D, RCapsuleCollider2D, RCircleCollider2D, RCollisionHooks = 160,
    UIBlockRPolygon, CGAnimationPlayer, Max);

/// How a template wants one of its nodes made. `NodeAsyncCreating` is never stored: it marks an object whose node is
/// still to come.
SKIFF_FLAGS(NodeCreateFlag, int32_t,
    None = 0, Disable = 1, UILayer = 2, LogicRootTransfom = 4, NodeAsyncCreating = 8, BaseView = 16,
    CreateSpeedX2 = 32, CreateSpeedX3 = 64, Layer_Walkable = 128, Layer_Water = 256, Layer_Clickable = 512,
    Layer_UIScene = 1024, Layer_UIEffect1 = 4096);

/// The sections of a UI data file.
SKIFF_ENUM(SerializeID, int32_t,
    StringPool, ValuePool, VectorPool, ColorPool, FontDataPool, AnimationCurvePool, GradientPool, ParticleSystemPool,
    MeshParticleRendererPool, ActorAnimControllerSettingDataPool, ComDataPool, ComBlockPool, NodeTrees,
    MulParticleRendererPool, GPUSkinRenderersPool, GPUSkinPlayerPool, MulMeshRendererPool, GPUSkinAnimationPlayerPool,
    SRPTrailRendererPool, Max);
// clang-format on

inline constexpr int kComTypeCount = ToUnderlying(ComType::Max);
// 18, since `Transform` to `Light` hold 0 to 17. The marker takes 18 itself, so `SpriteRenderer`
// follows at 19.
inline constexpr int kHostComTypeCount = ToUnderlying(ComType::OrvelComponentTypeMax);

/// The UI data file that ships with the client, and the one bundle whose templates it holds.
inline constexpr std::string_view kResourceUIDataName = "rgui_resource";
inline constexpr std::string_view kResourceUIBundle = "uis/resourcesview_prefab";

// Rests on the enum order alone. The marker itself and `Max` give false, so both can be passed in.
constexpr bool IsHostBacked(ComType kind) {
    return kind < ComType::OrvelComponentTypeMax;
}

/// A kind's bit in a component group id, the set of host-backed kinds on one scene object. 0 for any other kind.
constexpr int ComponentTypeMask(ComType kind) {
    // `Transform` is 0, `MeshFilter` 5 and `MeshRenderer` 6, so an object with these three has the
    // id 1 + 32 + 64 = 97. The largest shift is 17, which fits an int. Without the test, a kind
    // from 32 up would shift by more than the width of an int, which is undefined; with it, other
    // kinds can be or-ed in and change nothing.
    return IsHostBacked(kind) ? 1 << ToUnderlying(kind) : 0;
}

/// A family of kinds: a list in a fixed order, and a membership test that costs one index.
class ComTypeSet {
public:
    // Fills both views of the family in one pass. A kind listed twice would appear twice when
    // iterated, though `Contains` would not differ, so each kind belongs in a list once.
    constexpr ComTypeSet(std::initializer_list<ComType> members) {
        for (const ComType kind : members) {
            kinds[count++] = kind;
            isMember[ToUnderlying(kind)] = true;
        }
    }

    // Does no range check: `kind` must be no greater than `Max`.
    constexpr bool Contains(ComType kind) const { return isMember[ToUnderlying(kind)]; }
    constexpr const ComType* begin() const { return kinds.data(); }
    // Ends after the kinds that were listed, not at the end of the array. The unused slots hold
    // the value 0, which is `Transform`, and a loop over all of them would meet it as a false
    // member.
    constexpr const ComType* end() const { return kinds.data() + count; }

private:
    // The longest family, `graphicTypes`, has 9 kinds. A constexpr family with more than 12 would
    // not compile, because the constructor would write past the array during constant evaluation;
    // raise this number then.
    static constexpr int kMaxMembers = 12;

    std::array<ComType, kMaxMembers> kinds{};
    // One entry more than there are kinds, so that `Max`, number 163, has a slot of its own. No
    // family lists it, so asking about "no kind" gives false rather than reading past the end.
    std::array<bool, kComTypeCount + 1> isMember{};
    int count = 0;
};

// Families overlap, and a kind may stand in several: `Image` is in four of them. None is derived
// from another, so a new kind has to be added to each list that it belongs to.
struct ComFamilies {
    static constexpr ComTypeSet layoutGroupTypes{ComType::GridLayoutGroup,   ComType::DirectionLayoutGroup,
                                                 ComType::FlowLayoutGroup2,  ComType::ContentSizeFitter,
                                                 ComType::RadialLayoutGroup, ComType::CircleLayoutGroup};
    static constexpr ComTypeSet meshModiferTypes{ComType::UIGradient,   ComType::Shadow,        ComType::Outline,
                                                 ComType::UITextExpand, ComType::UITextSpacing, ComType::VerticalText,
                                                 ComType::LetterSpacing};
    static constexpr ComTypeSet selectableTypes{ComType::Button,     ComType::InputField,       ComType::Slider,
                                                ComType::Toggle,     ComType::AccordionElement, ComType::DropDown,
                                                ComType::DropDownEx, ComType::Scrollbar};
    // The one family made up of host-backed kinds only, so each of its members has a nonzero
    // `ComponentTypeMask`.
    static constexpr ComTypeSet rendererTypes{ComType::ParticleSystem, ComType::TrailRenderer,
                                              ComType::SkinnedMeshRenderer, ComType::MeshRenderer};
    // Not the same set as `graphicTypes`: `UIBlock` and `UIBlockRPolygon` are here but not there,
    // while `CircleImage` is there but not here.
    static constexpr ComTypeSet requireCanvasRendererTypes{ComType::Image,   ComType::RawImage,
                                                           ComType::Text,    ComType::EmojiText,
                                                           ComType::UIBlock, ComType::UIBlockRPolygon};
    // Shares `Image`, `RawImage`, `Text` and `EmojiText` with the list above. `Canvas` and
    // `CanvasScaler` stand only in this one.
    static constexpr ComTypeSet requireRectTransformTypes{ComType::Image,     ComType::RawImage, ComType::Text,
                                                          ComType::EmojiText, ComType::Canvas,   ComType::CanvasScaler};
    static constexpr ComTypeSet graphicTypes{
        ComType::Image,     ComType::CircleImage,     ComType::CircleRawImage,        ComType::RawImage, ComType::Text,
        ComType::EmojiText, ComType::SkeletonGraphic, ComType::SkeletonGhostRenderer, ComType::UIEffect};
    static constexpr ComTypeSet textTypes{ComType::Text, ComType::EmojiText};
    static constexpr ComTypeSet imageTypes{ComType::Image, ComType::CircleImage};
    static constexpr ComTypeSet rawImageTypes{ComType::RawImage, ComType::CircleRawImage};
    // Both kinds are in `selectableTypes` too, so code that handles the two families apart meets
    // them twice.
    static constexpr ComTypeSet toggleTypes{ComType::Toggle, ComType::AccordionElement};
};

}  // namespace skiff
