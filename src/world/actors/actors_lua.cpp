/*
 * Registers the actor components with the Lua state: attachments, animation control, skin
 * changing, the UI model and the actor render. Most entries tie a Lua name straight to a C++
 * member; lambdas stand in where a call needs a cast, a string lookup or a fixed argument list.
 * The code only sets up the bindings, and a later script call goes on to the component it is made
 * on.
 */
#include "host/animation/clip.h"
#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "loading/string_pool.h"
#include "object/com_kinds.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/components/skinned_mesh_renderer.h"
#include "render/objects/texture_object.h"
#include "world/actors/actor_anim_controller.h"
#include "world/actors/actor_attachment.h"
#include "world/actors/actor_render.h"
#include "world/actors/cameras/finite_numbers.h"
#include "world/actors/change_skin.h"
#include "world/actors/ui3d_model.h"

namespace skiff {

// Each class is registered with RGUICom as its base and with the class that ComKinds gives for its
// kind. The quoted strings are the names scripts call, so a C++ member can be renamed without
// touching scripts as long as its string stays the same.
void BindActors(lua::State& state) {
    using Attachment = RGUIActorAttachment;
    // Prof is given a getter and no setter, so this binding offers scripts no way to assign it.
    lua::Class<Attachment, RGUICom>(state, ComKinds::LuaClass<Attachment>())
        .Property<&Attachment::GetProf>("Prof")
        .Method<&Attachment::GetAttachPoint>("GetAttachPoint")
        .Method<&Attachment::GetMount>("GetMount")
        .Method<&Attachment::SetMountUpTriggerEnable>("SetMountUpTriggerEnable")
        .Method<&Attachment::AddMount>("AddMount")
        .Method<&Attachment::AddFightMount>("AddFightMount")
        .Method<&Attachment::RemoveMount>("RemoveMount");

    using Controller = RGUIActorAnimController;
    lua::Class<Controller, RGUICom>(state, ComKinds::LuaClass<Controller>())
        .Method<&Controller::PreActiveClip>("PreActiveClip")
        .Method("GetAnimationClipLength", [](Controller& controller, host::AnimationClip* clip) {
            // Scripts pass the clip alone; the lambda fixes that argument list for the binding.
            return controller.GetAnimationClipLength(clip);
        });

    using Skin = RGUIChangeSkin;
    // Change is registered twice under one name. The skinned form takes three arguments, the old
    // renderer, the new part and the skin type; the plain mesh form takes four, with a mesh filter
    // after the old renderer. The skin type arrives as an integer and is cast to SkinType here, so
    // the numeric values of that enum are part of the script interface: reordering them changes
    // what existing scripts select.
    lua::Class<Skin, RGUICom>(state, ComKinds::LuaClass<Skin>())
        .Method<&Skin::ChangeBody>("ChangeBody")
        .Method<&Skin::ChangeFace>("ChangeFace")
        .Method<&Skin::ChangeHair>("ChangeHair")
        .Method("Change", [](Skin& skin, RGUISkinnedMeshRenderer* old, RGUIActorRender* newPart,
                             int skinType) { skin.Change(old, newPart, static_cast<Skin::SkinType>(skinType)); })
        .Method("Change",
                [](Skin& skin, RGUIMeshRenderer* old, RGUIMeshFilter* filter, RGUIActorRender* newPart, int skinType) {
                    skin.Change(old, filter, newPart, static_cast<Skin::SkinType>(skinType));
                })
        .Method("GetSkinBoneResId",
                [](Skin& skin, int skinType) { return skin.GetSkinBoneResId(static_cast<Skin::SkinType>(skinType)); })
        .Method<&Skin::IsBoneBeOptimized>("IsBoneBeOptimized")
        .Method<&Skin::TryUseBoneOptimize>("TryUseBoneOptimize")
        .Function<&Skin::ClearBoneArray>("ClearBoneArray");

    using Model = RGUIUI3DModel;
    lua::Class<Model, RGUICom>(state, ComKinds::LuaClass<Model>())
        .Method<&Model::OnAddGameobject>("OnAddGameobject")
        .Method<&Model::OnRemoveGameObject>("OnRemoveGameObject")
        .Method<&Model::SetIsSupportClip>("SetIsSupportClip");

    using Render = RGUIActorRender;
    // PlayFadeEffect is the only entry bound through the Finite wrapper, and binding the member
    // directly would drop that step from script calls. FindNode accepts either a string id, which
    // StringPool turns into a string first, or the name itself; both then search through the
    // render's own FindNode.
    lua::Class<Render, RGUICom>(state, ComKinds::LuaClass<Render>())
        .Method<&Render::Clear>("Clear")
        .Method<&Render::AddOcclusion>("AddOcclusion")
        .Method<&Render::RemoveOcclusion>("RemoveOcclusion")
        .Method<&Render::SetIsUseLODCulling>("SetIsUseLODCulling")
        .Method<&Render::SetUseMeshLODLevel>("SetUseMeshLODLevel")
        .Method<&Render::SetUseMaterialLODLevel>("SetUseMaterialLODLevel")
        .Method<&Render::SetMaterialQuality>("SetMaterialQuality")
        .Method<&Render::SetMaterialValue>("SetMaterialValue")
        .Method<&Render::ClearMaterialValue>("ClearMaterialValue")
        .Method<&Render::SetIsCastShadow>("SetIsCastShadow")
        .Method<&Render::SetIsToonEdge>("SetIsToonEdge")
        .Method<&Render::SetSkinQuality>("SetSkinQuality")
        .Method<&Render::SetAnimatorIsInUI>("SetAnimatorIsInUI")
        .Method<&Render::SetAnimatorIsAlwaysAnimate>("SetAnimatorIsAlwaysAnimate")
        .Method<&Render::SetIsDisableAllAttachEffects>("SetIsDisableAllAttachEffects")
        .Method<&Render::UpdateAttachVisibility>("UpdateAttachVisibility")
        .Method<&Render::ChangeRenderMaterial>("ChangeRenderMaterial")
        .Method<&Render::SetIsMainRole>("SetIsMainRole")
        .Method<&Render::PreActiveAnimationClip>("PreActiveAnimationClip")
        .Method<&Render::SetForceRenderingOffInAnim>("SetForceRenderingOffInAnim")
        .Method<&Render::SetMainTexture>("SetMainTexture")
        .Method<&Render::ResetMainTexture>("ResetMainTexture")
        .Method<&Render::SetIsGray>("SetIsGray")
        .Method<&Render::SetIsMultiColor>("SetIsMultiColor")
        .Method<&Render::SetAlpha>("SetAlpha")
        .Method<&Render::PlayDissolveEffect>("PlayDissolveEffect")
        .Method<Finite<&Render::PlayFadeEffect>>("PlayFadeEffect")
        .Method<&Render::PlayBlinkEffect>("PlayBlinkEffect")
        .Method<&Render::StopAllRenderEffects>("StopAllRenderEffects")
        .Method("FindNode",
                [](Render& render, int nameStrId) { return render.FindNode(StringPool::IdToLuaString(nameStrId)); })
        .Method("FindNode", [](Render& render, std::string_view name) { return render.FindNode(name); });
}

}  // namespace skiff
