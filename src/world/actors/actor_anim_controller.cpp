/*
 * Replaces placeholder clips in an actor's animator with real ones, loaded from shared pools when
 * a state first plays them. Controllers with the same key share one setting, which holds the
 * slots, their load states and a reference count. A controller holds one reference while it is
 * initialized and polls the loads from OnUpdate. Host state changes reach it through
 * ActorAnimControllers, and it hands the playing clips to the setting. Initialize has to run
 * first, because it registers the data section and installs the hooks.
 */
#include "world/actors/actor_anim_controller.h"

#include <algorithm>

#include "assets/animation_pools.h"
#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "gameplay/animation/actor_triggers.h"
#include "host/animation/animator.h"
#include "host/base/format.h"
#include "loading/cache/memory_pressure.h"
#include "loading/database.h"
#include "object/com_core.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "render/pipeline/cameras.h"
#include "world/actors/actor_render.h"
#include "world/animation/animator/animator.h"

namespace skiff {
namespace {

constexpr int kCullAlwaysAnimate = 0;
// Other modes can still occur, as orignalCullingMode is read from the animator itself.
constexpr int kCullCompletely = 2;

host::AnimationClip* AsClip(host::Object* object) {
    // Null and objects of another type both give null, so callers need a single test.
    return dynamic_cast<host::AnimationClip*>(object);
}

std::string DebugNameOf(const RGUINode* node) {
    // Lets an error be logged when there is no node to name.
    return node ? node->GetDebugName() : std::string();
}

}  // namespace

// The section of shared settings.

void RGUIActorAnimControllerSettingDataPool::Check(const RGUIData& file) const {
    // Checks the two name ids that the setting's constructor later passes to GetString. The
    // override's id is looked up in the database instead of this string pool.
    for (const ControllerSettingItem& setting : settings) {
        for (const OverrideClipItem& slot : setting.overrideClipItems) {
            MemStream::CheckIndex(slot.clipBundleNameStrId, file.GetStringCount(), "stringPool");
            MemStream::CheckIndex(slot.clipAssetNameStrId, file.GetStringCount(), "stringPool");
        }
    }
}

void RGUIActorAnimControllerSettingDataPool::ReportEnd(int offset, int size) const {
    WebGLLogs::LogError(WebGLLogType::Error_One,
                        Format("[RGUIActorAnimControllerSettingDataPool] ReadBuffer，反序列化失败! {0}, {1}, 个数：{2}",
                               offset, size, settings.size()),
                        kTag);
}

// One shared setting.

RGUIActorAnimControllerSetting::RGUIActorAnimControllerSetting(const RGUIData& rguiData, int id) : dataID(id) {
    const auto* section = rguiData.GetSectionData<RGUIActorAnimControllerSettingDataPool>(
        SerializeID::ActorAnimControllerSettingDataPool);
    const auto* item = section ? section->GetItem(id) : nullptr;
    // An unknown id leaves a setting without slots, not a failed construction.
    if (!item) return;
    for (const auto& slot : item->overrideClipItems) {
        // This is the placeholder that the animator refers to. A null result is still stored, and
        // TryInitialize reports it.
        Ref<host::AnimationClip> clip(AsClip(AnimationClipPools::Instance().TryGetOrLoadClip(
            rguiData.GetString(slot.clipBundleNameStrId), rguiData.GetString(slot.clipAssetNameStrId),
            LoadPriority::WxSync, false)));
        const auto path = WebGLDatabase::GuidToPath(slot.overrideGuidStrId);
        // A slot whose override has no path is left out, so slot numbers count the kept entries
        // and may differ from positions in the file.
        if (!path) continue;
        overrideClipItems.push_back(
            {std::move(clip), std::string(path->abName), std::string(path->assetName), slot.length});
    }
}

void RGUIActorAnimControllerSetting::TryInitialize() {
    // A setting without slots starts too: it still takes the first clip seen playing as its default.
    if (isInitialized || !sourceController) return;
    isInitialized = true;
    // Sized on the first start only. After a release the states are already back to None.
    if (overrideClipStates.empty()) overrideClipStates.assign(overrideClipItems.size(), OverrideClipState::None);
    // The index survives ReleaseAllClips because the placeholders do not change, so a restart
    // neither rebuilds it nor logs again.
    if (!clipIndexDic.empty()) return;
    for (int slot = 0; slot < std::ssize(overrideClipItems); ++slot) {
        if (const host::AnimationClip* clip = overrideClipItems[slot].clip.Get()) {
            // If two slots share a placeholder, the first one keeps the entry.
            clipIndexDic.try_emplace(clip, slot);
        } else {
            WebGLLogs::LogError(
                WebGLLogType::Error_One,
                Format(
                    "[RGUIActorAnimControllerSetting] TryInitialize失败！clip不存在，可能没有使用shared目录中的小clip, "
                    "而被打包时过滤: {0}, {1}, {2}",
                    dataID, slot, DebugNameOf(debugNode.Get())));
        }
    }
}

void RGUIActorAnimControllerSetting::IncRef() {
    // Without an override controller this does nothing, yet the reference is still counted.
    TryInitialize();
    ++refCount;
}

void RGUIActorAnimControllerSetting::DecRef() {
    --refCount;
    if (refCount < 0)
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[ActorAnimControllerSetting] BigBug!!! {0}，引用小于0", dataID));
    // The last reference gives back the clips but not the setting, which stays in the lookup and
    // starts again at the next IncRef.
    if (refCount <= 0) ReleaseAllClips();
}

int RGUIActorAnimControllerSetting::SlotOf(const host::AnimationClip* clip) const {
    const auto found = clipIndexDic.find(clip);
    // The index holds placeholders alone, so a real clip that is already playing normally gives
    // -1.
    return found == clipIndexDic.end() ? -1 : found->second;
}

void RGUIActorAnimControllerSetting::Override(int slot, host::AnimationClip* clip) {
    // The controller is addressed by the placeholder's name, whatever clip the slot holds at the
    // time. ReleaseAllClips passes null to put an empty reference there.
    const host::AnimationClip* placeholder = overrideClipItems[slot].clip.Get();
    if (sourceController && placeholder)
        sourceController->SetClip(placeholder->GetName(), Ref<host::AnimationClip>(clip));
}

void RGUIActorAnimControllerSetting::TryActiveClip(host::AnimationClip* clip) {
    if (!isInitialized || !clip) return;
    const int slot = SlotOf(clip);
    if (slot >= 0) {
        // Slots already loading or overridden are skipped, so callers may offer the same clip
        // repeatedly without queueing it twice.
        if (overrideClipStates[slot] == OverrideClipState::None) TryGetOrLoadClip(slot);
    } else if (!defaultClip) {
        // The first clip that is no placeholder becomes the fallback shown in slots still loading.
        defaultClip = clip;
    }
}

// Serves both to start a load and to poll it, and returns true only once the real clip is in
// place. A slot goes from None to Loading to Override, or straight to Override if the pool already
// has the clip.
bool RGUIActorAnimControllerSetting::TryGetOrLoadClip(int slot) {
    if (overrideClipStates[slot] == OverrideClipState::Override) return true;
    if (!sourceController) return false;
    const OverrideClipItem& item = overrideClipItems[slot];
    if (host::Object* loaded =
            AnimationClipPools::Instance().TryGetClip(item.overrideBundleName, item.overrideAssetName)) {
        host::AnimationClip* real = AsClip(loaded);
        if (real) {
            // The latest clip to arrive becomes the fallback for slots that start loading after
            // it.
            defaultClip = real;
            ++overridedCount;
            Override(slot, real);
            // Records the pool reference just taken, which ReleaseAllClips gives back through this
            // list.
            loadedOverrideSlotList.push_back(slot);
            overrideClipStates[slot] = OverrideClipState::Override;
            return true;
        }
        // Not a clip: give the reference back and keep waiting, as for a clip that failed.
        AnimationClipPools::Instance().ReleaseClip(item.overrideBundleName, item.overrideAssetName);
    }
    // A poll that finds nothing stops here. Going on would queue the slot and ask for the load
    // again.
    if (overrideClipStates[slot] == OverrideClipState::Loading) return false;
    overrideClipStates[slot] = OverrideClipState::Loading;
    // Until its own clip arrives the slot gets the fallback, which is null if no clip has been
    // seen yet.
    Override(slot, defaultClip.Get());
    loadingSlotList.push_back(slot);
    AnimationClipPools::Instance().TryLoadClip(item.overrideBundleName, item.overrideAssetName, loadPriority, true);
    return false;
}

void RGUIActorAnimControllerSetting::TryUpdateCheckClipLoad() {
    if (!isInitialized || loadingSlotList.empty()) return;
    // Several controllers may poll the same setting, so only the first call in a frame does the
    // work.
    if (lastCheckFrameCount == SRPTime::frameCount) return;
    lastCheckFrameCount = SRPTime::frameCount;
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (int i = static_cast<int>(loadingSlotList.size()) - 1; i >= 0; --i) {
        if (TryGetOrLoadClip(loadingSlotList[i])) loadingSlotList.erase(loadingSlotList.begin() + i);
    }
}

void RGUIActorAnimControllerSetting::ReleaseAllClips() {
    // The override controller may have gone with the last animator: the clips still go back to their pools.
    if (!isInitialized) return;
    defaultClip = nullptr;
    // Lets a later TryInitialize start the setting again.
    isInitialized = false;
    overridedCount = 0;
    AnimationClipPools& pools = AnimationClipPools::Instance();
    // Loaded slots give back a pool reference, while loading slots below cancel their request. A
    // slot is in one list at a time, so it gets one of the two.
    for (const int slot : std::exchange(loadedOverrideSlotList, {})) {
        const OverrideClipItem& item = overrideClipItems[slot];
        pools.ReleaseClip(item.overrideBundleName, item.overrideAssetName);
        Override(slot, nullptr);
    }
    for (const int slot : std::exchange(loadingSlotList, {})) {
        const OverrideClipItem& item = overrideClipItems[slot];
        pools.TryCancleLoadAsset(item.overrideBundleName, item.overrideAssetName);
        Override(slot, nullptr);
    }
    // With the states at None, playing a placeholder again starts a new load.
    std::ranges::fill(overrideClipStates, OverrideClipState::None);
}

void RGUIActorAnimControllerSetting::TryChangePriority(LoadPriority priority) {
    // Goes from the most recently queued load to the oldest.
    for (auto slot = loadingSlotList.rbegin(); slot != loadingSlotList.rend(); ++slot) {
        const OverrideClipItem& item = overrideClipItems[*slot];
        AnimationClipPools::Instance().TryChangeLoadPriority(item.overrideBundleName, item.overrideAssetName, priority);
    }
}

void RGUIActorAnimControllerSetting::SetLoadPriority(LoadPriority priority) {
    // Only a rise reaches the loads under way. A lower priority applies just to loads started
    // later.
    if (priority > loadPriority) TryChangePriority(priority);
    loadPriority = priority;
}

// Expects the placeholder, not the real clip, and tells whether its slot has been overridden.
bool RGUIActorAnimControllerSetting::IsActiveClip(const host::AnimationClip* clip) const {
    if (!isInitialized) return false;
    const int slot = SlotOf(clip);
    return slot >= 0 && overrideClipStates[slot] == OverrideClipState::Override;
}

host::AnimationClip* RGUIActorAnimControllerSetting::GetActiveClipInName(std::string_view name) const {
    for (const OverrideClipItem& item : overrideClipItems) {
        // Returns the placeholder of that name whether or not its override has loaded. Slots
        // without a placeholder are passed over.
        if (item.clip && item.clip->GetName() == name) return item.clip.Get();
    }
    return nullptr;
}

float RGUIActorAnimControllerSetting::GetAnimationClipLength(const host::AnimationClip* clip) {
    if (!clip) return 0;
    // The slot index may not exist before the first reference, and without it a placeholder would
    // report its own length. This takes no reference.
    TryInitialize();
    const int slot = SlotOf(clip);
    // The length stored with the slot is known before the override clip has loaded.
    return slot >= 0 ? overrideClipItems[slot].length : clip->GetLength();
}

// The settings of the game's run.

namespace {

float ClipLengthOfController(RGUICom& controller, host::AnimationClip& clip) {
    // The cast is unchecked, so the hook may be called only with an actor animation controller.
    return static_cast<RGUIActorAnimController&>(controller).GetAnimationClipLength(&clip);
}

void StateEntered(host::Animator& animator, const host::AnimatorStateInfo&, int layer) {
    ActorAnimControllers::OnStateEnter(animator, layer);
}

void StateExited(host::Animator& animator, const host::AnimatorStateInfo&, int layer) {
    ActorAnimControllers::OnStateExit(animator, layer);
}

}  // namespace

void RGUIActorAnimControllerSettings::Initialize() {
    RGUIDataSections::Register(SerializeID::ActorAnimControllerSettingDataPool,
                               &ReadSection<RGUIActorAnimControllerSettingDataPool>);
    // These function pointers let the animator code reach the controllers. Until they are set,
    // state changes do not arrive here.
    RGUIAnimator::actorClipLengthHook = &ClipLengthOfController;
    ActorAnimStateMachineBehaviour::actorStateEntered = &StateEntered;
    ActorAnimStateMachineBehaviour::actorStateExited = &StateExited;
}

// Finds or creates the setting for an id within a data file and ties it to the given animator. The
// returned pointer is owned by the lookup and ends when OnGameStop clears it.
RGUIActorAnimControllerSetting* RGUIActorAnimControllerSettings::GetSetting(const RGUIData* rguiData, int rguiDataId,
                                                                            int id, host::Animator* animator) {
    // The key wraps for large ids, as it always has: the arithmetic is done unsigned.
    const int key = static_cast<int>(static_cast<uint32_t>(id) +
                                     static_cast<uint32_t>(rguiDataId) * static_cast<uint32_t>(kDataIdStride));
    auto found = lookup.find(key);
    if (found == lookup.end()) {
        const auto* section = rguiData ? rguiData->GetSectionData<RGUIActorAnimControllerSettingDataPool>(
                                             SerializeID::ActorAnimControllerSettingDataPool)
                                       : nullptr;
        // A failed lookup stores nothing, so a later call with the data present can still succeed.
        if (!section || !section->GetItem(id)) return nullptr;
        found = lookup.emplace(key, std::make_unique<RGUIActorAnimControllerSetting>(*rguiData, id)).first;
    }
    RGUIActorAnimControllerSetting& setting = *found->second;
    host::RuntimeAnimatorController* controller = animator ? animator->GetRuntimeAnimatorController() : nullptr;
    // Set on each call, so a shared setting follows the animator passed last. A null animator, or
    // a controller that is not an override controller, clears it.
    setting.sourceController = dynamic_cast<host::AnimatorOverrideController*>(controller);
    RGUINode* node = animator ? RGUINodeTree::GetNodeInGo(animator->GetGameObject()) : nullptr;
    setting.debugNode = node;
    if (!setting.sourceController && node) {
        WebGLLogs::LogError(
            WebGLLogType::Error_One,
            Format("[RGUIActorAnimControllerSettings] sourceController为空: {0}", node->GetDebugName()));
    }
    return &setting;
}

void RGUIActorAnimControllerSettings::OnGameStop() {
    lookup.clear();
    ActorAnimControllers::OnGameStop();
}

// The component.

void RGUIActorAnimController::ReadInPool(int index) {
    const ActorAnimControllerItem& item = RGUIActorAnimControllerComDataPool::GetItem(*this, index);
    animatorLinkId = item.animatorLinkId;
    settingId = item.settingId;
}

void RGUIActorAnimController::OnLinkInNodeTree() {
    const RGUINode* linked = node->GetLinkEntityNode(animatorLinkId);
    // A missing node, or one without this kind of animator, leaves the link null, which
    // OnAwakeInNodeTree reports.
    animator = linked ? dynamic_cast<RGUIAnimator*>(linked->GetCom(ComType::Animator)) : nullptr;
}

RGUIAnimator* RGUIActorAnimController::GetAnimator() const {
    return animator.Get();
}

host::AnimatorOverrideController* RGUIActorAnimControllerSetting::GetSourceController() const {
    return sourceController.Get();
}

void RGUIActorAnimController::GetInspectorInfo(InspectorInfo& info) const {
    info.animator = GetHostAnimator();
    info.setting = setting;
}

host::Animator* RGUIActorAnimController::GetHostAnimator() const {
    const RGUIAnimator* engine = animator.Get();
    // Null also stands for an animator that is not the host's own, and then no setting is fetched
    // and no clips are swapped.
    return engine && engine->IsHostAnimator() ? engine->GetAnimator() : nullptr;
}

void RGUIActorAnimController::OnAwakeInNodeTree() {
    const RGUIEntity* entity = RGUIEntity::Of(GetGameObject());
    if (!animator) {
        WebGLLogs::LogError(WebGLLogType::Error_One,
                            Format("[RGUIActorAnimController] Aninator资源不存在，请处理相关资源:{0}, {1}",
                                   entity ? entity->GetAbName() : "", entity ? entity->GetAssetName() : ""));
        return;
    }
    if (host::Animator* host = GetHostAnimator()) {
        // An animator that is not the host's leaves the setting null without an error here.
        setting = RGUIActorAnimControllerSettings::GetSetting(rguiData.Get(), entity ? entity->GetRguiDataId() : 0,
                                                              settingId, host);
    }
}

void RGUIActorAnimController::TryInitialize() {
    // Read ahead of the early returns, because OnUpdate applies culling even to a controller that
    // never initializes.
    if (const RGUIAnimator* engine = animator.Get()) orignalCullingMode = engine->GetCullingMode();
    if (isInitialized || !SystemInfos::s_isAssetBundle || !GetHostAnimator()) return;
    if (!setting) {
        const RGUIEntity* entity = RGUIEntity::Of(GetGameObject());
        WebGLLogs::LogError(WebGLLogType::Error_One, Format("[RGUIActorAnimController] setting或animator为空请检查:{0}",
                                                            entity ? entity->GetAbName() : ""));
        return;
    }
    isInitialized = true;
    ActorAnimControllers::AddController(this);
    // Matched by the DecRef in TryDestroy, with isInitialized keeping the two in pairs.
    setting->IncRef();
    actorRender = GetCom<RGUIActorRender>();
    // Makes the next OnUpdate offer the clips already playing, instead of waiting for a state
    // change.
    isNeedUpdateAnimatorClipInfo = true;
}

void RGUIActorAnimController::OnEnableInNodeTree() {
    TryInitialize();
    // Registered even if initialization did not happen, since the culling mode still needs
    // updating.
    RGUIRunners::AddUpdate(this);
}

// The main role keeps its reference on a device of any size. Other actors give theirs back here
// unless memory is big.
void RGUIActorAnimController::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
    // On a large device the clips stay until destroy, so that the actor shows again at once.
    if (!isMainRole && WebGLMemory::memoryCapacity != MemoryCapacity::Big) TryDestroy();
}

