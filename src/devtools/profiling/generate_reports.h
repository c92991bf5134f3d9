#pragma once

#include <string>
#include <vector>

#include "host/base/ref.h"

namespace skiff {
class IButton;
class IText;
class WebGLBaseProfile;

/// `WebGLGenerateReports`: the combined report. It opens with the play time, battery drain and role levels since the
/// game-scene entry, then asks every recorder in turn for its section, each step waiting for that recorder's upload,
/// and uploads the whole as "{title}_reports.txt". Runs start from the report button and, in an inside-network
/// bundle build, by themselves every 600 s after the game-scene entry, three times at most. Main thread only.
class WebGLGenerateReports {
public:
    static constexpr int kAutoGenerateTimeInterval = 600;
    static constexpr int kAutoGenerateMaxCount = 3;

    /// The figures of the measured play period.
    struct GenerateData {
        std::string startTimeStr;
        std::string endTimeStr;
        float startTime = 0;
        float endTime = 0;
        int startBattery = 0;
        int endBattery = 0;
        int startRoleLevel = 0;
        int endRoleLevel = 0;
    };

    /// Both belong to the profile window, which lives as long as the process.
    static void SetView(IButton* generateBtn, IText* text);
    static void OnEnterGameScene();
    static void Update();
    static void OnClickGenerateReporstBtn();
    static void OnGameStop();

    static bool IsGenerating();
    static const GenerateData& GetGenerateData();
    static int GetAutoGenerateCounts();
    /// The two opening lines of the report.
    static std::string FormatBaseInfo(const GenerateData& data);
};

/// "HH:mm:ss" of the local clock.
std::string GetLocalLongTimeString();

}  // namespace skiff
