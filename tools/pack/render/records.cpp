/*
 * Pairs the basic rendering component types with the writer for each one's item and exposes the
 * table through RenderKinds as a view of constant data, valid for the whole run.
 */
#include <algorithm>

#include "host/render/camera.h"
#include "host/render/light.h"
#include "host/render/renderer.h"
#include "pack/render/materials.h"
#include "pack/render/meshes.h"
#include "pack/ui/kinds.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "render/components/camera.h"
#include "render/components/light.h"
#include "render/components/line_mesh.h"
#include "render/components/line_renderer.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "render/components/mesh_renderer.h"

namespace skiff::pack {
namespace {

// MeshFilter is listed by its type alone, so its entry names no field writer, unlike the others.
constexpr UiKind kKinds[] = {
    {ComType::MeshFilter},
    {ComType::MeshRenderer, WriteFields<MeshRendererItem>},
    {ComType::Camera, WriteFields<CameraItem>},
    {ComType::Light, WriteFields<LightItem>},
    {ComType::LineRenderer, WriteFields<LineRendererItem>},
    {ComType::MeshAttach, WriteFields<MeshAttachItem>},
    {ComType::MaterialAttach, WriteFields<MaterialAttachItem>},
};

}  // namespace

std::span<const UiKind> RenderKinds() {
    return kKinds;
}

}  // namespace skiff::pack
