#include "host/lua/binding.h"
#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/renderer.h"
#include "host/scene/scene_lua.h"

namespace skiff::host {
namespace {

void BindCamera(lua::State& state) {
    using C = Camera;
    AllowAddComponent<C>();
    lua::Enum<CameraClearFlags>(state, "OrvelEngine.CameraClearFlags");
    lua::Class<C, Behaviour>(state, "OrvelEngine.Camera")
        .StaticProperty<&C::GetMain>("main")
        .Property<&C::GetClearFlags, &C::SetClearFlags>("clearFlags")
        .Property<&C::GetBackgroundColor, &C::SetBackgroundColor>("backgroundColor")
        .Property<&C::GetCullingMask, &C::SetCullingMask>("cullingMask")
        .Property<&C::GetDepth, &C::SetDepth>("depth")
        .Property<&C::GetAllowHDR, &C::SetAllowHDR>("allowHDR")
        .Property<&C::GetFieldOfView, &C::SetFieldOfView>("fieldOfView")
        .Property<&C::GetNearClipPlane, &C::SetNearClipPlane>("nearClipPlane")
        .Property<&C::GetFarClipPlane, &C::SetFarClipPlane>("farClipPlane")
        .Property<&C::GetOrthographic, &C::SetOrthographic>("orthographic")
        .Property<&C::GetOrthographicSize, &C::SetOrthographicSize>("orthographicSize")
        .Property<&C::GetRect, &C::SetRect>("rect")
        .Property<&C::GetPixelRect, &C::SetPixelRect>("pixelRect")
        .Property<&C::GetPixelWidth>("pixelWidth")
        .Property<&C::GetPixelHeight>("pixelHeight")
        .Property<&C::GetAspect, &C::SetAspect>("aspect")
        .Method<&C::ResetAspect>("ResetAspect")
        .Method<&C::WorldToScreenPoint>("WorldToScreenPoint")
        .Method<&C::ScreenToWorldPoint>("ScreenToWorldPoint")
        .Method<&C::WorldToViewportPoint>("WorldToViewportPoint")
        .Method<&C::ViewportToWorldPoint>("ViewportToWorldPoint")
        .Method<&C::ScreenToViewportPoint>("ScreenToViewportPoint")
        .Method<&C::ViewportToScreenPoint>("ViewportToScreenPoint")
        .Method<&C::ScreenPointToRay>("ScreenPointToRay")
        .Method<&C::ViewportPointToRay>("ViewportPointToRay");
}

void BindLight(lua::State& state) {
    AllowAddComponent<Light>();
    lua::Enum<LightType>(state, "OrvelEngine.LightType");
    lua::Enum<LightShadows>(state, "OrvelEngine.LightShadows");
    lua::Class<Light, Behaviour>(state, "OrvelEngine.Light")
        .Field<&Light::type>("type")
        .Field<&Light::color>("color")
        .Field<&Light::intensity>("intensity")
        .Field<&Light::range>("range")
        .Field<&Light::spotAngle>("spotAngle")
        .Field<&Light::cullingMask>("cullingMask")
        .Field<&Light::shadows>("shadows")
        .Field<&Light::shadowStrength>("shadowStrength");
}

/// A property is given by its id or by its name.
template <class V, auto Set>
void AddSetter(lua::Class<Material, Object>& binding, std::string_view name) {
    binding.Method(name, [](Material& self, int id, V value) { Set(self, static_cast<PropertyId>(id), value); })
        .Method(name,
                [](Material& self, std::string_view property, V value) { Set(self, PropertyToId(property), value); });
}

void SetFloat(Material& material, PropertyId id, float value) {
    material.SetFloat(id, value);
}

void SetVector(Material& material, PropertyId id, Vector4 value) {
    material.SetVector(id, value);
}

void SetColor(Material& material, PropertyId id, Color value) {
    material.SetColor(id, value);
}

void BindSurfaces(lua::State& state) {
    lua::Enum<FilterMode>(state, "OrvelEngine.FilterMode");
    lua::Class<Texture, Object>(state, "OrvelEngine.Texture")
        .Property<&Texture::GetWidth>("width")
        .Property<&Texture::GetHeight>("height")
        .Property<&Texture::GetFilterMode, &Texture::SetFilterMode>("filterMode");
    lua::Class<Texture2D, Texture>(state, "OrvelEngine.Texture2D");
    lua::Class<RenderTexture, Texture>(state, "OrvelEngine.RenderTexture");
    lua::Class<Mesh, Object>(state, "OrvelEngine.Mesh");
    lua::Class<Shader, Object>(state, "OrvelEngine.Shader").Function("PropertyToID", [](std::string_view name) {
        return static_cast<int>(PropertyToId(name));
    });

    lua::Class<Material, Object> material(state, "OrvelEngine.Material");
    material.Property<&Material::GetShader>("shader")
        .Property<&Material::GetMainTexture, &Material::SetMainTexture>("mainTexture")
        .Property<&Material::GetRenderQueue, &Material::SetRenderQueue>("renderQueue")
        .Method("GetFloat", [](Material& self, std::string_view name) { return self.GetFloat(PropertyToId(name)); })
        .Method("GetVector", [](Material& self, std::string_view name) { return self.GetVector(PropertyToId(name)); })
        .Method<&Material::EnableKeyword>("EnableKeyword")
        .Method<&Material::DisableKeyword>("DisableKeyword")
        .Method<&Material::IsKeywordEnabled>("IsKeywordEnabled");
    AddSetter<float, SetFloat>(material, "SetFloat");
    AddSetter<Vector4, SetVector>(material, "SetVector");
    AddSetter<Color, SetColor>(material, "SetColor");
}

void BindRenderers(lua::State& state) {
    lua::Class<Renderer, Behaviour>(state, "OrvelEngine.Renderer")
        .Property<&Renderer::GetSharedMaterial, &Renderer::SetSharedMaterial>("sharedMaterial")
        .Property<&Renderer::GetMaterial, &Renderer::SetMaterial>("material")
        .Property<&Renderer::GetBounds>("bounds")
        .Property<&Renderer::IsVisible>("isVisible")
        .Field<&Renderer::sortingOrder>("sortingOrder")
        .Field<&Renderer::sortingLayerID>("sortingLayerID")
        .Field<&Renderer::receiveShadows>("receiveShadows");

    AllowAddComponent<MeshFilter>();
    lua::Class<MeshFilter, Component>(state, "OrvelEngine.MeshFilter")
        .Property<&MeshFilter::GetSharedMesh, &MeshFilter::SetSharedMesh>("sharedMesh");

    AllowAddComponent<MeshRenderer>();
    static constexpr std::string_view kMeshRenderer = "OrvelEngine.MeshRenderer";
    lua::LazyClass<MeshRenderer, Renderer>(
        state, kMeshRenderer, [](lua::State& state) { lua::Class<MeshRenderer, Renderer>(state, kMeshRenderer); });
}

}  // namespace
}  // namespace skiff::host

namespace skiff {

void BindHostRendering(lua::State& state) {
    host::BindCamera(state);
    host::BindLight(state);
    host::BindSurfaces(state);
    host::BindRenderers(state);
}

}  // namespace skiff