void RGUIActorAnimController::OnDestroyInNodeTree() {
    TryDestroy();
}

void RGUIActorAnimController::TryDestroy() {
    // A disable followed by a destroy comes here twice, and this keeps the second from dropping
    // another reference.
    if (!isInitialized) return;
    isInitialized = false;
    ActorAnimControllers::RemoveController(this);
    if (setting) setting->DecRef();
    // Clears the forced hiding, which would otherwise outlast a wait that is no longer being
    // polled.
    if (RGUIActorRender* render = actorRender.Get(); render && SystemInfos::s_isAssetBundle)
        render->SetForceRenderingOffInAnim(false);
}

// Forgets the setting without a DecRef, so TryDestroy has to run first if the controller is
// initialized.
void RGUIActorAnimController::Release() {
    RGUIRunners::RemoveUpdate(this);
    animatorLinkId = -1;
    settingId = 0;
    animator = nullptr;
    setting = nullptr;
    actorRender = nullptr;
    preActiveAction = nullptr;
    preActiveClipActiveList.reset();
    onlyPreActiveClipList.reset();
    isInitialized = false;
    isMainRole = false;
    isInUI = false;
    isAlwaysAnimate = false;
    isNeedUpdateAnimatorClipInfo = false;
    orignalCullingMode = kCullAlwaysAnimate;
}

