#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devtools/profiling/base_profile.h"
#include "host/base/handle.h"
#include "host/base/ordered_map.h"
#include "host/base/ref.h"

namespace skiff {
namespace host {
class GameObject;
class SkinnedMeshRenderer;
}  // namespace host
class RGUIActorRender;
class RGUISRPEffect;

/// `WebGLEffectProfile`: every effect template shown, with its renderer and particle-system counts, its scaled
/// overdraw, the most instances active at once and its time on screen ("{title}_effect.csv"). An effect is counted
/// from the frame after its enable, once its scene object is known as a template instance; one enabled and disabled
/// within a frame is never counted. Template items stay for the recorder's life.
class WebGLEffectProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLEffectProfile;

    /// One per template, shared by all its instances.
    struct EffectItem {
        std::string abName;
        std::string assetName;
        int rendererCount = 0;
        int particleSystemCount = 0;
        int overdraw = 0;
        int activeCount = 0;
        int maxActiveCount = 0;
        bool orderError = false;
        float lastEnableTime = 0;
        float totalActiveTime = 0;
    };

    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void Update() override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLEffectProfile"; }

    void OnEffectEnable(RGUISRPEffect* effect);
    void OnEffectDisable(RGUISRPEffect* effect);
    void OnEffectDestroy(RGUISRPEffect* effect);

    bool IsOpen() const { return isOpen; }
    std::string BuildReport() const;

private:
    EffectItem* TryGetEffectItem(RGUISRPEffect& effect);
    static void CalcEffectInfo(const RGUISRPEffect& effect, EffectItem& item);
    static void CountActivation(EffectItem& item);

    bool isOpen = false;
    OrderedMap<std::string, OrderedMap<std::string, EffectItem>> abEffectsDic;
    /// An effect's item; the handle tells an effect made where an unseen destroyed one lay from that one.
    struct Registered {
        Handle<RGUISRPEffect> effect;
        /// In `abEffectsDic`, whose entries never move or go.
        EffectItem* item = nullptr;
    };
    /// The item of a registered effect, dropping the registration of one destroyed while recording was off.
    EffectItem* FindRegistered(RGUISRPEffect* effect);

    OrderedMap<const RGUISRPEffect*, Registered> effectDic;
    OrderedMap<const RGUISRPEffect*, Handle<RGUISRPEffect>> waitEffectSet;
};

/// `WebGLParticleSystemProfile`: how long each effect was active, per host particle system in it, with the system's
/// particle limit, its mesh's triangles and a rough cost ("{title}_particlesystem.csv"). Records are keyed by the
/// effect's object name and live until the game stops.
class WebGLParticleSystemProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLParticleSystemProfile;

    struct EffectItem {
        bool isActive = false;
        Handle<RGUISRPEffect> effect;
        float lastEnableTime = 0;
        /// What has not yet gone into the records.
        float totalActiveTime = 0;
    };
    struct ParticleRecordItem {
        std::string name;
        float totalActiveTime = 0;
        int maxParticleCount = 0;
        int triangleCount = 0;
    };

    void OnGameStop() override;
    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLParticleSystemProfile"; }

    void OnEffectEnable(RGUISRPEffect* effect);
    void OnEffectDisable(RGUISRPEffect* effect);
    void OnEffectDestroy(RGUISRPEffect* effect);

    bool IsOpen() const { return isOpen; }
    /// Hands the live effects' time to the records first.
    std::string BuildReport();

private:
    void CalcParticleSystems(EffectItem& item);

    bool isOpen = false;
    OrderedMap<const RGUISRPEffect*, EffectItem> effectDic;
    OrderedMap<std::string, std::vector<ParticleRecordItem>> effectParticleRecordsDic;
};

/// `WebGLSkinProfile`: how long the skinned mesh renderers of effects and actors were active, per template and per
/// renderer, with the mesh and the triangles of each level of detail seen, and a rough cost ("{title}_skin.csv").
/// Records and live items last for the process; a game stop leaves them.
class WebGLSkinProfile final : public WebGLBaseProfile {
public:
    static constexpr WebGLProfileType kType = WebGLProfileType::WebGLSkinProfile;

    struct GoItem {
        bool isActive = false;
        std::string abName;
        std::string assetName;
        Ref<host::GameObject> go;
        Handle<RGUISRPEffect> effect;
        Handle<RGUIActorRender> actorRender;
        float lastEnableTime = 0;
        /// What has not yet gone into the records.
        float totalActiveTime = 0;
    };
    struct SkinRecordItem {
        std::string name;
        float totalActiveTime = 0;
        std::string meshName;
        int triangleCount = 0;
        int triangleCountLod1 = 0;
        int triangleCountLod2 = 0;
    };

    void Start() override { isOpen = true; }
    void Stop(ReportCallback callback) override;
    void GenerateReport(std::string& builder, ReportCallback callback) override;
    std::string_view GetProfileName() const override { return "WebGLSkinProfile"; }

    void OnEffectEnable(RGUISRPEffect* effect);
    void OnEffectDisable(RGUISRPEffect* effect);
    void OnEffectDestroy(RGUISRPEffect* effect);
    void OnActorRenderEnable(RGUIActorRender* actorRender);
    void OnActorRenderDisable(RGUIActorRender* actorRender);
    void OnActorRenderDestroy(RGUIActorRender* actorRender);

    bool IsOpen() const { return isOpen; }
    /// Hands the live items' time to the records first.
    std::string BuildReport();

private:
    void EnableStep(host::GameObject* go, RGUISRPEffect* effect, RGUIActorRender* actorRender);
    void DisableStep(host::GameObject* go);
    void DestroyStep(host::GameObject* go);
    static void TryCalcAbAssetName(GoItem& item);
    /// The skinned renderers under the item's effect, then those of its actor's render list, in that order.
    static void GetSkinnedMeshRenderers(const GoItem& item, std::vector<host::SkinnedMeshRenderer*>& skins);
    void CalcSkins(GoItem& item);

    bool isOpen = false;
    OrderedMap<const host::GameObject*, GoItem> goDic;
    OrderedMap<std::string, std::vector<SkinRecordItem>> skinRecordsDic;
};

}  // namespace skiff
