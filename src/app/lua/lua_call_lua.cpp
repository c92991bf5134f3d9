/*
 * Fills the Lua tables "LuaCall" and "WebGLLuaNativeDatas" with engine functions, and carries
 * calls from the engine back into scripts. BindLuaCall makes the tables, and the Bind helpers each
 * add one group of rows to the first. The way back runs through two Lua functions kept in one
 * shared place: Initialize looks them up, and OnGameStop drops them. The engine's hooks are plain
 * functions that read that place at each call, so they can stay installed from one run to the
 * next.
 */
#include "app/game_engine_event.h"
#include "app/lua/lua_call.h"
#include "app/lua/native_datas.h"
#include "assets/ui_lods.h"
#include "core/logs.h"
#include "core/native_mems.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "devtools/profiling/window/show_fps.h"
#include "host/base/log.h"
#include "host/bundle/resources.h"
#include "host/gfx/texture.h"
#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "loading/cache/base_res.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/disk_cache.h"
#include "loading/cache/js_gc.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/steal_download.h"
#include "loading/download/steal_load.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/string_pool.h"
#include "object/com_core.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "object/object_engine.h"
#include "platform/bridge.h"
#include "render/batch/texture_groups.h"
#include "render/objects/materials/property_blocks.h"
#include "render/objects/materials/shader_warmup.h"
#include "render/objects/memory_tracker.h"
#include "render/objects/render_object.h"
#include "render/objects/texture_object.h"
#include "render/pipeline/object_names.h"
#include "scene/scene_engine.h"
#include "ui/text/text_graphic.h"
#include "world/effects/effect_registry.h"

