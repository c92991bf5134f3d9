/*
 * Three recorders turn enable, disable and destroy events into active time and write it as CSV.
 * The first keeps one item per template, shared by its instances, and registers a new effect in
 * two steps: the enable puts it on a waiting list, and the next Update looks up its template. The
 * other two keep one item per live object, gather its time there, and hand it to records keyed by
 * name when the object is destroyed or a report is built. Each recorder has its own open flag and
 * maps, and ignores events while it is closed.
 */
#include "devtools/profiling/recorders/effect_profiles.h"

#include <algorithm>

#include "assets/instance_pools.h"
#include "core/scheduling/frame_time.h"
#include "devtools/profiling/profiles.h"
#include "devtools/profiling/recorders/resource_profiles.h"
#include "host/base/format.h"
#include "host/base/numeric.h"
#include "host/base/text.h"
#include "host/gfx/mesh.h"
#include "host/particles/particle_system.h"
#include "host/render/skinned_mesh_renderer.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "world/actors/actor_render.h"
#include "world/effects/srp_effect.h"

namespace skiff {
namespace {

constexpr std::string_view kCloneSuffix = "(Clone)";
constexpr std::string_view kPoolSuffix = "(pool)";
constexpr std::string_view kLod1Suffix = "_lod1.asset";
constexpr std::string_view kLod2Suffix = "_lod2.asset";
constexpr std::string_view kAbsent = "-";
constexpr int kIndicesPerTriangle = 3;
// The rough cost of a record: a minute on screen, and a thousand triangles, each weigh this much.
constexpr float kParticleTimeWeight = 0.6f;
constexpr float kParticleTriangleWeight = 0.4f;
constexpr float kSkinTimeWeight = 0.8f;
constexpr float kSkinTriangleWeight = 0.2f;
constexpr double kSecondsPerMinute = 60;
constexpr double kTrianglesPerUnit = 1000;

// Three indices make a triangle, so 300 indices give 100. A missing mesh counts as 0.
int TrianglesOf(const host::Mesh* mesh) {
    return mesh ? mesh->GetIndexCount(0) / kIndicesPerTriangle : 0;
}

/// The running span of an active item ends now and joins what it holds.
template <class Item>
void EndSpan(Item& item) {
    // The caller must check that the item is active: on an inactive one, the stale enable time
    // would add a past span again.
    item.isActive = false;
    item.totalActiveTime += SRPTime::GetFrameTime() - item.lastEnableTime;
}

/// A report counts an active item's time up to now and starts its span again.
template <class Item>
void CatchUp(Item& item) {
    // An inactive item had its last span added by EndSpan, so adding it here would count it twice.
    if (!item.isActive) return;
    const float now = SRPTime::GetFrameTime();
    // Moving the start along keeps the pieces apart: enabled at 10 s, a report at 25 s adds 15 s,
    // and a disable at 40 s adds the other 15 s.
    item.totalActiveTime += now - item.lastEnableTime;
    item.lastEnableTime = now;
}

/// The components of type `T` on `root` and below it, in the host's order, leaving out objects switched off under
/// the root. Whether the root itself is shown does not matter: a hidden effect's time still goes to its renderers.
template <class T>
void CollectUnder(const host::GameObject& root, std::vector<T*>& out) {
    for (const Ref<host::Component>& component : root.GetComponents()) {
        // The cast also accepts derived types, so a search for host::Renderer finds particle
        // renderers as well.
        if (T* found = dynamic_cast<T*>(component.Get())) out.push_back(found);
    }
    for (const host::Transform* child = root.GetTransform()->GetFirstChild(); child; child = child->GetNextSibling()) {
        const host::GameObject* object = child->GetGameObject();
        // A child that is switched off takes everything below it out of the result, even objects
        // that are themselves switched on.
        if (object && object->GetActiveSelf()) CollectUnder(*object, out);
    }
}

// Adds weighted minutes and weighted thousands of triangles. With the particle weights, 2 minutes
// and 5000 triangles give 2 * 0.6 + 5 * 0.4 = 3.2. The divisor is a double, so 500 triangles count
// as half a unit and are not cut to 0.
std::string CostText(double minutes, float minutesWeight, int triangles, float trianglesWeight) {
    return Format("{0:.1f}", minutes * minutesWeight + triangles / kTrianglesPerUnit * trianglesWeight);
}

std::string CountOrAbsent(int count) {
    return count == 0 ? std::string(kAbsent) : std::to_string(count);
}

}  // namespace

// Effects.

void WebGLEffectProfile::Stop(ReportCallback callback) {
    isOpen = false;
    UploadCsvReport(*this, "_effect.csv", BuildReport(), nullptr, "", std::move(callback));
}

void WebGLEffectProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    UploadCsvReport(*this, "_effect.csv", BuildReport(), &builder, "【Effect】", std::move(callback));
}

