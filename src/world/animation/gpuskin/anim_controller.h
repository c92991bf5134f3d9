#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/base/ref.h"
#include "loading/load_types.h"
#include "render/objects/texture_object.h"
#include "world/animation/gpuskin/curve_clip.h"

namespace skiff {

class RGUIData;

/// How a GPU-skinned mesh is drawn. Simple and SimpleLerp read the simple bone texture.
SKIFF_ENUM(GPUSkinAnimMode, int, None = 0, TwoBone = 1, OneBone = 2, Simple = 3, SimpleLerp = 4);
/// Of a texture or a curve clip that a controller wants: Override means loaded and held.
SKIFF_ENUM(GPUSkinAssetState, int, None = 0, Loading = 1, Override = 2);

/// One baked texture group: a full and a simple bone texture. Shared by every controller built from the file; what a
/// controller holds of it is its own (`RGUIGPUSkinAnimController::TexHold`).
struct RGUIAnimTexData {
    /// Data only: states name a group by its index in the controller's list.
    int groupID = 0;
    std::string abName, assetName;
    std::array<int, 2> texSize{};
    std::string abNameSimple, assetNameSimple;
    std::array<int, 2> texSizeSimple{};
};

/// Data only: nothing acts on a transition.
struct RGUIAnimClipTransitionData {
    void Clear() { *this = {}; }

    int destNameHash = 0;
    float destStateTime = 0, duration = 0, offset = 0;
    bool orderedInterruption = false;
    float exitTime = 0;
    bool hasExitTime = false, hasFixedDuration = false, canTransitionToSelf = false, hasComditions = false;
};

/// One baked state of one layer, as the UI data file holds it. Shared, read-only.
struct RGUIAnimatorClipData {
    /// Seconds: half of the frames' time for a 60-frame state.
    float ConsistentAnimLength() const;

    bool isFrameRate60 = false;
    bool isLooping = false;
    int layer = 0;
    int nameHash = 0;
    int frameLength = 0;
    /// Texel index of the state's first frame, in the full and in the simple texture.
    int animPosIndex = 0;
    int animGroupID = 0;
    int animPosIndexSimple = 0;
    std::string stateName;
    std::vector<std::string> overrideClipNames;
    std::vector<RGUIAnimClipTransitionData*> transitionDatas;
    /// Of its curve clip; empty when the clip's guid is unknown.
    std::string clipABName, clipAssetName;
};

/// A curve clip that a controller wants.
struct GPUSkinAnimClipLoad {
    void Clear() { *this = {}; }

    GPUSkinAssetState state = GPUSkinAssetState::None;
    Ref<GPUSkinAnimationClip> clip;
    std::string abName, assetName;
};

/// The states of one animator layer of a template, shared by its instances.
class RGUIGPUSkinAnimLayerController {
public:
    void Initialize();
    void IncRef() { ++refCount; }
    void DecRef();
    /// Null while not initialised.
    const RGUIAnimatorClipData* GetAnimClipData(int nameHash) const;
    bool ExistState(int nameHash) const { return nameHash2AnimDataDic.contains(nameHash); }
    void ReleaseAll() { isInit = false; }
    void Clear();

    std::vector<const RGUIAnimatorClipData*> animClipDatas;
    bool isInit = false;
    int refCount = 0;
    /// Kept, never read.
    std::unordered_map<int, int> stateIndexDic;
    std::unordered_map<int, const RGUIAnimatorClipData*> nameHash2AnimDataDic;
};

/// What every instance of a GPU-skinned template shares: the bone count, the texture groups, the layers' states, and
/// the loading and counting of the textures and curve clips that the instances draw and sample. Textures and clips
/// are held only while an instance is enabled. Taken from `GPUSkinPool`; its file lives while it does.
class RGUIGPUSkinAnimController {
public:
    /// A group's texture in one of its two forms, as this controller holds it.
    struct TexHold {
        GPUSkinAssetState state = GPUSkinAssetState::None;
        Ref<RTexture> texture;
    };

    void Initialize();
    void IncRef();
    void DecRef();
    void IncRefRes() { ++refResCount; }
    void DecRefRes();
    /// Only raises the priority of what is loading.
    void SetLoadPriority(LoadPriority priority);
    /// At most once a host frame, whoever calls it.
    void LateUpdate();

