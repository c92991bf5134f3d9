#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "object/core.h"
#include "ui/widgets/effects/gradient.h"
#include "ui/widgets/effects/rotators.h"
#include "ui/widgets/effects/shadow.h"
#include "ui/widgets/effects/tweens.h"
#include "ui/widgets/images/raw_image_attach.h"

namespace skiff {
namespace {

template <class Effect>
void BindTintedCopies(lua::State& state) {
    lua::Class<Effect, RGUICom>(state, ComKinds::LuaClass<Effect>())
        .Property(
            "effectColor", [](Effect& self) { return self.GetEffectColor(); },
            [](Effect& self, Color value) { self.SetEffectColor(RGUICore::ConvertColor(value)); })
        .Property(
            "effectDistance", [](Effect& self) { return self.GetEffectDistance(); },
            [](Effect& self, Vector2 value) { self.SetEffectDistance(value); });
}

}  // namespace

void BindEffects(lua::State& state) {
    BindTintedCopies<RGUIShadow>(state);
    BindTintedCopies<RGUIOutline>(state);
    lua::Class<RGUIShadow, RGUICom>(state, ComKinds::LuaClass<RGUIShadow>())
        .Method<&RGUITweens::DoEffectDistance>("DoEffectDistance")
        .Defaults(nullptr)
        .Method<&RGUITweens::DoEffectColor>("DoEffectColor")
        .Defaults(nullptr);
    lua::Class<RGUIUIGradient, RGUICom>(state, ComKinds::LuaClass<RGUIUIGradient>())
        .Property<&RGUIUIGradient::GetColor1, &RGUIUIGradient::SetColor1>("Color1")
        .Property<&RGUIUIGradient::GetColor2, &RGUIUIGradient::SetColor2>("Color2");
    lua::Class<RGUIRotateFloatTween, RGUICom>(state, ComKinds::LuaClass<RGUIRotateFloatTween>());
    lua::Class<RGUIRawImageAttach, RGUICom>(state, ComKinds::LuaClass<RGUIRawImageAttach>())
        .Method<&RGUIRawImageAttach::LoadTexture>("LoadTexture")
        .Defaults(nullptr)
        .Method<&RGUIRawImageAttach::LoadTextureInId>("LoadTextureInId")
        .Defaults(nullptr)
        .Method<&RGUIRawImageAttach::SetRenderingCallback>("SetRenderingCallback");
}

}  // namespace skiff
