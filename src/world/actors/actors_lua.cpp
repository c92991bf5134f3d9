#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "loading/string_pool.h"
#include "object/com_kinds.h"
#include "world/actors/actor_render.h"
#include "world/actors/cameras/finite_numbers.h"

namespace skiff {

void BindActors(lua::State& state) {
    using Render = RGUIActorRender;
    lua::Class<Render, RGUICom>(state, ComKinds::LuaClass<Render>())
        .Method<&Render::Clear>("Clear")
        .Method<&Render::AddOcclusion>("AddOcclusion")
        .Method<&Render::RemoveOcclusion>("RemoveOcclusion")
        .Method<&Render::SetIsUseLODCulling>("SetIsUseLODCulling")
        .Method<&Render::SetUseMeshLODLevel>("SetUseMeshLODLevel")
        .Method<&Render::SetUseMaterialLODLevel>("SetUseMaterialLODLevel")
        .Method<&Render::SetMaterialQuality>("SetMaterialQuality")
        .Method<Finite<&Render::SetMaterialValue>>("SetMaterialValue")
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
        .Method("FindNode",
                [](Render& render, int nameStrId) { return render.FindNode(StringPool::IdToLuaString(nameStrId)); })
        .Method("FindNode", [](Render& render, std::string_view name) { return render.FindNode(name); });
}

}  // namespace skiff
