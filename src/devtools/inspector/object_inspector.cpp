/*
 * Draws the debug view of one selected scene object as a column of foldout panels. ShowInspector
 * has to come first: it clears the last selection, holds the object's components and takes a
 * material, a mesh and a property block from them, which later OnGUI calls read.
 * DrawInspectorPanel picks a panel for a component by its run-time type, then adds the mesh,
 * material and block panels. The panels share inspectorFoldoutDict, whose open states outlast a
 * change of selection. Close drops the selection alone, while OnDestroy also drops the entity
 * editor and the open states.
 */
#include "devtools/inspector/object_inspector.h"

#include <fmt/format.h>
#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/entity_editor.h"

#include "host/gfx/shader.h"
#include "host/particles/particle_system.h"
#include "host/render/renderer.h"
#include "host/render/skinned_mesh_renderer.h"
#include "host/scene/layers.h"
#include "object/com_block.h"
#include "object/entity.h"
#include "render/components/renderer.h"
#include "render/objects/converter.h"
#include "render/pipeline/types.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/property_id.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

using Layout = host::GuiLayout;
using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;
using EditorGUI = RGUIRuntimeDebugWindow::EditorGUI;

// DrawRenderLayerMask tests this many bits, from bit 0 up. A set bit beyond them shows in the
// mask's number alone.
constexpr int kNamedRenderingLayers = 10;
// Caps the vertex rows of the mesh panel, so a mesh of thousands of vertices still takes little
// room.
constexpr int kShownVertices = 4;
/// The property block's open state: it has no instance id, and ids count from 1.
constexpr int kPropertyBlockKey = -1;

/// "{0}/{1}": a texture's name and its instance id.
std::string TextureText(const host::Texture& texture) {
    return fmt::format("{0}/{1}", texture.GetName(), texture.GetInstanceId());
}

/// The host material that an entity's drawn component uses, or its renderer's when it has one.
host::Material* MaterialOf(const RGUIEntity& entity) {
    const RGUIComBlock* block = entity.comBlock;
    if (!block) return nullptr;
    host::Material* found = nullptr;
    if (auto* graphic = dynamic_cast<RGUIGraphic*>(block->TryGetGraphicCom())) {
        found = RObjectConverter::ConverToHost(graphic->GetMaterial());
    }
    // Asked last so that the renderer's shared material replaces the graphic's. A renderer without
    // a shared material leaves the graphic's in place, and an entity with neither gives null.
    if (const RGUIRenderer* renderer = block->TryGetRendererCom()) {
        if (host::Material* shared = RObjectConverter::ConverToHost(renderer->GetSharedMaterial())) found = shared;
    }
    return found;
}

// Spelled out for the label rows, which take text. The view points at a literal, so it stays valid
// after the return.
std::string_view TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

RGUIRuntimeInspector::RGUIRuntimeInspector(host::GameObject* windowObject)
    : entityEditor(std::make_unique<RGUIRuntimeEntityEdtior>()), windowObject(windowObject) {}

// Defaulted here and not in the header, where RGUIRuntimeEntityEdtior is only forward-declared:
// destroying the unique_ptr needs the full type from entity_editor.h.
RGUIRuntimeInspector::~RGUIRuntimeInspector() = default;

// Replaces the selection, or just empties it for null. Close has to run first: the snapshot keeps
// a name's first value, so entries of the last material would win over the new ones, and the
// property block is written only when the new one is not empty. The component list is taken once,
// so a component added later shows after the object is selected again.
void RGUIRuntimeInspector::ShowInspector(host::GameObject* sceneObject) {
    Close();
    currentSelectGO = sceneObject;
    if (!sceneObject) return;
    for (const Ref<host::Component>& component : sceneObject->GetComponents()) selectComs.push_back(component);
    TryGetMaterialInfos();
}

// Walks the components until one yields a material, so their order decides what is taken. A mesh
// filter listed ahead of its renderer gives the mesh, then the renderer gives the material and
// ends the walk. A renderer with no material lets the walk go on, and a later mesh or non-empty
// block replaces the earlier one.
void RGUIRuntimeInspector::TryGetMaterialInfos() {
    for (const Ref<host::Component>& component : selectComs) {
        if (auto* renderer = dynamic_cast<host::Renderer*>(component.Get())) {
            selectMaterial = renderer->GetSharedMaterial();
            if (!renderer->GetPropertyBlock().IsEmpty()) materialPropertyBlock = renderer->GetPropertyBlock();
            if (auto* skinned = dynamic_cast<host::SkinnedMeshRenderer*>(renderer))
                selectMesh = skinned->GetSharedMesh();
        } else if (auto* entity = dynamic_cast<RGUIEntity*>(component.Get())) {
            selectMaterial = MaterialOf(*entity);
        } else if (auto* filter = dynamic_cast<host::MeshFilter*>(component.Get())) {
            selectMesh = filter->GetSharedMesh();
        }
        if (selectMaterial) break;
    }
    if (selectMaterial && selectMaterial->GetShader()) SnapshotMaterial();
}

