/*
 * Rotates clouds between an idle list and a playing list. `Init` hides the clouds it is given and
 * starts the first ones; `Update` then retires those whose time is up and fills the gaps at
 * random. A `ToonCloudGo` sits in one list at a time, and moving it keeps its renderers and
 * materials with it.
 */
#include "render/pipeline/scene/toon_cloud.h"

#include "host/loop/time.h"
#include "host/math/random.h"
#include "host/scene/game_object.h"
#include "host/scene/scene.h"

namespace skiff {
namespace {

// The returned reference points into `to`, so use it before that list changes again.
ToonCloudGo& Move(std::vector<ToonCloudGo>& from, std::ptrdiff_t index, std::vector<ToonCloudGo>& to) {
    ToonCloudGo& moved = to.emplace_back(std::move(from[index]));
    from.erase(from.begin() + index);
    return moved;
}

}  // namespace

ToonCloudGo::ToonCloudGo(const host::GameObject& cloud) {
    std::vector<host::MeshRenderer*> found;
    cloud.GetComponentsInChildren(found);
    meshRenderers.assign(found.begin(), found.end());
    for (host::MeshRenderer* renderer : found) materials.emplace_back(renderer->GetMaterial());
}

void ToonCloudGo::Play() {
    static const host::PropertyId paramsId = host::PropertyToId("_CloudParams0");
    // Back-dating the start makes `Update` retire the cloud early: at time 100 with an offset of
    // 20 the start is 80.
    startTime = host::Time::GetTimeSinceSceneLoad() - offsetTime;
    for (const Ref<host::MeshRenderer>& renderer : meshRenderers) {
        if (renderer) renderer->forceRenderingOff = false;
    }
    for (const Ref<host::Material>& material : materials) {
        if (!material) continue;
        Vector4 params = material->GetVector(paramsId);
        params.y = startTime;
        material->SetVector(paramsId, params);
    }
}

void ToonCloudGo::Stop() {
    for (const Ref<host::MeshRenderer>& renderer : meshRenderers) {
        if (renderer) renderer->forceRenderingOff = true;
    }
    offsetTime = 0;
}

void ToonCloudPlayer::Init(const ToonCloudConfig& config) {
    toonCloudConfig = config;
    for (const Ref<host::GameObject>& cloud : config.gos) {
        if (cloud) toonCloudGos.emplace_back(*cloud).Stop();
    }
    RandomPlay(true);
}

void ToonCloudPlayer::RandomPlay(bool offset) {
    const float animTime = toonCloudConfig.animTime;
    // Taken once before the loop, because `playList` grows inside it. With an `animTime` of 60 and
    // 3 missing, the offsets are 0, 20 and 40.
    const int missing = toonCloudConfig.maxCount - static_cast<int>(playList.size());
    for (int i = 0; i < missing && !toonCloudGos.empty(); ++i) {
        Move(toonCloudGos, Random::Range(0, static_cast<int>(toonCloudGos.size())), playList)
            .Play(offset ? animTime * static_cast<float>(i) / static_cast<float>(missing) : 0);
    }
}

void ToonCloudPlayer::Update() {
    const float animTime = toonCloudConfig.animTime;
    // Runs from the back, since `Move` erases the entry and shifts those behind it.
    for (std::ptrdiff_t i = std::ssize(playList) - 1; i >= 0; --i) {
        if (host::Time::GetTimeSinceSceneLoad() - playList[i].startTime >= animTime)
            Move(playList, i, toonCloudGos).Stop();
    }
    // Comes after the retiring, so clouds that have just finished can be picked again.
    RandomPlay(false);
}

void ToonCloudSetting::Update() {
    for (ToonCloudPlayer& player : toonCloudPlayers) player.Update();
}

void ToonCloudSetting::OnDestroy() {
    toonCloudPlayers.clear();
    toonCloudConfigs.clear();
    host::Scene::UnloadUnusedAssets();
}

}  // namespace skiff
