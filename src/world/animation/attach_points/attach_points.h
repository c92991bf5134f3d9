#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "host/math/vector.h"
#include "loading/load_types.h"
#include "world/animation/gpuskin/anim_controller.h"

namespace skiff {

/// One frame of an attach point, in its parent's space.
struct AttachPointData {
    Vector3 localPosition;
    Vector3 localEulerAngles;
    Vector3 localScale;
};

/// A state that has attach-point data, and where that data lives.
struct AttachPointABInfo {
    int nameHash = 0;
    std::string abName;
    std::string assetName;
};

/// One attach-point track of one animation state: a baked transform for each frame, or one for all time.
struct AnimAttachPointTrsData {
    /// Frames 1/60 s apart instead of 1/30 s.
    bool isFrameRate60 = false;
    /// Static: `stopData` stands for every time.
    bool isStop = false;
    /// The attach points that use this track.
    std::vector<int> indexs;
    bool isLooping = false;
    std::vector<AttachPointData> attachPointArray;
    AttachPointData stopData;

    /// `passTime` is in seconds since the state started. A time before the start gives the first frame.
    AttachPointData GetLocalPosition(float passTime) const;
};

/// The attach-point tracks of one animation state.
struct AnimAttachPointData {
    int nameHash = 0;
    std::vector<AnimAttachPointTrsData> trsDataArray;

    /// Maps each attach point to its track, once; a point listed by two tracks stays with the first.
    void Init();
    /// All zeros for an attach point without a track.
    AttachPointData GetAttachPointData(int index, float passTime) const;

private:
    bool isInit = false;
    std::unordered_map<int, const AnimAttachPointTrsData*> indexDataDic;
};

/// The attach-point assets of one animator layer, counted by the characters that use them. Loading them into the
/// slots is left to whoever plays attach points; the count releases what was loaded when it falls below 1.
class ActorAttachPointLayerController {
public:
    void Initialize();
    void IncRef();
    void DecRef();
    bool IsAttachPointFinish() const { return isAttachPointFinish; }

    int defaultNameHash = 0;
    std::vector<AttachPointABInfo> attachPointABInfos;
    LoadPriority loadPriority = LoadPriority::ActorAnimationClip;

    // Filled by whoever loads the assets.
    bool isAttachPointFinish = false;
    std::unordered_map<int, AnimAttachPointData*> attachPointAssetDic;
    /// The load state of each entry of `attachPointABInfos`, as the GPU-skin assets keep theirs.
    std::vector<GPUSkinAssetState> assetStates;
    std::unordered_map<int, int> stateIndexDic;
    std::vector<int> loadingSlotList;
    std::vector<int> loadedSlotList;

    int GetRefCount() const { return refCount; }
    bool IsInit() const { return isInit; }

private:
    void ReleaseAll();

    bool isInit = false;
    int refCount = 0;
};

/// The attach points of one character, a layer controller for each animator layer.
struct ActorAttachPointController {
    int defaultNameHash = 0;
    std::vector<ActorAttachPointLayerController> layerControllers;
    std::vector<int> attachPointIndexs;

    void IncRef();
    void DecRef();
};

/// An asset of the attach-point family with no fields of its own.
struct GPUSkinAnimGroupConfig {};

}  // namespace skiff
