#pragma once

#include "host/gfx/property_id.h"
#include "render/batch/batch_types.h"

namespace skiff {

/// The sizes, property ids and switches that all of the batch renderer reads. A stop leaves them as they are.
class RBatchCore {
public:
    using BatchBufferType = skiff::BatchBufferType;

    /// The rows of one renderer's record. A row is four floats.
    static constexpr int strideFloat4Count = 13;
    /// The rows of every buffer.
    static constexpr int bufferFloat4Count = 1024;
    static constexpr int maxTexture2DArraySliceCount = 64;

    static void Initialize(BatchBufferType bufferType);
    /// The form of a buffer that is bound under this property.
    static BatchBufferType GetBufferType(int propertyId);
    /// Rounds a number of rows up, so that the next range can be bound where it ends.
    static int CaclcCBufferAlignment(int float4Count);
    /// Whether dynamic values are set one by one for each draw, which then has the same ones for all its renderers.
    static bool HasDynamicUniforms() {
        return batchBufferType == BatchBufferType::RangeCBuffer || batchBufferType == BatchBufferType::NoneBuffer;
    }

    static inline BatchBufferType batchBufferType = BatchBufferType::CBuffer;
    /// In rows.
    static inline int constBufferFloat4OffsetAlignment = 16;

    static inline bool isGraphicCopyInGPU = true;
    static inline bool isUseGpuInstance = true;
    static inline bool isUseDynamicBatch = true;
    static inline bool isUseKeywordBatch = false;
    static inline bool isForceOffTextureLod = false;
    static inline bool isForceOffMeshLod = false;
    /// The scene keeps host objects for its renderer nodes.
    static inline bool isReserveHostObject = false;
    /// Commands act at once instead of being recorded.
    static inline bool isUseDirectDraw = false;
    /// Nodes have no host renderers: their state lies in the batch data alone.
    static inline bool isStripRenderer = false;
    static inline bool isSupportToonEdge = false;

    // What the five families of buffers are bound under in this run's form.
    static inline int globalBufferID = host::PropertyToId("GlobalBuffer");
    static inline int batchBufferID = host::PropertyToId("BatchBuffer");
    static inline int materialBufferID = host::PropertyToId("MaterialBuffer");
    static inline int materialDynamicBufferID = host::PropertyToId("MaterialDynamicBuffer");
    static inline int textureIndexBufferID = host::PropertyToId("TextureIndexBuffer");

    // The names of the five in the texture form.
    static inline const int globalBufferTexID = host::PropertyToId("_GlobalBufferTex");
    static inline const int batchBufferTexID = host::PropertyToId("_BatchBufferTex");
    static inline const int materialBufferTexID = host::PropertyToId("_MaterialBufferTex");
    static inline const int materialDynamicBufferTexID = host::PropertyToId("_MaterialDynamicBufferTex");
    static inline const int textureIndexBufferTexID = host::PropertyToId("_TextureIndexBufferTex");

    static inline const int batchBufferTexIndexID = host::PropertyToId("_BatchBufferTexIndex");
    static inline const int materialBufferTexIndexID = host::PropertyToId("_MaterialBufferTexIndex");
    static inline const int bufferOffsetID = host::PropertyToId("BufferOffset");
    static inline const int isUseMaterialDynamicBufferID = host::PropertyToId("_IsUseMaterialDynamicBuffer");
    static inline const int lightmapID = host::PropertyToId("custom_Lightmap");
    static inline const int shadowMaskID = host::PropertyToId("custom_ShadowMask");
    static inline const int specCube0ID = host::PropertyToId("custom_SpecCube0");
    static inline const int bontTexID = host::PropertyToId("_RBatchBoneTex");
    static inline const int tex2DArray_LightmapNameID = host::PropertyToId("tex2DArray_Lightmap");
    static inline const int cameraDepthTexID = host::PropertyToId("_CameraDepthTexture");
    static inline const int mainTexID = host::PropertyToId("_MainTex");
    static inline const int srcBlendID = host::PropertyToId("_SrcBlend");
    static inline const int dstBlendID = host::PropertyToId("_DstBlend");
    static inline const int zwriteID = host::PropertyToId("_ZWrite");
    static inline const int zTestID = host::PropertyToId("_ZTest");
    static inline const int cullModeID = host::PropertyToId("_CullMode");
    static inline const int stencilCompID = host::PropertyToId("_StencilComp");
    static inline const int stencilD = host::PropertyToId("_Stencil");
    static inline const int stencilOpID = host::PropertyToId("_StencilOp");
    static inline const int stencilWriteMaskID = host::PropertyToId("_StencilWriteMask");
    static inline const int stencilReadMaskID = host::PropertyToId("_StencilReadMask");
    static inline const int colorMaskdMaskID = host::PropertyToId("_ColorMask");
    static inline const int useUIAlphaClipID = host::PropertyToId("_UseUIAlphaClip");
    // The host's own view and view-projection matrices, which direct drawing sets.
    static inline const int matrixVID = host::BuiltinIds::Get().matrixV;
    static inline const int matrixVPID = host::BuiltinIds::Get().matrixVP;

private:
    static void TryConvertToTextureBufferId();
};

/// For an editor's scene view.
struct RBatchDebug {
    static inline bool isUseMainCameraCullInSceneView = true;
    static inline bool isUseSkyboxInSceneView = true;
};

}  // namespace skiff
