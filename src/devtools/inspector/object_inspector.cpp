#include "devtools/inspector/object_inspector.h"

#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/entity_editor.h"
#include "host/render/renderer.h"
#include "host/scene/layers.h"
#include "object/entity.h"
#include "render/pipeline/types.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

using Layout = host::GuiLayout;
using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;
using EditorGUI = RGUIRuntimeDebugWindow::EditorGUI;

constexpr int kNamedRenderingLayers = 10;
constexpr int kShownVertices = 4;

std::string_view TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

RGUIRuntimeInspector::RGUIRuntimeInspector(host::GameObject* windowObject)
    : entityEditor(std::make_unique<RGUIRuntimeEntityEdtior>()), windowObject(windowObject) {}

RGUIRuntimeInspector::~RGUIRuntimeInspector() = default;

void RGUIRuntimeInspector::ShowInspector(host::GameObject* sceneObject) {
    Close();
    currentSelectGO = sceneObject;
    if (!sceneObject) return;
    for (const Ref<host::Component>& component : sceneObject->GetComponents()) selectComs.push_back(component);
    TryGetMaterialInfos();
}

void RGUIRuntimeInspector::TryGetMaterialInfos() {
    for (const Ref<host::Component>& component : selectComs) {
        if (auto* renderer = dynamic_cast<host::Renderer*>(component.Get())) {
            selectMaterial = renderer->GetSharedMaterial();
        } else if (auto* filter = dynamic_cast<host::MeshFilter*>(component.Get())) {
            selectMesh = filter->GetSharedMesh();
        }
        if (selectMaterial) return;
    }
}

bool RGUIRuntimeInspector::IsFoldout(int foldoutID, bool defaultValue) {
    return inspectorFoldoutDict.try_emplace(foldoutID, defaultValue).first->second;
}

void RGUIRuntimeInspector::OnGUI() {
    if (Layout::Button("返回Hierarchy", {.height = 40})) {
        if (RGUIRuntimeDebugWindow* window = RGUIRuntimeDebugWindow::GetInstance()) {
            window->displayType = RGUIRuntimeDebugWindow::DisplayType::Hierarchy;
        }
    }
    DrawInspectorPanel();
}

void RGUIRuntimeInspector::DrawInspectorPanel() {
    if (!currentSelectGO) return;
    // A panel may destroy what it shows, so the list is walked by copy and each component held while it draws.
    const std::vector<Ref<host::Component>> components = selectComs;
    for (const Ref<host::Component>& component : components) {
        if (!component) continue;
        if (auto* transform = dynamic_cast<host::Transform*>(component.Get())) {
            DrawTransformPanel(*transform);
        } else if (dynamic_cast<host::MeshRenderer*>(component.Get())) {
            DrawMeshRendererPanel(*component);
        } else if (auto* entity = dynamic_cast<RGUIEntity*>(component.Get())) {
            DrawRGUIEntityPanel(*entity);
        }
    }
    if (selectMesh) DrawMeshPanel();
    if (selectMaterial) DrawMaterialPanel();
}