void WebGLEffectProfile::CountActivation(EffectItem& item) {
    // The shared span starts with the first active instance, and further ones only raise the
    // count. Overlap is thus timed once: one instance from 10 s to 20 s and another from 15 s to
    // 30 s give 20 s, with a maximum of 2.
    if (item.activeCount++ == 0) item.lastEnableTime = SRPTime::GetFrameTime();
    item.maxActiveCount = std::max(item.maxActiveCount, item.activeCount);
}

WebGLEffectProfile::EffectItem* WebGLEffectProfile::FindRegistered(RGUISRPEffect* effect) {
    const auto found = effectDic.find(effect);
    if (found == effectDic.end()) return nullptr;
    // Null therefore means either an unknown effect or an address now used by another one; in both
    // cases the caller treats the effect as new.
    if (found->second.effect == effect) return found->second.item;
    effectDic.erase(found);
    return nullptr;
}

void WebGLEffectProfile::OnEffectEnable(RGUISRPEffect* effect) {
    if (!isOpen || !effect) return;
    // A known effect is counted at once. An unknown one has to wait for Update, where its template
    // is looked up.
    if (EffectItem* item = FindRegistered(effect)) {
        CountActivation(*item);
    } else {
        waitEffectSet.try_emplace(effect, effect);
    }
}

void WebGLEffectProfile::OnEffectDisable(RGUISRPEffect* effect) {
    if (!isOpen || !effect) return;
    // An effect still waiting has no activation to take back, so leaving the list is all it needs.
    waitEffectSet.erase(effect);
    EffectItem* found = FindRegistered(effect);
    if (!found) return;
    EffectItem& item = *found;
    // A registered effect may have no counted activation, for example when Update found it
    // inactive. The count must not drop below zero, or the next activation would not start a span.
    if (item.activeCount <= 0) return;
    // Only the last active instance ends the span; until then the template's total stays
    // unchanged.
    if (--item.activeCount == 0) {
        item.totalActiveTime += SRPTime::GetFrameTime() - item.lastEnableTime;
        item.lastEnableTime = 0;
    }
}

// Drops what is keyed by the instance and leaves the template's item alone. Count and span are
// settled by the disable, so that has to come first.
void WebGLEffectProfile::OnEffectDestroy(RGUISRPEffect* effect) {
    if (!isOpen) return;
    waitEffectSet.erase(effect);
    effectDic.erase(effect);
}

void WebGLEffectProfile::Update() {
    if (!isOpen || waitEffectSet.empty()) return;
    // The list is swapped for an empty one before the walk, so an effect enabled meanwhile waits
    // for the next Update and cannot disturb the iteration.
    for (const auto& [key, handle] : std::exchange(waitEffectSet, {})) {
        RGUISRPEffect* effect = handle.Get();
        if (!effect) continue;
        EffectItem* item = TryGetEffectItem(*effect);
        // Without a template the effect leaves the list for good and gets another chance only with
        // its next enable.
        if (!item) continue;
        // This has to run before the insertion: it erases an entry left at the same address by
        // another effect, which try_emplace would keep.
        if (FindRegistered(effect)) continue;
        effectDic.try_emplace(effect, Registered{effect, item});
        // An effect that is inactive by now is registered but not counted; its next enable counts
        // it directly.
        if (effect->IsActive()) CountActivation(*item);
    }
}

