#pragma once

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "object/com_kinds.h"
#include "object/entity.h"
#include "support/game/object_world.h"
#include "support/log_capture.h"

namespace skiff::test {

/// Reports each hook that reaches it. It takes the place of a kind that templates can name without a record.
class Probe : public RGUICom {
public:
    static constexpr ComType kComType = ComType::NodePrefabList;
    static inline std::function<void(Probe&, std::string_view hook)> listener;

    void NoneReadInPool() override { Tell("read"); }
    void OnLinkInNodeTree() override { Tell("link"); }
    void OnAwakeInNodeTree() override { Tell("awake"); }
    void OnEnableInNodeTree() override { Tell("enable"); }
    void OnDisableInNodeTree() override { Tell("disable"); }
    void OnDestroyInNodeTree() override { Tell("destroy"); }
    void Release() override { Tell("release"); }
    void OnUpdate() override { Tell("update"); }
    void OnLateUpdate() override { Tell("late"); }
    void OnCalcLayout() override { Tell("calc"); }
    void OnControlLayout() override { Tell("control"); }
    void OnRender() override { Tell("render"); }
    void OnPreWillRenderCanvases() override { Tell("pre"); }

    const std::string& GetName() const { return node->GetEntity()->goName; }

private:
    void Tell(std::string_view hook) {
        if (listener) listener(*this, hook);
    }
};

/// A node's JSON, with a rect and a probe.
inline std::string Probed(std::string_view name, std::initializer_list<std::string> children = {},
                          std::string_view more = {}) {
    std::string list;
    for (const std::string& child : children) list += (list.empty() ? "" : ",") + child;
    return Format(R"({{"name": "{0}", {1} "RectTransform": {{}}, "NodePrefabList": {{}}, "children": [{2}]}})", name,
                  more, list);
}

/// A template of `count` nodes: a root and its children.
inline std::string Flat(int count, std::string_view rootFields = {}) {
    std::string children;
    for (int i = 1; i < count; ++i) children += i > 1 ? ",{}" : "{}";
    return Format(R"({{{0} "RectTransform": {{}}, "children": [{1}]}})", rootFields, children);
}

class ProbeTest : public ::testing::Test {
protected:
    ProbeTest() {
        Probe::listener = [this](Probe& probe, std::string_view hook) {
            heard.push_back(Format("{0}:{1}", hook, probe.GetName()));
            if (reaction) reaction(probe, hook);
        };
    }
    ~ProbeTest() override {
        Probe::listener = nullptr;
        EXPECT_EQ(log.Count("BigBug"), expectedBugs);
    }

    /// What was heard since the last call, as "hook:name hook:name", keeping only the hooks named in `hooks`.
    std::string Heard(std::string_view hooks = "read link awake enable disable destroy release") {
        std::string text;
        for (const std::string& line : std::exchange(heard, {})) {
            if (hooks.find(line.substr(0, line.find(':'))) != std::string_view::npos)
                text += (text.empty() ? "" : " ") + line;
        }
        return text;
    }

    // First, so that the kind is given back only once the world has gone.
    const ComKinds::Replacement probeKind = ComKinds::Replace(Kind<Probe>());
    LogCapture log;
    int expectedBugs = 0;
    std::vector<std::string> heard;
    std::function<void(Probe&, std::string_view hook)> reaction;
    ObjectWorld world;
};

}  // namespace skiff::test
