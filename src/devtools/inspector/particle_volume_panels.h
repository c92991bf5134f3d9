#pragma once

#include "devtools/inspector/debug_window.h"
#include "render/batch/batch_settings.h"

namespace skiff {

class RGUIMeshParticleRenderer;
class RGUIMulParticleRendererCPU;
class RGUIVolume;
struct ColorGradient;
struct Move;
struct MulUV0ZWAnimation;
struct Rotation;
struct Scale;
struct UVAnimation;

/// The insides of the mesh particle renderer for the entity editor: its own rows inside the caller's open group, then
/// one section per module it has. Values are only shown. The sections' open states are process-wide: every renderer
/// shown shares them.
class RGUIRuntimeMeshParticleRendererGUI {
public:
    using SavedBool = RGUIRuntimeDebugWindow::SavedBool;

    static inline SavedBool mainModuleIsFoldout{"RGUIEntityEdtior.MeshPrticleRenderer.MainModule", false};
    static inline SavedBool vertColorModuleIsFoldout{"RGUIEntityEdtior.MeshPrticleRenderer.VertColorModule", false};
    static inline SavedBool moveModuleIsFoldout{"RGUIEntityEdtior.MeshPrticleRenderer.MoveMoudle", false};
    static inline SavedBool rotationModuleIsFoldout{"RGUIEntityEdtior.MeshPrticleRenderer.RotationMoudle", false};
    static inline SavedBool scaleModuleIsFoldout{"RGUIEntityEdtior.MeshPrticleRenderer.ScaleModuleIsFoldout", false};
    static inline SavedBool uvAnimtionModuleIsFoldout{"RGUIEntityEdtior.MeshPrticleRenderer.UVAnimtionModuleIsFoldout",
                                                      false};
    static inline SavedBool uv0zwAnimtionModuleIsFoldout{
        "RGUIEntityEdtior.MeshPrticleRenderer.UV0ZWAnimtionModuleIsFoldout", false};

    /// Ends the caller's group.
    static void OnGUI(const RGUIMeshParticleRenderer& renderer);
    static void ModuleGUI(const RGUIMeshParticleRenderer& renderer);
    // A missing module draws nothing.
    static void VertColorModuleGUI(const ColorGradient* module);
    static void MoveModuleGUI(const Move* module);
    static void RotationModuleGUI(const Rotation* module);
    static void ScaleModuleGUI(const Scale* module);
    static void UVAnimationModuleGUI(const UVAnimation* module);
    static void UV0ZWAnimationModuleGUI(const MulUV0ZWAnimation* module);
};

/// The multi-particle renderer's section: a header without rows.
class RGUIRuntimeMulParticleRendererGUI {
public:
    static inline RGUIRuntimeDebugWindow::SavedBool SettingIsFoldout{"RGUIEntityEdtior.MulPrticleRendererCPU.Setting",
                                                                     false};

    static void OnGUI(const RGUIMulParticleRendererCPU& renderer);
    static void ModuleGUI(const RGUIMulParticleRendererCPU&) {}
};

/// The bloom settings of a post-processing volume; every volume shown shares one open state.
class RGUIRuntimeVolumeGUI {
public:
    static inline RGUIRuntimeDebugWindow::SavedBool bloomIsFoldout{"RGUIEntityEdtior.Volume.Bloom", false};

    /// Nothing for a volume without settings.
    static void OnGUI(const RGUIVolume& volume);
    static void BloomGUI(RBatchVolumeSettings::BloomSetting setting);
};

}  // namespace skiff