void RGUIActorAnimController::OnUpdate() {
    if (RGUIAnimator* engine = animator.Get()) {
        // An actor in the UI is always animated, even with the main camera off. Outside the UI, a
        // disabled camera culls completely and overrides isAlwaysAnimate.
        int wanted = kCullCompletely;
        if (isInUI) {
            wanted = kCullAlwaysAnimate;
        } else if (Cameras::IsMainCameraEnable()) {
            wanted = isAlwaysAnimate ? kCullAlwaysAnimate : orignalCullingMode;
        }
        if (engine->GetCullingMode() != wanted) engine->SetCullingMode(wanted);
    }
    if (!isInitialized) return;
    if (setting) {
        // Polling comes first, so that clips which arrived this frame count for the waits and the
        // hiding below.
        setting->TryUpdateCheckClipLoad();
        UpdatePreActive();
        UpdateRenderingOff();
    }
    if (isNeedUpdateAnimatorClipInfo) {
        isNeedUpdateAnimatorClipInfo = false;
        if (RGUIAnimator* engine = animator.Get()) {
            for (int layer = 0; layer < engine->GetLayerCount(); ++layer) ActivateClips(layer, false);
        }
        // Activating the clips may have given the setting its first default clip, so the hiding is
        // worked out again.
        UpdateRenderingOff();
    }
}

