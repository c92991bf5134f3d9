/*
 * Decides whether a buffer's old contents are loaded and its new ones stored, and names that
 * choice for command buffers. Clearing makes a load needless, and a depth buffer that no remaining
 * camera reads needs no store. Optimizing only ever adds "no" bits to the action type, so it can
 * be repeated without harm. The bits take effect in `GetLoadAction` and `GetStoreAction`, and only
 * while `AreActionsUsed` holds.
 */
#include "render/pipeline/buffer_action.h"

#include <map>

#include "core/system_infos.h"
#include "host/base/format.h"
#include "host/render/camera.h"
#include "render/batch/batch_engine.h"
#include "render/pipeline/base_context.h"

namespace skiff {
namespace {

// The action types are numbered by these two bits.
constexpr int kNoStoreBit = 1;
// Load_NoStore is 1, so adding this bit gives 3, NoLoad_NoStore.
constexpr int kNoLoadBit = 2;

constexpr std::string_view kPlainLabel = "SetRenderTarget";

bool AreActionsUsed() {
    return RenderBufferAction::isEnableOptimize && SystemInfos::IsUseLoadSoreActions();
}

RenderBufferActionType With(RenderBufferActionType type, int bit) {
    return static_cast<RenderBufferActionType>(ToUnderlying(type) | bit);
}

// Builds each label once. There is one map for each list of argument types and the pattern is not
// part of the key, so a given list must keep to one pattern. Map nodes do not move, so the
// returned view stays valid as labels are added.
template <class... Types>
std::string_view GetLabel(std::string_view pattern, Types... types) {
    if (!AreActionsUsed()) return kPlainLabel;
    static std::map<std::tuple<Types...>, std::string> labels;
    std::string& label = labels[{types...}];
    if (label.empty()) label = Format(pattern, RenderBufferAction::GetActionName(types)...);
    return label;
}

}  // namespace

RenderBufferAction::RenderBufferAction(RenderBufferType bufferType, RenderBufferActionType actionType,
                                       ClearFlag clearFlag, Color clearColor)
    : bufferType(bufferType), actionType(actionType), clearFlag(clearFlag), clearColor(clearColor) {
    AutoOptimizeAction();
}

ClearFlag RenderBufferAction::GetCameraClearFlag(const BasePipelineContext& context) {
    // The batch sky is already shown, so a clear by the main camera would wipe it.
    if (context.isMainCamera && RBatchEngine::IsUseRBatchSkybox() && RBatchEngine::shownBatchSky)
        return ClearFlag::None;
    switch (context.camera->GetClearFlags()) {
        case host::CameraClearFlags::Skybox:
        case host::CameraClearFlags::SolidColor: return ClearFlag::All;
        // The first camera has no picture to keep.
        case host::CameraClearFlags::Depth: return context.cameraRenderIndex <= 0 ? ClearFlag::All : ClearFlag::Depth;
        default: return ClearFlag::None;
    }
}

// Only the flag for the buffer's own kind counts: clearing depth alone leaves a color buffer
// loaded.
void RenderBufferAction::AutoOptimizeAction() {
    if (HasAny(clearFlag, bufferType == RenderBufferType::Color ? ClearFlag::Color : ClearFlag::Depth))
        actionType = With(actionType, kNoLoadBit);
}

// Uses the flags of this camera and the later ones, so `SetAttributeFlags` must have run for the
// current camera.
void RenderBufferAction::OptimizeAction(const BasePipelineContext& context) {
    constexpr AttributeFlag kReadsDepth =
        AttributeFlag::DepthMap | AttributeFlag::IncludeTransparentDepthMap | AttributeFlag::ExpensivePreDepthMap;
    AutoOptimizeAction();
    if (bufferType == RenderBufferType::Depth && !HasAny(context.camerasAttributeFlag, kReadsDepth))
        actionType = With(actionType, kNoStoreBit);
}

host::LoadAction RenderBufferAction::GetLoadAction() const {
    // The fields are public and `clearFlag` may have changed since construction, so the rule is
    // applied again, to a copy.
    RenderBufferAction optimized = *this;
    optimized.AutoOptimizeAction();
    const bool isSkipped = AreActionsUsed() && (ToUnderlying(optimized.actionType) & kNoLoadBit) != 0;
    return isSkipped ? host::LoadAction::DontCare : host::LoadAction::Load;
}

host::StoreAction RenderBufferAction::GetStoreAction() const {
    const bool isSkipped = AreActionsUsed() && (ToUnderlying(actionType) & kNoStoreBit) != 0;
    return isSkipped ? host::StoreAction::DontCare : host::StoreAction::Store;
}

std::string_view RenderBufferAction::GetCmdName(const RenderBufferAction& colorAction) {
    return GetLabel("SetRenderTarget({0})", colorAction.actionType);
}

std::string_view RenderBufferAction::GetCmdName(const RenderBufferAction& colorAction,
                                                const RenderBufferAction& depthAction) {
    return GetLabel("SetRenderTarget({0}, {1})", colorAction.actionType, depthAction.actionType);
}

std::string_view RenderBufferAction::GetActionName(RenderBufferActionType actionType) {
    const std::string_view name = GetEnumInfo<RenderBufferActionType>().FindName(ToUnderlying(actionType));
    return name.empty() ? "None" : name;
}

}  // namespace skiff