namespace skiff {
namespace {

struct State {
    lua::Function c2LuaGetSceneName;
    lua::Function c2LuaInvokeFun_Param_Number_Object;
};

// Shared at namespace scope because the hooks and bound functions that use it are plain functions,
// with no object to carry it.
State scripts;

/// Tells the scripts that a load which they started under a function id has ended.
template <class T>
void C2LuaInvokeFun(int funId, int param1, T* param2) {
    // The dispatcher is read at each call and not captured, so a hook installed earlier follows
    // the next Initialize. After OnGameStop it finds an empty function here.
    lua::Callback<void, int, int, T*>{scripts.c2LuaInvokeFun_Param_Number_Object}(funId, param1, param2);
}

// The switch is a template argument, so each one gets a plain function of its own that can be
// bound without a capture. The parameter's type comes from the pointer: for
// updateLoopInHighPriority, an int*, the script passes an int.
template <auto* Switch>
void Set(std::remove_pointer_t<decltype(Switch)> value) {
    *Switch = value;
}

template <auto* Switch>
auto Get() {
    // The return type auto makes this a copy, so a script gets the value of the moment and has to
    // ask again after a change.
    return *Switch;
}

// Downloading and loading keep the setting separately and must be given the same id. An id of 0 is
// passed on too, but without the log line.
void SetSetalDownloadSettingId(int settingId) {
    if (settingId != 0) Log::Error("[注意] 当前使用了第{0}套新手，对应新手配置应确保有收集", settingId);
    WebGLStealDownload::SetUseSttingId(settingId);
    WebGLStealLoad::SetUseSttingId(settingId);
}

void SetDonotDestroyGoAndAttach(std::string_view abName, std::string_view assetName) {
    // Without a base resource the request is dropped and not remembered, so it has to be made
    // again once there is one.
    if (WebGLBaseRes* baseRes = WebGLBundleCache::GetBaseRes()) baseRes->SetDonotDestroyGoAndAttach(abName, assetName);
}

void SetWXDiskInterval(int cacheMode, float interval, int cacheCount, int maxCountPerFrame) {
    // Scripts pass the mode as a plain number, and the cast does not check that it names a mode.
    WebGLDiskCache::SetInterval(static_cast<WebGLDiskCache::CacheMode>(cacheMode), interval, cacheCount,
                                maxCountPerFrame);
}

void SetAppGraphicThreshold(int safeMegabytes, int warningMegabytes) {
    WebGLMemory::appGraphicSafeThresholds = safeMegabytes;
    WebGLMemory::appGraphicWarmingThresholds = warningMegabytes;
}

void MarkLogicRootTransform(host::GameObject* go, bool isLogicRoot) {
    // An object without a node has nothing to mark, and the call does nothing.
    if (RGUINode* node = RGUINodeTree::GetNodeInGo(go))
        isLogicRoot ? node->MarkLogicRootTransform() : node->UnmarkLogicRootTransform();
}

host::GameObject* CreateRectTransformGo(std::string_view name) {
    // A closed engine and a node that could not be made both lead to a plain host object. A caller
    // must therefore not assume that the result has a node.
    const RGUINode* node = RGUIEngine::IsOpen() ? RGUIGameObjects::CreateRectTransformNode(name, nullptr) : nullptr;
    return node ? node->GetGameObject() : host::GameObject::Create(name);
}

void ShowWindowsDebugInfo(std::string_view text) {
    // The text appears only if the object at this path has a node and that node has a text
    // component. Otherwise it is dropped.
    RGUINode* node = RGUINodeTree::GetNodeInGo(host::GameObject::Find("GameRoot/UILayer/WindowUser/Root/Text"));
    if (RGUIText* label = node ? node->GetCom<RGUIText>() : nullptr) label->SetText(text);
}

/// The overlay switches act only while the boot UI has the overlay.
template <void (*Switch)(bool)>
void SwitchOverlay(bool isShow) {
    // The overlay is looked up at each call, so a switch made before it exists is lost and not
    // applied later.
    const host::GameObject* overlay = host::GameObject::Find("GameRoot/UILayer/FPSControl");
    if (overlay && overlay->GetComponent<ShowFPS>()) Switch(isShow);
}

// This works on the Lua stack itself because the type of its result is known only at run time: an
// RTexture wrapper when running from asset bundles, the host's texture otherwise.
int LoadResourceTexture(lua_State* L) {
    const auto texture = host::Resources::Load<host::Texture2D>(lua::Read<std::string_view>(L, 1));
    SystemInfos::s_isAssetBundle ? lua::Push(L, RTextures::GetOrCreateRTexture2D(texture.Get()))
                                 : lua::Push(L, texture);
    // Either branch above pushes one value, and this count tells Lua so.
    return 1;
}

// Most rows pass their value straight on, but SetIsUseUILod inverts it: true from a script sets
// UILods::isUse to false. The loop count for normal priority is reachable both as a field and
// through a setter, the one for high priority through its setter alone.
void BindLoadSwitches(lua::Library& table) {
    table.StaticField<&LuaCall::updateLoopInNormalPriority>("updateLoopInNormalPriority")
        .Function<&Set<&LuaCall::updateLoopInHighPriority>>("SetLoadUpdateLoopInHighPriority")
        .Function<&Set<&LuaCall::updateLoopInNormalPriority>>("SetLoadUpdateLoopInNormalPriority")
        .Function<&SetSetalDownloadSettingId>("SetSetalDownloadSettingId")
        .Function<&SetDonotDestroyGoAndAttach>("SetDonotDestroyGoAndAttach")
        .Function<&WebGLLzmaBundles::SetOverrideLzmaName>("SetOverrideLzmaName")
        .Function<&WebGLJSGC::SetGcThreshold>("SetJsGcThreshold")
        .Function("SetIsUseUILod", [](bool isOff) { UILods::isUse = !isOff; })
        .Function<&SetWXDiskInterval>("SetWXDiskInterval")
        .Function<&SetAppGraphicThreshold>("SetAppGraphicThreshold")
        .Function<&RGUIGameObjects::SettMaxAsyncBudget>("SettMaxAsyncBudget")
        .Function<&Set<&WebGLLogs::isUseLogLimit>>("SetIsUseLuaLogLimit");
}

void BindRenderingSwitches(lua::Library& table) {
    table.Function<&Set<&RGUIMaterialPropertyBlocks::isUseSharedProperytBlock>>("SetIsUseSharedPropertyBlock")
        .Function<&ShaderWarmup::SetWarmupInfo>("SetWarmupInfo")
        .Function<&ShaderWarmup::RegisterWarmupPercentCallback>("RegisterWarmupPercentCallback")
        .Function<&ShaderWarmup::GetWarmupCompletePercent>("GetWarmupCompletePercent")
        .Function<&RGUIEffects::SetIsDynamicSimulationSpeedOff>("SetIsDynamicSimulationSpeedOff");
}

// LuaRGUI::Register reads isUseRAnimator when it builds its table of class names. A change made
// through SetIsUseRAnimator therefore reaches those names only when Register runs again.
void BindObjectEngineSwitches(lua::Library& table) {
    table.Function<&Set<&RGUICore::isUseSdfText>>("SetSdfEnable")
        .Function<&Set<&RGUICore::isUseRAnimator>>("SetIsUseRAnimator")
        .Function<&Get<&RGUICore::isUseRAnimator>>("GetIsUseRAnimator")
        .Function<&RGUIEngine::SetIsOpenDebug>("SetIsOpenDebug")
        .Function<&RGUINodeTree::SetIsOffLoigcInLogicRoot>("SetIsOffLoigcInLogicRoot")
        .Function<&MarkLogicRootTransform>("MarkLogicRootTransform");
}

void BindQueries(lua::Library& table) {
    table.Function<&SRPTime::GetFrameCount>("GetFrameCount")
        .Function<&SystemInfos::GetIsAssetBundle>("GetIsAssetBundle");
    // These names stay callable, and each answers false whatever the engine's state.
    for (const char* name : {"IsStealLoadCollecting", "IsBrenlo", "IsBrenloMiniGame"})
        table.Function(name, [] { return false; });
}

void BindOperations(lua::Library& table) {
    table
        .RawFunction("Initialize",
                     [](lua_State* L) {
                         // The state is found from the calling stack, so a script passes no
                         // argument. This lets scripts renew the lookups themselves, for example
                         // after OnGameStop or after redefining one of the functions.
                         LuaCall::Initialize(lua::State::Of(L));
                         return 0;
                     })
        .Function<&LuaCall::OnGameStop>("OnGameStop")
        .Function<&LuaCall::C2LuaGetSceneName>("C2LuaGetSceneName")
        .Function<&C2LuaInvokeFun<host::Object>>("C2LuaInvokeFun_Param_Int_Object")
        .Function<&C2LuaInvokeFun<RObject>>("C2LuaInvokeFun_Param_Int_RObject")
        .Function<&C2LuaInvokeFun<host::GameObject>>("C2LuaInvokeFun_Param_Int_Go")
        .Function("SetGoName",
                  [](host::GameObject& go, int nameId) {
                      // Scripts pass the id of a pooled string and not the text, and it is
                      // resolved here. SetTextStr below does the same.
                      ObjectNames::Instance().SetObjectName(go, StringPool::IdToLuaString(nameId));
                  })
        .Function("SetTextStr", [](RGUIText& text, int strId) { text.SetText(StringPool::IdToLuaString(strId)); })
        .Function<&ShowWindowsDebugInfo>("ShowWindowsDebugInfo")
        .Function<&CreateRectTransformGo>("CreateRectTransformGo")
        .RawFunction("LoadResourceTexture", LoadResourceTexture)
        .Function("DestroyRObject", [](RTexture* texture) { RObject::Destroy(texture); })
        .Function<&WebGLGameEngineEvent::OnClickNoDeleteBtn>("OnClickNoDeleteBtn")
        .Function<&NativeMems::DebugMemInfo>("DebugNativeMemInfo")
        .Function("DebugGraphicMemInfo",
                  [] {
                      RMemoryTracker::DebugGraphicMemInfo();
                      RBatchTextureGroups::DebugInfo();
                  })
        .Function("OpenShaderPrecisionOptimize", [](std::string_view) {})
        .Function("OpenShaderCompileOptimize", [] {})
        .Function("SetIsOpenDebugWeiXin", [](bool) {});
}

}  // namespace

// The functions are looked up by name at this moment, so the scripts that define them must have
// run. GameScript::StartGame calls this after the entry script for that reason.
void LuaCall::Initialize(lua::State& luaState) {
    scripts.c2LuaGetSceneName = luaState.GetFunction("RsceneEngine_GetSceneName", true);
    // The scene engine gets the static wrapper and not the Lua function, so it never holds a
    // function of an earlier run.
    RSceneEngine::SetGetSceneNameAction(C2LuaGetSceneName);
    // Only a missing scene-name function is worth a line: scripts that start no loads have no dispatcher.
    scripts.c2LuaInvokeFun_Param_Number_Object = luaState.GetFunction("LuaUtil_InvokeFun_Param_Number_Object");
    // The three hooks differ only in the pointer type that they push, and all end in the same Lua
    // dispatcher.
    WebGLBridge::C2LuaInvokeFun_Param_Int_Go = C2LuaInvokeFun<host::GameObject>;
    WebGLBridge::C2LuaInvokeFun_Param_Int_Object = C2LuaInvokeFun<host::Object>;
    WebGLBridge::C2LuaInvokeFun_Param_Int_RObject = C2LuaInvokeFun<RObject>;
}

void LuaCall::OnGameStop() {
    // Assigning an empty value lets go of both functions together, including one added to the
    // struct later.
    scripts = {};
}

std::optional<std::string> LuaCall::C2LuaGetSceneName(int sceneId) {
    // The optional in the signature lets a missing answer come back as none and not as an empty
    // name.
    return lua::Callback<std::optional<std::string>, int>{scripts.c2LuaGetSceneName}(sceneId);
}

// The helpers take the same table by reference, so their rows all land in "LuaCall". A new row
// belongs in the helper of its group.
void BindLuaCall(lua::State& state) {
    lua::Library table(state, "LuaCall");
    BindLoadSwitches(table);
    BindRenderingSwitches(table);
    BindObjectEngineSwitches(table);
    BindQueries(table);
    BindOperations(table);
    table.Function<&SwitchOverlay<&ShowFPS::SetSwich>>("ShowFps").Function<&SwitchOverlay<&ShowFPS::ShowManaged>>(
        "ShowManaged");

    // The temporary library lives until the end of this statement, which covers the whole chain of
    // calls.
    lua::Library(state, "WebGLLuaNativeDatas")
        .Function<&WebGLLuaNativeDatas::SetIsUseJit>("SetIsUseJit")
        .Function<&WebGLLuaNativeDatas::SetStealDownloadLevel>("SetStealDownloadLevel")
        .Function<&WebGLLuaNativeDatas::IsCanRequireLuaFile>("IsCanRequireLuaFile");
}

}  // namespace skiff
