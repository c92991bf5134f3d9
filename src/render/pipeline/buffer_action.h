#pragma once

#include <string_view>

#include "host/gfx/render_texture.h"
#include "render/pipeline/types.h"

namespace skiff {

class BasePipelineContext;

SKIFF_ENUM(RenderBufferType, int, Color, Depth);
SKIFF_ENUM(RenderBufferActionType, int, Load_Store, Load_NoStore, NoLoad_Store, NoLoad_NoStore);
SKIFF_FLAGS(ClearFlag, int, None = 0, Color = 1, Depth = 2, All = 3);

/// What becomes of a buffer's contents when it is bound and when it is done with. Tiled devices save the memory traffic
/// that it rules out; the others only clear.
struct RenderBufferAction {
    using enum RenderBufferActionType;

    static inline bool isEnableOptimize = true;

    /// A buffer that is cleared is not loaded, whatever `actionType` says.
    RenderBufferAction(RenderBufferType bufferType, RenderBufferActionType actionType,
                       ClearFlag clearFlag = ClearFlag::None, Color clearColor = Color::Black());

    static RenderBufferAction ColorLoadStore() { return {RenderBufferType::Color, Load_Store}; }
    static RenderBufferAction ColorResolve() { return ColorLoadStore(); }
    static RenderBufferAction ColorOnlyStore() { return {RenderBufferType::Color, NoLoad_Store}; }
    static RenderBufferAction ColorOnlyStoreClearColor() {
        return {RenderBufferType::Color, NoLoad_Store, ClearFlag::Color, Color::Clear()};
    }
    static RenderBufferAction ColorOnlyStoreClearAll() {
        return {RenderBufferType::Color, NoLoad_Store, ClearFlag::All, Color::Clear()};
    }
    static RenderBufferAction ColorLoadStoreClearAll() { return ColorOnlyStoreClearAll(); }
    static RenderBufferAction DepthLoadStore() { return {RenderBufferType::Depth, Load_Store}; }
    static RenderBufferAction DepthResolve() { return DepthLoadStore(); }
    static RenderBufferAction DepthOnlyLoad() { return {RenderBufferType::Depth, Load_NoStore}; }
    static RenderBufferAction DepthOnlyStore() { return {RenderBufferType::Depth, NoLoad_Store}; }
    static RenderBufferAction DepthNoLoadNoStore() { return {RenderBufferType::Depth, NoLoad_NoStore}; }
    static RenderBufferAction DepthMemoryless() { return DepthNoLoadNoStore(); }

    /// What the context's camera clears as it begins.
    static ClearFlag GetCameraClearFlag(const BasePipelineContext& context);

    void AutoOptimizeAction();
    /// Also drops the store of a depth buffer that no camera from here on wants a depth map of.
    void OptimizeAction(const BasePipelineContext& context);
    host::LoadAction GetLoadAction() const;
    host::StoreAction GetStoreAction() const;

    // Labels for command buffers.
    static std::string_view GetCmdName(const RenderBufferAction& colorAction);
    static std::string_view GetCmdName(const RenderBufferAction& colorAction, const RenderBufferAction& depthAction);
    static std::string_view GetActionName(RenderBufferActionType actionType);

    ClearFlag GetClearFlag() const { return clearFlag; }
    Color GetClearColor() const { return clearColor; }

    RenderBufferType bufferType;
    RenderBufferActionType actionType;
    ClearFlag clearFlag;
    Color clearColor;
};

/// Names a temporary target by its shader property.
struct RenderTargetHandle {
    static constexpr host::PropertyId kCameraTargetId = -1;

    RenderTargetHandle() = default;
    explicit RenderTargetHandle(std::string_view name) : id(host::PropertyToId(name)) {}

    host::RenderTargetId Identifier() const {
        return id == kCameraTargetId ? host::RenderTargetId::CameraTarget() : host::RenderTargetId::Temporary(id);
    }

    host::PropertyId id = kCameraTargetId;
};

}  // namespace skiff