WebGLEffectProfile::EffectItem* WebGLEffectProfile::TryGetEffectItem(RGUISRPEffect& effect) {
    const std::optional<AssetKeyView> key = GameObjects::TryGetGoAbAssetName(effect.GetGameObject());
    if (!key) return nullptr;
    // The first instance seen fixes the template's renderer counts and overdraw. Later instances
    // get the same item and are not measured again.
    auto [entry, isNew] = abEffectsDic[key->abName].try_emplace(key->assetName);
    EffectItem& item = entry->second;
    if (isNew) {
        item.abName = key->abName;
        item.assetName = key->assetName;
        CalcEffectInfo(effect, item);
    }
    return &item;
}

void WebGLEffectProfile::CalcEffectInfo(const RGUISRPEffect& effect, EffectItem& item) {
    const host::GameObject* object = effect.GetGameObject();
    if (!object) return;
    std::vector<host::Renderer*> renderers;
    object->GetComponentsInChildren(renderers, true);
    item.rendererCount = static_cast<int>(renderers.size());
    // Counts the renderers whose own object also carries a particle system, so the number never
    // exceeds rendererCount.
    item.particleSystemCount = static_cast<int>(std::ranges::count_if(renderers, [](const host::Renderer* renderer) {
        return renderer->GetGameObject()->GetComponent<host::ParticleSystem>() != nullptr;
    }));
    const Vector3 scale = object->GetTransform()->GetLossyScale();
    // The limit of 1 lets a small scale lower the overdraw but keeps a large one from raising it.
    // An overdraw of 40 at scale (0.5, 2, 1) becomes 20, and at scale (3, 3, 3) it stays 40.
    const float smallest = std::min({scale.x, scale.y, scale.z, 1.0f});
    item.overdraw = ToInt32(smallest * static_cast<float>(effect.GetOverdraw()));
}

std::string WebGLEffectProfile::BuildReport() const {
    std::string text =
        "abName, assetName, rendererCount, particleSystemCount, overdraw, maxActiveCount, totalActiveTime, "
        "orderError\n";
    for (const auto& [abName, assets] : abEffectsDic) {
        for (const auto& [assetName, item] : assets) {
            text += Format("{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}\n", item.abName, item.assetName, item.rendererCount,
                           item.particleSystemCount, item.overdraw, item.maxActiveCount, ToInt32(item.totalActiveTime),
                           item.maxActiveCount > 1 && item.orderError);
        }
    }
    return text;
}

// Particle systems.

void WebGLParticleSystemProfile::OnGameStop() {
    isOpen = false;
    // Live items go along with the records, so an effect that outlasts the game stop is unknown
    // here until it is enabled again.
    effectDic.clear();
    effectParticleRecordsDic.clear();
}

void WebGLParticleSystemProfile::Stop(ReportCallback callback) {
    isOpen = false;
    UploadCsvReport(*this, "_particlesystem.csv", BuildReport(), nullptr, "", std::move(callback));
}

void WebGLParticleSystemProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    UploadCsvReport(*this, "_particlesystem.csv", BuildReport(), &builder, "【WebGLParticleSystemProfile】",
                    std::move(callback));
}

void WebGLParticleSystemProfile::OnEffectEnable(RGUISRPEffect* effect) {
    if (!isOpen || !effect) return;
    EffectItem& item = effectDic[effect];
    // Items are kept by address: one whose effect was destroyed unseen, while recording was off, is not this one's.
    if (item.effect != effect) item = {};
    // An item that already belongs to this effect keeps the time it has gathered; only the span
    // starts anew.
    item.effect = effect;
    item.isActive = true;
    item.lastEnableTime = SRPTime::GetFrameTime();
}

