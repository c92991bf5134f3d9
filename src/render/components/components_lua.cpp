/*
 * Registers the rendering components with Lua, so that scripts can reach the listed properties and
 * methods. The renderer's class name is written out here, while the others take theirs from
 * ComKinds.
 */
#include "host/lua/binding.h"
#include "object/com_kinds.h"
#include "render/components/camera_snapshot.h"
#include "render/components/line_renderer.h"
#include "render/components/reflection_probe.h"
#include "render/components/renderer.h"
#include "ui/widgets/images/raw_image.h"

namespace skiff {

void BindRenderComponents(lua::State& state) {
    lua::Class<RGUIRenderer, RGUICom>(state, "DizEredor.WebGL.RGUIRenderer")
        .Property<&RGUIRenderer::GetSortingOrder, &RGUIRenderer::SetSortingOrder>("sortingOrder");

    // The script property is called positionCount, though its setter is SetPositionsCount.
    lua::Class<RGUILineRenderer, RGUICom>(state, ComKinds::LuaClass<RGUILineRenderer>())
        .Property<&RGUILineRenderer::GetPositionCount, &RGUILineRenderer::SetPositionsCount>("positionCount")
        .Method<&RGUILineRenderer::SetPosition>("SetPosition");

    using Snapshot = RGUIUICameraSnapshotK7;
    // SetIsUseOverrideIntermediate and DelSnapShotImg have empty bodies: scripts may call them,
    // but nothing happens. SnapShot returns nothing to the script; the texture reaches the screen
    // through the raw image passed to it.
    lua::Class<Snapshot, RGUICom>(state, ComKinds::LuaClass<Snapshot>())
        .Method<&Snapshot::SetCloseMainCameraFunc>("SetCloseMainCameraFunc")
        .Method<&Snapshot::SetUIVolumeEnable>("SetUIVolumeEnable")
        .Method<&Snapshot::SetSceneVolumeEnable>("SetSceneVolumeEnable")
        .Method<&Snapshot::SetSceneVolumeAssetName>("SetSceneVolumeAssetName")
        .Method("SetIsUseOverrideIntermediate", [](Snapshot&, bool) {})
        .Method<&Snapshot::SnapShot>("SnapShot")
        .Method("DelSnapShotImg", [](Snapshot&) {});

    lua::Class<RGUIReflectionProbe, RGUICom>(state, ComKinds::LuaClass<RGUIReflectionProbe>())
        .Property<&RGUIReflectionProbe::GetSize, &RGUIReflectionProbe::SetSize>("size");
}

}  // namespace skiff
