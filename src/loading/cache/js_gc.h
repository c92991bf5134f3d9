#pragma once

#include <functional>

namespace skiff {

/// Asks a script host to collect its garbage on devices with little memory, by bytes moved and by time.
class WebGLJSGC {
public:
    /// `triggerGCAction` is given the share of the threshold that was reached, in millionths.
    static void Initialize(std::function<void()> startAction, std::function<void(int)> triggerGCAction);
    static void Update();
    static void SetGcThreshold(int gcMemThreshold, int gcInterval);

    static void OnDownloadComplete(bool isSucc, int downloadSize);
    static void OnRecordGLBufferData(int glBufferDataSize);
    static void OnEnterGameScene();

    static int GetGcCount();
    /// Seconds between the last two collections.
    static float GetGcTime();
};

}  // namespace skiff
