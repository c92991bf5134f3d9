#pragma once

#include "host/math/color.h"
#include "ui/widgets/effects/mesh_effect.h"

namespace skiff {

/// Colours a graphic from `Color1`, at the top or the left, to `Color2`. The graphic's alpha is kept as a factor.
class RGUIUIGradient final : public RGUIMeshEffect {
public:
    static constexpr ComType kComType = ComType::UIGradient;
    /// Over the node's rect, over each glyph, or over the mesh's own extent.
    SKIFF_MEMBER_ENUM(GradientModeEnum, int, GlobalFullRect, Local, GlobalTextArea);
    SKIFF_MEMBER_ENUM(GradientDirectionEnum, int, Vertical, Horizontal);
    SKIFF_MEMBER_ENUM(ColorModeEnum, int, Override, Additive, Multiply);

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIUIGradientDatas";
        template <class Fields>
        void Describe(Fields& f) {
            f.Enum("gradientMode", gradientMode, GradientModeEnum::GlobalFullRect);
            f.Enum("gradientDirection", gradientDirection, GradientDirectionEnum::Vertical);
            f.Enum("colorMode", colorMode, ColorModeEnum::Override);
            f.RgbaId("color1", vertex1, fields::kWhite);
            f.RgbaId("color2", vertex2, fields::kBlack);
        }

        GradientModeEnum gradientMode = GradientModeEnum::GlobalFullRect;
        GradientDirectionEnum gradientDirection = GradientDirectionEnum::Vertical;
        ColorModeEnum colorMode = ColorModeEnum::Override;
        Color vertex1 = Color::Black();
        Color vertex2 = Color::Black();
    };

    void ReadInPool(int index) override;
    void Release() override;
    void ModifyMesh(RGUIGraphicMesh& mesh) override;

    // The setters convert to the colour space that is rendered in, and the getters give the result.
    Color GetColor1() const { return settings.vertex1; }
    Color GetColor2() const { return settings.vertex2; }
    void SetColor1(Color color);
    void SetColor2(Color color);

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    void ModifyGlobal(RGUIGraphicMesh& mesh) const;
    void ModifyLocal(RGUIGraphicMesh& mesh) const;
    void Paint(RGUIGraphicMesh& mesh, int index, Color gradient) const;
    bool IsVertical() const { return settings.gradientDirection == GradientDirectionEnum::Vertical; }

    Item settings;
};
using RGUIUIGradientComDataPool = ComDataPool<RGUIUIGradient::Item>;

/// Mirrors a graphic about the centre of its node's rect.
class RGUIUIFlippable final : public RGUIMeshEffect {
public:
    static constexpr ComType kComType = ComType::UIFlippable;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIUIFlippableComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Bool("horizontal", horizontal, false);
            f.Bool("vertical", veritical, false);
        }

        bool horizontal = false;
        bool veritical = false;
    };

    void ReadInPool(int index) override;
    void Release() override;
    void ModifyMesh(RGUIGraphicMesh& mesh) override;

    void SetHorizontabl(bool value) { Change(settings.horizontal, value); }
    void SetVertical(bool value) { Change(settings.veritical, value); }

    using InspectorInfo = Item;
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const { info = settings; }

private:
    Item settings;
};
using RGUIUIFlippableComDataPool = ComDataPool<RGUIUIFlippable::Item>;

}  // namespace skiff
