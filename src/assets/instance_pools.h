#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loading/asset_key.h"
#include "loading/load_types.h"

namespace skiff {
namespace host {
class GameObject;
class Object;
class Transform;
}  // namespace host

/// `GameObjects` makes instances of templates within per-frame budgets, and parks released ones to be used again.
///
/// A request gives an id, or 0 and no completion if it is refused. Its completion comes once, with the id and the
/// instance, or with 0 and null if the template failed to load; above `High` that may be before the request returns.
/// There is none for a request that was released first, or whose parent went while the instance was being built.
class GameObjects {
public:
    SKIFF_MEMBER_ENUM(State, int, None, WaitLoad, Loading, LoadFail, LoadCancel, LoadSucc,
                      LoadSuccAndPreLoadingAttachAsset, LoadSuccAndPreLoadedAttachAsset, LoadSuccAndCreating,
                      LoadSuccButCancelCreate, LoadSuccAndAsyncCreating, LoadSuccAndCreated,
                      LoadSuccAndCreatedButInPool);

    using Completion = std::function<void(int id, host::GameObject* instance)>;
    /// Runs some time after an instance was parked, and before it is used again. Not for one that is destroyed.
    using Cleanup = std::function<void(host::GameObject* instance)>;

    /// Lets a request decide which later requests may have its instance. It must last until its `Dispose`.
    class IRequester {
    public:
        virtual void OnCreate(host::GameObject* gameObject) = 0;
        /// The request got the instance that was parked by the request of `iOldRequester`, which may be null.
        virtual void OnGetInPool(IRequester* iOldRequester) = 0;
        virtual bool IsCanGetInObjPool(IRequester* iRequester) = 0;
        virtual void Dispose() = 0;

    protected:
        ~IRequester() = default;
    };

    struct Statistics {
        /// Instances that exist, the parked ones included.
        int goCount = 0;
        int goCountInPool = 0;
        int waitLoadCount = 0;
        int waitCreatCount = 0;
    };

    static constexpr int maxCountInPool = 100;
    // Instances of these two are parked without limit, but only once what was hung under them has gone.
    static constexpr std::string_view moveableobjPrefabName = "moveableobejct.prefab";
    static constexpr std::string_view followUiPrefabName = "followui.prefab";

    static inline bool isUseBudgetLimit = true;
    static inline bool isUseGoPool = true;

    static void Initialize();
    /// Calls nobody back.
    static void OnGameStop();

    /// A request that waits for its template.
    struct WaitLoadItem {
        int goItemId = 0;
        std::string bundleName;
        std::string assetName;
    };
    struct InspectorInfo {
        /// By load priority, each in its waiting order.
        std::array<std::vector<WaitLoadItem>, kLoadPriorityCount> waitLoadLists;
    };
    /// A copy of the wait lists, for the inspector.
    static void GetInspectorInfo(InspectorInfo& info);
    static void Update();

    static int Create(std::string_view bundleName, std::string_view assetName, bool useGoPool, Completion complete,
                      LoadPriority loadPriority, host::Transform* parent);

    // These take the names as ids from `StringPool::LuaStringToId`. The attach forms load the assets that are attached
    // to the template before they make the instance.
    static int CreateInId(int bundleNameId, int assetNameId, bool useGoPool, Completion complete,
                          LoadPriority loadPriority, host::Transform* parent);
    static int CreateAndAttachInId(int bundleNameId, int assetNameId, bool useGoPool, Completion complete,
                                   LoadPriority loadPriority, host::Transform* parent);
    static int LuaCreateInId(int bundleNameId, int assetNameId, bool useGoPool, int completeFunId,
                             LoadPriority loadPriority, host::Transform* parent);
    static int LuaCreateAndAttachInId(int bundleNameId, int assetNameId, bool useGoPool, int completeLuaFunId,
                                      LoadPriority loadPriority, host::Transform* parent);
    static int InternalCreate(std::string_view bundleName, std::string_view assetName, bool useGoPool,
                              Completion complete, int completeFunId, LoadPriority loadPriority,
                              host::Transform* parent, bool isPreloadAttach, IRequester* iRequester);

    /// An instance now, or null if the template is not at hand. Release it with `ReleaseInObj`.
    static host::GameObject* TryGetOrCreate(std::string_view bundleName, std::string_view assetName, bool useGoPool,
                                            host::Transform* parent);
    static host::GameObject* TryGetOrCreateInId(int bundleNameId, int assetNameId, bool useGoPool,
                                                host::Transform* parent);

    /// Cancels a request, or parks or destroys its instance: with `isDelayDestroy`, in the next pass.
    static void Release(int goItemId, Cleanup cleanup = {}, bool isDelayDestroy = false);
    /// False for an object that is not a live instance. After a stop, any scene object is destroyed.
    static bool ReleaseInObj(host::Object* obj, Cleanup cleanup = {});

    /// The seconds that a parked instance of each life level is kept.
    static void SetlifeTimes(int time0, int time1, int time2, int time3);

    static bool IsLoadComplete(int gameId);
    static bool IsGoUsing(const host::GameObject* gameObject);
    /// The names are good while the instance is live.
    static std::optional<AssetKeyView> TryGetGoAbAssetName(const host::GameObject* gameObject);
    static const Statistics& GetStatistics();

    /// The node tree tells of every node that it destroys.
    static void OnDestroyRGUIGo(const host::GameObject* gameObject, int nodeId);
};

}  // namespace skiff
