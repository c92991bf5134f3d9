#pragma once

#include <span>

#include "host/math/matrix.h"

namespace skiff {

class BasePipelineContext;
class RBatchCommandBuffer;

/// The values of the frame and the camera, which batch shaders read from one buffer and not from the host's uniforms.
/// A row keeps its value until it is set again, and reaches the shaders with the next camera.
class RBatchGlobalBuffers {
public:
    /// The rows, which builtin/shaders/include/batch_inputs.glsl knows by number. A matrix takes four.
    enum PropertyIndex {
        LightData,
        MainLightColor,
        MainLightDirection,
        FogParams,
        FogColor,
        LightmapHDR,
        FogHightColor,
        HightFogParam1,
        HightFogParam2,
        GlossyEnvironmentColor,
        SpecCube0HDR,
        CharAmibentColor,
        CharReflectColor,
        CharParams0,
        CanvasInvScale,
        MatrixVP,
        WorldSpaceCameraPos = MatrixVP + 4,
        Time,
        ProjectionParams,
        SceneCullingParam,
        ScreenParams,
        CameraRotation,
        Time2 = CameraRotation + 4,
        MatrixV,
        MatrixP = MatrixV + 4,
        ProjectorMatrixVP = MatrixP + 4,
        WeatherSkyMainTexST = ProjectorMatrixVP + 4,
        WeatherSkyTopColor,
        WeatherSkyMidColor,
        WeatherSkyBodColor,
        WeatherSkyTopParam,
        Max,
    };

    /// The uniform that stands for a row, or for four, when there are no buffers.
    struct Property {
        int id;
        bool isMatrix = false;
    };

    static void Initialize();
    /// Zeroes the rows.
    static void Release();
    static void OnMonitorRender();
    /// Works out the camera's rows, then uploads and binds the buffer.
    static void OnCameraRenderBegin(BasePipelineContext& context);
    static void UpdateBuffer(RBatchCommandBuffer& cmd);
    /// Call after changing the scene's fog.
    static void SetRenderSettingsDirty();

    /// In the order of the rows.
    static std::span<const Property> GetProperties();
    static Vector4 GetRow(int index);

    static void SetLightData(const Vector4& value) { Set(LightData, value); }
    static void SetMainLightColor(const Vector4& value) { Set(MainLightColor, value); }
    static void SetMainLightDirection(const Vector4& value) { Set(MainLightDirection, value); }
    static void SetFogHightColor(const Vector4& value) { Set(FogHightColor, value); }
    static void SetFogHightParam1(const Vector4& value) { Set(HightFogParam1, value); }
    static void SetFogHightParam2(const Vector4& value) { Set(HightFogParam2, value); }
    static void SetGlossyEnvironmentColor(const Vector4& value) { Set(GlossyEnvironmentColor, value); }
    /// The shown reflection cube's intensity, its decode factor; 1 while no cube is shown.
    static void SetSpecCube0Intensity(float value) { Set(SpecCube0HDR, Vector4(value, 1, 0, 0)); }
    static void SetCharAmibentColor(const Vector4& value) { Set(CharAmibentColor, value); }
    static void SetCharReflectColorColor(const Vector4& value) { Set(CharReflectColor, value); }
    static void SetCharParams0(const Vector4& value) { Set(CharParams0, value); }
    static void SetTime(const Vector4& value) { Set(Time, value); }
    static void SetTime2(const Vector4& value) { Set(Time2, value); }
    static void SetSceneCullingParma(const Vector4& value) { Set(SceneCullingParam, value); }
    static void SetScreenParams(const Vector4& value) { Set(ScreenParams, value); }
    static void SetWeatherSkyMainTexST(const Vector4& value) { Set(WeatherSkyMainTexST, value); }
    static void SetWeatherSkyTopColor(const Vector4& value) { Set(WeatherSkyTopColor, value); }
    static void SetWeatherSkyMidColor(const Vector4& value) { Set(WeatherSkyMidColor, value); }
    static void SetWeatherSkyBodColor(const Vector4& value) { Set(WeatherSkyBodColor, value); }
    static void SetWeatherSkyParam(const Vector4& value) { Set(WeatherSkyTopParam, value); }
    static void SetCanvasInScale(float value) { Set(CanvasInvScale, Vector4(value, 0, 0, 0)); }
    static void SetCameraRotations(const Matrix4x4& value) { Set(CameraRotation, value); }
    static void SeProjectorMatrixVPRow0(const Matrix4x4& value) { Set(ProjectorMatrixVP, value); }

private:
    static void Set(PropertyIndex index, const Vector4& value);
    static void Set(PropertyIndex index, const Matrix4x4& value);
};

/// Fills the global rows that follow from the time, the ambient light and the camera. Both render paths call it.
class RBatchShaderConstants {
public:
    /// The scene engine's culling centre and distance factor, as "_SceneCullingParam"; without a scene engine
    /// (0, 0, 0, 9999), which culls nothing.
    static inline Vector4 (*getSceneCullingParam)() = nullptr;
    static Vector4 GetSceneCullingParam() {
        return getSceneCullingParam ? getSceneCullingParam() : Vector4(0, 0, 0, 9999);
    }

    static void OnMonitorRender();
    static void OnCameraRenderBegin(const BasePipelineContext& context);
};

}  // namespace skiff
