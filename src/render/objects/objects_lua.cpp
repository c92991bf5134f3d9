/*
 * Exposes `RObject` and `RTexture` to Lua, binding their C++ accessors as properties and methods.
 */
#include "host/lua/binding.h"
#include "render/objects/texture_object.h"

namespace skiff {

void BindRenderObjects(lua::State& state) {
    // `Destroy` is bound through a lambda because the name is overloaded in `RObject`; this picks
    // the static form, which ignores null.
    lua::Class<RObject>(state, "DizEredor.WebGL.RObject")
        .Property<&RObject::GetName, &RObject::SetName>("name")
        .Method<&RObject::GetInstanceID>("GetInstanceID")
        .Method<&RObject::GetGraphicMem>("GetGraphicMem")
        .Method<&RObject::GetNativeMem>("GetNativeMem")
        .Function("Destroy", [](RObject* object) { RObject::Destroy(object); });

    // With `RObject` as its base, the class needs no second binding of `name` or `Destroy`.
    // Properties given a getter alone have no setter.
    lua::Class<RTexture, RObject>(state, "RTexture")
        .Property<&RTexture::GetWidth>("width")
        .Property<&RTexture::GetHeight>("height")
        .Property<&RTexture::GetMipmapCount>("mipmapCount")
        .Property<&RTexture::GetTexelSize>("texelSize")
        .Property<&RTexture::IsReadable>("isReadable")
        .Property<&RTexture::IsDataSRGB>("isDataSRGB")
        .Property<&RTexture::GetWrapMode, &RTexture::SetWrapMode>("wrapMode")
        .Property<&RTexture::GetFilterMode, &RTexture::SetFilterMode>("filterMode")
        .Method<&RTexture::GetHostTexture>("GetHostTexture");
}

}  // namespace skiff
