/*
 * Keeps the shared list of enabled renderers and what each one draws with: materials, property
 * block, bounds and the frame it was last visible. Enabling appends a renderer to the list and
 * disabling takes it out again, with registryIndex as the link between the two. A MeshRenderer
 * holds no mesh itself but finds the one in the MeshFilter of its object.
 */
#include "host/render/renderer.h"

#include "host/loop/time.h"
#include "host/scene/game_object.h"

namespace skiff::host {
namespace {

// The entry at position i has registryIndex i.
std::vector<Renderer*> enabledRenderers;

}  // namespace

std::span<Renderer* const> Renderer::GetAllRenderers() {
    return enabledRenderers;
}

void Renderer::OnEnable() {
    registryIndex = enabledRenderers.size();
    enabledRenderers.push_back(this);
}

// Moves the last entry into the freed slot, so removal needs no search but changes the order. If
// this renderer is itself the last, the two writes change nothing.
void Renderer::OnDisable() {
    enabledRenderers.back()->registryIndex = registryIndex;
    enabledRenderers[registryIndex] = enabledRenderers.back();
    enabledRenderers.pop_back();
    lastVisibleFrame.reset();
}

void Renderer::OnDestroy() {
    materials.clear();
    ownMaterial = nullptr;
    block.Clear();
}

void Renderer::CopyTo(Renderer& copy) const {
    static_cast<RendererSettings&>(copy) = *this;
    copy.materials = materials;
    copy.SetEnabled(GetEnabled());
}

void Renderer::SetSharedMaterial(Material* material) {
    if (materials.empty()) materials.emplace_back();
    materials[0] = material;
    if (ownMaterial != material) ownMaterial = nullptr;
}

Material* Renderer::GetMaterial() {
    const Material* shared = GetSharedMaterial();
    // Clones only once, since ownMaterial then equals the first material. The temporary Ref keeps
    // the clone alive until SetMaterial has stored it.
    if (shared && ownMaterial != shared) SetMaterial(shared->Clone().Get());
    return GetSharedMaterial();
}

void Renderer::SetMaterial(Material* material) {
    SetSharedMaterial(material);
    // Must come last, because SetSharedMaterial drops an ownMaterial that differs from the new
    // material.
    ownMaterial = material;
}

void Renderer::SetPropertyBlock(const PropertyBlock* value) {
    if (value) {
        block = *value;
    } else {
        block.Clear();
    }
}

Matrix4x4 Renderer::GetRenderMatrix() const {
    return GetTransform()->GetLocalToWorldMatrix();
}

Bounds Renderer::GetBounds() {
    if (fixedBounds || !GetTransform()) return fixedBounds.value_or(Bounds{});
    return GetAutomaticBounds();
}

Bounds Renderer::GetAutomaticBounds() {
    const Mesh* mesh = GetMesh();
    return (mesh ? mesh->GetBounds() : Bounds{}).Transformed(GetRenderMatrix());
}

bool Renderer::IsVisible() const {
    // Marked in frame 10, it counts as visible in frames 10 and 11, but not in 12.
    return lastVisibleFrame && Time::GetFrameCount() - *lastVisibleFrame <= 1;
}

void Renderer::MarkVisible() {
    lastVisibleFrame = Time::GetFrameCount();
}

std::string Renderer::GetSortingLayerName() const {
    return sortingLayerID == 0 ? "Default" : std::to_string(sortingLayerID);
}

void MeshFilter::CopyOnto(GameObject& copy) const {
    copy.AddComponent<MeshFilter>()->mesh = mesh;
}

void MeshFilter::FreeResources() {
    mesh = nullptr;
    Component::FreeResources();
}

Mesh* MeshRenderer::GetMesh() {
    if (!filter && GetGameObject()) filter = GetGameObject()->GetComponent<MeshFilter>();
    return filter ? filter->GetSharedMesh() : nullptr;
}

void MeshRenderer::CopyOnto(GameObject& copy) const {
    CopyTo(*copy.AddComponent<MeshRenderer>());
}

}  // namespace skiff::host
