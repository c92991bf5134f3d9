#include "stage.h"

#include "core/engine_behaviour.h"
#include "core/system_infos.h"
#include "gameplay/game_layers.h"
#include "host/bundle/resources.h"
#include "host/render/render_context.h"
#include "host/scene/layers.h"
#include "pack/gfx/host_assets.h"
#include "render/objects/texture_object.h"

namespace skiff::test {
namespace {

Ref<host::Mesh> MakeCube() {
    std::vector<Vector3> positions, normals;
    std::vector<int> indices;
    for (const Vector3 normal : {Vector3(1, 0, 0), {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}) {
        const Vector3 up(normal.z, normal.x, normal.y), right = Cross(normal, up);
        for (const int index : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<int>(positions.size()) + index);
        for (const Vector3 corner : {-right - up, -right + up, right - up, right + up}) {
            positions.push_back((normal + corner) / 2);
            // Leaning towards the corner, so that an outline closes around it.
            normals.push_back(Normalized(normal + corner * 0.3f));
        }
    }
    const Ref<host::Mesh> mesh = MakeRef<host::Mesh>();
    mesh->SetVertices(positions);
    mesh->SetNormals(normals);
    mesh->SetIndices(indices);
    return mesh;
}

}  // namespace

void Stage::Start(std::string_view pipeline) {
    if (hasDevice) graphics.emplace(Vector2Int{kSide, kSide});
    content.Write("game.json", Format("{{\"pipeline\": {0}}}", pipeline));
    content.Generate([this](pack::Package& package) {
        for (const std::string& path : package.content.List("builtin/shaders", ".shader"))
            shaders.push_back(MakeRef<host::Shader>(pack::ReadShader(package, path).source));
    });
    content.Pack();
    host::Resources::SetFolder(content.GetBuiltinFolder());
    // The host keeps the pipeline of the first built-in resources that it was given, as a process keeps its own; this
    // stage's resources are new, so its pipeline is read from them, whatever an earlier test of the process read.
    host::Rendering::SetPipelineAsset(nullptr);
    // A game that ran before in this process read its assets from bundles; the stage's come from the host.
    SystemInfos::SetIsAssetBundle(false);
    GameLayers::NameHostLayers();
    RTextures::Initialize();
    DIZEredor::OnApplicationLoad();
    asset = DIZEredor::GetPipelineAsset();
    if (!asset) throw std::runtime_error("the pipeline asset did not load");
    cube = MakeCube();
    camera = AddCamera("MainCamera", 0);
}

void Stage::TearDown() {
    for (const std::string& line : log.GetLines()) EXPECT_EQ(line.find("does not compile"), std::string::npos) << line;
    // The stage's pipeline goes with it, and the engine and the textures with what they keep: the temporary render
    // textures that linger in the account for a while after they are given back, and their wrappers.
    DIZEredor::DisposeEngine();
    RTextures::OnGameStop();
    host::Rendering::SetPipelineAsset(nullptr);
}

Ref<host::Material> Stage::Paint(std::string_view shaderName, Color color) {
    const auto material = MakeRef<host::Material>(host::Shader::Find(shaderName));
    material->SetColor(host::BuiltinIds::Get().color, color);
    return material;
}

host::MeshRenderer* Stage::AddBox(const Ref<host::Material>& material, Vector3 center, Vector3 size) {
    host::GameObject* box = host::GameObject::Create("Box");
    box->GetTransform()->SetLocalPosition(center);
    box->GetTransform()->SetLocalScale(size);
    box->AddComponent<host::MeshFilter>()->SetSharedMesh(cube.Get());
    auto* renderer = box->AddComponent<host::MeshRenderer>();
    renderer->SetSharedMaterial(material.Get());
    return renderer;
}

host::Camera* Stage::AddCamera(std::string_view tag, float depth) {
    auto* added = host::GameObject::Create(tag)->AddComponent<host::Camera>();
    added->SetTag(tag);
    added->SetDepth(depth);
    added->SetOrthographic(true);
    added->SetOrthographicSize(4);
    added->SetFarClipPlane(40);
    added->SetBackgroundColor(Color::Black());
    added->SetCullingMask(~(1 << host::Layers::kUI));
    added->GetTransform()->SetPosition({0, 0, -10});
    return added;
}

host::Camera* Stage::AddUICamera() {
    host::Camera* added = AddCamera("UICamera", 10);
    added->SetCullingMask(1 << host::Layers::kUI);
    added->SetClearFlags(host::CameraClearFlags::Depth);
    added->GetGameObject()->SetLayer(host::Layers::kUI);
    return added;
}

host::MeshRenderer* Stage::AddUIBox(Color32 color, Vector3 center, Vector3 size) {
    const Ref<host::Material> material = Unlit(color);
    material->SetRenderQueue(host::RenderQueue::kTransparent);
    material->SetFloat(host::PropertyToId("_EdgeWidth"), 0);
    host::MeshRenderer* box = AddBox(material, center, size);
    box->GetGameObject()->SetLayer(host::Layers::kUI);
    return box;
}

host::Light* Stage::AddLight(host::LightType type, Vector3 position, Vector3 eulerAngles) {
    auto* light = host::GameObject::Create("Light")->AddComponent<host::Light>();
    light->type = type;
    light->GetTransform()->SetPositionAndRotation(position, Quaternion::Euler(eulerAngles));
    return light;
}

host::Volume* Stage::AddVolume(host::Camera& owner) {
    auto* volume = owner.GetGameObject()->AddComponent<host::Volume>();
    volume->sharedProfile = MakeRef<PostProfile>();
    return volume;
}

void Stage::LookDown(Vector3 from) {
    camera->SetOrthographic(false);
    camera->GetTransform()->SetPosition(from);
    camera->GetTransform()->LookAt({});
}

host::Image Stage::Shoot(std::string_view name) {
    StepFrames();
    if (!name.empty()) SavePicture(Format("pipeline_{0}", name));
    return host::Graphics::ReadPixels();
}

Color32 Stage::PixelAt(const host::Image& image, Vector3 worldPoint) const {
    const Vector3 point = camera->WorldToScreenPoint(worldPoint);
    return image.GetPixel(ToInt32(point.x), ToInt32(point.y));
}

int CountBetween(const host::Image& image, Color32 a, Color32 b) {
    return image.width * image.height - CountPixels(image, a) - CountPixels(image, b);
}

}  // namespace skiff::test
