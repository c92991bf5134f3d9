/*
 * Runs one Lua script against a live camera, texture and renderer, then checks from C++ what the
 * script left behind. The graphics context comes first, then the scene objects, then the bindings,
 * because the script uses them all.
 */
#include "host/lua/binding.h"
#include "host/render/camera.h"
#include "host/render/renderer.h"
#include "host/scene/game_object.h"
#include "support/graphics.h"
#include "support/script.h"

namespace skiff {

// These stand outside the unnamed namespace, since inside it they would declare other functions,
// local to this file.
void BindMath(lua::State&);
void BindScene(lua::State&);
void BindHostGraphics(lua::State&);
void BindHostRendering(lua::State&);

namespace {

using namespace test;

TEST(RenderingInLua, ScriptsSteerCamerasAndMaterials) {
    const HeadlessGraphics graphics;
    host::GameObject* object = host::GameObject::Create("Stage");
    object->SetTag("MainCamera");
    object->AddComponent<host::Camera>();
    auto* renderer = object->AddComponent<host::MeshRenderer>();
    renderer->SetSharedMaterial(MakeUnlitMaterial().Get());

    lua::State state;
    for (const auto bind : {BindMath, BindScene, BindHostGraphics, BindHostRendering}) bind(state);
    lua::Library(state, "").Constant("renderer", renderer);
    // An empty result means that no assert failed. One byte is too few for a pixel of four, so the
    // first load must raise an error. The yellow texel times the colour (0, 1, 1) leaves the green
    // that is read back below.
    EXPECT_EQ(RunLua(state, R"(
        local engine = OrvelEngine
        local camera = engine.Camera.main
        camera.orthographic = true
        camera.clearFlags = engine.CameraClearFlags.Depth
        assert(camera:WorldToScreenPoint(Vector3.New(5, 0, 1)).x == 64)

        local texture = engine.Texture2D.New(1, 1)
        assert(not pcall(texture.LoadRawTextureData, texture, "\0"))
        texture:LoadRawTextureData("\255\255\0\255")
        texture:Apply()
        renderer.material.mainTexture = texture
        renderer.material:SetVector(engine.Shader.PropertyToID("_Color"), Vector4.New(0, 1, 1, 1))
        assert(renderer.sharedMaterial:GetColor("_Color").r == 0)
        renderer.sortingOrder = 7
    )"),
              "");
    EXPECT_EQ(renderer->sortingOrder, 7);
    host::Graphics::DrawMesh(*MakeQuad(), {}, *renderer->GetSharedMaterial());
    EXPECT_EQ(ReadPixel(0, 0), kGreen);
}

}  // namespace
}  // namespace skiff
