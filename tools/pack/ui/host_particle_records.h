#pragma once

#include "pack/ui/record.h"

namespace skiff::pack {

/// A host particle system: {"main": {…}, "emission": {…}, …, "renderer": {…}}, each module an object of its settings
/// by name (and "enabled"), written to the file's host particle data. Gives the record its system's number.
void WriteParticleSystem(UiRecord& record);

}  // namespace skiff::pack
