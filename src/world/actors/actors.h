#pragma once

#include <unordered_map>

#include "core/containers/linked_list.h"
#include "core/containers/object_pool.h"
#include "host/base/enum_names.h"
#include "host/math/vector.h"

namespace skiff {

class RGUIActorRender;
class RGUIMaterialAttach;
class RGUIMeshAttach;

/// Every actor alive in the node tree. Once a frame a round-robin share of the enabled ones picks its mesh level of
/// detail from its estimated size on screen, within a budget, so that a crowd spreads its culling over several frames.
/// The object engine starts, steps and stops it.
class RGUIActors {
public:
    SKIFF_MEMBER_ENUM(ActiveState, int, None, Enable, Disable, Destroy);

    /// One registered actor render. A record is pooled; the walk holds it by its list node.
    struct Actor {
        /// The smallest screen share of each mesh level.
        static constexpr float lodScreenSizes[] = {0.3f, 0.15f, 0};
        static constexpr int kLastLevel = 2;
        /// A focus this far away or more hides the toon outline.
        static constexpr float kToonEdgeCullDistance = 40;

        void Initialize(RGUIActorRender* render);
        void Clear();
        void SetIsUseLODCulling(bool useCulling, int bias);
        void SetUseMeshLodLevel(int level);
        bool IsEnable() const { return activeState == ActiveState::Enable; }
        /// One step of the walk; what it cost.
        int CalcCulling();
        void TryUseLodLevel(int level);
        void TryCullToonEdge(bool isCullToonEdge);

        RGUIActorRender* actorRender = nullptr;
        RGUIMeshAttach* meshAttach = nullptr;
        RGUIMaterialAttach* materialAttach = nullptr;
        Vector3 boundExtents;
        ActiveState activeState = ActiveState::None;
        bool isInCullingLinkList = false;
        bool isVaildCulling = true;
        bool isUseCulling = false;
        int lodLevelBias = 0;
        Vector3 oldWScale;
        int useMeshLevel = 0;
        RLinkedListNode<Actor*>* cullingNode = nullptr;
        /// How often the walk has reached it while enabled, for the inspector and tests.
        int walkSteps = 0;
    };

    /// What one frame may spend: a culling actor costs 2, any other enabled one 1.
    static constexpr int kCostBudget = 100;

    static void Initialize();
    static void Update();
    static void OnGameStop();

    static void AddActor(RGUIActorRender* actorRender);
    static void RemoveActor(RGUIActorRender* actorRender);
    static void OnEnable(RGUIActorRender* actorRender);
    static void OnDisable(RGUIActorRender* actorRender);
    static void OnDestroy(RGUIActorRender* actorRender);
    static void SetIsUseLODCulling(RGUIActorRender* actorRender, bool useCulling, int lodLevelBias);
    static void SetUseMeshLodLevel(RGUIActorRender* actorRender, int lodLevel);

    /// For tests and the inspector: null when not registered.
    static const Actor* Find(const RGUIActorRender* actorRender);
    static int GetCullingCount() { return state.cullingActorList.Count(); }

private:
    struct State {
        ObjectPool<Actor> actorItemPool{[](Actor& actor) { actor.Clear(); }};
        bool isInitialized = false;
        std::unordered_map<const RGUIActorRender*, Actor*> actorDic;
        RLinkedList<Actor*> cullingActorList;
        RLinkedListNode<Actor*>* cullingActorIter = nullptr;
    };

    static Actor* Get(const RGUIActorRender* actorRender);
    static void Unlink(Actor& actor);
    static void UpdateCulling();

    static State state;
};

/// The level for a screen share, with the bias added: at or above entry i of the table is level i, 0 for a NaN share,
/// and a sum past the last level (or below 0) is kept within the table.
int ChooseActorLodLevel(float screenSize, int bias);

}  // namespace skiff
