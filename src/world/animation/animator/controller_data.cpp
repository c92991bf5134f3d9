/*
 * Reads animator controllers from a binary section into a table by bundle and controller name,
 * then answers lookups of controllers, states and clips from it. Reading has to come before any
 * lookup, and the pointers that lookups give out last until the game stop clears the table. A
 * second, separate table counts the users of each host override controller, creating it at the
 * first request and destroying it at the last release.
 */
#include "world/animation/animator/controller_data.h"

#include <algorithm>
#include <map>

#include "assets/animation_pools.h"
#include "assets/load_pools.h"
#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

/// Ids of override controllers are below this; it also spaces the keys of one UI data file apart from the next.
constexpr int kControllerKeySpan = 100000;
// How many characters a clip's asset name has beyond the clip name; only their number is tested,
// not what they are.
constexpr int kClipExtensionLength = 5;

// An entry lives from the first get to the release that brings `refCount` to 0; a fresh one has no
// controller and a count of 0.
struct AnimatorControllerItem {
    Ref<host::AnimatorOverrideController> overrideController;
    /// The base asset taken from the asset front, given back with the override controller.
    host::Object* base = nullptr;
    int refCount = 0;
};

// `std::map` never moves its elements, so a controller's address stays good while other bundles
// and controllers are added. `std::less<>` lets a `string_view` be looked up without building a
// string.
struct RegistryState {
    std::map<std::string, std::map<std::string, RGUIAnimatorControllerData, std::less<>>, std::less<>> abDic;
    std::map<int, AnimatorControllerItem> ControllerItemDic;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

// Leaves the id it read in `lastId`, so that an error logged further up can tell how far the
// reading had come. The text is copied, so the data does not refer back to the pool.
std::string ReadString(MemStream& stream, int& lastId, bool ascii) {
    lastId = stream.ReadInt();
    return std::string(StringPool::GetString(lastId, ascii));
}

std::vector<RGUIAnimatorAction> ReadActions(MemStream& stream, int& lastId) {
    std::vector<RGUIAnimatorAction> actions(stream.ReadByte());
    for (RGUIAnimatorAction& action : actions) {
        action.eventName = ReadString(stream, lastId, false);
        action.eventParam = ReadString(stream, lastId, false);
    }
    return actions;
}

// The order of these reads is the data format: nothing in the stream marks a field, so swapping,
// adding or leaving out a read shifts everything after it. It differs from the order of the
// struct's members.
RGUIAnimatorStateData ReadState(MemStream& stream, int& lastId) {
    RGUIAnimatorStateData state;
    state.stateName = ReadString(stream, lastId, false);
    state.clipABName = ReadString(stream, lastId, true);
    state.clipAssetName = ReadString(stream, lastId, true);
    state.fullNameHash = stream.ReadInt();
    state.shortNameHash = stream.ReadInt();
    state.speed = stream.ReadFloat();
    state.speedMultiplierHashName = stream.ReadInt();
    state.clipGUIDHash = stream.ReadInt();
    state.clipLength = stream.ReadFloat();
    state.clipWrapMode = stream.ReadByte();
    state.enterActions = ReadActions(stream, lastId);
    state.exitActions = ReadActions(stream, lastId);
    state.transitionDatas.resize(stream.ReadByte());
    for (RGUIAnimatorTransitionData& transition : state.transitionDatas) {
        transition.destStateNameHash = stream.ReadInt();
        transition.duration = stream.ReadFloat();
        const float exitTime = stream.ReadFloat();
        // A stored 0.75 stays 0.75, while 0, a negative number or NaN fails the comparison and
        // becomes 1. `hasExitTime` is read on its own and is not affected.
        transition.exitTime = exitTime > 0 ? exitTime : 1;
        transition.hasExitTime = stream.ReadBool();
        transition.isDestExit = stream.ReadBool();
        transition.conditionDatas.resize(stream.ReadByte());
        for (RGUIAnimatorConditionData& condition : transition.conditionDatas) {
            condition.parameter = ReadString(stream, lastId, false);
            condition.mode = stream.ReadByte();
            condition.threshold = stream.ReadFloat();
        }
    }
    return state;
}

// Works in two passes: the first reads the parameters and then the layers in stream order, the
// second links each condition to its parameter.
RGUIAnimatorControllerData ReadController(MemStream& stream, int& lastId) {
    RGUIAnimatorControllerData data;
    data.parameterDatas.resize(stream.ReadByte());
    for (RGUIAnimatorParameterData& parameter : data.parameterDatas) {
        parameter.paraName = ReadString(stream, lastId, true);
        parameter.nameHash = stream.ReadInt();
        parameter.paraType = stream.ReadByte();
        // How many bytes follow depends on the kind: a trigger or an unknown kind has no default
        // stored, so nothing is read for it. A kind that stores one needs its own case, or the
        // next parameter is read from the wrong place.
        switch (static_cast<RGUIAnimatorParameterType>(parameter.paraType)) {
            case RGUIAnimatorParameterType::Float: parameter.defaultFloat = stream.ReadFloat(); break;
            case RGUIAnimatorParameterType::Int: parameter.defaultInt = stream.ReadInt(); break;
            case RGUIAnimatorParameterType::Bool: parameter.defaultBool = stream.ReadBool(); break;
            default: break;
        }
    }
    data.layerDatas.resize(stream.ReadByte());
    for (RGUIAnimatorLayerData& layer : data.layerDatas) {
        layer.layerName = ReadString(stream, lastId, false);
        layer.weight = stream.ReadFloat();
        RGUIAnimatorStateMachineData& machine = layer.stateMachineData;
        machine.layerIndex = stream.ReadByte();
        machine.defaultStateNameHash = stream.ReadInt();
        machine.states.resize(stream.ReadByte());
        for (std::size_t i = 0; i < machine.states.size(); ++i) {
            machine.states[i] = ReadState(stream, lastId);
            // Stores a position, not a pointer, so the lookup stays right when the data is copied
            // or moved. With short hashes 7, 9, 7 the table holds 7 to 0 and 9 to 1; the third
            // state stays in `states` and can still be found by name.
            machine.stateDataDic.try_emplace(machine.states[i].shortNameHash, static_cast<int>(i));
        }
    }
    // Conditions find their parameters here rather than by name at every check.
    for (RGUIAnimatorLayerData& layer : data.layerDatas) {
        for (RGUIAnimatorStateData& state : layer.stateMachineData.states) {
            for (RGUIAnimatorTransitionData& transition : state.transitionDatas) {
                for (RGUIAnimatorConditionData& condition : transition.conditionDatas) {
                    const auto found = std::ranges::find(data.parameterDatas, condition.parameter,
                                                         &RGUIAnimatorParameterData::paraName);
                    // With parameters a, b, c, a condition on b gets index 1; one that names no
                    // parameter keeps -1. The index relies on `parameterDatas` keeping its order
                    // from here on.
                    if (found != data.parameterDatas.end())
                        condition.parameterIndex = static_cast<int>(found - data.parameterDatas.begin());
                }
            }
        }
    }
    return data;
}

// File 2 with controller 7 gives 200007. Keys of different files stay apart only while controller
// ids are below the span. The sum is done unsigned because a large file id may wrap, which signed
// arithmetic does not allow.
int KeyOf(int rguiDataId, int controllerID) {
    return static_cast<int>(static_cast<uint32_t>(controllerID) +
                            static_cast<uint32_t>(rguiDataId) * static_cast<uint32_t>(kControllerKeySpan));
}

}  // namespace