// Files each declared shader property in the dictionary of its type, read by id and stored by
// name. It needs selectMaterial and its shader to be set, which TryGetMaterialInfos checks before
// the call. A property changed after selection shows its new value once the object is picked
// again.
void RGUIRuntimeInspector::SnapshotMaterial() {
    const host::Material& material = *selectMaterial;
    for (const host::ShaderProperty& property : material.GetShader()->GetSource().properties) {
        switch (property.type) {
            case host::ShaderPropertyType::Color:
                colorDict.try_emplace(property.name, material.GetColor(property.id));
                break;
            case host::ShaderPropertyType::Vector:
                vectorDict.try_emplace(property.name, material.GetVector(property.id));
                break;
            case host::ShaderPropertyType::Float:
                floatDict.try_emplace(property.name, material.GetFloat(property.id));
                break;
            case host::ShaderPropertyType::Texture:
                textureDict.try_emplace(property.name, material.GetTexture(property.id));
                break;
        }
    }
}

// Gives the stored open state of a panel, storing defaultValue on the first request. IsFoldout(57,
// true) first stores and gives true; once a panel has written false under 57, the same call gives
// false, since try_emplace leaves an existing entry alone.
bool RGUIRuntimeInspector::IsFoldout(int foldoutID, bool defaultValue) {
    return inspectorFoldoutDict.try_emplace(foldoutID, defaultValue).first->second;
}

void RGUIRuntimeInspector::OnGUI() {
    // A click changes the window's displayType and nothing else: the selection stays, and the
    // panels below are still drawn in this call. Without a window instance the click has no
    // effect.
    if (Layout::Button("返回Hierarchy", {.height = 40})) {
        if (RGUIRuntimeDebugWindow* window = RGUIRuntimeDebugWindow::GetInstance()) {
            window->displayType = RGUIRuntimeDebugWindow::DisplayType::Hierarchy;
        }
    }
    DrawInspectorPanel();
}

void RGUIRuntimeInspector::DrawInspectorPanel() {
    // A panel may destroy what it shows, so the list is walked by copy and each component held while it draws. The
    // mesh, material and property block were taken at selection, so they still show once the object is gone.
    const std::vector<Ref<host::Component>> components = selectComs;
    for (const Ref<host::Component>& component : components) {
        if (!component) continue;
        // A component gets one panel at most, from the first test that fits. Types that fit none
        // of the tests draw nothing.
        if (auto* transform = dynamic_cast<host::Transform*>(component.Get())) {
            DrawTransformPanel(*transform);
        } else if (dynamic_cast<host::SkinnedMeshRenderer*>(component.Get())) {
            DrawSkinnedMeshRendererPanel(*component);
        } else if (dynamic_cast<host::MeshRenderer*>(component.Get())) {
            DrawMeshRendererPanel(*component);
        } else if (const host::Component& shown = *component; typeid(shown) == typeid(host::ParticleSystem)) {
            // The typeid test wants the exact type, unlike the casts around it: an object of a
            // class derived from ParticleSystem goes on to the entity test instead.
            DrawParticleSystemPanel(*component);
        } else if (auto* entity = dynamic_cast<RGUIEntity*>(component.Get())) {
            DrawRGUIEntityPanel(*entity);
        }
    }
    if (selectMesh) DrawMeshPanel();
    if (selectMaterial) DrawMaterialPanel();
    DrawPropertyBlockPanel();
}

