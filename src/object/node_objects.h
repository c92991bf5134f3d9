#pragma once

#include <optional>
#include <span>

#include "loading/load_types.h"
#include "object/node.h"

namespace skiff {

struct HostComponentType;
struct NodeTreeRange;

/// `RGUIGameObjects`: the one way to make and destroy scene objects that have nodes.
///
/// A template (`prefab`) is an identifier from RGUIPrefabPools, or a node of an earlier instance, whose subtree is then
/// built afresh from the file. Any other object is copied by the host. A null template gives null.
class RGUIGameObjects {
public:
    struct RootAndJob {
        int asyncCreaterId = 0;
        RGUINode* rootNode = nullptr;
    };

    static inline bool isUseAsyncCreate = true;
    /// Between `Initialize` and `OnGameStop`.
    static inline bool isInitialized = false;

    static void Initialize();
    static void OnGameStop();
    /// Steps the spread instantiations, highest priority first, within one budget for the frame.
    static void Update();

    static bool IsUseAsyncCreate() { return isUseAsyncCreate; }
    static int GetMaxAsyncBudget();
    /// Ignored unless positive.
    static void SettMaxAsyncBudget(int value);
    /// Objects made here, less those destroyed here.
    static int GetTotalGoCount();

    static host::GameObject* Instantiate(host::GameObject* prefab, host::Transform* parent);
    static RGUINode* InstantiateNode(host::GameObject* prefab, host::Transform* parent);
    static RGUINode* InstantiateNodeWithoutTreeInfo(host::GameObject* prefab, host::Transform* parent);

    // A spread instantiation is known by its id until its result is taken or it is cancelled; then the id is used
    // again. Above `RenderSync` its first step comes at once.

    /// 0 for a null template.
    static int AsyncInstantiate(host::GameObject* prefab, host::Transform* parent, LoadPriority loadPriority);
    /// None if no loaded file has the template.
    static std::optional<int> TryAsyncInstantiate(std::string_view abName, std::string_view assetName,
                                                  host::Transform* parent, LoadPriority loadPriority);
    /// The root has its node at once, but no components until the result is taken. None for a template without a tree.
    static std::optional<RootAndJob> AsyncInstantiateAndGetRootNode(host::GameObject* prefab, host::Transform* parent,
                                                                    LoadPriority loadPriority);
    /// Wakes and gives the finished instance; null until then. `isError` is set for an unknown id, and for a job that
    /// failed, which must still be cancelled.
    static RGUINode* TryGetAsyncInstantiateGameObject(int id, bool& isError);
    /// Without `isReleaseNode`, the nodes made so far stay, to be destroyed with whatever they hang under.
    static void TryCancelAsyncInstantiateGameObject(int id, bool isReleaseNode);

    // Nodes without a template. Their components have their defaults.
    static RGUINode* CreateRguiEngineRoot(std::string_view name);
    static RGUINode* CreateTransformNode(std::string_view name, host::Transform* parent);
    static RGUINode* CreateRectTransformNode(std::string_view name, host::Transform* parent);
    static RGUINode* CreateCanvasNode(std::string_view name, host::Transform* parent);
    static RGUINode* CreateCanvasRendererNode(std::string_view name, host::Transform* parent);
    static RGUINode* CreateMeshRendererNode(std::string_view name, host::Transform* parent);
    /// With a transform, and those of the kinds that are host-backed.
    static RGUINode* CreateEmptyNode(std::string_view name, std::span<const ComType> kinds = {});

    /// The object goes from the tree at once, and to the pools over the next frames. Null is ignored.
    static void Destroy(host::GameObject* object);
    /// The same, but an object without a node is gone when this returns.
    static void DestroyImmediate(host::GameObject* object);

    /// Passes a load priority on to the components of an object that load assets.
    static void UpdateAttachLoadPriority(host::GameObject* object, LoadPriority attachPriority);

    // Plain scene objects, without nodes.
    static host::GameObject* CreateSimpleGo(std::string_view name, std::span<const HostComponentType> types,
                                            host::Transform* parent = nullptr);
    /// With an entity and the host components of a group.
    static host::GameObject* CreateSimpleGo(std::string_view name, int componentGroupId, host::Transform* parent);
    static host::GameObject* CreateSimpleGo(std::string_view name, host::Transform* parent = nullptr);
    static void DestroySimpleGo(host::GameObject* object, bool isImmediate);

private:
    static std::optional<NodeTreeRange> TryGetNodeTreeInfo(const host::GameObject& prefab);
    static int GetIncLinkInfoId();
    static RGUINode* InnerCreateNode(std::string_view name, host::Transform* parent, int componentGroupId,
                                     bool isUsePool);
};

}  // namespace skiff
