#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/game_object.h"
#include "loading/load_types.h"
#include "object/node_objects.h"
#include "object/node_tree.h"
#include "support/frames.h"
#include "support/temp_folder.h"

namespace skiff::pack {
class Package;
}

namespace skiff::test {

/// The object engine alone, with no window, server or scripts: the first scene, the engine started on it and stepped by
/// `StepFrames`, and templates packed from inline JSON by the real packer and read by the real reader.
///
///     ObjectWorld world;
///     RGUINode* panel = world.Build(R"({"RectTransform": {"sizeDelta": [200, 80]}, "children": [{"name":
///     "Title"}]})"); StepFrames(); EXPECT_EQ(panel->FindChildNodeByPath("Title")->rectTransform->GetRect().width,
///     100);
class ObjectWorld {
public:
    /// The bundle of every template added here.
    static constexpr std::string_view kBundle = kResourceUIBundle;

    explicit ObjectWorld(MemoryCapacity capacity = MemoryCapacity::Low);
    ObjectWorld(const ObjectWorld&) = delete;
    ObjectWorld& operator=(const ObjectWorld&) = delete;
    ~ObjectWorld();

    /// Adds a template under an asset name such as "cell.prefab", and gives an object to instantiate it by.
    /// Throws pack::PackError.
    host::GameObject* AddTemplate(std::string_view asset, std::string_view json);
    /// Instantiates a template at once, under the UI layer unless told otherwise.
    RGUINode* Build(std::string_view json, RGUINode* parent = nullptr);
    /// The UI data file that holds the templates added so far.
    std::vector<uint8_t> PackTemplates();

    /// A child of "GameRoot", such as "SceneObjLayer".
    RGUINode* GetLayer(std::string_view name = "UILayer") const;
    /// What records look strings, guids and other stages' results up in.
    pack::Package& GetPackage() { return *package; }
    /// Turns frames until everything destroyed is back in the pools.
    void Drain();
    /// Stops the engine and destroys the scene, then starts both afresh. The templates stay known.
    void Restart();

private:
    void Start();
    void Stop();

    TempFolder folder;
    std::unique_ptr<pack::Package> package;
    std::vector<std::pair<std::string, std::string>> templates;
    Ref<host::GameObject> root;
};

}  // namespace skiff::test
