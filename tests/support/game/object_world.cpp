/*
 * Runs the object engine on a bare scene: a root object with its layers, and a component on it
 * that calls the engine in each frame. Templates are kept as JSON text, packed into one data file
 * and read back by the runtime before they are instantiated. Start and Stop mark the life of
 * engine and scene; the constructor, the destructor and Restart are built from them.
 */
#include "support/game/object_world.h"

#include "core/scheduling/frame_time.h"
#include "gameplay/game_layers.h"
#include "host/base/format.h"
#include "loading/cache/memory_pressure.h"
#include "object/create/game_object_pool.h"
#include "object/data/datas.h"
#include "object/object_engine.h"
#include "object/ui_prefab_pools.h"
#include "pack/package.h"
#include "pack/ui/data_file.h"

namespace skiff::test {
namespace {

/// Calls the engine as the game's root object does.
class EngineDriver final : public host::Behaviour {
public:
    EngineDriver() : Behaviour(Ticking::Yes) {}

private:
    void Update() override {
        RGUIEngine::OnGameUpdateStart();
        SRPTime::Update();
        RGUIEngine::UpdateLoad();
        RGUIEngine::Update();
        RGUIEngine::OnGameUpdateEnd();
    }

    void LateUpdate() override {
        RGUIEngine::LateUpdate();
        RGUIEngine::OnGameLateUpdateEnd();
    }
};

}  // namespace

ObjectWorld::ObjectWorld(MemoryCapacity capacity)
    : package(std::make_unique<pack::Package>(pack::ContentFolder(folder.GetPath(), folder.GetPath()))) {
    // Set before Start, so that the engine initialises with the capacity already chosen.
    WebGLMemory::memoryCapacity = capacity;
    GameLayers::NameHostLayers();
    Start();
}

ObjectWorld::~ObjectWorld() {
    Stop();
}

void ObjectWorld::Start() {
    root = host::GameObject::Create("GameRoot");
    for (const char* name : {"UILayer", "UICamera", "SceneObjLayer", "EffectLayer", "LoaderLayer", "EventSystem"}) {
        host::GameObject::Create(name, root->GetTransform());
    }
    // The driver sits on the root, so destroying the root in Stop also ends its calls into the
    // engine.
    root->AddComponent<EngineDriver>();
    RGUIEngine::Initialize(true);
}

void ObjectWorld::Stop() {
    // The engine stops first, while the root and its layers still exist.
    RGUIEngine::OnGameStop();
    root->Destroy();
}

void ObjectWorld::Restart() {
    Stop();
    Start();
}

std::vector<uint8_t> ObjectWorld::PackTemplates() {
    pack::UiDataFile file(*package);
    for (const auto& [asset, json] : templates) file.AddTemplate(kBundle, asset, pack::Source::Parse(asset, json));
    return file.Write();
}

host::GameObject* ObjectWorld::AddTemplate(std::string_view asset, std::string_view json) {
    // Tried alone first, so that a faulty one does not spoil the file for those that follow.
    pack::UiDataFile(*package).AddTemplate(kBundle, asset, pack::Source::Parse(asset, json));
    // From here the template is in every later pack: the third one added makes a file of three,
    // not a file of one.
    templates.emplace_back(asset, json);

    const std::vector<uint8_t> bytes = PackTemplates();
    MemStream stream(bytes);
    if (!RGUIDatas::ReadResourceData(stream)) throw std::runtime_error("the runtime refused what the packer wrote");
    return RGUIPrefabPools::TryGetPrefabIdentifier(kBundle, asset, LoadPriority::LogicSync, true);
}

RGUINode* ObjectWorld::Build(std::string_view json, RGUINode* parent) {
    // The number is the list's length before this template joins it. A fresh world's first build
    // is built0.prefab; after one AddTemplate it would be built1.prefab. The list only grows, so
    // builds do not share a name.
    host::GameObject* identifier = AddTemplate(Format("built{0}.prefab", templates.size()), json);
    return RGUIGameObjects::InstantiateNode(identifier, (parent ? parent : GetLayer())->transform);
}

RGUINode* ObjectWorld::GetLayer(std::string_view name) const {
    return RGUINodeTree::GetNodeInGo(root->GetTransform()->Find(name)->GetGameObject());
}

void ObjectWorld::Drain() {
    constexpr int kMaxFrames = 20'000;
    // One frame goes first, so that counts still at zero from before the engine ran are not taken
    // for the answer.
    StepFrames();
    const auto isDrained = [] {
        return RGUINodeTree::GetWaitReleaseNodeCount() + RGUIGameObjectPool::GetWaitBackPoolGoCount() == 0;
    };
    if (!StepUntil(isDrained, kMaxFrames)) throw std::runtime_error("some objects never got back to the pool");
}

}  // namespace skiff::test