void WebGLParticleSystemProfile::OnEffectDisable(RGUISRPEffect* effect) {
    if (!isOpen) return;
    EffectItem* item = effectDic.Find(effect);
    // The time just rests in the item here. The renderers are not searched until a report or the
    // destroy.
    if (item && item->isActive) EndSpan(*item);
}

void WebGLParticleSystemProfile::OnEffectDestroy(RGUISRPEffect* effect) {
    if (!isOpen) return;
    const auto found = effectDic.find(effect);
    if (found == effectDic.end()) return;
    EffectItem& item = found->second;
    // The order matters: the span must end before the time is handed over, and that must happen
    // before the item is erased, or the last stretch would be lost.
    if (item.isActive) EndSpan(item);
    CalcParticleSystems(item);
    effectDic.erase(found);
}

// Adds the item's time to one record for each particle system found under its effect. Records are
// matched by position, not by object, so instances with the same name share rows: two of them
// active for 10 s and 5 s put 15 s on each row. This relies on such instances listing their
// systems in the same order.
void WebGLParticleSystemProfile::CalcParticleSystems(EffectItem& item) {
    const RGUISRPEffect* effect = item.effect.Get();
    const host::GameObject* object = effect ? effect->GetGameObject() : nullptr;
    // Leaving early keeps the item's time, as nothing has taken it yet.
    if (!object) return;
    std::vector<host::Renderer*> renderers;
    CollectUnder(*object, renderers);
    // A name gets its place in the report with its first particle system, not with an effect that has none yet.
    const std::string key = ReplaceAll(object->GetName(), kCloneSuffix, "");
    std::vector<ParticleRecordItem>* records = nullptr;
    std::size_t index = 0;
    for (host::Renderer* renderer : renderers) {
        auto* particleRenderer = dynamic_cast<host::ParticleSystemRenderer*>(renderer);
        const host::ParticleSystem* system =
            particleRenderer ? particleRenderer->GetGameObject()->GetComponent<host::ParticleSystem>() : nullptr;
        if (!system) continue;
        if (!records) records = &effectParticleRecordsDic[key];
        // Name, particle limit and triangles come from the first instance to reach this position;
        // later ones only add time.
        if (index >= records->size()) {
            records->push_back({.name = particleRenderer->GetGameObject()->GetName(),
                                .maxParticleCount = system->main.maxParticles,
                                .triangleCount = TrianglesOf(particleRenderer->GetRendererMesh())});
        }
        (*records)[index++].totalActiveTime += item.totalActiveTime;
    }
    // Handed over once: a later report or the destroy adds only what comes after. Without a record to take it, the
    // time waits for one.
    if (index > 0) item.totalActiveTime = 0;
}

std::string WebGLParticleSystemProfile::BuildReport() {
    for (auto& [effect, item] : effectDic) {
        // The running span must be in the item before the hand-over, or the report would miss the
        // time since the last enable.
        CatchUp(item);
        CalcParticleSystems(item);
    }
    std::string text = "power, goName, particleName, totalActiveTime(s), maxParticleCount, triangleCount\n";
    for (const auto& [key, records] : effectParticleRecordsDic) {
        // Only the printed name loses the suffix. The key keeps it, so a pooled object and a plain
        // one of the same name stay on separate rows.
        const std::string name = ReplaceAll(key, kPoolSuffix, "");
        for (const ParticleRecordItem& record : records) {
            // The cost is worked out from the rounded seconds, so it agrees with the time printed
            // beside it: 90 s are 1.5 minutes and weigh 0.9.
            const int seconds = RoundToInt(record.totalActiveTime);
            text += Format("{0}, {1}, {2}, {3}, {4}, {5}\n",
                           CostText(seconds / kSecondsPerMinute, kParticleTimeWeight, record.triangleCount,
                                    kParticleTriangleWeight),
                           name, record.name, seconds, record.maxParticleCount, record.triangleCount);
        }
    }
    return text;
}

// Skins.

void WebGLSkinProfile::Stop(ReportCallback callback) {
    isOpen = false;
    UploadCsvReport(*this, "_skin.csv", BuildReport(), nullptr, "", std::move(callback));
}