void RGUIActorAnimController::ActivateClips(int layer, bool withNext) {
    host::Animator* host = GetHostAnimator();
    if (!host || !setting) return;
    for (const host::AnimatorClipInfo& info : host->GetCurrentAnimatorClipInfo(layer))
        setting->TryActiveClip(info.clip.Get());
    // The next clips matter during a transition, when the state being entered is already blending
    // in.
    if (!withNext) return;
    for (const host::AnimatorClipInfo& info : host->GetNextAnimatorClipInfo(layer))
        setting->TryActiveClip(info.clip.Get());
}

bool RGUIActorAnimController::WorkPreActiveList(std::vector<Ref<host::AnimationClip>>* list) {
    // A list that was never created counts as finished.
    if (!list) return true;
    for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
        host::AnimationClip* clip = (*list)[i].Get();
        // An entry leaves once its real clip is in place. Otherwise it is offered again, which
        // starts a load only if none is under way.
        if (setting->IsActiveClip(clip)) {
            list->erase(list->begin() + i);
        } else {
            setting->TryActiveClip(clip);
        }
    }
    return list->empty();
}

void RGUIActorAnimController::UpdatePreActive() {
    // While the first list is waiting the second is not worked on, so its clips are not requested
    // from here until the first is empty.
    if (!WorkPreActiveList(preActiveClipActiveList.get())) return;
    if (!WorkPreActiveList(onlyPreActiveClipList.get())) return;
    // The callback may start another wait, or release this component: take it out first.
    if (auto done = std::exchange(preActiveAction, nullptr)) done();
}

