#pragma once

namespace skiff {

/// What the runtime knows of its host and its own mode. The root object and the platform layer write the flags at
/// start-up; a restart does not reset them. Main thread only.
class SystemInfos {
public:
    struct ComputeGroupLimits {
        int x = 0;
        int y = 0;
        int z = 0;
        /// Invocations in one group.
        int total = 0;
    };
    /// A device answer that is worked out once.
    struct CachedFlag {
        bool isCalculated = false;
        bool value = false;
    };

    /// Assets come from downloaded bundles.
    static inline bool s_isAssetBundle = false;
    static inline bool s_DebugMode = false;
    static inline bool s_isGamePlaying = false;
    static inline bool s_IsInBackGround = false;
    static inline bool s_IsMobileDevice = false;
    /// A web page in a mobile browser.
    static inline bool s_IsMobileWeb = false;
    static inline float s_devicePixelRatio = 1.0f;
    static inline int s_batteryLevel = 0;
    /// The query URL is on the internal network, which switches developer aids on.
    static inline bool s_isInsideNetWork = false;
    static inline bool s_Web = false;
    static inline bool s_isIosWeb = false;
    static inline bool s_isUseDxt = false;
    static inline bool s_isSimulator = false;
    static inline CachedFlag s_IsSupportComputeShader{false, false};
    /// A total of -1 means the device has not been asked yet.
    static inline ComputeGroupLimits s_maxComputeGroupSize{-1, -1, -1, -1};
    static inline CachedFlag s_useLoadStoreActions{false, false};
    /// 0 until the device has been asked.
    static inline int s_constantBufferOffsetAlignment = 0;
    static inline bool s_isOpenProfile = false;

    static void SetIsAssetBundle(bool isAssetBundle) { s_isAssetBundle = isAssetBundle; }
    static bool GetIsAssetBundle() { return s_isAssetBundle; }
    static void SetIsDebugMode(bool isDebugMode) { s_DebugMode = isDebugMode; }
    /// Profiling implies debug mode.
    static bool GetIsDebugMode() { return s_isOpenProfile || s_DebugMode; }
    static void SetIsGamePlaying(bool isGamePlaying) { s_isGamePlaying = isGamePlaying; }
    static void SetIsInBackground(bool isBackGround) { s_IsInBackGround = isBackGround; }
    static void SetIsMobileDevice(bool isMobileDevice) { s_IsMobileDevice = isMobileDevice; }
    static bool GetIsMobileDevice() { return s_IsMobileDevice; }
    static void SetIsMobileWeb(bool isMobileWeb) { s_IsMobileWeb = isMobileWeb; }
    static bool GetIsMobileWeb() { return s_IsMobileWeb; }
    static void SetDevicePixelRatio(float pixelRatio) { s_devicePixelRatio = pixelRatio; }
    static float GetDevicePixelRatio() { return s_devicePixelRatio; }
    static void SetBatteryLevel(int batteryLevel) { s_batteryLevel = batteryLevel; }
    static int GetBatteryLevel() { return s_batteryLevel; }
    static void SetIsInsideNetWork(bool isInsideNetWork) { s_isInsideNetWork = isInsideNetWork; }
    static bool GetIsInsideNetWork() { return s_isInsideNetWork; }
    static void SetIsWeb(bool isWeb) { s_Web = isWeb; }
    static bool GetIsWeb() { return s_Web; }
    static void SetIsIosWeb(bool isIosWeb) { s_isIosWeb = isIosWeb; }
    static bool GetIsIosWeb() { return s_isIosWeb; }
    static void SetIsUseDxt(bool isUseDxt) { s_isUseDxt = isUseDxt; }
    static bool GetIsUseDxt() { return s_isUseDxt; }
    static void SetIsSimulator(bool isSimulator) { s_isSimulator = isSimulator; }
    static void SetIsOpenProfile(bool isOpen) { s_isOpenProfile = isOpen; }

    static bool GetIsEditor() { return false; }
    static bool IsSupportThread() { return true; }
    static bool IsSupportsDynamicScale() { return false; }

    /// The graphics device is asked once; an emulator counts as having neither of the first two.
    static bool IsSupportComputeShader();
    static bool IsUseLoadSoreActions();
    static ComputeGroupLimits GetMaxComputeGroup();
    static bool IsSupportComputeGroupSize(int groupX = 0, int groupY = 0, int groupZ = 0);
    static int GetConstantBufferOffsetAlignment();
};

}  // namespace skiff
