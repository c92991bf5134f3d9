#pragma once

#include <gtest/gtest.h>

#include "host/base/format.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "render/batch/batch_engine.h"
#include "support/game/ui.h"
#include "ui/canvas/canvas.h"

namespace skiff::test {

/// Vertex colours times "_Color", blended over what is behind.
inline constexpr std::string_view kEffectShader = R"(
    @shader Test/Effect
    @property _MainTex texture white
    @property _Color color 1 1 1 1
    @blend SrcAlpha OneMinusSrcAlpha
    @zwrite off
    @cull Off
    @queue Transparent
    VARYING vec4 tint;
    @vertex
    uniform vec4 _Color;
    void main() {
        tint = aColor * _Color;
        gl_Position = _MatrixVP * _ObjectToWorld * vec4(aPosition.xyz, 1.0);
    }
    @fragment
    void main() { fragColor = tint; }
    @pass Forward
)";

inline constexpr Color32 kStageGrey(64, 64, 64);

/// The real client, in forward frames unless asked for batch frames, with a camera 10 units before the origin looking
/// along z at grey, and the material "effect.mat" of `kEffectShader`. Models are the templates "models/<name>.prefab".
class EffectStage : public testing::Test {
protected:
    explicit EffectStage(Vector2Int screenSize = {320, 240}, bool isBatch = false, int fieldOfView = 50)
        : game(screenSize) {
        game.Set("isUseRBatch", isBatch ? "true" : "false").Set("isUseRBatchDraw", isBatch ? "true" : "false");
        game.Write("shaders/effect.shader", kEffectShader);
        game.Write("builtin/materials/effect.mat.json", R"({"shader": "Test/Effect"})");
        game.Write("assets/models/eye.prefab.json",
                   Format(R"({{"Transform": {{"position": [0, 0, -10]}}, "Camera": {{"tag": "MainCamera",
            "clearFlags": "SolidColor", "backgroundColor": "#404040", "cullingMask": 1, "fieldOfView": {0}, "depth": -1}}}})",
                          fieldOfView));
    }

    /// Before `Boot`.
    void WriteModel(std::string_view name, std::string_view json) {
        game.Write(Format("assets/models/{0}.prefab.json", name), json);
    }

    void Boot() {
        game.Show("{}");
        RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::Depth);
        // Batch frames leave the picture to a sky, and there is none.
        RBatchEngine::isUseRBachSkybox = false;
        Spawn("eye");
    }

    /// From Lua, which keeps it as the global of that name.
    RGUINode* Spawn(std::string_view name) {
        EXPECT_EQ(game.Run(Format(R"({0} = nil; GameObjects.Create("models", "{0}.prefab", false,
            function(id, go) {0} = go; go.name = "{0}" .. id end, LoadPriority.High))",
                                  name)),
                  "");
        EXPECT_TRUE(game.AwaitLua(name));
        return RGUINodeTree::GetNodeInGo(host::GameObject::Find(game.Eval(Format("{0}.name", name))));
    }

    /// Where a point of the world is in the last picture.
    static Color32 ColorAt(const host::Image& picture, Vector3 point) {
        const Vector3 pixel = host::Camera::GetMain()->WorldToScreenPoint(point);
        return picture.GetPixel(ToInt32(pixel.x), ToInt32(pixel.y));
    }

    Ui game;
};

}  // namespace skiff::test
