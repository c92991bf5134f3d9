/*
 * Pairs the scene's effect nodes with their data records in a list of pooled items, and turns each
 * item's instance on or off by its distance to the centre. `Initialize` fills the list,
 * `UpdateCull` walks a slice of it per call, and `Release` empties it. Existence and rendering are
 * separate states: `EffectItem::SetActive` requests or gives back an instance, while
 * `ForceRenderOff` records a status that also reaches an instance arriving later.
 */
#include "scene/nodes/scene_effects.h"

#include "assets/instance_pools.h"
#include "loading/string_pool.h"
#include "object/entity.h"
#include "render/objects/shims/transform.h"
#include "scene/nodes/scene_node_tree.h"
#include "scene/scene_engine.h"
#include "scene/scene_object.h"

namespace skiff {
namespace {

using Status = RSceneEffects::EffectItem::ForceRendereringStetus;

}  // namespace

// The items

void RSceneEffects::EffectItem::SetActive(bool value) {
    // Sweeps repeat the same answer again and again; without this check an item that stays in
    // range would request a second instance.
    if (isActive == value) return;
    isActive = value;
    if (value) {
        request.Begin();
        host::Transform* parent = transform ? transform->GetHostTransform() : nullptr;
        goItemId = GameObjects::Create(
            abName, assetName, true,
            [this, alive = request.GetToken()](int, host::GameObject* instance) {
                if (!alive) return;
                go = instance;
                // The scene may have been switched while the instance was loading, so the recorded
                // status is applied now; `None` means that none was ever given.
                if (go && isForceRendereringOff != Status::None) ApplyForceRenderOff();
            },
            LoadPriority::AttachEffect, parent);
        return;
    }
    // Ended first, so that an answer still under way is dropped instead of setting `go` again
    // after it is cleared.
    request.End();
    GameObjects::Release(std::exchange(goItemId, 0), {}, true);
    go = nullptr;
}

void RSceneEffects::EffectItem::ForceRenderOff(bool isOff) {
    isForceRendereringOff = isOff ? Status::True : Status::False;
    if (go) ApplyForceRenderOff();
}

void RSceneEffects::EffectItem::ApplyForceRenderOff() {
    RGUIEntity* entity = RGUIEntity::Of(go);
    RGUICom* effect = entity ? entity->GetCom(ComType::SRPEffect) : nullptr;
    // A template without an effect component draws as it is.
    if (effect && setForceRendereringOff) setForceRendereringOff(*effect, isForceRendereringOff == Status::True);
}

// The effects

RSceneEffects::RSceneEffects()
    : effectItemPool([](EffectItem& item) {
          item.request.End();
          item = {};
      }) {}

RSceneEffects::~RSceneEffects() {
    Release();
}

void RSceneEffects::Initialize(RScene& scene) {
    Initialize(scene.GetSceneData(), scene.GetNodeTree());
}

void RSceneEffects::Initialize(const RSceneDataRef& data, const RSceneNodeTree& nodeTree) {
    const auto nodes = nodeTree.GetEffectNodes();
    for (size_t i = 0; i < nodes.size() && i < data->effects.size(); ++i) {
        const SceneEffectItem& record = data->effects[i];
        EffectItem* item = effectItemPool.Get();
        item->transform = &nodes[i]->GetTransform();
        item->cullingDisType = record.cullingDisType;
        // Read once here: culling measures from this point even if the node moves later.
        item->position = item->transform->GetPosition();
        item->abName = StringPool::GetString(record.abNameStrId, true);
        item->assetName = StringPool::GetString(record.assetNameStrId, true);
        effectList.push_back(item);
    }
    cullingEffectCount = static_cast<int>(effectList.size());
    SetActive(RSceneEngine::CheckSceneIsActive(*data));
}

void RSceneEffects::SetActive(bool isActive) {
    for (EffectItem* item : effectList) item->ForceRenderOff(!isActive);
}

bool RSceneEffects::CalcDistanceVisible(int cullingDisType, Vector3 position, Vector3 center,
                                        float distanceLimit) const {
    float threshold = kUnculledDistanceSquared;
    if (cullingDisType >= 0 && cullingDisType < RSceneCullingUtility::kDistanceClassCount) {
        // Class 2 at factor 0.5 gives 70 * 0.5 = 35, so a threshold of 1225: with a limit of 0, an
        // effect 30 away (900) is shown and one 40 away (1600) is not. A factor of 0 shows every
        // class at any distance.
        const float distance = cullingDistance[cullingDisType] * cullingDistanceFactor;
        threshold = distance * distance;
        // A factor that is not a number compares false here and with every distance below, so only what lies within
        // the caller's limit stays.
        if (threshold <= 0) return true;
    }
    const float squared = SqrMagnitude(position - center);
    return squared <= threshold || squared <= distanceLimit * distanceLimit;
}

void RSceneEffects::UpdateCull(int maxCheckCount) {
    lastCheckCount = 0;
    if (cullingEffectCount == 0) return;
    const RSceneCullingSweep::Slice slice = sweep.Next(cullingEffectCount, maxCheckCount, centerPosition);
    for (int i = slice.start; i <= slice.end; ++i) {
        EffectItem& item = *effectList[static_cast<size_t>(i)];
        ++lastCheckCount;
        item.SetActive(CalcDistanceVisible(item.cullingDisType, item.position, centerPosition, 0));
    }
}

void RSceneEffects::Release() {
    sweep.Reset();
    cullingEffectCount = 0;
    cullingDistanceFactor = 1;
    centerPosition = Vector3();
    for (EffectItem* item : std::exchange(effectList, {})) {
        // Must come before the pool takes the item back, whose reset would lose the `goItemId`
        // needed to release the instance.
        item->SetActive(false);
        effectItemPool.Release(item);
    }
}

}  // namespace skiff
