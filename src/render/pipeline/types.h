#pragma once

#include "host/base/enum_names.h"

// The vocabulary of both render paths. The numbers are stored in content and cross to scripts.
namespace skiff {

/// The steps of a forward frame. The three in the middle come once for each camera.
SKIFF_ENUM(ProcessStep, int, MonitorRenderBegin, CameraRenderBegin, CamerRender, CamerRenderEnd, MonitorRenderEnd,
           PipelineDispose);

/// The points of a camera's drawing at which features run, in order.
SKIFF_ENUM(PassEvent, int, BeforeEarlyDrawPass, BeforeRenderingOpaques, AfterRenderingOpaques,
           BeforeRenderingTransparents, AfterRenderingTransparents, BeforeRenderingPostProcessing,
           AfterRenderingPostProcessing);

/// What a participant needs for a camera. `None` is a bit of its own; `AttributeFlag{}` asks nothing as well.
SKIFF_FLAGS(AttributeFlag, int, Intermediate = 1, DepthMap = 2, SingleInPassEvent = 4, IncludeTransparentDepthMap = 8,
            ExpensivePreDepthMap = 16, HDR = 32, OverrideIntermediate = 64, None = 128);

/// What has been worked out for the current camera already.
SKIFF_FLAGS(CameraCalcedFlag, int, None = 0, FrustumPlanes = 2, FrustumCorners = 4, FrustumBounds = 8, GPUVpMatrix = 16,
            CPUVpMatrix = 32);

/// A camera's role. Only an editor supplies scene and preview cameras.
SKIFF_ENUM(CameraTag, int, Untagged, SceneCamera, PreviewCamera, MainCamera, UICamera, UISceneCamera, Max);
SKIFF_FLAGS(CameraTagFlag, int, Untagged = 1, SceneCamera = 2, PreviewCamera = 4, MainCamera = 8, UICamera = 16,
            UISceneCamera = 32);

constexpr CameraTagFlag ToFlag(CameraTag tag) {
    return static_cast<CameraTagFlag>(1 << ToUnderlying(tag));
}

SKIFF_ENUM(SRPQualityLevel, int, Perfect, Good, Normal, Low);

/// A percentage of the camera's pixel size.
SKIFF_ENUM(RtDimensionSize, int, Percent10 = 10, Percent20 = 20, Percent30 = 30, Percent40 = 40, Percent50 = 50,
           Percent60 = 60, Percent70 = 70, Percent80 = 80, Percent90 = 90, Full = 100);

/// The numbers are those of host::RenderTextureFormat.
SKIFF_ENUM(ColorRtForamt, int, ARGBHalf = 2, RGB565 = 4, Default = 7, DefaultHDR = 9, RFloat = 14, RHalf = 15,
           RGB111110Float = 22);
SKIFF_ENUM(DepthBit, int, Depth16 = 16, DepthStencil24 = 24, DepthStencil32 = 32);

SKIFF_ENUM(DepthMapOption, int, Auto, PerDraw, DelayBlit);
SKIFF_FLAGS(GPUDrivenFlag, int, GenDepthMap = 1, Revrse = 2);

SKIFF_FLAGS(PostProcessingFlag, int, Bloom = 1, DepthOfField = 2, ColorLut = 4, Distortion = 8, AmbientOcclusion = 16,
            FXAA = 32);
SKIFF_ENUM(DistortionMode, int, Off, Wave);

/// The draws that a renderer takes part in. A `DefaultLimitIn…` bit stands in for `Default` at that quality or better.
SKIFF_FLAGS(RenderingLayerMask, int, Default = 1, Reflection = 2, ShadowCaster = 4, DefaultMidLod = 8, Distort = 16,
            DefaultLimitInPQ = 32, DefaultLimitInGQ = 64, DefaultLimitInNQ = 128, ShadowReceive = 256, ToonEdge = 512,
            BatchDraw = 1024, OcclusionXR = 2048, HighPriorityLoad = 32768, LowPriorityLoad = 65536);

/// The renderers of the ordinary scene draws.
inline constexpr RenderingLayerMask kSceneRenderingLayers =
    RenderingLayerMask::Default | RenderingLayerMask::DefaultMidLod;

}  // namespace skiff