void RGUIRuntimeInspector::DrawTransformPanel(host::Transform& transform) {
    const int key = transform.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, true), "Transform");
    // IsFoldout supplies the old state and the header gives back the current one; storing it makes
    // a click last until the next draw. The other panels repeat this pattern, and each ends its
    // group even when closed, to match the begin call.
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen) {
        host::GameObject& object = *transform.GetGameObject();
        const host::Transform* parent = transform.GetParent();
        EditorGUILayout::LabelField(
            "name", parent ? parent->GetGameObject()->GetName() + "/" + object.GetName() : object.GetName());
        EditorGUILayout::LabelField("layer", host::Layers::LayerToName(object.GetLayer()));
        EditorGUILayout::LabelField("activeSelf", TrueFalse(object.GetActiveSelf()));
        EditorGUILayout::LabelField("activeInHierarchy", TrueFalse(object.GetActiveInHierarchy()));
        // These are local values: under an unrotated, unscaled parent at (10, 0, 0), an object at
        // (12, 0, 0) in the world reads (2, 0, 0). The rotation and scale rows are local too.
        EditorGUILayout::Vector3Field("position", transform.GetLocalPosition());
        // The rect rows need an entity on this object, a node on the entity and a rectTransform on
        // the node. If one is missing, the three rows are left out.
        const RGUIEntity* entity = RGUIEntity::Of(&object);
        if (RGUIRectTransform* rect = entity && entity->node ? entity->node->rectTransform : nullptr) {
            EditorGUILayout::Vector2Field("sizeDelta", rect->GetSizeDelta());
            EditorGUILayout::Vector2Field("anchorMin", rect->GetAnchorMin());
            EditorGUILayout::Vector2Field("anchorMax", rect->GetAnchorMax());
        }
        EditorGUILayout::Vector3Field("rotation", transform.GetLocalEulerAngles());
        EditorGUILayout::Vector3Field("scale", transform.GetLocalScale());
        const bool isActive = object.GetActiveSelf();
        // The label and the new value come from one reading of activeSelf, so they agree. The
        // button follows the rows, so those show the change on the next draw.
        if (Layout::Button(isActive ? "隐藏" : "显示")) object.SetActive(!isActive);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeInspector::DrawSkinnedMeshRendererPanel(host::Component& component) {
    auto& renderer = static_cast<host::SkinnedMeshRenderer&>(component);
    const int key = renderer.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, false), "SkinnedMeshRenderer");
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen) {
        const host::Transform* root = renderer.GetRootBone();
        EditorGUILayout::LabelField("rootBone", root ? std::string_view(root->GetGameObject()->GetName()) : "null");
        DrawRendererRows(renderer);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeInspector::DrawMeshRendererPanel(host::Component& component) {
    const int key = component.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, false), "MeshRenderer");
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen) DrawRendererRows(component);
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// The cast is unchecked, so the component must be a host::Renderer. DrawInspectorPanel makes sure
// of that with its dynamic_cast tests, and a new caller has to do the same.
void RGUIRuntimeInspector::DrawRendererRows(host::Component& component) {
    auto& renderer = static_cast<host::Renderer&>(component);
    const host::Material* material = renderer.GetSharedMaterial();
    EditorGUILayout::LabelField("sharedMaterial", material ? std::string_view(material->GetName()) : "null");
    EditorGUILayout::ToggleLeft("forceRenderingOff", renderer.forceRenderingOff);
    EditorGUILayout::ToggleLeft("isVisible", renderer.IsVisible());
    const Bounds bounds = renderer.GetBounds();
    EditorGUILayout::Vector3Field("Bound.Center", bounds.center);
    EditorGUILayout::Vector3Field("Bound.Size", bounds.GetSize());
    DrawRenderLayerMask(renderer.renderingLayerMask);
}

