/*
 * Registers the image enums and component classes with Lua. `RGUIImage` and `RGUIRawImage` are
 * declared with `RGUIGraphic` as their base and the two attach components with `RGUICom`, under
 * the names that `ComKinds::LuaClass` gives. Properties go through the C++ getters and setters, so
 * a script's assignment has the same side effects as a call from C++.
 */
#include "assets/sprites/sprite.h"
#include "host/gfx/texture.h"
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "render/objects/texture_object.h"
#include "ui/widgets/effects/tweens.h"
#include "ui/widgets/images/image_attach.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/images/raw_image.h"
#include "ui/widgets/images/raw_image_attach.h"

namespace skiff {
namespace {

template <class Graphic>
void BindColorTweens(lua::State& state) {
    // Both forms share one Lua name: the first takes a colour value, the second four channels and
    // a duration as loose numbers, which it packs into a colour for the same tween.
    lua::Class<Graphic, RGUIGraphic>(state, ComKinds::LuaClass<Graphic>())
        .template Method<&RGUITweens::DOColor>("DOColor")
        .Method("DOColor", [](Graphic& self, float r, float g, float b, float a, float duration) {
            return RGUITweens::DOColor(self, {r, g, b, a}, duration);
        });
}

}  // namespace

void BindImages(lua::State& state) {
    lua::Enum<AliasAtlasType>(state, "WebGLAliasAtlas.AliasAtlasType");
    lua::Enum<RGUIImage::Type>(state, "RGUIImage.Type");
    // Scripts name the image type through the host's image class too.
    lua::Enum<RGUIImage::Type>(state, "OrvelEngine.UI.Image.Type");
    lua::Enum<RGUIImage::FillMethod>(state, "RGUIImage.FillMethod");
    lua::Class<RGUIImage, RGUIGraphic>(state, ComKinds::LuaClass<RGUIImage>())
        .Property<&RGUIImage::GetSprite, &RGUIImage::SetSprite>("sprite")
        .Property<&RGUIImage::GetFillAmount, &RGUIImage::SetFillAmount>("fillAmount")
        .Property<&RGUIImage::GetFillMethod, &RGUIImage::SetFillMethod>("fillMethod")
        .Property<&RGUIImage::GetImageType, &RGUIImage::SetType>("type");
    lua::Class<RGUIRawImage, RGUIGraphic>(state, ComKinds::LuaClass<RGUIRawImage>())
        .Property<&RGUIRawImage::GetTexture, &RGUIRawImage::SetTexture>("texture")
        .Method<&RGUIRawImage::SetHostTexture>("SetHostTexture")
        .Method("LoadUrlImg",
                [](RGUIRawImage& self, std::optional<std::string_view> url, std::function<void(RTexture*)> complete) {
                    // The callback is moved along because the download outlives this call.
                    RawImageExtensions::LoadUrlImg(self, url.value_or(""), std::move(complete));
                })
        .Defaults(nullptr);
    lua::Class<RGUIImageAttach, RGUICom>(state, ComKinds::LuaClass<RGUIImageAttach>())
        .Method<&RGUIImageAttach::LoadSprite>("LoadSprite")
        .Defaults(nullptr)
        .Method<&RGUIImageAttach::LoadSpriteInId>("LoadSpriteInId")
        .Defaults(nullptr)
        .Method<&RGUIImageAttach::LoadNativeSizeSpriteInId>("LoadNativeSizeSpriteInId")
        .Defaults(nullptr)
        .Method<&RGUIImageAttach::SetImageEnabled>("SetImageEnabled")
        .Method<&RGUIImageAttach::SetUseAliasType>("SetUseAliasType")
        .Method<&RGUIImageAttach::Clear>("Clear");
    // `RGUIImage` is opened a second time here and a third time in `BindColorTweens`. Each adds
    // methods to the class above, so reopening must not replace what is already bound.
    lua::Class<RGUIImage, RGUIGraphic>(state, ComKinds::LuaClass<RGUIImage>())
        .Method<&RGUITweens::DOFillAmount>("DOFillAmount")
        .Method<&RGUITweens::DOFade>("DOFade");
    BindColorTweens<RGUIImage>(state);
    BindColorTweens<RGUIRawImage>(state);
    // The `nullptr` defaults stand for the completion callback. Leaving it out matters:
    // `LoadTexture` with unchanged names and no callback starts no new load.
    lua::Class<RGUIRawImageAttach, RGUICom>(state, ComKinds::LuaClass<RGUIRawImageAttach>())
        .Method<&RGUIRawImageAttach::LoadTexture>("LoadTexture")
        .Defaults(nullptr)
        .Method<&RGUIRawImageAttach::LoadTextureInId>("LoadTextureInId")
        .Defaults(nullptr)
        .Method<&RGUIRawImageAttach::SetRenderingCallback>("SetRenderingCallback");
}

}  // namespace skiff