void WebGLSkinProfile::GenerateReport(std::string& builder, ReportCallback callback) {
    UploadCsvReport(*this, "_skin.csv", BuildReport(), &builder, "【WebGLSkinProfile】", std::move(callback));
}

// Effect and actor events are both reduced to their game object, so an object that has both uses
// one item and one span.
void WebGLSkinProfile::OnEffectEnable(RGUISRPEffect* effect) {
    if (isOpen && effect) EnableStep(effect->GetGameObject(), effect, nullptr);
}

void WebGLSkinProfile::OnEffectDisable(RGUISRPEffect* effect) {
    if (isOpen && effect) DisableStep(effect->GetGameObject());
}

void WebGLSkinProfile::OnEffectDestroy(RGUISRPEffect* effect) {
    if (isOpen && effect) DestroyStep(effect->GetGameObject());
}

void WebGLSkinProfile::OnActorRenderEnable(RGUIActorRender* actorRender) {
    if (isOpen && actorRender) EnableStep(actorRender->GetGameObject(), nullptr, actorRender);
}

void WebGLSkinProfile::OnActorRenderDisable(RGUIActorRender* actorRender) {
    if (isOpen && actorRender) DisableStep(actorRender->GetGameObject());
}

void WebGLSkinProfile::OnActorRenderDestroy(RGUIActorRender* actorRender) {
    if (isOpen && actorRender) DestroyStep(actorRender->GetGameObject());
}

void WebGLSkinProfile::EnableStep(host::GameObject* go, RGUISRPEffect* effect, RGUIActorRender* actorRender) {
    if (!go) return;
    GoItem& item = goDic[go];
    item.go = go;
    // Only the side that was passed in is set, so an actor event does not wipe out the effect
    // stored earlier, nor the other way round.
    if (effect) item.effect = effect;
    if (actorRender) item.actorRender = actorRender;
    item.isActive = true;
    item.lastEnableTime = SRPTime::GetFrameTime();
}

void WebGLSkinProfile::DisableStep(host::GameObject* go) {
    GoItem* item = goDic.Find(go);
    // A repeated disable stops here; otherwise the span that has already ended would be added
    // again.
    if (!item || !item->isActive) return;
    TryCalcAbAssetName(*item);
    EndSpan(*item);
}

void WebGLSkinProfile::DestroyStep(host::GameObject* go) {
    const auto found = goDic.find(go);
    if (found == goDic.end()) return;
    GoItem& item = found->second;
    // As with particle systems, the steps must stay in this order: end the span, hand the time
    // over, erase the item.
    if (item.isActive) EndSpan(item);
    CalcSkins(item);
    goDic.erase(found);
}

void WebGLSkinProfile::TryCalcAbAssetName(GoItem& item) {
    // The lookup is tried again on later calls until it first succeeds; from then on the item
    // keeps its names.
    if (!item.go || !item.assetName.empty()) return;
    if (const std::optional<AssetKeyView> key = GameObjects::TryGetGoAbAssetName(item.go.Get())) {
        item.abName = key->abName;
        item.assetName = key->assetName;
    }
}

void WebGLSkinProfile::GetSkinnedMeshRenderers(const GoItem& item, std::vector<host::SkinnedMeshRenderer*>& skins) {
    if (const RGUISRPEffect* effect = item.effect.Get(); effect && effect->node && effect->node->GetGameObject())
        CollectUnder(*effect->node->GetGameObject(), skins);
    // An actor's renderers come from its own list and not from a walk of the scene tree, so ones
    // that are switched off are included. Entries whose component is not a skinned mesh renderer
    // are passed over.
    if (RGUIActorRender* actorRender = item.actorRender.Get()) {
        for (const RGUIActorRender::RenderItem& entry : actorRender->GetRenderList()) {
            const RGUIRenderer* renderer = entry.renderer.Get();
            if (auto* skin = renderer ? dynamic_cast<host::SkinnedMeshRenderer*>(renderer->GetComponent()) : nullptr)
                skins.push_back(skin);
        }
    }
}

