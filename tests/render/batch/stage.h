#pragma once

#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "object/node_objects.h"
#include "render/batch/batch_engine.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/converter.h"
#include "render/objects/materials/material_datas.h"
#include "render/objects/materials/property_blocks.h"
#include "support/game/ui.h"
#include "ui/canvas/canvas.h"

namespace skiff::test {

/// The real client with the batch pipeline drawing. Its scene camera shows one unit as one pixel, with the origin at
/// the screen's lower left corner.
class BatchStage : public testing::Test {
protected:
    static inline const int kColorId = host::PropertyToId("_Color");

    explicit BatchStage(Vector2Int size = {320, 240}) : ui(size), size(size.ToVector2()) {
        ui.Set("isUseRBatch", "true").Set("isUseRBatchDraw", "true");
        for (const char* name : {"a", "b"}) Define(name, R"({"shader": "Qel/Unlit"})");
        Define("sky", R"({"shader": "Qel/Backdrop"})");
    }

    ~BatchStage() override { host::Graphics::SetDrawObserver({}); }

    void Define(std::string_view name, std::string_view json) {
        ui.Write(Format("builtin/materials/{0}.mat.json", name), json);
    }
    static RMaterial* Material(std::string_view name) {
        return MaterialDatas::GetMiscSharedMaterial(Format("{0}.mat", name));
    }

    /// Unlike the main camera, the UI scene camera clears, and needs no backdrop.
    void Boot(std::string_view view = "{}", std::string_view cameraTag = "UISceneCamera") {
        ui.Show(view);
        ASSERT_TRUE(RBatchEngine::IsCanUseRBatchPipeline());
        AddCamera(cameraTag);
    }

    /// On `eye` if it is given, which may have a camera already.
    void AddCamera(std::string_view tag, host::GameObject* eye = nullptr) {
        RGUICanvas::baseViewCamera->SetClearFlags(host::CameraClearFlags::Depth);
        if (!eye) eye = host::GameObject::Create("Eye");
        camera = eye->GetComponent<host::Camera>();
        if (!camera) camera = eye->AddComponent<host::Camera>();
        camera->SetTag(tag);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(size.y / 2);
        camera->SetBackgroundColor(Color::Black());
        camera->SetCullingMask(1);
        camera->GetTransform()->SetPosition(Vector3(size / 2, -100));
        square = MakeSquare();
        if (tag == "MainCamera") Add("sky", size / 2);
    }

    /// One unit across, facing the camera, and fit for combining.
    static Ref<RMesh> MakeSquare() {
        return MakeSquare({Vector2(0, 0), Vector2(0, 1), Vector2(1, 0), Vector2(1, 1)},
                          [](Vector2) { return Vector3(0, 0, -1); });
    }

    /// One unit across, with its corners given by their texture coordinates. Their order decides which way it faces.
    static Ref<RMesh> MakeSquare(const std::array<Vector2, 4>& corners, Vector3 (*normalOf)(Vector2 corner)) {
        using enum host::VertexAttribute;
        const host::VertexAttributeDescriptor layout[] = {{Position, {}, 4}, {Normal, {}, 3}, {TexCoord0, {}, 2}};
        std::vector<float> vertices;
        for (const Vector2 uv : corners) {
            const Vector3 normal = normalOf(uv);
            vertices.insert(vertices.end(), {uv.x - 0.5f, uv.y - 0.5f, 0, 1, normal.x, normal.y, normal.z, uv.x, uv.y});
        }
        const auto mesh = MakeRef<RMesh>();
        mesh->SetVertexBufferParams(4, layout);
        mesh->SetVertexBufferData(vertices);
        mesh->SetIndexBufferParams(6, host::IndexFormat::UInt16);
        mesh->SetIndexBufferData(std::array<uint16_t, 6>{0, 1, 2, 2, 1, 3});
        mesh->SetSubMesh(0, {.indexCount = 6});
        mesh->SetBounds({{}, {0.5f, 0.5f, 0}});
        return mesh;
    }

    static Ref<RTexture2D> MakeTexture(Color32 color, bool isUseGroup = true) {
        const auto texture = MakeRef<RTexture2D>(8, 8, host::TextureFormat::RGBA32, 1, false, isUseGroup);
        texture->LoadRawTextureDataAndApply(BytesOf(std::vector(64, color)), false, true, MemoryTag::Default);
        return texture;
    }

    RGUIMeshRenderer& Add(std::string_view material, Vector2 place, float width = 10, RMesh* mesh = nullptr) {
        const RGUINode* node = RGUIGameObjects::CreateMeshRendererNode("Model", camera->GetTransform());
        node->transform->SetPosition(Vector3(place));
        node->transform->SetLocalScale({width, width, width});
        node->GetCom<RGUIMeshFilter>()->SetSharedMesh(mesh ? mesh : square.Get());
        auto& renderer = *node->GetCom<RGUIMeshRenderer>();
        renderer.SetSharedMaterial(Material(material));
        return renderer;
    }

    static void Tint(RGUIRenderer& renderer, Color32 color) {
        RGUIMaterialPropertyBlocks::SetPropertyBlockColor(&renderer, kColorId, color.ToColor());
    }

    /// Draws a frame, and gives the instance count of each of its draws.
    static std::vector<int> DrawFrame() {
        std::vector<int> counts;
        host::Graphics::SetDrawObserver([&](const host::DrawRecord& draw) { counts.push_back(draw.instanceCount); });
        StepFrames(1);
        host::Graphics::SetDrawObserver({});
        return counts;
    }

    Ui ui;
    Vector2 size;
    Ref<host::Camera> camera;
    Ref<RMesh> square;
};

}  // namespace skiff::test
