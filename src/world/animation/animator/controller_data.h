#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/animation/controller.h"
#include "host/base/ref.h"

namespace skiff {

class MemStream;
class RGUIAnimator;
class RGUIAnimationRuntime;
class RGUIAnimatorRuntime;
class RGUITargetNodes;

/// Parameter kinds as the data stores them; any other value is kept and ignored.
enum class RGUIAnimatorParameterType : int { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
SKIFF_ENUM(RGUIAnimatorConditionMode, int, If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7);

struct RGUIAnimatorParameterData {
    std::string paraName;
    int nameHash = 0;
    int paraType = 0;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct RGUIAnimatorConditionData {
    int mode = 0;
    std::string parameter;
    float threshold = 0;
    /// The first of the controller's parameters by that name, found once as the controller is read; -1 for none.
    int parameterIndex = -1;
};

struct RGUIAnimatorTransitionData {
    float duration = 0;
    /// 1 when the data holds a value that is not above 0.
    float exitTime = 1;
    bool hasExitTime = false;
    int destStateNameHash = 0;
    bool isDestExit = false;
    std::vector<RGUIAnimatorConditionData> conditionDatas;
};

struct RGUIAnimatorAction {
    std::string eventName;
    std::string eventParam;
};

struct RGUIAnimatorStateData {
    std::string stateName;
    std::string clipABName;
    std::string clipAssetName;
    int fullNameHash = 0;
    int shortNameHash = 0;
    int clipGUIDHash = 0;
    float clipLength = 0;
    int clipWrapMode = 0;
    std::vector<RGUIAnimatorTransitionData> transitionDatas;
    float speed = 1;
    int speedMultiplierHashName = 0;
    std::vector<RGUIAnimatorAction> enterActions;
    std::vector<RGUIAnimatorAction> exitActions;
};

/// One layer's states, in data order, with a lookup by short name hash in which the first of a hash stays.
struct RGUIAnimatorStateMachineData {
    int layerIndex = 0;
    int defaultStateNameHash = 0;
    std::vector<RGUIAnimatorStateData> states;
    std::unordered_map<int, int> stateDataDic;

    const RGUIAnimatorStateData* GetStateData(int shortNameHash) const;
    const RGUIAnimatorStateData* GetStateData(std::string_view stateName) const;
    /// The first state whose clip asset name is `clipName` followed by exactly five characters.
    const RGUIAnimatorStateData* GetStateDataByClipName(std::string_view clipName) const;
};

struct RGUIAnimatorLayerData {
    std::string layerName;
    float weight = 0;
    RGUIAnimatorStateMachineData stateMachineData;
};

/// One controller of section 20: shared, read-only, by every runtime built on it until the game stops.
struct RGUIAnimatorControllerData {
    std::vector<RGUIAnimatorLayerData> layerDatas;
    std::vector<RGUIAnimatorParameterData> parameterDatas;
};

/// Per animator: a clip played at another length or wrap mode.
struct RGUIOverrideClipItem {
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("clipGuidHash", originGUIDHash);
        f.Float("length", overrideLength);
        f.Byte("wrapMode", overrideWrapMode);
    }

    /// The `clipGUIDHash` of the states whose clip this replaces.
    int originGUIDHash = 0;
    float overrideLength = 0;
    int overrideWrapMode = 0;
};

/// Where a layer stands, as state queries give it. All zero for none, and then without a state name; the host's
/// animator tells no names, and gives the empty one.
struct RGUIAnimatorStateInfo {
    std::optional<std::string> stateName;
    int fullPathHash = 0;
    int shortNameHash = 0;
    float length = 0;
    float speed = 0;
    bool loop = false;

    /// By the state name when there is one, else by the short name hash.
    bool IsName(std::string_view name) const;
};

/// The controllers of section 20 by bundle and name, the runtimes made from them, and the host override controllers
/// shared per UI data file and controller id. Its statics live from the section's reading to the game's stop.
class RGUIAnimators {
public:
    static void Initialize() {}
    static void OnGameStop();
    /// Reads section 20. A count that runs past the section throws to the init config, which names the section; a
    /// controller whose name its bundle has already is logged and dropped.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);

    static const RGUIAnimatorControllerData* FindController(std::string_view abName, std::string_view assetName);
    static bool HasBundle(std::string_view abName);

    /// Sets a cleared runtime up on the controller; false, with the miss logged, when there is none. The caller
    /// clears it again by `RGUIAnimatorRuntime::Clear`.
    static bool SetUpRuntime(RGUIAnimatorRuntime& runtime, std::string_view abName, std::string_view assetName,
                             RGUIAnimator* animator);
    /// A pooled legacy runtime, given back by `ReleaseAnimationRuntime`.
    static RGUIAnimationRuntime* CreateAnimationRuntime();
    static void ReleaseAnimationRuntime(RGUIAnimationRuntime* runtime);
    /// The target-node maps of every clip player; one comes back empty.
    static RGUITargetNodes* TakeNodeDic();
    static void ReturnNodeDic(RGUITargetNodes* nodes);

    /// One reference taken; the same controller for the same file and id until its last release destroys it. Its
    /// base comes from the asset front, and is given back when the override controller goes.
    static Ref<host::AnimatorOverrideController> GetAnimatorOverrideController(int rguiDataId, int controllerID,
                                                                               std::string_view baseAbName,
                                                                               std::string_view baseAssetName);
    static void ReleaseAnimatorOverrideController(int rguiDataId, int controllerID);
};

}  // namespace skiff