void RGUIRuntimeInspector::DrawParticleSystemPanel(host::Component& component) {
    auto& system = static_cast<host::ParticleSystem&>(component);
    const int key = system.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, false), "ParticleSystem");
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen) {
        // Looked up, not asked for: asking would give the system a renderer.
        const auto* renderer = system.GetGameObject()->GetComponent<host::ParticleSystemRenderer>();
        EditorGUILayout::ToggleLeft("emission", system.emission.enabled);
        // Ticked for a renderer that exists and is enabled. A missing one reads as off and gets no
        // mask rows.
        EditorGUILayout::ToggleLeft("renderer", renderer && renderer->GetEnabled());
        ++EditorGUI::indentLevel;
        if (renderer) DrawRenderLayerMask(renderer->renderingLayerMask);
        --EditorGUI::indentLevel;
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeInspector::DrawRGUIEntityPanel(RGUIEntity& entity) {
    // An entity without a node, such as a pooled one, has nothing for the editor to show.
    if (!entity.node) return;
    const int key = entity.GetInstanceId();
    const bool isOpen = EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(key, true), "RGUIEntity");
    inspectorFoldoutDict[key] = isOpen;
    if (isOpen) {
        ++EditorGUI::indentLevel;
        // One editor serves every entity, so it is pointed at this one right before it draws. The
        // indent goes back afterwards because indentLevel is static and would shift the panels
        // that follow.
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
        // Read only while the panel is open, since these lists cover the whole mesh although a few
        // entries are shown.
        const std::vector<Vector3> positions = mesh.GetVertices();
        const bool hasColors = mesh.HasVertexAttribute(host::VertexAttribute::Color);
        const bool hasUvs = mesh.HasVertexAttribute(host::VertexAttribute::TexCoord0);
        const std::vector<Vector4> colors =
            hasColors ? mesh.GetAttributeValues(host::VertexAttribute::Color) : std::vector<Vector4>();
        const std::vector<Vector4> uvs =
            hasUvs ? mesh.GetAttributeValues(host::VertexAttribute::TexCoord0) : std::vector<Vector4>();
        // Ends at the fourth vertex or at the end of a smaller mesh. A missing attribute leaves
        // its list empty, and the size tests then drop its rows: three vertices with colours and
        // no UVs give Pos0 to Pos2 and Color0 to Color2.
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
        // The name, shader and keywords are read from the material at each draw, while the value
        // rows below come from the snapshot, so the two can differ in age.
        EditorGUILayout::LabelField("name", material.GetName());
        EditorGUILayout::LabelField("shader", material.GetShader()->GetName());
        for (const std::string& keyword : material.GetShaderKeywords())
            EditorGUILayout::LabelField("Keyword:", keyword);
        for (const auto& [name, color] : colorDict) EditorGUILayout::ColorField(name, color);
        for (const auto& [name, texture] : textureDict)
            EditorGUILayout::LabelField(name, texture ? TextureText(*texture) : "null");
        for (const auto& [name, value] : intDict) EditorGUILayout::IntField(name, value);
        for (const auto& [name, value] : floatDict) EditorGUILayout::FloatField(name, value);
        for (const auto& [name, value] : vectorDict) EditorGUILayout::Vector4Field(name, value);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Covers four known properties and leaves out the rows of those the block lacks. A missing texture
// comes back as null; a vector has no such mark, so HasVector is asked first. A block that holds
// other properties alone still gets a header, with no rows under it.
void RGUIRuntimeInspector::DrawPropertyBlockPanel() {
    const host::PropertyBlock& block = materialPropertyBlock;
    if (block.IsEmpty()) return;
    const bool isOpen =
        EditorGUILayout::BeginFoldoutHeaderGroup(IsFoldout(kPropertyBlockKey, false), "MaterialPropertyBlock");
    inspectorFoldoutDict[kPropertyBlockKey] = isOpen;
    if (isOpen) {
        if (const host::Texture* texture = block.GetTexture(RGUIPropertyID::UIMainTex))
            EditorGUILayout::TextField("MainTexture", TextureText(*texture));
        if (const host::Texture* texture = block.GetTexture(RGUIPropertyID::UIMainTex1))
            EditorGUILayout::TextField("MainTexture1", TextureText(*texture));
        if (block.HasVector(RGUIPropertyID::UITextureSampleAdd))
            EditorGUILayout::ColorField("TextureSampleAdd", block.GetColor(RGUIPropertyID::UITextureSampleAdd));
        if (block.HasVector(RGUIPropertyID::UIClipRect))
            EditorGUILayout::ColorField("UIClipRect", block.GetColor(RGUIPropertyID::UIClipRect));
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeInspector::DrawRenderLayerMask(uint32_t renderingLayerMask) {
    EditorGUILayout::LabelField("renderingLayerMask", std::to_string(renderingLayerMask));
    // A mask of 5, binary 101, gives the row 5 and then the names of bits 0 and 2. A mask of 1024
    // has just bit 10 set, past the loop, and gives the number alone.
    for (int bit = 0; bit < kNamedRenderingLayers; ++bit) {
        if ((renderingLayerMask & (1u << bit)) == 0) continue;
        EditorGUILayout::LabelField("renderingLayerMask", EnumName(static_cast<RenderingLayerMask>(1 << bit)));
    }
}

// Leaves the open states and the entity editor in place, because ShowInspector calls this on each
// new selection and both are used again.
void RGUIRuntimeInspector::Close() {
    selectComs.clear();
    selectMaterial = nullptr;
    selectMesh = nullptr;
    materialPropertyBlock.Clear();
    colorDict.clear();
    intDict.clear();
    floatDict.clear();
    vectorDict.clear();
    textureDict.clear();
    currentSelectGO = nullptr;
}

// Once the editor is gone, the entity panel has nothing to call, so no entity may be selected and
// drawn after this.
void RGUIRuntimeInspector::OnDestroy() {
    Close();
    entityEditor.reset();
    inspectorFoldoutDict.clear();
}

}  // namespace skiff