const RGUIAnimatorStateData* RGUIAnimatorStateMachineData::GetStateData(int shortNameHash) const {
    const auto found = stateDataDic.find(shortNameHash);
    return found == stateDataDic.end() ? nullptr : &states[found->second];
}

// Walks the states in data order and compares text, so it also reaches a state that the hash
// lookup leaves out as a duplicate.
const RGUIAnimatorStateData* RGUIAnimatorStateMachineData::GetStateData(std::string_view stateName) const {
    for (const RGUIAnimatorStateData& state : states)
        if (state.stateName == stateName) return &state;
    return nullptr;
}

const RGUIAnimatorStateData* RGUIAnimatorStateMachineData::GetStateDataByClipName(std::string_view clipName) const {
    for (const RGUIAnimatorStateData& state : states) {
        const std::string_view asset = state.clipAssetName;
        // For the clip name "run", an asset name matches when it is 8 characters long and starts
        // with "run". The length test keeps "run" from matching the asset of a longer name such as
        // "runfast".
        if (asset.size() == clipName.size() + kClipExtensionLength && asset.starts_with(clipName)) return &state;
    }
    return nullptr;
}

bool RGUIAnimatorStateInfo::IsName(std::string_view name) const {
    // A name that is present but empty counts as no name, so the hash decides.
    if (stateName && !stateName->empty()) return name == *stateName;
    return host::StringToHash(name) == shortNameHash;
}

