#pragma once

#include <optional>
#include <span>
#include <typeinfo>

#include "host/math/color.h"
#include "object/node.h"

namespace skiff {

namespace host {
class Font;
}

class RMaterial;
class RTexture;
struct HostComponentType;

/// Why a graphic is not drawn, as bit numbers. It draws only while no reason stands.
SKIFF_ENUM(ForceRenderingOffType, int32_t, Default, Toggle, Attach, UIBlock, SrpGraphic, Max);

/// The engine-wide defaults of the component model, and its arithmetic of kinds and component groups.
///
/// An excluded kind keeps its component but gets no host component, because the batch renderer does that work.
class RGUICore : public ComFamilies {
public:
    using ComType = skiff::ComType;
    using ActiveState = skiff::ActiveState;
    using NodeCreateFlag = skiff::NodeCreateFlag;
    using ForceRenderingOffType = skiff::ForceRenderingOffType;
    /// The bits of a component group id, one a host-backed kind, by the kind's name. Within this class the function of
    /// that name is `skiff::ComponentTypeMask`.
    SKIFF_MEMBER_FLAGS(ComponentTypeMask, int32_t, None = 0, Transform = 1, RectTransform = 2, CanvasRenderer = 4,
                       Canvas = 8, CanvasGroup = 16, MeshFilter = 32, MeshRenderer = 64, TrailRenderer = 128,
                       SkinnedMeshRenderer = 256, Camera = 512, ReflectionProbe = 1024, Animator = 2048,
                       Animation = 4096, Volume = 8192, ParticleSystem = 16384, Projector = 32768,
                       PlayableDirector = 65536, Light = 131072);

    static constexpr int pixelPixelsPerUnit = 100;
    static constexpr Vector2 vector2OneHalf{0.5f, 0.5f};
    static constexpr int uiComponentGroupId =
        skiff::ComponentTypeMask(ComType::RectTransform) | skiff::ComponentTypeMask(ComType::CanvasRenderer) |
        skiff::ComponentTypeMask(ComType::Canvas) | skiff::ComponentTypeMask(ComType::CanvasGroup);

    static inline bool isUseSdfText = false;
    static inline bool isUseRAnimator = false;
    /// Whether the host renders in linear space, as each start finds it.
    static inline bool isLinearColorSpace = false;

    // For graphics and texts that have none of their own.
    static inline Ref<RTexture> defaultWhiteTexture;
    static inline Ref<RMaterial> defaultMaskMaterial;
    static inline Ref<RMaterial> defaultRGUIMaterial;
    static inline Ref<host::Font> defaultFont;

    static void Initialize();
    /// The batch renderer calls this at the end of its start, with its own switches.
    static void MarkExcludeComponentTypes(bool isUseRBatchDraw, bool isStripRenderer);
    static bool IsBatchDrawing();
    static int GetExcludeComponentGroupId();

    static bool IsExcludeComponent(ComType kind) {
        return (GetExcludeComponentGroupId() & skiff::ComponentTypeMask(kind)) != 0;
    }
    static bool IsRequireCanvasRenderer(ComType kind) { return requireCanvasRendererTypes.Contains(kind); }
    static bool IsRequireRectTransform(ComType kind) { return requireRectTransformTypes.Contains(kind); }

    /// Null for the UI kinds, for excluded kinds and for those that wrap nothing.
    static const HostComponentType* GetOrvelComponentType(ComType kind);
    /// With `isExcludeUI`, only among the kinds that `GetOrvelComponentType` answers for.
    static std::optional<ComType> TryConvertOrvelComToRGUICom(const std::type_info& hostType, bool isExcludeUI);
    static bool IsOrvelComponentType(const std::type_info& hostType) {
        return TryConvertOrvelComToRGUICom(hostType, true).has_value();
    }

    /// The group of the host components that an object carries.
    static int CalcComponentGroupId(const host::GameObject& object);
    /// The group that objects made with these host types have: the transform is always one of them.
    static int CalcComponentGroupId(std::span<const HostComponentType> types);
    /// Kinds that are not host-backed are ignored, and the transform is not implied.
    static int CalcComponentGroupId(std::span<const ComType> kinds);
    /// What is left of a group as far as the host can tell: the key of the scene-object pool.
    static int CalcComponentGroupIdExcludeUI(int componentGroupId);
    /// The group of a block of a loaded UI data file.
    static int GetComponentGroupId(int rguiDataId, int comblockId);
    /// In ascending order.
    static std::span<const ComType> GetComTypes(int componentGroupId);
    /// What a new object of a group is made with: the entity, then the host components.
    static std::span<const HostComponentType> GetComponentTypes(int componentGroupId, bool isExcludeTransform);

    /// A vertex colour in the colour space that is rendered in.
    static Color ConvertColor(Color color) { return isLinearColorSpace ? ConvertToLinear(color) : color; }

private:
    static Color ConvertToLinear(Color color);
};

}  // namespace skiff
