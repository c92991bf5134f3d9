/*
 * Turns button clicks into engine switches and battery records, with a per-frame update for
 * whatever runs over time. The first `Start` copies the buttons; a switch then flips a flag or
 * steps a scale and rewrites its label. `Update` tops up the downloads, shows progress and ends a
 * test that has run its time. A test is the record at the back of `recordList`: a click opens it,
 * and `StopAndRepot` closes it after an asynchronous battery query and uploads the whole list.
 * `testingState` decides what a click on the test button means and keeps a second report from
 * starting during an upload.
 */
#include "devtools/profiling/panels/power_profile.h"

#include <algorithm>
#include <utility>

#include "core/scheduling/frame_time.h"
#include "devtools/profiling/generate_reports.h"
#include "devtools/profiling/profiles.h"
#include "host/base/format.h"
#include "loading/download/download_queue.h"
#include "loading/manifest.h"
#include "object/view_contracts.h"
#include "render/batch/batch_engine.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/util.h"

namespace skiff {
namespace {

constexpr float kPixelRatioStep = 0.1f;
constexpr float kCameraScaleStep = 0.05f;
/// A double, as the widened scale is held against it: a scale of exactly 0.1f lies above it and steps on once more.
constexpr double kLeastScale = 0.1;
constexpr int kStealCacheTime = 1;
// Divides the byte total in whole numbers, so the console drops the fraction: 3,000,000 bytes show
// as 2.
constexpr int64_t kBytesPerMiB = 1024 * 1024;
/// What a test starts with until the battery answers.
constexpr int64_t kUnknownPower = 100;

/// Takes a reference on a misc material and keeps its id in `heldId`, to give it back with `GiveBackMaterial`.
host::Material* TakeMiscMaterial(std::string_view name, int& heldId) {
    RMaterial* material = MaterialDatas::GetMiscSharedMaterial(name);
    // Overwrites `heldId`, so an id still in it must have been given back first or its reference
    // would be lost. A missing material leaves 0, for which `GiveBackMaterial` does nothing.
    heldId = material ? material->materialId : 0;
    return material ? material->GetHostMaterial() : nullptr;
}

void GiveBackMaterial(int& heldId) {
    // The id is 0 before the release runs, so giving back twice releases once.
    if (heldId > 0) MaterialDatas::ReleaseSharedMaterial(std::exchange(heldId, 0));
}

}  // namespace

void StepPowerScale(float& scale, int& direction, float step, bool isLowerTestedFirst) {
    scale += static_cast<float>(direction) * step;
    const auto testLower = [&] {
        if (direction == -1 && static_cast<double>(scale) <= kLeastScale) direction = 1;
    };
    if (isLowerTestedFirst) testLower();
    if (direction == 1 && scale >= 1) direction = -1;
    if (!isLowerTestedFirst) testLower();
}

// Only stores the pointers; `CreateView` reads them at the first `Start`, so this has to run
// before it.
void WebGLPowerProfile::SetView(host::GameObject* buttonTemplate, IText* console, IButton* parentButton) {
    btnPrefab = buttonTemplate;
    consoleText = console;
    parentBtn = parentButton;
}

// The buttons are made once for each recorder. Opening again only shows them, with the labels and
// switch states they had.
void WebGLPowerProfile::Start() {
    isOpen = true;
    if (view.IsCreated()) return view.SetActive(true);
    CreateView();
}

// Answers success at once, as closing uploads nothing. A running test stays in `Testing`, but its
// time-out is not checked while `Update` returns early; if its time has passed by then, it reports
// on the first update after reopening.
void WebGLPowerProfile::Stop(ReportCallback callback) {
    isOpen = false;
    view.SetActive(false);
    if (callback) callback(true, "");
}

void WebGLPowerProfile::FreeResources() {
    view.Forget();
    // Nobody could turn the switches off any more, and nothing would hold the materials that the pipeline draws with.
    if (isUseOverrideMaterial) UseOverrideMaterials(isUseOverrideMaterial = false);
    if (isUseOverdrawMaterial) UseOverdrawMaterial(isUseOverdrawMaterial = false);
}

void WebGLPowerProfile::CreateView() {
    view.Begin(btnPrefab, parentBtn);
    // Binds a member function as a click handler. `Guarded` wraps it because the button belongs to
    // the window and can still be there when the recorder is gone.
    const auto add = [this](std::string_view label, void (WebGLPowerProfile::*onClick)()) {
        return view.Add(label, Guarded([this, onClick] { (this->*onClick)(); }));
    };
    // The label of an on/off switch names what the next click does, not the present state: "hide
    // scene" stands there while the scene is drawn.
    sceneVisibiltiyBtn = add("隐藏场景", &WebGLPowerProfile::OnClickSceneVisibilityBtn);
    effectVisibiltiyBtn = add("隐藏特效", &WebGLPowerProfile::OnClickEffectVisibilityBtn);
    roleVisibiltiyBtn = add("隐藏角色", &WebGLPowerProfile::OnClickRoleVisibilityBtn);
    uiVisibiltiyBtn = add("隐藏UI", &WebGLPowerProfile::OnClickUIVisibilityBtn);
    // Read before a click on this panel can change it, because every later step is a fraction of
    // this value.
    defaultPixelRatio = WebGLProfiles::GetPixelRatio();
    pixelRatioBtn = add(Format("PixelRatio({0:.1f})", defaultPixelRatio), &WebGLPowerProfile::OnClickPixelRationBtn);
    // Unlike the pixel ratio, this is the camera's own scale and is stepped directly, with no
    // default to multiply by.
    cameraScale = Cameras::GetMainCameraScale();
    cameraScaleBtn = add(Format("CameraScale({0:.2f})", cameraScale), &WebGLPowerProfile::OnClickCameraScaleBtn);
    overrideMaterialBtn = add("替换Material", &WebGLPowerProfile::OnClickOverrideMaterialBtn);
    overdrawMaterialBtn = add("开启Overdraw", &WebGLPowerProfile::OnClickOverdrawMaterialBtn);
    luaGCBtn = add("暂停LuaGC", &WebGLPowerProfile::OnClickLuaGCBtn);
    startDownloadBtn = add("开始下载", &WebGLPowerProfile::OnClickDownloadBtn);
    startLoadBtn = add("开始加载", &WebGLPowerProfile::OnClickLoadBtn);
    testingBtn = add("开始Testing", &WebGLPowerProfile::OnClickTestingBtn);
    view.End();
    testingState = TestingState::None;
}

void WebGLPowerProfile::OnClickSceneVisibilityBtn() {
    sceneVisible = !sceneVisible;
    RBatchEngine::SetSceneForceRenderingOff(!sceneVisible);
    SetLabel(sceneVisibiltiyBtn, sceneVisible ? "隐藏场景" : "显示场景");
}

void WebGLPowerProfile::OnClickEffectVisibilityBtn() {
    effectVisible = !effectVisible;
    SetLabel(effectVisibiltiyBtn, effectVisible ? "隐藏特效" : "显示特效");
}

void WebGLPowerProfile::OnClickRoleVisibilityBtn() {
    roleVisible = !roleVisible;
    SetLabel(roleVisibiltiyBtn, roleVisible ? "隐藏角色" : "显示角色");
}

void WebGLPowerProfile::OnClickUIVisibilityBtn() {
    uiVisible = !uiVisible;
    SetLabel(uiVisibiltiyBtn, uiVisible ? "隐藏UI" : "显示UI");
}

void WebGLPowerProfile::OnClickPixelRationBtn() {
    StepPowerScale(pixelRatioScale, pixelRatioScaleDir, kPixelRatioStep, false);
    // The steps are relative to the device's ratio: with a default of 2, the first click takes the
    // scale from 1 to 0.9 and sets a ratio of 1.8.
    const float pixelRatio = pixelRatioScale * defaultPixelRatio;
    WebGLProfiles::SetPixelRatio(pixelRatio);
    SetLabel(pixelRatioBtn, Format("PixelRatio {0:.1f}", pixelRatio));
}

void WebGLPowerProfile::OnClickCameraScaleBtn() {
    StepPowerScale(cameraScale, cameraScaleDir, kCameraScaleStep, true);
    Cameras::SetMainCameraScale(cameraScale);
    SetLabel(cameraScaleBtn, Format("CameraScale {0:.2f}", cameraScale));
}

void WebGLPowerProfile::OnClickOverrideMaterialBtn() {
    // The assignment flips the flag and passes on the new value. The flag stays on even if the
    // materials were not found; the next click then turns off a switch that holds nothing.
    UseOverrideMaterials(isUseOverrideMaterial = !isUseOverrideMaterial);
    SetLabel(overrideMaterialBtn, isUseOverrideMaterial ? "恢复Material" : "替换Material");
}

void WebGLPowerProfile::UseOverrideMaterials(bool isOn) {
    host::Material* opaque = nullptr;
    host::Material* transparent = nullptr;
    if (isOn) {
        opaque = TakeMiscMaterial("unlitopaquemat.mat", overrideMaterialIds[0]);
        transparent = TakeMiscMaterial("unlittransparentmat.mat", overrideMaterialIds[1]);
    }
    // Both or none: a half-replaced scene would measure neither case.
    if (!opaque || !transparent) opaque = transparent = nullptr;
    // The pipeline lets go of the materials before their references are given back; the other way
    // round it could still draw with a released one. If only the opaque one is found, both
    // pointers are null here, its id is released below and the other id, 0, is skipped.
    RenderPipelineUtil::SetOverrideMaterial(opaque, transparent);
    // References are kept only for materials that the pipeline draws with.
    if (!opaque) std::ranges::for_each(overrideMaterialIds, GiveBackMaterial);
}

void WebGLPowerProfile::OnClickOverdrawMaterialBtn() {
    UseOverdrawMaterial(isUseOverdrawMaterial = !isUseOverdrawMaterial);
    SetLabel(overdrawMaterialBtn, isUseOverdrawMaterial ? "结束Overdraw" : "开启Overdraw");
}

void WebGLPowerProfile::UseOverdrawMaterial(bool isOn) {
    host::Material* overdraw = isOn ? TakeMiscMaterial("overdrawtmat.mat", overdrawMaterialId) : nullptr;
    // Same order as for the override pair: the pipeline is cleared first, then the reference goes
    // back. A material that was not found also ends up here as null.
    RenderPipelineUtil::SetOverdrawMaterial(overdraw);
    if (!overdraw) GiveBackMaterial(overdrawMaterialId);
}

void WebGLPowerProfile::OnClickLuaGCBtn() {
    isLuaGC = !isLuaGC;
    WebGLProfiles::SetLuaGCState(isLuaGC);
    SetLabel(luaGCBtn, isLuaGC ? "暂停LuaGC" : "恢复LuaGC");
}

void WebGLPowerProfile::OnClickDownloadBtn() {
    isDownloading = !isDownloading;
    // Turning off only stops the top-up: downloads already under way still finish and are added to
    // the totals.
    if (isDownloading) {
        downloadIndex = downloadingCount = totalDownloadCount = 0;
        totalDownloadSize = 0;
        const std::vector<std::string_view> names = WebGLAssetBundleManifest::GetABNameList();
        // Copies the names into strings of its own, so the list does not lean on the storage
        // behind the views while downloads run over many frames.
        downloadABNameList.assign(names.begin(), names.end());
    }
    SetLabel(startDownloadBtn, isDownloading ? "停止下载" : "开始下载");
}

void WebGLPowerProfile::OnClickLoadBtn() {
    isLoading = !isLoading;
    SetLabel(startLoadBtn, isLoading ? "停止加载" : "开始加载");
}

void WebGLPowerProfile::InternalDownloadAb() {
    // Bundles fetched before complete at once, so the top-up starts at most a full set a frame, or it would never end.
    for (int started = 0;
         started < kMaxDownloadingCount && downloadingCount < kMaxDownloadingCount && !downloadABNameList.empty();
         ++started) {
        // Steps before it reads, so a table of three names is fetched in the order 1, 2, 0, 1. The
        // loop condition has already ruled out an empty list, which would make this a division by
        // zero.
        downloadIndex = (downloadIndex + 1) % static_cast<int>(downloadABNameList.size());
        // Counted before the call, because the answer can arrive inside it and lower the count
        // again.
        ++downloadingCount;
        WebGLLoadUtility::StealDownload(downloadABNameList[downloadIndex],
                                        Guarded([this](const std::string& bundleName, bool) {
                                            // The success flag is ignored, so failed downloads
                                            // count as well, and the size added is the manifest's
                                            // figure rather than bytes received.
                                            ++totalDownloadCount;
                                            totalDownloadSize += WebGLAssetBundleManifest::TryGetABSize(bundleName);
                                            --downloadingCount;
                                        }),
                                        kStealCacheTime);
    }
}

void WebGLPowerProfile::OnClickTestingBtn() {
    // During `Uploading` a click falls through to `default` and does nothing, so neither a new
    // test nor a second report can start.
    switch (testingState) {
        case TestingState::None: {
            SetLabel(testingBtn, "停止并上报");
            testingState = TestingState::Testing;
            // Records stay in the list after an upload, so each report also carries the earlier
            // tests of this recorder.
            RecordItem& record = recordList.emplace_back();
            record.startTime = SRPTime::GetFrameTime();
            record.startTimeStr = GetLocalLongTimeString();
            record.startPower = kUnknownPower;
            // The battery answer finds its record by index: a later `emplace_back` may move the
            // vector's elements, and a captured reference would dangle.
            const size_t index = recordList.size() - 1;
            WebGLProfiles::GetSystemBatteryAsync(Guarded([this, index](int level) {
                if (index < recordList.size()) recordList[index].startPower = level;
            }));
            return;
        }
        case TestingState::Testing:
        // After a failed upload the click sends again. It goes through the whole closing step, so
        // the end time and battery level are taken anew.
        case TestingState::UploadFail: return StopAndRepot({});
        default: return;
    }
}

void WebGLPowerProfile::StopAndRepot(ReportCallback callback) {
    // With nothing to report, a waiting caller still gets its answer, as a success.
    if (testingState == TestingState::None || recordList.empty()) {
        if (callback) callback(true, "");
        return;
    }
    // Uploading from the click on: a click or the time-out while the battery answers would start a second report.
    testingState = TestingState::Uploading;
    // `mutable` lets the inner lambda take the callback over by move; in a const closure
    // `std::move` would only copy it.
    WebGLProfiles::GetSystemBatteryAsync(Guarded([this, callback = std::move(callback)](int level) mutable {
        // Still the test that was stopped: a record is added only in state `None`, and the state
        // is `Uploading` until the report answers.
        RecordItem& record = recordList.back();
        record.endTime = SRPTime::GetFrameTime();
        record.endTimeStr = GetLocalLongTimeString();
        record.endPower = level;
        // Assigned, not appended, so a second attempt does not double the notes. They describe the
        // switches as they stand at the end of the test, and the semicolons keep them within one
        // CSV column.
        record.desc = Format("PixelRatio:{0}; ", WebGLProfiles::GetPixelRatio());
        if (!sceneVisible) record.desc += "隐藏场景; ";
        if (!roleVisible) record.desc += "隐藏角色; ";
        if (!effectVisible) record.desc += "隐藏特效; ";
        if (!uiVisible) record.desc += "隐藏UI; ";
        SetLabel(testingBtn, "上报中");
        SetConsole("正在上传，请稍候...");
        Report(Guarded([this, callback = std::move(callback)](bool isSucc, std::string_view reason) {
            SetConsole(isSucc ? "上传成功" : "上传失败");
            SetLabel(testingBtn, isSucc ? "开始Testing" : "继续上报");
            // Success frees the button for a new test; failure keeps the records and makes the
            // next click another attempt.
            testingState = isSucc ? TestingState::None : TestingState::UploadFail;
            if (callback) callback(isSucc, reason);
        }));
    }));
}

std::string WebGLPowerProfile::FormatReport(const std::vector<RecordItem>& records) {
    std::string text = "开始时间, 结束时间, 开始电量, 结束电量, 耗时(min), 耗电, 平均值, 描述,\n";
    for (const RecordItem& record : records) {
        // Frame times are in seconds. From 80 to 77 percent in 90 seconds gives 1.5 minutes, a
        // drain of -3 and an average of -2 per minute; the duration column shows 1, as the cast
        // drops the fraction. A falling battery therefore gives negative figures.
        const float minutes = (record.endTime - record.startTime) / 60;
        const int64_t drain = record.endPower - record.startPower;
        text += Format("{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}\n", record.startTimeStr, record.endTimeStr,
                       record.startPower, record.endPower, static_cast<int>(minutes), drain,
                       static_cast<float>(drain) / minutes, record.desc);
    }
    return text;
}

void WebGLPowerProfile::Report(ReportCallback callback) {
    UploadProfileFile(ProfileFileName("_power.csv"), FormatReport(recordList), "application/csv", std::move(callback));
}

void WebGLPowerProfile::SetConsole(std::string_view text) const {
    if (consoleText) consoleText->SetText(text);
}

void WebGLPowerProfile::Update() {
    // While the panel is closed no downloads are started and the console is left alone; answers to
    // requests already sent still arrive through their callbacks.
    if (!isOpen) return;
    consoleSb.clear();
    if (isDownloading) {
        InternalDownloadAb();
        consoleSb += Format("下载总个数：{0}个, 大小：{1}M", totalDownloadCount, totalDownloadSize / kBytesPerMiB);
    }
    if (testingState == TestingState::Testing && !recordList.empty()) {
        const int seconds = static_cast<int>(SRPTime::GetFrameTime() - recordList.back().startTime);
        consoleSb += Format("当前收集时间:{0}s", seconds);
        // `StopAndRepot` leaves `Testing` at once, so the next frame does not report again. The
        // seconds are cut to whole ones: 3599.9 does not stop the test yet.
        if (seconds >= kTestingReportTime) StopAndRepot({});
    }
    // An empty text leaves the console as it is, so the upload result stays readable until a
    // download or a test writes over it.
    if (!consoleSb.empty()) SetConsole(consoleSb);
}

}  // namespace skiff
