/*
 * Joins the profiler panel's buttons to the recorders in the hub. Open has to come first: it finds
 * the prefab's nodes, makes one item per table row and hands the hub its platform hooks. StartGame
 * then gives the Lua recorders their script calls and starts the automatic rows. From there
 * StartProfile and StopProfile move an item between its states, and the answer to an upload
 * settles the state that StopProfile left pending. OnGameStop puts the items back to idle and cuts
 * off answers still under way.
 */
#include "devtools/profiling/window/profile_window.h"

#include <array>

#include "app/lua/confuse.h"
#include "devtools/profiling/generate_reports.h"
#include "devtools/profiling/panels/lua_profile.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/frame_debug_profile.h"
#include "devtools/profiling/recorders/login_profile.h"
#include "devtools/profiling/recorders/render_info_profile.h"
#include "devtools/profiling/recorders/shader_profile.h"
#include "devtools/profiling/recorders/socket_profile.h"
#include "host/base/format.h"
#include "host/input/event_system.h"
#include "host/lua/reference.h"
#include "host/lua/state.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "platform/channel_agent.h"
#include "platform/js_utility.h"
#include "platform/platform_device.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/toggle.h"

namespace skiff {
namespace {

constexpr std::string_view kGameId = "an11_uc_qyn";

struct ItemRow {
    std::string_view name;
    WebGLProfileType type;
    bool isAutoOpen;
    bool isSubView;
};

using T = WebGLProfileType;
// Open walks the rows in this order, and a row's name is at once its key in profileDic, the word
// on its button and what Click takes. The array's size is fixed by kProfileCount: a row too many
// does not compile, while a row too few leaves a blank one that Open would still turn into an
// item.
constexpr std::array<ItemRow, WebGLProfiles::kProfileCount> kItems = {{
    {"ErrorLog", T::WebGLErrorLogProfile, true, false},
    {"LuaProfile", T::WebGLLuaProfile, true, true},
    {"FpsProfile", T::WebGLFpsProfile, true, false},
    {"CpuProfile", T::WebGLCpuProfile, false, false},
    {"GLRenderInfo", T::WebGLGLRenderInfoProfile, true, false},
    {"MemProfile", T::WebGLMemoryProfile, true, false},
    {"Download", T::WebGLDownloadProfile, true, false},
    {"Load", T::WebGLLoadProfile, true, false},
    {"AssetBundle", T::WebGLABProfile, true, false},
    {"Asset", T::WebGLAssetProfile, true, false},
    {"GameObject", T::WebGLGoProfile, true, false},
    {"Login", T::WebGLLoginProfile, true, false},
    {"Power", T::WebGLPowerProfile, false, true},
    {"ParticleSystem", T::WebGLParticleSystemProfile, true, false},
    {"Skin", T::WebGLSkinProfile, true, false},
    {"Effect", T::WebGLEffectProfile, true, false},
    {"Scene", T::WebGLSceneProfile, true, false},
    {"UI", T::WebGLUIProfile, true, false},
    {"FrameDebug", T::WebGLFrameDebugProfile, false, false},
    {"Verify", T::WebGLVerifyProfiles, false, true},
    {"Socket", T::WebGLSocketProfiles, true, false},
    {"LuaWrap", T::WebGLWrapCallProfiles, true, false},
    {"Audio", T::WebGLAudioProfiles, false, true},
    {"Shader", T::WebGLShaderProfiles, true, false},
}};

// Carries no data; what counts is whether it has been destroyed. A pending upload holds a
// reference to the token under which it began.
struct RunToken final : RefCounted {};

// The cast from the general component relies on the type filter, which asks for text components. A
// null node gives null, which SetText accepts.
IText* FirstText(RGUINode* node) {
    return node ? static_cast<RGUIText*>(node->GetComInChildrenNodes(ComType::Text, true, true, true)) : nullptr;
}

void SetText(IText* text, std::string_view value) {
    if (text) text->SetText(value);
}

}  // namespace

void ProfileWindow::Initialize(RGUINode* window) {
    root = window;
}

void ProfileWindow::SetConsole(std::string_view text) {
    SetText(consoleText, text);
}

// Without a root this returns with isOpen still false, and StartGame, Update and OnGameStop then
// do nothing. A second call would add another set of buttons and another toggle listener.
void ProfileWindow::Open() {
    if (!root) return;
    WebGLProfiles::OpenProfile();
    isOpen = true;
    run = MakeRef<RunToken>();
    root->GetGameObject()->SetActive(true);

    // These nodes may be absent: the lookups pass null along, and an item without a button is
    // still entered in profileDic, so that its recorder can start automatically.
    RGUINode* background = root->FindChildNodeByPath("BackGround");
    RGUINode* panel = background ? background->FindChildNodeByPath("Panel") : nullptr;
    RGUINode* template1 = panel ? panel->FindChildNodeByPath("CommonBtn1") : nullptr;
    RGUINode* template2 = panel ? panel->FindChildNodeByPath("CommonBtn2") : nullptr;
    if (background) background->GetGameObject()->SetActive(false);

    if (RGUINode* toggle = root->FindChildNodeByPath("Toggle")) {
        // The listener keeps a plain pointer, so the background object has to live as long as the
        // toggle can fire.
        host::GameObject* shown = background ? background->GetGameObject() : nullptr;
        toggle->GetOrAddCom<RGUIToggle>()->AddListener([shown](bool isOn) {
            if (shown) shown->SetActive(isOn);
        });
    }

    RGUINode* console = background ? background->FindChildNodeByPath("bg/ConsoleTxt") : nullptr;
    consoleText = console ? console->GetCom<RGUIText>() : nullptr;
    RGUINode* reports = panel ? panel->FindChildNodeByPath("GenerateReportsBtn") : nullptr;
    generateReportsBtn = reports ? reports->GetCom<RGUIButton>() : nullptr;
    WebGLGenerateReports::SetView(generateReportsBtn, consoleText);

    for (const ItemRow& row : kItems) {
        ProfileItem& item = profileDic[row.name];
        item.profileType = row.type;
        item.name = row.name;
        item.isAutoOpen = row.isAutoOpen;
        item.isSubView = row.isSubView;
        RGUINode* copy = template1 && panel
                             ? RGUIGameObjects::InstantiateNode(template1->GetGameObject(), panel->transform)
                             : nullptr;
        RGUIButton* button = copy ? copy->GetCom<RGUIButton>() : nullptr;
        item.button = button;
        item.text = FirstText(copy);
        item.sibingIndex = copy ? copy->transform->GetSiblingIndex() : 0;
        item.startLable = Format("开始{0}", row.name);
        item.stopLabel = Format("结束{0}", row.name);
        if (button) {
            // The handler holds the row's name and looks the item up at each click, so it does not
            // depend on where the map keeps the item.
            button->AddClickListener([this, name = std::string(row.name)] {
                if (ProfileItem* clicked = profileDic.Find(name)) OnClickProfileBtn(*clicked);
            });
        }
        // A sub-view row swaps the start and stop words for open and close, and lends its recorder
        // the second template, the console line and the row's own button. The label is written
        // after this block, so that it comes from the right pair.
        if (row.isSubView) {
            item.startLable = Format("打开{0}", row.name);
            item.stopLabel = Format("关闭{0}", row.name);
            WebGLProfiles::GetProfile(row.type).SetView(template2 ? template2->GetGameObject() : nullptr, consoleText,
                                                        button);
        }
        SetText(item.text, item.startLable);
    }

    const WebGLPlatSetting& setting = WebGLChannelAgent::platSetting;
    WebGLProfiles::SetReportUrl(setting.reportUrl, kGameId);
    WebGLProfiles::SetSystemBatteryAsyncAction(
        [](WebGLProfiles::BatteryCallback callback) { WebGLDevice::GetSystemBatteryAsync(callback); });
    WebGLProfiles::SetPixelRatioAction(&WebGLChannelAgent::GetDevicePixelRatio,
                                       &WebGLChannelAgent::SetDevicePixelRatio);
    // collectgarbageAction has to be set before Open, since StartGame does not hand it over again.
    WebGLProfiles::SetLuaCollectgarbageAction(collectgarbageAction);
    WebGLProfiles::GetProfile<WebGLLuaProfile>().SetIsAutoLuaProfile(
        setting.autoLuaProfile, WebGLLuaConfuse::isReadLuaInAssetBundle, setting.autoLuaMemProfile);
    WebGLProfiles::GetProfile<WebGLFrameDebugProfile>().SetFrameDebugAction(
        &WebGLJSUtility::WebJS_StartProfileFrameDebug, &WebGLJSUtility::WebJS_StopProfileFrameDebug,
        &WebGLJSUtility::WebJS_AddProfileFrameTag);
    WebGLProfiles::GetProfile<WebGLGLRenderInfoProfile>().SetProfileGLRenderInfoAction(
        &WebGLJSUtility::WebJS_OpenProfileGLRenderInfo, &WebGLJSUtility::WebJS_StopProfileGLRenderInfo);
    WebGLProfiles::GetProfile<WebGLShaderProfile>().SetShaderProfileBegin(&WebGLJSUtility::WebJS_OpenShaderProfile);
    host::EventSystem::trackClickAction = &WebGLAutomatedProfile::TrackClick;

    // The templates are hidden only after the loop, because the clones are copied from the first
    // one and would otherwise start out hidden as well.
    if (template1) template1->GetGameObject()->SetActive(false);
    if (template2) template2->GetGameObject()->SetActive(false);
}

// The script calls are wired before the loop that starts the recorders, so that a recorder finds
// them in place. The lambdas hold the bare state pointer, so the state must outlive their use.
// With a null state the wiring is skipped, yet the automatic rows start all the same.
void ProfileWindow::StartGame(lua::State* luaState) {
    if (!isOpen) return;
    // Each call looks its function up anew, so that scripts may define it late; a missing one is logged.
    if (luaState) {
        WebGLProfiles::GetProfile<WebGLLuaProfile>().SetLuaAction(
            [luaState](int kind) { luaState->GetFunction("StartLuaProfile", true).Call(kind); },
            [luaState] { return luaState->GetFunction("StopLuaProfile", true).Call().AsString(); },
            [luaState] { return luaState->GetFunction("GetLuaProfileInfo", true).Call().AsString(); },
            [luaState] { return luaState->GetFunction("CheckProfileIsNeedComplete", true).Call().AsBool(); });
        WebGLProfiles::GetProfile<WebGLWrapCallProfiles>().SetLuaAction(
            [luaState] { luaState->GetFunction("StartLuaWrapProfile", true).Call(); },
            [luaState] { return luaState->GetFunction("StopLuaWrapProfile", true).Call().AsString(); });
    }
    for (auto& [name, item] : profileDic) {
        if (!item.isAutoOpen) continue;
        StartProfile(item);
        // An automatic sub-view row is opened and closed straight away. In the table that is
        // LuaProfile: it goes to Collect, then back to None, with its start label showing again.
        if (item.isSubView) StopProfile(item);
    }
}

void ProfileWindow::Update() {
    if (isOpen) WebGLProfiles::Update();
}

void ProfileWindow::OnGameStop() {
    if (!isOpen) return;
    WebGLProfiles::OnGameStop();
    // The buttons stay; what a stop's late answer would change goes with the old run.
    if (run) run->Destroy();
    // Say the UI row is uploading when the game stops: its callback holds the destroyed token,
    // finds it void and returns, so an answer during the next run cannot touch the item reset
    // here.
    run = MakeRef<RunToken>();
    for (auto& [name, item] : profileDic) {
        item.state = ProfileState::None;
        SetText(item.text, item.startLable);
    }
}

void ProfileWindow::Click(std::string_view name) {
    if (ProfileItem* item = profileDic.Find(name)) OnClickProfileBtn(*item);
}

void ProfileWindow::OnClickProfileBtn(ProfileItem& item) {
    // After a failed upload the next click starts a new collection; it does not send the old
    // report again. While an upload is pending, clicks fall to the default, so Stop is not called
    // a second time.
    switch (item.state) {
        case ProfileState::None:
        case ProfileState::UploadFail: return StartProfile(item);
        case ProfileState::Collect: return StopProfile(item);
        default: return;
    }
}

void ProfileWindow::StartProfile(ProfileItem& item) {
    item.state = ProfileState::Collect;
    SetText(item.text, item.stopLabel);
    WebGLProfiles::GetProfile(item.profileType).Start();
}

void ProfileWindow::StopProfile(ProfileItem& item) {
    if (item.isSubView) {
        // A sub-view has no upload state here: the item is idle before Stop is called, and the
        // answer is dropped.
        item.state = ProfileState::None;
        SetText(item.text, item.startLable);
        WebGLProfiles::GetProfile(item.profileType).Stop([](bool, std::string_view) {});
        return;
    }
    SetText(item.text, "上传中");
    // Set before Stop is called, so that an answer given within that call is not overwritten with
    // Uploading.
    item.state = ProfileState::Uploading;
    SetConsole("正在上传，请稍候...");
    WebGLProfiles::GetProfile(item.profileType)
        .Stop([this, run = run, name = item.name](bool isSucc, std::string_view reason) {
            // Success and failure both bring back the start label and differ in the state and the
            // console line. If the UI row fails with the reason "timeout", the console reads
            // "UI上传失败，原因：timeout".
            ProfileItem* answered = run ? profileDic.Find(name) : nullptr;
            if (!answered) return;
            answered->state = isSucc ? ProfileState::None : ProfileState::UploadFail;
            SetConsole(isSucc ? Format("{0}上传成功", name) : Format("{0}上传失败，原因：{1}", name, reason));
            SetText(answered->text, Format("开始{0}", name));
        });
}

}  // namespace skiff