void RGUIActorAnimController::UpdateRenderingOff() {
    RGUIActorRender* render = actorRender.Get();
    if (!render || !SystemInfos::s_isAssetBundle || !setting) return;
    // The actor is hidden until some default clip exists, and while clips requested with forced
    // hiding are pending. The other list delays the callback but does not hide anything.
    const bool isWaiting =
        !setting->IsHaveDefaultClip() || (preActiveClipActiveList && !preActiveClipActiveList->empty());
    render->SetForceRenderingOffInAnim(isWaiting);
}

// Asks for clips ahead of their states, by placeholder names separated by commas, and runs the
// callback when all of them are in place.
void RGUIActorAnimController::PreActiveClip(std::string_view clipNameStr, bool isForceRenderingOff,
                                            std::function<void()> callback) {
    // A controller that is not running, or whose setting has loaded everything, ignores the request: the callback is
    // dropped uncalled. Only an actor without a controller calls back at once.
    if (!isInitialized || !setting || setting->IsAllOVerrided()) return;
    std::string_view rest = clipNameStr;
    while (true) {
        // For "idle,run" the first pass takes "idle" and the second "run", where no comma is found
        // and the loop ends. Spaces are not trimmed, so they count as part of a name.
        const std::size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        // A name that matches no placeholder is skipped and does not hold up the callback.
        if (host::AnimationClip* clip = setting->GetActiveClipInName(name)) {
            auto& list = isForceRenderingOff ? preActiveClipActiveList : onlyPreActiveClipList;
            if (!list) list = std::make_unique<std::vector<Ref<host::AnimationClip>>>();
            // Added to whatever an earlier request is still waiting for.
            list->emplace_back(clip);
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // Replaces the callback of an unfinished request, which is then not called.
    preActiveAction = std::move(callback);
    setting->TryUpdateCheckClipLoad();
    // If nothing is left to wait for, the callback runs here, before this method returns.
    UpdatePreActive();
    UpdateRenderingOff();
}

float RGUIActorAnimController::GetAnimationClipLength(const host::AnimationClip* clip) {
    if (!clip) return 0;
    // Outside asset bundle runs TryInitialize does not swap clips, so the clip's own length is
    // used.
    if (!SystemInfos::s_isAssetBundle) return clip->GetLength();
    return setting ? setting->GetAnimationClipLength(clip) : 0;
}

void RGUIActorAnimController::SetLoadPriority(LoadPriority priority) {
    if (setting) setting->SetLoadPriority(priority);
}

// Resets the role flags and pending waits but keeps the animator, the setting and its reference,
// so the controller goes on running.
void RGUIActorAnimController::Clear() {
    preActiveAction = nullptr;
    isMainRole = false;
    isInUI = false;
    isAlwaysAnimate = false;
    isNeedUpdateAnimatorClipInfo = false;
    if (preActiveClipActiveList) preActiveClipActiveList->clear();
    if (onlyPreActiveClipList) onlyPreActiveClipList->clear();
    // Loads below the actors' own priority are raised to it; a higher one is kept for the loads under way.
    if (setting) setting->SetLoadPriority(LoadPriority::ActorAnimationClip);
}

void RGUIActorAnimController::OnStateChange(int layerIndex) {
    // Once every slot is overridden there is nothing left to load, and the clip queries are
    // skipped.
    if (!isInitialized || !setting || setting->IsAllOVerrided()) return;
    ActivateClips(layerIndex, true);
}

// Host animators and their controllers.

void ActorAnimControllers::AddController(RGUIActorAnimController* controller) {
    const RGUIAnimator* engine = controller ? controller->GetAnimator() : nullptr;
    const host::Animator* host = engine && engine->IsHostAnimator() ? engine->GetAnimator() : nullptr;
    // If the animator is already registered, the controller that came first stays.
    if (host) controllerDic.try_emplace(host, controller);
}

void ActorAnimControllers::RemoveController(RGUIActorAnimController* controller) {
    const RGUIAnimator* engine = controller ? controller->GetAnimator() : nullptr;
    // Finds the entry through the controller's animator, so it has to run before Release clears
    // that link.
    if (const host::Animator* host = engine ? engine->GetAnimator() : nullptr) controllerDic.erase(host);
}

void ActorAnimControllers::OnStateEnter(host::Animator& animator, int layerIndex) {
    const auto found = controllerDic.find(&animator);
    if (found == controllerDic.end()) return;
    // An entry whose controller has gone gives null, and the event is ignored.
    if (RGUIActorAnimController* controller = found->second.Get()) controller->OnStateChange(layerIndex);
}

void ActorAnimControllers::OnStateExit(host::Animator& animator, int layerIndex) {
    // Leaving a state is handled like entering one, because both look at the clips current and
    // next on that layer.
    OnStateEnter(animator, layerIndex);
}

}  // namespace skiff