    /// Null while uninitialised or loading. Simple takes the simple texture.
    RTexture* GetAnimTex(int texID, GPUSkinAnimMode animMode);
    /// Counts the times that any controller let go of its textures: a texture that `GetAnimTex` gave stays held
    /// while this stands.
    static uint64_t GetTexReleaseCount() { return texReleaseCount; }
    std::array<int, 2> GetBoneTexSize(int texID, GPUSkinAnimMode animMode) const;
    /// Null while loading; asks for the load the first time.
    GPUSkinAnimationClip* TryGetAnimClip(const std::string& abName, const std::string& assetName);
    /// The same for a state's curve clip, found by the state record after the first time rather than by its names.
    GPUSkinAnimationClip* TryGetAnimClip(const RGUIAnimatorClipData& state);

    void AddBoneNode(BoneNode* boneNode);
    void RemoveBoneNode(BoneNode* boneNode);
    /// Asks the clip for every bone id registered, once for each id however many bone nodes share it.
    void UpdateBoneNodeIDs(GPUSkinAnimationClip& animationClip);
    void ClearBoneNodeIDs();

    /// For the pool: the controller's state is reset by `DecRef`.
    void Clear() {}

    std::string abName;
    bool isFrameRate60 = false;
    int boneCount = 0;
    int prefabID = -1;
    /// The player's node within its template, since each of its players bakes a character of its own.
    int playerLinkID = -1;
    std::vector<const RGUIAnimTexData*> animTexDatas;
    std::vector<RGUIGPUSkinAnimLayerController*> layerControllers;
    bool isInit = false;
    int refCount = 0;
    int refResCount = 0;
    int updateFrameCount = -1;
    /// Transitions of the full and the simple texture by state. The system never fills them; whatever they hold goes
    /// back to its pool when the controller lets go of its textures and clips.
    std::unordered_map<int, RGUIAnimClipTransitionData*> crossFadeConditionDic, crossFadeConditionSimpleDic;
    LoadPriority loadPriority = LoadPriority::ActorAnimationClip;
    /// Holds the file whose records the controller points at.
    Ref<RGUIData> file;

    // What it holds, by group: never in the shared group records, which other controllers read too.
    std::vector<TexHold> texLoadStates, texLoadStatesSimple;
    std::vector<int> loadingTexIDs, loadingSimpleTexIDs;
    std::vector<GPUSkinAnimationClip*> gpuskinAnimationClips;
    std::unordered_map<std::string, std::unordered_map<std::string, GPUSkinAnimClipLoad*>> clipLoadStates;
    std::vector<GPUSkinAnimClipLoad*> animClipLoads;
    /// The entries of `clipLoadStates` by the state records of `file` that name them, which players ask for every
    /// frame; emptied with it. In the order first asked for: a template has a few states, which a short walk over
    /// them finds sooner than a hash would.
    std::vector<std::pair<const RGUIAnimatorClipData*, GPUSkinAnimClipLoad*>> clipLoadsByState;
    std::unordered_set<BoneNode*> updateBoneNodeIDs;
    std::unordered_map<int, int> updateBoneNodeIDCounter;

private:
    bool TryGetOrLoadTex(int texID, bool isSimple);
    TexHold* HoldOf(int texID, bool isSimple);
    /// The textures, clips and bone requests, which only enabled instances hold.
    void ReleaseResources();
    void ReleaseTextures();
    void ReleaseClips();
    GPUSkinAnimClipLoad& LoadOf(const std::string& abName, const std::string& assetName);
    GPUSkinAnimationClip* TryGetAnimClip(GPUSkinAnimClipLoad& load);
    void ReturnToPool();

    static inline uint64_t texReleaseCount = 0;
};

/// The controllers by template id (the node tree's number plus the file's number × 100000) and the player's node in
/// that template: the instances of a template share each player's controller, and two players of one template, which
/// may play characters of different bakes, never share one.
class RGUIGPUSkinAnimControllerShared {
public:
    static RGUIGPUSkinAnimController* GetController(int prefabID, int playerLinkID);
    static void AddController(int prefabID, int playerLinkID, RGUIGPUSkinAnimController* controller);
    static void RemoveController(int prefabID, int playerLinkID, std::string_view abNmae);
    static int GetCount();
    static void Clear();
};

}  // namespace skiff
