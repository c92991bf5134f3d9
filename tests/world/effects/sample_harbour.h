#pragma once

#include <gmock/gmock.h>

#include "host/base/format.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "support/frames.h"
#include "support/game/game.h"
#include "support/input.h"
#include "support/paths.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"

namespace skiff::test {

/// The sample in the real client, with its own settings until a test changes them, and the way of a player into its
/// harbour.
class SampleGame : public testing::Test {
protected:
    SampleGame() : game({640, 360}) { game.Copy(SourcePath("sample")); }

    static host::GameObject* TryFind(std::string_view path) {
        host::GameObject* object = host::GameObject::Find(path);
        return object && object->GetActiveInHierarchy() ? object : nullptr;
    }

    static void Press(std::string_view view) {
        const RGUINode& node = *RGUINodeTree::GetNodeInGo(TryFind(Format("GameRoot/UILayer/{0}", view)));
        const Rect rect = node.rectTransform->GetRect();
        Click(RGUICanvas::baseViewCamera->WorldToScreenPoint(node.transform->TransformPoint(Vector3(rect.GetCenter())))
                  .XY());
    }

    /// Boots, and logs in as a player would, with SDL clicks and typing; the harbour follows.
    void LogIn() {
        game.Boot();
        ASSERT_TRUE(game.Await([] { return TryFind("GameRoot/UILayer/Login/Card/Name") && !TryFind("LoadingView"); }));
        StepFrames(10);
        Press("Login/Card/Name");
        StepFrames();
        Type("Ada");
        Press("Login/Card/Start");
    }

    Game game;
};

/// The sample in batch frames when the parameter is true, else in forward frames.
class SampleHarbour : public SampleGame, public testing::WithParamInterface<bool> {
protected:
    SampleHarbour() {
        for (const char* setting : {"isUseRBatch", "isUseRBatchDraw"}) game.Set(setting, GetParam() ? "true" : "false");
    }
};

}  // namespace skiff::test
