#pragma once

#include "pack/ui/record.h"

namespace skiff::pack {

/// Writers of the effects' own sections.
///
/// A host particle system: {"main": {…}, "emission": {…}, …, "renderer": {…}}, each module an object of its settings
/// by name (and "enabled"), written to the file's host particle data. Gives the record its system's number.
void WriteParticleSystem(UiRecord& record);
/// A mesh-particle renderer: {"main": {…}, "colorGradient", "move", "rotation", "scale", "uvAnimation",
/// "uv0ZWAnimation"}, each module an object of its settings by name (and "enabled"). Gives the record its number.
void WriteMeshParticleRenderer(UiRecord& record);

}  // namespace skiff::pack
