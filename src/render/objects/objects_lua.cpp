#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "render/components/line_renderer.h"
#include "render/components/renderer.h"
#include "render/objects/texture.h"

namespace skiff {

void BindRenderObjects(lua::State& state) {
    lua::Class<RObject>(state, "DizEredor.WebGL.RObject")
        .Property<&RObject::GetName, &RObject::SetName>("name")
        .Method<&RObject::GetInstanceID>("GetInstanceID")
        .Method<&RObject::GetGraphicMem>("GetGraphicMem")
        .Method<&RObject::GetNativeMem>("GetNativeMem")
        .Function("Destroy", [](RObject* object) { RObject::Destroy(object); });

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

    lua::Class<RGUIRenderer, RGUICom>(state, "DizEredor.WebGL.RGUIRenderer")
        .Property<&RGUIRenderer::GetSortingOrder, &RGUIRenderer::SetSortingOrder>("sortingOrder");

    lua::Class<RGUILineRenderer, RGUICom>(state, ComKinds::LuaClass<RGUILineRenderer>())
        .Property<&RGUILineRenderer::GetPositionCount, &RGUILineRenderer::SetPositionsCount>("positionCount")
        .Method<&RGUILineRenderer::SetPosition>("SetPosition");
}

}  // namespace skiff
