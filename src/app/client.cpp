#include "app/client.h"

#include "app/game_root.h"
#include "assets/host_components.h"
#include "core/engine_behaviour.h"
#include "core/scheduling/framework_scheduler.h"
#include "core/streams/md5.h"
#include "devtools/profiling/window/show_fps.h"
#include "gameplay/game_layers.h"
#include "gameplay/host_types.h"
#include "host/bundle/resources.h"
#include "host/bundle/text_asset.h"
#include "host/http/request.h"
#include "host/java/java.h"
#include "host/loop/deferred_libraries.h"
#include "host/loop/loop.h"
#include "host/prefs/device.h"
#include "host/prefs/folders.h"
#include "host/prefs/preferences.h"
#include "host/render/render_context.h"
#include "host/scene/scene.h"
#include "platform/android/sdk_scheduler.h"
#include "platform/audio/audio_source_com.h"
#include "platform/channel_agent.h"
#include "platform/report.h"
#include "world/physics/2d/physics2d.h"

namespace skiff {

void Client::Start(const Options& options) {
    host::Folders::SetPersistent(options.dataFolder);
    host::Folders::SetPackaged(options.builtinFolder + "/packaged");
    host::Resources::SetFolder(options.builtinFolder);
    if (const auto version = host::Resources::Load<host::TextAsset>(kVersionResource)) {
        host::Device::Get().applicationVersion = version->GetText();
    }
    if (!options.caFile.empty()) host::Http::SetCaFile(options.caFile);
    if (!options.javaClassPath.empty()) host::java::Start(options.javaClassPath);
    WebGLChannelAgent::settingOverrides = options.settings;
    GameLayers::NameHostLayers();
    RegisterGameplayHostTypes();
    HostComponents::Register<WebGLWXAudioSource>("WebGLWXAudioSource");

    DIZEredor::OnApplicationLoad();
    Vantrel::Scheduler::CheckInstance();
    SdkScheduler::Instance();
    RPhysics2D::StartUp();
    host::Rendering::Start();
    host::Scene::Load(GameRoot::BuildFirstScene);
    // The launch query waits a moment after the start anyway: loading curl and readying the digests then keeps it,
    // and the check of the first cached bundle, from waiting longer.
    host::LoadDeferredLibrary(host::DeferredLibrary::Curl);
    MD5::Prepare();
}

void Client::Quit() {
    host::java::SilenceListeners();
    host::Application::NotifyQuit();
}

void Client::Stop() {
    if (GameRoot* root = GameRoot::Instance()) root->Stop();
    Quit();
    // The quit is told once in a process, and the game's stop has changed the preferences since a former run's quit:
    // this run's changes are saved now, into its own data folder, and none is left to be saved there after the run.
    host::Preferences::Close();
    ReportMgr::ForgetQueryTab();
    ShowFPS::OnClientStop();
}

}  // namespace skiff
