// What the root does for the scripts, the loading layer and the profilers.

#include "app/game_root.h"

#include "app/loader_view.h"
#include "app/lua/bundle_loader.h"
#include "app/lua/game_script.h"
#include "core/util_app.h"
#include "devtools/profiling/window/host_fps_sampler.h"
#include "devtools/profiling/window/wasm_split_window.h"
#include "host/base/log.h"
#include "host/gfx/material.h"
#include "host/http/form.h"
#include "host/prefs/device.h"
#include "host/scene/game_object.h"
#include "loading/download/steal_load.h"
#include "loading/download/update_url.h"
#include "platform/platform_device.h"
#include "render/objects/materials/shader_warmup.h"

namespace skiff {
namespace {

using enum WebGLLoader::PreLoadStepType;

// An upload gets twice the time of a download, 120 against 60.
constexpr int kUploadTimeout = 120;
constexpr int kDownloadTimeout = 60;

}  // namespace

// Static, so it can be asked at any moment. No root, and a root whose loader is not made yet, both
// give null instead of a dereference.
std::shared_ptr<const JsonObject> GameRoot::GetQueryContentTab() {
    const WebGLLoader* loader = Instance() ? Instance()->GetLoader() : nullptr;
    return loader ? loader->GetQueryContentTab() : nullptr;
}

std::string GameRoot::GetUpdateUrl() {
    return WebGLUpdateUrl::GetUpdateUrl();
}

void GameRoot::OnWasmSplitFetchJs(std::string_view jsLine) {
    if (wasmSplitWindow) wasmSplitWindow->OnFetchJs(jsLine);
}

// The first call adds the component and later calls find that same one, so asking repeatedly does
// not pile up samplers. The result is null only when the root has no object to carry it.
FPSSampler* GameRoot::GetFPSSampler() {
    host::GameObject* object = GetGameObject();
    if (!object) return nullptr;
    FPSSampler* sampler = object->GetComponent<FPSSampler>();
    return sampler ? sampler : object->AddComponent<FPSSampler>();
}

// Takes down the SDK background only. The view itself stays in loaderView, and GetLoaderView still
// returns it.
void GameRoot::DestoryLoaderView() {
    if (loaderView) loaderView->DestorySdkBg();
}

void GameRoot::WarmShader(const ShaderWarmupSetting* collection, const host::Material* material) {
    host::Shader* shader = material ? material->GetShader() : nullptr;
    // The two logged values tell whether the collection and the material are missing. If both are
    // false, the material was there but had no shader.
    if (!collection || !shader) return Log::Error("WarmShader Fail,  {0} {1}", !collection, !material);
    // The name alone is the key, so a second call for the same shader does nothing even if it
    // brings another collection or material.
    if (!warmupSet.insert(shader->GetName()).second) return;
    Log::Error("WarmShader Succ {0}", shader->GetName());

    // A GL program does not depend on the vertex layout, so setting a pass is all that it takes.
    const auto scratch = MakeRef<host::Material>(shader);
    for (const ShaderWarmupSetting::VariantItem& variant : collection->shaderVariants) {
        // One collection may list variants of several shaders, and those of the others are passed
        // over.
        if (variant.shaderName != shader->GetName()) continue;
        const std::vector<std::string_view> keywords = Split(variant.keywords, ' ');
        scratch->SetShaderKeywords(std::vector<std::string>(keywords.begin(), keywords.end()));
        for (int pass = 0; pass < scratch->GetPassCount(); ++pass) scratch->SetPass(pass);
    }
}

// Uses webGLLoader unchecked, so the phase methods below may be called only after the start has
// made the loader.
void GameRoot::AddPreloadSteps(std::initializer_list<WebGLLoader::PreLoadStepType> steps) {
    for (const auto step : steps) webGLLoader->AddPreloadStep(step);
}

void GameRoot::PreDownloadLuaBundles() {
    AddPreloadSteps({XinshouLuaLzma, GamebaseLzma, GamebasePackage, GamebaseXinshouLzma, GameAttachLzma,
                     GameAttachXinshouLzma, MainUIAliasSpriteAtlas, FontDefaultTTF, SmallGameLzma});
    WebGLStealLoad::SetIsUseProfSexXinshou0Load(true);
}

// The first bundle leaves the background queue because it is loaded directly at the end. The other
// eight steps of PreDownloadLuaBundles are queued here too, so this phase does not rely on that
// one having run.
void GameRoot::DownloadLuaBundles(WebGLLoader::Progress progress, WebGLLoader::Completion complete) {
    webGLLoader->StopPreloadStep(XinshouLuaLzma);
    AddPreloadSteps({GamebaseLzma, GamebasePackage, GamebaseXinshouLzma, GameAttachLzma, GameAttachXinshouLzma,
                     SmallGameLzma, MainUIAliasSpriteAtlas, FontDefaultTTF});
    // The Lua loader is told before the caller's completion runs, and on failure as well as
    // success. It is looked up when the load ends, not captured now, since it may be gone by then.
    const auto onLoaded = [this, complete = std::move(complete)](bool isSucc) {
        if (luaLoader) luaLoader->OnUseGameLua();
        if (complete) complete(isSucc);
    };
    webGLLoader->LoadLuaLzmaBundles(std::move(progress), onLoaded, true);
}

void GameRoot::PreDownloadGameLuaBundles() {
    AddPreloadSteps({GameLuaLzma});
}

// Unlike DownloadLuaBundles, this hands the completion straight through, without OnUseGameLua, and
// passes false as the last argument.
void GameRoot::DownloadGameLuaBundles(WebGLLoader::Progress progress, WebGLLoader::Completion complete) {
    webGLLoader->StopPreloadStep(GameLuaLzma);
    webGLLoader->LoadLuaLzmaBundles(std::move(progress), std::move(complete), false);
}

// For xinshouSceneId the bundles are fixed steps and bundleName is ignored. Any other scene only
// leaves its bundle name in the preload parameters. StealXinshou is queued last in both cases.
void GameRoot::PreDownloadGameScene(int sceneId, std::string_view bundleName) {
    if (sceneId == WebGLLoader::xinshouSceneId) {
        AddPreloadSteps({GamebaseXinshouLzma, GameAttachXinshouLzma, XinshouSceneLzma, XinshouScenePackage,
                         Xinshou0Lzma, Xinshou1Lzma});
    } else {
        webGLLoader->preloadParams.gameSceneBundleName = bundleName;
    }
    AddPreloadSteps({StealXinshou});
}

// Also false while there is no Lua loader.
bool GameRoot::RequieNeedUseFullPath() const {
    return luaLoader && !luaLoader->ReadLuaFileInBundle();
}

void GameRoot::UploadFile(std::string_view fileName, std::string_view content, std::string_view mimeType,
                          ReportCallback callback) {
    if (ReportUrl.empty()) return Log::Error("[GameRoot] UploadFile失败，没有指点上报地址, {0}", fileName);
    const auto form = MakeRef<host::HttpForm>();
    form->AddBinaryData("file", AsBytes(content), fileName, mimeType);
    // The game id travels in the query and the file in the body, so ReportUrl must not carry a
    // query of its own.
    UtilApp::RequestPostWWWForm(Format("{0}?game_id=an11_uc_qyn", ReportUrl), *form, std::move(callback),
                                kUploadTimeout);
}

void GameRoot::DownLoadFile(std::string_view fileName, ReportCallback callback) {
    if (ReportUrl.empty()) return Log::Error("[GameRoot] DownLoadFile失败，没有指点上报地址, {0}", fileName);
    // The report path is cut out and the json path put on: a base followed by /profile/report,
    // with the file a.txt, gives the base followed by /json/a.txt. A ReportUrl without that path
    // is kept whole.
    const std::string url = Format("{0}/json/{1}", ReplaceAll(ReportUrl, "/profile/report", ""), fileName);
    Log::Error(url);
    UtilApp::RequestGet(url, std::move(callback), kDownloadTimeout);
}

// Reads the script member directly, so unlike GetScript it still answers during a restart for as
// long as the script exists. An empty title means there is none.
std::string GameRoot::GetReportTitle() {
    return script ? script->GetReportTitle() : "";
}

int GameRoot::GetMainRoleLevel() const {
    return script ? script->GetMainRoleLevel() : 0;
}

std::string GameRoot::GetDeviceInfo() const {
    const host::Device& device = host::Device::Get();
    return Format("model:{0} cpu:{1} memory:{2}", device.model, device.processorType, device.memoryMegabytes);
}

void GameRoot::SaveFile(std::string_view fileName, std::string_view content) const {
    WebGLDevice::SaveFile(fileName, content);
}

void GameRoot::WriteTextInWxCache(std::string_view textName, std::string_view content) const {
    WebGLDevice::WriteTextInWxCache(textName, content);
}

}  // namespace skiff
