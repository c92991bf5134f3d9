/*
 * Keeps figures for the scene being visited and folds them into one row per scene name when the
 * next load begins. A load's begin closes the previous visit, its end starts the clock, and from
 * then on frame times and GL statistics are gathered for the visit. The reports read the finished
 * rows only, so the visit in progress is not in them until another load begins.
 */
#include "devtools/profiling/recorders/scene_profile.h"

#include <algorithm>

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/fps_profile.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/format.h"

namespace skiff {
namespace {

/// The slowest hundredth of the frames.
constexpr float kLowFpsFraction = 0.01f;

/// Over the values of at least 1: zeros are frames that drew nothing of the group.
WebGLSceneProfile::Figure FigureOf(const std::vector<WebGLSceneProfile::GLRenderInfoItem>& items,
                                   int WebGLSceneProfile::GLRenderInfoItem::*field) {
    // The sum is 64-bit because triangle counts add up fast: 3,000 frames of a million triangles
    // already pass the range of an int.
    int64_t sum = 0;
    int count = 0;
    WebGLSceneProfile::Figure figure;
    for (const auto& item : items) {
        const int value = item.*field;
        if (value < 1) continue;
        sum += value;
        ++count;
        figure.peak = std::max(figure.peak, value);
    }
    // Integer division drops the fraction: values 0, 100 and 201 give 301 / 2 = 150 with a peak of
    // 201. With no value counted, both figures stay 0.
    if (count > 0) figure.average = static_cast<int>(sum / count);
    return figure;
}

}  // namespace

void WebGLSceneProfile::OnLoadSceneBegin(std::string_view sceneName) {
    if (!isOpen) return;
    // Must run before the next line, which overwrites the item that holds the finished visit's
    // name and enter time.
    TryRecordScene();
    sceneItem = SceneItem{true, std::string(sceneName), 0};
}

void WebGLSceneProfile::OnLoadSceneEnd(std::string_view /*sceneName*/) {
    // The name is ignored: the end belongs to whichever scene began last, and an end without a
    // begin does nothing.
    if (!isOpen || !sceneItem) return;
    sceneItem->isLoading = false;
    sceneItem->enterTime = SRPTime::GetFrameTime();
}

void WebGLSceneProfile::RecordGLRenderInfo(int dc, int triangle) {
    if (!isOpen || !sceneItem || sceneItem->isLoading) return;
    glRenderInfoList.push_back({dc, triangle});
}

void WebGLSceneProfile::Update() {
    if (!isOpen || !sceneItem || sceneItem->isLoading) return;
    RecordFrame(SRPTime::GetDeltaTime());
}

void WebGLSceneProfile::RecordFrame(float dt) {
    // The position goes back only once past the count, so the ring holds one frame more than the count.
    if (curFramePointer > kMaxFrameSaveCount) curFramePointer = 0;
    if (curFramePointer < static_cast<int>(frameList.size())) {
        // Taking out the overwritten frame before adding the new one keeps the total equal to the
        // sum of the list without walking it.
        totalFrameCost -= frameList[curFramePointer];
        frameList[curFramePointer] = dt;
    } else {
        frameList.push_back(dt);
    }
    totalFrameCost += dt;
    ++curFramePointer;
}

void WebGLSceneProfile::TryRecordScene() {
    if (!sceneItem) return;
    auto [entry, isNew] = recordDic.try_emplace(sceneItem->name);
    RecordItem& record = entry->second;
    if (isNew) record.sceneName = sceneItem->name;
    ++record.enterCount;
    // A visit that ends while its scene still loads was never entered, so it adds no time.
    if (!sceneItem->isLoading) record.playTotalTime += SRPTime::GetFrameTime() - sceneItem->enterTime;
    // Each figure keeps the best visit, not a mean over visits: averages of 40 and then 55 leave
    // 55. The -1 of a visit with too few frames can't replace the initial 0.
    record.avgFps = std::max(record.avgFps, GetAverageFps());
    record.lowFps = std::max(record.lowFps, GetLowFps(kLowFpsFraction));
    // The frame rates have to be read before this, since they come from the data cleared here.
    ClearFpsData();
    const Figure dc = GetSceneDC();
    const Figure triangle = GetSceneTriangle();
    record.avgDC = std::max(record.avgDC, dc.average);
    record.maxDC = std::max(record.maxDC, dc.peak);
    record.avgTriangle = std::max(record.avgTriangle, triangle.average);
    record.maxTriangle = std::max(record.maxTriangle, triangle.peak);
    ClearGLRenderData();
    sceneItem.reset();
}

float WebGLSceneProfile::GetAverageFps() const {
    return AverageFpsOf(totalFrameCost, frameList.size());
}

float WebGLSceneProfile::GetLowFps(float fraction) const {
    return LowFpsOf(frameList, fraction);
}

WebGLSceneProfile::Figure WebGLSceneProfile::GetSceneDC() const {
    return FigureOf(glRenderInfoList, &GLRenderInfoItem::dc);
}

WebGLSceneProfile::Figure WebGLSceneProfile::GetSceneTriangle() const {
    return FigureOf(glRenderInfoList, &GLRenderInfoItem::triangle);
}

void WebGLSceneProfile::ClearFpsData() {
    frameList.clear();
    curFramePointer = 0;
    totalFrameCost = 0;
}

void WebGLSceneProfile::ClearGLRenderData() {
    glRenderInfoList.clear();
}

std::string WebGLSceneProfile::BuildReport() const {
    std::string text = "name, enterCount, totalTime(s), fps, 1%low, avgDC, maxDC, avgTriangle(k), maxTriangle(k)\n";
    for (const auto& [name, record] : recordDic) {
        // Seconds and thousands of triangles are cut, not rounded: 59.9 s prints 59 and 1,999
        // triangles print 1.
        text += Format("{0},{1},{2},{3:.1f},{4:.1f},{5},{6},{7},{8}\n", record.sceneName, record.enterCount,
                       static_cast<int>(record.playTotalTime), record.avgFps, record.lowFps, record.avgDC, record.maxDC,
                       record.avgTriangle / 1000, record.maxTriangle / 1000);
    }
    return text;
}

void WebGLSceneProfile::Stop(ReportCallback callback) {
    // Closes recording but leaves the rows, so a later start adds to them.
    isOpen = false;
    UploadCsvReport(*this, "_scene.csv", BuildReport(), nullptr, "", std::move(callback));
}

void WebGLSceneProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    UploadCsvReport(*this, "_scene.csv", BuildReport(), &builder, "【Scene】", std::move(callback));
}

}  // namespace skiff