void WebGLSkinProfile::CalcSkins(GoItem& item) {
    if (!item.go) return;
    TryCalcAbAssetName(item);
    // A template gives a key such as "hero#body.prefab"; without one the object's name stands
    // alone. BuildReport splits at the '#' again, so both places must agree on this form.
    const std::string key =
        item.assetName.empty() ? item.go->GetName() : Format("{0}#{1}", item.abName, item.assetName);

    std::vector<host::SkinnedMeshRenderer*> skins;
    GetSkinnedMeshRenderers(item, skins);

    // As for particle systems, a key gets its place in the report with its first renderer.
    if (skins.empty()) return;
    std::vector<SkinRecordItem>& records = skinRecordsDic[key];
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const host::SkinnedMeshRenderer& skin = *skins[i];
        if (i >= records.size()) records.push_back({.name = skin.GetGameObject()->GetName()});
        // Taken only after the push_back, which may move the records and leave an earlier
        // reference dangling.
        SkinRecordItem& record = records[i];
        // A pass sees only the mesh in use at that moment, so the three counts fill up over
        // several passes. If the mesh is "body_lod1.asset" now, only the first reduced level is
        // written and the other two keep what they had.
        if (const host::Mesh* mesh = skin.GetSharedMesh()) {
            record.meshName = mesh->GetName();
            const int triangles = TrianglesOf(mesh);
            if (record.meshName.ends_with(kLod1Suffix)) {
                record.triangleCountLod1 = triangles;
            } else if (record.meshName.ends_with(kLod2Suffix)) {
                record.triangleCountLod2 = triangles;
            } else {
                record.triangleCount = triangles;
            }
        }
        // Stands outside the mesh check, so a renderer without a mesh still gets its time.
        record.totalActiveTime += item.totalActiveTime;
    }
    // Handed over once: a later report or the destroy adds only what comes after. Without a record to take it, the
    // time waits for one.
    item.totalActiveTime = 0;
}

std::string WebGLSkinProfile::BuildReport() {
    for (auto& [go, item] : goDic) {
        // CatchUp has to come first here too, since CalcSkins hands over only what the item
        // already holds.
        CatchUp(item);
        CalcSkins(item);
    }
    std::string text =
        "power, abName, assetName, skinName, meshName, totalActiveTime(s), triangleCount, triangleCountLod1, "
        "triangleCountLod2\n";
    for (const auto& [key, records] : skinRecordsDic) {
        const std::vector<std::string_view> parts = Split(key, '#');
        // Two parts mean a template key. Any other count prints the whole key as the asset name,
        // with a dash for the bundle.
        const bool hasBundle = parts.size() == 2;
        const std::string_view abName = hasBundle ? parts[0] : kAbsent;
        std::string assetName(hasBundle ? parts[1] : std::string_view(key));
        assetName = ReplaceAll(ReplaceAll(assetName, kCloneSuffix, ""), ".prefab", "");
        for (const SkinRecordItem& record : records) {
            // Removing the level marks gives one mesh name whichever level was seen last:
            // "body_lod2.asset" is printed as "body.asset".
            const std::string meshName = record.meshName.empty()
                                             ? std::string(kAbsent)
                                             : ReplaceAll(ReplaceAll(record.meshName, "_lod1", ""), "_lod2", "");
            const int seconds = RoundToInt(record.totalActiveTime);
            // The full mesh may never have been in use during a pass, so the largest count seen
            // sets the cost: 0, 400 and 150 give 400.
            const int most = std::max({record.triangleCount, record.triangleCountLod1, record.triangleCountLod2});
            text += Format(
                "{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}\n",
                CostText(static_cast<double>(seconds) / kSecondsPerMinute, kSkinTimeWeight, most, kSkinTriangleWeight),
                abName, assetName, record.name, meshName, seconds, CountOrAbsent(record.triangleCount),
                CountOrAbsent(record.triangleCountLod1), CountOrAbsent(record.triangleCountLod2));
        }
    }
    return text;
}

}  // namespace skiff
