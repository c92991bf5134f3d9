/*
 * Draws inspector sections for particle renderers and volumes, passing values to GUI field calls
 * whose results are not used, so nothing is written back. For a mesh renderer, `Present` turns
 * each optional module into a pointer, and the module's method passes that pointer, a static fold
 * flag and a row-drawing lambda to `ModuleSection`, which handles absence, header and closing. The
 * mesh `OnGUI` comes before `ModuleGUI`, because it closes the group its caller opened and the
 * module sections open groups of their own. Bloom settings follow the same header pattern without
 * the helper.
 */
#include "devtools/inspector/particle_volume_panels.h"

#include "devtools/inspector/editor_gui_layout.h"
#include "render/components/volume.h"
#include "world/effects/mesh_particle_renderer.h"
#include "world/effects/mul_particle_renderer.h"

namespace skiff {
namespace {

using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;
using SavedBool = RGUIRuntimeDebugWindow::SavedBool;

/// A module's section: nothing for a missing module, else a header on its flag and the rows while it is open.
template <class Module, class Rows>
void ModuleSection(const Module* module, SavedBool& flag, std::string_view header, Rows rows) {
    // Returning before the Begin call keeps Begin and End paired. It also leaves the shared flag
    // untouched, so a renderer lacking this module does not change the open state that other
    // renderers see.
    if (!module) return;
    // The flag goes in as the current state and takes whatever the call returns, so a toggled
    // header is remembered for the next draw. The rows below already follow the new state.
    flag.value = EditorGUILayout::BeginFoldoutHeaderGroup(flag.value, header);
    if (flag.value) rows(*module);
    // Runs for a closed section too, since the group was begun either way. Moved inside the `if`,
    // it would leave the group of every closed section open.
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Fits any module type with `curveX`, `curveY` and `curveZ`. The move, rotation and scale sections
// share it, so a row added here shows up in all three.
template <class Module>
void CurveRows(const Module& module) {
    EditorGUILayout::CurveField("curveX", module.curveX);
    EditorGUILayout::CurveField("curveY", module.curveY);
    EditorGUILayout::CurveField("curveZ", module.curveZ);
}

// Gives a pointer into the optional itself, or null when it is empty; nothing is copied. The
// pointer holds only while the renderer keeps that module, which is enough here because the
// sections use it within the same call.
template <class T>
const T* Present(const std::optional<T>& module) {
    return module ? &*module : nullptr;
}

}  // namespace

void RGUIRuntimeMeshParticleRendererGUI::OnGUI(const RGUIMeshParticleRenderer& renderer) {
    EditorGUILayout::ColorField("color", renderer.color);
    EditorGUILayout::Vector3Field("startLocalPos", renderer.startLocalPos);
    EditorGUILayout::Vector3Field("startLocalEuler", renderer.startLocalEuler);
    EditorGUILayout::Vector3Field("startLocalScale", renderer.startLocalScale);
    EditorGUILayout::ToggleLeft("isLocal", renderer.isLocal);
    EditorGUILayout::ToggleLeft("isLoop", renderer.isLoop);
    EditorGUILayout::ToggleLeft("enableFollowScale", renderer.enableFollowScale);
    EditorGUILayout::FloatField("duration", renderer.duration);
    EditorGUILayout::FloatField("startTime", renderer.startTime);
    EditorGUILayout::FloatField("startDelay", renderer.startDelay);
    EditorGUILayout::ToggleLeft("enableBillBoard", renderer.enableBillBoard);
    EditorGUILayout::FloatField("simulationSpeed", renderer.simulationSpeed);
    EditorGUILayout::ToggleLeft("forceInvisiblesUpdate", renderer.forceInvisiblesUpdate);
    // Pairs with a Begin made by the caller, as this method opens no group itself. A caller that
    // also ended the group would close it twice.
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Sections appear in the order of these calls. A renderer without, say, `scaleParticles` passes
// null for it, and the next section follows directly with no gap or empty header.
void RGUIRuntimeMeshParticleRendererGUI::ModuleGUI(const RGUIMeshParticleRenderer& renderer) {
    VertColorModuleGUI(Present(renderer.vertColor));
    MoveModuleGUI(Present(renderer.moveParticles));
    RotationModuleGUI(Present(renderer.rotationParticles));
    ScaleModuleGUI(Present(renderer.scaleParticles));
    UVAnimationModuleGUI(Present(renderer.uvAnimation));
    UV0ZWAnimationModuleGUI(Present(renderer.uv0ZWAnimation));
}

void RGUIRuntimeMeshParticleRendererGUI::VertColorModuleGUI(const ColorGradient* module) {
    ModuleSection(module, vertColorModuleIsFoldout, "vertColorModule", [](const ColorGradient& m) {
        EditorGUILayout::ToggleLeft("enable", m.enable);
        EditorGUILayout::EnumPopup("type", m.type);
        EditorGUILayout::GradientField("gradient", m.gradient);
    });
}

// The rows depend on neither `enable` nor `type`: a disabled module still lists all its values,
// including both distances and the curves.
void RGUIRuntimeMeshParticleRendererGUI::MoveModuleGUI(const Move* module) {
    ModuleSection(module, moveModuleIsFoldout, "MoveMoudle", [](const Move& m) {
        EditorGUILayout::ToggleLeft("enable", m.enable);
        EditorGUILayout::EnumPopup("type", m.type);
        EditorGUILayout::Vector3Field("moveDistance", m.moveDistance);
        EditorGUILayout::Vector3Field("moveAxesPow", m.moveAxesPow);
        // Only x and y are read, and the third component is filled with 0 to suit the three-part
        // field: (2, 3) shows as (2, 3, 0).
        EditorGUILayout::Vector3Field("moveSquareDistance", Vector3(m.moveSquareDistance.x, m.moveSquareDistance.y, 0));
        EditorGUILayout::EnumPopup("squareMoveDir", m.squareMoveDir);
        CurveRows(m);
        EditorGUILayout::Vector3Field("curveDisScale", m.curveDisScale);
    });
}

void RGUIRuntimeMeshParticleRendererGUI::RotationModuleGUI(const Rotation* module) {
    ModuleSection(module, rotationModuleIsFoldout, "RotationModule", [](const Rotation& m) {
        EditorGUILayout::ToggleLeft("enable", m.enable);
        EditorGUILayout::EnumPopup("type", m.type);
        EditorGUILayout::Vector3Field("axesVelocity", m.axesVelocity);
        EditorGUILayout::Vector3Field("axesVelocityPow", m.axesVelocityPow);
        CurveRows(m);
        EditorGUILayout::Vector3Field("curveScale", m.curveScale);
    });
}

void RGUIRuntimeMeshParticleRendererGUI::ScaleModuleGUI(const Scale* module) {
    ModuleSection(module, scaleModuleIsFoldout, "ScaleModule", [](const Scale& m) {
        EditorGUILayout::ToggleLeft("enable", m.enable);
        EditorGUILayout::EnumPopup("type", m.type);
        EditorGUILayout::Vector3Field("scaleTarget", m.scaleTarget);
        // Builds a fresh vector from x, y and z, so the field gets exactly these three components.
        EditorGUILayout::Vector3Field("scaleAxesPow", Vector3(m.scaleAxesPow.x, m.scaleAxesPow.y, m.scaleAxesPow.z));
        EditorGUILayout::Vector3Field("scaleAxesOffset", m.scaleAxesOffset);
        EditorGUILayout::ToggleLeft("enable", m.enableFollowCurveX);
        CurveRows(m);
        EditorGUILayout::Vector3Field("curveScale", m.curveScale);
    });
}

void RGUIRuntimeMeshParticleRendererGUI::UVAnimationModuleGUI(const UVAnimation* module) {
    ModuleSection(module, uvAnimtionModuleIsFoldout, "UVAnimtionModule", [](const UVAnimation& m) {
        EditorGUILayout::ToggleLeft("enable", m.enable);
        EditorGUILayout::Vector2IntField("type", m.tiles);
        EditorGUILayout::CurveField("lifeCurve", m.lifeCurve);
        EditorGUILayout::IntField("count", m.count);
        EditorGUILayout::FloatField("cycles", m.cycles);
    });
}

// `CurveRows` does not fit here, since it needs three curves under fixed names and this module has
// two of its own.
void RGUIRuntimeMeshParticleRendererGUI::UV0ZWAnimationModuleGUI(const MulUV0ZWAnimation* module) {
    ModuleSection(module, uv0zwAnimtionModuleIsFoldout, "UV0ZWAnimtionModule", [](const MulUV0ZWAnimation& m) {
        EditorGUILayout::ToggleLeft("enable", m.enable);
        EditorGUILayout::CurveField("lifeCurve", m.uvZCurve);
        EditorGUILayout::CurveField("uvWCurve", m.uvWCurve);
    });
}

// The renderer is not read. The flag is still stored, so the header folds and unfolds although no
// rows hang on it.
void RGUIRuntimeMulParticleRendererGUI::OnGUI(const RGUIMulParticleRendererCPU&) {
    SettingIsFoldout.value = EditorGUILayout::BeginFoldoutHeaderGroup(SettingIsFoldout.value, "Setting");
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeVolumeGUI::OnGUI(const RGUIVolume& volume) {
    RGUIVolume::InspectorInfo info;
    // Fills the local `info`, which starts out default-constructed; `settings` is tested before
    // use because a volume may have none.
    volume.GetInspectorInfo(info);
    if (info.settings) BloomGUI(info.settings->bloom);
}

// Takes the settings by value, so the rows show a copy and the volume's own settings stay out of
// reach from here.
void RGUIRuntimeVolumeGUI::BloomGUI(RBatchVolumeSettings::BloomSetting setting) {
    bloomIsFoldout.value = EditorGUILayout::BeginFoldoutHeaderGroup(bloomIsFoldout.value, "Bloom");
    if (bloomIsFoldout.value) {
        EditorGUILayout::ToggleLeft("enable", setting.isEnabled);
        EditorGUILayout::FloatField("threshold", setting.threshold);
        EditorGUILayout::FloatField("scatter", setting.scatter);
        EditorGUILayout::FloatField("clamp", setting.clamp);
        EditorGUILayout::ColorField("tint", setting.tint);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

}  // namespace skiff