void RGUIAnimators::OnGameStop() {
    // Every pointer from `FindController`, and every state pointer taken through one, is invalid
    // after this.
    State().abDic.clear();
    // Still-listed override controllers are dropped as they are, not destroyed.
    State().ControllerItemDic.clear();
}

void RGUIAnimators::ReadDataInBuffer(MemStream& stream, int offset, int /*size*/) {
    stream.SetPosition(offset);
    const int groupCount = stream.ReadShort();
    int lastId = 0;
    for (int group = 0; group < groupCount; ++group) {
        const std::string bundleName = ReadString(stream, lastId, true);
        // A bundle that comes up in a second group adds to its first one, and a bundle with no
        // controllers still gets an entry, so `HasBundle` is true for it.
        auto& controllers = State().abDic[bundleName];
        const int controllerCount = stream.ReadShort();
        for (int i = 0; i < controllerCount; ++i) {
            const std::string controllerName = ReadString(stream, lastId, true);
            // Read in full before the name is checked: even a controller that is then dropped has
            // to move the stream past its bytes, or the next one would start in the middle of it.
            // On a repeated name the first controller stays.
            RGUIAnimatorControllerData data = ReadController(stream, lastId);
            if (!controllers.try_emplace(controllerName, std::move(data)).second)
                Log::Error(Format("Exception: {0}, strID:{1}, {2}, \n {3}", bundleName, lastId, controllerName,
                                  "An item with the same key has already been added."));
        }
    }
}

const RGUIAnimatorControllerData* RGUIAnimators::FindController(std::string_view abName, std::string_view assetName) {
    const auto bundle = State().abDic.find(abName);
    if (bundle == State().abDic.end()) return nullptr;
    const auto found = bundle->second.find(assetName);
    return found == bundle->second.end() ? nullptr : &found->second;
}

bool RGUIAnimators::HasBundle(std::string_view abName) {
    return State().abDic.contains(abName);
}

Ref<host::AnimatorOverrideController> RGUIAnimators::GetAnimatorOverrideController(int rguiDataId, int controllerID,
                                                                                   std::string_view baseAbName,
                                                                                   std::string_view baseAssetName) {
    // Creates an empty entry for a new key. The base names count only while the entry has no
    // controller; a later call with other names gets the existing one.
    AnimatorControllerItem& item = State().ControllerItemDic[KeyOf(rguiDataId, controllerID)];
    if (!item.overrideController) {
        // A base still held by an entry without a controller goes back before the field is
        // overwritten, or the reference to it would be lost.
        if (item.base) AssetLoadPools::ReleaseInObj(item.base);
        item.base = AssetLoadPools::TryGetAsset(baseAbName, baseAssetName, &kAnimatorControllerType);
        // Null when the asset is missing or of another type, and the override controller is then
        // made on null. `item.base` keeps the asset as it was taken, so it is given back either
        // way.
        auto* base = dynamic_cast<host::RuntimeAnimatorController*>(item.base);
        item.overrideController = MakeRef<host::AnimatorOverrideController>(base);
    }
    ++item.refCount;
    return item.overrideController;
}

void RGUIAnimators::ReleaseAnimatorOverrideController(int rguiDataId, int controllerID) {
    auto& items = State().ControllerItemDic;
    const auto found = items.find(KeyOf(rguiDataId, controllerID));
    if (found == items.end()) {
        Log::Error(Format("BigBug! ReleaseAnimatorOverrideController Error! controllerID:{0}, rguiDataId:{1}",
                          controllerID, rguiDataId));
        return;
    }
    AnimatorControllerItem& item = found->second;
    // Two gets need two releases: the first takes the count from 2 to 1 and leaves everything in
    // place, the second reaches 0 and tears the entry down.
    if (--item.refCount < 0) {
        Log::Error(Format(
            "BigBug! ReleaseAnimatorOverrideController refCount Error! controllerID:{0} refCount:{1}, rguiDataId:{2}",
            controllerID, item.refCount, rguiDataId));
        return;
    }
    if (item.refCount == 0) {
        // Moved into a local so that the controller outlives its entry. `item` and `found` are
        // dead after the erase, and `Destroy` runs last, when the table no longer lists the
        // controller.
        const Ref<host::AnimatorOverrideController> controller = std::move(item.overrideController);
        // The base taken from the asset front goes back with its override controller.
        if (item.base) AssetLoadPools::ReleaseInObj(item.base);
        items.erase(found);
        if (controller) controller->Destroy();
    }
}

}  // namespace skiff
