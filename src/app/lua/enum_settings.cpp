/*
 * Gives an enum type its numeric key from its position in a fixed list. FindKey compares the path
 * with the entries from the front and returns at the first match, and ReportMissingKey logs a path
 * that has none. Nothing is stored between calls, so a key depends on the order of the list alone.
 */
#include "app/lua/enum_settings.h"

#include "host/base/log.h"
#include "host/lua/state.h"

namespace skiff {
namespace {

// Ids are a key plus a value, so both sides must space the keys alike. With 10000, value 5 of the
// second type has the id 20005, and a value of 10000 or more would run into the next type's range.
static_assert(EnumSettings::EnumValueInterval == lua::State::kEnumKeyInterval);

/// A type's key is its place in this list, counted from 1, times the interval. New types go at the end.
constexpr std::string_view kKeyedTypes[] = {"QingGongState",
                                            "ReflectionProbeEvent",
                                            "LoadResult",
                                            "LogType",
                                            "RectTransform.Edge",
                                            "TextAnchor",
                                            "Selectable.Transition",
                                            "Image.Type",
                                            "Slider.Direction",
                                            "RuntimePlatform",
                                            "PointerButton",
                                            "LoadSceneMode",
                                            "PrimitiveType",
                                            "PlayState",
                                            "TextAlignment",
                                            "JoystickMode",
                                            "AudioPlayMode",
                                            "Scroller.TweenType",
                                            "GestureKind",
                                            "ThreadPriority",
                                            "AnimatorCullingMode",
                                            "LoopType",
                                            "PathMode",
                                            "PathType",
                                            "RotateMode",
                                            "CameraClearFlags",
                                            "WebGLPlatType",
                                            "LoadPriority",
                                            "LoginStepAction",
                                            "KeyCode",
                                            "SkinQuality",
                                            "Space",
                                            "ColliderErrorState2D",
                                            "RGUIImage.FillMethod",
                                            "RGUIImage.Type",
                                            "RGUIRecyclingScroller.TweenType",
                                            "BodyType2D",
                                            "CollisionCategory",
                                            "RenderMode",
                                            "CapsuleDirection2D",
                                            "FilterMode",
                                            "GraphicsFormat",
                                            "RObjectType",
                                            "LayerRunStatus",
                                            "PipelineGroupType"};

}  // namespace

std::optional<int> EnumSettings::FindKey(std::string_view typeName) {
    int key = 0;
    for (const std::string_view name : kKeyedTypes) {
        // The key grows before the comparison, so the first entry has 10000 and not 0.
        key += EnumValueInterval;
        // The dot keeps a name from matching the tail of a longer one. "UI.Image.Type" gets the
        // key 80000 of "Image.Type", while "RGUIImage.Type" has an "I" in that place and goes on
        // to its own entry, 350000. Testing equality first also keeps the index from falling below
        // zero when both have the same length.
        if (typeName == name || (typeName.ends_with(name) && typeName[typeName.size() - name.size() - 1] == '.'))
            return key;
    }
    // An unknown type gives no key at all, so the caller can tell it from a real one.
    return std::nullopt;
}

void EnumSettings::ReportMissingKey(std::string_view typeName) {
    Log::Error("无法获取枚举对应的key,请尝试重新导出Lua! {0}", typeName);
}

}  // namespace skiff