void RGUIRuntimeInspector::DrawTransformPanel(host::Transform& transform) {
    const int key = transform.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, true), "Transform");
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen) {
        host::GameObject& object = *transform.GetGameObject();
        const host::Transform* parent = transform.GetParent();
        EditorGUILayout::LabelField(
            "name", parent ? parent->GetGameObject()->GetName() + "/" + object.GetName() : object.GetName());
        EditorGUILayout::LabelField("layer", host::Layers::LayerToName(object.GetLayer()));
        EditorGUILayout::LabelField("activeSelf", TrueFalse(object.GetActiveSelf()));
        EditorGUILayout::LabelField("activeInHierarchy", TrueFalse(object.GetActiveInHierarchy()));
        EditorGUILayout::Vector3Field("position", transform.GetLocalPosition());
        const RGUIEntity* entity = RGUIEntity::Of(&object);
        if (RGUIRectTransform* rect = entity && entity->node ? entity->node->rectTransform : nullptr) {
            EditorGUILayout::Vector2Field("sizeDelta", rect->GetSizeDelta());
            EditorGUILayout::Vector2Field("anchorMin", rect->GetAnchorMin());
            EditorGUILayout::Vector2Field("anchorMax", rect->GetAnchorMax());
        }
        EditorGUILayout::Vector3Field("rotation", transform.GetLocalEulerAngles());
        EditorGUILayout::Vector3Field("scale", transform.GetLocalScale());
        const bool isActive = object.GetActiveSelf();
        if (Layout::Button(isActive ? "隐藏" : "显示", {.height = 40})) object.SetActive(!isActive);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeInspector::DrawMeshRendererPanel(host::Component& component) {
    auto& renderer = static_cast<host::Renderer&>(component);
    const int key = renderer.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, false), "MeshRenderer");
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen) {
        const host::Material* material = renderer.GetSharedMaterial();
        EditorGUILayout::LabelField("sharedMaterial", material ? std::string_view(material->GetName()) : "null");
        EditorGUILayout::ToggleLeft("forceRenderingOff", renderer.forceRenderingOff);
        EditorGUILayout::ToggleLeft("isVisible", renderer.IsVisible());
        const Bounds bounds = renderer.GetBounds();
        EditorGUILayout::Vector3Field("Bound.Center", bounds.center);
        EditorGUILayout::Vector3Field("Bound.Size", bounds.GetSize());
        DrawRenderLayerMask(renderer.renderingLayerMask);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeInspector::DrawRGUIEntityPanel(RGUIEntity& entity) {
    const int key = entity.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, true), "RGUIEntity");
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen && entity.node) {
        ++EditorGUI::indentLevel;
        entityEditor->Init(&entity);
        entityEditor->OnInspectorGUI();
        --EditorGUI::indentLevel;
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeInspector::DrawMeshPanel() {
    host::Mesh& mesh = *selectMesh;
    const int key = mesh.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, false), "Mesh");
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen) {
        EditorGUILayout::LabelField("name", mesh.GetName());
        EditorGUILayout::IntField("vertexCount", mesh.GetVertexCount());
        const std::vector<Vector3> positions = mesh.GetVertices();
        const bool hasColors = mesh.HasVertexAttribute(host::VertexAttribute::Color);
        const bool hasUvs = mesh.HasVertexAttribute(host::VertexAttribute::TexCoord0);
        const std::vector<Vector4> colors =
            hasColors ? mesh.GetAttributeValues(host::VertexAttribute::Color) : std::vector<Vector4>();
        const std::vector<Vector4> uvs =
            hasUvs ? mesh.GetAttributeValues(host::VertexAttribute::TexCoord0) : std::vector<Vector4>();
        for (int i = 0; i < kShownVertices && i < static_cast<int>(positions.size()); ++i) {
            const std::string index = std::to_string(i);
            EditorGUILayout::Vector3Field("Pos" + index, positions[i]);
            if (static_cast<std::size_t>(i) < colors.size())
                EditorGUILayout::ColorField("Color" + index, Color(colors[i]));
            if (static_cast<std::size_t>(i) < uvs.size()) {
                EditorGUILayout::Vector2Field("UV" + index, {uvs[i].x, uvs[i].y});
            }
        }
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeInspector::DrawMaterialPanel() {
    host::Material& material = *selectMaterial;
    if (!material.GetShader()) return;
    const int key = material.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, false), "Material");
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen) {
        EditorGUILayout::LabelField("name", material.GetName());
        EditorGUILayout::LabelField("shader", material.GetShader()->GetName());
        for (const std::string& keyword : material.GetShaderKeywords())
            EditorGUILayout::LabelField("Keyword:", keyword);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeInspector::DrawRenderLayerMask(uint32_t renderingLayerMask) {
    EditorGUILayout::LabelField("renderingLayerMask", std::to_string(renderingLayerMask));
    for (int bit = 0; bit < kNamedRenderingLayers; ++bit) {
        if ((renderingLayerMask & (1u << bit)) == 0) continue;
        EditorGUILayout::LabelField("renderingLayerMask", EnumName(static_cast<RenderingLayerMask>(1 << bit)));
    }
}

void RGUIRuntimeInspector::Close() {
    selectComs.clear();
    selectMaterial = nullptr;
    selectMesh = nullptr;
    currentSelectGO = nullptr;
}

void RGUIRuntimeInspector::OnDestroy() {
    Close();
    entityEditor.reset();
    inspectorFoldoutDict.clear();
}

}  // namespace skiff
