/*
 * Exposes cameras, lights, meshes and renderers to Lua under the names that scripts use.
 * `BindHostRendering` is the way in and runs one function per group, each of which registers its
 * enums and classes in the state it is given. Members bound as properties go through the host's
 * getters and setters, while those bound as fields are the object's own variables.
 */
#include "host/lua/binding.h"
#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/renderer.h"
#include "host/render/skinned_mesh_renderer.h"
#include "host/scene/scene_lua.h"
#include "host/scene/transform.h"

namespace skiff {
namespace {

using namespace host;

// Camera values are bound through their accessors, so an assignment in a script runs the same
// setter as host code. Those given a getter alone, such as `pixelWidth` and `pixelHeight`, offer
// no setter to scripts.
void BindCamera(lua::State& state) {
    AllowAddComponent<Camera>();
    lua::Enum<CameraClearFlags>(state, "OrvelEngine.CameraClearFlags");
    // `allCameras` builds a new list at each read, so cameras that are enabled or disabled while a
    // script walks the list do not change it under the script.
    lua::Class<Camera, Behaviour>(state, "OrvelEngine.Camera")
        .StaticProperty<&Camera::GetMain>("main")
        .StaticProperty("allCameras",
                        [] { return std::vector(Camera::GetAllCameras().begin(), Camera::GetAllCameras().end()); })
        .Property<&Camera::GetClearFlags, &Camera::SetClearFlags>("clearFlags")
        .Property<&Camera::GetBackgroundColor, &Camera::SetBackgroundColor>("backgroundColor")
        .Property<&Camera::GetCullingMask, &Camera::SetCullingMask>("cullingMask")
        .Property<&Camera::GetDepth, &Camera::SetDepth>("depth")
        .Property<&Camera::GetAllowHDR, &Camera::SetAllowHDR>("allowHDR")
        .Property<&Camera::GetTargetTexture, &Camera::SetTargetTexture>("targetTexture")
        .Property<&Camera::GetFieldOfView, &Camera::SetFieldOfView>("fieldOfView")
        .Property<&Camera::GetNearClipPlane, &Camera::SetNearClipPlane>("nearClipPlane")
        .Property<&Camera::GetFarClipPlane, &Camera::SetFarClipPlane>("farClipPlane")
        .Property<&Camera::GetOrthographic, &Camera::SetOrthographic>("orthographic")
        .Property<&Camera::GetOrthographicSize, &Camera::SetOrthographicSize>("orthographicSize")
        .Property<&Camera::GetAspect, &Camera::SetAspect>("aspect")
        .Property<&Camera::GetRect, &Camera::SetRect>("rect")
        .Property<&Camera::GetPixelRect, &Camera::SetPixelRect>("pixelRect")
        .Property<&Camera::GetPixelWidth>("pixelWidth")
        .Property<&Camera::GetPixelHeight>("pixelHeight")
        .Method<&Camera::ResetAspect>("ResetAspect")
        .Method<&Camera::CopyFrom>("CopyFrom")
        .Method<&Camera::WorldToScreenPoint>("WorldToScreenPoint")
        .Method<&Camera::WorldToViewportPoint>("WorldToViewportPoint")
        .Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint")
        .Method<&Camera::ScreenToViewportPoint>("ScreenToViewportPoint")
        .Method<&Camera::ViewportToWorldPoint>("ViewportToWorldPoint")
        .Method<&Camera::ViewportToScreenPoint>("ViewportToScreenPoint")
        .Method<&Camera::ScreenPointToRay>("ScreenPointToRay")
        .Method<&Camera::ViewportPointToRay>("ViewportPointToRay");
}

// Lights have no setters to go through, as their values are plain fields. `Cull` reads these
// afresh, so a script that sets `intensity` to 0 removes the light from the next culling result,
// without disabling it.
void BindLight(lua::State& state) {
    AllowAddComponent<Light>();
    lua::Enum<LightType>(state, "OrvelEngine.LightType");
    lua::Enum<LightShadows>(state, "OrvelEngine.LightShadows");
    // These members are declared in `LightSettings`, so the type of `&Light::type` is a pointer to
    // a member of that base, not of `Light`. `bakeType` is not among the bound fields, although
    // `Cull` skips baked lights.
    lua::Class<Light, Behaviour>(state, "OrvelEngine.Light")
        .Field<&Light::type>("type")
        .Field<&Light::color>("color")
        .Field<&Light::intensity>("intensity")
        .Field<&Light::range>("range")
        .Field<&Light::spotAngle>("spotAngle")
        .Field<&Light::cullingMask>("cullingMask")
        .Field<&Light::shadows>("shadows")
        .Field<&Light::shadowStrength>("shadowStrength")
        .Field<&Light::shadowBias>("shadowBias")
        .Field<&Light::shadowNormalBias>("shadowNormalBias")
        .Field<&Light::shadowNearPlane>("shadowNearPlane");
}

void BindRenderers(lua::State& state) {
    // Holds what both kinds of renderer share, which is why the classes below name it as their
    // base and do not repeat its members. `AllowAddComponent` is called for those two and not for
    // `Renderer` itself. Setting `forceRenderingOff` keeps a renderer out of the next culling
    // altogether, its shadow included.
    lua::Class<Renderer, Behaviour>(state, "OrvelEngine.Renderer")
        .Property<&Renderer::GetSharedMaterial, &Renderer::SetSharedMaterial>("sharedMaterial")
        .Property<&Renderer::GetMaterial, &Renderer::SetMaterial>("material")
        .Property<&Renderer::GetBounds>("bounds")
        .Property<&Renderer::IsVisible>("isVisible")
        .Field<&Renderer::sortingOrder>("sortingOrder")
        .Field<&Renderer::sortingLayerID>("sortingLayerID")
        .Field<&Renderer::renderingLayerMask>("renderingLayerMask")
        .Field<&Renderer::forceRenderingOff>("forceRenderingOff")
        .Field<&Renderer::receiveShadows>("receiveShadows")
        .Field<&Renderer::lightmapIndex>("lightmapIndex");

    AllowAddComponent<MeshFilter>();
    // Bound without members of its own: a script can take a mesh from one `sharedMesh` and assign
    // it to another.
    lua::Class<Mesh, Object>(state, "OrvelEngine.Mesh");
    lua::Class<MeshFilter, Component>(state, "OrvelEngine.MeshFilter")
        .Property<&MeshFilter::GetSharedMesh, &MeshFilter::SetSharedMesh>("sharedMesh");

    AllowAddComponent<MeshRenderer>();
    // Static, so that the lambda below can use it without a capture and it stays valid after this
    // function has returned.
    static constexpr std::string_view kMeshRenderer = "OrvelEngine.MeshRenderer";
    // The class is registered when the lambda runs, not by this line, and in the state that the
    // lambda is handed. Both uses of the name must agree, hence the shared constant.
    lua::LazyClass<MeshRenderer, Renderer>(
        state, kMeshRenderer, [](lua::State& asking) { lua::Class<MeshRenderer, Renderer>(asking, kMeshRenderer); });

    AllowAddComponent<SkinnedMeshRenderer>();
    lua::Enum<SkinQuality>(state, "OrvelEngine.SkinQuality");
    // A skinned renderer has its mesh on itself, whereas for `MeshRenderer` scripts set it on the
    // `MeshFilter`. `localBounds` can be assigned, unlike the inherited `bounds`, which has only a
    // getter.
    lua::Class<SkinnedMeshRenderer, Renderer>(state, "OrvelEngine.SkinnedMeshRenderer")
        .Property<&SkinnedMeshRenderer::GetSharedMesh, &SkinnedMeshRenderer::SetSharedMesh>("sharedMesh")
        .Property<&SkinnedMeshRenderer::GetRootBone, &SkinnedMeshRenderer::SetRootBone>("rootBone")
        .Property<&SkinnedMeshRenderer::GetBones, &SkinnedMeshRenderer::SetBones>("bones")
        .Property<&SkinnedMeshRenderer::GetQuality, &SkinnedMeshRenderer::SetQuality>("quality")
        .Property<&SkinnedMeshRenderer::GetLocalBounds, &SkinnedMeshRenderer::SetLocalBounds>("localBounds");
}

}  // namespace

// The three groups bind no type in common. Within `BindRenderers`, `Renderer` comes ahead of the
// classes that name it as their base.
void BindHostRendering(lua::State& state) {
    BindCamera(state);
    BindLight(state);
    BindRenderers(state);
}

}  // namespace skiff
